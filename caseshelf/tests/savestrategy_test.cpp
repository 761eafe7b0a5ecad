// Saving studies into the store: a study of DCMTK's files saved as a study
// or foreign set passes dciodvfy, pydicom's FileSet and dcmdump and loads
// back as it was; a re-save in place touches nothing; and at every stage
// where a save can fail the study stored before still loads unchanged.
#include "caseshelf/savestrategy.h"

#include "basecraft/guidts.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/tests/dicomdirerrors.h"
#include "caseshelf/tests/fileset.h"
#include "caseshelf/tests/inchild.h"
#include "caseshelf/tests/mediumstudytest.h"
#include "modelcore/image.h"
#include "modelcore/loadiod.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/lasterror.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>

// Named: the unity build joins the tests' anonymous namespaces.
namespace savestrategy_test {

namespace fs = std::filesystem;
using NCaseShelf::CLoadStrategy;
using NCaseShelf::CPosition;
using NCaseShelf::CSaveStrategy;

// Runs CSaveStrategy against real folders and judges the result by loading it back, by peer tools
// and by the saver's own file counters. A fixture supplies a loaded patient, its medium and a
// store folder; most tests save a study from there with SaveStudy or SaveIODs, then compare the
// text Loaded or Describe gives with m_loaded. Failures are provoked through a lock object, an
// undeletable file, a quota or a full disk, and the DICOMDIR is then compared byte for byte or
// loaded again. Two tests run themselves a second time in a child process, where NTest::Inner()
// returns the folder to work in.
CString W(const std::string& path) { return CString::FromUtf8(path); }

// Turns the tags into plain numbers that a vector can compare and gtest can print. Order is kept,
// so comparing two results also compares the order of the tags.
std::vector<unsigned int> TagNumbers(const RG<NDcm::CTag>& tags) {
    std::vector<unsigned int> out;
    for (NDcm::CTag tag : tags) out.push_back(tag.GetValue());
    return out;
}

// Dies at the last stage before the index is replaced.
class KillingLock : public NCaseShelf::ILockBeforeFinishSave {
public:
    bool Lock(COstrelTick) override {
        // SIGKILL cannot be caught, so no destructor of the saver runs and nothing is rolled back.
        // The return below only satisfies the signature.
        std::raise(SIGKILL);
        return false;
    }
};

// Refuses in the same process, so SaveStudy returns false and the saver's destructor still runs,
// which KillingLock prevents.
class FailingLock : public NCaseShelf::ILockBeforeFinishSave {
public:
    bool Lock(COstrelTick) override { return false; }
};

// The files a DICOMDIR names, as pydicom's FileSet finds them (full
// paths); each must load. "error: ..." when pydicom refuses the set.
std::vector<std::string> PydicomFiles(const std::string& folder) {
    // With 2>&1 the Python traceback lands in out as well. A refusal comes back as one single
    // element, however many lines it has, so a caller expecting 4 files fails and can print the
    // reason from files[0].
    std::string out;
    const int status =
        NTest::Run("/usr/bin/python3 -c \"import sys; from pydicom.fileset import FileSet; fs = FileSet(sys.argv[1]);\n"
                   "for i in fs: i.load(); print(i.path)\" " +
                       folder + "/DICOMDIR 2>&1",
                   &out);
    if (status != 0) return {"error: " + out};
    return NTest::NonEmptyLines(out);
}

// What a load of the folder shows: object UIDs by series, with their files.
std::string Loaded(const std::string& folder, bool change = false) {
    // Each call reads the folder from disk again, and the tree is freed on return. Only the text
    // survives, so results taken before and after a save do not share objects.
    std::unique_ptr<CDPatient> patient = CLoadStrategy(W(folder), change, false).LoadAll();
    return NTest::Describe(patient.get());
}

class SaveStrategy : public NTest::CMediumStudyTest {
protected:
    // Refers into m_patient, so a change a test makes to that tree is part of what it saves next.
    const CDStudy& Study() const { return *m_patient->GetStudy(0); }

