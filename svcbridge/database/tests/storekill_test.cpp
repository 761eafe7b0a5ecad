// The local store's service killed (SIGKILL) while it adds, updates, partly
// deletes, moves into a database folder, replaces, recompresses and removes
// a study of 200 images that DCMTK's tools made and our store saved: at
// every next start the index names exactly the objects that the study
// folder's DICOMDIR names (as dcmdump reads it), or nothing of the study and
// no folder; the study lies in the database folder or not, never half
// replaced; its files, the DICOMDIR and the index name one transfer syntax,
// the old or the new, every file whole; a change it answered is kept; and
// the start opens the index it finds without making it anew.
#include "basecraft/guidgen.h"
#include "basecraft/ostreltick.h"
#include "caseshelf/datafileops.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "caseshelf/tempdatafilename.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/damagedfile.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/tests/childprocess.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kPipe = "\\\\.\\pipe\\LvStoreKillTest\\Database";
const CGUID kStudy(L"2.25.500");
// The study that replaces it: 200 images of 32 by 32 pixels (what the lossy
// coder takes) under UIDs of their own.
const CGUID kReplacement(L"2.25.501");
const wchar_t* const kDatabaseFolder = L"killfolder";
constexpr int kImages = 200;
constexpr int kExtra = 20;
constexpr int kPruned = 20;

// The study's states: not stored, its 200 images, 20 more added, its first
// 20 images deleted from those, moved into a database folder, replaced by
// another study, which takes its place there, and that study recompressed.
enum EState { kNone, kStored, kGrown, kPrunedOff, kMoved, kReplaced, kCompressed, kStates };
const std::string kPlain = "1.2.840.10008.1.2.1", kJpeg = "1.2.840.10008.1.2.4.51";
// Each change cut at five points spread over it, after a round that
// measures it uncut.
constexpr int kKills = 5;
// A bound on the rounds: each change's kills with an uncut round after
// them, and for a change that a kill let through before its last kill, a
// second time round.
constexpr int kMostRounds = 3 * kStates * (kKills + 1);

// What a start finds: the objects indexed for the study and for its
// replacement, whether the one indexed answers in the database folder, and
// the transfer syntaxes that its files, its DICOMDIR and the index name.
struct SSeen {
    std::set<std::string> study, replacement;
    bool inFolder = false;
    std::set<std::string> syntaxes;
    bool operator==(const SSeen&) const = default;
};

class StoreKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A data root of the test's own, whose work folder the service
        // takes its update folders from.
        if (const char* root = std::getenv("LUMIVUE_ROOT")) m_oldRoot = root;
        ::setenv("LUMIVUE_ROOT", (m_root / "root").c_str(), 1);
        // Our store's saves name their objects with the installation's UIDs.
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337"));
        fs::create_directories(Store());
        m_study =
            NCaseShelf::CLoadStrategy(CString::FromUtf8(LV_MOVE_MEDIUM), false, false).LoadForeign(kStudy, {}, {});
        ASSERT_TRUE(m_study);
        // The update: 20 more images of the series, the first one's copies
        // under UIDs of their own, as a change set our store writes.
        fs::create_directories(m_extra / "SUB");
        for (int i = 1; i <= kExtra; ++i) {
            const std::string file = m_extra / ("SUB/E" + std::to_string(i));
            fs::copy_file(std::string(LV_MOVE_MEDIUM) + "/SUB/F1", file);
            ASSERT_EQ(NTest::Run("dcmodify -nb -q -m '(0008,0018)=2.25.8000" + std::to_string(i) + "' " + file), 0);
        }
        ASSERT_EQ(NTest::Run("cd '" + m_extra.Path() + "' && dcmmkdir -q +id . SUB/*"), 0);
        // The replacement, as another program's folder would bring it.
        fs::copy(LV_MOVE_MEDIUM, m_replacement.Path(), fs::copy_options::recursive);
        std::string gradient;
        for (int i = 0; i < 32 * 32; ++i) gradient += {static_cast<char>(i * 7 % 256), static_cast<char>(i % 16)};
        NTest::WriteFile(m_extra / "gradient", gradient);
        ASSERT_EQ(NTest::Run("cd '" + m_replacement.Path() +
                             "' && rm DICOMDIR && dcmodify -nb -q -gin -m '(0020,000d)=2.25.501'"
                             " -m '(0020,000e)=2.25.5011' -m '(0028,0010)=32' -m '(0028,0011)=32' -mf '(7fe0,0010)=" +
                             m_extra.Path() + "/gradient' SUB/* && dcmmkdir -q +id . SUB/*"),
                  0);
        m_replacementObjects = OnDisk(m_replacement.Path());
        ASSERT_EQ(m_replacementObjects.size(), static_cast<std::size_t>(kImages));
    }
    void TearDown() override {
        if (m_client) m_client->Close();
        NSessionTest::Stop(m_service);
        if (m_oldRoot)
            ::setenv("LUMIVUE_ROOT", m_oldRoot->c_str(), 1);
        else
            ::unsetenv("LUMIVUE_ROOT");
    }
    std::string Store() const { return m_root / "store"; }
    std::string Folder() const { return Store() + "/study"; }
    std::string ReplacementFolder() const { return Store() + "/replacement"; }
    std::string Log() const { return m_root / "service.log"; }
    // The viewer's work folder under the service's data root.
    std::string Viewing() const { return m_root / "root/WORK/Viewing"; }

    // The update as a change set our store writes, in a new folder of the
    // viewer's work folder, as the viewer leaves it for each save: the
    // service removes it once merged.
    bool MakeChangeSet() {
        m_changeSet = Viewing() + "/2.25.9" + std::to_string(++m_changeSets);
        const std::unique_ptr<CDPatient> extra =
            NCaseShelf::CLoadStrategy(CString::FromUtf8(m_extra.Path()), false, false).LoadForeign(kStudy, {}, {});
        if (!extra) {
            ADD_FAILURE() << "the update's objects were not read";
            return false;
        }
        // New objects, as a viewer's additions are.
        for (int i = 0; i < extra->GetStudy(0)->GetSeries(0)->GetImageCount(); ++i)
            extra->GetStudy(0)->GetSeries(0)->GetImage(i)->MarkCreated();
        NCaseShelf::CSaveStrategy change(CString::FromUtf8(m_changeSet), NCaseShelf::CSaveStrategy::typeChange,
                                         CString());
        // Objects of every kind that the change set brings.
        change.SetMask(CBitMaskT<NDDicomIOD::EType>::FromBits(~0ul));
        if (change.SaveStudy(*extra->GetStudy(0), nullptr, COstrelTick())) return true;
        ADD_FAILURE() << "our store did not write the change set";
        return false;
    }

    // The service started on the index of the store, its error output into
    // the log; the client's session to it once it answers.
    void Start() {
        const std::string command = "exec '" + std::string(LV_DB_SERVICE) + "' '" + kPipe +
                                    "' --serial 31337 --folders '" + Store() + "/folders.db' 2>>'" + Log() + "'";
        m_service = NSessionTest::Spawn({"sh", "-c", command});
        ASSERT_GT(m_service, 0);
        m_client = new CSDB_Local_Client(L"killtest");
        ASSERT_TRUE(NTest::WaitUntil(
            [&] { return m_client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(kPipe).GetString(), 200) == 1; }));
    }
    void Kill() {
        NSessionTest::Stop(m_service);
        m_service = -1;
    }
    void CloseClient() {
        m_client->Close();
        m_client = nullptr;
    }

    // The objects the index names for the study at the image level.
    std::set<std::string> Indexed(const CGUID& study = kStudy) {
        NDcm::CSet query;
        query.InsertValue(NDcm::CTag(0x0008, 0x0052), L"IMAGE");
        query.InsertValue(NDcm::tagStudyInstanceUID, study);
        query.InsertValue(NDcm::tagSOPInstanceUID, L"");
        RGQ<NDcm::CSet> results;
        EXPECT_TRUE(m_client->Query(query, &results, 0));
        std::set<std::string> uids;
        for (const auto& set : results.Items()) uids.insert(set->GetString(NDcm::tagSOPInstanceUID).ToUtf8());
        return uids;
    }
    // Whether the study answers a query of the database folder's session.
    bool InFolder(const CGUID& study) {
        EXPECT_TRUE(m_client->OpenDatabase(kDatabaseFolder));
        NDcm::CSet query;
        query.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
        query.InsertValue(NDcm::tagStudyInstanceUID, study);
        RGQ<NDcm::CSet> results;
        EXPECT_TRUE(m_client->Query(query, &results, 0));
        EXPECT_TRUE(m_client->OpenDatabase(L"LOCAL"));
        return results.GetSize() == 1;
    }
    // The transfer syntaxes that the index names for the study's objects,
    // that the folder's DICOMDIR names for its files, and that those files
    // declare, as dcmdump reads them (each file whole).
    std::set<std::string> Syntaxes(const CGUID& study, const std::string& folder) {
        NDcm::CSet query;
        query.InsertValue(NDcm::CTag(0x0008, 0x0052), L"IMAGE");
        query.InsertValue(NDcm::tagStudyInstanceUID, study);
        query.InsertValue(NDcm::CTag(0x0002, 0x0010), L"");
        RGQ<NDcm::CSet> results;
        EXPECT_TRUE(m_client->Query(query, &results, 0));
        std::set<std::string> syntaxes;
        for (const auto& set : results.Items()) syntaxes.insert(set->GetString(NDcm::CTag(0x0002, 0x0010)).ToUtf8());
        if (results.GetSize() == 0) return syntaxes;
        std::string out, files;
        EXPECT_EQ(NTest::Run("dcmdump -q -Un +P 0004,1500 +P 0004,1512 '" + folder + "/DICOMDIR'", &out), 0);
        for (const std::string& line : NTest::NonEmptyLines(out)) {
            const auto open = line.find('['), close = line.find(']');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::string value = line.substr(open + 1, close - open - 1);
            std::replace(value.begin(), value.end(), '\\', '/');
            if (line.rfind("(0004,1500)", 0) == 0)
                files += " '" + folder + "/" + value + "'";
            else
                syntaxes.insert(value);
        }
        EXPECT_EQ(NTest::Run("dcmdump -q -Un +P 0002,0010" + files, &out), 0) << "a file is not whole";
        std::size_t dumped = 0;
        for (const std::string& line : NTest::NonEmptyLines(out)) {
            const auto open = line.find('['), close = line.find(']');
            if (open == std::string::npos || close == std::string::npos) continue;
            syntaxes.insert(line.substr(open + 1, close - open - 1));
            ++dumped;
        }
        EXPECT_EQ(dumped, static_cast<std::size_t>(results.GetSize()));
        return syntaxes;
    }
    SSeen Seen() {
        SSeen seen{Indexed(kStudy), Indexed(kReplacement), false, {}};
        seen.inFolder = InFolder(seen.replacement.empty() ? kStudy : kReplacement);
        seen.syntaxes = seen.replacement.empty() ? Syntaxes(kStudy, Folder()) : Syntaxes(kReplacement, ReplacementFolder());
        return seen;
    }
    SSeen Expected(EState state) const {
        if (state >= kReplaced) return {{}, m_replacementObjects, true, {state == kCompressed ? kJpeg : kPlain}};
        if (state == kNone) return {};
        return {Objects(state), {}, state == kMoved, {kPlain}};
    }

    // The objects that a study folder's DICOMDIR names, as dcmdump reads
    // it, each file there.
    std::set<std::string> OnDisk() { return OnDisk(Folder()); }
    std::set<std::string> OnDisk(const std::string& folder) {
        std::set<std::string> uids;
        std::string out;
        if (!fs::exists(folder + "/DICOMDIR")) return uids;
        EXPECT_EQ(NTest::Run("dcmdump -q +P 0004,1500 +P 0004,1511 '" + folder + "/DICOMDIR'", &out), 0);
        std::string file;
        for (const std::string& line : NTest::NonEmptyLines(out)) {
            const auto open = line.find('['), close = line.find(']');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::string value = line.substr(open + 1, close - open - 1);
            if (line.rfind("(0004,1500)", 0) == 0) {
                std::replace(value.begin(), value.end(), '\\', '/');
                file = value;
                continue;
            }
            EXPECT_TRUE(fs::exists(folder + "/" + file)) << file << " is named but missing";
            uids.insert(value);
        }
        return uids;
    }
    static std::set<std::string> Objects(EState state) {
        std::set<std::string> uids;
        if (state == kNone) return uids;
        for (int i = 1; i <= kImages; ++i) uids.insert("2.25.7000" + std::to_string(i));
        if (state >= kGrown)
            for (int i = 1; i <= kExtra; ++i) uids.insert("2.25.8000" + std::to_string(i));
        if (state >= kPrunedOff)
            for (int i = 1; i <= kPruned; ++i) uids.erase("2.25.7000" + std::to_string(i));
        return uids;
    }

    // The study saved by our store into its folder. What an addition cut
    // short left is the test's own. The study is read anew: once saved, it
    // reads its objects from the folder that a removal took away since.
    bool SaveStudyFolder() {
        fs::remove_all(Folder());
        m_study =
            NCaseShelf::CLoadStrategy(CString::FromUtf8(LV_MOVE_MEDIUM), false, false).LoadForeign(kStudy, {}, {});
        if (m_study &&
            NCaseShelf::CSaveStrategy(CString::FromUtf8(Folder()), NCaseShelf::CSaveStrategy::typeStudy, CString())
                .SaveStudy(*m_study->GetStudy(0), nullptr, COstrelTick()))
            return true;
        ADD_FAILURE() << "our store did not save the study";
        return false;
    }
    bool AddStudyFolder() {
        CGUID added;
        return m_client->AddData(CString::FromUtf8(Folder()), RG<CGUID>(), CString(), true, &added);
    }
    // The replacement's folder in the store, copied before the change.
    bool CopyReplacement() {
        fs::remove_all(ReplacementFolder());
        std::error_code error;
        fs::copy(m_replacement.Path(), ReplacementFolder(), fs::copy_options::recursive, error);
        if (!error) return true;
        ADD_FAILURE() << "the replacement was not copied: " << error.message();
        return false;
    }

    // The change that leads on from each state: what is made ready before
    // (not cut by the kill) and the request.
    struct SStep {
        const char* what;
        std::function<bool()> ready, change;
    };
    const SStep m_steps[kStates] = {
        {"add", [&] { return SaveStudyFolder(); }, [&] { return AddStudyFolder(); }},
        {"update", [&] { return MakeChangeSet(); },
         [&] { return m_client->UpdateData(kStudy, CString::FromUtf8(m_changeSet)); }},
        {"partial deletion", [] { return true; },
         [&] {
             RG<CGUID> parts;
             for (int i = 1; i <= kPruned; ++i) parts.Add(CGUID(CString::FromUtf8("2.25.7000" + std::to_string(i))));
             return m_client->DeleteData(kStudy, parts);
         }},
        {"move into a database folder", [] { return true; },
         [&] { return m_client->MoveData(kStudy, kDatabaseFolder); }},
        {"replacement", [&] { return CopyReplacement(); },
         [&] {
             RG<CGUID> replaced;
             replaced.Add(kStudy);
             return m_client->ReplaceData(CString::FromUtf8(ReplacementFolder()), replaced, CString(), CString());
         }},
        {"recompression", [] { return true; }, [&] { return m_client->CompressStudy(kReplacement, L"JPEG:90"); }},
        {"removal", [] { return true; }, [&] { return m_client->DeleteData(kReplacement, RG<CGUID>()); }},
    };
    bool Change(EState from) { return m_steps[from].ready() && m_steps[from].change(); }

    NTest::CTempDir m_root, m_extra, m_replacement;
    std::set<std::string> m_replacementObjects;
    std::unique_ptr<CDPatient> m_study;
    // The last change set made, and how many were.
    std::string m_changeSet;
    int m_changeSets = 0;
    std::optional<std::string> m_oldRoot;
    pid_t m_service = -1;
    ref_ptr<CSDB_Local_Client> m_client;
};

