// A RIS implementation plug-in for the manager's tests whose behaviour is
// read from the machine copy of its registry key, so that each installed
// copy acts as its test wants:
//   ShortName       its short name ("Scripted" when missing)
//   Functions       the RIS functions it implements, as numbers
//   Answer          what its queries answer (default RIS_S_OK)
//   Answer<Query>   what the query of that name answers, read at each query
//                   (e.g. AnswerQuerySeries); "Answer" when missing. A
//                   failing query fills in nothing.
//   Throws          1: its queries throw
//   Transactions    the transaction kinds it claims
//   Access          its answer (3109,1011) to CHECK_ACCESS; "-" leaves none
//                   (read at each check)
//   Notify          what Notification answers (default RIS_S_OK)
//   Factory         "null": its factory returns null; "throw": it throws a
//                   wide text; "other": it throws an int
//   Studies         the number of studies QueryStudy gives a patient or a
//                   work-list item, Study ID "0", "1" ...; when missing, the
//                   studies of the ListFiles with the patient's Patient ID
//                   (the work-list item's Study Instance UID); read at each query
//   Results         the number of results QueryResult gives a study,
//                   Results ID "1", "2" ... (default none; read at each query)
//   FailResultsOf   Study IDs whose QueryResult answers RIS_E_NO_ANSWER
//   FailInterpretationsOf Results IDs whose QueryInterpretation answers
//                   RIS_E_NO_ANSWER
//   Interpretations the number of interpretations QueryInterpretation gives
//                   a result, Interpretation ID "<Results ID>.1" ... (default
//                   none; read at each query)
//   ChildFiles      further DICOM files that only the child queries read
//                   (e.g. a second series of a listed study)
//   MetaLists       the lists QueryMetaList gives, one "<type> <UID> <description>"
//                   a line
//   ListFiles       DICOM files: QueryList gives a list of the entry's type
//                   whose every query fills one entry per file with its data
//                   set (a study or patient list entry with its study and
//                   patient, or a work-list item). Of a work-list item,
//                   QueryPatient gives its patient (its own data set).
//                   QuerySeries gives a study one series per Series
//                   Instance UID among the ListFiles and ChildFiles of its
//                   Study Instance UID, QueryImage a series one image per
//                   SOP Instance UID among those of its series.
//   FolderPipe      the pipe of a database service: each list also answers
//                   a session to it as its connection (IRConnection)
//   StudyLocation   the location kind (IRLocation, 1: the local database)
//                   where the studies of a study list lie; when missing
//                   they cannot tell
// It writes what it was asked to a log that GetErrorText(kLogCode) reads;
// GetErrorText(kSentCode) gives Study Date, Patient's Name, Patient ID and
// the comment (3109,1028) of the last notification, "-" for an absent one;
// RetrieveResult, when its answer is no failure, gives a safe result with
// Results ID "retrieved"; StoreResult logs "StoreResult(<Results ID>|<Results
// ID Issuer>|<Patient's Name>|<Patient ID>|<Study Instance UID>|<Accession
// Number>|<interpretations>|<Interpretation Diagnosis Description (the
// report text) of each, joined by '/'>)";
// GetErrorText(kAskedCode) the return keys the last QuerySeries or QueryImage
// asked for, as "%08X" numbers separated by spaces.
#include "basecraft/gkey.h"
#include "orderlink/rconnection.h"
#include "orderlink/rlocation.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rislists.h"
#include "orderlink/rislutils.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risplugin.h"
#include "orderlink/risresults.h"
#include "orderlink/risseries.h"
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
#include <set>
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

// A work-list item whose patients and studies count -1 until a query has
// filled them, as a RIS's own items do.
class CFileWorkListItem : public CRRisWorkListItem {
public:
    int AddPatient(ref_ptr<IRisPatient> patient) override {
        m_patientsFilled = true;
        return CRRisWorkListItem::AddPatient(std::move(patient));
    }
    int PatientGetSize() const override { return m_patientsFilled ? CRRisWorkListItem::PatientGetSize() : -1; }
    int AddStudy(ref_ptr<IRisStudy> study) override {
        m_studiesFilled = true;
        return CRRisWorkListItem::AddStudy(std::move(study));
    }
    int StudyGetSize() const override { return m_studiesFilled ? CRRisWorkListItem::StudyGetSize() : -1; }
    void SetPatientsFilled() { m_patientsFilled = true; }
    void SetStudiesFilled() { m_studiesFilled = true; }

private:
    bool m_patientsFilled = false;
    bool m_studiesFilled = false;
};

