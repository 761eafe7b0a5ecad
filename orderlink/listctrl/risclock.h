// IRisClock: the one clock a list controller and its commands read for every
// wait, back-off sleep, delayed command and time window, so that a test can
// run them in virtual time. CRRealClock is the clock of the running system.
#pragma once

#include "basecraft/ostreltick.h"
#include "basecraft/refobject.h"
#include "orderlink/listctrl/listctrlapi.h"

#include <functional>
#include <memory>

class CGCmd;
class CSyncObject;
class IInterruptable;

class LV_LISTCTRL_API IRisClock {
public:
    virtual ~IRisClock() = default;

    virtual COstrelTick Now() const = 0;
    // Sleeps on the calling thread; false when the thread was told to
    // terminate before the time had passed.
    virtual bool Sleep(COstrelTick span) = 0;
    // Makes a command due `delay` from now. A clock that does not drive the
    // command queue leaves it due at once; its DoExecute then waits in
    // WaitUntil.
    virtual void ScheduleCommand(CGCmd& command, COstrelTick delay) = 0;
    // Returns once the tick is reached, or with false as soon as `stop`
    // answers true.
    virtual bool WaitUntil(COstrelTick due, const std::function<bool()>& stop) = 0;
    // Whether the clock keeps a delayed command itself: then it calls `add`
    // once the delay has passed, instead of the caller queuing it now.
    virtual bool Hold(COstrelTick delay, std::function<void()> add) = 0;
    // Acquires the object within the time-out; false otherwise.
    virtual bool Lock(CSyncObject& object, COstrelTick timeout) = 0;
    // Calls target->Interrupt() once `delay` has passed, on a thread of the
    // clock's own; false when that cannot be arranged.
    virtual bool After(COstrelTick delay, ref_ptr<IInterruptable> target) = 0;
};

// The monotonic millisecond clock, the foundation's sleeps and locks, the
// command queue's due times and the time-out processor.
class LV_LISTCTRL_API CRRealClock : public IRisClock {
public:
    COstrelTick Now() const override;
    bool Sleep(COstrelTick span) override;
    void ScheduleCommand(CGCmd& command, COstrelTick delay) override;
    bool WaitUntil(COstrelTick due, const std::function<bool()>& stop) override;
    bool Hold(COstrelTick, std::function<void()>) override { return false; }
    bool Lock(CSyncObject& object, COstrelTick timeout) override;
    bool After(COstrelTick delay, ref_ptr<IInterruptable> target) override;

    // The process's one real clock.
    static std::shared_ptr<IRisClock> Shared();
};
