// Test support: the resident set of the test's own process, from /proc.
#pragma once

#include <fstream>
#include <string>

namespace NTest {

// VmRSS in KiB; -1 when /proc does not tell it.
inline long ResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

} // namespace NTest