// A study that lies at one location kind, as a study list of a database
// gives it, so that the view roads take it as stored there.
class CLocatedStudy : public CRRisStudy, public IRLocation {
public:
    explicit CLocatedStudy(int kind) : m_kind(kind) {}
    bool IsLocation(int kind, bool) override { return kind == m_kind; }

private:
    int m_kind;
};

// A list of the meta-list entry's type filled from the files at each query;
// the studies of a study list lie at the location kind (none below 0).
template <class Base>
class TFileList : public Base {
public:
    TFileList(ref_ptr<IRisMetaListItem> entry, RG<CString> files, int location)
        : m_entry(std::move(entry)), m_files(std::move(files)), m_location(location) {}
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
            ref_ptr<CRRisWorkListItem> entry(new CFileWorkListItem);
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
                ref_ptr<CRRisStudy> study(m_location >= 0 ? new CLocatedStudy(m_location) : new CRRisStudy);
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
    int m_location;
};

// A file list that also answers the session to the database service it
// opened on the pipe; none when the service could not be reached.
template <class Base>
class TConnectionList : public TFileList<Base>, public IRConnection {
public:
    TConnectionList(ref_ptr<IRisMetaListItem> entry, RG<CString> files, const CString& pipe, int location)
        : TFileList<Base>(std::move(entry), std::move(files), location) {
        ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(L"scripted"));
        if (client->OpenOstrelConnection(pipe, 10000)) m_client = client;
    }
    ref_ptr<CSDB_QR_Client> GetQRClient() override { return m_client; }
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override { return {}; }

private:
    ref_ptr<CSDB_QR_Client> m_client;
};

template <class Base>
ref_ptr<IRisList> MakeList(const ref_ptr<IRisMetaListItem>& entry, const RG<CString>& files, const CString& pipe,
                          int location) {
    if (pipe.IsEmpty()) return ref_ptr<IRisList>(new TFileList<Base>(entry, files, location));
    return ref_ptr<IRisList>(new TConnectionList<Base>(entry, files, pipe, location));
}

// With a pipe, the list is a connection list of the database service there.
ref_ptr<IRisList> MakeFileList(const ref_ptr<IRisMetaListItem>& entry, const RG<CString>& files, const CString& pipe,
                               int location) {
    switch (NRLUtils::GetItemType(entry->GetType())) {
    case RIS_ITEM_PATIENT:
        return MakeList<CRRisPatientList>(entry, files, pipe, location);
    case RIS_ITEM_WORKLISTITEM:
        return MakeList<CRRisWorkList>(entry, files, pipe, location);
    default:
        return MakeList<CRRisStudyList>(entry, files, pipe, location);
    }
}

