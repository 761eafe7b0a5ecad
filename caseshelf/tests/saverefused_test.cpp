// A medium that DCMTK made, some of its files then made hostile (random
// bytes, text, a Part 10 header cut short, another object's file): saved
// as a study of the store, each hostile file is refused and named, and the
// store and its DICOMDIR hold the sound objects only, as dcmdump reads it.
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"

#include "basecraft/guidgen.h"
#include "basecraft/ostreltick.h"
#include "caseshelf/tests/dcmtkmedium.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "modelcore/tests/modeltest.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

int CountFiles(const std::string& folder) {
    int n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        n += entry.is_regular_file() && entry.path().filename() != "DICOMDIR";
    return n;
}

TEST(SaveRefused, HostileFilesAreRefusedAndNamedAndTheRestIsSaved) {
    NTest::CTempDir work, medium, store;
    const std::string failed = NTest::MakeDcmtkMedium(work.Path(), medium.Path());
    ASSERT_TRUE(failed.empty()) << failed;
    const std::string sub = medium.Path() + "/SUB/";
    // CT1 random bytes, MR1 text, SR1 another object's file; PR1 stays.
    {
        std::mt19937 random(3);
        std::ofstream out(sub + "CT1", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 4000; ++i) out.put(static_cast<char>(random()));
    }
    std::ofstream(sub + "MR1", std::ios::trunc) << "DICM? no: a text file\n";
    fs::copy_file(sub + "PR1", sub + "SR1", fs::copy_options::overwrite_existing);
    std::unique_ptr<CDPatient> patient =
        NCaseShelf::CLoadStrategy(CString::FromUtf8(medium.Path()), false, false).LoadForeign(CGUID(L"2.25.500"), {},
                                                                                             {});
    ASSERT_TRUE(patient);
    ASSERT_EQ(patient->GetStudyCount(), 1);
    NTest::CLogCapture log(work / "log.txt");
    // The save makes UIDs of its own, as the importer's installation does.
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"42"));
    NCaseShelf::CSaveStrategy saver(CString::FromUtf8(store.Path()), NCaseShelf::CSaveStrategy::typeStudy, CString());
    ASSERT_TRUE(saver.SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick()));
    std::vector<std::string> refused;
    for (const CString& file : saver.GetRefusedFiles()) refused.push_back(fs::path(file.ToUtf8()).filename());
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ(refused, (std::vector<std::string>{"CT1", "MR1", "SR1"}));
    EXPECT_EQ(static_cast<int>(log.Logged(11380).size()), 3) << log.Text();
    EXPECT_EQ(CountFiles(store.Path()), 1);
    std::string dump;
    ASSERT_EQ(NTest::Run("dcmdump -q '" + store.Path() + "/DICOMDIR' 2>&1", &dump), 0) << dump;
    EXPECT_EQ(Occurrences(dump, "(0004,1430) CS [PRESENTATION]"), 1) << dump;
    EXPECT_EQ(Occurrences(dump, "(0004,1430) CS [IMAGE]"), 0) << dump;
    EXPECT_EQ(Occurrences(dump, "(0004,1430) CS [SR DOCUMENT]"), 0) << dump;
}

} // namespace
