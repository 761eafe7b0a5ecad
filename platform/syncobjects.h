// The framework's synchronisation classes over the handles of sync.h:
// CSyncObject and its kinds CEvent, CMutex, CSemaphore, and the
// CCriticalSection that guards data inside the process without a handle.
#pragma once

#include "platform/sync.h"
#include "platform/types.h"

#include <atomic>
#include <mutex>

class CSyncObject {
public:
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
    virtual ~CSyncObject();

    // True when the object was acquired within the time-out.
    virtual bool Lock(DWORD timeout = INFINITE);
    virtual bool Unlock() = 0;
    // The release by count of semaphores; other kinds have nothing to release.
    virtual bool Unlock(LONG count, LONG* previousCount);

    operator HANDLE() const { return m_hObject; }

    // Null for a critical section.
    HANDLE m_hObject = nullptr;

protected:
    CSyncObject() = default;
};

class CEvent : public CSyncObject {
public:
    explicit CEvent(bool initiallyOwn = false, bool manualReset = false);
    bool SetEvent();
    bool ResetEvent();
    // An event has nothing to give back.
    bool Unlock() override { return true; }
    using CSyncObject::Unlock;
};

class CMutex : public CSyncObject {
public:
    explicit CMutex(bool initiallyOwn = false);
    bool Unlock() override;
    using CSyncObject::Unlock;
};

class CSemaphore : public CSyncObject {
public:
    explicit CSemaphore(LONG initialCount = 1, LONG maximumCount = 1);
    bool Unlock() override;
    bool Unlock(LONG count, LONG* previousCount) override;
};

// Re-entrant for the thread that holds it; waits without limit whatever
// time-out is asked for. Unlock by a thread that does not hold it fails.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    bool Lock(DWORD timeout = INFINITE) override;
    bool Unlock() override;
    using CSyncObject::Unlock;
    bool IsHeldByCurrentThread() const;

private:
    std::recursive_mutex m_mutex;
    std::atomic<const void*> m_owner{nullptr};
    unsigned m_depth = 0;
};

// Holds a critical section for a scope, outside the lock list: for the
// registers that the lock list itself reads.
class CCritSecLock {
public:
    explicit CCritSecLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CCritSecLock() { m_cs.Unlock(); }
    CCritSecLock(const CCritSecLock&) = delete;
    CCritSecLock& operator=(const CCritSecLock&) = delete;

private:
    CCriticalSection& m_cs;
};
