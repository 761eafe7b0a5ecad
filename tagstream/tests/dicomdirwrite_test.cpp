// Building and writing DICOMDIR files: a file set indexed from pydicom's
// sample objects is read by DCMTK, checked by dciodvfy, extended by
// dcmmkdir and walked by pydicom's FileSet; records are found or made per
// patient, study and series; offsets name the items they point at; and a
// write that fails leaves the previous file as it was.
#include "dicomdirfixture.h"
#include "tagstream/other.h"
#include "testsupport/dciodvfy.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dicomdirwrite_test {

using namespace NDcm;
using NTest::kDicomDirSamples;

namespace fs = std::filesystem;

const CGUID kCTImage(L"1.2.840.10008.5.1.4.1.1.2");

class DicomDirWrite : public NTest::CDicomDirTest {
protected:
    // Copies pydicom's sample objects into the test's folder; their paths
    // and File IDs, in name order.
    void CopySamples(RG<CString>* paths, RG<CString>* fileIds) {
        std::vector<std::string> relative;
        for (const char* patient : {"77654033", "98892001", "98892003"}) {
            fs::copy(kDicomDirSamples + patient, m_dir / patient, fs::copy_options::recursive);
            for (const auto& entry : fs::recursive_directory_iterator(m_dir / patient))
                if (entry.is_regular_file()) relative.push_back(fs::relative(entry.path(), m_dir.Path()).string());
        }
        std::sort(relative.begin(), relative.end());
        for (std::string id : relative) {
            paths->Add(CString::FromUtf8(m_dir / id));
            std::replace(id.begin(), id.end(), '/', '\\');
            fileIds->Add(CString::FromUtf8(id));
        }
    }
    // A small object of a study and series.
    static std::unique_ptr<CSet> Object(const char* patient, const char* study, const char* series,
                                        const char* instance) {
        auto set = std::make_unique<CSet>();
        set->InsertValue(tagPatientName, CString(L"DOE^JOHN"));
        set->InsertValue(tagPatientID, CString::FromUtf8(patient));
        set->InsertValue(tagStudyInstanceUID, CGUID(CString::FromUtf8(study)));
        set->InsertValue(tagSeriesInstanceUID, CGUID(CString::FromUtf8(series)));
        set->InsertValue(tagSOPInstanceUID, CGUID(CString::FromUtf8(instance)));
        set->InsertValue(tagModality, CString(L"CT"));
        set->InsertValue(CTag(0x0020, 0x0013), 1);
        return set;
    }
    static PART10INFO Info(const CSet& set, CGUID sopClass = kCTImage) {
        PART10INFO info;
        info.m_sopClassUID = sopClass;
        info.m_sopInstanceUID = set.GetUID(tagSOPInstanceUID);
        info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
        return info;
    }
};

std::vector<std::string> Lines(const std::string& command) {
    std::string out;
    NTest::Run(command, &out);
    return NTest::NonEmptyLines(out);
}

