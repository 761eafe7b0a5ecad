// CDOtherIOD: a DICOM object of a class that has no class of its own in
// the object model; a study keeps it in its list of other objects.
#pragma once

#include "modelcore/nonimageiod.h"

class CDOtherIOD : public CDNonImageIOD {
public:
    explicit CDOtherIOD(std::unique_ptr<NDcm::CSet> set);
    // A stored object whose data the loader reads on demand.
    explicit CDOtherIOD(std::unique_ptr<CDLoadIOD> loader);
    // Read on demand from the Part 10 file at the path.
    explicit CDOtherIOD(const CString& path);

    bool AddToStudy(CDStudy* study) override;
    CGUID CreateInstanceUID() override;
};
