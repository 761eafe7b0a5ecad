/*
 * Serves the store to local sessions: queries, adding and updating study folders, changing a
 * study's UID, and locks on studies and origins. A change goes into the index first; the study's
 * row is then read back and sent to the clients as an event, so that they see what the index now
 * holds. Three locks of the store divide the work: one for the maps of folders and held locks, one
 * for the index's transaction, and one that lets a single merge run at a time.
 */
#include "svcbridge/database/localstore/storesession.h"

#include "caseshelf/datafileops.h"
#include "caseshelf/tempdatafilename.h"
#include "platform/ospath.h"
#include "platform/wintime.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/eventfilter.h"
#include "svcbridge/database/localstore/storecompress.h"
#include "svcbridge/database/localstore/storequerysession.h"
#include "svcbridge/database/localstore/storework.h"
#include "svcbridge/database/localstore/updatefolders.h"
#include "tagstream/sequence.h"
#include "tagstream/strm.h"
#include "tagstream/value.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace NLocalStore {

namespace {

// The sequence in which a patient's answer carries its study rows.
constexpr NDcm::CTag kStudiesOfPatient{0x3109, 0x1035};

} // namespace

// Patients are put together from study rows: the query runs at study level, and rows that share
// both patient ID and name become one answer. The same ID under two names therefore gives two
// patients. Null results asks only whether a study matches.
bool PatientQuery(SStore* store, const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    NDcm::CSet keys;
    keys.Copy(query);
    keys.InsertValue(kLevel, L"STUDY");
    // The sequence is built below from the rows found, so it must not reach the index as a key.
    keys.RemoveValue(kStudiesOfPatient);
    RGQ<NDcm::CSet> studies;
    if (!store->index.Query(keys, &studies)) return false;
    if (!results) return studies.GetSize() > 0;
    // The patients in the order their first study came.
    std::vector<std::pair<std::wstring, std::wstring>> order;
    // The map sorts by key, so it serves for lookup only and the vector above keeps the order.
    // Rows of patients P1, P2, P1 give the order P1, P2, with the first and third rows in P1's
    // sequence.
    std::map<std::pair<std::wstring, std::wstring>, std::unique_ptr<NDcm::CSequence>> patients;
    for (auto& study : studies.Items()) {
        const std::pair<std::wstring, std::wstring> key{study->GetString(NDcm::tagPatientID).GetString(),
                                                        study->GetString(NDcm::tagPatientName).GetString()};
        auto& sequence = patients[key];
        if (!sequence) {
            sequence = std::make_unique<NDcm::CSequence>();
            order.push_back(key);
        }
        // Inserting at the current size appends. The row is moved away here, so its ID and name
        // had to be copied into the key before.
        sequence->InsertSet(sequence->GetSize(), std::move(study));
    }
    for (const auto& key : order) {
        auto patient = std::make_unique<NDcm::CSet>();
        patient->InsertValue(kLevel, L"PATIENT");
        patient->InsertValue(NDcm::tagPatientID, CString(key.first.c_str()));
        patient->InsertValue(NDcm::tagPatientName, CString(key.second.c_str()));
        // The dictionary does not name the tag: it goes to the system's block.
        NDcm::CValue value(NDcm::EVR_SQ);
        // Takes the sequence out of the map; a key is in the order once, so none is taken twice.
        value.Set(std::move(patients[key]));
        patient->InsertPrivateValue(kStudiesOfPatient, L"LUMIVUE_3109_10", value);
        results->Add(std::move(patient));
    }
    return true;
}

// The header is read first because the data set follows it in the stream; the first step that
// fails ends the read with false.
bool ReadPart10(const std::filesystem::path& path, NDcm::CSet* set) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    return strm.Open(CString::FromUtf8(path.string())) && strm.ReadPart10Header(&info, nullptr) &&
           strm.ReadSet(set, 0xFFFFFFFF);
}

// The study's row as the index answers it; false when it is not indexed.
bool StudyRow(SStore* store, const CGUID& study, NDcm::CSet* row) {
    NDcm::CSet keys;
    keys.InsertValue(kLevel, L"STUDY");
    keys.InsertValue(NDcm::tagStudyInstanceUID, study);
    RGQ<NDcm::CSet> rows;
    store->index.Query(keys, &rows);
    // Anything but exactly one row counts as not indexed, and the caller's row is then left
    // untouched.
    if (rows.GetSize() != 1) return false;
    row->Copy(*rows[0]);
    return true;
}

