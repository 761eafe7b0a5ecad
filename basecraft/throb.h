// CGThrob: the worker thread of the system. A named, reference-counted
// framework thread with a log prefix, a priority from the configuration and
// a terminate event: it logs its start and stop, hands every exception that
// escapes its work to the crash handler, and stops when its terminate event
// is signalled. One that does not stop within its terminate time-out is
// reported; Linux cannot end a thread from outside safely, so it is left to
// run to its end and nothing it uses is freed meanwhile.
#pragma once

#include "basecraft/canterminate.h"
#include "basecraft/ostreltick.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/winthread.h"

#include <atomic>
#include <mutex>

class CGKey;

// The COM concurrency models a thread asks for. Linux has no COM
// apartments: the model is kept and checked for consistency on the thread,
// and changes nothing else.
enum tagCOINIT { COINIT_MULTITHREADED = 0x0, COINIT_APARTMENTTHREADED = 0x2 };

class CGThrob : public CWinThread, public CRefObject, public CCanTerminate {
public:
    // The prefix gets "-1", "-2" ... when threads with it were made before.
    CGThrob(const CString& name, const CString& prefix, tagCOINIT apartment);
    // Terminates the thread first, when it runs and this is not the thread itself.
    ~CGThrob() override;

    // Starts the thread with the settings of the key's sub-key named like
    // the thread ("Priority"); with suspended the caller resumes it.
    bool CreateThreadEx(const CGKey* key, bool suspended);
    // Signals the terminate event and waits up to the time-out (0: the
    // thread's terminate time-out) for the thread to end.
    virtual void TerminateThread(COstrelTick timeout);
    // The thread ended within the time-out (INFINITE_TICK: without limit).
    bool IsThreadTerminated(COstrelTick timeout) const;

    // prefix + ": " + name + " (id = 0x%X handle = 0x%X)".
    CString GetDescription() const;
    CString GetPrefix() const;
    // Also makes it the log prefix of the calling thread.
    void SetPrefix(const CString& prefix);
    const CString& GetName() const { return m_strName; }
    tagCOINIT GetApartment() const { return m_apartment; }
    COstrelTick GetTerminateTimeout() const { return m_terminateTimeout; }
    // The calling thread has entered the thread's apartment.
    bool VerifyComInitialization() const;

    // 1 and the priority for "IDLE", "LOWEST", "BELOW_NORMAL", "NORMAL",
    // "ABOVE_NORMAL" and "HIGHEST" in any case; else 0, priority unchanged.
    static int GetThreadPriorityFromStr(int* priority, const CString& text);

    // At exit: terminates every thread that still runs, the last made first.
    static void FinalThreadCleanup();

protected:
    // Deletes through this class: GCC 12 at -O2 takes a deletion through the
    // reference base, which sits inside the object, for a free of an interior
    // pointer (-Wfree-nonheap-object).
    void Destroy() override { delete this; }
    // Takes the running thread's reference to the object (auto-delete
    // threads); derived threads read their settings here (key may be null).
    virtual bool Init(const CGKey* key);
    // The thread's work: by default, until the terminate event, runs the
    // thread's messages and ExecuteAction(), each guarded on its own.
    virtual int Main();
    // By default waits, up to the terminate event, for a thread message.
    virtual void ExecuteAction();
    // Runs the thread messages queued now, each guarded; returns how many.
    int DispatchThreadMessages();
    void SetTerminateTimeout(COstrelTick timeout) { m_terminateTimeout = timeout; }

    bool InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    void Delete() override;

private:
    friend CString GetThrobDescription(DWORD threadId);

    CString m_strName;
    mutable std::mutex m_prefixLock;
    CString m_strPrefix;
    tagCOINIT m_apartment;
    std::atomic<bool> m_bHoldingItself{false};
    std::atomic<bool> m_bDestroying{false};
    bool m_bComInitialized = false;
    COstrelTick m_terminateTimeout{2000};
    // Copies of the thread id and handle for other threads' descriptions.
    std::atomic<DWORD> m_threadIdSeen{0};
    std::atomic<HANDLE> m_handleSeen{nullptr};
};

// The description of the worker thread with the id, or "<Unknown>".
CString GetThrobDescription(DWORD threadId);
