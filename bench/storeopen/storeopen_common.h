// What the store-open programs share: where the study and the private
// registry lie below the folder the runner names, the size of the series,
// and the lines that tell the runner their steps.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace NStoreOpen {

// The stored study (the folder that holds its DICOMDIR).
inline std::string StudyFolder(const std::string& base) { return base + "/STORED"; }
// LUMIVUE_ROOT of our program: its registry.
inline std::string RootFolder(const std::string& base) { return base + "/root"; }

// The images of the series.
inline constexpr int kImages = 500;

// With LV_STOREOPEN_PHASES set, "phase <name> <process CPU ns> <monotonic
// ns>" on standard output as a step ends, for compare.py --phases.
inline void Phase(const char* name) {
    static const bool wanted = std::getenv("LV_STOREOPEN_PHASES") != nullptr;
    if (!wanted) return;
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("phase %s %lld %lld\n", name, static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec,
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

} // namespace NStoreOpen
