// COstrelTick: a time span or tick in milliseconds; INFINITE_TICK waits forever.
#pragma once

#include <cstdint>

using COstrelTick = std::int32_t;
constexpr COstrelTick INFINITE_TICK = 2147483647;
