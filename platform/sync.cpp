#include "platform/sync.h"

#include "platform/lasterror.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace NPlat {

namespace {

// One lock guards the state of every object and the handle table. Waits are
// rare and short next to the work they guard, and a single lock makes
// waiting for the first of several objects simple and free of lock-order
// problems.
std::mutex& TableLock() {
    static auto* lock = new std::mutex; // never destroyed: threads may outlive static destruction
    return *lock;
}

class CObject;
class CMutexObject;

// What a waiting thread needs: a condition to be woken on, and the mutexes it owns.
struct CThreadState {
    std::condition_variable wake;
    std::vector<CMutexObject*> owned;
    ~CThreadState();
};

CThreadState& Self() {
    thread_local CThreadState state;
    return state;
}

class CObject {
public:
    virtual ~CObject() = default;
    // Whether the thread could acquire the object now.
    virtual bool IsSignaled(const CThreadState* thread) const = 0;
    // Acquires it for the thread; true when it was an abandoned mutex.
    virtual bool Acquire(CThreadState* thread) = 0;

    void WakeWaiters() {
        for (CThreadState* w : m_waiters) w->wake.notify_one();
    }
    void AddWaiter(CThreadState* w) { m_waiters.push_back(w); }
    void RemoveWaiter(CThreadState* w) {
        auto it = std::find(m_waiters.begin(), m_waiters.end(), w);
        if (it != m_waiters.end()) m_waiters.erase(it);
    }

    // Handles and running waits each hold one reference.
    int m_refs = 1;

private:
    std::vector<CThreadState*> m_waiters;
};

class CEventObject : public CObject {
public:
    CEventObject(bool manualReset, bool signaled) : m_manual(manualReset), m_signaled(signaled) {}
    ~CEventObject() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool IsSignaled(const CThreadState*) const override { return m_signaled; }
    bool Acquire(CThreadState*) override {
        if (!m_manual) m_signaled = false;
        return false;
    }
    void Set() {
        if (!m_signaled && m_fd >= 0) Post();
        m_signaled = true;
        WakeWaiters();
    }
    void Reset() {
        if (m_signaled && m_fd >= 0) Drain();
        m_signaled = false;
    }
    bool IsManual() const { return m_manual; }
    // Made on first use; readable exactly while the event is signalled.
    int Descriptor() {
        if (m_fd < 0) {
            m_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (m_fd >= 0 && m_signaled) Post();
        }
        return m_fd;
    }

private:
    void Post() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_fd, &one, sizeof one);
    }
    void Drain() const {
        std::uint64_t value = 0;
        [[maybe_unused]] const auto n = ::read(m_fd, &value, sizeof value);
    }

    bool m_manual;
    bool m_signaled;
    int m_fd = -1;
};

class CThreadObject : public CEventObject {
public:
    CThreadObject() : CEventObject(true, false) {}
    DWORD m_exitCode = STILL_ACTIVE;
};

class CMutexObject : public CObject {
public:
    ~CMutexObject() override {
        if (m_owner) Forget(m_owner);
    }
    bool IsSignaled(const CThreadState* thread) const override { return !m_owner || m_owner == thread; }
    bool Acquire(CThreadState* thread) override {
        if (m_owner == thread) {
            ++m_recursion;
            return false;
        }
        m_owner = thread;
        m_recursion = 1;
        thread->owned.push_back(this);
        const bool abandoned = m_abandoned;
        m_abandoned = false;
        return abandoned;
    }
    bool Release(CThreadState* thread) {
        if (m_owner != thread) return false;
        if (--m_recursion == 0) {
            Forget(thread);
            m_owner = nullptr;
            WakeWaiters();
        }
        return true;
    }
    void Abandon() {
        m_owner = nullptr;
        m_recursion = 0;
        m_abandoned = true;
        WakeWaiters();
    }

private:
    void Forget(CThreadState* thread) {
        auto it = std::find(thread->owned.begin(), thread->owned.end(), this);
        if (it != thread->owned.end()) thread->owned.erase(it);
    }

    CThreadState* m_owner = nullptr;
    unsigned m_recursion = 0;
    bool m_abandoned = false;
};

class CSemaphoreObject : public CObject {
public:
    CSemaphoreObject(LONG count, LONG maximum) : m_count(count), m_max(maximum) {}
    bool IsSignaled(const CThreadState*) const override { return m_count > 0; }
    bool Acquire(CThreadState*) override {
        --m_count;
        return false;
    }
    bool Release(LONG count, LONG* previous) {
        if (count <= 0 || count > m_max - m_count) return false;
        if (previous) *previous = m_count;
        m_count += count;
        WakeWaiters();
        return true;
    }

private:
    LONG m_count;
    LONG m_max;
};

// Handle values are never reused, so a stale handle is reported, not confused with a new object.
struct CHandleTable {
    std::unordered_map<std::uintptr_t, CObject*> objects;
    std::uintptr_t next = 4;
};

CHandleTable& Table() {
    static auto* table = new CHandleTable; // never destroyed, like the lock
    return *table;
}

HANDLE Insert(CObject* object) {
    CHandleTable& t = Table();
    const std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, object);
    return reinterpret_cast<HANDLE>(value);
}

CObject* Lookup(HANDLE handle) {
    const auto& objects = Table().objects;
    auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == objects.end() ? nullptr : it->second;
}

