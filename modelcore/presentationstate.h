// CDPresentationState: a softcopy presentation state of a study's images.
#pragma once

#include "modelcore/nonimageiod.h"

class CDPresentationState : public CDNonImageIOD {
public:
    // Takes the data set over.
    explicit CDPresentationState(std::unique_ptr<NDcm::CSet> set);

    bool AddToStudy(CDStudy* study) override;
    CGUID CreateInstanceUID() override;
};
