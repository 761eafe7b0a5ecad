// The dispatch of RIS calls: each asks the implementations of its function,
// read from one snapshot of the configuration for the whole call.
#include "orderlink/rismanager.h"

#include "basecraft/crashhandler.h"
#include "orderlink/risdll.h"
#include "orderlink/risfacade.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risutils.h"
#include "tagstream/set.h"

#include <utility>

namespace {

// Runs one call into an implementation; false when it threw (dumped).
template <class Call>
bool Guarded(const wchar_t* label, int line, Call&& call) {
    try {
        call();
        return true;
    } catch (...) {
        NGException::DumpCatchAll(label, L"rismanager", line);
        return false;
    }
}

} // namespace

CRRisManager::CCandidates CRRisManager::Candidates(ERisFunction function, bool check) const {
    CCandidates result;
    result.state = Snapshot();
    const auto found = result.state->functions.find(function);
    if (found == result.state->functions.end()) return result;
    result.known = true;
    for (const DllPtr& dll : found->second) {
        IRisImplementation* implementation = dll ? dll->Implementation() : nullptr;
        if (!implementation) continue;
        IRisAccess* access = nullptr;
        if (!Guarded(L"HIS/RIS::Access", __LINE__, [&] { access = implementation->Access(); }) || !access) continue;
        if (check) {
            RISRESULT answer = RIS_E_NOT_IMPLEMENTED;
            if (!Guarded(L"HIS/RIS::IsFunctionImplemented", __LINE__,
                         [&] { answer = access->IsFunctionImplemented(function); }) ||
                RIS_FAILED(answer))
                continue;
        }
        result.access.push_back(access);
    }
    return result;
}

RISRESULT CRRisManager::IsFunctionImplemented(ERisFunction function) {
    const CCandidates candidates = Candidates(function, false);
    if (!candidates.known) return RIS_E_NOT_AVAILABLE;
    int count = 0;
    for (IRisAccess* access : candidates.access) {
        RISRESULT answer = RIS_E_NOT_IMPLEMENTED;
        if (Guarded(L"HIS/RIS::IsFunctionImplemented", __LINE__,
                    [&] { answer = access->IsFunctionImplemented(function); }) &&
            answer == RIS_S_IMPLEMENTED)
            ++count;
    }
    return count == 0 ? RIS_E_NOT_AVAILABLE : count == 1 ? RIS_S_IMPLEMENTED_ONCE : RIS_S_IMPLEMENTED_MANY;
}

CString CRRisManager::GetErrorText(RISRESULT code) {
    const StatePtr state = Snapshot();
    const int index = RisImplementationIndex(code);
    if (index == 0 || index >= static_cast<int>(state->dlls.size())) return CString();
    IRisImplementation* implementation = state->dlls[static_cast<std::size_t>(index)]->Implementation();
    IRisAccess* access = implementation ? implementation->Access() : nullptr;
    return access ? access->GetErrorText(code) : CString();
}

RISRESULT CRRisManager::QueryMetaList(RGR<IRisMetaListItem>* lists) {
    const CCandidates candidates = Candidates(RIS_FUNC_METALIST, true);
    if (!candidates.known) return RIS_E_NOT_AVAILABLE;
    for (IRisAccess* access : candidates.access) {
        RGR<IRisMetaListItem> own;
        RISRESULT answer = RIS_E_NO_ANSWER;
        if (!Guarded(L"HIS/RIS::QueryMetaList", __LINE__, [&] { answer = access->QueryMetaList(&own); })) continue;
        if (RIS_FAILED(answer) || !lists) continue;
        for (int i = 0; i < own.GetSize(); ++i) lists->Add(own[i]);
    }
    return RIS_S_OK;
}

template <class Call>
RISRESULT CRRisManager::QueryRule(ERisFunction function, const wchar_t* label, Call call) {
    const CCandidates candidates = Candidates(function, true);
    if (!candidates.known) return RIS_E_NOT_AVAILABLE;
    for (IRisAccess* access : candidates.access) {
        RISRESULT answer = RIS_E_NO_ANSWER;
        if (!Guarded(label, __LINE__, [&] { answer = call(access); })) continue;
        if (RIS_SUCCEEDED(answer) || answer == RIS_E_NOT_CONNECTED) return answer;
    }
    return RIS_E_NO_ANSWER;
}

void CRRisManager::Complete(IRisBase* child) {
    if (!child) return;
    NDcm::CSet& set = child->GetDcmSet();
    NRRisFacade::Access()->Transaction(RIS_T_PROCESS_DCMSET, set, &set);
}

namespace {

const NDcm::CSet& SetOf(IRisBase* item) {
    static const NDcm::CSet empty;
    return item ? std::as_const(*item).GetDcmSet() : empty;
}

} // namespace

