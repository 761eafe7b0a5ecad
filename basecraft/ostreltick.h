// COstrelTick: a time span or a tick of the millisecond clock, in signed 32
// bits. INFINITE_TICK (2147483647) means without limit. Ticks wrap at 32
// bits, so they are added, subtracted and compared by their wrapping
// difference: a later tick compares greater even across the wrap, as long
// as the two lie less than 24.8 days apart.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <iosfwd>

class COstrelTick {
public:
    constexpr COstrelTick() = default;
    constexpr COstrelTick(std::int32_t milliseconds) : m_ms(milliseconds) {}
    // A count of the unsigned 32-bit clock or an OS time-out: all ones
    // (INFINITE, or a clock that happens to read so) becomes infinite.
    constexpr COstrelTick(std::uint32_t count)
        : m_ms(count == 0xFFFFFFFFu ? kInfinite : static_cast<std::int32_t>(count)) {}

    // The current tick of the monotonic millisecond clock.
    static COstrelTick GetCurrent();

    constexpr std::int32_t GetValue() const { return m_ms; }
    constexpr bool IsInfinite() const { return m_ms == kInfinite; }
    // The time-out for an OS wait: INFINITE for the infinite span, 0 for
    // a span that has already run out.
    constexpr DWORD ToWaitTime() const { return IsInfinite() ? 0xFFFFFFFFu : m_ms < 0 ? 0u : static_cast<DWORD>(m_ms); }
    // The time passed since this tick.
    COstrelTick Elapsed() const { return GetCurrent() - *this; }

    constexpr COstrelTick& operator+=(COstrelTick span) { return *this = *this + span; }
    constexpr COstrelTick& operator-=(COstrelTick span) { return *this = *this - span; }

    friend constexpr COstrelTick operator+(COstrelTick a, COstrelTick b) {
        return COstrelTick(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(a.m_ms) + static_cast<std::uint32_t>(b.m_ms)));
    }
    friend constexpr COstrelTick operator-(COstrelTick a, COstrelTick b) {
        return COstrelTick(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(a.m_ms) - static_cast<std::uint32_t>(b.m_ms)));
    }
    friend constexpr bool operator==(COstrelTick a, COstrelTick b) { return a.m_ms == b.m_ms; }
    friend constexpr bool operator<(COstrelTick a, COstrelTick b) { return (a - b).m_ms < 0; }
    friend constexpr bool operator>(COstrelTick a, COstrelTick b) { return b < a; }
    friend constexpr bool operator<=(COstrelTick a, COstrelTick b) { return !(b < a); }
    friend constexpr bool operator>=(COstrelTick a, COstrelTick b) { return !(a < b); }

private:
    static constexpr std::int32_t kInfinite = 2147483647;
    std::int32_t m_ms = 0;
};

constexpr COstrelTick INFINITE_TICK{std::int32_t{2147483647}};

// The number of milliseconds.
std::wostream& operator<<(std::wostream& os, COstrelTick tick);