    // A stored study folder and its tree as loaded from it.
    std::unique_ptr<CDPatient> Stored(const std::string& folder) {
        CSaveStrategy save(W(folder), CSaveStrategy::typeStudy, CString());
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. Callers therefore assert the returned tree themselves.
        EXPECT_TRUE(save.SaveStudy(Study(), nullptr, COstrelTick()));
        return CLoadStrategy(W(folder), false, false).LoadAll();
    }
};

TEST_F(SaveStrategy, StudyAndForeignSetsPassThePeers) {
    for (const CSaveStrategy::EType type : {CSaveStrategy::typeStudy, CSaveStrategy::typeForeign}) {
        SCOPED_TRACE(type);
        const std::string folder = m_store / (type == CSaveStrategy::typeStudy ? "study" : "foreign");
        CSaveStrategy save(W(folder), type, CString());
        ASSERT_TRUE(save.SaveStudy(Study(), nullptr, COstrelTick()));
        // A study set can be loaded right after SaveStudy, while the foreign set gets its DICOMDIR
        // from this separate call. It has to come before the counters are read: the 5 files
        // created are four objects and the index, against 1 for the study set, whose objects count
        // as copied.
        if (type == CSaveStrategy::typeForeign) {
            ASSERT_TRUE(save.WriteDicomDir());
        }
        // Study sets copy the files; foreign sets write every one afresh.
        EXPECT_EQ(save.GetFilesCopied(), type == CSaveStrategy::typeStudy ? 4 : 0);
        EXPECT_EQ(save.GetFilesCreated(), type == CSaveStrategy::typeStudy ? 1 : 5);
        EXPECT_EQ(save.GetFilesDeleted(), 0);

        EXPECT_EQ(NTest::StoreDicomDirErrors(folder), std::vector<std::string>());
        const std::vector<std::string> files = PydicomFiles(folder);
        // An ASSERT, so that an error text is never handed to dcmdump below as if it were a path.
        ASSERT_EQ(files.size(), 4u) << files[0];
        for (const std::string& file : files) {
            EXPECT_EQ(NTest::Run("dcmdump -q " + file + " >/dev/null"), 0);
        }
        if (type == CSaveStrategy::typeStudy) {
            EXPECT_TRUE(fs::exists(folder + "/SDY00000/SRS00000/IMG00000.DCM"));
            EXPECT_EQ(Loaded(folder), m_loaded);
        } else {
            // The layouts differ: a foreign set puts its tree under DICOMDAT and its names have no
            // extension, while a study set starts at the folder itself and uses .DCM. The foreign
            // set is read with LoadForeign and the study's UID, as the medium is in other tests,
            // instead of LoadAll.
            EXPECT_TRUE(fs::exists(folder + "/DICOMDAT/SDY00000/SRS00000/IMG00000"));
            std::unique_ptr<CDPatient> back =
                CLoadStrategy(W(folder), false, false).LoadForeign(CGUID(L"2.25.500"), {}, {});
            EXPECT_EQ(NTest::Describe(back.get()), m_loaded);
        }
    }
    // The medium's files stay where they were.
    EXPECT_TRUE(fs::exists(m_medium / "SUB/CT1"));
}

TEST_F(SaveStrategy, OverridesAbsentTagsAndRemovedUIDsComeBack) {
    // Both values are set above the image level, so no object file holds them. They can come back
    // only if the save writes them into the records of the index.
    m_patient->GetStudy(0)->InsertValue(NDcm::tagStudyDescription, L"Changed at the study");
    m_patient->GetStudy(0)->GetSeries(0)->InsertValue(NDcm::tagSeriesDescription, L"Changed at the series");
    m_patient->GetStudy(0)->AddRemovedItem(CGUID(L"2.25.999"));
    for (const CSaveStrategy::EType type : {CSaveStrategy::typeStudy, CSaveStrategy::typeChange}) {
        SCOPED_TRACE(type);
        const std::string folder = m_store / (type == CSaveStrategy::typeStudy ? "study" : "change");
        CSaveStrategy save(W(folder), type, CString());
        ASSERT_TRUE(save.SaveStudy(Study(), nullptr, COstrelTick()));
        // The second argument tells the loader to read a change set, so it must follow the type
        // that was saved.
        std::unique_ptr<CDPatient> back = CLoadStrategy(W(folder), type == CSaveStrategy::typeChange, false).LoadAll();
        ASSERT_TRUE(back);
        const CDStudy* study = back->GetStudy(0);
        EXPECT_EQ(study->GetString(NDcm::tagStudyDescription), CString(L"Changed at the study"));
        if (type == CSaveStrategy::typeStudy) {
            EXPECT_EQ(NTest::Describe(back.get()), m_loaded);
            const CDSeries* series = study->GetSeries(0);
            EXPECT_EQ(series->GetString(NDcm::tagSeriesDescription), CString(L"Changed at the series"));
            // Keys the peer's files lack stay known as absent through a second save.
            // The image's file is the peer's, unchanged: the value lives in the record.
            EXPECT_EQ(NTest::Text(series->GetImage(0)->FindValueDown(NDcm::tagSeriesDescription)), "<null>");
        } else {
            EXPECT_EQ(NTest::Join(study->GetRemovedItems()), "2.25.999");
        }
    }
}

TEST_F(SaveStrategy, ResaveInPlaceTouchesNothingAndRemovesWhatIsNoLongerUsed) {
    const std::string folder = m_store / "study";
    std::unique_ptr<CDPatient> stored = Stored(folder);
    ASSERT_TRUE(stored);
    // Two strays the index does not name: one beside the series folders, one in a series folder of
    // its own. They make up the deleted count of 2. The folder SRS00077 has to go too, but is not
    // counted as a file.
    NTest::WriteFile(folder + "/SDY00000/LEFTOVER.DCM", "old");
    fs::create_directories(folder + "/SDY00000/SRS00077");
    NTest::WriteFile(folder + "/SDY00000/SRS00077/IMG00000.DCM", "old");
    const auto before = fs::last_write_time(folder + "/SDY00000/SRS00000/IMG00000.DCM");

    CSaveStrategy save(W(folder), CSaveStrategy::typeStudy, CString());
    // Saves the tree loaded from this very folder, not Study(), whose files lie on the medium.
    // Source and target are thus the same files, which is what makes all 4 untouched; the 1
    // created is the index.
    ASSERT_TRUE(save.SaveStudy(*stored->GetStudy(0), nullptr, COstrelTick()));
    EXPECT_EQ(save.GetFilesUntouched(), 4);
    EXPECT_EQ(save.GetFilesCopied() + save.GetFilesMoved(), 0);
    EXPECT_EQ(save.GetFilesCreated(), 1);
    EXPECT_EQ(save.GetFilesDeleted(), 2);
    EXPECT_EQ(save.GetFilesDelayed(), 0);
    // Filled beforehand to show that the call replaces the list's content and does not append to
    // it.
    RG<CString> delayed{L"stale"};
    save.GetDelayedDeleteFileList(&delayed);
    EXPECT_TRUE(delayed.IsEmpty());
    EXPECT_FALSE(fs::exists(folder + "/SDY00000/LEFTOVER.DCM"));
    EXPECT_FALSE(fs::exists(folder + "/SDY00000/SRS00077"));
    // The time stamp also exposes a file that was rewritten with identical bytes, which a
    // comparison of contents would miss.
    EXPECT_EQ(fs::last_write_time(folder + "/SDY00000/SRS00000/IMG00000.DCM"), before);
    EXPECT_EQ(Loaded(folder), m_loaded);
}

TEST_F(SaveStrategy, RefusalsWriteNothing) {
    // Change and foreign sets only into an empty folder.
    fs::create_directories(m_store / "busy");
    NTest::WriteFile(m_store / "busy/x", "x");
    fs::create_directories(m_store / "empty");
    for (const CSaveStrategy::EType type : {CSaveStrategy::typeChange, CSaveStrategy::typeForeign}) {
        CSaveStrategy busy(W(m_store / "busy"), type, CString());
        EXPECT_FALSE(busy.SaveStudy(Study(), nullptr, COstrelTick()));
        // The subfolder does not exist yet and is named after the type's number, so the second
        // type does not meet the files of the first.
        CSaveStrategy empty(W(m_store / ("empty/" + std::to_string(type))), type, CString());
        EXPECT_TRUE(empty.SaveStudy(Study(), nullptr, COstrelTick()));
    }
    // One refusal for each of the two types; the saves into new folders must not log this message.
    EXPECT_EQ(m_log.Logged(11364).size(), 2u);
    EXPECT_EQ(fs::directory_iterator(m_store / "busy")->path().filename(), "x");

    // A study without objects, a patient without studies.
    CDStudy nothing;
    CSaveStrategy save(W(m_store / "none"), CSaveStrategy::typeStudy, CString());
    EXPECT_FALSE(save.SaveStudy(nothing, nullptr, COstrelTick()));
    EXPECT_FALSE(save.SavePatient(CDPatient(), nullptr, COstrelTick()));
    // The refusal has to come before the target folder is created, not just before the first file
    // is written.
    EXPECT_FALSE(fs::exists(m_store / "none"));
}

TEST_F(SaveStrategy, DuplicateUIDsAreRefusedAcrossSteps) {
    // The CT image again, under a series of its own: a duplicate instance.
    auto study = std::make_unique<CDStudy>();
    auto copy = CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(W(m_medium / "SUB/CT1"), nullptr));
    ASSERT_TRUE(copy && copy->Load());
    auto again = CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(W(m_medium / "SUB/CT1"), nullptr));
    ASSERT_TRUE(again && again->Load());
    // Both objects come from the same file and so share their instance UID. The new series UID
    // puts the second into a series of its own, where AddIOD accepts it; the duplicate is then
    // left for the save to find.
    again->InsertValue(NDcm::tagSeriesInstanceUID, CGUID(L"2.25.77"));
    ASSERT_TRUE(study->AddIOD(std::move(copy)));
    ASSERT_TRUE(study->AddIOD(std::move(again)));
    ASSERT_EQ(study->GetSeriesCount(), 2);

    for (const bool step : {false, true}) {
        SCOPED_TRACE(step);
        const std::string folder = m_store / (step ? "step" : "whole");
        CSaveStrategy save(W(folder), CSaveStrategy::typeStudy, CString());
        // In step mode the two images arrive in separate SaveIODs calls, so the saver has to
        // remember the instance UIDs from one call to the next.
        CPosition position(study.get(), step);
        bool saved = true;
        // Ends at the first refusal. The limit of 10 calls keeps the test from hanging should the
        // position stop advancing.
        for (int calls = 0; saved && !position.IsAtEnd() && calls < 10; ++calls)
            saved = save.SaveIODs(&position, nullptr, COstrelTick());
        EXPECT_FALSE(saved);
    }
    const std::vector<std::string> lines = m_log.Logged(11363);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("duplicate Instance UID"), std::string::npos);
}

