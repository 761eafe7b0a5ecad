// The time-out processor: interrupts work that runs too long. A caller arms
// a time-out for an object that can be interrupted before it starts work
// that may hang, and disarms it when the work ends in time; otherwise the
// processor's thread calls the object's Interrupt() when the time is up.
// One process-wide command processor whose commands are due when their
// time-outs expire, so its thread sleeps until the earliest one. It stops at
// the application's pre-exit message, so that nothing is interrupted while
// the application shuts down.
#pragma once

#include "basecraft/appmessages.h"
#include "basecraft/cmdprocessor/cmdprocessor.h"
#include "basecraft/terminatemgr.h"
#include "platform/syncobjects.h"

#include <memory>

class IInterruptable : public CRefObject {
public:
    // Called on the processor's thread while the work runs on another; true
    // when the work was interrupted.
    virtual bool Interrupt() = 0;
};

// An armed time-out: due at its expiry; its work interrupts the target and
// succeeds when the target says it was interrupted.
class CGCmdInterrupt : public CGCmd {
public:
    CGCmdInterrupt(ref_ptr<IInterruptable> target, COstrelTick expiry);
    IInterruptable* GetTarget() const { return m_pTarget.get(); }

protected:
    bool DoExecute() override;

private:
    ref_ptr<IInterruptable> m_pTarget;
};

class CGCmdProcTimeout : public CGCmdProcessor, public TIObserver<CGMsgPreExit>, public CGTerminateable {
public:
    // Made by the first call, from any thread.
    static CGCmdProcTimeout* Instance();
    ~CGCmdProcTimeout() override;

    // Arms a time-out that expires the given milliseconds from now; its id,
    // or -1 when it could not be armed.
    long AddTimeout(ref_ptr<IInterruptable> target, COstrelTick timeout);
    // Disarms it; false when no armed time-out has the id (it has fired or
    // was disarmed). One whose Interrupt() runs is marked canceled only.
    bool CancelTimeout(long id);

    // Stops the thread; armed time-outs stay and fire once a later
    // AddTimeout has started the thread again.
    void OnNotify(const CGMsgPreExit& message) override;
    // At exit, as the pre-exit message does.
    void Terminate() override;

protected:
    using CGCmdProcessor::OnNotify;

private:
    struct CInstanceEnd;
    CGCmdProcTimeout();

    static std::unique_ptr<CGCmdProcTimeout> s_qtype;
    static CCriticalSection s_sect;
};
