// Test support for the Part 10 peer tests: files read and written whole
// through our stream, and pydicom's verdict on copies of files.
#pragma once

#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/tempdir.h"

#include <string>
#include <vector>

namespace NTest {

inline bool ReadPart10(const std::string& path, NDcm::CSet* set, NDcm::PART10INFO* info) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    return strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(info, nullptr) && strm.ReadSet(set, 0xFFFFFFFF);
}

// The set with the meta information of info, in the transfer syntax.
inline bool WritePart10(const NDcm::CSet& set, NDcm::PART10INFO info, const CGUID& transferSyntax,
                        const std::string& path) {
    NDcm::CStrm strm(NDcm::CStrm::modeWrite);
    if (!strm.Open(CString::FromUtf8(path))) return false;
    info.m_transferSyntaxUID = transferSyntax;
    return strm.WritePart10Header(info, CString()) && strm.WriteSet(set);
}

// What pydicom sees differently in copies than in their originals (the
// output of tests/pydicom_compare.py); empty when nothing. Each group is an
// original followed by its copies.
inline std::string PydicomDifferences(const std::vector<std::vector<std::string>>& groups) {
    std::string command = LV_PYDICOM_COMPARE;
    for (const auto& group : groups) {
        if (&group != &groups.front()) command += " --";
        for (const std::string& path : group) command += " '" + path + "'";
    }
    std::string out;
    const int status = Run(command + " 2>&1", &out);
    return status == 0 ? std::string() : out + "(status " + std::to_string(status) + ")";
}

} // namespace NTest
