// The locks of the system: CGVestralSingleLock (one object) and
// CGVestralMultiLock (the first free of several), each with an explicit
// time-out that the calling thread's terminate event cuts short, recorded in
// the lock list while held; CGLockableObject, the base of classes that guard
// their members with a critical section of their own; CGExceptionLock.
#pragma once

#include "basecraft/exceptions.h"
#include "basecraft/ostreltick.h"
#include "platform/sync.h"
#include "platform/syncobjects.h"

#include <atomic>
#include <memory>
#include <vector>

// The source file of the call as wide text, for the lock of a lockable object.
#define LV_WIDEN2(x) L##x
#define LV_WIDEN(x) LV_WIDEN2(x)
#define LV_WFILE LV_WIDEN(__FILE__)

class CGExceptionLock : public CGException {
public:
    explicit CGExceptionLock(const CString& message) : CGException(message) {}
    CGExceptionLock(const CGExceptionLock&) = default;
    CGException* CreateCopy() const override;
};

class CVoidObject {};

// Gives TBase a synchronisation object of its own. A copy gets a new one.
template <class TBase, class TSync, int TTimeout>
class CGLockableT : public TBase {
public:
    static constexpr int kTimeout = TTimeout;

    CGLockableT() = default;
    CGLockableT(const CGLockableT& other) : TBase(other) {}
    CGLockableT& operator=(const CGLockableT& other) {
        TBase::operator=(other);
        return *this;
    }

    TSync* GetSyncObject() const { return &m_sync; }

private:
    mutable TSync m_sync;
};

class CGLockableObject : public CGLockableT<CVoidObject, CCriticalSection, -1> {};

class CGVestralSingleLock {
public:
    // With lockNow, locks without time limit and dumps the lock list if it
    // ever times out.
    CGVestralSingleLock(CSyncObject* object, bool lockNow);
    // Locks the object's critical section at once; throws CGExceptionLock,
    // after an error line naming the place, when that fails.
    CGVestralSingleLock(CGLockableObject* object, const wchar_t* sourceFile, int sourceLine);
    CGVestralSingleLock(const CGVestralSingleLock&) = delete;
    CGVestralSingleLock& operator=(const CGVestralSingleLock&) = delete;
    ~CGVestralSingleLock();

    // True when the object is held. A critical section waits without limit
    // whatever the time-out.
    bool Lock(COstrelTick timeout = INFINITE_TICK, bool logOnTimeout = true);
    // True when the lock is no longer held.
    bool Unlock();
    // The release of a semaphore by count.
    bool Unlock(LONG count, LONG* previousCount);
    bool IsLocked() const { return m_bLocked.load(std::memory_order_relaxed); }
    // Null for a critical section.
    HANDLE GetHandle() const { return m_handles[0]; }

private:
    void Released();

    // The object's handle and the constructing thread's terminate event,
    // side by side so that they are waited on as one array.
    HANDLE m_handles[2] = {nullptr, nullptr};
    std::atomic<bool> m_bLocked{false};
    CSyncObject* m_pObject;
};

class CGVestralMultiLock {
public:
    // The objects must be waitable (mutexes, semaphores, events), not
    // critical sections; the array must outlive the lock.
    CGVestralMultiLock(CSyncObject* objects[], int count, bool lockNow);
    CGVestralMultiLock(const CGVestralMultiLock&) = delete;
    CGVestralMultiLock& operator=(const CGVestralMultiLock&) = delete;
    ~CGVestralMultiLock();

    // WAIT_OBJECT_0 + the index of the one object acquired, WAIT_TIMEOUT
    // (time-out or terminate event) or WAIT_FAILED.
    DWORD Lock(COstrelTick timeout = INFINITE_TICK, bool logOnTimeout = true);
    // Releases every acquired object; always true.
    bool Unlock();
    // Releases by count the acquired semaphores; true when one was released so.
    bool Unlock(LONG count, LONG* previousCount);
    bool IsLocked(int index) const;
    // The terminate event, when there is one, is the last handle.
    HANDLE GetHandle(int index) const;
    int GetHandleCount() const { return static_cast<int>(m_handles.size()); }
    int GetObjectCount() const { return m_count; }

private:
    bool IsAnyLocked() const;
    void Released();

    std::vector<HANDLE> m_handles;
    std::unique_ptr<std::atomic<bool>[]> m_locked;
    int m_count;
    CSyncObject** m_objects;
};
