// Reading DICOMDIR files: pydicom's samples give the tree pydicom's FileSet
// lists, whatever their encoding, record order or missing offsets; broken
// and circular links end with their messages and leave the rest of the
// tree; records of unknown types stay as UNKNOWN; a long directory, read
// on several threads, gives what a read of one record after the other
// gives; and the tree is searched and changed through the model.
#include "dicomdirfixture.h"
#include "tagstream/sequence.h"

#include <algorithm>
#include <filesystem>

using namespace NDcm;
using NTest::kDicomDirSamples;
using NTest::kNone;
using NTest::kNowhere;
using NTest::kOmitted;
using NTest::SRecord;

namespace {

class DicomDirRead : public NTest::CDicomDirTest {
protected:
    // Reads a DICOMDIR of the given bytes from the test's folder.
    bool ReadBytes(const std::string& bytes, CDicomDir* dir) {
        NTest::WriteFile(Index(), bytes);
        dir->SetDirRoot(Root());
        return dir->Read();
    }
    bool ReadSample(const std::string& sample, CDicomDir* dir) {
        return ReadBytes(NTest::ReadFile(kDicomDirSamples + sample), dir);
    }
};

std::vector<std::string> Lines(std::initializer_list<const char*> lines) { return {lines.begin(), lines.end()}; }

} // namespace

// Each sample gives the records, their types, keys, file IDs and order that
// pydicom's FileSet gives: little and big endian, implicit VR, records in
// another order than the tree's, and leaves without their zero offsets
// whose last item claims more bytes than the file holds.
TEST_F(DicomDirRead, PydicomSamplesGivePydicomsTree) {
    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& fields : NTest::PydicomCases("tree"))
        expected[fields.at(0)].push_back(fields.at(1) + " " + fields.at(2) + " " + fields.at(3) + " " + fields.at(4));
    ASSERT_EQ(expected.size(), 6u);
    for (const auto& [sample, tree] : expected) {
        CDicomDir dir;
        ASSERT_TRUE(ReadSample(sample, &dir)) << sample;
        EXPECT_EQ(NTest::Tree(*dir.GetRootNode()), tree) << sample;
        EXPECT_FALSE(dir.HasUnknownRecords()) << sample;
        EXPECT_TRUE(dir.GetPart10Info().m_sopClassUID == CGUID(L"1.2.840.10008.1.3.10")) << sample;
    }
    EXPECT_EQ(m_log.Logged(13310).size(), 1u) << "the last item of -nooffset runs past the file";
    // The leaves of -nooffset lack their zero links, which is no loop.
    EXPECT_EQ(m_log.Logged(12886), std::vector<std::string>{});
    EXPECT_EQ(m_log.Logged(12887), std::vector<std::string>{});
    EXPECT_TRUE(m_log.Logged(10432).empty() && m_log.Logged(10433).empty());

    CDicomDir dir;
    ASSERT_TRUE(ReadSample("DICOMDIR", &dir));
    EXPECT_EQ(dir.GetFileSetID(), L"PYDICOM_TEST");
    EXPECT_TRUE(dir.GetUIDImplementation() == CGUID(L"1.2.276.0.7230010.3.0.3.6.0"));
    // Links are gone from the records once they are followed.
    const CDicomDir::CNode* patient = dir.GetRootNode()->GetChild(0);
    EXPECT_EQ(patient->GetSet().FindValue(CTag(0x0004, 0x1400)), nullptr);
    EXPECT_EQ(patient->GetSet().FindValue(CTag(0x0004, 0x1420)), nullptr);
    EXPECT_EQ(patient->GetOffset(), 396u);
}

