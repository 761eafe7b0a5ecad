#include "platform/winthread.h"

#include "platform/lasterror.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

thread_local CWinThread* t_current = nullptr;
std::atomic<CWinThread*> g_app{nullptr};

// The nice value that stands for a thread priority.
bool NiceOf(int priority, int* nice) {
    switch (priority) {
    case THREAD_PRIORITY_IDLE: *nice = 19; return true;
    case THREAD_PRIORITY_LOWEST: *nice = 10; return true;
    case THREAD_PRIORITY_BELOW_NORMAL: *nice = 5; return true;
    case THREAD_PRIORITY_NORMAL: *nice = 0; return true;
    case THREAD_PRIORITY_ABOVE_NORMAL: *nice = -5; return true;
    case THREAD_PRIORITY_HIGHEST: *nice = -10; return true;
    case THREAD_PRIORITY_TIME_CRITICAL: *nice = -20; return true;
    default: return false;
    }
}

} // namespace

// The hand-over between the creating thread and the new one.
struct CWinThread::CStart {
    std::mutex lock;
    std::condition_variable changed;
    DWORD threadId = 0;
    bool resumed = false;
    bool cancelled = false;
};

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() {
    CancelSuspendedThread();
    if (m_attached && t_current == this) DetachFromCurrentThread();
    if (m_hThread) NPlat::CloseHandle(m_hThread);
}

bool CWinThread::CreateThread(DWORD createFlags, UINT) {
    if (m_hThread) {
        NPlat::SetLastError(EBUSY);
        return false;
    }
    HANDLE handle = NPlat::CreateThreadHandle();
    HANDLE ended = handle ? NPlat::DuplicateHandle(handle) : nullptr;
    if (!ended) {
        if (handle) NPlat::CloseHandle(handle);
        return false;
    }
    auto start = std::make_shared<CStart>();
    auto queue = std::make_shared<NPlat::CMessageQueue>();
    try {
        std::thread(&CWinThread::Entry, this, start, queue, ended).detach();
    } catch (const std::system_error& e) {
        NPlat::CloseHandle(ended);
        NPlat::CloseHandle(handle);
        NPlat::SetLastError(static_cast<DWORD>(e.code().value()));
        return false;
    }
    {
        std::unique_lock lock(start->lock);
        start->changed.wait(lock, [&] { return start->threadId != 0; });
        m_nThreadID = start->threadId;
    }
    m_hThread = handle;
    m_queue = std::move(queue);
    m_start = std::move(start);
    if (!(createFlags & CREATE_SUSPENDED)) ResumeThread();
    return true;
}

DWORD CWinThread::ResumeThread() {
    if (!m_start) {
        NPlat::SetLastError(EINVAL);
        return 0xFFFFFFFF;
    }
    std::lock_guard lock(m_start->lock);
    if (m_start->cancelled) {
        NPlat::SetLastError(EINVAL);
        return 0xFFFFFFFF;
    }
    if (m_start->resumed) return 0;
    m_start->resumed = true;
    m_start->changed.notify_all();
    return 1;
}

bool CWinThread::CancelSuspendedThread() {
    if (!m_start) return false;
    std::lock_guard lock(m_start->lock);
    if (m_start->resumed || m_start->cancelled) return false;
    m_start->cancelled = true;
    m_start->changed.notify_all();
    return true;
}

void CWinThread::Entry(CWinThread* self, std::shared_ptr<CStart> start, std::shared_ptr<NPlat::CMessageQueue> queue,
                       HANDLE ended) {
    const DWORD threadId = NPlat::GetCurrentThreadId();
    NPlat::RegisterThreadQueue(threadId, queue);
    bool run;
    {
        std::unique_lock lock(start->lock);
        start->threadId = threadId;
        start->changed.notify_all();
        start->changed.wait(lock, [&] { return start->resumed || start->cancelled; });
        run = start->resumed;
    }
    int exitCode = -1;
    if (run) {
        t_current = self;
        exitCode = self->InitInstance() ? self->Run() : self->ExitInstance();
    }
    NPlat::UnregisterThreadQueue(threadId, queue.get());
    for (const MSG& msg : queue->Close()) NPlat::DisposeUndelivered(msg);
    if (run) {
        t_current = nullptr;
        self->Delete(); // may free the object: nothing below touches it
    }
    NPlat::AbandonOwnedMutexes();
    NPlat::SetThreadEnded(ended, static_cast<DWORD>(exitCode));
    NPlat::CloseHandle(ended);
}

int CWinThread::GetThreadPriority() const {
    if (!m_nThreadID) return THREAD_PRIORITY_ERROR_RETURN;
    return m_priority.load();
}

bool CWinThread::SetThreadPriority(int priority) {
    int nice = 0;
    if (!m_nThreadID || !NiceOf(priority, &nice)) {
        NPlat::SetLastError(EINVAL);
        return false;
    }
    const int saved = errno;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(m_nThreadID), nice) != 0 && nice < 0) {
        // Without the privilege to raise it, the thread keeps the process's own priority.
        setpriority(PRIO_PROCESS, static_cast<id_t>(m_nThreadID), getpriority(PRIO_PROCESS, 0));
    }
    errno = saved;
    m_priority.store(priority);
    return true;
}

bool CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return m_queue && m_queue->Post(msg);
}

bool CWinThread::PeekMessage(MSG* msg, bool remove) { return m_queue && m_queue->Peek(msg, remove); }

bool CWinThread::WithdrawMessage(UINT message) { return m_queue && m_queue->Withdraw(message); }

HANDLE CWinThread::GetMessageEvent() const { return m_queue ? m_queue->GetEvent() : nullptr; }

void CWinThread::SetMessageWakeHandler(std::function<void()> wake) {
    if (m_queue) m_queue->SetWakeHandler(std::move(wake));
}

int CWinThread::GetQueuedMessageCount() const { return m_queue ? m_queue->GetCount() : 0; }

bool CWinThread::InitInstance() { return true; }

int CWinThread::Run() {
    for (;;) {
        MSG msg;
        while (!PeekMessage(&msg, true)) NPlat::WaitForSingleObject(GetMessageEvent(), INFINITE);
        if (msg.message == WM_QUIT) return ExitInstance();
        if (!OnThreadMessage(msg)) NPlat::DisposeUndelivered(msg);
    }
}

int CWinThread::ExitInstance() { return 0; }

void CWinThread::Delete() {
    if (m_bAutoDelete) delete this;
}

bool CWinThread::OnThreadMessage(const MSG&) { return false; }

void CWinThread::AttachToCurrentThread() {
    if (m_attached) return;
    m_nThreadID = NPlat::GetCurrentThreadId();
    if (!m_hThread) m_hThread = NPlat::CreateThreadHandle();
    if (!m_queue || m_queue->IsClosed()) m_queue = std::make_shared<NPlat::CMessageQueue>();
    NPlat::RegisterThreadQueue(m_nThreadID, m_queue);
    t_current = this;
    m_attached = true;
}

void CWinThread::DetachFromCurrentThread() {
    if (!m_attached) return;
    NPlat::UnregisterThreadQueue(m_nThreadID, m_queue.get());
    for (const MSG& msg : m_queue->Close()) NPlat::DisposeUndelivered(msg);
    if (t_current == this) t_current = nullptr;
    m_attached = false;
}

CWinThread* AfxGetThread() { return t_current; }

namespace NPlat {

CWinThread* GetAppThread() { return g_app.load(); }

void SetAppThread(CWinThread* app) { g_app.store(app); }

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(gettid());
    return id;
}

} // namespace NPlat
