// The lock list: a diagnostic register of the locks held in the process,
// written to the log when a lock or wait runs out of time. It is active
// only while the library key's "LogLocks" is on; otherwise the do-nothing
// list stands in and a lock costs only its wait.
#pragma once

#include "platform/cstring.h"
#include "platform/sync.h"
#include "platform/syncobjects.h"

#include <vector>

class CGVestralSingleLock;
class CGVestralMultiLock;

class ILockList {
public:
    virtual ~ILockList() = default;
    virtual void AddMultiLock(const CGVestralMultiLock* lock) = 0;
    virtual void AddSingleLock(const CGVestralSingleLock* lock) = 0;
    virtual void RemoveMultiLock(const CGVestralMultiLock* lock) = 0;
    virtual void RemoveSingleLock(const CGVestralSingleLock* lock) = 0;
    // Logs the held locks as an error, naming the handles the caller waited for.
    virtual void DumpLocks(unsigned count, const HANDLE* handles, const wchar_t* caller) = 0;
};

class CLockListNull : public ILockList {
public:
    void AddMultiLock(const CGVestralMultiLock*) override {}
    void AddSingleLock(const CGVestralSingleLock*) override {}
    void RemoveMultiLock(const CGVestralMultiLock*) override {}
    void RemoveSingleLock(const CGVestralSingleLock*) override {}
    void DumpLocks(unsigned, const HANDLE*, const wchar_t*) override {}
};

// Each lock is recorded with the id of the thread that acquired it.
class CLockList : public ILockList {
public:
    void AddMultiLock(const CGVestralMultiLock* lock) override;
    void AddSingleLock(const CGVestralSingleLock* lock) override;
    void RemoveMultiLock(const CGVestralMultiLock* lock) override;
    void RemoveSingleLock(const CGVestralSingleLock* lock) override;
    void DumpLocks(unsigned count, const HANDLE* handles, const wchar_t* caller) override;

private:
    CString BuildDump(unsigned count, const HANDLE* handles, const wchar_t* caller) const;

    mutable CCriticalSection m_cs;
    std::vector<const CGVestralSingleLock*> m_singleLocks;
    std::vector<DWORD> m_singleThreads;
    std::vector<const CGVestralMultiLock*> m_multiLocks;
    std::vector<DWORD> m_multiThreads;
};

// The process's lock list, chosen on first use from "LogLocks" (written as
// false when absent). It lives until the process ends.
ILockList& GetLockList();
// Forgets the choice, so that the next use reads "LogLocks" again. Locks
// held meanwhile are simply not in the new list. For tests.
void ResetLockList();
