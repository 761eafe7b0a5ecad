// CAutoOriginLock: the lock of a Direct View origin (its AE title and host
// name) that a viewer desktop holds while it shows the origin's data, so that
// one workstation at a time works on that origin. Taken once through the
// local database; the desktop's viewed patients own it and give it back with
// it.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class CSDB_Local_Client;

class CAutoOriginLock {
public:
    CAutoOriginLock(CString aeTitle, CString hostName);
    virtual ~CAutoOriginLock();
    CAutoOriginLock(const CAutoOriginLock&) = delete;
    CAutoOriginLock& operator=(const CAutoOriginLock&) = delete;

    // Asks the database for the lock; on refusal the holder text tells who
    // holds it and nothing is left to give back. Never for an origin of
    // neither AE title nor host.
    bool Acquire(ref_ptr<CSDB_Local_Client> client);
    bool IsHeld() const { return static_cast<bool>(m_connection); }
    // Who holds the lock since when, as the last attempt learnt it.
    CString GetHolderText() const { return m_holderText; }

    const CString& GetAETitle() const { return m_aeTitle; }
    const CString& GetHostName() const { return m_hostName; }

private:
    void Release();

    CString m_aeTitle;
    CString m_hostName;
    CString m_holderText;
    // Kept to tell it from a client connected anew since: only the
    // connection that took the lock may give it back.
    ref_ptr<CSDB_Local_Client> m_connection;
};
