// CSDB_Local_Client: the client of the local study database protocol, the
// session through which the workstation locks the studies it changes and
// the origins it fetches from.
#pragma once

#include "svcbridge/database/qrclient.h"

class CSDB_Local_Client : public CSDB_QR_Client {
public:
    explicit CSDB_Local_Client(const CString& name = CString(), ISWaitCursor* target = nullptr);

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