// The change of a study with its study and patient blocks as they are now.
void FillBlocks(SStore* store, CSDB_EventChange* change, const NDcm::CSet& row) {
    change->SetStudy(row);
    NDcm::CSet keys;
    // A patient query keyed by the study's UID finds the patient through that one study, so the
    // patient block's sequence holds this study and not the patient's others. Without exactly one
    // patient the change goes out with its study block alone.
    keys.InsertValue(kLevel, L"PATIENT");
    keys.InsertValue(NDcm::tagStudyInstanceUID, row.GetString(NDcm::tagStudyInstanceUID));
    RGQ<NDcm::CSet> patients;
    if (PatientQuery(store, keys, &patients) && patients.GetSize() == 1) change->SetPatient(*patients[0]);
}

CString LockTimeNow() {
    SYSTEMTIME local;
    NPlat::GetLocalTime(&local);
    // Six fields of at most five digits each and the terminator need 31 characters, so any field
    // values fit. The usual text has 14 digits and ends in 090507 for 9:05:07.
    char text[32];
    std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
                  local.wMinute, local.wSecond);
    return CString::FromUtf8(text);
}

// Without a listener the change is dropped silently; the index already holds it, so nothing is
// lost but the notice.
void Tell(SStore* store, CSDB_EventChange* change) {
    if (store->listener)
        store->listener->SendEventToAllClients(OSTREL_EVENT_DB_CHANGED, change, sizeof(*change), nullptr);
}

void TellAll(SStore* store, unsigned long id, const void* data, unsigned long size) {
    if (store->listener) store->listener->SendEventToAllClients(id, const_cast<void*>(data), size, nullptr);
}

// The root is the folder that holds the index file, so /data/index.db gives /data. An empty name
// gives an empty root.
SStore::SStore(const CString& file)
    : index(file), indexFile(file),
      root(file.IsEmpty() ? CString()
                          : CString::FromUtf8(std::filesystem::path(NPlat::OsPath(file)).parent_path().string())) {}

// The number is drawn under the store's lock, so two sessions opened at once cannot share one.
// Held locks are compared by it, and a shared number would let one session give back the other's
// lock.
CLocalStoreSession::CLocalStoreSession(SStore* store)
    : CSDB_Local_Server(&store->index.strategy), m_store(store), m_id([store] {
          std::lock_guard guard(store->lock);
          return ++store->sessions;
      }()) {
    SetEventFilter(std::make_unique<CSDB_EventFilter>(this));
}

// Patient queries skip the folder filter, whatever database is open. With any other name than the
// local one, the index is asked first and the studies that lie elsewhere are then taken out.
bool QueryStore(SStore* store, const CString& database, const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    const bool patients = query.GetString(kLevel) == L"PATIENT";
    if (database.IsEmpty() || database.CompareNoCase(L"LOCAL") == 0 || patients)
        return patients ? PatientQuery(store, query, results) : store->index.Query(query, results);
    // A folder's session sees the studies moved into that folder.
    RGQ<NDcm::CSet> found;
    // The rows are fetched even when results is null: matches in other folders must be removed
    // before the answer can be yes. Two matches with one in the open folder leave one row, and two
    // matches elsewhere leave none, which answers false.
    if (!store->index.Query(query, &found)) return false;
    auto& items = found.Items();
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const std::unique_ptr<NDcm::CSet>& set) {
                                   const CGUID study = set->GetUID(NDcm::tagStudyInstanceUID);
                                   return store->state.GetFolderOf(study).CompareNoCase(database) != 0;
                               }),
                items.end());
    if (!results) return !items.empty();
    for (auto& item : items) results->Add(std::move(item));
    return true;
}

bool CLocalStoreSession::OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    return QueryStore(m_store, m_database, query, results);
}

// The folder is indexed where it lies and names its own study. Recompression runs before the row
// is read, so the event describes the study after it. The objects new to the index go to
// TellNewImagesOfLocked with this session's number.
bool CLocalStoreSession::AddData(CString path, const RG<CGUID>&, CString database, bool, CGUID* added) {
    std::vector<SNewObject> fresh;
    const CString study = IndexStudyFolder(m_store, path, &fresh);
    if (study.IsEmpty()) return Fail(kStoreErrorNoData);
    *added = CGUID(study);
    RecompressAsSet(m_store, CGUID(study));
    NDcm::CSet row;
    CSDB_EventChange change(database, CSDB_EventData::actionAdd, CGUID(study));
    if (StudyRow(m_store, CGUID(study), &row)) change.SetStudy(row);
    Tell(m_store, &change);
    TellNewImagesOfLocked(m_store, fresh, m_id);
    return Done();
}

