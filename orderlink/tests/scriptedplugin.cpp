// A RIS implementation plug-in for the manager's tests whose behaviour is
// read from the machine copy of its registry key, so that each installed
// copy acts as its test wants:
//   ShortName       its short name ("Scripted" when missing)
//   Functions       the RIS functions it implements, as numbers
//   Answer          what its queries answer (default RIS_S_OK)
//   Throws          1: its queries throw
//   Transactions    the transaction kinds it claims
//   Access          its answer (3109,1011) to CHECK_ACCESS; "-" leaves none
//                   (read at each check)
//   Notify          what Notification answers (default RIS_S_OK)
//   Factory         "null": its factory returns null; "throw": it throws a
//                   wide text; "other": it throws an int
//   Studies         the number of studies QueryStudy gives a patient
//   MetaLists       the lists QueryMetaList gives, one "<type> <UID> <description>"
//                   a line
//   ListFiles       DICOM files: QueryList gives a list of the entry's type
//                   whose every query fills one entry per file with its data
//                   set (a study or patient list entry with its study and
//                   patient, or a work-list item)
//   FolderPipe      the pipe of a database service: each list also answers
//                   a session to it as its connection (IRConnection)
// It writes what it was asked to a log that GetErrorText(kLogCode) reads;
// GetErrorText(kSentCode) gives Study Date, Patient's Name, Patient ID and
// the comment (3109,1028) of the last notification, "-" for an absent one.
#include "basecraft/gkey.h"
#include "orderlink/rconnection.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rislists.h"
#include "orderlink/rislutils.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risplugin.h"
#include "orderlink/risstudy.h"
#include "orderlink/rispatient.h"
#include "orderlink/studydeleter.h"
#include "modelcore/studyloader.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/qrclient.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <cwchar>
#include <memory>
#include <mutex>
#include <sstream>
#include <type_traits>
#include <string>
#include <vector>

