#include "basecraft/cmdprocessor/cmdqueue.h"

#include "basecraft/cmdprocessor/cmdthread.h"
#include "basecraft/crashhandler_guard.h"
#include "basecraft/eventlog.h"
#include "basecraft/locks.h"
#include "basecraft/lockswait.h"

#include <utility>
#include <vector>

namespace {

using NGEventLog::CMessage;

void LogLockFailure(int line) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10756,
                        CMessage(L"failed to obtain lock in %1(%2)") << L"cmdqueue.cpp" << line);
}

} // namespace

// Holds the queue's lock for a scope; logs the failure when it could not be
// taken. The thread's own bookkeeping after a command takes it even when the
// thread is being stopped, since the lock is only ever held briefly.
class CCmdQueue::CGuard {
public:
    CGuard(const CCmdQueue& queue, int line, bool despiteTerminate = false)
        : m_queue(const_cast<CCmdQueue&>(queue)), m_lock(&m_queue, false) {
        if (despiteTerminate)
            m_bRaw = m_bHeld = m_queue.Lock(static_cast<DWORD>(queue.m_nLockTimeout));
        else
            m_bHeld = m_lock.Lock(COstrelTick(queue.m_nLockTimeout), true);
        if (!m_bHeld) LogLockFailure(line);
    }
    ~CGuard() {
        if (m_bRaw) m_queue.Unlock();
    }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

    explicit operator bool() const { return m_bHeld; }

private:
    CCmdQueue& m_queue;
    CGVestralSingleLock m_lock;
    bool m_bHeld = false;
    bool m_bRaw = false;
};

CCmdQueue::CCmdQueue(CString name, CString prefix, tagCOINIT apartment, std::unique_ptr<IGThreadStrategy> strategy)
    : m_strName(std::move(name)), m_strPrefix(std::move(prefix)), m_pStrategy(std::move(strategy)),
      m_apartment(apartment) {}

CCmdQueue::~CCmdQueue() {
    EmptyQueue();
    StopThread(true);
}

bool CCmdQueue::AddCommand(ref_ptr<CGCmd> command) {
    if (!command) return false;
    ref_ptr<CThrobCmd> stopped; // let go after the lock: its end may wait for the thread
    CGuard lock(*this, __LINE__);
    if (!lock) return false;
    // A thread told to stop from outside the queue (the final cleanup of all
    // threads) serves nothing more: a new one takes over.
    if (m_pThread && m_pThread->IsTerminateEventSignaled()) stopped = std::move(m_pThread);
    if (command->GetExecuteAt().IsInfinite()) command->SetExecutionTime(COstrelTick::GetCurrent());
    const COstrelTick due = command->GetExecuteAt();
    int at = 0;
    while (at < m_commands.GetSize() && !(m_commands[at]->GetExecuteAt() > due)) ++at;
    m_commands.InsertAt(at, command);
    m_change.SetEvent();
    if (!m_pThread) CreateThrob();
    return true;
}

bool CCmdQueue::RemoveCommand(long id) {
    ref_ptr<CGCmd> removed; // let go after the lock, in case it was the last reference
    CGuard lock(*this, __LINE__);
    if (!lock) return false;
    bool found = false;
    if (m_pCurrent && m_pCurrent->GetId() == id) {
        m_pCurrent->CancelExecution();
        found = true;
    }
    for (int i = 0; i < m_commands.GetSize(); ++i) {
        if (m_commands[i]->GetId() == id) {
            removed = m_commands[i];
            m_commands.RemoveAt(i);
            found = true;
            break;
        }
    }
    m_change.SetEvent();
    return found;
}

bool CCmdQueue::RemoveCommand(CGCmd* command) { return command && RemoveCommand(command->GetId()); }

bool CCmdQueue::EmptyQueue() {
    RG<ref_ptr<CGCmd>> removed;
    CGuard lock(*this, __LINE__);
    if (!lock) return false;
    if (m_pCurrent) m_pCurrent->CancelExecution();
    std::swap(removed, m_commands);
    m_change.SetEvent();
    return true;
}

