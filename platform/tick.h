// The monotonic clock: a millisecond tick that wraps at 32 bits, and nanoseconds.
#pragma once

#include "platform/types.h"

namespace NPlat {

DWORD GetTickCount();
// The monotonic clock in nanoseconds since a point fixed at boot; it never
// goes backwards, whatever is done to the wall clock.
long long MonotonicNanoseconds();

} // namespace NPlat