// The file set of pydicom's sample objects, indexed by us, is what the
// peers expect of a DICOMDIR.
TEST_F(DicomDirWrite, CreatedFileSetsSatisfyThePeers) {
    RG<CString> paths, fileIds;
    CopySamples(&paths, &fileIds);
    ASSERT_EQ(paths.GetSize(), 31);
    CDicomDir dir(Root());
    ASSERT_TRUE(dir.Create(paths, fileIds));

    std::string out;
    EXPECT_EQ(NTest::Run("dcmdump -q " + Index() + " 2>&1 >/dev/null", &out), 0);
    EXPECT_EQ(out, "") << "DCMTK has something to say";
    EXPECT_EQ(NTest::Dciodvfy(Index()).ErrorText(), "");

    // pydicom's FileSet finds every object at its path.
    std::set<std::string> expected;
    for (int i = 0; i < paths.GetSize(); ++i) {
        CSet set;
        PART10INFO info;
        CStrm strm(CStrm::modeRead);
        ASSERT_TRUE(strm.Open(paths[i]) && strm.ReadPart10Header(&info, nullptr));
        expected.insert(info.m_sopInstanceUID.ToString().ToUtf8() + " " + paths[i].ToUtf8());
    }
    const std::vector<std::string> found = Lines(std::string(LV_PYDICOM_PYTHON) +
                                                 " -W ignore -c 'import sys\nfrom pydicom.fileset import FileSet\n"
                                                 "for i in FileSet(sys.argv[1]): print(i.SOPInstanceUID, i.path)' " +
                                                 Index());
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);

    // DCMTK's dcmmkdir appends to it, and we read what it made.
    fs::create_directories(m_dir / "EXTRA");
    fs::copy_file(kDicomDirSamples + "../CT_small.dcm", m_dir / "EXTRA/CT_SMALL");
    EXPECT_EQ(NTest::Run("cd " + m_dir.Path() + " && dcmmkdir -q +A +I EXTRA/CT_SMALL 2>&1", &out), 0) << out;
    CDicomDir appended(Root());
    ASSERT_TRUE(appended.Read());
    RG<CString> ids;
    appended.GetAllFileIDs(&ids);
    EXPECT_EQ(ids.GetSize(), 32);
    EXPECT_EQ(ids[ids.GetSize() - 1], L"EXTRA\\CT_SMALL");
}

// A file whose meta information names another instance than its data set:
// its record names the data set's, as dcmmkdir's does.
TEST_F(DicomDirWrite, RecordsNameTheDataSetsInstance) {
    fs::create_directories(m_dir / "SUB");
    std::string out;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                             " -c 'import sys, pydicom\nd = pydicom.dcmread(sys.argv[1])\n"
                             "d.file_meta.MediaStorageSOPInstanceUID = \"2.25.999\"\nd.save_as(sys.argv[2])' " +
                             kDicomDirSamples + "../CT_small.dcm " + (m_dir / "SUB/CT1") + " 2>&1",
                         &out),
              0)
        << out;
    CDicomDir dir(Root());
    ASSERT_TRUE(dir.Create(RG<CString>{CString::FromUtf8(m_dir / "SUB/CT1")}, RG<CString>{CString(L"SUB\\CT1")}));
    const std::string peer = m_dir / "peer";
    fs::create_directories(peer + "/SUB");
    fs::copy_file(m_dir / "SUB/CT1", peer + "/SUB/CT1");
    ASSERT_EQ(NTest::Run("cd '" + peer + "' && dcmmkdir -q SUB/CT1 2>&1", &out), 0) << out;
    const auto referenced = [](const std::string& index) {
        return Lines("dcmdump -q +P 0004,1510 +P 0004,1511 '" + index + "' | sed 's/ *#.*//'");
    };
    EXPECT_EQ(referenced(Index()), referenced(peer + "/DICOMDIR"));
    EXPECT_EQ(referenced(Index()).back(), "(0004,1511) UI [1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322]");
    EXPECT_EQ(m_log.Logged(10479).size(), 1u);
}

// What we read we write again: the tree stays, with its keys.
TEST_F(DicomDirWrite, ReadAndWrittenAgain) {
    NTest::WriteFile(Index(), NTest::ReadFile(kDicomDirSamples + "DICOMDIR-reordered"));
    CDicomDir dir(Root());
    ASSERT_TRUE(dir.Read());
    const auto tree = NTest::Tree(*dir.GetRootNode());
    ASSERT_TRUE(dir.Write());
    CDicomDir again(Root());
    ASSERT_TRUE(again.Read());
    EXPECT_EQ(NTest::Tree(*again.GetRootNode()), tree);
    EXPECT_EQ(again.GetFileSetID(), L"PYDICOM_TEST");
    EXPECT_TRUE(again.GetUIDInstance() == dir.GetUIDInstance());
    const CSet& study = again.GetRootNode()->GetChild(0)->GetChild(0)->GetSet();
    EXPECT_EQ(study.GetString(CTag(0x0008, 0x1030)), L"XR C Spine Comp Min 4 Views");
    EXPECT_EQ(NTest::Dciodvfy(Index()).ErrorText(), "");
}