TEST_F(SaveStrategy, QuotaOfForeignSetsInAllocationUnits) {
    // What the set needs, measured without a quota.
    CSaveStrategy measure(W(m_store / "measure"), CSaveStrategy::typeForeign, CString());
    // 1ULL << 40 bytes is far beyond what the set can need, so the limit never bites while the
    // 4096-byte allocation unit is already in force.
    measure.SetDiskQuota(1ULL << 40, 4096);
    ASSERT_TRUE(measure.SaveStudy(Study(), nullptr, COstrelTick()));
    const unsigned long long needed = measure.GetUsedDiskSpace();
    EXPECT_EQ(needed % 4096, 0u);
    // Four objects alone would take at least four units, so the floor of 5 * 4096 = 20480 bytes
    // demands more than one unit for each object.
    EXPECT_GE(needed, 5u * 4096);

    // The quota must exceed the need, not just equal it. If needed were 24576 (6 units), 28672
    // would pass while 24576 and 12288 would be refused. A quota of 0 means no limit.
    struct Case {
        unsigned long long quota;
        bool saved;
    } cases[] = {{needed + 4096, true}, {needed, false}, {needed / 2, false}, {0, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quota);
        CSaveStrategy save(W(m_store / ("q" + std::to_string(n++))), CSaveStrategy::typeForeign, CString());
        save.SetDiskQuota(c.quota, 4096);
        // Cleared for each case, so that a disk-full code found afterwards comes from this save
        // and not from the refused one before it.
        NPlat::SetLastError(0);
        EXPECT_EQ(save.SaveStudy(Study(), nullptr, COstrelTick()), c.saved);
        if (!c.saved) {
            EXPECT_EQ(NPlat::GetLastError(), NPlat::kErrorDiskFull);
        }
    }
    // Study sets have no quota at all.
    CSaveStrategy study(W(m_store / "study"), CSaveStrategy::typeStudy, CString());
    // One byte would be too little for any file, so success shows that the quota is ignored for
    // this type.
    study.SetDiskQuota(1, 4096);
    EXPECT_TRUE(study.SaveStudy(Study(), nullptr, COstrelTick()));
}

