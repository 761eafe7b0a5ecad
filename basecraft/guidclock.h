// NGUidClock: the wall clock under the UID generator's time stamps, which
// tests replace to see the stamps survive a clock that is stepped back.
#pragma once

#include "platform/types.h"

namespace NGUidClock {

// The UTC time in FILETIME units (100 ns since 1601-01-01).
using WallClock = ULONGLONG (*)();

// Null restores the system clock; returns the clock used before.
WallClock SetWallClock(WallClock clock);

} // namespace NGUidClock
