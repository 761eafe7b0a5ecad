// Test support for the object model's file tests: pydicom's sample files,
// dcmdump's view of a file's data set, and files cut or joined.
#pragma once

#include "testsupport/tempdir.h"

#include <string>

namespace NTest {

inline const std::string kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// dcmdump's listing of the data set, values whole, without the meta
// information and the file's own header lines.
inline std::string DataSetDump(const std::string& path) {
    std::string out;
    if (Run("dcmdump -q +L +U8 '" + path + "' 2>&1", &out) != 0) return "dcmdump failed: " + out;
    std::string kept;
    for (const std::string& line : NonEmptyLines(out))
        if (line[0] != '#' && line.rfind("(0002,", 0) != 0) kept += line + "\n";
    return kept;
}

// The first count bytes of a file.
inline void WriteCut(const std::string& from, std::size_t count, const std::string& to) {
    WriteFile(to, ReadFile(from).substr(0, count));
}

} // namespace NTest
