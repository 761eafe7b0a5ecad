// A monotonic millisecond tick that wraps at 32 bits.
#pragma once

#include "platform/types.h"

namespace NPlat {

DWORD GetTickCount();

} // namespace NPlat
