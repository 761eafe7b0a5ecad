#include "orderlink/risaccess.h"
#include "orderlink/rislist.h"
#include "orderlink/rismetalistitem.h"

IRisAccess::~IRisAccess() = default;
IRisImplementation::~IRisImplementation() = default;

CRRisImplementation::CRRisImplementation() = default;
CRRisImplementation::CRRisImplementation(const CRRisImplementation&) : IRisImplementation(), IRisAccess() {}
CRRisImplementation& CRRisImplementation::operator=(const CRRisImplementation&) { return *this; }
CRRisImplementation::~CRRisImplementation() = default;

bool CRRisImplementation::ConfigureDll(CWnd*) { return false; }
IRisAccess* CRRisImplementation::Access() { return this; }

// Each default drops the counted references it was given (they are its own
// copies, released on return) and answers that it is not implemented.
RISRESULT CRRisImplementation::QueryMetaList(RGR<IRisMetaListItem>*) { return RIS_E_NOT_IMPLEMENTED; }
RISRESULT CRRisImplementation::QueryList(ref_ptr<IRisMetaListItem>, ref_ptr<IRisList>*) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::QueryPatient(ref_ptr<IRisBase>, const RG<unsigned long>&) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::QueryStudy(ref_ptr<IRisBase>, const RG<unsigned long>&) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::QuerySeries(ref_ptr<IRisStudy>, const RG<unsigned long>&) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::QueryImage(ref_ptr<IRisSeries>, const RG<unsigned long>&) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::QueryResult(ref_ptr<IRisStudy>, const RG<unsigned long>&) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::QueryInterpretation(ref_ptr<IRisResult>, const RG<unsigned long>&) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::IsNotificationImplemented(ERisNotification) const {
    return RIS_S_NOTIFICATION_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::Notification(ERisNotification, const NDcm::CSet&) { return RIS_E_NOT_IMPLEMENTED; }
RISRESULT CRRisImplementation::IsTransactionImplemented(ERisTransaction) const {
    return RIS_S_TRANSACTION_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::Transaction(ERisTransaction, const NDcm::CSet&, NDcm::CSet*) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::RetrieveResult(ref_ptr<IRisStudy>, int, ref_ptr<IRisSafeResult>*) {
    return RIS_E_NOT_IMPLEMENTED;
}
RISRESULT CRRisImplementation::StoreResult(ref_ptr<IRisSafeResult>) { return RIS_E_NOT_IMPLEMENTED; }
RISRESULT CRRisImplementation::RemoveResult(ref_ptr<IRisSafeResult>) { return RIS_E_NOT_IMPLEMENTED; }