bool CLocalStoreSession::UpdateData(CGUID study, CString updateFile) {
    CString folder;
    // Looked up before the merge lock is taken, so an unknown study is refused without waiting for
    // another merge.
    if (!GetFilename(study, &folder)) return Fail(kStoreErrorUnknownStudy);
    CString removable;
    {
        // Two updates merged into one folder at once would lose one.
        std::lock_guard merging(m_store->merging);
        NCaseShelf::CTempDataFileName update;
        static_cast<CString&>(update) = updateFile;
        // Marked first: a kill while the folder changes leaves the next
        // start to index it again. A merge that fails may have changed the
        // folder too: the index follows the folder either way.
        MarkFolderChange(m_store, study, folder);
        const bool merged = NCaseShelf::MergeFiles(folder, &update, true, nullptr);
        // Marked for removal before the index takes the merge: a kill from
        // here on leaves the next start to remove it, never to merge it again.
        if (merged) removable = RemovableUpdateFolder(m_store, updateFile);
        if (!removable.IsEmpty()) MarkMergedUpdate(m_store, removable);
        IndexStudyFolder(m_store, folder);
        // Returns only after the indexing above, which also clears the change mark. The update
        // folder was not marked as merged, so it stays on the disk.
        if (!merged) return Fail(kStoreErrorFiles);
    }
    // Stays empty unless the merge succeeded and RemovableUpdateFolder named a folder, so an
    // update folder is removed only once the index has taken its content.
    if (!removable.IsEmpty()) RemoveMergedUpdate(m_store, removable);
    RecompressAsSet(m_store, study);
    NDcm::CSet row;
    CSDB_EventChange change(CString(), CSDB_EventData::actionChange, study);
    if (StudyRow(m_store, study, &row)) FillBlocks(m_store, &change, row);
    Tell(m_store, &change);
    return Done();
}

// Only the study UID is read from the set; its other values are not stored. An invalid new UID or
// an unindexed study is refused before anything changes.
bool CLocalStoreSession::SetStudyData(CGUID study, const NDcm::CSet& set) {
    const CGUID moved = set.GetUID(NDcm::tagStudyInstanceUID);
    NDcm::CSet row;
    if (!moved.IsValid()) return Fail(kStoreErrorBadValue);
    if (!StudyRow(m_store, study, &row)) return Fail(kStoreErrorUnknownStudy);
    {
        // The rows, the folder and the state under the new UID at once.
        std::lock_guard guard(m_store->index.lock);
        // Declared after the guard and so destroyed before it: a rollback still runs while the
        // index's lock is held, as the transaction requires.
        CIndexTransaction transaction(&m_store->index.db);
        for (const wchar_t* sql :
             {L"UPDATE Study SET Uid = ? WHERE Uid = ?", L"UPDATE Series SET StudyUid = ? WHERE StudyUid = ?",
              L"UPDATE Image SET StudyUid = ? WHERE StudyUid = ?",
              L"UPDATE Folder SET StudyUid = ? WHERE StudyUid = ?"}) {
            auto s = m_store->index.db.Prepare(sql);
            // The new UID fills the first mark, the value set, and the old one the second, the row
            // sought.
            s.Bind(1, moved.ToString()).Bind(2, study.ToString());
            s.Step();
        }
        m_store->state.RenameStudyLocked(study, moved);
        transaction.Commit();
    }
    CString folder;
    {
        std::lock_guard guard(m_store->lock);
        // GetFilename answers from this map and not from the index, so the entry must move to the
        // new key too, or the study would have no folder under its new UID.
        auto found = m_store->folders.find(study.ToString().GetString());
        if (found != m_store->folders.end()) {
            folder = found->second;
            m_store->folders.erase(found);
            m_store->folders[moved.ToString().GetString()] = folder;
        }
    }
    if (!StudyRow(m_store, moved, &row)) return Fail(kStoreErrorUnknownStudy);
    // Carries both UIDs, so that clients can match the study they know to its new one.
    CSDB_EventChange change(CString(), CSDB_EventData::actionChange, moved, study);
    FillBlocks(m_store, &change, row);
    Tell(m_store, &change);
    return Done();
}