namespace {

// The data sets of the files; an unreadable file gives none.
std::vector<std::unique_ptr<NDcm::CSet>> ReadFiles(const RG<CString>& files) {
    std::vector<std::unique_ptr<NDcm::CSet>> sets;
    for (const CString& file : files) {
        auto set = std::make_unique<NDcm::CSet>();
        NDcm::CStrm strm(NDcm::CStrm::modeRead);
        NDcm::PART10INFO info;
        if (strm.Open(file) && strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(set.get(), 0xFFFFFFFF))
            sets.push_back(std::move(set));
    }
    return sets;
}

// A list of the meta-list entry's type filled from the files at each query.
template <class Base>
class TFileList : public Base {
public:
    TFileList(ref_ptr<IRisMetaListItem> entry, RG<CString> files) : m_entry(std::move(entry)), m_files(std::move(files)) {}
    CString GetDescription() override { return m_entry->GetDescription(); }
    CGUID GetUID() override { return m_entry->GetUID(); }
    ERisListType GetListType() override { return m_entry->GetType(); }
    bool HasValidQuery() const override { return true; }
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override { return nullptr; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    bool FetchStudy(const RGR<IRisStudy>&) override { return false; }
    bool DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override {
        if constexpr (!std::is_same_v<Base, CRRisWorkList>) Base::DoQuery(query, results);
        this->RemoveAll();
        for (const auto& set : ReadFiles(m_files)) AddEntry(*set);
        return true;
    }

private:
    void AddEntry(const NDcm::CSet& set) {
        if constexpr (std::is_same_v<Base, CRRisWorkList>) {
            ref_ptr<CRRisWorkListItem> entry(new CRRisWorkListItem);
            entry->GetDcmSet().Copy(set);
            this->Add(ref_ptr<IRisWorkListItem>(entry.get()));
        } else {
            ref_ptr<CRRisPatient> patient(new CRRisPatient);
            patient->GetDcmSet().Copy(set);
            if constexpr (std::is_same_v<Base, CRRisPatientList>) {
                ref_ptr<CRRisPatientListItem> entry(new CRRisPatientListItem);
                entry->GetDcmSet().Copy(set);
                entry->SetPatient(patient.get());
                patient->SetPatientListItem(entry.get());
                this->Add(ref_ptr<IRisPatientListItem>(entry.get()));
            } else {
                ref_ptr<CRRisStudy> study(new CRRisStudy);
                study->GetDcmSet().Copy(set);
                patient->StudyAdd(study.get());
                study->SetPatient(patient.get());
                ref_ptr<CRRisStudyListItem> entry(new CRRisStudyListItem);
                entry->GetDcmSet().Copy(set);
                entry->SetPatient(patient.get());
                entry->SetStudy(study.get());
                patient->SetStudyListItem(entry.get());
                this->Add(ref_ptr<IRisStudyListItem>(entry.get()));
            }
        }
    }

    ref_ptr<IRisMetaListItem> m_entry;
    RG<CString> m_files;
};

// A file list that also answers the session to the database service it
// opened on the pipe; none when the service could not be reached.
template <class Base>
class TConnectionList : public TFileList<Base>, public IRConnection {
public:
    TConnectionList(ref_ptr<IRisMetaListItem> entry, RG<CString> files, const CString& pipe)
        : TFileList<Base>(std::move(entry), std::move(files)) {
        ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(L"scripted"));
        if (client->OpenOstrelConnection(pipe, 10000)) m_client = client;
    }
    ref_ptr<CSDB_QR_Client> GetQRClient() override { return m_client; }
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override { return {}; }

private:
    ref_ptr<CSDB_QR_Client> m_client;
};

template <class Base>
ref_ptr<IRisList> MakeList(const ref_ptr<IRisMetaListItem>& entry, const RG<CString>& files, const CString& pipe) {
    if (pipe.IsEmpty()) return ref_ptr<IRisList>(new TFileList<Base>(entry, files));
    return ref_ptr<IRisList>(new TConnectionList<Base>(entry, files, pipe));
}

// With a pipe, the list is a connection list of the database service there.
ref_ptr<IRisList> MakeFileList(const ref_ptr<IRisMetaListItem>& entry, const RG<CString>& files, const CString& pipe) {
    switch (NRLUtils::GetItemType(entry->GetType())) {
    case RIS_ITEM_PATIENT:
        return MakeList<CRRisPatientList>(entry, files, pipe);
    case RIS_ITEM_WORKLISTITEM:
        return MakeList<CRRisWorkList>(entry, files, pipe);
    default:
        return MakeList<CRRisStudyList>(entry, files, pipe);
    }
}

constexpr RISRESULT kLogCode = RisCode(0x7FFF0000u);
constexpr RISRESULT kSentCode = RisCode(0x7FFF0001u);

class CScripted : public CRRisImplementation {
public:
    explicit CScripted(const CString& keyPath) : m_keyPath(keyPath) {
        CGKey key;
        if (!key.OpenTBR(keyPath)) return;
        m_shortName = key.GetTagCString(L"ShortName", L"Scripted");
        RG<CString> texts;
        key.GetTagRGCString(&texts, L"Functions");
        for (const CString& t : texts) m_functions.Add(static_cast<int>(std::wcstol(t.GetString(), nullptr, 10)));
        texts.RemoveAll();
        key.GetTagRGCString(&texts, L"Transactions");
        for (const CString& t : texts) m_transactions.Add(static_cast<int>(std::wcstol(t.GetString(), nullptr, 10)));
        m_answer = static_cast<RISRESULT>(key.GetTagDWORD(L"Answer", static_cast<DWORD>(RIS_S_OK)));
        m_notify = static_cast<RISRESULT>(key.GetTagDWORD(L"Notify", static_cast<DWORD>(RIS_S_OK)));
        m_throws = key.GetTagDWORD(L"Throws", 0) != 0;
        m_studies = static_cast<int>(key.GetTagDWORD(L"Studies", 0));
        texts.RemoveAll();
        key.GetTagRGCString(&texts, L"MetaLists");
        for (const CString& line : texts) {
            std::wistringstream in(line.GetString());
            int type = 0;
            std::wstring uid, description;
            in >> type >> uid;
            std::getline(in >> std::ws, description);
            m_metaLists.Add(
                new CRRisMetaListItem(CString(description), CGUID(CString(uid)), static_cast<ERisListType>(type)));
        }
        key.GetTagRGCString(&m_listFiles, L"ListFiles");
        m_folderPipe = key.GetTagCString(L"FolderPipe", CString());
    }
    CString GetShortName() override { return m_shortName; }
    CString GetDescription() override { return L"scripted test implementation"; }
    RISRESULT IsFunctionImplemented(ERisFunction function) override {
        for (int f : m_functions)
            if (f == function) return RIS_S_IMPLEMENTED;
        return RIS_E_NOT_IMPLEMENTED;
    }
    CString GetErrorText(RISRESULT code) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (code == kSentCode) return m_sent;
        return code == kLogCode ? m_log : m_shortName + L" error";
    }
    RISRESULT QueryMetaList(RGR<IRisMetaListItem>* lists) override {
        const RISRESULT answer = Query(L"QueryMetaList");
        if (RIS_SUCCEEDED(answer) && lists)
            for (int i = 0; i < m_metaLists.GetSize(); ++i) lists->Add(m_metaLists[i]);
        return answer;
    }
    RISRESULT QueryList(ref_ptr<IRisMetaListItem> entry, ref_ptr<IRisList>* list) override {
        const RISRESULT answer = Query(L"QueryList");
        if (RIS_SUCCEEDED(answer) && entry && list && !m_listFiles.IsEmpty()) *list = MakeFileList(entry, m_listFiles, m_folderPipe);
        return answer;
    }
    RISRESULT QueryPatient(ref_ptr<IRisBase>, const RG<unsigned long>&) override { return Query(L"QueryPatient"); }
    RISRESULT QueryStudy(ref_ptr<IRisBase> item, const RG<unsigned long>&) override {
        const RISRESULT answer = Query(L"QueryStudy");
        if (auto* patient = dynamic_cast<CRRisPatient*>(item.get()))
            for (int i = 0; i < m_studies; ++i) {
                ref_ptr<CRRisStudy> study(new CRRisStudy);
                study->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x0010), CString::FromUtf8(std::to_string(i)));
                patient->StudyAdd(study.get());
            }
        return answer;
    }
    RISRESULT QueryImageEx(ref_ptr<IRisSeries>, const NDcm::CSet&) override { return Query(L"QueryImageEx"); }
    RISRESULT RetrieveResult(ref_ptr<IRisStudy>, int, ref_ptr<IRisSafeResult>*) override {
        return Query(L"RetrieveResult");
    }
    RISRESULT StoreResult(ref_ptr<IRisSafeResult>) override { return Query(L"StoreResult"); }
    RISRESULT RemoveResult(ref_ptr<IRisSafeResult>) override { return Query(L"RemoveResult"); }
    RISRESULT IsNotificationImplemented(ERisNotification) const override { return RIS_S_NOTIFICATION_IMPLEMENTED; }
    RISRESULT Notification(ERisNotification kind, const NDcm::CSet& data) override {
        CString entry = FormatString(L"Notification(%d", static_cast<int>(kind));
        if (kind == RIS_N_AUDIT_LOG)
            entry += L"|" + data.GetString(NDcm::CTag(0x3109, 0x1002)) + L"|" +
                     data.GetString(NDcm::CTag(0x3109, 0x1028)) + L"|" + data.GetString(NDcm::CTag(0x3109, 0x1012));
        Log(entry + L")");
        CString sent;
        for (const NDcm::CTag tag : {NDcm::CTag(0x0008, 0x0020), NDcm::CTag(0x0010, 0x0010), NDcm::CTag(0x0010, 0x0020),
                                     NDcm::CTag(0x3109, 0x1028)})
            sent += (sent.IsEmpty() ? L"" : L"|") + (data.FindTag(tag) == data.end() ? CString(L"-") : data.GetString(tag));
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_sent = sent;
        }
        return m_notify;
    }
    RISRESULT IsTransactionImplemented(ERisTransaction kind) const override {
        for (int t : m_transactions)
            if (t == kind) return RIS_S_TRANSACTION_IMPLEMENTED;
        return RIS_S_TRANSACTION_NOT_IMPLEMENTED;
    }
    RISRESULT Transaction(ERisTransaction kind, const NDcm::CSet& in, NDcm::CSet* out) override {
        if (kind == RIS_T_PROCESS_DCMSET) {
            Log(L"Process(" + in.GetString(NDcm::CTag(0x0020, 0x0010)) + L")");
            return RIS_S_OK;
        }
        Log(FormatString(L"Transaction(%d)", static_cast<int>(kind)));
        CGKey key;
        const CString access = key.OpenTBR(m_keyPath) ? key.GetTagCString(L"Access", L"-") : CString(L"-");
        if (kind == RIS_T_CHECK_ACCESS && access != CString(L"-") && out)
            out->InsertValue(NDcm::CTag(0x3109, 0x1011), access);
        return RIS_S_OK;
    }

private:
    RISRESULT Query(const wchar_t* name) {
        Log(name);
        if (m_throws) throw 42;
        return m_answer;
    }
    void Log(const CString& entry) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_log += entry + L";";
    }

    CString m_shortName = L"Scripted";
    RG<int> m_functions, m_transactions;
    RISRESULT m_answer = RIS_S_OK, m_notify = RIS_S_OK;
    bool m_throws = false;
    CString m_keyPath;
    int m_studies = 0;
    RGR<IRisMetaListItem> m_metaLists;
    RG<CString> m_listFiles;
    CString m_folderPipe;
    mutable std::mutex m_mutex;
    CString m_log;
    CString m_sent;
};

} // namespace

IRisImplementation* PNewIRisImplementation(CString keyPath, IRisEventSink*) {
    CGKey key;
    const CString factory = key.OpenTBR(keyPath) ? key.GetTagCString(L"Factory", CString()) : CString();
    if (factory == CString(L"null")) return nullptr;
    if (factory == CString(L"throw")) throw L"factory refused";
    if (factory == CString(L"other")) throw 7;
    return new CScripted(keyPath);
}