// Records are found or made per patient, study and series, and objects
// that no record type takes are refused.
TEST_F(DicomDirWrite, BuildingRecords) {
    CDicomDir dir(Root());
    auto first = Object("P1", "1.1", "1.1.1", "1.1.1.1");
    first->InsertValue(CTag(0x4103, 0x1001), RG<CTag>{CTag(0x0008, 0x0020)});
    ASSERT_TRUE(dir.AddIOD(*first, Info(*first), L"dicomdat\\0001\\0002"));
    auto second = Object("P1", "1.2", "1.2.1", "1.2.1.1");
    ASSERT_TRUE(dir.AddIOD(*second, Info(*second), L"DICOMDAT\\0002\\0001"));
    auto third = Object("P1", "1.1", "1.1.1", "1.1.1.2");
    ASSERT_TRUE(dir.AddIOD(*third, Info(*third), L"DICOMDAT\\0001\\0003"));
    // Two studies of one patient give two patient records.
    EXPECT_EQ(NTest::Tree(*dir.GetRootNode()),
              (std::vector<std::string>{"0 PATIENT P1 ", "1 STUDY 1.1 ", "2 SERIES 1.1.1 ",
                                        "3 IMAGE 1.1.1.1 DICOMDAT\\0001\\0002", "3 IMAGE 1.1.1.2 DICOMDAT\\0001\\0003",
                                        "0 PATIENT P1 ", "1 STUDY 1.2 ", "2 SERIES 1.2.1 ",
                                        "3 IMAGE 1.2.1.1 DICOMDAT\\0002\\0001"}));
    const CDicomDir::CNode* image = dir.FindInstanceNode(CGUID(L"1.1"), CGUID(L"1.1.1"), CGUID(L"1.1.1.1"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetSet().GetString(CTag(0x0020, 0x0013)), L"1");
    EXPECT_EQ(image->GetSet().FindValue(tagModality), nullptr) << "a key of the series, not of the image";
    EXPECT_NE(image->GetSet().FindValue(CTag(0x4103, 0x1001)), nullptr);
    EXPECT_EQ(dir.FindSeriesNode(CGUID(L"1.1"), CGUID(L"1.1.1"))->GetSet().GetString(tagModality), L"CT");

    // A SOP class that no record type takes: its study records stay.
    auto other = Object("P2", "2.1", "2.1.1", "2.1.1.1");
    EXPECT_FALSE(dir.AddIOD(*other, Info(*other, CGUID(L"1.2.3.4")), L"X"));
    EXPECT_EQ(m_log.Logged(13353), std::vector<std::string>{"1.2.3.4: SOP Class not defined in dicomdir.xml"});
    EXPECT_NE(dir.FindSeriesNode(CGUID(L"2.1"), CGUID(L"2.1.1")), nullptr);
    // Objects without their study or series UID.
    CSet bare;
    EXPECT_FALSE(dir.AddIOD(bare, PART10INFO(), L"A"));
    EXPECT_EQ(m_log.Logged(10439).size(), 1u);

    // Nodes added by hand.
    CDicomDir::CNode* patient = dir.GetRootNode()->GetChild(0);
    EXPECT_EQ(dir.AddNode(nullptr, nullptr), dir.GetRootNode());
    auto typed = std::make_unique<CSet>();
    typed->InsertValue(CTag(0x0004, 0x1430), CString(L"STUDY"));
    typed->InsertValue(tagStudyInstanceUID, CGUID(L"1.3"));
    CDicomDir::CNode* study = dir.AddNode(patient, std::move(typed));
    ASSERT_NE(study, nullptr);
    EXPECT_TRUE(study->GetInstanceUID() == CGUID(L"1.3"));
    auto unknownType = std::make_unique<CSet>();
    unknownType->InsertValue(CTag(0x0004, 0x1430), CString(L"NO SUCH TYPE"));
    EXPECT_EQ(dir.AddNode(patient, std::move(unknownType)), nullptr);
    EXPECT_EQ(m_log.Logged(10443).size(), 1u);
    EXPECT_EQ(dir.AddNodeWithSet(CDicomDirRecordType::GetInstanceSeries(), patient, nullptr), nullptr);
    EXPECT_EQ(dir.AddNodeWithSet(CDicomDirRecordType::GetInstanceSeries(), nullptr, nullptr), nullptr);
    EXPECT_EQ(m_log.Logged(13354).size(), 1u);
    EXPECT_EQ(dir.AddNodeFromSet(CDicomDirRecordType::GetInstanceStudy(), dir.GetRootNode(), *first), nullptr);
    EXPECT_EQ(m_log.Logged(10444).size(), 2u);
    // A series without its UID fails its check.
    EXPECT_EQ(dir.AddNodeFromSet(CDicomDirRecordType::GetInstanceSeries(), study, bare), nullptr);
    EXPECT_EQ(m_log.Logged(13355).size(), 1u);
}

// The written offsets name the items they point at, and a record's
// computed length is the room its item takes.
TEST_F(DicomDirWrite, OffsetsAndLengths) {
    CDicomDir dir(Root());
    for (const char* patient : {"P1", "P2"}) {
        for (const char* instance : {".1", ".2"}) {
            const std::string study = std::string(patient[1] == '1' ? "1" : "2") + ".1";
            auto set = Object(patient, study.c_str(), (study + ".1").c_str(), (study + ".1" + instance).c_str());
            ASSERT_TRUE(dir.AddIOD(*set, Info(*set), L"F"));
        }
    }
    ASSERT_TRUE(dir.Write());
    const std::string file = NTest::ReadFile(Index());
    auto u32 = [&](ULONGLONG at) {
        return static_cast<unsigned>(static_cast<unsigned char>(file.at(at))) |
               static_cast<unsigned>(static_cast<unsigned char>(file.at(at + 1))) << 8 |
               static_cast<unsigned>(static_cast<unsigned char>(file.at(at + 2))) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(file.at(at + 3))) << 24;
    };
    CStrm strm(CStrm::modeRead);
    CSet head;
    PART10INFO info;
    ASSERT_TRUE(strm.Open(CString::FromUtf8(Index())) && strm.ReadPart10Header(&info, nullptr));
    ASSERT_TRUE(strm.ReadSet(&head, 0xFFFFFFFF, CTag(0x0004, 0x1220)));
    const CDicomDir::CNode* root = dir.GetRootNode();
    unsigned int firstOffset = 0, lastOffset = 0;
    head.GetValue(CTag(0x0004, 0x1200), &firstOffset);
    head.GetValue(CTag(0x0004, 0x1202), &lastOffset);
    EXPECT_EQ(firstOffset, root->GetChild(0)->GetOffset());
    EXPECT_EQ(lastOffset, root->GetChild(1)->GetOffset());
    // Each item lies where its offset says, and holds the links to its
    // next sibling and first child; last siblings and leaves hold 0.
    std::vector<const CDicomDir::CNode*> pending{root};
    int items = 0;
    while (!pending.empty()) {
        const CDicomDir::CNode* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->GetChildCount(); ++i) {
            const CDicomDir::CNode* child = node->GetChild(i);
            ++items;
            EXPECT_EQ(u32(child->GetOffset()), 0xE000FFFEu) << "an item tag";
            unsigned int next = 1, lower = 1;
            child->GetSet().GetValue(CTag(0x0004, 0x1400), &next);
            child->GetSet().GetValue(CTag(0x0004, 0x1420), &lower);
            EXPECT_EQ(next, i + 1 < node->GetChildCount() ? node->GetChild(i + 1)->GetOffset() : 0);
            EXPECT_EQ(lower, child->GetChildCount() ? child->GetChild(0)->GetOffset() : 0);
            pending.push_back(child);
        }
    }
    EXPECT_EQ(items, 10);
    // A record without children is followed by the next item written.
    const CDicomDir::CNode* series = root->GetChild(0)->GetChild(0)->GetChild(0);
    EXPECT_EQ(series->GetChild(0)->CalculateLength(true),
              series->GetChild(1)->GetOffset() - series->GetChild(0)->GetOffset());
    // The default File-set ID is one that a File-set ID may be.
    EXPECT_EQ(dir.GetFileSetID(), L"VAULTINE");
    EXPECT_EQ(NTest::Dciodvfy(Index()).output.find("File-set ID"), std::string::npos);
}

