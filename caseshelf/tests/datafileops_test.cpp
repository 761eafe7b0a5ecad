// Whole data files: a study saved beside its siblings under a new name,
// an update merged into a stored study, and loose Part 10 files of DCMTK
// turned into one data file per study, duplicates and junk reported.
#include "caseshelf/datafileops.h"

#include "basecraft/logperfcounter.h"
#include "basecraft/logstream.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "caseshelf/tempdatafilename.h"
#include "caseshelf/tests/fileset.h"
#include "caseshelf/tests/mediumstudytest.h"
#include "modelcore/loadiod.h"
#include "tagstream/strm.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace datafileops_test {

namespace fs = std::filesystem;
using NCaseShelf::CLoadStrategy;

CString W(const std::string& path) { return CString::FromUtf8(path); }

class DataFileOps : public NTest::CMediumStudyTest {
protected:
    // A study of some of the medium's files and other files.
    std::unique_ptr<CDStudy> Part(std::initializer_list<const char*> files,
                                  std::initializer_list<std::string> others = {}) {
        std::vector<std::string> paths(others);
        for (const char* f : files) paths.push_back(m_medium / ("SUB/" + std::string(f)));
        auto study = std::make_unique<CDStudy>();
        for (const std::string& path : paths) {
            auto object = CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(W(path), nullptr));
            EXPECT_TRUE(object && object->Load());
            EXPECT_TRUE(study->AddIOD(std::move(object)));
        }
        return study;
    }

    // An MR image of another study, written by our own writer.
    static void WriteOther(const std::string& path) {
        NTest::WritePart10(*NTest::MakeSet({{NDcm::tagSOPClassUID, NTest::kMR},
                                            {NDcm::tagSOPInstanceUID, L"2.25.601"},
                                            {NDcm::tagStudyInstanceUID, L"2.25.600"},
                                            {NDcm::tagSeriesInstanceUID, L"2.25.602"},
                                            {NDcm::tagModality, L"MR"},
                                            {NDcm::tagPatientName, L"Other^Patient"}}),
                           path);
    }
};

TEST_F(DataFileOps, SaveFileChoosesAFreeFolder) {
    NCaseShelf::CDataFile root(W(m_store.Path()));
    CDStudy* study = m_patient->GetStudy(0);
    // A new path is used as it is.
    CString path = W(m_store / "given");
    ASSERT_TRUE(root.SaveFile(&path, {}, study, nullptr));
    EXPECT_EQ(path, W(m_store / "given"));
    // A path that holds a data file already: beside it, under a new name.
    ASSERT_TRUE(root.SaveFile(&path, {}, study, nullptr));
    EXPECT_NE(path, W(m_store / "given"));
    EXPECT_EQ(fs::path(path.ToUtf8()).parent_path(), fs::path(m_store.Path()));
    // No path: in the root.
    CString none;
    ASSERT_TRUE(root.SaveFile(&none, {}, study, nullptr));
    EXPECT_EQ(fs::path(none.ToUtf8()).parent_path(), fs::path(m_store.Path()));
    EXPECT_NE(none, path);
    for (const CString& p : {W(m_store / "given"), path, none})
        EXPECT_EQ(NTest::Describe(NCaseShelf::CDataFile().LoadFile(p, {}, {}, false).get()), m_loaded);
    EXPECT_FALSE(root.SaveFile(&none, {}, nullptr, nullptr));
}

