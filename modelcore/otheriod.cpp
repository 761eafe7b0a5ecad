/*
 * Fits objects without a class of their own into the non-image base; the constructors differ only
 * in whether the data are at hand or come from a loader.
 */
#include "modelcore/otheriod.h"

#include "basecraft/guidgen.h"
#include "modelcore/loadiod.h"
#include "modelcore/study.h"
#include "tagstream/set.h"

CDOtherIOD::CDOtherIOD(std::unique_ptr<NDcm::CSet> set) : CDNonImageIOD(NDDicomIOD::typeOther, std::move(set)) {}

CDOtherIOD::CDOtherIOD(std::unique_ptr<CDLoadIOD> loader) : CDNonImageIOD(NDDicomIOD::typeOther, std::move(loader)) {}

CDOtherIOD::CDOtherIOD(const CString& path)
    : CDNonImageIOD(NDDicomIOD::typeOther, std::make_unique<CDLoadIODFromFile>(path, nullptr)) {}

// Ownership passes to the study, so the object must be on the heap and have no other owner.
bool CDOtherIOD::AddToStudy(CDStudy* study) { return study->AddOtherIOD(std::unique_ptr<CDOtherIOD>(this)); }

CGUID CDOtherIOD::CreateInstanceUID() {
    return CreateInstanceUIDOfKind(OSTREL_UID_DATA_GENERIC, 10166, L"failed to create SOP instance UID");
}
