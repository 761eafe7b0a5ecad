// CGCmd: one piece of work for a command processor — a reference-counted
// object whose DoExecute runs on the processor's thread at or after its due
// tick, reporting its start, progress and end through its state object to
// an update target. ICmdUpdateTarget is what receives those reports.
#pragma once

#include "basecraft/cmdprocessor/cmdstate.h"
#include "basecraft/refobject.h"
#include "platform/syncobjects.h"

#include <atomic>
#include <memory>
#include <mutex>

class CGCmd;

class ICmdUpdateTarget {
public:
    // Called on the thread that changed the command's state.
    virtual void SendUpdate(CGCmd* command) = 0;

protected:
    ~ICmdUpdateTarget() = default;
};

class CGCmd : public CRefObject {
public:
    // The state may be null: such a command reports nothing.
    explicit CGCmd(std::unique_ptr<CGCmdState> state);

    // Unique in the process; the first command made gets 1.
    long GetId() const { return m_nId; }

    // The state object itself, for the command's own thread. Another thread
    // that reads it, and the command's thread while others may be taking
    // snapshots, hold LockState() meanwhile.
    CGCmdState* GetState() const { return m_pState.get(); }
    CGCmdState* GetStateEx() const { return m_pState.get(); }
    // Replaces the state; the old one is deleted.
    void SetState(std::unique_ptr<CGCmdState> state);
    // A copy of the state taken under its lock; null without a state.
    std::unique_ptr<CGCmdState> CloneState() const;
    // Guards the state object against snapshots taken meanwhile. Never
    // signal while holding it.
    std::unique_lock<std::recursive_mutex> LockState() const { return std::unique_lock(m_stateLock); }

    // INFINITE_TICK until set: the queue then makes the command due at once.
    COstrelTick GetExecuteAt() const { return COstrelTick(m_executeAt.load()); }
    void SetExecutionTime(COstrelTick tick) { m_executeAt.store(tick.GetValue()); }

    bool IsUpdatePending() const { return m_bUpdatePending.load(); }
    void SetUpdatePending(bool pending) { m_bUpdatePending.store(pending); }

    // Clears the canceled flag and resets the finished and canceled events.
    void ResetEvents();
    // Manual-reset events: signalled when the command ended (finished or
    // canceled), and when it ended canceled.
    HANDLE GetFinishedEvent() const { return m_finished.m_hObject; }
    HANDLE GetCanceledEvent() const { return m_canceled.m_hObject; }

    // Asks a running command to stop: sets the canceled flag, which
    // DoExecute polls, and makes the state canceling.
    virtual void CancelExecution();
    // Runs the work on the calling thread: start, DoExecute, then finished
    // with its result, or canceled when cancelling was asked meanwhile.
    virtual void Execute(ICmdUpdateTarget* target);
    virtual void SignalStart();
    virtual void SignalUpdate(double completed, COstrelTick estimate);
    virtual void SignalFinish(bool success);
    // Only once: nothing when the command already ended canceled.
    virtual void SignalCanceled();
    // Called by the queue when the command has run and leaves the processor.
    virtual void OnRemove();
    virtual bool IsCanceled() const { return m_bCanceled.load(); }

protected:
    ~CGCmd() override = default;

    // The work; true for success. Polls IsCanceled() to stop early.
    virtual bool DoExecute() = 0;

private:
    // Hands the command to the update target, when there is one.
    void TellTarget();

    const long m_nId;
    std::atomic<ICmdUpdateTarget*> m_pTarget{nullptr};
    mutable std::recursive_mutex m_stateLock;
    std::unique_ptr<CGCmdState> m_pState;
    std::atomic<std::int32_t> m_executeAt{INFINITE_TICK.GetValue()};
    std::atomic<bool> m_bUpdatePending{false};
    std::atomic<bool> m_bCanceled{false};
    CEvent m_finished{false, true};
    CEvent m_canceled{false, true};
};