TEST_F(SaveStrategy, AFailedResaveLeavesTheStoredStudyAsItWas) {
    const std::string folder = m_store / "study";
    std::unique_ptr<CDPatient> stored = Stored(folder);
    ASSERT_TRUE(stored);
    const std::string dicomDir = NTest::ReadFile(folder + "/DICOMDIR");

    // The lock is refused: new files may stay, the index and old files do.
    {
        // No index names this file, so a completed save would delete it. Its survival shows that
        // the refused lock stops the save before old files are removed. The second half of the
        // test needs it again.
        NTest::WriteFile(folder + "/OLD.DCM", "old");
        CSaveStrategy save(W(folder), CSaveStrategy::typeStudy, CString());
        FailingLock lock;
        EXPECT_FALSE(save.SaveStudy(Study(), &lock, COstrelTick()));
        EXPECT_EQ(NTest::ReadFile(folder + "/DICOMDIR"), dicomDir);
        EXPECT_TRUE(fs::exists(folder + "/OLD.DCM"));
        EXPECT_EQ(Loaded(folder), m_loaded);
    }
    // An old file that cannot go: the new index stays, and every file it
    // names is there, moved ones included.
    NTest::CTempDir sources;
    for (const char* f : {"CT1", "MR1", "PR1", "SR1"}) fs::copy_file(m_medium / ("SUB/" + std::string(f)), sources / f);
    std::unique_ptr<CDPatient> moving =
        CLoadStrategy(W(m_medium.Path()), false, false).LoadForeign(CGUID(L"2.25.500"), {}, {});
    ASSERT_TRUE(moving);
    // The immutable flag stops even root from deleting the file. Setting it takes privileges and
    // support by the file system, hence the skip.
    if (NTest::Run("chattr +i '" + folder + "/OLD.DCM' 2>/dev/null") != 0)
        GTEST_SKIP() << "the file system here has no immutable flag";
    {
        CSaveStrategy save(W(folder), CSaveStrategy::typeStudy, CString());
        save.EnableMoveSrc();
        // The result is false although the new index is already in place: the failure concerns the
        // clean-up only, and the moves must not be undone, because the index names the files in
        // their new places.
        EXPECT_FALSE(save.SaveStudy(*moving->GetStudy(0), nullptr, COstrelTick()));
    }
    // Without this the temporary folder could not be removed either. The check above is an EXPECT,
    // so a failure there still gets here.
    NTest::Run("chattr -i '" + folder + "/OLD.DCM'");
    EXPECT_EQ(m_log.Logged(11357).size(), 1u);
    EXPECT_EQ(Loaded(folder), m_loaded);
    const std::vector<std::string> files = PydicomFiles(folder);
    ASSERT_EQ(files.size(), 4u) << files[0];
    // The moves stand: the medium lost the files the index now names.
    EXPECT_FALSE(fs::exists(m_medium / "SUB/CT1"));
}

