// Test support for data sets that travel in service blocks, checked with
// DCMTK: pydicom's sample files read as Part 10 files, and the data-set
// lines of a dcmdump listing.
#pragma once

#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace NTest {

inline const std::string kPydicomData = "/usr/lib/python3/dist-packages/pydicom/data/";

inline bool ReadPart10(const std::string& path, NDcm::CSet* set) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    return strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(set, 0xFFFFFFFF);
}

// The data set's lines of a dcmdump listing; empty when dcmdump fails.
// With messages given, they receive dcmdump's warnings and errors.
inline std::string DataSetLines(const std::string& command, std::string* messages = nullptr) {
    std::string out;
    if (Run(command + (messages ? " 2>&1" : " 2>/dev/null"), &out) != 0) return std::string();
    std::istringstream lines(out);
    std::string line, kept;
    bool inDataSet = false;
    while (std::getline(lines, line)) {
        if (line.size() > 2 && line[1] == ':' && line[2] == ' ' &&
            std::string("DIWEF").find(line[0]) != std::string::npos) {
            if (messages) *messages += line + "\n";
            continue;
        }
        if (line.rfind("# Dicom-Data-Set", 0) == 0) {
            inDataSet = true;
            std::getline(lines, line);
            continue;
        }
        if (inDataSet) kept += line + "\n";
    }
    return kept;
}

// The data set of a file as dcmdump lists it, without the trailing padding
// that storescu leaves out: what a transfer must keep.
inline std::string DataSetContent(const std::string& file) {
    std::istringstream lines(DataSetLines("dcmdump " + file));
    std::string line, kept;
    while (std::getline(lines, line))
        if (line.find("(fffc,fffc)") == std::string::npos) kept += line + "\n";
    return kept;
}

inline void Save(const std::string& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace NTest