TEST_F(DataFileOps, MergeAppendsAnUpdateOfTheSameStudyOnly) {
    const std::string stored = m_store / "stored";
    ASSERT_TRUE(NCaseShelf::CSaveStrategy(W(stored), NCaseShelf::CSaveStrategy::typeStudy, CString())
                    .SaveStudy(*Part({"CT1", "MR1"}), nullptr, COstrelTick()));
    const std::string before = NTest::ReadFile(stored + "/DICOMDIR");

    // An update of another study is refused and changes nothing.
    WriteOther(m_work / "OTHER");
    NCaseShelf::CTempDataFileName other;
    ASSERT_TRUE(other.Create(W(m_store.Path())));
    ASSERT_TRUE(NCaseShelf::CSaveStrategy(other, NCaseShelf::CSaveStrategy::typeStudy, CString())
                    .SaveStudy(*Part({}, {m_work / "OTHER"}), nullptr, COstrelTick()));
    EXPECT_FALSE(NCaseShelf::MergeFiles(W(stored), &other, false, nullptr));
    EXPECT_EQ(m_log.Logged(11348).size(), 1u);
    EXPECT_EQ(NTest::ReadFile(stored + "/DICOMDIR"), before);
    // Nothing stored there, nothing in the update.
    EXPECT_FALSE(NCaseShelf::MergeFiles(W(m_store / "nothing"), &other, false, nullptr));
    EXPECT_EQ(m_log.Logged(11346).size(), 1u);

    NCaseShelf::CTempDataFileName update;
    ASSERT_TRUE(update.Create(W(m_store.Path())));
    ASSERT_TRUE(NCaseShelf::CSaveStrategy(update, NCaseShelf::CSaveStrategy::typeStudy, CString())
                    .SaveStudy(*Part({"PR1", "SR1"}), nullptr, COstrelTick()));
    ASSERT_TRUE(NCaseShelf::MergeFiles(W(stored), &update, false, nullptr));
    EXPECT_EQ(NTest::Describe(CLoadStrategy(W(stored), false, false).LoadAll().get()), m_loaded);
    // The update stays for its owner to delete.
    EXPECT_TRUE(fs::exists(update.ToUtf8() + "/DICOMDIR"));
}

TEST_F(DataFileOps, ConvertMakesOneDataFilePerStudyInOrder) {
    WriteOther(m_work / "OTHER");
    fs::copy_file(m_medium / "SUB/CT1", m_work / "CT1AGAIN");
    NTest::WriteFile(m_work / "JUNK", "no DICOM here");
    RG<CString> files;
    for (const std::string& f : {m_medium / "SUB/CT1", m_work / "OTHER", m_medium / "SUB/MR1", m_medium / "SUB/PR1",
                                 m_medium / "SUB/SR1", m_work / "CT1AGAIN", m_work / "JUNK"})
        files.Add(W(f));
    RG<CString> created{L"kept"};
    RG<CString> failed{L"kept"};
    ASSERT_TRUE(NCaseShelf::ConvertDicomPart10Files(&created, &failed, files, W(m_store.Path()), nullptr));
    ASSERT_EQ(created.GetSize(), 3);
    EXPECT_EQ(created[0], L"kept");
    EXPECT_EQ(NTest::Describe(CLoadStrategy(created[1], false, false).LoadAll().get()), m_loaded);
    EXPECT_EQ(NTest::Describe(CLoadStrategy(created[2], false, false).LoadAll().get()), "[2.25.602: 2.25.601]");
    ASSERT_EQ(failed.GetSize(), 3);
    EXPECT_EQ(failed[1], W(m_work / "CT1AGAIN"));
    EXPECT_EQ(failed[2], W(m_work / "JUNK"));
    EXPECT_EQ(m_log.Logged(11353).size(), 1u);
    EXPECT_EQ(m_log.Logged(11350).size(), 1u);
    // The files taken over were moved; those refused stay.
    EXPECT_FALSE(fs::exists(m_medium / "SUB/CT1"));
    EXPECT_TRUE(fs::exists(m_work / "CT1AGAIN"));

    // Nothing to convert: nothing listed.
    RG<CString> none;
    ASSERT_TRUE(NCaseShelf::ConvertDicomPart10Files(&none, &failed, RG<CString>(), W(m_store.Path()), nullptr));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(failed.GetSize(), 3);
}

