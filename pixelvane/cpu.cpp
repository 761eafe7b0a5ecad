#include "pixelvane/cpu.h"

#include <atomic>

namespace NPixelVane {

namespace {
std::atomic<bool> g_allowed{true};
}

void AllowAvx2(bool allowed) { g_allowed.store(allowed, std::memory_order_relaxed); }

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has && g_allowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

} // namespace NPixelVane
