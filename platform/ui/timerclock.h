// The clock the windows' timers run on, which a test moves forward so that
// a timer of minutes falls due without waiting for it.
#pragma once

namespace NUi {

// Moves the timers' clock forward by ms milliseconds: every timer of the
// process that falls due within that time fires at the next pass of its
// thread's message loop, and later ones keep their intervals from then on.
void AdvanceTimerClock(long long ms);

} // namespace NUi