TEST_F(SaveStrategy, AKilledSaveLeavesNoIndexOfMissingFiles) {
    const std::string stored = m_store / "stored";
    const std::string fresh = m_store / "fresh";
    // The child started by RunChild runs this same test and takes this branch; in the parent
    // Inner() is empty and the test goes on below. Reaching FAIL means the lock was never asked.
    if (const std::string inner = NTest::Inner(); !inner.empty()) {
        CSaveStrategy save(W(inner), CSaveStrategy::typeStudy, CString());
        KillingLock lock;
        save.SaveStudy(Study(), &lock, COstrelTick());
        FAIL() << "not killed";
    }
    ASSERT_TRUE(Stored(stored));
    const std::string dicomDir = NTest::ReadFile(stored + "/DICOMDIR");
    std::string output;
    // Over a stored study, and into a new folder.
    for (const std::string& folder : {stored, fresh}) {
        EXPECT_NE(NTest::RunChild("", folder, &output), 0) << output;
        EXPECT_EQ(output.find("[  PASSED  ]"), std::string::npos) << output;
    }
    // The stored index must be the same bytes, not merely equivalent: the save died before it
    // could replace it.
    EXPECT_EQ(NTest::ReadFile(stored + "/DICOMDIR"), dicomDir);
    EXPECT_EQ(Loaded(stored), m_loaded);
    EXPECT_EQ(PydicomFiles(stored).size(), 4u);
    // The new folder's provisional index names no object at all.
    EXPECT_TRUE(PydicomFiles(fresh).empty()) << PydicomFiles(fresh)[0];
}

TEST_F(SaveStrategy, ADiskThatFillsUpLeavesTheStoredStudy) {
    if (const std::string inner = NTest::Inner(); !inner.empty()) {
        const std::string folder = inner + "/study";
        ASSERT_TRUE(Stored(folder));
        const std::string dicomDir = NTest::ReadFile(folder + "/DICOMDIR");
        // Room for less than one more object.
        const auto room = fs::space(inner).available;
        // Guards the subtraction below: the values are unsigned, so less than 2048 bytes of room
        // would wrap to a huge filler.
        ASSERT_GT(room, 2048u);
        // With 409600 bytes free the filler takes 407552 and leaves 2048. The first save had to be
        // made before this, while there was still room.
        NTest::WriteFile(inner + "/filler", std::string(room - 2048, 'f'));
        CSaveStrategy save(W(folder), CSaveStrategy::typeStudy, CString());
        EXPECT_FALSE(save.SaveStudy(Study(), nullptr, COstrelTick()));
        EXPECT_EQ(NTest::ReadFile(folder + "/DICOMDIR"), dicomDir);
        EXPECT_EQ(Loaded(folder), m_loaded);
        EXPECT_EQ(PydicomFiles(folder).size(), 4u);
        // Ends the child's run; what follows is for the parent, which starts it.
        return;
    }
    std::string output;
    // Probes with a command that does nothing whether an unprivileged user and mount namespace can
    // be had, so that a refusal is a skip and not a failure.
    if (NTest::Run("unshare -Urm true 2>&1", &output) != 0) GTEST_SKIP() << "no user namespace here: " << output;
    fs::create_directories(m_store / "small");
    // The 512 KiB file system exists only in the child's mount namespace and vanishes with it. The
    // child's command line follows the last sh, which becomes $0, so "$@" is the whole command and
    // exec puts it in the shell's place.
    NTest::RunInChild("unshare -Urm sh -c 'mount -t tmpfs -o size=512k tmpfs " + m_store / "small" +
                          " && exec \"$@\"' sh",
                      m_store / "small");
}

