/*
 * Reads CLOCK_MONOTONIC and scales it to milliseconds or nanoseconds.
 */
#include "platform/tick.h"

#include <ctime>

namespace NPlat {

DWORD GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms =
        static_cast<unsigned long long>(ts.tv_sec) * 1000ULL + static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL;
    // Keeps the low 32 bits: wraps after 4294967296 ms, about 49.7 days.
    return static_cast<DWORD>(ms);
}

long long MonotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

} // namespace NPlat