// Without whole sets, records lose their private elements and group lengths.
TEST_F(DicomDirWrite, RecordsWithoutPrivateElements) {
    CDicomDir dir(Root());
    auto set = Object("P1", "1.1", "1.1.1", "1.1.1.1");
    set->InsertValue(CTag(0x4103, 0x1001), RG<CTag>{CTag(0x0008, 0x0020)});
    ASSERT_TRUE(dir.AddIOD(*set, Info(*set), L"F"));
    CDicomDir::CNode* image = dir.FindInstanceNode(CGUID(L"1.1"), CGUID(L"1.1.1"), CGUID(L"1.1.1.1"));
    image->GetSet().InsertValue(CTag(0x0020, 0x0000), 0u);
    for (bool whole : {true, false}) {
        ASSERT_TRUE(dir.Write(whole));
        CDicomDir read(Root());
        ASSERT_TRUE(read.Read());
        const CSet& record = read.FindInstanceNode(CGUID(L"1.1"), CGUID(L"1.1.1"), CGUID(L"1.1.1.1"))->GetSet();
        EXPECT_EQ(record.FindValue(CTag(0x4103, 0x1001)) != nullptr, whole);
        EXPECT_EQ(record.FindValue(CTag(0x4103, 0x0010), &record) != nullptr, whole);
        EXPECT_EQ(record.FindValue(CTag(0x0020, 0x0000)) != nullptr, whole);
        EXPECT_EQ(record.GetString(CTag(0x0020, 0x0013)), L"1");
    }
}

