// The database service as a program of its own, for the tests of the
// database-service client across two processes:
//   dbservicepeer <pipe> [<n>]   serves the local database protocol on the
//                                pipe until it is killed; with n, its index
//                                starts with n studies (for the benchmarks)
// Its sessions answer queries from an SQLite index of studies, name each
// study's folder, and take the add-data request of a store folder: every
// Part 10 file in it is indexed and a change event "add" of its study goes
// to every client, under the database name the request's text gives. A
// delete-data request of a whole study drops it ("remove"), a study-data
// request that gives a study a new Study Instance UID moves it ("change").
#include "platform/ospath.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/eventfilter.h"
#include "svcbridge/database/tests/localserverdouble.h"
#include "svcbridge/database/tests/studyindexdouble.h"
#include "tagstream/sequence.h"
#include "tagstream/strm.h"
#include "tagstream/value.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>
#include <thread>

namespace {

class CStoreService;

constexpr NDcm::CTag kLevel{0x0008, 0x0052};
constexpr NDcm::CTag kStudiesOfPatient{0x3109, 0x1035};

struct SStore {
    NQrIndexTest::SStudyIndex index;
    CStoreService* listener = nullptr;
};

bool PatientQuery(SStore* store, const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    NDcm::CSet keys;
    keys.Copy(query);
    keys.InsertValue(kLevel, L"STUDY");
    keys.RemoveValue(kStudiesOfPatient);
    RGQ<NDcm::CSet> studies;
    if (!store->index.Query(keys, &studies)) return false;
    if (!results) return studies.GetSize() > 0;
    // The patients in the order their first study came.
    std::vector<std::pair<std::wstring, std::wstring>> order;
    std::map<std::pair<std::wstring, std::wstring>, std::unique_ptr<NDcm::CSequence>> patients;
    for (auto& study : studies.Items()) {
        const std::pair<std::wstring, std::wstring> key{study->GetString(NDcm::tagPatientID).GetString(),
                                                        study->GetString(NDcm::tagPatientName).GetString()};
        auto& sequence = patients[key];
        if (!sequence) {
            sequence = std::make_unique<NDcm::CSequence>();
            order.push_back(key);
        }
        sequence->InsertSet(sequence->GetSize(), std::move(study));
    }
    for (const auto& key : order) {
        auto patient = std::make_unique<NDcm::CSet>();
        patient->InsertValue(kLevel, L"PATIENT");
        patient->InsertValue(NDcm::tagPatientID, CString(key.first.c_str()));
        patient->InsertValue(NDcm::tagPatientName, CString(key.second.c_str()));
        // The dictionary does not name the tag: it goes to the system's block.
        NDcm::CValue value(NDcm::EVR_SQ);
        value.Set(std::move(patients[key]));
        patient->InsertPrivateValue(kStudiesOfPatient, L"LUMIVUE_3109_10", value);
        results->Add(std::move(patient));
    }
    return true;
}

bool ReadPart10(const std::string& path, NDcm::CSet* set) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    return strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(set, 0xFFFFFFFF);
}

class CStoreSession : public NLocalServerTest::CRecordingServer {
public:
    explicit CStoreSession(SStore* store)
        : CRecordingServer(std::make_shared<NLocalServerTest::SServerState>()), m_store(store) {
        SetEventFilter(std::make_unique<CSDB_EventFilter>(this));
    }

protected:
    // A patient-level query answers one set per patient, with its studies
    // in (3109,1035), as the service does.
    bool OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override {
        if (query.GetString(kLevel) != L"PATIENT") return m_store->index.Query(query, results);
        return PatientQuery(m_store, query, results);
    }
    bool GetFilename(CGUID study, CString* folder) override {
        std::lock_guard guard(m_store->index.lock);
        auto s = m_store->index.db.Prepare(L"SELECT Path FROM Folder WHERE Uid = ?");
        s.Bind(1, study.ToString());
        if (!s.Step()) return false;
        *folder = s.Text(0);
        return true;
    }
    bool AddData(CString path, const RG<CGUID>&, CString database, bool, CGUID* added) override;
    bool DeleteData(CGUID study, const RG<CGUID>& parts) override;
    bool SetStudyData(CGUID study, const NDcm::CSet& set) override;

private:
    SStore* m_store;
};

class CStoreService : public CSClientMgrBase {
public:
    CStoreService(const CString& pipe, SStore* store) : CSClientMgrBase(pipe), m_store(store) {
        AddProtocol(L"OSTREL-DBS-LOCAL", [store] { return new CStoreSession(store); });
    }

protected:
    CSProtocol* CreateProtocol() override { return new CStoreSession(m_store); }

private:
    SStore* m_store;
};

