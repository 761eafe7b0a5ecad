// Study lists from a worklist selection against a database service in a
// process of its own, which indexes studies that DCMTK's dump2dcm made and
// our store saved; a local database client in a third process takes or is
// refused the studies' write locks. The message boxes and the result
// dialog show on Qt's offscreen platform and are read and closed as they
// come. Also the grid of equal cells.
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/terminatemgr.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/studylist.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/rislistitems.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "orderlink/tests/risfixture.h"
#include "platform/localpipe.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/dialogs/dlgresult.h"
#include "studylistservice.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// As the application does before it exits: the shared client's session
// closes while the process's threads and their data still live.
class CStudyListTerminateAtExit : public ::testing::Environment {
public:
    // GoogleTest calls this after the last suite has been torn down and before RUN_ALL_TESTS
    // returns. It also owns the object registered below and deletes it.
    void TearDown() override { CGTerminateMgr::Terminate(); }
};
::testing::Environment* const g_studyListTerminateAtExit =
    ::testing::AddGlobalTestEnvironment(new CStudyListTerminateAtExit);

// A RIS study of the local database.
class CListedStudy : public CRRisStudy, public IRLocation {
public:
    // Answers yes for kinds 0 and 1 only, and only while local is set. Clearing local is how a
    // test makes a study that the list must turn down before it looks for a folder.
    bool IsLocation(int kind, bool) override { return local && (kind == 0 || kind == 1); }
    bool local = true;
};

// A worklist control whose selection the test sets.
class CSelectedGrid : public CUIQueueGrid {
public:
    // Appends the prepared items and reports success even when there are none, so an empty
    // selection reaches the code under test as an empty list and not as a failed call.
    bool GetSelection(RGR<IRisBase>* items) override {
        for (const ref_ptr<IRisBase>& item : selection) items->Add(item.get());
        return true;
    }
    RGR<IRisBase> selection;
};

// What a dialog showed: a message box's text, or the result dialog's text
// and its rows (message and study description).
struct SShown {
    std::string text;
    std::vector<std::string> rows;
};

// Reads and closes every message box and result dialog that shows.
class CDialogReader {
public:
    CDialogReader() {
        // A modal dialog blocks the calling test but runs an event loop, and this timer fires
        // inside that loop; without it the first dialog would wait for a click that does not come.
        // The timer is a member, so the connection and its captured this end together with the
        // reader.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    // Hands over what was gathered and leaves the list empty, so each case sees only the dialogs
    // it caused itself.
    std::vector<SShown> Take() { return std::exchange(m_shown, {}); }

private:
    void Poll() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            // The closing command is posted, so a window that was already read can still be
            // visible at the next tick. Remembering its handle keeps it from being recorded twice.
            if (!w->IsWindowVisible() || m_done.count(w->GetSafeHwnd())) continue;
            SShown shown;
            CString text;
            // The result dialog is recognised first, by its message control; a plain message box
            // is tried next, by the id of its text. A window with neither is passed over without
            // being remembered, so it is looked at again at the next tick.
            if (CWnd* message = w->GetDlgItem(CUIDlgResult::kMessageText)) {
                message->GetWindowText(text);
                if (auto* list = dynamic_cast<CListCtrl*>(w->GetDlgItem(CUIDlgResult::kItemList)))
                    for (int i = 0; i < list->GetItemCount(); ++i)
                        shown.rows.push_back(list->GetItemText(i, 0).ToUtf8() + " | " +
                                             list->GetItemText(i, 3).ToUtf8());
            } else if (CWnd* boxText = w->GetDlgItem(1001)) {
                boxText->GetWindowText(text);
            } else {
                continue;
            }
            shown.text = text.ToUtf8();
            m_shown.push_back(shown);
            m_done.insert(w->GetSafeHwnd());
            // Posted, not sent, so the dialog closes after this walk over the top-level windows is
            // over and not in the middle of it.
            w->PostMessage(WM_COMMAND, IDOK);
        }
    }

    QTimer m_timer;
    std::vector<SShown> m_shown;
    std::set<HWND> m_done;
};

// Expected texts are looked up by id, so the tests compare which message was shown and do not
// repeat its wording.
std::string Text(unsigned id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }

// One stored study: its series each with its images' numbers.
struct SStudySpec {
    std::string patientId, patientName, studyUid, description;
    // The number is how many images the series has; they are numbered from 1.
    std::vector<std::pair<std::string, int>> series;
};

std::string ImageUid(const std::string& series, int image) { return series + "." + std::to_string(image); }

// "<patient>[<description>: <series>(<images>) ...] ..." of loaded trees.
std::string Describe(const RGQ<CDPatient>& patients) {
    // Follows the order of the trees, so comparing the text checks the order too. Two trees of the
    // same patient appear as two entries, "P1[...] P1[...]", and that is how an unmerged result is
    // told from a merged one, "P1[... ...]".
    std::string out;
    for (int p = 0; p < patients.GetSize(); ++p) {
        const CDPatient* patient = patients[p];
        out += (p ? " " : "") + patient->GetPatientID().ToUtf8() + "[";
        for (int s = 0; s < patient->GetStudyCount(); ++s) {
            const CDStudy* study = patient->GetStudy(s);
            out += (s ? " " : "") + study->GetInstanceUID().ToString().ToUtf8() + ":";
            for (int r = 0; r < study->GetSeriesCount(); ++r)
                out += " " + study->GetSeries(r)->GetInstanceUID().ToString().ToUtf8() + "(" +
                       std::to_string(study->GetSeries(r)->GetImageCount()) + ")";
        }
        out += "]";
    }
    return out;
}

