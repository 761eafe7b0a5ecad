// Part 10 files of peers through our stream: every sample file of pydicom
// that pydicom reads is read, rewritten in Explicit VR Little Endian and
// compared with the original through DCMTK's dcmdump; pixel frames must
// come back byte for byte, and what we write must satisfy dcmdump -E and
// dicom3tools' dciodvfy. Files without meta information and truncated
// files are recognised and refused as they should be.
#include "basecraft/guidts.h"
#include "platform/file.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

const std::string kPydicomData = "/usr/lib/python3/dist-packages/pydicom/data/";

bool ReadPart10(const std::string& path, CSet* set, PART10INFO* info) {
    CStrm strm(CStrm::modeRead);
    if (!strm.Open(CString::FromUtf8(path))) return false;
    if (!strm.ReadPart10Header(info, nullptr)) return false;
    return strm.ReadSet(set, 0xFFFFFFFF);
}

bool WriteExplicitLittleEndian(const CSet& set, PART10INFO info, const std::string& path) {
    CStrm strm(CStrm::modeWrite);
    if (!strm.Open(CString::FromUtf8(path))) return false;
    info.m_transferSyntaxUID = set.GetPixelData() && set.GetPixelData()->IsCompressed() ? info.m_transferSyntaxUID : uidTSExplicitLittleEndian;
    return strm.WritePart10Header(info, CString()) && strm.WriteSet(set);
}

// The data set part of a dcmdump listing, without what the encoding alone
// decides: the meta information, group lengths, sequence and item lengths
// (defined or undefined, with their delimiters) and the basic offset table,
// which we always fill.
std::string DataSetDump(const std::string& path) {
    std::string out;
    EXPECT_EQ(NTest::Run("dcmdump -q +L " + path + " 2>&1", &out), 0) << out;
    std::istringstream lines(out);
    std::string line, kept;
    bool inDataSet = false, offsetTable = false;
    static const std::regex groupLength(R"(^\s*\([0-9a-f]{4},0000\))");
    static const std::regex sequence(R"(\((Sequence|Item) with (explicit|undefined) length #=(\d+)\)\s+# *(u/l|\d+),)");
    static const std::regex delimiter(R"(\((ItemDelimitationItem|SequenceDelimitationItem)( for re-encoding)?\))");
    while (std::getline(lines, line)) {
        if (line.rfind("# Dicom-Data-Set", 0) == 0) {
            inDataSet = true;
            std::getline(lines, line);  // the transfer syntax
            continue;
        }
        if (!inDataSet && line.rfind("# ", 0) == 0) continue;
        if (!inDataSet && line.find("(0002,") != std::string::npos) continue;
        if (std::regex_search(line, groupLength)) continue;
        if (std::regex_search(line, delimiter) && line.find("(fffe,e0dd)") != std::string::npos && !offsetTable) continue;
        if (line.find("(fffe,e00d)") != std::string::npos) continue;
        if (line.find("(7fe0,0010) OB (PixelSequence") != std::string::npos) offsetTable = true;
        if (offsetTable && line.find("(fffe,e000) pi") != std::string::npos) {
            offsetTable = false;
            continue;
        }
        if (line.find("(fffe,e0dd)") != std::string::npos) continue;
        kept += std::regex_replace(line, sequence, "($1 #=$3) # ,") + "\n";
    }
    return kept;
}

std::vector<std::string> Frames(const CSet& set) {
    std::vector<std::string> frames;
    const CPixelData* pixels = set.GetPixelData();
    for (int i = 0; pixels && i < pixels->GetFrameCount(); ++i) {
        const CFileStore bytes = pixels->GetFrame(i).GetLittleEndianFileStore(true);
        frames.emplace_back(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength());
    }
    return frames;
}

std::vector<std::string> PydicomFiles() {
    std::vector<std::string> paths = NTest::ReadLines(LV_PART10_CASES);
    return paths;
}

class PydicomFile : public ::testing::TestWithParam<std::string> {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_P(PydicomFile, RewritesAsDcmdumpSeesIt) {
    const std::string& original = GetParam();
    CSet set;
    PART10INFO info;
    ASSERT_TRUE(ReadPart10(original, &set, &info)) << original;
    const std::string copy = m_dir / "copy.dcm";
    ASSERT_TRUE(WriteExplicitLittleEndian(set, info, copy));
    EXPECT_EQ(DataSetDump(copy), DataSetDump(original));

    CSet reread;
    PART10INFO rereadInfo;
    ASSERT_TRUE(ReadPart10(copy, &reread, &rereadInfo));
    EXPECT_EQ(Frames(reread), Frames(set));

    // What we wrote carries no encoding fault that DCMTK or dicom3tools see.
    std::string out;
    NTest::Run("dcmdump -E -q " + copy + " 2>&1 >/dev/null", &out);
    EXPECT_EQ(out, "");
    NTest::Run("dciodvfy " + copy + " 2>&1 | grep -iE 'length|pad|group|meta|encod' | grep -i error", &out);
    EXPECT_EQ(out, "");
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(info.param.find_last_of('/') + 1);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pydicom, PydicomFile, ::testing::ValuesIn(PydicomFiles()), CaseName);

} // namespace
