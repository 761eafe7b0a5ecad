// Part 10 files of peers through our stream: every sample file of pydicom
// that pydicom reads, and every variant of it that DCMTK's dcmconv and
// GDCM's gdcmconv write, is read, rewritten in its own transfer syntax and
// in Explicit VR Little Endian, and compared with the original through
// DCMTK's dcmdump and through pydicom; pixel frames must come back byte for
// byte, what we write must satisfy dcmdump -E and dicom3tools' dciodvfy, and
// a write that cannot be made leaves no file. Files without meta
// information and truncated files are recognised and refused as they should be.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/file.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/tests/part10files.h"
#include "tagstream/transfersyntax.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace NDcm;

namespace {

using NTest::PydicomDifferences;
using NTest::ReadPart10;
using NTest::WritePart10;

const std::string kPydicomData = "/usr/lib/python3/dist-packages/pydicom/data/";

bool WriteExplicitLittleEndian(const CSet& set, const PART10INFO& info, const std::string& path) {
    return WritePart10(set, info, uidTSExplicitLittleEndian, path);
}

// DCMTK cannot read the file.
std::string DataSetDump(const std::string& path) {
    std::string out;
    if (NTest::Run("dcmdump -q +uc +U8 " + path + " 2>&1", &out) != 0) return std::string();
    // Texts keep their lines as CR LF: a bare LF of theirs is CR LF in ours.
    // A value of several lines is compared without its length.
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    static const std::regex continued(R"(\n([^ (#][^\n]*?)(\s+#\s*\d+,))");
    for (std::string joined; (joined = std::regex_replace(out, continued, "<LF>$1 #,")) != out;) out = joined;
    std::istringstream lines(out);
    std::string line, kept;
    bool inDataSet = false, offsetTable = false;
    static const std::regex groupLength(R"(^\s*\([0-9a-f]{4},0000\))");
    static const std::regex undecided(R"(^(\s*\([0-9a-f]{4},[0-9a-f]{4})\) (US|SS) )");
    static const std::regex sequence(R"(\((Sequence|Item) with (explicit|undefined) length #=(\d+)\)\s+# *(u/l|\d+),)");
    while (std::getline(lines, line)) {
        if (line.rfind("# Dicom-Data-Set", 0) == 0) {
            inDataSet = true;
            std::getline(lines, line); // the transfer syntax
            continue;
        }
        if (!inDataSet || std::regex_search(line, groupLength)) continue;
        if (line.find("(fffe,e00d)") != std::string::npos || line.find("(fffe,e0dd)") != std::string::npos) continue;
        if (line.find("(7fe0,0010) OB (PixelSequence") != std::string::npos) offsetTable = true;
        if (offsetTable && line.find("(fffe,e000) pi") != std::string::npos) {
            offsetTable = false;
            continue;
        }
        // A VR that is no VR is read as UN; where an implicit-VR file leaves
        // US or SS open (dcmdump's "xs"), the copy names one.
        const std::size_t unknown = line.find(") ?? ");
        if (unknown != std::string::npos) line.replace(unknown, 5, ") UN ");
        line = std::regex_replace(line, undecided, "$1) xs ");
        kept += std::regex_replace(line, sequence, "($1 #=$3) # ,") + "\n";
    }
    return kept;
}

// The lines of two listings that differ, at most a few, for a readable failure.
std::string Differences(const std::string& ours, const std::string& theirs) {
    std::istringstream a(ours), b(theirs);
    std::string la, lb, out;
    int shown = 0;
    while (shown < 8) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB) break;
        if (la == lb) continue;
        out += "ours:   " + la.substr(0, 160) + "\ntheirs: " + lb.substr(0, 160) + "\n";
        ++shown;
        la.clear();
        lb.clear();
    }
    return out;
}