EState Next(EState state) { return static_cast<EState>((state + 1) % kStates); }

TEST_F(StoreKillTest, AKillAtAnyMomentLeavesTheIndexAndTheFoldersAgreeing) {
    EState state = kNone;
    // How long each change takes uncut, measured in the first rounds: the
    // later ones kill at points spread over it.
    std::chrono::microseconds took[kStates]{};
    // The kills each change has had.
    int kills[kStates]{};
    int round = 0;
    // Whether the last round's change was an update that the kill cut.
    bool updateCut = false;
    const auto killed = [&] { return std::all_of(kills, kills + kStates, [](int k) { return k == kKills; }); };
    for (; round < kMostRounds && !killed(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(Start());
        if (round == 0) {
            ASSERT_TRUE(m_client->AddFolder(kDatabaseFolder, CString()));
        }
        // The index holds the state the last change left, whole, and its
        // objects are the folder's.
        const SSeen seen = Seen();
        EState found = kStates;
        for (int s = 0; s < kStates; ++s)
            if (seen == Expected(static_cast<EState>(s))) found = static_cast<EState>(s);
        ASSERT_NE(found, kStates) << seen.study.size() << " objects of the study and " << seen.replacement.size()
                                  << " of its replacement indexed, in the folder: " << seen.inFolder << ", "
                                  << seen.syntaxes.size() << " transfer syntaxes, after state " << state;
        // Nothing is indexed that the folder does not hold, nothing it holds
        // is not indexed; a removed study's folder is gone (what an addition
        // that was not answered left stays); a replaced study's folder stays.
        CString folder;
        if (found >= kReplaced) {
            EXPECT_EQ(OnDisk(ReplacementFolder()), seen.replacement);
            EXPECT_TRUE(m_client->GetFilename(kReplacement, &folder));
            EXPECT_EQ(folder.ToUtf8(), ReplacementFolder());
            // The replaced study has no folder in the store any more; its
            // files stay.
            EXPECT_TRUE(m_client->GetFilename(kStudy, &folder));
            EXPECT_TRUE(folder.IsEmpty()) << folder.ToUtf8();
            EXPECT_TRUE(fs::exists(Folder()));
            // Nothing of a recompression cut short is left beside the files.
            for (const auto& entry : fs::recursive_directory_iterator(ReplacementFolder()))
                EXPECT_EQ(entry.path().filename().string().find(".lvrecompressed"), std::string::npos)
                    << entry.path();
        } else if (found != kNone) {
            EXPECT_EQ(OnDisk(), seen.study);
            EXPECT_TRUE(m_client->GetFilename(kStudy, &folder));
            EXPECT_EQ(folder.ToUtf8(), Folder());
        } else if (state != kNone) {
            EXPECT_FALSE(fs::exists(ReplacementFolder())) << "a removed study's folder stays";
        }
        EXPECT_TRUE(found == state || found == Next(state)) << "state " << state << " became " << found;
        // An update cut before its merge leaves its change set for another
        // try; a merged one's may stay only when the kill came between the
        // merge and its mark (too short a time to hit), never to be merged
        // again.
        if (updateCut && found == kStored) {
            EXPECT_TRUE(fs::exists(m_changeSet + "/DICOMDIR")) << "an update that did not merge lost its folder";
        }
        state = found;

        const EState from = state;
        const SStep& step = m_steps[from];
        SCOPED_TRACE(step.what);
        std::atomic<bool> answered{false};
        // The service is killed in its own work: what the change needs is
        // made ready before.
        ASSERT_TRUE(step.ready());
        const auto begin = std::chrono::steady_clock::now();
        std::thread change([&] { answered = step.change(); });
        if (round < kStates || kills[from] == kKills) {
            change.join();
            if (round < kStates)
                took[from] =
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
            ASSERT_TRUE(answered) << NTest::ReadFile(Log());
            // A merged update's folder is gone by the answer.
            if (from == kStored) {
                EXPECT_FALSE(fs::exists(m_changeSet)) << m_changeSet;
            }
        } else {
            // Somewhere in the change: the files' copy, the reading, the
            // recompressed files' writing and renaming, the transaction or the
            // folder's removal. The checks hold for any point of the kill:
            // the wait only spreads the points.
            std::this_thread::sleep_until(begin + took[from] * (2 * kills[from] + 1) / (2 * kKills));
            ++kills[from];
        }
        Kill();
        if (change.joinable()) change.join();
        CloseClient();
        // An answered change is kept; one that was not is kept or not.
        if (answered) state = Next(from);
        updateCut = from == kStored && !answered;
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    const SSeen seen = Seen();
    EXPECT_TRUE(seen == Expected(state) || seen == Expected(Next(state)));
    // Only the first start made the index; every other opened what it found.
    std::string log = NTest::ReadFile(Log());
    std::size_t anew = 0, opened = 0;
    for (std::size_t at = 0; (at = log.find("index made anew", at)) != std::string::npos; ++at) ++anew;
    for (std::size_t at = 0; (at = log.find("index opened", at)) != std::string::npos; ++at) ++opened;
    EXPECT_EQ(anew, 1u) << log;
    EXPECT_TRUE(killed()) << "a change was not cut " << kKills << " times";
    EXPECT_EQ(opened, static_cast<std::size_t>(round)) << log;
}

} // namespace

// A folder change that a kill cut short after the folder changed, before the
// index did (the window is too short to hit by killing): the change marked
// in the index is ended at the next start, a grown folder indexed again, a
// removed study's folder taken off the disk.
TEST_F(StoreKillTest, AChangeCutShortIsEndedAtTheNextStart) {
    const std::string index = Store() + "/folders.db";
    // The update merged into the folder as the service merges it, after
    // its change mark.
    const auto merge = [&] {
        ASSERT_TRUE(MakeChangeSet());
        ASSERT_EQ(NTest::Run("sqlite3 '" + index + "' \"INSERT INTO Pending VALUES ('2.25.500', '" + Folder() +
                             "', 'change')\""),
                  0);
        NCaseShelf::CTempDataFileName update;
        static_cast<CString&>(update) = CString::FromUtf8(m_changeSet);
        ASSERT_TRUE(NCaseShelf::MergeFiles(CString::FromUtf8(Folder()), &update, true, nullptr));
    };
    const struct {
        const char* what;
        // Makes the state a kill between folder and index leaves.
        std::function<void()> cut;
        EState after;
        // Whether the update's folder is there after the start: kept when
        // the kill came before its mark (it is not merged again), removed
        // when after.
        bool changeSetStays;
    } cases[] = {
        {"an update merged into the folder", merge, kGrown, true},
        {"an update merged and marked for its folder's removal",
         [&] {
             ASSERT_NO_FATAL_FAILURE(merge());
             ASSERT_EQ(NTest::Run("sqlite3 '" + index + "' \"INSERT INTO MergedUpdate VALUES ('" +
                                  fs::canonical(m_changeSet).string() + "')\""),
                       0);
         },
         kGrown, false},
        {"a partial deletion that took the study's last objects",
         [&] {
             ASSERT_EQ(NTest::Run("sqlite3 '" + index + "' \"INSERT INTO Pending VALUES ('2.25.500', '" + Folder() +
                                  "', 'change')\" && find '" + Folder() + "' -type f -delete"),
                       0);
         },
         kNone, true},
        {"a removal committed, its folder still there",
         [&] {
             ASSERT_EQ(NTest::Run("sqlite3 '" + index +
                                  "' \"BEGIN; DELETE FROM Study; DELETE FROM Series;"
                                  " DELETE FROM Image; DELETE FROM Patient; DELETE FROM Folder;"
                                  " INSERT INTO Pending VALUES ('2.25.500', '" +
                                  Folder() + "', 'remove'); COMMIT\""),
                       0);
         },
         kNone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start());
        if (Indexed().empty()) {
            ASSERT_TRUE(Change(kNone));
        }
        // An earlier case's growth undone: each update merges anew.
        if (Indexed() != Objects(kStored)) {
            Kill();
            CloseClient();
            ASSERT_TRUE(SaveStudyFolder());
            ASSERT_NO_FATAL_FAILURE(Start());
            ASSERT_TRUE(AddStudyFolder());
        }
        m_changeSet.clear();
        Kill();
        CloseClient();
        ASSERT_NO_FATAL_FAILURE(c.cut());
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_EQ(Indexed(), Objects(c.after));
        EXPECT_EQ(OnDisk(), Objects(c.after));
        EXPECT_EQ(fs::exists(Folder()), c.after != kNone);
        if (!m_changeSet.empty()) {
            EXPECT_EQ(fs::exists(m_changeSet), c.changeSetStays);
        }
        Kill();
        CloseClient();
        const std::vector<std::string> lines = NTest::NonEmptyLines(NTest::ReadFile(Log()));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("index opened: "), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(" 1 unfinished changes ended"), std::string::npos) << lines.back();
    }
}

