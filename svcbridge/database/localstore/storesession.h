// CLocalStoreSession: one client's session of the local study store's
// database service. Queries are answered from the store's study index; an
// add-data request indexes the Part 10 files of a store folder and tells
// every client, as an update does once merged into the study's folder (the
// index can be kept in a file, for the next run to open: storeindex.h); a
// study's write lock goes to the first session that asks and stays with it
// until that session gives it back or ends. Status, flags, properties,
// history, database folders, compression settings and triggers live in the
// store's state beside the index (storestate.h).
#pragma once

#include "svcbridge/clientmgrbase.h"
#include "svcbridge/database/localserver.h"
#include "svcbridge/database/localstore/storeerrors.h"
#include "svcbridge/database/localstore/storestate.h"
#include "svcbridge/database/localstore/studyindex.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace NLocalStore {

// What every session of one service shares: the index with the state's
// tables in one SQLite file, the study folders and the locks.
struct SStore {
    struct SHeld {
        int session = 0;
        CString user, computer, since;
    };
    SStudyIndex index;
    CStoreState state{&index};
    // Studies locked against deletion, by UID; guarded by lock.
    std::set<std::wstring> protectedStudies;
    std::mutex lock; // folders, locks
    std::map<std::wstring, CString> folders;
    std::map<std::wstring, SHeld> locks;
    std::map<std::wstring, SHeld> origins; // by AE title, line feed, host
    std::mutex merging; // updates merged into the study folders
    int sessions = 0;
    CSClientMgrBase* listener = nullptr;
    // The file the index is kept in (storeindex.h), empty for one in
    // memory, and the folder it lies in, which holds the study folders.
    const CString indexFile;
    const CString root;
    // The workstation's work folder, below which the clients write the
    // update folders that the service removes once merged (updatefolders.h);
    // empty: none is removed.
    CString workFolder;

    explicit SStore(const CString& file = CString());
};

class CLocalStoreSession : public CSDB_Local_Server {
public:
    explicit CLocalStoreSession(SStore* store);

protected:
    // A session that ends without closing gives its locks back too.
    ~CLocalStoreSession() override;

    bool OnOpenLocal() override;
    // A patient-level query answers one set per patient, its studies in (3109,1035).
    bool OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
    bool OnEcho() override { return true; }

    bool AddData(CString path, const RG<CGUID>& uids, CString database, bool flag, CGUID* added) override;
    bool DeleteData(CGUID study, const RG<CGUID>& parts) override;
    bool SetStudyData(CGUID study, const NDcm::CSet& set) override;
    // Merges the change set into the study's folder and indexes it again;
    // a merged change set's folder below the work folder goes from the disk,
    // one that failed stays for its owner.
    bool UpdateData(CGUID study, CString updateFile) override;
    bool GetFilename(CGUID study, CString* folder) override;
    bool GetWriteLock(CGUID study, CString requester, CString user, CString computer, EDB_LockType type,
                      EDB_LockResult* result, bool* granted, EDBError* error, CString* holderUser,
                      CString* holderComputer, CString* lockTime, CString* message) override;
    bool ReleaseWriteLock(CGUID study) override;
    bool LockStudy(CGUID study, bool lock) override;
    // One session at a time holds an origin (AE title and host); the others
    // are told who holds it.
    bool SetOriginLock(CString aeTitle, CString hostName, bool take, CString requester, CString user,
                       CString computer, bool* granted, EDBError* error, CString* holderUser, CString* holderComputer,
                       CString* lockTime) override;

    bool ReplaceData(CString path, const RG<CGUID>& replaced, CString database, CString text) override;
    bool SetStudyProperties(CGUID study, const NDcm::CSet& set) override;
    bool SetStatus(CGUID study, CString status) override;
    bool DeleteHistory(const RG<CGUID>& uids) override;
    bool AddHistoryEntry(CGUID uid1, CString text1, CGUID uid2, CString text2, CString personName, CString text3,
                         CString date, CString time, CString text4, CString text5) override;
    bool QueryHistory(const RG<CString>& first, const RG<CString>& second, RGQ<CSDBHistoryEntry>* entries) override;
    // Puts the study into a database folder (empty: into none).
    bool MoveData(CGUID study, CString folder) override;
    bool AddFolder(CString name, CString text) override;
    bool RenameFolder(CString name, CString newName) override;
    bool DeleteFolder(CString name) override;
    // The index made anew from the study folders: what left the disk
    // leaves the index, and the clients are told.
    bool StartMaintenance() override;
    // The compressions the store keeps a setting for, and the one set.
    bool CompressQuery(CString scope, CString text, RG<CString>* names, CString* name) override;
    bool CompressSet(CString scope, CString name, bool automatic) override;
    bool CompressQueryStudy(CGUID study, RG<CString>* names, CString* name) override;
    bool CompressStudy(CGUID study, CString name) override;
    bool SetFlags(CGUID study, unsigned long flags) override;
    // Kept for the study; handed on only when an auto-transmit protocol
    // asks for it, which needs the connection service.
    bool Trigger(CGUID study, const RG<CGUID>& uids, unsigned int kind, CGUID origin, bool flag) override;
    unsigned int GetLastDatabaseError() override { return m_lastError; }

    bool OnOpenDatabase(CString name) override;
    bool OnImport(const CSDBImport&) override;
    bool OnGetDiskSpace(unsigned long* totalMb, unsigned long* freeMb, unsigned long* storeMb, unsigned long* studies,
                        CString folder) override;
    bool OnGetFolders(RG<CString>* folders) override;
    // The database list and the deletion of whole studies, which the
    // sessions below leave to the service.
    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override;
    // The session's locks go with it.
    bool OnClose() override;

private:
    // False with the error for GetLastDatabaseError.
    bool Fail(unsigned int error);
    bool Done();
    CString OpenedDatabase() const { return m_database.IsEmpty() ? CString(L"LOCAL") : m_database; }
    // A whole study out of the index, the state and, with its folder, the disk.
    bool RemoveWholeStudy(const CGUID& study);
    void ReleaseAll();

    SStore* m_store;
    const int m_id;
    unsigned int m_lastError = 0;
    // The database the client opened: "LOCAL" or one of the folders.
    CString m_database;
};

// The service's listener on its pipe.
class CLocalStoreService : public CSClientMgrBase {
public:
    CLocalStoreService(const CString& pipe, SStore* store);

protected:
    CSProtocol* CreateProtocol() override { return new CLocalStoreSession(m_store); }

private:
    SStore* m_store;
};

} // namespace NLocalStore
