// CWinThread: the framework's thread object. CreateThread starts an OS
// thread that runs InitInstance and then Run (or ExitInstance when
// InitInstance fails); the thread has a message queue of its own, reached by
// its id, and a handle that is signalled once the thread has ended.
// AfxGetThread() is the object of the calling thread.
#pragma once

#include "platform/msgqueue.h"
#include "platform/sync.h"
#include "platform/types.h"

#include <atomic>
#include <functional>
#include <memory>

constexpr DWORD CREATE_SUSPENDED = 0x4;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

class CWinThread {
public:
    CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    // Closes the thread handle; a thread that was never resumed ends without running.
    virtual ~CWinThread();

    // The thread id and handle are set when this returns true; with
    // CREATE_SUSPENDED the thread waits for ResumeThread. The stack size is
    // the system's default whatever is asked.
    bool CreateThread(DWORD createFlags = 0, UINT stackSize = 0);
    // 1 when the thread was waiting to start, 0 when it was running, 0xFFFFFFFF without a thread.
    DWORD ResumeThread();

    // The priority the thread was given. Linux applies it as a nice value
    // where it may: raising above the process's own needs a privilege, and
    // without it the thread runs at the process's priority.
    int GetThreadPriority() const;
    bool SetThreadPriority(int priority);

    bool PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The calling thread's own queue: used on the thread itself.
    bool PeekMessage(MSG* msg, bool remove);
    // Takes back what was posted to the thread's own queue as that message.
    bool WithdrawMessage(UINT message);
    // Signalled while the thread's queue holds messages.
    HANDLE GetMessageEvent() const;
    // Called on the posting thread after each message was queued.
    void SetMessageWakeHandler(std::function<void()> wake);
    int GetQueuedMessageCount() const;

    virtual bool InitInstance();
    // Handles the thread's messages until WM_QUIT, then returns ExitInstance().
    virtual int Run();
    virtual int ExitInstance();
    // Called last on the thread: deletes the object when m_bAutoDelete is set.
    virtual void Delete();

    // Makes this object stand for the calling thread, which it did not
    // start: the application object and the main thread. Undone by
    // DetachFromCurrentThread or the destructor.
    void AttachToCurrentThread();
    void DetachFromCurrentThread();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    bool m_bAutoDelete = true;

protected:
    // A thread created suspended and never resumed ends without running;
    // true when that was the case. The only safe way to stop a thread from
    // outside.
    bool CancelSuspendedThread();
    // One message taken from the queue by Run; false when not handled, and
    // what the message carries is then thrown away.
    virtual bool OnThreadMessage(const MSG& msg);

private:
    struct CStart;
    static void Entry(CWinThread* self, std::shared_ptr<CStart> start, std::shared_ptr<NPlat::CMessageQueue> queue,
                      HANDLE ended);

    std::shared_ptr<NPlat::CMessageQueue> m_queue;
    std::shared_ptr<CStart> m_start;
    std::atomic<int> m_priority{THREAD_PRIORITY_NORMAL};
    bool m_attached = false;
};

CWinThread* AfxGetThread();

namespace NPlat {

// The application object: the main thread's CWinThread, or null while there is none.
CWinThread* GetAppThread();
// The application object registers itself here, and unregisters with null.
void SetAppThread(CWinThread* app);
// The kernel's id of the calling thread, as log prefixes show it.
DWORD GetCurrentThreadId();

} // namespace NPlat