RISRESULT CRRisManager::QueryList(ref_ptr<IRisMetaListItem> which, ref_ptr<IRisList>* list) {
    return QueryRule(RIS_FUNC_LIST, L"HIS/RIS::QueryList()", [&](IRisAccess* a) { return a->QueryList(which, list); });
}

RISRESULT CRRisManager::QueryPatient(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) {
    return QueryRule(RIS_FUNC_PATIENT, L"HIS/RIS::QueryPatient", [&](IRisAccess* a) { return a->QueryPatient(item, tags); });
}

RISRESULT CRRisManager::QueryStudy(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) {
    const RISRESULT answer =
        QueryRule(RIS_FUNC_STUDY, L"HIS/RIS::QueryStudy", [&](IRisAccess* a) { return a->QueryStudy(item, tags); });
    if (RIS_SUCCEEDED(answer))
        if (auto* patient = dynamic_cast<IRisPatient*>(item.get()))
            for (int i = 0, n = patient->StudyGetSize(); i < n; ++i) Complete(patient->StudyGetAt(i).get());
    return answer;
}

RISRESULT CRRisManager::QuerySeries(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) {
    const RISRESULT answer =
        QueryRule(RIS_FUNC_SERIES, L"HIS/RIS::QuerySeries", [&](IRisAccess* a) { return a->QuerySeries(study, tags); });
    if (RIS_SUCCEEDED(answer) && study)
        for (int i = 0, n = study->SeriesGetSize(); i < n; ++i) Complete(study->SeriesGetAt(i).get());
    return answer;
}

RISRESULT CRRisManager::QueryImage(ref_ptr<IRisSeries> series, const RG<unsigned long>& tags) {
    const RISRESULT answer =
        QueryRule(RIS_FUNC_IMAGE, L"HIS/RIS::QueryImage", [&](IRisAccess* a) { return a->QueryImage(series, tags); });
    if (RIS_SUCCEEDED(answer) && series)
        for (int i = 0, n = series->ImageGetSize(); i < n; ++i) Complete(series->ImageGetAt(i).get());
    return answer;
}

RISRESULT CRRisManager::QueryResult(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) {
    const RISRESULT answer =
        QueryRule(RIS_FUNC_RESULT, L"HIS/RIS::QueryResult", [&](IRisAccess* a) { return a->QueryResult(study, tags); });
    if (RIS_SUCCEEDED(answer) && study)
        for (int i = 0, n = study->ResultGetSize(); i < n; ++i) Complete(study->ResultGetAt(i).get());
    return answer;
}

RISRESULT CRRisManager::QueryInterpretation(ref_ptr<IRisResult> result, const RG<unsigned long>& tags) {
    const RISRESULT answer = QueryRule(RIS_FUNC_INTERPRETATION, L"HIS/RIS::QueryInterpretation",
                                       [&](IRisAccess* a) { return a->QueryInterpretation(result, tags); });
    if (RIS_SUCCEEDED(answer) && result)
        for (int i = 0, n = result->InterpretationGetSize(); i < n; ++i) Complete(result->InterpretationGetAt(i).get());
    return answer;
}

RISRESULT CRRisManager::QueryImageEx(ref_ptr<IRisSeries> series, const NDcm::CSet& query) {
    const RISRESULT answer = QueryRule(RIS_FUNC_IMAGEEX, L"HIS/RIS::QueryImageEx",
                                       [&](IRisAccess* a) { return a->QueryImageEx(series, query); });
    if (RIS_SUCCEEDED(answer) && series)
        for (int i = 0, n = series->ImageGetSize(); i < n; ++i) Complete(series->ImageGetAt(i).get());
    return answer;
}

RISRESULT CRRisManager::IsNotificationImplemented(ERisNotification kind) const {
    const CCandidates candidates = Candidates(RIS_FUNC_NOTIFICATION, true);
    if (!candidates.known) return RIS_E_NOT_AVAILABLE;
    for (IRisAccess* access : candidates.access) {
        RISRESULT answer = RIS_E_NOT_IMPLEMENTED;
        if (Guarded(L"HIS/RIS::IsNotificationImplemented", __LINE__,
                    [&] { answer = access->IsNotificationImplemented(kind); }) &&
            answer == RIS_S_NOTIFICATION_IMPLEMENTED)
            return RIS_S_NOTIFICATION_IMPLEMENTED;
    }
    return RIS_S_NOTIFICATION_NOT_IMPLEMENTED;
}

RISRESULT CRRisManager::Notification(ERisNotification kind, const NDcm::CSet& data) {
    const CCandidates candidates = Candidates(RIS_FUNC_NOTIFICATION, true);
    if (!candidates.known) return RIS_E_NOT_AVAILABLE;
    int tried = 0, taken = 0;
    for (IRisAccess* access : candidates.access) {
        ++tried;
        RISRESULT answer = RIS_E_NOTIFICATION_FAILED;
        if (Guarded(L"HIS/RIS::Notification", __LINE__, [&] { answer = access->Notification(kind, data); }) &&
            RIS_SUCCEEDED(answer))
            ++taken;
    }
    if (tried != taken) return RIS_E_NOTIFICATION_FAILED;
    return tried == 0 ? 0 : tried == 1 ? RIS_S_NOTIFIED_ONCE : RIS_S_NOTIFIED_MANY;
}

