/*
 * Wraps the platform's handle calls in classes: a constructor obtains its handle or throws, Lock
 * and Unlock reduce wait and release results to a bool, and the destructor closes the handle. The
 * critical section goes another way: its handle stays null, and a recursive mutex, a depth count
 * and an owner mark do the work.
 */
#include "platform/syncobjects.h"

#include "platform/lasterror.h"

#include <cerrno>
#include <new>
#include <stdexcept>

namespace {

HANDLE Checked(HANDLE handle) {
    if (handle) return handle;
    // Reads the last error left by the Create call, so nothing may run in between that could
    // overwrite it.
    if (NPlat::GetLastError() == EINVAL) throw std::invalid_argument("invalid count for a synchronisation object");
    throw std::bad_alloc();
}

// An address unique to the calling thread while it lives.
const void* ThreadMark() {
    thread_local const char mark = 0;
    return &mark;
}

} // namespace

CSyncObject::~CSyncObject() {
    if (m_hObject) NPlat::CloseHandle(m_hObject);
}

bool CSyncObject::Lock(DWORD timeout) {
    const DWORD result = NPlat::WaitForSingleObject(m_hObject, timeout);
    // An abandoned mutex counts as acquired, because the caller now owns it and has to release it;
    // a time-out and a failed wait both give false.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

bool CSyncObject::Unlock(LONG, LONG*) { return true; }

CEvent::CEvent(bool initiallyOwn, bool manualReset) {
    m_hObject = Checked(NPlat::CreateEvent(manualReset, initiallyOwn));
}

bool CEvent::SetEvent() { return NPlat::SetEvent(m_hObject); }

bool CEvent::ResetEvent() { return NPlat::ResetEvent(m_hObject); }

CMutex::CMutex(bool initiallyOwn) { m_hObject = Checked(NPlat::CreateMutex(initiallyOwn)); }

bool CMutex::Unlock() { return NPlat::ReleaseMutex(m_hObject); }

CSemaphore::CSemaphore(LONG initialCount, LONG maximumCount) {
    m_hObject = Checked(NPlat::CreateSemaphore(initialCount, maximumCount));
}

bool CSemaphore::Unlock() { return Unlock(1, nullptr); }

bool CSemaphore::Unlock(LONG count, LONG* previousCount) {
    return NPlat::ReleaseSemaphore(m_hObject, count, previousCount);
}

bool CCriticalSection::Lock(DWORD) {
    m_mutex.lock();
    // m_depth is touched only by the thread that holds the mutex, so it needs no atomic.
    if (m_depth++ == 0) m_owner.store(ThreadMark(), std::memory_order_relaxed);
    return true;
}

bool CCriticalSection::Unlock() {
    if (!IsHeldByCurrentThread()) {
        NPlat::SetLastError(EPERM);
        return false;
    }
    // Cleared while the mutex is still held; done after the unlock, it could wipe out the next
    // holder's mark.
    if (--m_depth == 0) m_owner.store(nullptr, std::memory_order_relaxed);
    m_mutex.unlock();
    return true;
}

// Relaxed order is enough, since a thread finds its own mark here only if it stored it itself.
bool CCriticalSection::IsHeldByCurrentThread() const { return m_owner.load(std::memory_order_relaxed) == ThreadMark(); }