// Each test gets a service process, an importer session that feeds its index, and a reader that
// answers dialogs; the Qt application is shared by the suite. A test calls Stored for its studies,
// puts the results into a grid, runs CreateStudyList, and then checks the trees, the locks and
// what the reader took.
class StudyListTest : public NTest::CRisTest {
protected:
    static void SetUpTestSuite() {
        // Must be set before the Qt backend is installed, because Qt picks its platform when the
        // application object is made.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-studylist-qt-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // The last argument 0 keeps a runtime directory that the environment already names. The
        // one made above is for machines without one, and is open to its owner only because Qt
        // complains about wider permissions.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        // Our store names its transactions by new UIDs.
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"107");
        s_app = new CWinApp(L"study list test");
        ASSERT_TRUE(NUi::InstallQtBackend(s_app));
    }
    static void TearDownTestSuite() {
        // The backend was installed for this application object, so it is removed while the object
        // still exists.
        NUi::RemoveQtBackend();
        delete s_app;
        s_app = nullptr;
    }
    void SetUp() override {
        NTest::CRisTest::SetUp();
        // A RIS implementation that serves transactions; it checks access
        // only when the test gives its answer.
        CGKey ris = Scripted(L"Plain", L"Plain", {10, 11});
        // An empty answer leaves the script without any access setting. The derived fixture fills
        // it in before calling this SetUp; a value set later would miss the Init below, which
        // comes after the whole configuration is written.
        if (!m_accessAnswer.IsEmpty()) {
            RG<CString> kinds;
            kinds.Add(L"18");
            ris.SetTagRGCString(L"Transactions", kinds);
            ris.SetTagCString(L"Access", m_accessAnswer);
        }
        Assign(L"Transaction", {L"Plain"});
        Assign(L"Notification", {L"Plain"});
        ASSERT_TRUE(Init());
        NTagWidgetsTest::AddBundles(m_bundles,
                                    {"Common_en-us.lvlang", "QueueGrid_en-us.lvlang", "Widgetry_en-us.lvlang"});
        // The service's socket lies below this test's data root.
        s_pipe = "\\\\.\\pipe\\LvStudyList" + std::to_string(::getpid()) + "\\Database";
        NTest::StartStudyListService(LV_STUDYLIST_SERVICE, s_pipe, m_work / "service.log", m_service, m_importer);
        // A fatal failure inside a helper ends only that helper, so this function has to look for
        // it and stop by itself.
        if (HasFatalFailure()) return;
        m_reader = std::make_unique<CDialogReader>();
    }
    void TearDown() override {
        // Clients go before the service: the reader stops polling, the importer and the shared
        // client close their sessions, and only then does the process end. The importer may be
        // null here, as TearDown also runs when SetUp stopped early.
        m_reader.reset();
        if (m_importer) m_importer->Close();
        m_importer = ref_ptr<CSDB_Local_Client>();
        // A test may have made its own grid the active one; clearing it keeps the next test from
        // starting with that selection.
        CLVListFacade::Config()->SetActive(nullptr);
        // The shared client's session goes with this test's service.
        auto* manager = dynamic_cast<CLVQueueGridMgr*>(CLVListFacade::Config());
        if (manager && manager->LocalClientSlot()) {
            manager->LocalClientSlot()->Close();
            // Emptying the slot as well makes the next test open a new session with its own
            // service, instead of finding this closed one.
            manager->LocalClientSlot() = ref_ptr<CSDB_Local_Client>();
        }
        m_service.reset();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CRisTest::TearDown();
    }

    // Made by dump2dcm, indexed by dcmmkdir, saved by our store and added to
    // the service's index; the RIS study of the worklist that lists it.
    ref_ptr<CListedStudy> Stored(const SStudySpec& spec) {
        // The medium is only a source. The study is loaded from here and saved again below
        // m_store, and that second folder is the one the service and the worklist are given.
        const std::string medium = m_work / spec.studyUid;
        std::filesystem::create_directories(medium + "/SUB");
        std::string files;
        int n = 0;
        for (std::size_t s = 0; s < spec.series.size(); ++s)
            for (int i = 1; i <= spec.series[s].second; ++i) {
                // The counter runs on across the series, because the files share one directory:
                // two images and then one give I1, I2 and I3. The short upper-case names suit the
                // file IDs that a DICOMDIR allows.
                const std::string name = "SUB/I" + std::to_string(++n);
                // The stream is a temporary, so the file is complete and closed at the end of this
                // statement, before dump2dcm reads it; the next image overwrites it. Series number
                // and image number both start at 1. Two rows by two columns of 16 bits need
                // exactly the four words of pixel data given here.
                std::ofstream(medium + "/dump.txt")
                    << "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [" << ImageUid(spec.series[s].first, i)
                    << "]\n(0008,0060) CS [CT]\n(0008,0020) DA [20240105]\n(0008,1030) LO [" << spec.description
                    << "]\n(0010,0010) PN [" << spec.patientName << "]\n(0010,0020) LO [" << spec.patientId
                    << "]\n(0020,000d) UI [" << spec.studyUid << "]\n(0020,000e) UI [" << spec.series[s].first
                    << "]\n(0020,0011) IS [" << s + 1 << "]\n(0020,0013) IS [" << i
                    << "]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 2\n(0028,0011) US 2\n"
                       "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n"
                       "(7fe0,0010) OW 0001\\0002\\0003\\0004\n(0008,0030) TM [101500]\n(0008,0050) SH [ACC5]\n"
                       "(0020,0010) SH [ST5]\n(0010,0030) DA [19700101]\n(0010,0040) CS [O]\n"
                       "(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n(0018,0050) DS [1]\n(0020,0032) DS [0\\0\\0]\n"
                       "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n(0028,0030) DS [1\\1]\n";
                std::string out;
                // Runs inside the medium's directory so that the names stay relative, in the form
                // dcmmkdir needs afterwards.
                EXPECT_EQ(NTest::Run("cd '" + medium + "' && dump2dcm -q -g +te dump.txt " + name + " 2>&1", &out), 0)
                    << out;
                files += " " + name;
            }
        std::string out;
        // Comes after the last image, since the index has to list every file of the study.
        EXPECT_EQ(NTest::Run("cd '" + medium + "' && dcmmkdir -q +id ." + files + " 2>&1", &out), 0) << out;
        std::unique_ptr<CDPatient> foreign = NCaseShelf::CLoadStrategy(CString::FromUtf8(medium), false, false)
                                                 .LoadForeign(CGUID(CString::FromUtf8(spec.studyUid)), {}, {});
        EXPECT_TRUE(foreign);
        const std::string folder = m_store / spec.studyUid;
        // The failed expectation above does not stop the function, so a medium that did not load
        // must not be dereferenced here.
        if (foreign) {
            NCaseShelf::CSaveStrategy save(CString::FromUtf8(folder), NCaseShelf::CSaveStrategy::typeStudy, CString());
            EXPECT_TRUE(save.SaveStudy(*foreign->GetStudy(0), nullptr, COstrelTick()));
        }
        CGUID added;
        // The folder has to be saved before it is added. The UID that comes back is compared
        // below, which shows that the service indexed this study and not merely some study.
        EXPECT_TRUE(m_importer->AddData(CString::FromUtf8(folder), RG<CGUID>(), CString(), false, &added));
        EXPECT_EQ(added.ToString().ToUtf8(), spec.studyUid);

        ref_ptr<CListedStudy> study(new CListedStudy);
        // From here on the worklist's side is built: no pixel data, just identifiers and the
        // folder. The folder is what later leads from the entry to the stored files.
        NDcm::CSet& set = study->GetDcmSet();
        set.InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(spec.studyUid));
        set.InsertValue(NDcm::tagStudyDescription, CString::FromUtf8(spec.description));
        set.InsertValue(NDcm::tagPatientID, CString::FromUtf8(spec.patientId));
        set.InsertValue(NDcm::tagStudyFolder, CString::FromUtf8(folder));
        for (const auto& [uid, images] : spec.series) {
            ref_ptr<IRisSeries> series(new CRRisSeries);
            series->GetDcmSet().InsertValue(NDcm::tagSeriesInstanceUID, CString::FromUtf8(uid));
            series->GetDcmSet().InsertValue(NDcm::tagStudyDescription, CString::FromUtf8(spec.description + " " + uid));
            study->SeriesAdd(series);
            // Linked both ways, here and for the images below. Adding lets the study reach its
            // series, while the back link lets a selected series or image lead up to the study
            // that must be locked.
            series->SetStudy(ref_ptr<IRisStudy>(study.get()));
            for (int i = 1; i <= images; ++i) {
                ref_ptr<IRisImage> image(new CRRisImage);
                image->GetDcmSet().InsertValue(NDcm::tagSOPInstanceUID, CString::FromUtf8(ImageUid(uid, i)));
                series->ImageAdd(image);
                image->SetSeries(series);
            }
        }
        return study;
    }
    // Unique per test: the service's locks outlive the sessions.
    std::string Uid(const std::string& tail) const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return "2.25." + std::to_string(std::hash<std::string>{}(info->name()) % 1000000) + "." + tail;
    }
    // The local database client of another process asks for the study's
    // write lock: 0 granted, 1 refused.
    int PeerLocks(const std::string& study) {
        // This is more than a question: when the answer is 0 the peer has taken the lock, and it
        // stays with "someone" after the process has ended. Ask for a study only once a test no
        // longer needs to lock it, or when it should be held elsewhere.
        std::string out;
        return NTest::Run("'" LV_LOCAL_PEER "' '" + s_pipe + "' " + study + " someone 2>&1", &out);
    }
    bool Run(CSelectedGrid* grid, RGQ<CDPatient>* patients, RGQ<CAutoWriteLock>* locks, bool merge) {
        return CreateStudyList(grid, patients, locks, 30000, merge, EDB_LockType{2}, ACCESS_VIEW) != 0;
    }

    static inline CWinApp* s_app = nullptr;
    static inline std::string s_pipe;
    // Set before SetUp: what the RIS answers to an access check.
    CString m_accessAnswer;
    NTagWidgetsTest::BundleList m_bundles;
    NTest::CTempDir m_work, m_store;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CSDB_Local_Client> m_importer;
    std::unique_ptr<CDialogReader> m_reader;
};

