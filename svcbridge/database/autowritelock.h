// CAutoWriteLock: the write lock on one study that a module holds while it
// changes the study; released when the object is released or destroyed.
// Move-only, so that one held lock is released exactly once.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/oledatetime.h"
#include "svcbridge/database/dblocktypes.h"

class CSDB_QR_Client;

class CAutoWriteLock {
public:
    // client may be null; an empty user locks under the logged-on user.
    CAutoWriteLock(ref_ptr<CSDB_QR_Client> client, CGUID study, EDB_LockType type, CString user = CString());
    ~CAutoWriteLock();
    CAutoWriteLock(const CAutoWriteLock&) = delete;
    CAutoWriteLock& operator=(const CAutoWriteLock&) = delete;
    // The moved-from object holds nothing and releases nothing.
    CAutoWriteLock(CAutoWriteLock&& other) noexcept;
    // Releases what this object held first.
    CAutoWriteLock& operator=(CAutoWriteLock&& other) noexcept;

    // True when the service granted the lock; after a refusal the user,
    // computer and time name the holder. result may be null.
    bool GetWriteLock(EDB_LockResult* result);
    void Release();

    CString GetUser() const { return m_user; }
    CString GetComputer() const { return m_computer; }
    const COleDateTime& GetDateTime() const { return m_dateTime; }
    CGUID GetUIDStudy() const { return m_study; }
    CSDB_QR_Client* GetServer() const { return m_client.get(); }
    EDB_LockResult GetResult() const { return m_result; }
    EDBError GetError() const { return m_error; }

    // What the workstation tells the service about who asks.
    static const wchar_t* const kIdentification;

private:
    EDB_LockType m_type;
    EDB_LockResult m_result{};
    EDBError m_error = kDBErrorNone;
    CString m_user;
    CString m_computer;
    COleDateTime m_dateTime;
    CGUID m_study;
    // Set from construction until a refusal or Release.
    ref_ptr<CSDB_QR_Client> m_client;
    // A granted lock not yet released.
    bool m_held = false;
};