// The Part 10 reader takes an item that runs past the end of its sequence
// and of the data for what the data holds, with a warning; an item cut
// inside an element is still refused.
TEST_F(DicomDirRead, ItemRunningPastTheEndOfTheData) {
    const std::string whole = NTest::ReadFile(kDicomDirSamples + "DICOMDIR-nooffset");
    for (std::size_t cut : {0, 10}) {
        NTest::WriteFile(Index(), whole.substr(0, whole.size() - cut));
        CStrm strm(CStrm::modeRead);
        PART10INFO info;
        CSet set;
        ASSERT_TRUE(strm.Open(CString::FromUtf8(Index())) && strm.ReadPart10Header(&info, nullptr));
        EXPECT_EQ(strm.ReadSet(&set, 0xFFFFFFFF), cut == 0) << cut;
        if (cut) continue;
        const CSequence* records = set.GetSequence(CTag(0x0004, 0x1220));
        ASSERT_NE(records, nullptr);
        ASSERT_EQ(records->GetSize(), 52);
        EXPECT_EQ(records->GetAt(51).GetSize(), 8);
        EXPECT_EQ(m_log.Logged(13310).size(), 1u);
    }
    // Trailing zeros after the records end them as the end of the data does.
    NTest::WriteFile(Index(), NTest::ReadFile(kDicomDirSamples + "DICOMDIR") + std::string(6, '\0'));
    CDicomDir dir(Root());
    EXPECT_TRUE(dir.Read());
}

// Records whose type is not known stay in the tree as UNKNOWN, with their
// subtrees, but lists and the type flag tell them apart.
TEST_F(DicomDirRead, UnknownRecordTypes) {
    // pydicom's sample names its patients UNKNOWN; its root directory
    // starts at an image record, so that they are not reached.
    CDicomDir sample;
    ASSERT_TRUE(ReadSample("DICOMDIR-nopatient", &sample));
    EXPECT_TRUE(sample.HasUnknownRecords());
    EXPECT_EQ(m_log.Logged(10430), (std::vector<std::string>{"offset 976: missing or unknown record type: UNKNOWN",
                                                             "offset 3126: missing or unknown record type: UNKNOWN"}));
    EXPECT_EQ(NTest::Tree(*sample.GetRootNode()),
              Lines({"0 IMAGE 1.3.6.1.4.1.5962.1.1.0.0.0.1196527414.5534.0.11 77654033\\CR1\\6154"}));

    CDicomDir dir;
    ASSERT_TRUE(ReadBytes(
        NTest::LayOut({{"PRIVATE THING", "", 2, 1}, {"STUDY", "1.1"}, {"", "", 3}, {"PATIENT", "P1"}}), &dir));
    EXPECT_TRUE(dir.HasUnknownRecords());
    EXPECT_EQ(m_log.Logged(10430).size(), 4u);
    const CDicomDir::CNode* root = dir.GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 3);
    EXPECT_EQ(&root->GetChild(0)->GetRecordType(), &CDicomDirRecordType::GetInstanceUnknown());
    RG<const CDicomDir::CNode*> listed;
    dir.GetChildNodes(&listed, nullptr, nullptr);
    EXPECT_EQ(listed.Vector(), std::vector<const CDicomDir::CNode*>{root->GetChild(2)});
    dir.GetChildNodes(&listed, nullptr, &CDicomDirRecordType::GetInstanceUnknown());
    EXPECT_EQ(listed.GetSize(), 2);
    // The study below an unknown record is still found.
    EXPECT_EQ(dir.FindStudyNode(CGUID(L"1.1")), root->GetChild(0)->GetChild(0));
}

