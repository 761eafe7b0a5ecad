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

// A secondary-capture file that dump2dcm makes of the lines (the image
// pixel module and whatever else) and the raw pixel bytes; empty when
// dump2dcm fails.
inline std::string Dump2dcm(const CTempDir& dir, const std::string& name, const std::string& lines,
                            const std::string& pixels, const std::string& vr = "OW") {
    const std::string raw = dir / (name + ".raw");
    WriteFile(raw, pixels);
    const std::string dump = "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                             "(0008,0018) UI [1.2.826.0.1.3680043.2.1125.35.1]\n"
                             "(0008,0060) CS [OT]\n"
                             "(0020,000d) UI [1.2.826.0.1.3680043.2.1125.35.2]\n"
                             "(0020,000e) UI [1.2.826.0.1.3680043.2.1125.35.3]\n" +
                             lines + "(7fe0,0010) " + vr + " =" + raw + "\n";
    WriteFile(dir / (name + ".txt"), dump);
    const std::string path = dir / (name + ".dcm");
    return Run("dump2dcm +te '" + dir / (name + ".txt") + "' '" + path + "' 2>&1") == 0 ? path : std::string();
}

} // namespace NTest