// The selections of one patient's two studies and of a third study, with
// and without merging, and what an empty one or one that loads nothing
// shows.
TEST_F(StudyListTest, SelectionsMergeLoadOrTellWhyNot) {
    const std::string a = Uid("1"), b = Uid("2"), c = Uid("3");
    // A and B share the patient P1 and differ from C, so merging has something to join and
    // something to keep apart. Two series with two images and one image make a partial load
    // visible in the counts.
    ref_ptr<CListedStudy> studyA = Stored({"P1", "Peer^One", a, "Study A", {{a + ".1", 2}, {a + ".2", 1}}});
    ref_ptr<CListedStudy> studyB = Stored({"P1", "Peer^One", b, "Study B", {{b + ".1", 1}}});
    ref_ptr<CListedStudy> studyC = Stored({"P2", "Peer^Two", c, "Study C", {{c + ".1", 1}}});
    ref_ptr<CListedStudy> noFolder(new CListedStudy);
    // Has a UID but no folder, so there is nothing to load; the study after it is turned down for
    // its location. The two failures have different messages, which the rows below tell apart.
    noFolder->GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, L"2.25.9.9");
    noFolder->GetDcmSet().InsertValue(NDcm::tagStudyDescription, L"No folder");
    ref_ptr<CListedStudy> elsewhere(new CListedStudy);
    elsewhere->local = false;
    elsewhere->GetDcmSet().InsertValue(NDcm::tagStudyDescription, L"Elsewhere");
    // The indexes start at 0: this is the second series of A, with its single image, and the next
    // line takes the second image of the first series. Selected together they are expected as one
    // image in each series, although the first series has two stored.
    const ref_ptr<IRisSeries> seriesA2 = studyA->SeriesGetAt(1);
    const ref_ptr<IRisImage> imageA12 = studyA->SeriesGetAt(0)->ImageGetAt(1);

    const std::string loaded = Text(30733);
    const struct {
        const char* name;
        // Plain pointers are enough here, as the references declared above keep the studies, the
        // series and the image alive for the whole test.
        std::vector<IRisBase*> selection;
        bool merge;
        bool result;
        std::string patients;
        // One lock is expected for each study that loads, not for each selected entry: a series
        // and an image of A give one lock. Entries that fail leave none.
        int locks;
        // Empty when everything loads, as the result dialog is expected only after a failure; it
        // then lists the loaded studies too. Rows do not follow the selection: Elsewhere stands
        // before No folder although it was selected after it.
        std::vector<SShown> shown;
    } cases[] = {
        {"one patient's studies merged",
         {studyA.get(), studyB.get()},
         true,
         true,
         "P1[" + a + ": " + a + ".1(2) " + a + ".2(1) " + b + ": " + b + ".1(1)]",
         2,
         {}},
        {"unmerged",
         {studyA.get(), studyB.get(), studyC.get()},
         false,
         true,
         "P1[" + a + ": " + a + ".1(2) " + a + ".2(1)] P1[" + b + ": " + b + ".1(1)] P2[" + c + ": " + c + ".1(1)]",
         3,
         {}},
        {"merged beside another patient",
         {studyA.get(), studyC.get(), studyB.get()},
         true,
         true,
         "P1[" + a + ": " + a + ".1(2) " + a + ".2(1) " + b + ": " + b + ".1(1)] P2[" + c + ": " + c + ".1(1)]",
         3,
         {}},
        // A series and an image of one study load just those.
        {"a series and an image",
         {seriesA2.get(), imageA12.get()},
         true,
         true,
         "P1[" + a + ": " + a + ".1(1) " + a + ".2(1)]",
         1,
         {}},
        // Entries of one study apart in the selection: locked and loaded once.
        {"one study's entries apart",
         {seriesA2.get(), studyC.get(), imageA12.get()},
         true,
         true,
         "P1[" + a + ": " + a + ".1(1) " + a + ".2(1)] P2[" + c + ": " + c + ".1(1)]",
         2,
         {}},
        {"nothing selected", {}, true, false, "", 0, {{Text(30658), {}}}},
        {"nothing loads",
         {noFolder.get(), elsewhere.get()},
         true,
         false,
         "",
         0,
         {{Text(30721), {Text(30767) + " | Elsewhere", Text(30729) + " | No folder"}}}},
        {"one of three loads",
         {noFolder.get(), studyC.get(), elsewhere.get()},
         true,
         true,
         "P2[" + c + ": " + c + ".1(1)]",
         1,
         {{Text(30720), {Text(30767) + " | Elsewhere", Text(30729) + " | No folder", loaded + " | Study C"}}}},
    };
    // In this loop c is the case and hides the study UID of the same name, which is already worked
    // into the table.
    for (const auto& c : cases) {
        ref_ptr<CSelectedGrid> grid(new CSelectedGrid);
        for (IRisBase* item : c.selection) grid->selection.Add(item);
        RGQ<CDPatient> patients;
        // Declared inside the loop, so the locks of one case are let go before the next case asks
        // for the same studies.
        RGQ<CAutoWriteLock> locks;
        EXPECT_EQ(Run(grid.get(), &patients, &locks, c.merge), c.result) << c.name;
        EXPECT_EQ(Describe(patients), c.patients) << c.name;
        EXPECT_EQ(locks.GetSize(), c.locks) << c.name;
        const std::vector<SShown> shown = m_reader->Take();
        // Stops the test on a different count, because the loop below indexes the expected list by
        // the number of dialogs shown.
        ASSERT_EQ(shown.size(), c.shown.size()) << c.name;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, c.shown[i].text) << c.name;
            EXPECT_EQ(shown[i].rows, c.shown[i].rows) << c.name;
        }
    }
    // Without a control and none active: told so, nothing touched.
    RGQ<CDPatient> patients;
    RGQ<CAutoWriteLock> locks;
    // No test control has been made active here, so there is nothing to fall back on. The message
    // differs from the one for an empty selection, which shows that the two situations are told
    // apart.
    EXPECT_FALSE(CreateStudyList(nullptr, &patients, &locks, 30000, true, EDB_LockType{2}, ACCESS_VIEW));
    const std::vector<SShown> shown = m_reader->Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, Text(30657));
    // Neither size can be negative, so a sum of 0 means that both lists are empty.
    EXPECT_EQ(patients.GetSize() + locks.GetSize(), 0);
}

