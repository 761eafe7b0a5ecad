// CSDB_Local_Server: the service side of the local database protocol. The
// database service program derives its session from it and supplies one
// operation per request; the session turns each request into one call and
// one reply, and hands every other request to the query/retrieve session.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/database/dblocktypes.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/qrserver.h"

class CSDB_Local_Server : public CSDB_QR_Server {
public:
    // Refused requests (cut short, or not readable) are answered with this
    // code without calling any operation.
    static constexpr unsigned long kRefusedRequest = 1;

    explicit CSDB_Local_Server(ISColumnStrategy* strategy);

    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override;

protected:
    ~CSDB_Local_Server() override;

    virtual bool LockStudy(CGUID study, bool lock) = 0;
    virtual bool AddData(CString path, const RG<CGUID>& uids, CString folder, bool flag, CGUID* study) = 0;
    virtual bool ReplaceData(CString text1, const RG<CGUID>& uids, CString text2, CString text3) = 0;
    virtual bool SetStudyData(CGUID study, const NDcm::CSet& set) = 0;
    virtual bool SetStudyProperties(CGUID study, const NDcm::CSet& set) = 0;
    virtual bool SetStatus(CGUID study, CString status) = 0;
    virtual bool DeleteHistory(const RG<CGUID>& uids) = 0;
    virtual bool AddHistoryEntry(CGUID uid1, CString text1, CGUID uid2, CString text2, CString personName,
                                 CString text3, CString date, CString time, CString text4, CString text5) = 0;
    virtual bool QueryHistory(const RG<CString>& first, const RG<CString>& second, RGQ<CSDBHistoryEntry>* entries) = 0;
    virtual bool DeleteData(CGUID study, const RG<CGUID>& parts) = 0;
    virtual bool MoveData(CGUID study, CString destination) = 0;
    virtual bool UpdateData(CGUID study, CString updateFile) = 0;
    virtual bool GetFilename(CGUID study, CString* fileName) = 0;
    // The file name of each study, in order, empty for one the database
    // gives none or whose UID is not set: one request for many studies. By
    // default GetFilename of each.
    virtual bool GetFilenames(const RG<CGUID>& studies, RG<CString>* fileNames);
    // user and computer name the connection's peer (its credentials and
    // this computer), never what the request claims. lockTime is
    // YYYYMMDDHHMMSS (colons allowed).
    virtual bool GetWriteLock(CGUID study, CString requester, CString user, CString computer, EDB_LockType type,
                              EDB_LockResult* result, bool* granted, EDBError* error, CString* holderUser,
                              CString* holderComputer, CString* lockTime, CString* message) = 0;
    virtual bool ReleaseWriteLock(CGUID study) = 0;
    virtual bool SetOriginLock(CString aeTitle, CString hostName, bool take, CString requester, CString user,
                               CString computer, bool* granted, EDBError* error, CString* holderUser,
                               CString* holderComputer, CString* lockTime) = 0;
    virtual bool AddFolder(CString name, CString text) = 0;
    virtual bool RenameFolder(CString name, CString newName) = 0;
    virtual bool DeleteFolder(CString name) = 0;
    virtual bool StartMaintenance() = 0;
    virtual bool CompressQuery(CString text1, CString text2, RG<CString>* names, CString* name) = 0;
    virtual bool CompressSet(CString text, CString name, bool flag) = 0;
    virtual bool CompressQueryStudy(CGUID study, RG<CString>* names, CString* name) = 0;
    virtual bool CompressStudy(CGUID study, CString name) = 0;
    virtual bool SetFlags(CGUID study, unsigned long flags) = 0;
    virtual bool Trigger(CGUID study, const RG<CGUID>& uids, unsigned int kind, CGUID origin, bool flag) = 0;
    // 0 for none.
    virtual unsigned int GetLastDatabaseError() = 0;

private:
    // 1: served, 0: not a local request, -1: refused (cut short or unreadable).
    int Dispatch(const OSTREL_ID* request, OSTREL_ID** reply, bool* result, bool* replyFailed);
};