RISRESULT CRRisManager::IsTransactionImplemented(ERisTransaction kind) const {
    const CCandidates candidates = Candidates(RIS_FUNC_TRANSACTION, true);
    if (!candidates.known) return RIS_E_NOT_AVAILABLE;
    int count = 0;
    for (IRisAccess* access : candidates.access) {
        RISRESULT answer = RIS_S_TRANSACTION_NOT_IMPLEMENTED;
        if (Guarded(L"HIS/RIS::Is Transaction Implemented", __LINE__,
                    [&] { answer = access->IsTransactionImplemented(kind); }) &&
            answer == RIS_S_TRANSACTION_IMPLEMENTED)
            ++count;
    }
    return count == 1 ? RIS_S_TRANSACTION_IMPLEMENTED : RIS_S_TRANSACTION_NOT_IMPLEMENTED;
}

RISRESULT CRRisManager::Transaction(ERisTransaction kind, const NDcm::CSet& in, NDcm::CSet* out) {
    const StatePtr state = Snapshot();
    if (state->functions.find(RIS_FUNC_TRANSACTION) == state->functions.end()) return RIS_E_NOT_AVAILABLE;
    try {
        const CCandidates candidates = Candidates(RIS_FUNC_TRANSACTION, false);
        IRisAccess* claimant = nullptr;
        for (IRisAccess* access : candidates.access) {
            if (access->IsFunctionImplemented(RIS_FUNC_TRANSACTION) != RIS_S_IMPLEMENTED) continue;
            if (access->IsTransactionImplemented(kind) != RIS_S_TRANSACTION_IMPLEMENTED) continue;
            if (claimant) return RIS_E_TRANSACTION_FAILED;
            claimant = access;
        }
        if (!claimant) return RIS_S_TRANSACTION_NOT_IMPLEMENTED;
        return RIS_FAILED(claimant->Transaction(kind, in, out)) ? RIS_E_TRANSACTION_FAILED : RIS_S_TRANSACTION_DONE;
    } catch (...) {
        NGException::DumpCatchAll(L"HIS/RIS::Transaction", L"rismanager", __LINE__);
        return RIS_E_TRANSACTION_FAILED;
    }
}

RISRESULT CRRisManager::RetrieveResult(ref_ptr<IRisStudy> study, int index, ref_ptr<IRisSafeResult>* result) {
    if (!NRUtils::IsAccessAllowed(ACCESS_VIEW, SetOf(study.get())))
        return RIS_E_ACCESS_DENIED;
    const RISRESULT answer = QueryRule(RIS_FUNC_RESULT_RETRIEVE, L"HIS/RIS::RetrieveResult",
                                       [&](IRisAccess* a) { return a->RetrieveResult(study, index, result); });
    if (answer != RIS_E_NOT_AVAILABLE)
        NRUtils::LogAuditTrail(L"Report load", ref_ptr<IRisBase>(study.get()), RIS_SUCCEEDED(answer));
    return answer;
}

RISRESULT CRRisManager::StoreResult(ref_ptr<IRisSafeResult> result) {
    if (!NRUtils::IsAccessAllowed(ACCESS_SAVE, SetOf(result.get())))
        return RIS_E_ACCESS_DENIED;
    const RISRESULT answer =
        QueryRule(RIS_FUNC_RESULT_STORE, L"HIS/RIS::StoreResult", [&](IRisAccess* a) { return a->StoreResult(result); });
    if (answer != RIS_E_NOT_AVAILABLE)
        NRUtils::LogAuditTrail(L"Report save", ref_ptr<IRisBase>(result.get()), RIS_SUCCEEDED(answer));
    return answer;
}

// Removing a report is checked and audited as saving one is.
RISRESULT CRRisManager::RemoveResult(ref_ptr<IRisSafeResult> result) {
    if (!NRUtils::IsAccessAllowed(ACCESS_DELETE, SetOf(result.get())))
        return RIS_E_ACCESS_DENIED;
    const RISRESULT answer = QueryRule(RIS_FUNC_RESULT_REMOVE, L"HIS/RIS::RemoveResult",
                                       [&](IRisAccess* a) { return a->RemoveResult(result); });
    if (answer != RIS_E_NOT_AVAILABLE)
        NRUtils::LogAuditTrail(L"Report remove", ref_ptr<IRisBase>(result.get()), RIS_SUCCEEDED(answer));
    return answer;
}