// The locks stay held for the caller: a client in another process is
// refused both studies until the list lets them go.
TEST_F(StudyListTest, LocksAreHeldUntilTheCallerLetsThemGo) {
    const std::string a = Uid("1"), b = Uid("2");
    ref_ptr<CSelectedGrid> grid(new CSelectedGrid);
    // The reference that Stored returns ends with this statement; from then on the selection is
    // what keeps the study alive.
    grid->selection.Add(Stored({"P1", "Peer^One", a, "Study A", {{a + ".1", 1}}}).get());
    grid->selection.Add(Stored({"P1", "Peer^One", b, "Study B", {{b + ".1", 1}}}).get());
    // The active control stands in for a missing one.
    CLVListFacade::Config()->SetActive(grid.get());
    RGQ<CDPatient> patients;
    RGQ<CAutoWriteLock> locks;
    ASSERT_TRUE(CreateStudyList(nullptr, &patients, &locks, 30000, true, EDB_LockType{2}, ACCESS_VIEW));
    ASSERT_EQ(patients.GetSize(), 1);
    EXPECT_EQ(patients[0]->GetStudyCount(), 2);
    ASSERT_EQ(locks.GetSize(), 2);
    // Asked while the locks are held, so the peer is refused and takes nothing. The same question
    // after RemoveAll is granted, although patients still holds the loaded trees: the hold depends
    // on the lock objects and not on the data.
    EXPECT_EQ(PeerLocks(a), 1);
    EXPECT_EQ(PeerLocks(b), 1);
    locks.RemoveAll();
    EXPECT_EQ(PeerLocks(a), 0);
    EXPECT_EQ(PeerLocks(b), 0);
    EXPECT_TRUE(m_reader->Take().empty());

    // A study whose folder does not load: its lock is let go at once.
    const std::string broken = Uid("4");
    ref_ptr<CListedStudy> unreadable(new CListedStudy);
    unreadable->GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(broken));
    unreadable->GetDcmSet().InsertValue(NDcm::tagStudyDescription, L"Unreadable");
    // A folder is named but does not exist. The study therefore gets past the check that No folder
    // fails in the test above, is locked, and fails only when it is loaded, which the different
    // message confirms.
    unreadable->GetDcmSet().InsertValue(NDcm::tagStudyFolder, CString::FromUtf8(m_work / "missing"));
    ref_ptr<CSelectedGrid> other(new CSelectedGrid);
    other->selection.Add(unreadable.get());
    // patients still contains the two studies of the first call, so only the locks are counted
    // afterwards.
    EXPECT_FALSE(Run(other.get(), &patients, &locks, true));
    EXPECT_EQ(locks.GetSize(), 0);
    const std::vector<SShown> shown = m_reader->Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, Text(30721));
    EXPECT_EQ(shown[0].rows, std::vector<std::string>{Text(30732) + " | Unreadable"});
    // 0 is possible only if our side has let go; a lock left behind by the failed load would have
    // made the peer report 1.
    EXPECT_EQ(PeerLocks(broken), 0);
}

