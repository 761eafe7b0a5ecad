// CSDB_Local_Client: the client of the local study database protocol, the
// session through which the workstation adds, loads, changes and deletes
// the studies of its own database, keeps their history, manages folders
// and compression, and locks the studies it changes and the origins it
// fetches from.
#pragma once

#include "svcbridge/database/qrclient.h"

#include <memory>

class CDPatient;
class CDStudy;

// One entry of a study's history; the members in the order callers use.
class CSDBHistoryEntry {
public:
    CString m_value1, m_value2, m_value3, m_value4, m_value5, m_value6, m_value7, m_value8, m_value9, m_value10;
};

class CSDB_Local_Client : public CSDB_QR_Client {
public:
    explicit CSDB_Local_Client(const CString& name = CString(), ISWaitCursor* target = nullptr);

    // Each sends one request; true when the service took it. Out-parameters
    // are written only on success.
    bool LockStudy(CGUID study, bool lock);
    bool AddData(CString path, const RG<CGUID>& uids, CString folder, bool flag, CGUID* newStudy);
    bool ReplaceData(CString text1, const RG<CGUID>& uids, CString text2, CString text3);
    bool SetStudyData(CGUID study, const NDcm::CSet& set);
    bool SetStudyProperties(CGUID study, const NDcm::CSet& set);
    bool SetStatus(CGUID study, CString status);
    bool DeleteHistory(const RG<CGUID>& uids);
    bool AddHistoryEntry(CGUID uid1, CString text1, CGUID uid2, CString text2, CString personName, CString text3,
                         CString date, CString time, CString text4, CString text5);
    // One request item per key of first (second must hold as many); on
    // success entries holds the reply's entries alone.
    bool QueryHistory(const RG<CString>& first, const RG<CString>& second, RGQ<CSDBHistoryEntry>* entries);
    // An empty list deletes the whole study.
    bool DeleteData(CGUID study, const RG<CGUID>& uids);
    bool MoveData(CGUID study, CString destination);
    bool UpdateData(CGUID study, CString path);
    // Writes the objects of the types in mask (a bit per object type) as a
    // change set in a new folder under folder, then asks the service to
    // take it. False on a session that is not local; a folder written
    // before the service refused stays.
    bool UpdateData(CDStudy* study, CString folder, unsigned long mask);
    // A new folder, named by a new UID, in folder; empty when the study
    // has no folder of its own or folder's parent does not exist.
    static CString GetUpdateFolderPath(const CDStudy* study, const CString& folder);
    // False without asking for a UID that is not set.
    bool GetFilename(CGUID study, CString* path);
    // The folders of many studies in one request, in their order, empty for
    // a study the service gives none (or that is not set); false, with
    // nothing written, when the service does not take the request.
    bool GetFilenames(const RG<CGUID>& studies, RG<CString>* paths);
    // The study of a folder this service stores; null on a session that is
    // not local or when the folder cannot be read.
    std::unique_ptr<CDPatient> LoadData(CString path, const RG<CGUID>& series, const RG<CGUID>& objects,
                                        bool keepValuesInFile);

    virtual bool AddFolder(CString name, CString text);
    virtual bool RenameFolder(CString name, CString newName);
    virtual bool DeleteFolder(CString name);
    // 1 on success, 0 on failure.
    int StartMaintenance();
    virtual bool CompressQuery(CString text1, CString text2, RG<CString>* names, CString* name);
    virtual bool CompressSet(CString text, CString name, bool flag);
    virtual bool CompressQueryStudy(CGUID study, RG<CString>* names, CString* name);
    virtual bool CompressStudy(CGUID study, CString name);
    virtual bool SetFlags(CGUID study, unsigned long flags);
    virtual bool Trigger(CGUID study, const RG<CGUID>& uids, unsigned int kind, CGUID origin, bool flag);

    // True exactly when the service granted the lock; the out-parameters
    // describe the answer, also a refusal (then: the holder). A non-empty
    // *user names the user to lock under, else the logged-on user.
    bool GetWriteLock(CGUID study, CString identification, EDB_LockType type, EDB_LockResult* result, EDBError* error,
                      CString* user, CString* computer, COleDateTime* time) override;
    bool ReleaseWriteLock(CGUID study) override;
    bool GetOriginLock(CString aeTitle, CString hostName, CString identification, EDBError* error, CString* user,
                       CString* computer, COleDateTime* time) override;
    bool ReleaseOriginLock(CString aeTitle, CString hostName) override;

    // The moment a lock reply names: the digits of a DICOM date-time with
    // its colons removed; invalid when they form no date and time.
    static COleDateTime ParseLockTime(const CString& dateTime);

protected:
    ~CSDB_Local_Client() override;
};