// Broken links: each ends its chain with its message, and what could be
// linked stays. Records: P patient, S study, E series, I images.
TEST_F(DicomDirRead, BrokenLinks) {
    const struct {
        const char* name;
        std::vector<SRecord> records;
        int id; // the message the fault gives
        std::vector<std::string> tree;
    } cases[] = {
        {"an unused record keeps its place but not its children",
         {{"PATIENT", "P1", 2, 1}, {"STUDY", "1.1"}, {"PATIENT", "P2", kNone, 3, 0}, {"STUDY", "1.2"}},
         0,
         Lines({"0 PATIENT P1 ", "1 STUDY 1.1 ", "0 PATIENT P2 "})},
        {"a sibling that links back to an earlier one",
         {{"PATIENT", "P1", kNone, 1}, {"STUDY", "1.1", kNone, 2}, {"SERIES", "1.1.1", 3}, {"SERIES", "1.1.2", 2}},
         12887,
         Lines({"0 PATIENT P1 ", "1 STUDY 1.1 ", "2 SERIES 1.1.1 ", "2 SERIES 1.1.2 "})},
        {"two patients point at one study",
         {{"PATIENT", "P1", 2, 1}, {"STUDY", "1.1"}, {"PATIENT", "P2", kNone, 1}},
         10433,
         Lines({"0 PATIENT P1 ", "1 STUDY 1.1 ", "0 PATIENT P2 "})},
        {"a next offset at no item",
         {{"PATIENT", "P1", kNone, 1}, {"STUDY", "1.1", kNowhere}, {"STUDY", "1.2"}},
         10432,
         Lines({"0 PATIENT P1 ", "1 STUDY 1.1 "})},
        {"a child that links back to its parent",
         {{"PATIENT", "P1", kNone, 1}, {"STUDY", "1.1", kNone, 0}},
         12886,
         Lines({"0 PATIENT P1 ", "1 STUDY 1.1 "})},
        {"a record without its lower-level offset has no children",
         {{"PATIENT", "P1", kNone, kOmitted}, {"STUDY", "1.1"}},
         0,
         Lines({"0 PATIENT P1 "})},
        {"a record without its next offset is the last",
         {{"PATIENT", "P1", kOmitted}, {"PATIENT", "P2"}},
         0,
         Lines({"0 PATIENT P1 "})},
        {"a record without its in-use flag links no children",
         {{"PATIENT", "P1", kNone, 1, kOmitted}, {"STUDY", "1.1"}},
         0,
         Lines({"0 PATIENT P1 "})},
    };
    for (const auto& c : cases) {
        NTest::CTempDir logDir;
        NTest::CLogCapture log(logDir / "log.txt");
        CDicomDir dir;
        EXPECT_TRUE(ReadBytes(NTest::LayOut(c.records), &dir)) << c.name;
        EXPECT_EQ(NTest::Tree(*dir.GetRootNode()), c.tree) << c.name;
        if (c.id) {
            EXPECT_EQ(log.Logged(c.id).size(), 1u) << c.name;
        }
        // Only a loop is reported as one.
        for (const int loop : {12886, 12887})
            if (loop != c.id) {
                EXPECT_EQ(log.Logged(loop), std::vector<std::string>{}) << c.name;
            }
    }

    // The offset named is that of the record that held the link.
    NTest::CTempDir logDir;
    NTest::CLogCapture log(logDir / "log.txt");
    const std::string bytes =
        NTest::LayOut({{"PATIENT", "P1", kNone, 1}, {"STUDY", "1.1", 2}, {"STUDY", "1.2", kNowhere}});
    CDicomDir dir;
    ASSERT_TRUE(ReadBytes(bytes, &dir));
    const auto* first = dir.GetRootNode()->GetChild(0)->GetChild(0);
    const auto* second = dir.GetRootNode()->GetChild(0)->GetChild(1);
    EXPECT_EQ(log.Logged(10432), std::vector<std::string>{"offset " + std::to_string(second->GetOffset()) +
                                                          ": lower level/next entry with offset 524272 not found"});
    EXPECT_NE(first->GetOffset(), second->GetOffset());
}

// Records nested without end are linked to a depth that no file set needs.
TEST_F(DicomDirRead, RecordsNestedWithoutEnd) {
    std::vector<SRecord> chain;
    for (int i = 0; i < 200; ++i) chain.push_back({"PRIVATE THING", "", kNone, i + 1 < 200 ? i + 1 : kNone});
    CDicomDir dir;
    ASSERT_TRUE(ReadBytes(NTest::LayOut(chain), &dir));
    EXPECT_EQ(NTest::Tree(*dir.GetRootNode()).size(), 32u);
    EXPECT_EQ(m_log.Logged(12885).size(), 1u);
}

// A study or series record without its instance UID fails the read after
// the tree is linked; an image record needs none.
TEST_F(DicomDirRead, StudyWithoutInstanceUID) {
    CDicomDir dir;
    EXPECT_FALSE(ReadBytes(NTest::LayOut({{"PATIENT", "P1", kNone, 1}, {"STUDY", ""}}), &dir));
    EXPECT_EQ(m_log.Logged(13355), std::vector<std::string>{"failed to find instance UID for record 2"});
    EXPECT_TRUE(ReadBytes(
        NTest::LayOut(
            {{"PATIENT", "P1", kNone, 1}, {"STUDY", "1.1", kNone, 2}, {"SERIES", "1.1.1", kNone, 3}, {"IMAGE", ""}}),
        &dir));
}

