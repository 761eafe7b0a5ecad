// Test support for the definition files: a private application data folder
// with the test's own files, the process-wide tables forgotten before and
// after each test, and the log captured; Part 10 files of peers read whole.
#pragma once

#include "basecraft/userinfo.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/servicetable.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/validator.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace NTest {

// The tags as numbers, for comparisons that print readably.
inline std::vector<unsigned int> TagValues(const RG<NDcm::CTag>& tags) {
    std::vector<unsigned int> out;
    for (NDcm::CTag tag : tags) out.push_back(tag.GetValue());
    return out;
}

// Reads a Part 10 file whole, through our reader.
inline bool ReadPart10(const std::string& path, NDcm::CSet* set) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    return strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(set, 0xFFFFFFFF);
}

// The "source" line by which a table stands in for the XML file of these
// bytes: FNV-1a (64 bits) over them as little-endian words, the last padded
// with zeros, and then over their count, as the generator writes it.
inline std::string TableSource(const std::string& xml) {
    std::string padded = xml;
    padded.resize((xml.size() + 7) / 8 * 8, '\0');
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (std::size_t at = 0; at < padded.size(); at += 8) {
        std::uint64_t word = 0;
        for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(padded[at + i]);
        hash = (hash ^ word) * 0x100000001B3ULL;
    }
    hash = (hash ^ xml.size()) * 0x100000001B3ULL;
    char source[32];
    std::snprintf(source, sizeof source, "source\t%016llx", static_cast<unsigned long long>(hash));
    return source;
}

// Forgets the process-wide definition tables, so that the next use loads
// the files again.
inline void ForgetDefinitions() {
    NDcm::ResetServiceTables();
    NDcmValidator::ResetIodModel();
    NDcm::CDicomDirRecordType::Reset();
}

class CDefinitionFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = NGUserInfo::GetApplicationDataURL();
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_dir.Path()));
        ForgetDefinitions();
    }
    void TearDown() override {
        NGUserInfo::SetApplicationDataURL(m_previous);
        ForgetDefinitions();
    }
    // Writes a definition file: the root element with its namespace around body.
    void Write(const std::string& file, const std::string& root, const std::string& ns, const std::string& body) {
        WriteFile(m_dir / file, "<?xml version='1.0'?>\n<" + root + " xmlns:" + root.substr(0, root.find(':')) + "='" +
                                    ns + "'>\n" + body + "\n</" + root + ">\n");
    }

    CTempDir m_dir;
    CLogCapture m_log{m_dir / "log.txt"};
    CString m_previous;
};

} // namespace NTest