void Unref(CObject* object) {
    if (--object->m_refs == 0) delete object;
}

HANDLE Create(CObject* object) {
    std::lock_guard lock(TableLock());
    return Insert(object);
}

template <class T>
T* LookupAs(HANDLE handle) {
    T* object = dynamic_cast<T*>(Lookup(handle));
    if (!object) SetLastError(EBADF);
    return object;
}

} // namespace

HANDLE CreateEvent(bool manualReset, bool initialState) { return Create(new CEventObject(manualReset, initialState)); }

HANDLE CreateMutex(bool initialOwner) {
    auto* mutex = new CMutexObject;
    std::lock_guard lock(TableLock());
    if (initialOwner) mutex->Acquire(&Self());
    return Insert(mutex);
}

HANDLE CreateSemaphore(LONG initialCount, LONG maximumCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(EINVAL);
        return nullptr;
    }
    return Create(new CSemaphoreObject(initialCount, maximumCount));
}

HANDLE CreateThreadHandle() { return Create(new CThreadObject); }

HANDLE DuplicateHandle(HANDLE handle) {
    std::lock_guard lock(TableLock());
    CObject* object = Lookup(handle);
    if (!object) {
        SetLastError(EBADF);
        return nullptr;
    }
    ++object->m_refs;
    return Insert(object);
}

bool CloseHandle(HANDLE handle) {
    std::lock_guard lock(TableLock());
    auto& objects = Table().objects;
    auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == objects.end()) {
        SetLastError(EBADF);
        return false;
    }
    CObject* object = it->second;
    objects.erase(it);
    Unref(object);
    return true;
}

bool SetEvent(HANDLE event) {
    std::lock_guard lock(TableLock());
    auto* e = LookupAs<CEventObject>(event);
    if (!e || dynamic_cast<CThreadObject*>(e)) return false;
    e->Set();
    return true;
}

int GetEventDescriptor(HANDLE event) {
    std::lock_guard lock(TableLock());
    auto* e = LookupAs<CEventObject>(event);
    if (!e || dynamic_cast<CThreadObject*>(e) || !e->IsManual()) {
        SetLastError(EINVAL);
        return -1;
    }
    const int fd = e->Descriptor();
    if (fd < 0) SetLastError(errno);
    return fd;
}

bool ResetEvent(HANDLE event) {
    std::lock_guard lock(TableLock());
    auto* e = LookupAs<CEventObject>(event);
    if (!e || dynamic_cast<CThreadObject*>(e)) return false;
    e->Reset();
    return true;
}

bool ReleaseMutex(HANDLE mutex) {
    std::lock_guard lock(TableLock());
    auto* m = LookupAs<CMutexObject>(mutex);
    if (!m) return false;
    if (!m->Release(&Self())) {
        SetLastError(EPERM);
        return false;
    }
    return true;
}

bool ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previousCount) {
    std::lock_guard lock(TableLock());
    auto* s = LookupAs<CSemaphoreObject>(semaphore);
    if (!s) return false;
    if (!s->Release(count, previousCount)) {
        SetLastError(EINVAL);
        return false;
    }
    return true;
}

void SetThreadEnded(HANDLE thread, DWORD exitCode) {
    std::lock_guard lock(TableLock());
    if (auto* t = LookupAs<CThreadObject>(thread)) {
        t->m_exitCode = exitCode;
        t->Set();
    }
}

bool GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    std::lock_guard lock(TableLock());
    auto* t = LookupAs<CThreadObject>(thread);
    if (!t) return false;
    *exitCode = t->m_exitCode;
    return true;
}

namespace {

void Abandon(CThreadState& thread) {
    std::lock_guard lock(TableLock());
    std::vector<CMutexObject*> owned;
    owned.swap(thread.owned);
    for (CMutexObject* m : owned) m->Abandon();
}

CThreadState::~CThreadState() { Abandon(*this); }

} // namespace

void AbandonOwnedMutexes() { Abandon(Self()); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(EINVAL);
        return WAIT_FAILED;
    }
    CThreadState& self = Self();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);

    std::unique_lock lock(TableLock());
    CObject* objects[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = Lookup(handles[i]);
        if (!objects[i]) {
            SetLastError(EBADF);
            return WAIT_FAILED;
        }
    }

    DWORD result = WAIT_TIMEOUT;
    bool registered = false;
    bool timedOut = false;
    for (;;) {
        bool acquired = false;
        for (DWORD i = 0; i < count && !acquired; ++i) {
            if (objects[i]->IsSignaled(&self)) {
                result = (objects[i]->Acquire(&self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                acquired = true;
            }
        }
        if (acquired || milliseconds == 0 || timedOut) break;
        if (!registered) {
            // The references keep an object alive when its last handle is closed during the wait.
            for (DWORD i = 0; i < count; ++i) {
                ++objects[i]->m_refs;
                objects[i]->AddWaiter(&self);
            }
            registered = true;
        }
        if (milliseconds == INFINITE)
            self.wake.wait(lock);
        else
            timedOut = self.wake.wait_until(lock, deadline) == std::cv_status::timeout;
    }
    if (registered) {
        for (DWORD i = 0; i < count; ++i) {
            objects[i]->RemoveWaiter(&self);
            Unref(objects[i]);
        }
    }
    return result;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace NPlat