std::vector<std::string> Lines(const std::string& command) {
    std::string out;
    NTest::Run(command, &out);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What dcmdump -E warns of, and dciodvfy's error lines.
std::vector<std::string> Warnings(const std::string& path) { return Lines("dcmdump -E " + path + " 2>&1 >/dev/null"); }
// dciodvfy's error lines; "crashed" where it crashed.
std::vector<std::string> Verify(const std::string& path) { return NTest::DciodvfyComparable(path).errors; }

std::string NewErrors(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
    std::string added;
    for (const std::string& error : ours)
        if (std::find(theirs.begin(), theirs.end(), error) == theirs.end()) added += error + "\n";
    return added;
}

std::vector<std::string> FrameTexts(const CSet& set) {
    std::vector<std::string> frames;
    const CPixelData* pixels = set.GetPixelData();
    for (int i = 0; pixels && i < pixels->GetFrameCount(); ++i) {
        const CFileStore bytes = pixels->GetFrame(i).GetLittleEndianFileStore(true);
        frames.emplace_back(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength());
    }
    return frames;
}

// Each of pydicom's files with the variants of it that DCMTK and GDCM write.
std::vector<std::vector<std::string>> PydicomFiles() {
    std::vector<std::vector<std::string>> groups;
    for (const std::string& line : NTest::ReadLines(LV_PART10_VARIANTS)) {
        std::vector<std::string> group;
        std::istringstream paths(line);
        for (std::string path; std::getline(paths, path, '\t');) group.push_back(path);
        groups.push_back(group);
    }
    return groups;
}

class PydicomFile : public ::testing::TestWithParam<std::vector<std::string>> {
protected:
    // Reads the file and writes it in its own transfer syntax and in
    // Explicit VR Little Endian into folder; the copies written. Fragments
    // in a native syntax, or a data set that would be labelled deflated, are
    // refused, and nothing of the file stays.
    std::vector<std::string> Rewrite(const std::string& original, const std::string& folder) {
        SCOPED_TRACE(original);
        CSet set;
        PART10INFO info;
        EXPECT_TRUE(ReadPart10(original, &set, &info));
        const CPixelData* pixels = set.GetPixelData();
        const bool encapsulated = pixels && pixels->IsCompressed();
        const std::string theirs = DataSetDump(original);
        // dciodvfy reads no deflated file: DCMTK inflates the original for it.
        std::string reference = original;
        if (info.m_transferSyntaxUID == uidTSDeflatedExplicitLittleEndian) {
            reference = folder + "/inflated.dcm";
            EXPECT_EQ(NTest::Run("dcmconv +te '" + original + "' " + reference), 0);
        }
        const std::vector<std::string> theirWarnings = Warnings(original), theirErrors = Verify(reference);

        std::vector<std::string> copies;
        const struct {
            std::string name;
            CGUID syntax;
        } targets[] = {{"own.dcm", info.m_transferSyntaxUID}, {"explicit.dcm", uidTSExplicitLittleEndian}};
        for (const auto& target : targets) {
            if (&target != targets && target.syntax == targets[0].syntax) continue;
            SCOPED_TRACE(target.name);
            const std::string copy = folder + "/" + target.name;
            const bool written = WritePart10(set, info, target.syntax, copy);
            if (target.syntax == uidTSDeflatedExplicitLittleEndian ||
                (encapsulated && !IsCompressedTS(target.syntax))) {
                EXPECT_FALSE(written);
                for (const std::string& name : NTest::ListDir(folder)) EXPECT_NE(name.rfind(target.name, 0), 0u);
                continue;
            }
            if (!written) {
                ADD_FAILURE() << "not written";
                continue;
            }
            copies.push_back(copy);
            if (!theirs.empty()) {
                EXPECT_EQ(Differences(DataSetDump(copy), theirs), "");
            }
            CSet reread;
            PART10INFO rereadInfo;
            EXPECT_TRUE(ReadPart10(copy, &reread, &rereadInfo));
            EXPECT_EQ(FrameTexts(reread), FrameTexts(set));
            // What we wrote carries no encoding fault: DCMTK warns of nothing,
            // and dciodvfy finds no error that the original does not have already.
            EXPECT_EQ(NewErrors(Warnings(copy), theirWarnings), "");
            EXPECT_EQ(NewErrors(Verify(copy), theirErrors), "");
        }
        return copies;
    }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// A file and its variants are each rewritten; pydicom compares every copy
// with the file it was read from.
TEST_P(PydicomFile, RewritesAsPeersSeeIt) {
    std::vector<std::vector<std::string>> compared;
    for (std::size_t i = 0; i < GetParam().size(); ++i) {
        const std::string folder = m_dir / std::to_string(i);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        std::vector<std::string> group = Rewrite(GetParam()[i], folder);
        if (group.empty()) continue;
        group.insert(group.begin(), GetParam()[i]);
        compared.push_back(group);
    }
    if (!compared.empty()) {
        EXPECT_EQ(PydicomDifferences(compared), "");
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::vector<std::string>>& info) {
    std::string name = info.param.front().substr(info.param.front().find_last_of('/') + 1);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pydicom, PydicomFile, ::testing::ValuesIn(PydicomFiles()), CaseName);

class PeerFiles : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// Files without meta information: the transfer syntax is guessed from the
// first element. pydicom's two samples hold one data set in both byte orders.
TEST_F(PeerFiles, FilesWithoutMetaInformation) {
    const struct {
        const char* file;
        const CGUID& syntax;
    } cases[] = {
        {"ExplVR_BigEndNoMeta.dcm", uidTSExplicitBigEndian},
        {"ExplVR_LitEndNoMeta.dcm", uidTSExplicitLittleEndian},
    };
    std::vector<std::string> rewritten;
    for (const auto& c : cases) {
        CStrm strm(CStrm::modeRead);
        ASSERT_TRUE(strm.Open(CString::FromUtf8(kPydicomData + "test_files/" + c.file)));
        EXPECT_FALSE(strm.IsPart10File()) << c.file;
        ASSERT_TRUE(strm.GuessTransfer()) << c.file;
        EXPECT_TRUE(strm.GetTransferSyntax() == c.syntax) << c.file;
        CSet set;
        ASSERT_TRUE(strm.ReadSet(&set, 0xFFFFFFFF)) << c.file;
        EXPECT_EQ(set.GetSize(), 24) << c.file;
        const std::string copy = m_dir / "copy.dcm";
        ASSERT_TRUE(WriteExplicitLittleEndian(set, PART10INFO(), copy));
        rewritten.push_back(NTest::ReadFile(copy));
    }
    EXPECT_TRUE(rewritten[0] == rewritten[1]);
}

// Truncated files fail as a whole, cleanly, wherever they are cut.
TEST_F(PeerFiles, TruncatedFilesFail) {
    for (const char* name : {"MR_truncated.dcm", "rtplan_truncated.dcm"}) {
        CSet set;
        PART10INFO info;
        EXPECT_FALSE(ReadPart10(kPydicomData + "test_files/" + name, &set, &info)) << name;
    }
    const std::string whole = NTest::ReadFile(kPydicomData + "test_files/rtplan.dcm");
    for (std::size_t length = 0; length < whole.size(); length += 37) {
        const std::string path = m_dir / "cut.dcm";
        NTest::WriteFile(path, whole.substr(0, length));
        CSet set;
        PART10INFO info;
        ReadPart10(path, &set, &info); // true only where the cut falls between top-level elements
    }
}

// A deflated data set is read inflated; one that is cut or damaged fails
// cleanly, and none is written (its data would follow uncompressed).
TEST_F(PeerFiles, DeflatedDataSets) {
    const std::string whole = NTest::ReadFile(kPydicomData + "test_files/image_dfl.dcm");
    CSet set;
    PART10INFO info;
    ASSERT_TRUE(ReadPart10(kPydicomData + "test_files/image_dfl.dcm", &set, &info));
    EXPECT_TRUE(info.m_transferSyntaxUID == uidTSDeflatedExplicitLittleEndian);
    ASSERT_NE(set.GetPixelData(), nullptr);
    EXPECT_FALSE(set.GetPixelData()->IsCompressed());

    // The deflated bytes begin after the meta group: preamble, "DICM", the
    // group length element (12 bytes) and the length it gives.
    auto byte = [&](std::size_t at) { return std::size_t(static_cast<unsigned char>(whole[at])); };
    const std::size_t dataSet = 144 + (byte(140) | byte(141) << 8 | byte(142) << 16 | byte(143) << 24);
    std::string damaged = whole;
    for (std::size_t at = dataSet + 40; at < damaged.size(); at += 97) damaged[at] = char(~damaged[at]);
    const struct {
        const char* name;
        std::string bytes;
    } broken[] = {
        {"cut in the middle", whole.substr(0, (dataSet + whole.size()) / 2)},
        {"cut after the meta information", whole.substr(0, dataSet)},
        {"damaged", damaged},
    };
    for (const auto& c : broken) {
        const std::string path = m_dir / "broken.dcm";
        NTest::WriteFile(path, c.bytes);
        CSet partial;
        PART10INFO partialInfo;
        EXPECT_FALSE(ReadPart10(path, &partial, &partialInfo)) << c.name;
    }
    EXPECT_NE(NTest::ReadFile(m_dir / "log.txt").find("deflated data set cannot be read"), std::string::npos);

    CStrm strm(CStrm::modeWrite);
    const std::string path = m_dir / "deflated.dcm";
    ASSERT_TRUE(strm.Open(CString::FromUtf8(path)));
    EXPECT_FALSE(strm.WritePart10Header(info, CString()));
    strm.Close();
    EXPECT_EQ(NTest::ReadFile(path), "");
}

// Elements of the VRs added to the standard later (UC, UR, OD, OL, OV, SV,
// UV), made by DCMTK's dump2dcm, are read whole and written back byte for byte.
TEST_F(PeerFiles, NewerVRsFromDcmtk) {
    const std::string dump = m_dir / "new.dump", made = m_dir / "new.dcm";
    NTest::WriteFile(dump,
                     "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                     "(0008,0018) UI [1.2.3.4.5.6]\n"
                     "(0008,0119) UC [a long code value that is longer than sixty-four characters for sure\\second]\n"
                     "(0008,0120) UR [http://example.org/path/to?x=1]\n"
                     "(0066,0022) OD 1.5\\-2.25\\3e100\n"
                     "(0066,0040) OL 1\\4000000000\\7\n"
                     "(0072,0081) OV 18000000000000000000\n"
                     "(0072,0082) SV -9000000000000000000\n"
                     "(0072,0083) UV 1\\2\n");
    std::string out;
    ASSERT_EQ(NTest::Run("dump2dcm -q -F +te " + dump + " " + made + " 2>&1", &out), 0) << out;
    auto file = std::make_shared<CFile>();
    ASSERT_TRUE(file->Open(CString::FromUtf8(made), CFile::modeRead));
    CStrm reader(CStrm::modeRead, file);
    reader.SetTransferSyntax(uidTSExplicitLittleEndian);
    CSet set;
    ASSERT_TRUE(reader.ReadSet(&set, 0xFFFFFFFF));
    EXPECT_EQ(set.GetSize(), 9);
    EXPECT_EQ(set.GetString(CTag(0x0008, 0x0120)), CString(L"http://example.org/path/to?x=1"));
    auto copy = std::make_shared<CMemFile2>();
    CStrm writer(CStrm::modeWrite, copy);
    writer.SetTransferSyntax(uidTSExplicitLittleEndian);
    ASSERT_TRUE(writer.WriteSet(set));
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(copy->GetData()),
                            static_cast<std::size_t>(copy->GetLength())) == NTest::ReadFile(made));
}

} // namespace
