// CCmdQueue: the commands of one command processor, ordered by the tick at
// which each is due, and the worker thread that runs them one at a time.
// The thread is started with the first command and waits on the queue's
// change event, never longer than until the first command is due.
// IGThreadStrategy: optional hooks that run on that thread at its start and end.
#pragma once

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/rg.h"
#include "basecraft/throb.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"

#include <atomic>
#include <memory>

class CThrobCmd;

class IGThreadStrategy {
public:
    virtual ~IGThreadStrategy() = default;
    // On the command thread before it runs any command; false ends the thread.
    virtual bool OnThreadStart() = 0;
    // On the command thread as it ends: the thread's exit code when the
    // thread's own end gave 0.
    virtual int OnThreadEnd() = 0;
};

// The mutex is the queue's lock. Every public operation takes it within
// the lock time-out (a wait that the calling thread's terminate event cuts
// short) and fails as stated when it cannot. It is never held while a
// command executes.
class CCmdQueue : public CMutex {
public:
    CCmdQueue(CString name, CString prefix, tagCOINIT apartment, std::unique_ptr<IGThreadStrategy> strategy);
    // Empties the queue and stops the thread. A command that ignores its
    // cancellation keeps the caller waiting: the thread uses the queue to its end.
    ~CCmdQueue() override;

    // Due at once unless an execute-at was set; among commands due at the
    // same tick, the one added first runs first. Starts the thread when
    // there is none.
    bool AddCommand(ref_ptr<CGCmd> command);
    // A running command is asked to cancel, a queued one is taken out
    // without running. True when a command with the id was found.
    bool RemoveCommand(long id);
    bool RemoveCommand(CGCmd* command);
    // Cancels the running command and takes out every queued one.
    bool EmptyQueue();
    // The running command with the id, else the queued one, else null.
    ref_ptr<CGCmd> FindCommand(long id);
    ref_ptr<CGCmd> FindCurrentCommand();
    // No running and no queued command.
    bool IsEmpty() const;

    // The target of the commands' state changes (not owned); null: none.
    void EnableUpdates(ICmdUpdateTarget* target);
    ICmdUpdateTarget* GetTarget() const { return m_pTarget.load(); }

    // Stops the thread (waiting up to its terminate time-out) and lets it
    // go; the queued commands stay, and the next AddCommand starts a new one.
    void TerminateThrob();
    // One round of the thread's work: wait for a change or the first due
    // command, then run the due commands.
    void ExecuteAction();

private:
    class CGuard;

    void CreateThrob();
    // Takes the first command out of the queue when it is due and makes it
    // the current command.
    ref_ptr<CGCmd> GetNextCommand();
    // The time until the first command is due.
    COstrelTick GetTickNextCommand();
    void WaitForChange();
    // The thread has run the command: it leaves the processor.
    void FinishCommand(const ref_ptr<CGCmd>& command);
    // Stops the thread; with waitForEnd also beyond its terminate time-out.
    void StopThread(bool waitForEnd);

    const int m_nLockTimeout = 30000;
    const CString m_strName;
    const CString m_strPrefix;
    ref_ptr<CThrobCmd> m_pThread;
    RG<ref_ptr<CGCmd>> m_commands;
    ref_ptr<CGCmd> m_pCurrent;
    CEvent m_change{false, false};
    std::atomic<ICmdUpdateTarget*> m_pTarget{nullptr};
    std::unique_ptr<IGThreadStrategy> m_pStrategy;
    const tagCOINIT m_apartment;
};
