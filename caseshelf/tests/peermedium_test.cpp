// A medium that DCMTK made: CT and MR images from dump2dcm, a presentation
// state from dcmpsmk, a text report from xml2dsr, indexed by dcmmkdir.
// Loaded as a foreign study, every object is there and reads, value for
// value, what dcmdump reads from its file; a copy of the medium with
// lower-case names loads the same.
#include "caseshelf/loadstrategy.h"

#include "basecraft/fileutils.h"
#include "caseshelf/tests/dcmtkmedium.h"
#include "modelcore/tests/modeltest.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>

namespace {

namespace fs = std::filesystem;
using NTest::Run;

// The data set as dcmdump prints it: no meta information, no group
// lengths, no lengths or names after the values.
std::vector<std::string> DumpedDataSet(const std::string& path) {
    std::string out;
    Run("dcmdump -q +L " + path + " 2>&1", &out);
    static const std::regex trailer(R"(\s+#\s*\d+,.*$)");
    std::vector<std::string> lines;
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        if (line[0] == '#' || line.find("(0002,") == 0 ||
            std::regex_search(line, std::regex(R"(^\s*\([0-9a-f]{4},0000\))")))
            continue;
        lines.push_back(std::regex_replace(line, trailer, ""));
    }
    return lines;
}

class PeerMedium : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string failed = NTest::MakeDcmtkMedium(m_work.Path(), m_medium.Path());
        ASSERT_TRUE(failed.empty()) << failed;
    }

    // Every object of the study by SOP instance UID, with the file it came from.
    std::map<std::string, const CDDicomIOD*> Objects(const CDPatient& patient) {
        std::map<std::string, const CDDicomIOD*> objects;
        const CDStudy* study = patient.GetStudy(0);
        auto add = [&](const CDDicomIOD* o) { objects[o->GetInstanceUID().ToString().ToUtf8()] = o; };
        for (int i = 0; i < study->GetSeriesCount(); ++i)
            for (int j = 0; j < study->GetSeries(i)->GetImageCount(); ++j) add(study->GetSeries(i)->GetImage(j));
        for (int i = 0; i < study->GetPresentationStateCount(); ++i) add(study->GetPresentationState(i));
        for (int i = 0; i < study->GetStructuredReportCount(); ++i) add(study->GetStructuredReport(i));
        return objects;
    }

    void ExpectWholeStudy(const std::string& folder) {
        std::unique_ptr<CDPatient> patient =
            NCaseShelf::CLoadStrategy(CString::FromUtf8(folder), false, false).LoadForeign(CGUID(L"2.25.500"), {}, {});
        ASSERT_TRUE(patient);
        ASSERT_EQ(patient->GetStudyCount(), 1);
        const auto objects = Objects(*patient);
        std::string uids;
        for (const auto& [uid, object] : objects) uids += uid.substr(0, 10) + " ";
        // The CT and MR images, the report; the state has a UID of DCMTK's.
        ASSERT_EQ(objects.size(), 4u) << uids;
        for (const auto& [uid, object] : objects) {
            SCOPED_TRACE(uid);
            const std::string file = NGFileUtils::GetNormalizedPath(object->GetURL()).ToUtf8();
            ASSERT_TRUE(fs::exists(file)) << file;
            EXPECT_EQ(object->GetDataStatus(), NDcm::dataUnchanged);
            ASSERT_TRUE(const_cast<CDDicomIOD*>(object)->Load());
            const std::string written = m_work / "written";
            fs::remove(written);
            ASSERT_TRUE(NTest::WritePart10(*object->GetSet(), written));
            const std::vector<std::string> peer = DumpedDataSet(file);
            EXPECT_GT(peer.size(), 15u);
            EXPECT_EQ(DumpedDataSet(written), peer);
        }
    }

    NTest::CTempDir m_work;
    NTest::CTempDir m_medium;
};

TEST_F(PeerMedium, EveryObjectReadsWhatDcmdumpReads) { ExpectWholeStudy(m_medium.Path()); }

TEST_F(PeerMedium, MediumMountedInLowerCase) {
    NTest::CTempDir lower;
    for (const auto& entry : fs::recursive_directory_iterator(m_medium.Path())) {
        std::string relative = fs::relative(entry.path(), m_medium.Path()).string();
        std::transform(relative.begin(), relative.end(), relative.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (entry.is_directory())
            fs::create_directories(lower / relative);
        else
            fs::copy_file(entry.path(), lower / relative);
    }
    ASSERT_TRUE(fs::exists(lower / "dicomdir"));
    ASSERT_TRUE(fs::exists(lower / "sub/ct1"));
    ExpectWholeStudy(lower.Path());
}

} // namespace
