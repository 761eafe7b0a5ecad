#include "modelcore/keynote.h"

#include "basecraft/guidgen.h"
#include "modelcore/study.h"
#include "tagstream/set.h"

CDKeyNote::CDKeyNote(std::unique_ptr<NDcm::CSet> set) : CDNonImageIOD(NDDicomIOD::typeKeyNote, std::move(set)) {}

bool CDKeyNote::AddToStudy(CDStudy* study) { return study->AddKeyNote(std::unique_ptr<CDKeyNote>(this)); }

CGUID CDKeyNote::CreateInstanceUID() {
    return CreateInstanceUIDOfKind(OSTREL_UID_DATA_KEYNOTE, 10210, L"failed to create key note UID");
}
