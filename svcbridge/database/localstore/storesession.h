// CLocalStoreSession: one client's session of the local study store's
// database service. Queries are answered from the store's study index; an
// add-data request indexes the Part 10 files of a store folder and tells
// every client, as an update does once merged into the study's folder (the
// folders known can be kept in a file, for the next run to index); a
// study's write lock goes to the first session that asks and stays with it
// until that session gives it back. Requests the store does not keep
// (history, compression, folders, maintenance) are refused.
#pragma once

#include "svcbridge/clientmgrbase.h"
#include "svcbridge/database/localserver.h"
#include "svcbridge/database/localstore/studyindex.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace NLocalStore {

// What every session of one service shares.
struct SStore {
    struct SHeld {
        int session = 0;
        CString user, computer, since;
    };
    SStudyIndex index;
    std::mutex lock; // folders, locks
    std::map<std::wstring, CString> folders;
    std::map<std::wstring, SHeld> locks;
    std::map<std::wstring, SHeld> origins; // by AE title, line feed, host
    std::mutex merging; // updates merged into the study folders
    int sessions = 0;
    CSClientMgrBase* listener = nullptr;
    // Where each study's folder lies, kept over the service's runs when it
    // is given a file for them; guarded by lock.
    std::unique_ptr<NPlat::CSqliteDb> kept;

    SStore();
    // Keeps the folders in the file and indexes the ones it names already
    // (a folder gone since is dropped); false when the file cannot be used.
    bool KeepFoldersIn(const CString& file);
};

class CLocalStoreSession : public CSDB_Local_Server {
public:
    explicit CLocalStoreSession(SStore* store);

protected:
    bool OnOpenLocal() override { return true; }
    // A patient-level query answers one set per patient, its studies in (3109,1035).
    bool OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override;
    bool OnImport(const CSDBImport&) override { return false; }
    bool OnGetDiskSpace(unsigned long*, unsigned long*, unsigned long*, unsigned long*, CString) override {
        return false;
    }
    bool OnGetFolders(RG<CString>*) override { return true; }
    bool OnEcho() override { return true; }

    bool AddData(CString path, const RG<CGUID>& uids, CString database, bool flag, CGUID* added) override;
    bool DeleteData(CGUID study, const RG<CGUID>& parts) override;
    bool SetStudyData(CGUID study, const NDcm::CSet& set) override;
    // Merges the change set into the study's folder and indexes it again.
    bool UpdateData(CGUID study, CString updateFile) override;
    bool GetFilename(CGUID study, CString* folder) override;
    bool GetWriteLock(CGUID study, CString requester, CString user, CString computer, EDB_LockType type,
                      EDB_LockResult* result, bool* granted, EDBError* error, CString* holderUser,
                      CString* holderComputer, CString* lockTime, CString* message) override;
    bool ReleaseWriteLock(CGUID study) override;
    bool LockStudy(CGUID, bool) override { return true; }
    // One session at a time holds an origin (AE title and host); the others
    // are told who holds it.
    bool SetOriginLock(CString aeTitle, CString hostName, bool take, CString requester, CString user,
                       CString computer, bool* granted, EDBError* error, CString* holderUser, CString* holderComputer,
                       CString* lockTime) override;

    bool ReplaceData(CString, const RG<CGUID>&, CString, CString) override { return false; }
    bool SetStudyProperties(CGUID, const NDcm::CSet&) override { return false; }
    bool SetStatus(CGUID, CString) override { return false; }
    bool DeleteHistory(const RG<CGUID>&) override { return false; }
    bool AddHistoryEntry(CGUID, CString, CGUID, CString, CString, CString, CString, CString, CString,
                         CString) override {
        return false;
    }
    bool QueryHistory(const RG<CString>&, const RG<CString>&, RGQ<CSDBHistoryEntry>*) override { return false; }
    bool MoveData(CGUID, CString) override { return false; }
    bool AddFolder(CString, CString) override { return false; }
    bool RenameFolder(CString, CString) override { return false; }
    bool DeleteFolder(CString) override { return false; }
    bool StartMaintenance() override { return false; }
    bool CompressQuery(CString, CString, RG<CString>*, CString*) override { return false; }
    bool CompressSet(CString, CString, bool) override { return false; }
    bool CompressQueryStudy(CGUID, RG<CString>*, CString*) override { return false; }
    bool CompressStudy(CGUID, CString) override { return false; }
    bool SetFlags(CGUID, unsigned long) override { return false; }
    bool Trigger(CGUID, const RG<CGUID>&, unsigned int, CGUID, bool) override { return false; }
    unsigned int GetLastDatabaseError() override { return 0; }

private:
    SStore* m_store;
    const int m_id;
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