// A study another process holds is listed with its holder; the others load.
TEST_F(StudyListTest, AStudyHeldElsewhereIsListedWithItsHolder) {
    const std::string a = Uid("1"), b = Uid("2"), c = Uid("3");
    ref_ptr<CSelectedGrid> grid(new CSelectedGrid);
    grid->selection.Add(Stored({"P1", "Peer^One", a, "Study A", {{a + ".1", 1}}}).get());
    grid->selection.Add(Stored({"P1", "Peer^One", b, "Study B", {{b + ".1", 1}}}).get());
    grid->selection.Add(Stored({"P1", "Peer^One", c, "Study C", {{c + ".1", 1}}}).get());
    // The call sets the scene: being granted the lock leaves B with the peer's user before our
    // list asks for it.
    ASSERT_EQ(PeerLocks(b), 0);

    RGQ<CDPatient> patients;
    RGQ<CAutoWriteLock> locks;
    ASSERT_TRUE(Run(grid.get(), &patients, &locks, true));
    // B is left out without splitting the patient: A and C still end up in one tree, with one lock
    // each.
    EXPECT_EQ(Describe(patients), "P1[" + a + ": " + a + ".1(1) " + c + ": " + c + ".1(1)]");
    EXPECT_EQ(locks.GetSize(), 2);
    const std::vector<SShown> shown = m_reader->Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, Text(30720));
    ASSERT_EQ(shown[0].rows.size(), 3u);
    EXPECT_EQ(shown[0].rows[0], Text(30733) + " | Study A");
    EXPECT_EQ(shown[0].rows[2], Text(30733) + " | Study C");
    // This text contains the holder and a time that changes with each run, so only its fixed parts
    // are compared. The other two rows are compared whole.
    const std::string held = shown[0].rows[1];
    const std::string start = "The study cannot be changed now: ";
    EXPECT_EQ(held.substr(0, start.size()), start) << held;
    EXPECT_NE(held.find(" has held it since "), std::string::npos) << held;
    EXPECT_NE(held.find("| Study B"), std::string::npos) << held;
    // Our refusal took nothing from the holder: the study stays refused.
    CAutoWriteLock again(ref_ptr<CSDB_QR_Client>(CLVListFacade::LocalDBClient().get()), CGUID(CString::FromUtf8(b)),
                         EDB_LockType{2});
    EXPECT_FALSE(again.GetWriteLock(nullptr));
}