// Indexing goes on past files that cannot be read, and the index itself
// is no object; the file is written all the same.
TEST_F(DicomDirWrite, CreateSkipsWhatItCannotIndex) {
    RG<CString> paths, fileIds;
    CopySamples(&paths, &fileIds);
    paths.Add(CString::FromUtf8(m_dir / "MISSING"));
    fileIds.Add(L"MISSING");
    paths.Add(L"dicomdir");
    fileIds.Add(L"DICOMDIR");
    CDicomDir dir(Root());
    EXPECT_FALSE(dir.Create(paths, fileIds));
    EXPECT_EQ(m_log.Logged(10435).size(), 1u);
    EXPECT_EQ(m_log.Logged(10427).size(), 1u);
    CDicomDir read(Root());
    ASSERT_TRUE(read.Read());
    RG<CString> ids;
    read.GetAllFileIDs(&ids);
    EXPECT_EQ(ids.GetSize(), 31);
}

// A write that fails half-way, here at the file-size limit, leaves the
// previous DICOMDIR byte for byte and no other file beside it.
TEST_F(DicomDirWrite, FailedWriteKeepsThePreviousFile) {
    CDicomDir dir(Root());
    for (int i = 0; i < 200; ++i) {
        const std::string uid = "1.1.1." + std::to_string(i + 1);
        auto set = Object("P1", "1.1", "1.1.1", uid.c_str());
        ASSERT_TRUE(dir.AddIOD(*set, Info(*set), CString::FromUtf8("IMG" + std::to_string(i))));
    }
    ASSERT_TRUE(dir.Write());
    const std::string previous = NTest::ReadFile(Index());
    auto more = Object("P1", "1.1", "1.1.1", "1.1.1.999");
    ASSERT_TRUE(dir.AddIOD(*more, Info(*more), L"IMG999"));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The size at which writes fail lies inside the records.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{previous.size() / 2, previous.size() / 2};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(dir.Write() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_TRUE(NTest::ReadFile(Index()) == previous);
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), std::vector<std::string>{"DICOMDIR"});

    // Unhindered, the same write replaces the file.
    ASSERT_TRUE(dir.Write());
    EXPECT_GT(NTest::ReadFile(Index()).size(), previous.size());
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), std::vector<std::string>{"DICOMDIR"});
}

} // namespace dicomdirwrite_test