TEST_F(SaveStrategy, StepsMovesAndChangeSets) {
    // Step by step: one image a call, the index written at the end.
    {
        CSaveStrategy save(W(m_store / "steps"), CSaveStrategy::typeStudy, CString());
        CPosition position(&Study(), true);
        int calls = 0;
        // The second condition only keeps a position that does not advance from looping forever;
        // the exact number of calls is checked afterwards.
        while (!position.IsAtEnd() && calls < 20) {
            ASSERT_TRUE(save.SaveIODs(&position, nullptr, COstrelTick()));
            ++calls;
        }
        EXPECT_EQ(calls, 3); // two images, then the non-image objects
        ASSERT_TRUE(save.WriteDicomDir());
        EXPECT_EQ(Loaded(m_store / "steps"), m_loaded);
    }
    // Moves of a save that does not finish go back.
    {
        NTest::CTempDir sources;
        for (const char* f : {"CT1", "MR1", "PR1", "SR1"})
            fs::copy_file(m_medium / ("SUB/" + std::string(f)), sources / f);
        NTest::WriteFile(m_medium / "SUB/keep", "");
        std::unique_ptr<CDPatient> moving =
            CLoadStrategy(W(m_medium.Path()), false, false).LoadForeign(CGUID(L"2.25.500"), {}, {});
        ASSERT_TRUE(moving);
        {
            CSaveStrategy save(W(m_store / "moved"), CSaveStrategy::typeStudy, CString());
            save.EnableMoveSrc();
            FailingLock lock;
            EXPECT_FALSE(save.SaveStudy(*moving->GetStudy(0), &lock, COstrelTick()));
            // The files count as moved although the save failed. While the saver lives, each
            // object exists in both places, as the next two checks show for the CT image.
            EXPECT_EQ(save.GetFilesMoved(), 4);
            // A source goes only once an index names the file in its new place.
            EXPECT_TRUE(fs::exists(m_medium / "SUB/CT1"));
            EXPECT_TRUE(fs::exists(m_store / "moved/SDY00000/SRS00000/IMG00000.DCM"));
        }
        // Checked only after the inner block has destroyed the saver, so that whatever it does on
        // destruction is covered. The copies in sources, made before the load, are the reference
        // for the bytes.
        for (const char* f : {"CT1", "MR1", "PR1", "SR1"})
            EXPECT_EQ(NTest::ReadFile(m_medium / ("SUB/" + std::string(f))), NTest::ReadFile(sources / f)) << f;
    }
    // A change set holds records of changed objects only, no file of theirs.
    {
        std::unique_ptr<CDPatient> stored = Stored(m_store / "stored");
        ASSERT_TRUE(stored);
        CDImage* image = stored->GetStudy(0)->GetSeries(0)->GetImage(0);
        // The status has to turn to dataChanged, or the change set would have no object to record.
        ASSERT_TRUE(image->InsertValue(NDcm::CTag(0x0020, 0x4000), L"changed"));
        ASSERT_EQ(image->GetDataStatus(), NDcm::dataChanged);
        CSaveStrategy save(W(m_store / "change"), CSaveStrategy::typeChange, CString());
        ASSERT_TRUE(save.SaveStudy(*stored->GetStudy(0), nullptr, COstrelTick()));
        EXPECT_EQ(save.GetFilesCreated(), 1);
        EXPECT_EQ(save.GetFilesCopied() + save.GetFilesUntouched(), 0);
        std::vector<std::string> left;
        // The walk lists folders as well as files, so a lone DICOMDIR also shows that no empty
        // study or series folder was left.
        for (const auto& entry : fs::recursive_directory_iterator(m_store / "change"))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"DICOMDIR"});
    }
}