class StudyListAccessTest : public StudyListTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, which writes the answer into the RIS configuration and then
        // initialises from it.
        m_accessAnswer = L"FALSE";
        StudyListTest::SetUp();
    }
};

// A study the user may not see is neither locked nor loaded.
TEST_F(StudyListAccessTest, AStudyThatMayNotBeSeenIsNotTouched) {
    const std::string a = Uid("1");
    ref_ptr<CSelectedGrid> grid(new CSelectedGrid);
    grid->selection.Add(Stored({"P1", "Peer^One", a, "Study A", {{a + ".1", 1}}}).get());
    RGQ<CDPatient> patients;
    RGQ<CAutoWriteLock> locks;
    EXPECT_FALSE(Run(grid.get(), &patients, &locks, true));
    EXPECT_EQ(patients.GetSize() + locks.GetSize(), 0);
    const std::vector<SShown> shown = m_reader->Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, Text(30721));
    EXPECT_EQ(shown[0].rows, std::vector<std::string>{Text(30728) + " | Study A"});
    // The peer gets the lock, so no hold of ours remained on the study that was refused.
    EXPECT_EQ(PeerLocks(a), 0);
}

TEST(StudyListCells, FitRectsInRect) {
    const struct {
        const char* name;
        CRect area;
        int count;
        // Height divided by width: 2.0 gives cells 50 wide and 100 high. With 0 no cell can be
        // formed, and nothing is added.
        double aspect;
        // An upper limit for the cell size, where 0 means none. Three square cells in 300 by 100
        // would be 100 wide; a limit of 50 halves them, and they stay packed at the upper left
        // instead of spreading over the area. A limit of 500 lies above the fit and has no effect.
        int maximum;
        std::vector<CRect> expected;
    } cases[] = {
        {"three side by side",
         CRect(0, 0, 300, 100),
         3,
         1.0,
         0,
         {CRect(0, 0, 100, 100), CRect(100, 0, 200, 100), CRect(200, 0, 300, 100)}},
        {"capped at 50",
         CRect(0, 0, 300, 100),
         3,
         1.0,
         50,
         {CRect(0, 0, 50, 50), CRect(50, 0, 100, 50), CRect(100, 0, 150, 50)}},
        {"a cap above the fit changes nothing",
         CRect(0, 0, 300, 100),
         3,
         1.0,
         500,
         {CRect(0, 0, 100, 100), CRect(100, 0, 200, 100), CRect(200, 0, 300, 100)}},
        // Ties keep fewer columns: 2 x 2 and 4 x 1 both give 50.
        {"four in a square, offset",
         CRect(10, 20, 110, 120),
         4,
         1.0,
         0,
         {CRect(10, 20, 60, 70), CRect(60, 20, 110, 70), CRect(10, 70, 60, 120), CRect(60, 70, 110, 120)}},
        // Twice as high as wide: the width stretches to 200, two rows of 50.
        {"tall cells", CRect(0, 0, 100, 100), 2, 2.0, 0, {CRect(0, 0, 50, 100), CRect(50, 0, 100, 100)}},
        {"none", CRect(0, 0, 300, 100), 0, 1.0, 0, {}},
        {"a negative count", CRect(0, 0, 300, 100), -2, 1.0, 0, {}},
        {"no aspect", CRect(0, 0, 300, 100), 3, 0.0, 0, {}},
    };
    for (const auto& c : cases) {
        RG<CRect> rects;
        // An entry that is there beforehand shows that cells are added behind it and the list is
        // not cleared. This is why the expected cells are compared from index 1 and the size is
        // one larger.
        rects.Add(CRect(1, 2, 3, 4));
        FitRectsInRect(&rects, c.area, c.count, c.aspect, c.maximum);
        ASSERT_EQ(rects.GetSize(), static_cast<int>(c.expected.size()) + 1) << c.name;
        EXPECT_EQ(rects[0], CRect(1, 2, 3, 4)) << c.name << ": appended only";
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(rects[static_cast<int>(i) + 1], c.expected[i]) << c.name << " cell " << i;
    }
}

