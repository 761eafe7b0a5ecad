#include "modelcore/presentationstate.h"

#include "basecraft/guidgen.h"
#include "modelcore/displayshutter.h"
#include "modelcore/study.h"
#include "tagstream/set.h"

CDPresentationState::CDPresentationState(std::unique_ptr<NDcm::CSet> set)
    : CDNonImageIOD(NDDicomIOD::typePresentationState, std::move(set)) {}

CDPresentationState::~CDPresentationState() = default;

const CDDisplayShutter& CDPresentationState::GetDisplayShutter() const {
    if (!m_shutter) {
        m_shutter = std::make_unique<CDDisplayShutter>();
        m_shutter->ReadFrom(this);
    }
    return *m_shutter;
}

bool CDPresentationState::AddToStudy(CDStudy* study) {
    return study->AddPresentationState(std::unique_ptr<CDPresentationState>(this));
}

CGUID CDPresentationState::CreateInstanceUID() {
    return CreateInstanceUIDOfKind(OSTREL_UID_DATA_PRESSTATE, 10226, L"failed to create presentation state UID");
}