TEST_F(SaveStrategy, AbsentKeysStayAbsentThroughSaves) {
    // An image whose files lack most study and patient keys.
    NTest::WritePart10(*NTest::MakeSet({{NDcm::tagSOPClassUID, NTest::kMR},
                                        {NDcm::tagSOPInstanceUID, L"2.25.601"},
                                        {NDcm::tagStudyInstanceUID, L"2.25.600"},
                                        {NDcm::tagSeriesInstanceUID, L"2.25.602"},
                                        {NDcm::tagModality, L"MR"}}),
                       m_work / "BARE");
    CDStudy bare;
    auto object = CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(W(m_work / "BARE"), nullptr));
    ASSERT_TRUE(object && object->Load());
    ASSERT_TRUE(bare.AddIOD(std::move(object)));
    std::vector<unsigned int> absent;
    const CDStudy* study = &bare;
    std::unique_ptr<CDPatient> loaded;
    // The second round saves what the first one loaded, so keys known as absent must survive the
    // index itself and not be worked out from the object file only once.
    for (const char* folder : {"first", "second"}) {
        CSaveStrategy save(W(m_store / folder), CSaveStrategy::typeStudy, CString());
        ASSERT_TRUE(save.SaveStudy(*study, nullptr, COstrelTick()));
        // Assigning frees the tree that study points into from the second round on. That is why
        // the save comes first and study is set anew right after.
        loaded = CLoadStrategy(W(m_store / folder), false, false).LoadAll();
        ASSERT_TRUE(loaded);
        study = loaded->GetStudy(0);
        // Taken in the first round only, so the comparison below means something in the second.
        // The check after the loop rules out two lists that agree without naming the study date.
        if (absent.empty()) absent = TagNumbers(study->GetAbsentTags());
        EXPECT_EQ(TagNumbers(study->GetAbsentTags()), absent);
        EXPECT_FALSE(study->FindValue(NDcm::tagStudyDate));
    }
    EXPECT_NE(std::find(absent.begin(), absent.end(), NDcm::tagStudyDate.GetValue()), absent.end());
}

// A store's image records give each image's frame count, the file's
// Number of Frames or none (listed among the absent keys), so that the load
// knows it without reading a file; the same count once the file is read. A
// foreign set's records carry only the standard's keys.
TEST_F(SaveStrategy, StoredImageRecordsGiveTheFrameCount) {
    const NDcm::CTag frames(0x0028, 0x0008);
    // A null frames means the key is not written at all, and such an image counts as one frame.
    const struct {
        const char* file;
        const wchar_t* uid;
        const wchar_t* frames;
        int count;
    } images[] = {{"FRAMES", L"2.25.701", L"3", 3}, {"SINGLE", L"2.25.703", nullptr, 1}};
    CDStudy study;
    for (const auto& image : images) {
        std::unique_ptr<NDcm::CSet> set = NTest::MakeSet({{NDcm::tagSOPClassUID, NTest::kMR},
                                                          {NDcm::tagSOPInstanceUID, image.uid},
                                                          {NDcm::tagStudyInstanceUID, L"2.25.700"},
                                                          {NDcm::tagSeriesInstanceUID, L"2.25.702"},
                                                          {NDcm::tagModality, L"MR"}});
        if (image.frames) set->InsertValue(frames, CString(image.frames));
        NTest::WritePart10(*set, m_work / image.file);
        // Not read before the save.
        auto object =
            CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(W(m_work / image.file), nullptr));
        ASSERT_TRUE(object && study.AddIOD(std::move(object)));
    }
    for (const CSaveStrategy::EType type : {CSaveStrategy::typeStudy, CSaveStrategy::typeForeign}) {
        SCOPED_TRACE(type);
        const std::string folder = m_store / (type == CSaveStrategy::typeStudy ? "study" : "foreign");
        CSaveStrategy save(W(folder), type, CString());
        ASSERT_TRUE(save.SaveStudy(study, nullptr, COstrelTick()));
        if (type == CSaveStrategy::typeForeign) {
            ASSERT_TRUE(save.WriteDicomDir());
        }
        std::string out;
        ASSERT_EQ(NTest::Run("dcmdump -q +P 0028,0008 +P 4103,1001 " + folder + "/DICOMDIR", &out), 0);
        if (type == CSaveStrategy::typeForeign) {
            EXPECT_EQ(out.find("(0028,0008)"), std::string::npos) << out;
            continue;
        }
        // The bare files lack the keys of the records above the images.
        for (const std::string& error : NTest::StoreDicomDirErrors(folder))
            EXPECT_TRUE(error.find("Image") == std::string::npos && error.find("Frames") == std::string::npos)
                << error;
        const std::vector<std::string> lines = NTest::NonEmptyLines(out);
        // A position of 0 demands a line that starts with the tag and the value 3. Exactly one may
        // exist, so the image without the key must not be given a 3.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("(0028,0008) IS [3]") == 0; }),
                  1)
            << out;

        std::unique_ptr<CDPatient> back = CLoadStrategy(W(folder), false, false).LoadAll();
        ASSERT_TRUE(back);
        const CDSeries* series = back->GetStudy(0)->GetSeries(0);
        ASSERT_EQ(series->GetImageCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const CDImage* image = series->GetImage(i);
            // Matched by instance UID, so the test does not depend on the order in which the
            // images come back.
            const auto& expected = image->GetInstanceUID() == CGUID(images[0].uid) ? images[0] : images[1];
            SCOPED_TRACE(expected.file);
            int count = 0;
            // Has to be asked before Load, since it must be answered from the record alone; the
            // same count is asked for again once the file is read.
            ASSERT_TRUE(image->GetFrameCountAtHand(&count));
            EXPECT_EQ(count, expected.count);
            EXPECT_FALSE(image->IsValueAtHand(NDcm::CTag(0x0018, 0x0050))) << "the file was read";
            // The const comes only from reaching the image through a const series; the tree owned
            // by back is not const itself, so casting it away is allowed.
            ASSERT_TRUE(const_cast<CDImage*>(image)->Load());
            EXPECT_EQ(image->GetFrameCount(), expected.count);
        }
    }
}

