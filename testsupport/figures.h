// Test support: the size of a load in a test. The unit suite runs a figure
// that keeps it quick; scripts/reliability.sh sets LV_FULL_FIGURES=1 to run
// the figure at which the behaviour was asked to hold.
#pragma once

#include <cstdlib>
#include <cstring>

namespace NTest {

inline int Figure(int unitSuite, int full) {
    const char* value = std::getenv("LV_FULL_FIGURES");
    return value && std::strcmp(value, "1") == 0 ? full : unitSuite;
}

} // namespace NTest
