// CDOtherIOD: a DICOM object of a class that has no class of its own in
// the object model; a study keeps it in its list of other objects.
#pragma once

#include "modelcore/nonimageiod.h"

class CDOtherIOD : public CDNonImageIOD {
public:
    explicit CDOtherIOD(std::unique_ptr<NDcm::CSet> set);

    bool AddToStudy(CDStudy* study) override;
    CGUID CreateInstanceUID() override;
};