constexpr RISRESULT kLogCode = RisCode(0x7FFF0000u);
constexpr RISRESULT kSentCode = RisCode(0x7FFF0001u);
constexpr RISRESULT kAskedCode = RisCode(0x7FFF0002u);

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
        key.GetTagRGCString(&m_childFiles, L"ChildFiles");
        m_folderPipe = key.GetTagCString(L"FolderPipe", CString());
        const CString location = key.GetTagCString(L"StudyLocation", CString());
        m_studyLocation = location.IsEmpty() ? -1 : static_cast<int>(std::wcstol(location.GetString(), nullptr, 10));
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
        if (code == kAskedCode) return m_asked;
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
        if (RIS_SUCCEEDED(answer) && entry && list && !m_listFiles.IsEmpty()) *list = MakeFileList(entry, m_listFiles, m_folderPipe, m_studyLocation);
        return answer;
    }
    RISRESULT QueryPatient(ref_ptr<IRisBase> item, const RG<unsigned long>&) override {
        const RISRESULT answer = Query(L"QueryPatient");
        auto* entry = dynamic_cast<CFileWorkListItem*>(item.get());
        if (RIS_FAILED(answer) || !entry) return answer;
        ref_ptr<CRRisPatient> patient(new CRRisPatient);
        patient->GetDcmSet().Copy(std::as_const(*entry).GetDcmSet());
        entry->AddPatient(patient.get());
        patient->SetWorkListItem(entry);
        return answer;
    }
    RISRESULT QueryStudy(ref_ptr<IRisBase> item, const RG<unsigned long>&) override {
        const RISRESULT answer = Query(L"QueryStudy");
        auto* patient = dynamic_cast<CRRisPatient*>(item.get());
        auto* entry = dynamic_cast<CFileWorkListItem*>(item.get());
        const int studies = Number(L"Studies", -1);
        if (studies >= 0) {
            for (int i = 0; patient && i < studies; ++i) {
                ref_ptr<CRRisStudy> study(new CRRisStudy);
                study->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x0010), CString::FromUtf8(std::to_string(i)));
                patient->StudyAdd(study.get());
            }
            if (RIS_SUCCEEDED(answer) && entry) {
                entry->SetStudiesFilled();
                for (int i = 0; i < studies; ++i) {
                    ref_ptr<CRRisStudy> study(new CRRisStudy);
                    study->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x0010), CString::FromUtf8(std::to_string(i)));
                    entry->AddStudy(study.get());
                }
            }
            return answer;
        }
        if (RIS_FAILED(answer) || (!patient && !entry)) return answer;
        // One study per Study Instance UID among the files of the patient
        // (of the work-list item's study).
        const NDcm::CTag key = patient ? kPatientId : kStudyUid;
        const CString value = std::as_const(*item).GetDcmSet().GetString(key);
        if (entry) entry->SetStudiesFilled();
        std::set<std::wstring> seen;
        for (const auto& set : ReadFiles(m_listFiles)) {
            if (set->GetString(key) != value || !seen.insert(set->GetString(kStudyUid).GetString()).second) continue;
            ref_ptr<CRRisStudy> study(new CRRisStudy);
            study->GetDcmSet().Copy(*set);
            if (patient) {
                patient->StudyAdd(study.get());
                study->SetPatient(patient);
            } else {
                entry->AddStudy(study.get());
                if (entry->PatientGetSize() > 0) study->SetPatient(entry->PatientGetAt(0));
            }
        }
        return answer;
    }
    RISRESULT QuerySeries(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) override {
        Asked(tags);
        const RISRESULT answer = Query(L"QuerySeries");
        if (RIS_FAILED(answer) || !study) return answer;
        const CString uid = std::as_const(*study).GetDcmSet().GetString(kStudyUid);
        std::set<std::wstring> seen;
        for (const auto& set : ChildSets()) {
            if (uid.IsEmpty() || set->GetString(kStudyUid) != uid || !seen.insert(set->GetString(kSeriesUid).GetString()).second)
                continue;
            ref_ptr<CRRisSeries> series(new CRRisSeries);
            series->GetDcmSet().Copy(*set);
            study->SeriesAdd(series.get());
            series->SetStudy(study);
        }
        return answer;
    }
    RISRESULT QueryImage(ref_ptr<IRisSeries> series, const RG<unsigned long>& tags) override {
        Asked(tags);
        const RISRESULT answer = Query(L"QueryImage");
        if (RIS_FAILED(answer) || !series) return answer;
        const NDcm::CSet& own = std::as_const(*series).GetDcmSet();
        const CString study = own.GetString(kStudyUid), uid = own.GetString(kSeriesUid);
        std::set<std::wstring> seen;
        for (const auto& set : ChildSets()) {
            if (uid.IsEmpty() || set->GetString(kStudyUid) != study || set->GetString(kSeriesUid) != uid ||
                !seen.insert(set->GetString(kSopUid).GetString()).second)
                continue;
            ref_ptr<CRRisImage> image(new CRRisImage);
            image->GetDcmSet().Copy(*set);
            series->ImageAdd(image.get());
            image->SetSeries(series);
        }
        return answer;
    }
    RISRESULT QueryResult(ref_ptr<IRisStudy> study, const RG<unsigned long>&) override {
        RISRESULT answer = Query(L"QueryResult");
        if (study && Listed(L"FailResultsOf", std::as_const(*study).GetDcmSet().GetString(NDcm::CTag(0x0020, 0x0010))))
            answer = RIS_E_NO_ANSWER;
        if (RIS_FAILED(answer) || !study) return answer;
        for (int i = 1, n = Number(L"Results", 0); i <= n; ++i) {
            ref_ptr<CRRisResult> result(new CRRisResult);
            result->GetDcmSet().InsertValue(kResultsId, CString::FromUtf8(std::to_string(i)));
            study->ResultAdd(result.get());
            result->SetStudy(study);
        }
        return answer;
    }
    RISRESULT QueryInterpretation(ref_ptr<IRisResult> result, const RG<unsigned long>&) override {
        RISRESULT answer = Query(L"QueryInterpretation");
        const CString id = result ? std::as_const(*result).GetDcmSet().GetString(kResultsId) : CString();
        if (Listed(L"FailInterpretationsOf", id)) answer = RIS_E_NO_ANSWER;
        if (RIS_FAILED(answer) || !result) return answer;
        for (int i = 1, n = Number(L"Interpretations", 0); i <= n; ++i) {
            ref_ptr<CRRisInterpretation> interpretation(new CRRisInterpretation);
            interpretation->GetDcmSet().InsertValue(kInterpretationId, id + L"." + CString::FromUtf8(std::to_string(i)));
            result->InterpretationAdd(interpretation.get());
            interpretation->SetResult(result);
        }
        return answer;
    }
    RISRESULT QueryImageEx(ref_ptr<IRisSeries>, const NDcm::CSet&) override { return Query(L"QueryImageEx"); }
    RISRESULT RetrieveResult(ref_ptr<IRisStudy>, int, ref_ptr<IRisSafeResult>* result) override {
        const RISRESULT answer = Query(L"RetrieveResult");
        if (RIS_SUCCEEDED(answer) && result) {
            ref_ptr<CRRisSafeResult> safe(new CRRisSafeResult);
            safe->GetDcmSet().InsertValue(kResultsId, L"retrieved");
            *result = safe.get();
        }
        return answer;
    }
    RISRESULT StoreResult(ref_ptr<IRisSafeResult> result) override {
        if (result) {
            const NDcm::CSet& set = std::as_const(*result).GetDcmSet();
            CString entry = L"StoreResult(";
            for (const NDcm::CTag tag : {kResultsId, NDcm::CTag(0x4008, 0x0042), NDcm::CTag(0x0010, 0x0010),
                                         kPatientId, kStudyUid, NDcm::CTag(0x0008, 0x0050)})
                entry += set.GetString(tag) + L"|";
            const int n = result->InterpretationGetSize();
            entry += FormatString(L"%d|", n);
            for (int i = 0; i < n; ++i)
                entry += (i ? L"/" : L"") +
                         std::as_const(*result->InterpretationGetAt(i)).GetDcmSet().GetString(NDcm::CTag(0x4008, 0x0115));
            Log(entry + L")");
        }
        return Query(L"StoreResult");
    }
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
        CGKey key;
        if (!key.OpenTBR(m_keyPath)) return m_answer;
        return static_cast<RISRESULT>(key.GetTagDWORD(CString(L"Answer") + name, static_cast<DWORD>(m_answer)));
    }
    // Whether the list of the key, read at each query, holds the text.
    bool Listed(const wchar_t* name, const CString& text) const {
        CGKey key;
        RG<CString> texts;
        if (text.IsEmpty() || !key.OpenTBR(m_keyPath) || !key.GetTagRGCString(&texts, name)) return false;
        for (const CString& t : texts)
            if (t == text) return true;
        return false;
    }
    // A number of the key, read at each query; the fallback when missing.
    int Number(const wchar_t* name, int fallback) const {
        CGKey key;
        if (!key.OpenTBR(m_keyPath)) return fallback;
        return static_cast<int>(key.GetTagDWORD(name, static_cast<DWORD>(fallback)));
    }
    // The data sets the child queries read.
    std::vector<std::unique_ptr<NDcm::CSet>> ChildSets() const {
        RG<CString> files;
        for (const CString& f : m_listFiles) files.Add(f);
        for (const CString& f : m_childFiles) files.Add(f);
        return ReadFiles(files);
    }

    static constexpr NDcm::CTag kPatientId{0x0010, 0x0020};
    static constexpr NDcm::CTag kStudyUid{0x0020, 0x000D};
    static constexpr NDcm::CTag kSeriesUid{0x0020, 0x000E};
    static constexpr NDcm::CTag kSopUid{0x0008, 0x0018};
    static constexpr NDcm::CTag kResultsId{0x4008, 0x0040};
    static constexpr NDcm::CTag kInterpretationId{0x4008, 0x0200};
    void Log(const CString& entry) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_log += entry + L";";
    }
    void Asked(const RG<unsigned long>& tags) {
        CString asked;
        for (unsigned long tag : tags) asked += (asked.IsEmpty() ? L"" : L" ") + FormatString(L"%08X", static_cast<unsigned>(tag));
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_asked = asked;
    }

    CString m_shortName = L"Scripted";
    RG<int> m_functions, m_transactions;
    RISRESULT m_answer = RIS_S_OK, m_notify = RIS_S_OK;
    bool m_throws = false;
    CString m_keyPath;
    RGR<IRisMetaListItem> m_metaLists;
    RG<CString> m_listFiles;
    RG<CString> m_childFiles;
    CString m_folderPipe;
    int m_studyLocation = -1;
    mutable std::mutex m_mutex;
    CString m_log;
    CString m_sent;
    CString m_asked;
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