TEST_F(SaveStrategy, ARecordNamesTheEncodingOfTheFileTakenOver) {
    // The state re-encoded in Implicit VR Little Endian by DCMTK.
    const std::string pr = m_medium / "SUB/PR1";
    // The file is replaced under its own name before the medium is loaded, so the loader already
    // meets the new encoding.
    ASSERT_EQ(NTest::Run("dcmconv +ti " + pr + " " + pr + ".i && mv " + pr + ".i " + pr), 0);
    std::unique_ptr<CDPatient> patient =
        CLoadStrategy(W(m_medium.Path()), false, false).LoadForeign(CGUID(L"2.25.500"), {}, {});
    ASSERT_TRUE(patient);
    const std::string folder = m_store / "study";
    CSaveStrategy save(W(folder), CSaveStrategy::typeStudy, CString());
    ASSERT_TRUE(save.SaveStudy(*patient->GetStudy(0), nullptr, COstrelTick()));
    std::string out;
    NTest::Run("dcmdump -q +P 0004,1512 " + folder + "/DICOMDIR", &out);
    // In record order: the CT and MR images, the state, the report.
    std::vector<std::string> syntaxes;
    // Cuts out what stands between the equals sign and the next space. In "(0004,1512) UI
    // =LittleEndianExplicit #" these are at 15 and 36, so 36 - 15 - 1 = 20 characters are taken
    // from 16 on.
    for (const std::string& line : NTest::NonEmptyLines(out))
        syntaxes.push_back(line.substr(line.find('=') + 1, line.find(' ', line.find('=')) - line.find('=') - 1));
    EXPECT_EQ(syntaxes, (std::vector<std::string>{"LittleEndianExplicit", "LittleEndianExplicit",
                                                  "LittleEndianImplicit", "LittleEndianExplicit"}));
    EXPECT_EQ(PydicomFiles(folder).size(), 4u);
}

TEST_F(SaveStrategy, ImageRecordsCarryOneIconEachButForAnImageThatCannotBeDrawn) {
    // The MR image's pixel data fall far short of their description.
    CDStudy* study = m_patient->GetStudy(0);
    CDImage* broken = nullptr;
    for (int s = 0; s < study->GetSeriesCount(); ++s)
        for (int i = 0; i < study->GetSeries(s)->GetImageCount(); ++i)
            if (study->GetSeries(s)->GetImage(i)->GetModality() == L"MR") broken = study->GetSeries(s)->GetImage(i);
    ASSERT_TRUE(broken);
    CDMetaPixelData meta = broken->GetEncodedMetaPixelData();
    // 64 x 64 is 4096 pixels, while the store set below holds just 8 bytes, so drawing an icon has
    // to fail. The save itself must still succeed.
    meta.m_size = CSize(64, 64);
    broken->SetEncodedPixelData(meta, CFileStore::CreateMemory(8), NDcm::uidTSExplicitLittleEndian);

    const std::string folder = m_store / "study";
    CSaveStrategy save(W(folder), CSaveStrategy::typeStudy, CString());
    save.SetIconImageSize(CSize(128, 128));
    ASSERT_TRUE(save.SaveStudy(*study, nullptr, COstrelTick()));
    std::string out;
    ASSERT_EQ(NTest::Run("/usr/bin/python3 " LV_PIXELOPS_PEER " dicomdir " + folder + "/DICOMDIR 2>&1", &out), 0) << out;
    // The CT image with its 128 x 128 grey icon, the MR image without one.
    std::vector<std::string> icons = NTest::NonEmptyLines(out);
    // Sorted so that the record order does not matter. The grey icon has one byte for each pixel:
    // 128 * 128 = 16384.
    std::sort(icons.begin(), icons.end());
    EXPECT_EQ(icons, (std::vector<std::string>{"1 128x128 MONOCHROME2 16384", "none"}));
    EXPECT_EQ(NTest::StoreDicomDirErrors(folder), std::vector<std::string>());
    EXPECT_EQ(m_log.Logged(10737).size(), 1u);
}

} // namespace savestrategy_test
