// A save that moves a medium's study into the store, killed at random
// moments by the test: after every kill each file is named by the index of
// the medium or of the store, where it is; the next start finishes or takes
// back the move, and the store then loads in our loader and pydicom's.
#include "basecraft/guidgen.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/movejournal.h"
#include "caseshelf/savestrategy.h"
#include "caseshelf/tests/fileset.h"
#include "caseshelf/tests/inchild.h"
#include "modelcore/dicomiod.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "testsupport/deadline.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Named: the unity build joins the tests' anonymous namespaces.
namespace savemoves_test {

namespace fs = std::filesystem;
using NCaseShelf::CLoadStrategy;
using NCaseShelf::CSaveStrategy;
using Clock = std::chrono::steady_clock;

constexpr int kImages = 200; // as the build makes the medium (caseshelf/CMakeLists.txt)
// Kills of a run; LV_MOVE_KILL_ROUNDS asks for more (scripts/stress.sh).
// They are dealt to kShards cases that run side by side, each with a save
// of its own to time.
constexpr int kRounds = 30;
constexpr int kShards = 3;

CString W(const std::string& path) { return CString::FromUtf8(path); }

// A medium of kImages CT images of one series, made by dump2dcm and
// dcmodify and indexed by dcmmkdir when the tests are built
// (tests/make_move_medium.sh), copied to folder; the failure if any.
std::string MakeMedium(const std::string& folder) {
    std::string out;
    return NTest::Run("cp -a '" LV_MOVE_MEDIUM "' '" + folder + "' 2>&1", &out) == 0 ? std::string() : out + " ";
}

// The UIDs of the objects whose files the folder's index names and that
// are there, as our loader finds them.
std::set<std::string> Named(const std::string& folder, bool foreign) {
    std::set<std::string> uids;
    CLoadStrategy load(W(folder), false, false);
    std::unique_ptr<CDPatient> patient = foreign ? load.LoadForeign(CGUID(L"2.25.500"), {}, {}) : load.LoadAll();
    if (!patient) return uids;
    for (int s = 0; s < patient->GetStudyCount(); ++s)
        for (int i = 0; i < patient->GetStudy(s)->GetSeriesCount(); ++i) {
            const CDSeries* series = patient->GetStudy(s)->GetSeries(i);
            for (int j = 0; j < series->GetImageCount(); ++j) {
                const CDImage* image = series->GetImage(j);
                if (fs::exists(image->GetURL().ToUtf8())) uids.insert(image->GetInstanceUID().ToString().ToUtf8());
            }
        }
    return uids;
}

// The UIDs of the objects pydicom's FileSet finds and loads through each
// folder's index, by folder: one run of pydicom for all, which takes
// seconds to start. A folder whose index pydicom cannot read has none;
// pydicom's output is kept in output.
std::map<std::string, std::set<std::string>> PydicomNamed(const std::vector<std::string>& folders,
                                                          std::string* output) {
    std::string command = "/usr/bin/python3 -c \"import sys\nfrom pydicom.fileset import FileSet\n"
                          "for f in sys.argv[1:]:\n"
                          "    try:\n"
                          "        for i in FileSet(f + '/DICOMDIR'): print(f, i.load().SOPInstanceUID)\n"
                          "    except Exception as e: print('error', f, e, file=sys.stderr)\n\"";
    for (const std::string& folder : folders) command += " '" + folder + "'";
    NTest::Run(command + " 2>&1", output);
    std::map<std::string, std::set<std::string>> uids;
    for (const std::string& line : NTest::NonEmptyLines(*output)) {
        const std::size_t space = line.rfind(' ');
        if (space != std::string::npos) uids[line.substr(0, space)].insert(line.substr(space + 1));
    }
    return uids;
}

pid_t SpawnSelf(const std::string& inner) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string env = "LV_CASESHELF_INNER=" + inner;
    std::vector<char*> envp;
    envp.push_back(const_cast<char*>(env.c_str()));
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        ::execve(self.c_str(), argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

class SaveMoves : public ::testing::TestWithParam<int> {};

TEST_P(SaveMoves, AKillAtAnyMomentOfAMoveLosesNoFile) {
    if (const std::string round = NTest::Inner(); !round.empty()) {
        // The child: the medium's study moved into the store.
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"42");
        std::unique_ptr<CDPatient> patient =
            CLoadStrategy(W(round + "/medium"), false, false).LoadForeign(CGUID(L"2.25.500"), {}, {});
        ASSERT_TRUE(patient);
        CSaveStrategy save(W(round + "/store/study"), CSaveStrategy::typeStudy, CString());
        save.EnableMoveSrc();
        NTest::WriteFile(round + "/started", "");
        ASSERT_TRUE(save.SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick()));
        EXPECT_EQ(save.GetFilesMoved(), kImages);
        return;
    }
    NTest::CTempDir work;
    const std::string pristine = work / "pristine";
    const std::string failed = MakeMedium(pristine);
    ASSERT_TRUE(failed.empty()) << failed;
    // The study of the medium: dump2dcm's CT study UID.
    ASSERT_EQ(Named(pristine, true).size(), static_cast<std::size_t>(kImages)) << "the medium does not load";

