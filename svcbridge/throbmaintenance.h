// CSThrobMaintenance: the base of a service program's maintenance worker, a
// thread that runs one maintenance step a short time after it starts, then
// at each configured time of day ("CheckTimes", hours:minutes) and at once
// whenever it is woken. The derived class says whether there is anything to
// maintain and what a step does. The clock and the waits come from an
// IMaintenanceClock, the system's own unless one is given.
#pragma once

#include "basecraft/throb.h"
#include "platform/oledatetime.h"
#include "platform/syncobjects.h"
#include "platform/types.h"

#include <vector>

class CGKey;

class IMaintenanceClock {
public:
    virtual ~IMaintenanceClock() = default;
    // The local date and time, in whole seconds.
    virtual COleDateTime Now() = 0;
    // Waits for the event, at most that long, ending early when the calling
    // thread is told to stop: WAIT_OBJECT_0 when the event came, else WAIT_TIMEOUT.
    virtual DWORD Wait(HANDLE event, DWORD milliseconds) = 0;
    // A pause that nothing ends early.
    virtual void Pause(DWORD milliseconds) = 0;
};

class CSThrobMaintenance : public CGThrob {
public:
    // clock: null for the system's; otherwise it must outlive the thread.
    CSThrobMaintenance(const CString& name, const CString& prefix, IMaintenanceClock* clock = nullptr);
    ~CSThrobMaintenance() override;

    // The thread stops waiting and runs a step at once.
    void Wakeup() const;
    // The next moment each valid entry of "CheckTimes" is due, in their order.
    const std::vector<COleDateTime>& GetCheckTimes() const { return m_checkTimes; }

protected:
    // Reads "CheckTimes" (missing: false, the thread does not start) and
    // "CheckAfterTimeSpan" (seconds before the first step, default 16, 0
    // turns maintenance off), then asks InitMaintenance.
    bool Init(const CGKey* key) override;
    // 0 at once when there is nothing to maintain; else 1 when told to stop.
    int Main() override;

    // The derived class's own criteria from the key: whether there is anything to maintain.
    virtual bool InitMaintenance(const CGKey* key) = 0;
    // One maintenance step.
    virtual void DoMaintenance() = 0;

    // The wait until the nearest check time, at most a day and never
    // negative; check times passed are moved on by a day.
    DWORD NextWait();

private:
    IMaintenanceClock& m_clock;
    std::vector<COleDateTime> m_checkTimes;
    DWORD m_initialDelay = 0;
    bool m_enabled = false;
    mutable CEvent m_wake{false, true};
};