// Damaged files are refused as a whole, with the reason logged.
TEST_F(DicomDirRead, UnusableFiles) {
    CDicomDir dir(Root() + L"/missing");
    EXPECT_FALSE(dir.Read());
    EXPECT_EQ(m_log.Logged(10417).size(), 1u);
    dir.SetDirRoot(Root());
    EXPECT_FALSE(dir.Read());
    EXPECT_EQ(m_log.Logged(10428).size(), 1u);
    EXPECT_FALSE(dir.Open());
    EXPECT_EQ(m_log.Logged(10418).size(), 1u);
    EXPECT_FALSE(ReadBytes("not a DICOM file at all", &dir));
    EXPECT_EQ(m_log.Logged(10429).size(), 1u);
    const std::string whole = NTest::ReadFile(kDicomDirSamples + "DICOMDIR");
    EXPECT_FALSE(ReadBytes(whole.substr(0, whole.size() / 2), &dir));
    EXPECT_EQ(m_log.Logged(10424).size(), 1u);
    EXPECT_FALSE(dir.HasRootNode());

    // Open reads the meta information alone.
    NTest::WriteFile(Index(), whole);
    CDicomDir opened(Root());
    ASSERT_TRUE(opened.Open());
    EXPECT_TRUE(opened.GetUIDInstance() == CGUID(L"1.2.276.0.7230010.3.1.4.0.31906.1359940846.78187"));
    EXPECT_FALSE(opened.HasRootNode());
}

// Finding, listing and removing records.
TEST_F(DicomDirRead, FindListAndRemove) {
    CDicomDir dir;
    ASSERT_TRUE(ReadSample("DICOMDIR", &dir));
    const CGUID study(L"1.3.6.1.4.1.5962.1.1.0.0.0.1196530851.28319.0.1");
    const CGUID series(L"1.3.6.1.4.1.5962.1.1.0.0.0.1196530851.28319.0.2");
    const CGUID image(L"1.3.6.1.4.1.5962.1.1.0.0.0.1196530851.28319.0.94");
    CDicomDir::CNode* studyNode = dir.FindStudyNode(study);
    ASSERT_NE(studyNode, nullptr);
    EXPECT_EQ(dir.FindSeriesNode(study, series)->GetParent(), studyNode);
    const CDicomDir::CNode* imageNode = dir.FindInstanceNode(study, series, image);
    ASSERT_NE(imageNode, nullptr);

    // An unknown study gives nothing quietly, a missing UID with a message.
    EXPECT_EQ(dir.FindSeriesNode(CGUID(L"9.9"), series), nullptr);
    EXPECT_TRUE(m_log.Logged(13225).empty());
    EXPECT_EQ(dir.FindSeriesNode(study, CGUID()), nullptr);
    EXPECT_EQ(m_log.Logged(13225).size(), 1u);
    EXPECT_EQ(dir.FindStudyNode(CGUID()), nullptr);
    EXPECT_EQ(m_log.Logged(13224).size(), 1u);

    // The record's values without the directory's own, and its file.
    CSet values;
    CString fileId;
    PART10INFO info;
    EXPECT_TRUE(imageNode->GetNodeInfo(&values, &fileId, &info)->IsImage());
    EXPECT_EQ(fileId, L"77654033\\CT2\\17136");
    EXPECT_TRUE(info.m_sopInstanceUID == image);
    EXPECT_TRUE(info.m_transferSyntaxUID == uidTSExplicitLittleEndian);
    EXPECT_EQ(values.FindValue(CTag(0x0004, 0x1430)), nullptr);
    EXPECT_EQ(values.GetString(CTag(0x0020, 0x0013)).ToUtf8(), "180");

    // Only object records are listed, in tree order.
    RG<CString> ids;
    dir.GetAllFileIDs(&ids);
    EXPECT_EQ(ids.GetSize(), 31);
    EXPECT_EQ(ids[0], L"77654033\\CR1\\6154");
    dir.RemoveNode(studyNode);
    EXPECT_EQ(dir.FindStudyNode(study), nullptr);
    dir.GetAllFileIDs(&ids);
    EXPECT_EQ(ids.GetSize(), 27);
    dir.RemoveNode(dir.GetRootNode());
    EXPECT_TRUE(dir.HasRootNode());
}

