// CAnnotProbe: a cross whose label is the value of the pixel under it, a
// number for grey images and an RGB triple for colour ones, taken from the
// surface every time it is drawn. Stored as a text object with a visible
// anchor; the value is not read back, it is measured again.
#pragma once

#include "inkmarks/annottext.h"

class CAnnotProbe : public CAnnotText {
public:
    CAnnotProbe();
    CAnnotProbe(const CAnnotProbe&) = default;

    ref_ptr<CVAnnot> CreateCopy() override;
    // Anchor point, the user's own text, visible anchor, PIXEL units, and
    // the private attributes (whose label carries the value without own text).
    void WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const override;
    // The anchor point, (0, 0) without one; DISPLAY units are converted.
    bool ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) override;

protected:
    ~CAnnotProbe() override = default;

    // "-" without a surface or a pixel there.
    CString Evaluate() const override;
};
