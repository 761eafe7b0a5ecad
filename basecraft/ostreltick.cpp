/*
 * Reads the platform tick count into a tick value and prints ticks as plain milliseconds.
 */
#include "basecraft/ostreltick.h"

#include "platform/tick.h"

#include <ostream>

COstrelTick COstrelTick::GetCurrent() { return COstrelTick(static_cast<std::uint32_t>(NPlat::GetTickCount())); }

std::wostream& operator<<(std::wostream& os, COstrelTick tick) { return os << tick.GetValue(); }
