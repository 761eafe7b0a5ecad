// The scripted list plug-in of the list controller's tests: one study list
// whose selection, queries, updates and change events follow CListScript.
#include "listscript.h"

#include "modelcore/studyloader.h"
#include "orderlink/risevent.h"
#include "orderlink/studydeleter.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rislists.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/rispatient.h"
#include "orderlink/risplugin.h"
#include "orderlink/risstudy.h"
#include "tagstream/set.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

CListScript g_script;
IRisEventSink* g_sink = nullptr;
std::vector<std::thread> g_threads;

const NDcm::CTag kStudyUid(0x0020, 0x000D);
const NDcm::CTag kAction(0x3109, 0x10EF);
const NDcm::CTag kListUid(0x3109, 0x10EE);
const wchar_t* const kListUidText = L"1.2.999.78.1";

class CScriptList : public CRRisStudyList {
public:
    explicit CScriptList(CString uid = kListUidText) : m_uid(std::move(uid)) {}
    CString GetDescription() override { return L"scripted studies"; }
    CGUID GetUID() override { return CGUID(m_uid); }
    ERisListType GetListType() override { return static_cast<ERisListType>(g_script.listType.load()); }
    bool HasValidQuery() const override { return true; }
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override { return nullptr; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    bool FetchStudy(const RGR<IRisStudy>&) override { return false; }

    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override {
        ++g_script.queryCalls;
        g_script.queryInside = true;
        while (g_script.queryGate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_script.queryInside = false;
        if (g_script.queryFailures.load() > 0) {
            --g_script.queryFailures;
            return false;
        }
        CRRisStudyList::DoQuery(query, results);
        RemoveAll();
        for (int n = 1; n <= g_script.queryItems.load(); ++n) AddStudy(L"1.2.3." + CString::FromUtf8(std::to_string(n)));
        return true;
    }

    // ADD makes an entry for the study (when it is not listed), REMOVE takes
    // its entry out; the entry goes into the items, a removed one also
    // into the detached objects.
    bool DoUpdate(const NDcm::CSet& update, RGR<IRisBase>* items, RGR<IRisBase>* detached) override {
        const CString uid = update.GetString(kStudyUid);
        if (uid.IsEmpty()) return false;
        const int at = Find(uid);
        if (update.GetString(kAction) == CString(L"REMOVE")) {
            if (at < 0) return false;
            const ref_ptr<IRisStudyListItem> entry = GetAt(at);
            items->Add(entry.get());
            detached->Add(entry.get());
            RemoveAt(at);
            return true;
        }
        if (at >= 0) return false;
        items->Add(AddStudy(uid).get());
        return true;
    }

private:
    CString m_uid;

    int Find(const CString& uid) const {
        for (int i = 0; i < GetSize(); ++i)
            if (const auto entry = GetAt(i))
                if (entry->GetDcmSet().GetString(kStudyUid) == uid) return i;
        return -1;
    }
    ref_ptr<IRisStudyListItem> AddStudy(const CString& uid) {
        ref_ptr<CRRisPatient> patient(new CRRisPatient);
        patient->GetDcmSet().InsertValue(NDcm::CTag(0x0010, 0x0020), L"P" + uid);
        ref_ptr<CRRisStudy> study(new CRRisStudy);
        study->GetDcmSet().InsertValue(kStudyUid, uid);
        study->GetDcmSet().InsertValue(NDcm::CTag(0x0008, 0x0060), uid.Right(1) == CString(L"7") ? L"CT" : L"MR");
        patient->StudyAdd(study.get());
        study->SetPatient(patient.get());
        ref_ptr<CRRisStudyListItem> entry(new CRRisStudyListItem);
        entry->GetDcmSet().InsertValue(kStudyUid, uid);
        entry->SetPatient(patient.get());
        entry->SetStudy(study.get());
        patient->SetStudyListItem(entry.get());
        Add(ref_ptr<IRisStudyListItem>(entry.get()));
        return ref_ptr<IRisStudyListItem>(entry.get());
    }
};

class CListPlugin : public CRRisImplementation {
public:
    CString GetShortName() override { return L"Lists"; }
    CString GetDescription() override { return L"scripted list plug-in"; }
    CString GetErrorText(RISRESULT) override { return L"lists error"; }
    RISRESULT IsFunctionImplemented(ERisFunction function) override {
        switch (function) {
        case RIS_FUNC_LIST:
        case RIS_FUNC_PATIENT:
        case RIS_FUNC_STUDY:
        case RIS_FUNC_TRANSACTION:
            return RIS_S_IMPLEMENTED;
        default:
            return RIS_E_NOT_IMPLEMENTED;
        }
    }
    RISRESULT QueryImageEx(ref_ptr<IRisSeries>, const NDcm::CSet&) override { return RIS_E_NOT_IMPLEMENTED; }
    RISRESULT QueryList(ref_ptr<IRisMetaListItem> entry, ref_ptr<IRisList>* list) override {
        ++g_script.selectCalls;
        if (g_script.selectFailures.load() > 0) {
            --g_script.selectFailures;
            return RIS_E_NOT_CONNECTED;
        }
        const CString uid = entry ? entry->GetUID().ToString() : CString(kListUidText);
        if (uid != CString(kListUidText)) {
            g_script.selectInside = true;
            while (g_script.selectGate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            g_script.selectInside = false;
            *list = ref_ptr<IRisList>(new CScriptList(uid));
            return RIS_S_OK;
        }
        if (!m_list) m_list = ref_ptr<IRisList>(new CScriptList);
        *list = m_list;
        return RIS_S_OK;
    }
    RISRESULT QueryPatient(ref_ptr<IRisBase>, const RG<unsigned long>&) override { return RIS_S_OK; }
    RISRESULT QueryStudy(ref_ptr<IRisBase>, const RG<unsigned long>&) override { return RIS_S_OK; }
    RISRESULT IsTransactionImplemented(ERisTransaction kind) const override {
        return kind == RIS_T_PROCESS_DCMSET ? RisCode(static_cast<unsigned>(g_script.transactionAnswer.load()))
                                            : RIS_S_TRANSACTION_NOT_IMPLEMENTED;
    }
    RISRESULT Transaction(ERisTransaction kind, const NDcm::CSet&, NDcm::CSet*) override {
        if (kind == RIS_T_PROCESS_DCMSET) ++g_script.transactionCalls;
        return RIS_S_OK;
    }

private:
    ref_ptr<IRisList> m_list;
};

void Raise(const char* action, const char* study) {
    NDcm::CSet set;
    set.InsertValue(kListUid, kListUidText);
    if (action) set.InsertValue(kAction, CString::FromUtf8(action));
    if (study) set.InsertValue(kStudyUid, CString::FromUtf8(study));
    if (g_sink) g_sink->RaiseEvent(L"Lists", RIS_EVENT_LIST_CHANGED, set, {});
}

void StartUpdateThreads(int threads, int perThread) {
    for (int t = 0; t < threads; ++t)
        g_threads.emplace_back([t, perThread] {
            for (int n = 1; n <= perThread; ++n) {
                const std::string uid = "9." + std::to_string(t + 1) + "." + std::to_string(n);
                Raise("ADD", uid.c_str());
            }
        });
}

std::string Uid(int thread, int n) { return "9." + std::to_string(thread) + "." + std::to_string(n); }

void StartMixedThreads(int threads, int perThread) {
    for (int t = 0; t < threads; ++t)
        g_threads.emplace_back([t, perThread] {
            int raised = 0;
            const auto raise = [&](const char* action, int n) {
                if (raised >= perThread) return;
                Raise(action, Uid(t + 1, n).c_str());
                ++raised;
            };
            // Until raise has counted them all.
            int n = 0;
            while (raised < perThread) {
                ++n;
                raise("ADD", n);
                if (n % 3 == 0) raise("CHANGE", n - 1);
                if (n % 4 == 0) raise("REMOVE", n - 2);
            }
        });
}

void JoinUpdateThreads() {
    for (auto& t : g_threads) t.join();
    g_threads.clear();
}

} // namespace

extern "C" __attribute__((visibility("default"))) CListScript* LvListScript() {
    g_script.startUpdateThreads = &StartUpdateThreads;
    g_script.joinUpdateThreads = &JoinUpdateThreads;
    g_script.raise = &Raise;
    g_script.startMixedThreads = &StartMixedThreads;
    return &g_script;
}

IRisImplementation* PNewIRisImplementation(CString, IRisEventSink* sink) {
    g_sink = sink;
    return new CListPlugin;
}
