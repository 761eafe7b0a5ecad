// The benchmarks' study-level C-FIND of Orthanc through DCMTK's findscu.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace NBench {

// findscu's matches for one key at the study level of the node "ORTHANC" on
// the loopback port, counted from its response files when out is set (0
// otherwise); -1 when findscu fails.
inline int FindStudies(unsigned port, const std::string& key, const std::string& out = std::string()) {
    std::string command = "findscu -S -aec ORTHANC -k QueryRetrieveLevel=STUDY -k StudyInstanceUID -k " + key;
    if (!out.empty()) command += " -X -od " + out;
    command += " 127.0.0.1 " + std::to_string(port) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    if (out.empty()) return 0;
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

} // namespace NBench
