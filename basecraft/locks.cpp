/*
 * Acquires one object, or one of several, and keeps the lock list in step with what is held. Lock
 * waits, directly for a critical section and through NVestralWait::Wait for objects with a handle,
 * then sets the held flag and registers the lock. Unlock releases the object, stores the outcome
 * in the flag and lets Released take the lock off the list once nothing is held. The destructors
 * call Unlock, so a scope's end releases what it acquired.
 */
#include "basecraft/locks.h"

#include "basecraft/canterminate.h"
#include "basecraft/eventlog.h"
#include "basecraft/lockslist.h"
#include "basecraft/lockswait.h"

CGException* CGExceptionLock::CreateCopy() const { return new CGExceptionLock(*this); }

namespace {

bool IsCriticalSection(const CSyncObject* object) { return dynamic_cast<const CCriticalSection*>(object) != nullptr; }

} // namespace

CGVestralSingleLock::CGVestralSingleLock(CSyncObject* object, bool lockNow) : m_pObject(object) {
    // A critical section is not waited on by handle, so both handles stay null and Lock takes its
    // other branch.
    if (!IsCriticalSection(object)) {
        m_handles[0] = object->m_hObject;
        m_handles[1] = GetCurrentTerminateEvent();
    }
    // The result is dropped here: after a terminate event the object exists without holding
    // anything, so callers must ask IsLocked().
    if (lockNow) Lock(INFINITE_TICK, true);
}

CGVestralSingleLock::CGVestralSingleLock(CGLockableObject* object, const wchar_t* sourceFile, int sourceLine)
    : CGVestralSingleLock(object->GetSyncObject(), false) {
    if (Lock(INFINITE_TICK, true)) return;
    CString text;
    text.Format(L"failed to obtain lock in %s(%d)", sourceFile ? sourceFile : L"", sourceLine);
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 12913, NGEventLog::CMessage(L"%1") << text);
    // The delegated constructor has completed by now, so this throw still runs the destructor,
    // whose Unlock finds nothing held.
    throw CGExceptionLock(text);
}

CGVestralSingleLock::~CGVestralSingleLock() { Unlock(); }

bool CGVestralSingleLock::Lock(COstrelTick timeout, bool logOnTimeout) {
    // A second call does not acquire again, so one Unlock always balances any number of Lock
    // calls.
    if (IsLocked()) return true;
    if (IsCriticalSection(m_pObject)) {
        m_pObject->Lock(INFINITE);
    } else {
        const unsigned count = m_handles[1] ? 2 : 1;
        const DWORD result = NVestralWait::Wait(count, m_handles, m_handles[1] != nullptr, timeout,
                                                L"CGVestralSingleLock::Lock", logOnTimeout);
        // Wait has already turned a signalled terminate event, index 1, into WAIT_TIMEOUT, so
        // index 0 is the one success.
        if (result != WAIT_OBJECT_0) return false;
    }
    m_bLocked.store(true, std::memory_order_relaxed);
    GetLockList().AddSingleLock(this);
    return true;
}

void CGVestralSingleLock::Released() {
    if (!IsLocked()) GetLockList().RemoveSingleLock(this);
}

bool CGVestralSingleLock::Unlock() {
    if (IsLocked()) {
        // A failed release keeps the flag set, and Released then leaves the lock on the list.
        m_bLocked.store(!m_pObject->Unlock(), std::memory_order_relaxed);
        Released();
    }
    return !IsLocked();
}

bool CGVestralSingleLock::Unlock(LONG count, LONG* previousCount) {
    if (IsLocked()) {
        m_bLocked.store(!m_pObject->Unlock(count, previousCount), std::memory_order_relaxed);
        Released();
    }
    return !IsLocked();
}

CGVestralMultiLock::CGVestralMultiLock(CSyncObject* objects[], int count, bool lockNow)
    : m_count(count > 0 ? count : 0), m_objects(objects) {
    // Handle i belongs to object i; the terminate event must come after them all, or the index
    // from the wait would no longer select the right object.
    for (int i = 0; i < m_count; ++i) m_handles.push_back(objects[i]->m_hObject);
    if (HANDLE terminate = GetCurrentTerminateEvent()) m_handles.push_back(terminate);
    m_locked = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(m_count));
    if (lockNow) Lock(INFINITE_TICK, true);
}

CGVestralMultiLock::~CGVestralMultiLock() { Unlock(); }

DWORD CGVestralMultiLock::Lock(COstrelTick timeout, bool logOnTimeout) {
    const bool withTerminate = GetHandleCount() > m_count;
    if (m_count == 0 && !withTerminate) return WAIT_FAILED;
    const DWORD result = NVestralWait::Wait(static_cast<unsigned>(GetHandleCount()), m_handles.data(), withTerminate,
                                            timeout, L"CGVestralMultiLock::Lock", logOnTimeout);
    // WAIT_TIMEOUT and WAIT_FAILED are larger than any object index and so leave the flags alone.
    if (result < WAIT_OBJECT_0 + static_cast<DWORD>(m_count)) {
        // Must be read before the flag is set: a lock that gains a second object is already
        // listed, and removal takes out one entry only.
        const bool first = !IsAnyLocked();
        m_locked[result - WAIT_OBJECT_0].store(true, std::memory_order_relaxed);
        if (first) GetLockList().AddMultiLock(this);
    }
    return result;
}

bool CGVestralMultiLock::IsAnyLocked() const {
    for (int i = 0; i < m_count; ++i)
        if (IsLocked(i)) return true;
    return false;
}

void CGVestralMultiLock::Released() {
    if (!IsAnyLocked()) GetLockList().RemoveMultiLock(this);
}

bool CGVestralMultiLock::Unlock() {
    if (!IsAnyLocked()) return true;
    for (int i = 0; i < m_count; ++i)
        if (IsLocked(i)) m_locked[i].store(!m_objects[i]->Unlock(), std::memory_order_relaxed);
    Released();
    return true;
}

bool CGVestralMultiLock::Unlock(LONG count, LONG* previousCount) {
    bool released = false;
    if (!IsAnyLocked()) return false;
    for (int i = 0; i < m_count; ++i) {
        // Acquired objects other than semaphores stay held, and they keep the lock on the list.
        if (IsLocked(i) && dynamic_cast<CSemaphore*>(m_objects[i])) {
            const bool ok = m_objects[i]->Unlock(count, previousCount);
            m_locked[i].store(!ok, std::memory_order_relaxed);
            released = released || ok;
        }
    }
    Released();
    return released;
}

bool CGVestralMultiLock::IsLocked(int index) const {
    // The terminate event's index, m_count, yields false here although GetHandle accepts it.
    return index >= 0 && index < m_count && m_locked[index].load(std::memory_order_relaxed);
}

HANDLE CGVestralMultiLock::GetHandle(int index) const {
    return index >= 0 && index < GetHandleCount() ? m_handles[static_cast<std::size_t>(index)] : nullptr;
}