// Only object records give file IDs: none below them, none that is no valid
// File ID.
TEST_F(DicomDirRead, FileIDsOfObjectRecords) {
    CDicomDir dir;
    ASSERT_TRUE(ReadBytes(NTest::LayOut({{"PATIENT", "P1", kNone, 1, 0xFFFF, "PATIENT"},
                                         {"STUDY", "1.1", kNone, 2},
                                         {"SERIES", "1.1.1", kNone, 3},
                                         {"IMAGE", "1.1.1.1", 5, 4, 0xFFFF, "A\\B"},
                                         {"IMAGE", "1.1.1.2", kNone, kNone, 0xFFFF, "A\\BELOW"},
                                         {"IMAGE", "1.1.1.3", kNone, kNone, 0xFFFF, "A\\..\\B"}}),
                          &dir));
    RG<CString> ids;
    dir.GetAllFileIDs(&ids);
    EXPECT_EQ(ids.Vector(), std::vector<CString>{L"A\\B"});
    EXPECT_EQ(m_log.Logged(10434).size(), 1u);
    CString fileId = L"x";
    dir.GetRootNode()->GetChild(0)->GetChild(0)->GetChild(0)->GetChild(1)->GetNodeInfo(nullptr, &fileId, nullptr);
    EXPECT_TRUE(fileId.IsEmpty());
}

// A long directory's records are read on several threads: the tree, and
// what damaged records log, are those of a read of one record after the
// other (as a read that may leave values in the file does).
TEST_F(DicomDirRead, ALongDirectoryReadsAsOneRecordAfterTheOther) {
    std::vector<SRecord> records = {
        {"PATIENT", "P1", kNone, 1}, {"STUDY", "1.1", kNone, 2}, {"SERIES", "1.1.1", kNone, 3}};
    constexpr int kImages = 300;
    for (int i = 0; i < kImages; ++i)
        records.push_back({"IMAGE", "1.1.1." + std::to_string(i), i + 1 < kImages ? 4 + i : kNone, kNone, 0xFFFF,
                           "IMG" + std::to_string(i)});
    const std::string intact = NTest::LayOut(records);
    // The n-th occurrence of what in the bytes replaced by its like.
    const auto replaced = [](std::string bytes, const std::string& what, const std::string& by, int n) {
        std::size_t at = 0;
        for (int i = 0; i <= n; ++i) at = bytes.find(what, i == 0 ? 0 : at + 1);
        EXPECT_NE(at, std::string::npos) << what;
        if (at != std::string::npos) bytes.replace(at, what.size(), by);
        return bytes;
    };
    const std::string item("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8), inUse("\x04\x00\x10\x14US", 6);
    const std::string warned = replaced(intact, inUse, std::string("\x04\x00\x10\x14UL", 6), 100);
    // A sequence of a defined length that holds no item: its record is read
    // only when the sequence is.
    const std::string noItem =
        item + std::string("\x08\x00\x15\x11SQ\x00\x00\x08\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08", 20);
    struct SCase {
        const char* name;
        std::string bytes;
        bool read;
    } const cases[] = {
        {"intact", intact, true},
        {"an item's tag damaged", replaced(intact, item, std::string("\xFE\xFF\x01\xE0\xFF\xFF\xFF\xFF", 8), 150),
         false},
        {"a record's flag of another VR", warned, true},
        {"that record, then one that no part can read", replaced(warned, item, noItem, 220), false},
    };
    const auto ids = [](const std::string& text) {
        std::vector<std::string> found;
        for (std::size_t at = 0; (at = text.find(':', at)) != std::string::npos; ++at) {
            const std::size_t end = text.find(']', at);
            if (end != std::string::npos && end > at + 1 && text.find_first_not_of("0123456789", at + 1) == end)
                found.push_back(text.substr(at + 1, end - at - 1));
        }
        return found;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> trees[2], logged[2];
        for (const bool alone : {false, true}) {
            NTest::WriteFile(Index(), c.bytes);
            const std::string before = m_log.Text();
            CDicomDir dir(Root());
            EXPECT_EQ(dir.Read(alone), c.read);
            logged[alone] = ids(m_log.Text().substr(before.size()));
            if (dir.HasRootNode()) trees[alone] = NTest::Tree(*dir.GetRootNode());
        }
        EXPECT_EQ(trees[0], trees[1]);
        EXPECT_EQ(logged[0], logged[1]);
        if (c.read) {
            EXPECT_EQ(trees[0].size(), static_cast<std::size_t>(3 + kImages));
        }
        EXPECT_LE(std::count(logged[0].begin(), logged[0].end(), "13308"), 1) << "a line logged once";
    }
}
