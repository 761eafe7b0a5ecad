#include "orderlink/listctrl/risclock.h"

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/lockswait.h"
#include "basecraft/timeoutprocessor.h"
#include "platform/syncobjects.h"

#include <algorithm>

COstrelTick CRRealClock::Now() const { return COstrelTick::GetCurrent(); }

bool CRRealClock::Sleep(COstrelTick span) { return VestralSleep(span); }

void CRRealClock::ScheduleCommand(CGCmd& command, COstrelTick delay) {
    command.SetExecutionTime(delay.IsInfinite() ? INFINITE_TICK : Now() + delay);
}

bool CRRealClock::WaitUntil(COstrelTick due, const std::function<bool()>& stop) {
    // The queue made the command due already; this only covers a clock
    // read a moment early.
    while (Now() < due) {
        if (stop && stop()) return false;
        const COstrelTick left = due - Now();
        if (!VestralSleep(std::min<std::int32_t>(left.GetValue(), 50))) return false;
    }
    return !(stop && stop());
}

bool CRRealClock::Lock(CSyncObject& object, COstrelTick timeout) { return object.Lock(timeout.ToWaitTime()); }

bool CRRealClock::After(COstrelTick delay, ref_ptr<IInterruptable> target) {
    CGCmdProcTimeout* processor = CGCmdProcTimeout::Instance();
    return processor && processor->AddTimeout(std::move(target), delay) != -1;
}

std::shared_ptr<IRisClock> CRRealClock::Shared() {
    static const std::shared_ptr<IRisClock> s_clock = std::make_shared<CRRealClock>();
    return s_clock;
}