ref_ptr<CGCmd> CCmdQueue::FindCommand(long id) {
    CGuard lock(*this, __LINE__);
    if (!lock) return nullptr;
    if (m_pCurrent && m_pCurrent->GetId() == id) return m_pCurrent;
    for (const ref_ptr<CGCmd>& command : m_commands)
        if (command->GetId() == id) return command;
    return nullptr;
}

ref_ptr<CGCmd> CCmdQueue::FindCurrentCommand() {
    CGuard lock(*this, __LINE__);
    if (!lock) return nullptr;
    return m_pCurrent;
}

bool CCmdQueue::IsEmpty() const {
    CGuard lock(*this, __LINE__);
    if (!lock) return false;
    return !m_pCurrent && m_commands.IsEmpty();
}

void CCmdQueue::EnableUpdates(ICmdUpdateTarget* target) {
    CGuard lock(*this, __LINE__);
    m_pTarget = target; // also without the lock: the pointer is atomic and the processor depends on it
}

void CCmdQueue::TerminateThrob() { StopThread(false); }

void CCmdQueue::StopThread(bool waitForEnd) {
    ref_ptr<CThrobCmd> thread;
    {
        CGuard lock(*this, __LINE__);
        if (!lock) return;
        thread = std::move(m_pThread);
        m_pThread = nullptr;
    }
    // Not under the lock: the thread takes it to finish its command.
    if (!thread) return;
    thread->TerminateThread(0);
    if (waitForEnd) thread->IsThreadTerminated(INFINITE_TICK);
}

void CCmdQueue::CreateThrob() {
    ref_ptr<CThrobCmd> thread(new CThrobCmd(m_strName, m_strPrefix, m_apartment, this, m_pStrategy.get()));
    if (thread->CreateThreadEx(nullptr, false)) m_pThread = thread;
}

ref_ptr<CGCmd> CCmdQueue::GetNextCommand() {
    CGuard lock(*this, __LINE__);
    if (!lock || m_commands.IsEmpty()) return nullptr;
    const ref_ptr<CGCmd> first = m_commands[0];
    if (!first) {
        m_commands.RemoveAt(0); // nothing to run; never hand out an empty command
        return nullptr;
    }
    if ((COstrelTick::GetCurrent() - first->GetExecuteAt()).GetValue() < 0) return nullptr;
    m_commands.RemoveAt(0);
    m_pCurrent = first;
    return first;
}

COstrelTick CCmdQueue::GetTickNextCommand() {
    CGuard lock(*this, __LINE__);
    if (!lock) return COstrelTick(100);
    if (m_commands.IsEmpty()) return INFINITE_TICK;
    const COstrelTick wait = m_commands[0]->GetExecuteAt() - COstrelTick::GetCurrent();
    return wait.GetValue() < 0 ? COstrelTick(0) : wait;
}

void CCmdQueue::WaitForChange() { VestralWaitForSingleObject(m_change.m_hObject, GetTickNextCommand(), true); }

void CCmdQueue::FinishCommand(const ref_ptr<CGCmd>& command) {
    CGuard lock(*this, __LINE__, true);
    if (!lock) return;
    // Cleared first, so that a failing OnRemove cannot leave the command current.
    if (m_pCurrent == command) m_pCurrent = nullptr;
    command->OnRemove();
}

void CCmdQueue::ExecuteAction() {
    WaitForChange();
    while (!VestralIsTerminateEventSignaled()) {
        const ref_ptr<CGCmd> command = GetNextCommand();
        if (!command) return;
        NPlat::Sleep(0);
        ICmdUpdateTarget* target = GetTarget();
        if (!NGCrashHandler::RunGuarded([&] { command->Execute(target); })) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 10679,
                                CMessage(L"%1: failed to execute command") << command->GetId());
        }
        FinishCommand(command);
    }
}
