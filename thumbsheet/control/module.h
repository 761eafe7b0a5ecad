// The module's own count of live controls, which DllCanUnloadNow reads.
#pragma once

#include <atomic>

namespace NPIModule {
std::atomic<long>* Objects();
} // namespace NPIModule
