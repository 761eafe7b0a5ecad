#include "modelcore/structuredreport.h"

#include "basecraft/guidgen.h"
#include "modelcore/study.h"
#include "tagstream/set.h"

CDStructuredReport::CDStructuredReport(std::unique_ptr<NDcm::CSet> set)
    : CDNonImageIOD(NDDicomIOD::typeStructuredReport, std::move(set)) {}

bool CDStructuredReport::AddToStudy(CDStudy* study) {
    return study->AddStructuredReport(std::unique_ptr<CDStructuredReport>(this));
}

CGUID CDStructuredReport::CreateInstanceUID() {
    return CreateInstanceUIDOfKind(OSTREL_UID_DATA_STRUCTREPORT, 10232, L"failed to create structured report UID");
}
