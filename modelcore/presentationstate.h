// CDPresentationState: a softcopy presentation state of a study's images.
#pragma once

#include "modelcore/nonimageiod.h"

class CDDisplayShutter;

class CDPresentationState : public CDNonImageIOD {
public:
    // Takes the data set over.
    explicit CDPresentationState(std::unique_ptr<NDcm::CSet> set);
    ~CDPresentationState() override;

    bool AddToStudy(CDStudy* study) override;
    CGUID CreateInstanceUID() override;

    // The state's display shutter, read when first asked for.
    const CDDisplayShutter& GetDisplayShutter() const;

private:
    mutable std::unique_ptr<CDDisplayShutter> m_shutter;
};