// The performance log's call counts of a conversion, by counter name.
std::map<std::string, int> CountedCalls(const std::string& perfFile) {
    std::map<std::string, int> calls;
    for (const std::string& line : NTest::ReadLines(perfFile)) {
        const auto semicolon = line.find(';');
        if (semicolon == std::string::npos || line.compare(0, semicolon, "func") == 0) continue;
        calls[line.substr(0, semicolon)] = std::stoi(line.substr(semicolon + 1));
    }
    return calls;
}

// The conversion reads each file's header once (with its data set) and
// the shared file group once for each data file it makes, whatever the
// files are; a file the save refuses is read again, as it always was, to
// say why. What it makes and refuses stays as reading the files three
// times made it.
TEST_F(DataFileOps, ConvertReadsEachFileOnce) {
    WriteOther(m_work / "OTHER");
    // A header that names another instance than its data set.
    {
        std::unique_ptr<NDcm::CSet> set = NTest::MakeSet({{NDcm::tagSOPClassUID, NTest::kMR},
                                                          {NDcm::tagSOPInstanceUID, L"2.25.610"},
                                                          {NDcm::tagStudyInstanceUID, L"2.25.600"},
                                                          {NDcm::tagSeriesInstanceUID, L"2.25.602"},
                                                          {NDcm::tagModality, L"MR"}});
        NDcm::PART10INFO info;
        info.m_sopClassUID = CGUID(NTest::kMR);
        info.m_sopInstanceUID = CGUID(L"2.25.611");
        info.m_transferSyntaxUID = NDcm::uidTSExplicitLittleEndian;
        NDcm::CStrm strm(NDcm::CStrm::modeWrite);
        ASSERT_TRUE(strm.Open(W(m_work / "MISNAMED")) && strm.WritePart10Header(info, CString()) &&
                    strm.WriteSet(*set));
    }
    NTest::WriteFile(m_work / "JUNK", "no DICOM here");
    RG<CString> files;
    for (const std::string& f : {m_medium / "SUB/CT1", m_medium / "SUB/MR1", m_medium / "SUB/PR1", m_medium / "SUB/SR1",
                                 m_work / "OTHER", m_work / "MISNAMED", m_work / "JUNK"})
        files.Add(W(f));

    CGLogStream perf;
    perf.SetFileName(W(m_work / "performance.csv"));
    perf.SetType(CGLogStream::FILE);
    perf.SetLevel(CGLogStream::ALL);
    g_pperformancestrm = &perf;
    CLogReleasePerfCounter::DumpResults(false);
    RG<CString> created, failed;
    const bool converted = NCaseShelf::ConvertDicomPart10Files(&created, &failed, files, W(m_store.Path()), nullptr);
    CLogReleasePerfCounter::DumpResults(false);
    g_pperformancestrm = nullptr;

    ASSERT_TRUE(converted);
    const std::map<std::string, int> calls = CountedCalls(m_work / "performance.csv");
    const auto count = [&](const char* name) { return calls.count(name) ? calls.at(name) : -1; };
    // Seven files, and MISNAMED again when its save refuses it.
    EXPECT_EQ(count("ReadPart10Header"), 8);
    EXPECT_EQ(count("ReadSharedFileGroup"), 2);
    // The place of each new file is looked for once, as its name is chosen,
    // not again when it is linked there (five more looks before).
    EXPECT_EQ(count("FindStorePath"), 20);
    ASSERT_EQ(created.GetSize(), 2);
    EXPECT_EQ(NTest::Describe(CLoadStrategy(created[0], false, false).LoadAll().get()), m_loaded);
    EXPECT_EQ(NTest::Describe(CLoadStrategy(created[1], false, false).LoadAll().get()), "[2.25.602: 2.25.601]");
    ASSERT_EQ(failed.GetSize(), 1);
    EXPECT_EQ(failed[0], W(m_work / "JUNK"));
    EXPECT_EQ(m_log.Logged(11380).size(), 1u);
    EXPECT_TRUE(fs::exists(m_work / "MISNAMED"));
    EXPECT_FALSE(fs::exists(m_work / "OTHER"));
}

} // namespace datafileops_test