TEST(StudyListUids, ImagesOrTheirSeries) {
    ref_ptr<IRisStudy> study(new CRRisStudy);
    // Each inner list is one series: its own UID first, then those of its images, with an empty
    // text for a UID that is left unset. The first series gives 1.1.1 and 1.1.3, skipping the
    // image without one; the second has no images and gives its own UID, 1.2; the third has
    // neither and gives nothing.
    const std::vector<std::vector<const wchar_t*>> shape{{L"1.1", L"1.1.1", L"", L"1.1.3"}, {L"1.2"}, {L""}};
    for (const auto& s : shape) {
        ref_ptr<IRisSeries> series(new CRRisSeries);
        if (*s[0]) series->GetDcmSet().InsertValue(NDcm::tagSeriesInstanceUID, CString(s[0]));
        study->SeriesAdd(series);
        // Starts at 1, because index 0 is the UID of the series.
        for (std::size_t i = 1; i < s.size(); ++i) {
            ref_ptr<IRisImage> image(new CRRisImage);
            if (*s[i]) image->GetDcmSet().InsertValue(NDcm::tagSOPInstanceUID, CString(s[i]));
            series->ImageAdd(image);
        }
    }
    RG<CString> uids;
    // Stays in front of the result, which shows that the function appends to the list it is given.
    uids.Add(L"kept");
    CreateUIDList(study.get(), &uids);
    std::vector<std::string> got;
    for (int i = 0; i < uids.GetSize(); ++i) got.push_back(uids[i].ToUtf8());
    EXPECT_EQ(got, (std::vector<std::string>{"kept", "1.1.1", "1.1.3", "1.2"}));
    // Without a study the list is left as it was: the four entries from before are neither cleared
    // nor added to.
    CreateUIDList(nullptr, &uids);
    EXPECT_EQ(uids.GetSize(), 4);
}

} // namespace