bool CLocalStoreSession::GetFilename(CGUID study, CString* folder) {
    std::lock_guard guard(m_store->lock);
    const auto found = m_store->folders.find(study.ToString().GetString());
    if (found == m_store->folders.end()) return Fail(kStoreErrorUnknownStudy);
    *folder = found->second;
    return Done();
}

namespace {

// A lock of the map taken for the session when nobody holds it; whether
// the session holds it now, and who does.
bool TakeHeld(std::map<std::wstring, SStore::SHeld>* held, const std::wstring& key, int session, const CString& user,
              const CString& computer, CString* holderUser, CString* holderComputer, CString* since) {
    // The caller holds the store's lock, so the search and the insertion cannot be split by
    // another session. If session 1 holds the key, session 2 gets false with session 1's user,
    // computer and time; session 1 asking again gets true with its first time unchanged.
    auto found = held->find(key);
    if (found == held->end()) found = held->emplace(key, SStore::SHeld{session, user, computer, LockTimeNow()}).first;
    *holderUser = found->second.user;
    *holderComputer = found->second.computer;
    *since = found->second.since;
    return found->second.session == session;
}

// Only the session that holds a lock gives it back.
void GiveBackHeld(std::map<std::wstring, SStore::SHeld>* held, const std::wstring& key, int session) {
    // A key that is free or held by another session is left as it is, without an error.
    const auto found = held->find(key);
    if (found != held->end() && found->second.session == session) held->erase(found);
}

} // namespace

// Returning true means the request was answered; whether the lock was given is in granted. The
// type is only echoed in the result: a study has one holder at a time whatever type is asked for.
bool CLocalStoreSession::GetWriteLock(CGUID study, CString, CString user, CString computer, EDB_LockType type,
                                      EDB_LockResult* result, bool* granted, EDBError* error, CString* holderUser,
                                      CString* holderComputer, CString* lockTime, CString*) {
    std::lock_guard guard(m_store->lock);
    *granted = TakeHeld(&m_store->locks, study.ToString().GetString(), m_id, user, computer, holderUser,
                        holderComputer, lockTime);
    *result = *granted ? static_cast<EDB_LockResult>(type) : EDB_LockResult{0};
    *error = *granted ? kDBErrorNone : EDBError{3};
    return true;
}

// Succeeds even when this session held nothing, so it may be called twice.
bool CLocalStoreSession::ReleaseWriteLock(CGUID study) {
    std::lock_guard guard(m_store->lock);
    GiveBackHeld(&m_store->locks, study.ToString().GetString(), m_id);
    return true;
}

bool CLocalStoreSession::SetOriginLock(CString aeTitle, CString hostName, bool take, CString, CString user,
                                       CString computer, bool* granted, EDBError* error, CString* holderUser,
                                       CString* holderComputer, CString* lockTime) {
    std::lock_guard guard(m_store->lock);
    // The line feed keeps the two names apart: AB with C and A with BC would otherwise make the
    // same key.
    const std::wstring key = std::wstring(aeTitle.GetString()) + L'\n' + hostName.GetString();
    if (!take) {
        // Giving back reports success whoever holds the origin, and leaves the holder's fields
        // unwritten.
        GiveBackHeld(&m_store->origins, key, m_id);
        *granted = true;
        *error = kDBErrorNone;
        return true;
    }
    *granted = TakeHeld(&m_store->origins, key, m_id, user, computer, holderUser, holderComputer, lockTime);
    // The origin's error, as the database reports a lock of an origin held elsewhere.
    *error = *granted ? kDBErrorNone : EDBError{5};
    return true;
}

// The pipe's name goes to the base class, and each protocol gets a factory for its kind of
// session. The factories and the sessions keep the bare store pointer, so the store must outlive
// them all.
CLocalStoreService::CLocalStoreService(const CString& pipe, SStore* store)
    : CSClientMgrBase(pipe), m_store(store) {
    AddProtocol(L"OSTREL-DBS-LOCAL", [store] { return new CLocalStoreSession(store); });
    AddProtocol(L"OSTREL-DBS-QR", [store] { return new CQueryStoreSession(store); });
}

} // namespace NLocalStore