    const char* asked = std::getenv("LV_MOVE_KILL_ROUNDS");
    const int rounds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : kRounds;
    const int shard = GetParam();
    std::mt19937 random(20261215 + shard);
    std::chrono::microseconds saveTime{0};
    int finished = 0, rolledBack = 0, kills = 0;
    // The folders that pydicom must load whole, checked after the last round.
    std::vector<std::string> pydicomWhole;
    // Round 0 of every case; kills 1 to rounds dealt in turn.
    for (int r = 0; r <= rounds; r += (r == 0 ? shard + 1 : kShards)) {
        SCOPED_TRACE("round " + std::to_string(r));
        const std::string round = work / ("round" + std::to_string(r));
        fs::create_directories(round);
        ASSERT_EQ(NTest::Run("cp -a " + pristine + " " + round + "/medium"), 0);
        fs::create_directories(round + "/store");
        const pid_t child = SpawnSelf(round);
        ASSERT_GT(child, 0);
        // Round 0 runs to its end and measures the save; the others are
        // killed at a random moment of it.
        ASSERT_TRUE(NTest::WaitUntil([&] { return fs::exists(round + "/started"); }, std::chrono::seconds(60)));
        const Clock::time_point start = Clock::now();
        if (r > 0) {
            ++kills;
            std::uniform_int_distribution<long long> delay(0, saveTime.count());
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (r == 0) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save without a kill failed";
            saveTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        }
        // Every object is where an index names it.
        std::set<std::string> named = Named(round + "/medium", true);
        const std::set<std::string> stored = Named(round + "/store/study", false);
        named.insert(stored.begin(), stored.end());
        EXPECT_EQ(named.size(), static_cast<std::size_t>(kImages));

        // The next start.
        NCaseShelf::CMoveJournal::RecoverAll(W(round + "/store"));
        EXPECT_FALSE(fs::exists(round + "/store/study.moves"));
        if (fs::exists(round + "/store/study")) {
            // Finished: the store holds all, the medium none.
            ++finished;
            EXPECT_EQ(Named(round + "/store/study", false).size(), static_cast<std::size_t>(kImages));
            pydicomWhole.push_back(round + "/store/study");
            EXPECT_TRUE(Named(round + "/medium", true).empty());
        } else {
            // Taken back: the medium as it was.
            ++rolledBack;
            EXPECT_EQ(Named(round + "/medium", true).size(), static_cast<std::size_t>(kImages));
            pydicomWhole.push_back(round + "/medium");
        }
        // What pydicom reads stays; the rest of the round goes.
        fs::remove_all(round + (fs::exists(round + "/store/study") ? "/medium" : "/store"));
    }
    std::string pydicomOutput;
    const std::map<std::string, std::set<std::string>> pydicom = PydicomNamed(pydicomWhole, &pydicomOutput);
    for (const std::string& folder : pydicomWhole) {
        const auto found = pydicom.find(folder);
        EXPECT_EQ(found == pydicom.end() ? 0 : found->second.size(), static_cast<std::size_t>(kImages))
            << "pydicom in " << folder << ": " << pydicomOutput.substr(0, 2000);
    }
    // Both ends were reached by some kill (reported, not required: the moments are random).
    std::cout << "kills: " << kills << ", finished " << finished << ", taken back " << rolledBack
              << ", save time " << saveTime.count() / 1000 << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Kills, SaveMoves, ::testing::Range(0, kShards));

// The end of a journal drops each source whose second name is in the
// folder: a source gone already is no failure, a source that cannot go is
// one (logged), and a source whose second name is missing stays.
TEST(MoveJournal, FinishDropsTheSourcesOfFilesInTheFolder) {
    NTest::CTempDir dir;
    const std::string study = dir / "SDY00000";
    const std::string spool = dir / "spool";
    fs::create_directories(study);
    fs::create_directories(spool + "/folder.src");
    NTest::CLogCapture log(dir / "log.txt");
    struct SCase {
        const char* name;
        bool source; // the source is a file (else nothing, or a folder for folder.src)
        bool destination; // its second name is in the folder
        bool sourceAfter; // the source is there after Finish
    };
    const SCase cases[] = {
        {"linked.src", true, true, false},
        {"gone.src", false, true, false},
        {"unlinked.src", true, false, true},
        {"folder.src", false, true, true},
    };
    NCaseShelf::CMoveJournal journal(W(study));
    ASSERT_TRUE(journal.Begin());
    for (const SCase& c : cases) {
        const std::string source = spool + "/" + c.name;
        const std::string destination = study + "/" + c.name + ".dcm";
        if (c.source) NTest::WriteFile(source, "x");
        if (c.destination) NTest::WriteFile(destination, "x");
        ASSERT_TRUE(journal.Add(W(destination), W(source)));
    }
    ASSERT_TRUE(journal.Commit());
    // The folder cannot go as a file does: the only failure.
    EXPECT_FALSE(journal.Finish());
    for (const SCase& c : cases) EXPECT_EQ(fs::exists(spool + "/" + c.name), c.sourceAfter) << c.name;
    const std::vector<std::string> failures = log.Logged(12957);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("folder.src"), std::string::npos) << failures[0];
}

} // namespace savemoves_test