// The index made anew from the study folders beside its file: when it is
// missing (what a recompression cut short left in a folder goes first),
// when it is damaged (the damaged file is set aside), and when a client
// asks for maintenance of an index that lost rows.
TEST_F(StoreKillTest, TheIndexIsMadeAnewFromTheStudyFolders) {
    const std::string index = Store() + "/folders.db";
    const struct {
        const char* what;
        // Done while the service is down.
        std::function<void()> down;
        // Done while it runs again.
        std::function<void()> up;
        const char* logged;
    } cases[] = {
        {"a missing index",
         [&] {
             for (const char* end : {"", "-wal", "-shm"}) fs::remove(index + end);
         },
         [] {}, "index made anew from the study folders: 1 studies"},
        {"a damaged index",
         [&] {
             for (const char* end : {"-wal", "-shm"}) fs::remove(index + end);
             NTest::WriteFile(index, std::string("SQLite format 3") + std::string(4096, '\x5a'));
         },
         [] {}, "damaged, kept as"},
        {"a missing index and a recompression cut short before its files were whole",
         [&] {
             for (const char* end : {"", "-wal", "-shm"}) fs::remove(index + end);
             for (const auto& entry : fs::recursive_directory_iterator(Folder()))
                 if (entry.is_regular_file() && entry.path().filename() != "DICOMDIR") {
                     fs::copy_file(entry.path(), entry.path().string() + ".lvrecompressed");
                     break;
                 }
         },
         [&] {
             for (const auto& entry : fs::recursive_directory_iterator(Folder()))
                 EXPECT_NE(entry.path().extension(), ".lvrecompressed") << entry.path() << " stays";
         },
         "index made anew from the study folders: 1 studies"},
        {"maintenance of an index that lost rows",
         [&] { ASSERT_EQ(NTest::Run("sqlite3 '" + index + "' 'DELETE FROM Image'"), 0); },
         [&] {
             EXPECT_TRUE(Indexed().empty());
             EXPECT_EQ(m_client->StartMaintenance(), 1);
         },
         "index opened: 1 studies"},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Change(kNone));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Kill();
        CloseClient();
        ASSERT_NO_FATAL_FAILURE(c.down());
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(c.up());
        EXPECT_EQ(Indexed(), Objects(kStored));
        CString folder;
        EXPECT_TRUE(m_client->GetFilename(kStudy, &folder));
        EXPECT_EQ(folder.ToUtf8(), Folder());
        EXPECT_NE(NTest::ReadFile(Log()).find(c.logged), std::string::npos) << NTest::ReadFile(Log());
    }
    // The damaged file stays for a look.
    EXPECT_EQ(NPlat::SetAsideCopiesOf(index).size(), 1u);
}