bool CStoreSession::AddData(CString path, const RG<CGUID>&, CString database, bool, CGUID* added) {
    CString study;
    std::error_code error;
    // Clients name folders in the system's form, backslashes and all.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NPlat::OsPath(path), error)) {
        NDcm::CSet file;
        if (!entry.is_regular_file() || !ReadPart10(entry.path().string(), &file)) continue;
        const CString uid = NQrIndexTest::GetText(file, NDcm::tagStudyInstanceUID);
        if (uid.IsEmpty()) continue;
        m_store->index.AddFile(file);
        study = uid;
    }
    if (study.IsEmpty()) return false;
    {
        std::lock_guard guard(m_store->index.lock);
        auto s = m_store->index.db.Prepare(L"INSERT OR REPLACE INTO Folder VALUES (?, ?)");
        s.Bind(1, study).Bind(2, path);
        s.Step();
    }
    *added = CGUID(study);
    NDcm::CSet keys;
    keys.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
    keys.InsertValue(NDcm::tagStudyInstanceUID, study);
    RGQ<NDcm::CSet> row;
    m_store->index.Query(keys, &row);
    CSDB_EventChange change(database, CSDB_EventData::actionAdd, CGUID(study));
    if (row.GetSize() == 1) change.SetStudy(*row[0]);
    m_store->listener->SendEventToAllClients(OSTREL_EVENT_DB_CHANGED, &change, sizeof(change), nullptr);
    return true;
}

// The change of a study with its study and patient blocks as they are now.
void FillBlocks(SStore* store, CSDB_EventChange* change, const NDcm::CSet& row) {
    change->SetStudy(row);
    NDcm::CSet keys;
    keys.InsertValue(kLevel, L"PATIENT");
    keys.InsertValue(NDcm::tagStudyInstanceUID, row.GetString(NDcm::tagStudyInstanceUID));
    RGQ<NDcm::CSet> patients;
    if (PatientQuery(store, keys, &patients) && patients.GetSize() == 1) change->SetPatient(*patients[0]);
}

// The study's row as the index answers it; false when it is not indexed.
bool StudyRow(SStore* store, const CGUID& study, NDcm::CSet* row) {
    NDcm::CSet keys;
    keys.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
    keys.InsertValue(NDcm::tagStudyInstanceUID, study);
    RGQ<NDcm::CSet> rows;
    store->index.Query(keys, &rows);
    if (rows.GetSize() != 1) return false;
    row->Copy(*rows[0]);
    return true;
}

bool CStoreSession::DeleteData(CGUID study, const RG<CGUID>& parts) {
    NDcm::CSet row;
    if (!parts.IsEmpty() || !StudyRow(m_store, study, &row)) return false;
    // The event tells what the study was.
    CSDB_EventChange change(CString(), CSDB_EventData::actionRemove, study);
    FillBlocks(m_store, &change, row);
    {
        std::lock_guard guard(m_store->index.lock);
        for (const wchar_t* sql : {L"DELETE FROM Study WHERE Uid = ?", L"DELETE FROM Folder WHERE Uid = ?"}) {
            auto s = m_store->index.db.Prepare(sql);
            s.Bind(1, study.ToString());
            s.Step();
        }
    }
    m_store->listener->SendEventToAllClients(OSTREL_EVENT_DB_CHANGED, &change, sizeof(change), nullptr);
    return true;
}

bool CStoreSession::SetStudyData(CGUID study, const NDcm::CSet& set) {
    const CGUID moved = set.GetUID(NDcm::tagStudyInstanceUID);
    NDcm::CSet row;
    if (!moved.IsValid() || !StudyRow(m_store, study, &row)) return false;
    {
        std::lock_guard guard(m_store->index.lock);
        for (const wchar_t* sql : {L"UPDATE Study SET Uid = ? WHERE Uid = ?", L"UPDATE Folder SET Uid = ? WHERE Uid = ?"}) {
            auto s = m_store->index.db.Prepare(sql);
            s.Bind(1, moved.ToString()).Bind(2, study.ToString());
            s.Step();
        }
    }
    if (!StudyRow(m_store, moved, &row)) return false;
    CSDB_EventChange change(CString(), CSDB_EventData::actionChange, moved, study);
    FillBlocks(m_store, &change, row);
    m_store->listener->SendEventToAllClients(OSTREL_EVENT_DB_CHANGED, &change, sizeof(change), nullptr);
    return true;
}

} // namespace

// The UID of the benchmarks' study i.
static std::string SyntheticStudyUid(int i) { return "1.2.826.0.1.3680043.2.114.9." + std::to_string(i + 1); }

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <pipe> [<studies>]\n", argv[0]);
        return 2;
    }
    static SStore store;
    store.index.db.Exec("CREATE TABLE Folder (Uid TEXT PRIMARY KEY, Path TEXT)");
    const int studies = argc == 3 ? std::atoi(argv[2]) : 0;
    store.index.db.Exec("BEGIN");
    for (int i = 0; i < studies; ++i)
        store.index.Put(CString::FromUtf8(SyntheticStudyUid(i)), CString::FromUtf8("P" + std::to_string(i / 2)),
                        L"20240101", L"CT");
    store.index.db.Exec("COMMIT");
    ref_ptr<CStoreService> listener(new CStoreService(CString::FromUtf8(argv[1]), &store));
    store.listener = listener.get();
    if (!listener->CreateThreadEx(nullptr, false)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
