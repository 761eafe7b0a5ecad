// CAutoOriginLock: the lock of a Direct View origin (its AE title and host
// name) that a viewer desktop holds while it shows the origin's data; the
// desktop's viewed patients own it and give it back with it.
#pragma once

#include "platform/cstring.h"

class CAutoOriginLock {
public:
    CAutoOriginLock(CString aeTitle, CString hostName);
    virtual ~CAutoOriginLock();
    CAutoOriginLock(const CAutoOriginLock&) = delete;
    CAutoOriginLock& operator=(const CAutoOriginLock&) = delete;

    const CString& GetAETitle() const { return m_aeTitle; }
    const CString& GetHostName() const { return m_hostName; }

private:
    CString m_aeTitle;
    CString m_hostName;
};
