// CVFilter: an immutable image filter shared as ref_ptr<const CVFilter>. Only
// the queries that the image state needs are here; the filters themselves
// come with the filter factory.
#pragma once

#include "basecraft/refobject.h"

class CVFilter : public CRefObject {
public:
    // The digital-subtraction filter of the common image settings answers
    // true: it works on logarithmic data, so the modality transform is bypassed.
    virtual bool IsDigitalSubtraction() const { return false; }

protected:
    ~CVFilter() override = default;
};
