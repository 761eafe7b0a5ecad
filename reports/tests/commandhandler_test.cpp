// The report command of the worklist selection (26001) before any report
// shows, on Qt's offscreen platform with OrderLink's scripted plug-in as the
// RIS that checks access: nothing selected, sixteen studies and fifteen
// studies, a study the RIS refuses and a PACS study, which is reported
// without a write lock; against the study-list database double in a process
// of its own, a study that the local database client of a third process
// (svcbridge's localpeer) holds is listed with its holder and dropped while
// the others stay locked for the run and are given back after it; fifteen
// studies open as the tabs of one reporting dialog; the modal
// reporting dialog's Next and Previous step through the worklist control,
// a neighbour gone while the report showed is told, and View Images hands
// the loaded patient and the held lock to a viewer double. The message boxes,
// the load-result dialog and the reporting dialog are read and answered as
// they come.
#include "reports/reportcommandhandler.h"
#include "reports/reporter.h"
#include "reports/windows/reportmonitorwnd.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/settingmgr.h"

#include "reports_bundle.h"
#include "orderlink/tests/risfixture.h"

#include "basecraft/gkey.h"
#include "basecraft/guid.h"
#include "basecraft/guidgen.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "common/tests/hostdouble.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "svcbridge/database/autowritelock.h"
#include "basecraft/userinfo.h"
#include "basecraft/terminatemgr.h"
#include "common/imagesettings/lvdlgloadresult.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "queuegrid/control/queuegrid.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/tests/langbundles.h"
#include "common/tests/studylistservice.h"
#include "testsupport/tempdir.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// As the application does before it exits: the shared client's session
// closes while the process's threads and their data still live.
class CTerminateAtExit : public ::testing::Environment {
public:
    void TearDown() override { CGTerminateMgr::Terminate(); }
};
::testing::Environment* const g_terminateAtExit = ::testing::AddGlobalTestEnvironment(new CTerminateAtExit);

// A RIS study that says whether it lies in a PACS.
class CPlacedStudy : public CRRisStudy, public IRLocation {
public:
    bool IsLocation(int kind, bool) override { return pacs && kind == 5; }
    bool pacs = false;
};

// A worklist control whose selection the test sets.
class CSelectedGrid : public CUIQueueGrid {
public:
    bool GetSelection(RGR<IRisBase>* items) override {
        for (const ref_ptr<IRisBase>& item : selection) items->Add(item.get());
        return true;
    }
    int GetSelectionCount() override { return selection.GetSize(); }
    RGR<IRisBase> selection;
};

// A worklist control over a list of items, the active one selected, that
// steps to neighbours as the control does.
class CListGrid : public CUIQueueGrid {
public:
    bool GetSelection(RGR<IRisBase>* selection) override {
        if (active >= 0 && active < static_cast<int>(items.size())) selection->Add(items[active].get());
        return true;
    }
    int GetSelectionCount() override { return active >= 0 && active < static_cast<int>(items.size()) ? 1 : 0; }
    bool GetItem(ref_ptr<IRisBase>* out, IRisBase* item, bool forward) override {
        *out = ref_ptr<IRisBase>();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item) {
                const std::size_t at = forward ? i + 1 : i - 1;
                if (at < items.size()) *out = items[at];
            }
        return bool(*out);
    }
    bool SetActiveItem(IRisBase* item) override {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item) active = static_cast<int>(i);
        return true;
    }
    std::vector<ref_ptr<IRisBase>> items;
    int active = -1;
};

// What a dialog showed: a message box's text, or the load-result dialog's
// text and its rows (result and study description).
struct SShown {
    std::string text;
    std::vector<std::string> rows;
};

// Reads every message box and load-result dialog that shows and closes it:
// a message box with OK, the load-result dialog with Cancel, so that no
// report opens.
class CDialogReader {
public:
    CDialogReader() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    std::vector<SShown> Take() { return std::exchange(m_shown, {}); }
    // Runs while the load-result dialog shows, before it closes.
    std::function<void()> whileListed;
    // Each showing of the modal reporting dialog is answered by the next of
    // these (a button's id, pressed), and recorded as "report" with the
    // enabled states of Previous and Next; past the last, Cancel.
    void AnswerReports(std::vector<int> answers) {
        reportAnswers = std::move(answers);
        m_answered = 0;
    }
    std::vector<int> reportAnswers;
    std::function<void()> whileReporting;
    // The load-result dialog's answer.
    int listedAnswer = IDCANCEL;

private:
    void Poll() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            if (!w->IsWindowVisible() || m_done.count(w->GetSafeHwnd())) continue;
            SShown shown;
            CString text;
            int button = IDOK;
            if (auto* list = dynamic_cast<CListCtrl*>(w->GetDlgItem(CLVDlgLoadResult::kResultList))) {
                if (CWnd* message = w->GetDlgItem(CLVDlgLoadResult::kMessageText)) message->GetWindowText(text);
                for (int i = 0; i < list->GetItemCount(); ++i)
                    shown.rows.push_back(list->GetItemText(i, 0).ToUtf8() + " | " + list->GetItemText(i, 3).ToUtf8());
                button = listedAnswer;
                if (whileListed) whileListed();
            } else if (reinterpret_cast<std::uintptr_t>(w->GetProp(L"ID")) == kReportingTemplate) {
                CWnd* previous = w->GetDlgItem(NReportsRes::kCtrlPreviousItem);
                CWnd* next = w->GetDlgItem(NReportsRes::kCtrlNextItem);
                if (!previous || !next) continue;
                text = L"report";
                shown.rows.push_back(std::string("previous ") + (previous->IsWindowEnabled() ? "on" : "off") +
                                     ", next " + (next->IsWindowEnabled() ? "on" : "off"));
                button = m_answered < reportAnswers.size() ? reportAnswers[m_answered] : IDCANCEL;
                ++m_answered;
                if (whileReporting) whileReporting();
            } else if (CWnd* boxText = w->GetDlgItem(1001)) {
                boxText->GetWindowText(text);
            } else {
                continue;
            }
            shown.text = text.ToUtf8();
            m_shown.push_back(shown);
            m_done.insert(w->GetSafeHwnd());
            w->PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED));
        }
    }
    static constexpr std::uintptr_t kReportingTemplate = 26105;
    std::size_t m_answered = 0;

    QTimer m_timer;
    std::vector<SShown> m_shown;
    std::set<HWND> m_done;
};

std::string Text(unsigned id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }

std::string Uid(int n) { return "1.2.826.0.1.3680043.169." + std::to_string(n); }

ref_ptr<IRisBase> Study(int n, bool pacs = false) {
    ref_ptr<CPlacedStudy> study(new CPlacedStudy);
    study->pacs = pacs;
    NDcm::CSet& set = study->GetDcmSet();
    set.InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(Uid(n)));
    set.InsertValue(NDcm::tagStudyDescription, CString::FromUtf8("Study " + std::to_string(n)));
    set.InsertValue(NDcm::tagPatientID, L"P169");
    return ref_ptr<IRisBase>(study.get());
}

class ReportSelection : public NTest::CRisTest {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-reportcommand-qt-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        s_app = new CWinApp(L"report command test");
        ASSERT_TRUE(NUi::InstallQtBackend(s_app));
    }
    static void TearDownTestSuite() {
        NUi::RemoveQtBackend();
        delete s_app;
        s_app = nullptr;
    }
    void SetUp() override {
        NTest::CRisTest::SetUp();
        // The RIS checks access with the answer the test gives.
        m_ris = Scripted(L"Checker", L"Checker", {10, 11});
        RG<CString> kinds;
        kinds.Add(L"18");
        m_ris.SetTagRGCString(L"Transactions", kinds);
        m_ris.SetTagCString(L"Access", L"TRUE");
        Assign(L"Transaction", {L"Checker"});
        Assign(L"Notification", {L"Checker"});
        ASSERT_TRUE(Init());
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang", "Widgetry_en-us.lvlang"});
        NTest::AddReportsBundle(&m_reports);
        if (HasFatalFailure()) return;
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        CReportsModuleInfo::Instance()->ReadPermissions();
        m_grid = ref_ptr<CSelectedGrid>(new CSelectedGrid);
        CLVListFacade::Config()->SetActive(m_grid.get());
        m_reader = std::make_unique<CDialogReader>();
    }
    void TearDown() override {
        m_reader.reset();
        CLVListFacade::Config()->SetActive(nullptr);
        m_grid = ref_ptr<CSelectedGrid>();
        if (m_reports) NUi::RemoveResourceBundle(m_reports.get());
        NTagWidgetsTest::RemoveBundles(m_bundles);
        m_ris.Close();
        NTest::CRisTest::TearDown();
    }

    // Runs 26001 through the handler's message map; what showed.
    std::vector<SShown> Report() {
        EXPECT_TRUE(CReportCommandHandler::Instance()->OnCmdMsg(NReportsRes::kCmdReportSelection, 0, nullptr, nullptr));
        return m_reader->Take();
    }

    inline static CWinApp* s_app = nullptr;
    CGKey m_ris;
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    std::shared_ptr<const NUi::CResourceBundle> m_reports;
    ref_ptr<CSelectedGrid> m_grid;
    std::unique_ptr<CDialogReader> m_reader;
};

TEST_F(ReportSelection, NothingSelectedOrSixteenStudiesAreToldAndNothingOpens) {
    for (unsigned id : {NReportsRes::kStrNothingSelected, NReportsRes::kStrTooManyStudies, NReportsRes::kStrAccessRefused,
                        NReportsRes::kStrReadyForReporting})
        ASSERT_FALSE(Text(id).empty()) << "the module's texts are loaded: " << id;
    std::vector<SShown> shown = Report();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, Text(NReportsRes::kStrNothingSelected));
    EXPECT_TRUE(shown[0].rows.empty());

    for (int i = 1; i <= CReportCommandHandler::kMaxStudies + 1; ++i) m_grid->selection.Add(Study(i).get());
    shown = Report();
    ASSERT_EQ(shown.size(), 1u) << "no load result, no report";
    EXPECT_EQ(shown[0].text, Text(NReportsRes::kStrTooManyStudies));
}

TEST_F(ReportSelection, FifteenStudiesTheRisRefusesAreEachListedAndDropped) {
    m_ris.SetTagCString(L"Access", L"FALSE");
    for (int i = 1; i <= CReportCommandHandler::kMaxStudies; ++i) m_grid->selection.Add(Study(i).get());
    const std::vector<SShown> shown = Report();
    ASSERT_EQ(shown.size(), 1u) << "fifteen are not too many";
    EXPECT_EQ(shown[0].text, Text(NReportsRes::kStrLoadResultText));
    std::vector<std::string> expected;
    for (int i = 1; i <= CReportCommandHandler::kMaxStudies; ++i)
        expected.push_back(Text(NReportsRes::kStrAccessRefused) + " | Study " + std::to_string(i));
    EXPECT_EQ(shown[0].rows, expected);
}

// Without any database to lock in, a study that needed its lock would be
// listed with the lock's failure; the PACS study is ready, the refused one
// dropped, and the dialog shown for that error lets the user stop there.
TEST_F(ReportSelection, APacsStudyIsReadyWithoutALockBesideARefusedOne) {
    m_grid->selection.Add(Study(1, true).get());
    m_grid->selection.Add(Study(2).get());
    m_ris.SetTagCString(L"Access", L"FALSE");
    const std::vector<SShown> shown = Report();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rows, (std::vector<std::string>{Text(NReportsRes::kStrReadyForReporting) + " | Study 1",
                                                        Text(NReportsRes::kStrAccessRefused) + " | Study 2"}));
}

class ReportSelectionLocks : public ReportSelection {
protected:
    void SetUp() override {
        ReportSelection::SetUp();
        if (HasFatalFailure()) return;
        // The service's socket lies below this test's data root.
        s_pipe = "\\\\.\\pipe\\LvReportCommand" + std::to_string(::getpid()) + "\\Database";
        NTest::StartStudyListService(LV_STUDYLIST_SERVICE, s_pipe, m_work / "service.log", m_service, m_importer);
    }
    void TearDown() override {
        if (m_importer) m_importer->Close();
        m_importer = ref_ptr<CSDB_Local_Client>();
        // The shared client's session goes with this test's service.
        auto* manager = dynamic_cast<CLVQueueGridMgr*>(CLVListFacade::Config());
        if (manager && manager->LocalClientSlot()) {
            manager->LocalClientSlot()->Close();
            manager->LocalClientSlot() = ref_ptr<CSDB_Local_Client>();
        }
        m_service.reset();
        ReportSelection::TearDown();
    }
    // The peer's write lock of the study: 0 granted (it then holds it), 1 refused.
    int PeerLocks(int study) {
        std::string out;
        return NTest::Run("'" LV_LOCAL_PEER "' '" + s_pipe + "' " + Uid(study) + " someone 2>&1", &out);
    }

    static inline std::string s_pipe;
    NTest::CTempDir m_work;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CSDB_Local_Client> m_importer;
};

TEST_F(ReportSelectionLocks, AStudyAnotherClientHoldsIsListedWithItsHolderAndTheOthersStayLockedForTheRun) {
    ASSERT_EQ(PeerLocks(2), 0) << "the peer holds study 2";
    m_grid->selection.Add(Study(1).get());
    m_grid->selection.Add(Study(2).get());
    m_grid->selection.Add(Study(3, true).get());
    int freeWhileListed = -1, pacsWhileListed = -1;
    m_reader->whileListed = [&] {
        freeWhileListed = PeerLocks(1);
        pacsWhileListed = PeerLocks(3);
    };
    const std::vector<SShown> shown = Report();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].rows.size(), 3u);
    EXPECT_EQ(shown[0].rows[0], Text(NReportsRes::kStrReadyForReporting) + " | Study 1");
    // The holder as the service knows it: the peer's account and computer.
    const std::string held = shown[0].rows[1];
    EXPECT_NE(held.find(NGUserInfo::GetUserNameW().ToUtf8()), std::string::npos) << held;
    EXPECT_NE(held.find(NGUserInfo::GetComputerNameW().ToUtf8()), std::string::npos) << held;
    EXPECT_NE(held.find(" | Study 2"), std::string::npos) << held;
    EXPECT_EQ(shown[0].rows[2], Text(NReportsRes::kStrReadyForReporting) + " | Study 3");
    EXPECT_EQ(freeWhileListed, 1) << "study 1 is locked for the run";
    EXPECT_EQ(pacsWhileListed, 0) << "the PACS study takes no lock";
    // The run is over: its lock is given back; the first peer's lock, not
    // the run's to give back, stays (a new peer is refused it).
    EXPECT_EQ(PeerLocks(1), 0);
    EXPECT_EQ(PeerLocks(2), 1);
}

// Reports kept behind the RIS (the default profile's HIS/RIS interface).
std::string StoredStudy(const std::string& work, const std::string& uid);

class ReportSelectionSteps : public ReportSelectionLocks {
protected:
    void SetUp() override {
        ReportSelectionLocks::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CSettingMgr::Instance()->Initialize(MachineKey(L"Modules\\Reports")));
        CSettingMgr::Instance()->SetReportingLocal(false, false);
        m_list = ref_ptr<CListGrid>(new CListGrid);
        for (int i = 1; i <= 3; ++i) m_list->items.push_back(Study(i));
        CLVListFacade::Config()->SetActive(m_list.get());
    }
    void TearDown() override {
        CLVListFacade::Config()->SetActive(nullptr);
        m_list = ref_ptr<CListGrid>();
        CSettingMgr::Instance()->Terminate();
        ReportSelectionLocks::TearDown();
    }
    // Runs 26001 from the active entry with the answers; each showing of the
    // reporting dialog as "<study>: previous on|off, next on|off", each message
    // box as its text. vanish(showing) runs while the dialog shows.
    std::vector<std::string> Steps(int active, std::vector<int> answers, const std::function<void(int)>& vanish = {}) {
        m_list->active = active;
        int showing = 0;
        std::vector<std::string> studies;
        m_reader->whileReporting = [&] {
            studies.push_back(
                m_list->items[m_list->active]->GetDcmSet().GetString(NDcm::tagStudyDescription).ToUtf8());
            if (vanish) vanish(++showing);
        };
        m_reader->AnswerReports(std::move(answers));
        std::vector<std::string> seen;
        std::size_t next = 0;
        for (const SShown& s : Report())
            seen.push_back(s.text == "report" ? studies.at(next++) + ": " + s.rows.at(0) : s.text);
        m_reader->whileReporting = nullptr;
        return seen;
    }
    void Erase(int study) {
        const std::string description = "Study " + std::to_string(study);
        for (auto at = m_list->items.begin(); at != m_list->items.end(); ++at)
            if ((*at)->GetDcmSet().GetString(NDcm::tagStudyDescription).ToUtf8() == description) {
                // The active entry keeps its place.
                if (at - m_list->items.begin() < m_list->active) --m_list->active;
                m_list->items.erase(at);
                return;
            }
    }

    // Study 4 saved in our store and the only entry; the steps of View images
    // with that viewer as the host's.
    std::vector<std::string> ViewImagesOfAStoredStudy(ILVViewing* viewer) {
        // Our store names its transactions by new UIDs.
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"169");
        ref_ptr<IRisBase> stored = Study(4);
        stored->GetDcmSet().InsertValue(NDcm::tagStudyFolder, CString::FromUtf8(StoredStudy(m_work.Path(), Uid(4))));
        m_list->items = {stored};
        NTest::CHostDouble host({L"Reports"});
        EXPECT_TRUE(host.RegisterInterface(QI_VIEWING, viewer));
        CReportsModuleInfo::Instance()->SetSystemInfo(&host);
        CSettingMgr::Instance()->SetReportingInViewing(eViewingEnabled, false);
        std::vector<std::string> seen = Steps(0, {NReportsRes::kCtrlViewImages});
        CReportsModuleInfo::Instance()->SetSystemInfo(nullptr);
        return seen;
    }

    ref_ptr<CListGrid> m_list;
};

TEST_F(ReportSelectionSteps, NextAndPreviousStepToTheNeighboursWhichTheDialogOffers) {
    EXPECT_EQ(Steps(1, {NReportsRes::kCtrlNextItem, NReportsRes::kCtrlPreviousItem, NReportsRes::kCtrlPreviousItem}),
              (std::vector<std::string>{"Study 2: previous on, next on", "Study 3: previous on, next off",
                                        "Study 2: previous on, next on", "Study 1: previous off, next on"}));
    EXPECT_EQ(m_list->active, 0);
}

TEST_F(ReportSelectionSteps, FifteenStudiesOpenAsTheTabsOfOneReportingDialogEachLockedForTheRun) {
    ref_ptr<CSelectedGrid> grid(new CSelectedGrid);
    for (int i = 1; i <= CReportCommandHandler::kMaxStudies; ++i) grid->selection.Add(Study(i).get());
    CLVListFacade::Config()->SetActive(grid.get());
    int reports = -1, lastLocked = -1;
    m_reader->whileReporting = [&] {
        CReporter* reporter = CReporter::Current();
        reports = reporter && reporter->GetWindowCount() > 0 ? reporter->GetWindow(0)->GetReportCount() : -1;
        lastLocked = PeerLocks(CReportCommandHandler::kMaxStudies);
    };
    m_reader->AnswerReports({});
    const std::vector<SShown> shown = Report();
    ASSERT_EQ(shown.size(), 1u) << "no load result: every study was locked and set";
    EXPECT_EQ(shown[0].text, "report");
    EXPECT_EQ(shown[0].rows, (std::vector<std::string>{"previous off, next off"})) << "no navigation for many";
    EXPECT_EQ(reports, CReportCommandHandler::kMaxStudies);
    EXPECT_EQ(lastLocked, 1);
    EXPECT_EQ(PeerLocks(CReportCommandHandler::kMaxStudies), 0) << "given back after the run";
}

// A service that grants a read lock beside another client's write lock: the
// study is listed with its holder, and reported after the user accepts the
// list, beside the free one.
class ReportSelectionReadLocks : public ReportSelectionSteps {
protected:
    void SetUp() override {
        setenv("LV_STUDYLIST_READ_BESIDE_WRITE", "1", 1);
        ReportSelectionSteps::SetUp();
        unsetenv("LV_STUDYLIST_READ_BESIDE_WRITE");
    }
};

TEST_F(ReportSelectionReadLocks, AStudyHeldElsewhereIsListedWithItsHolderAndKept) {
    ASSERT_EQ(PeerLocks(2), 0) << "the peer holds study 2";
    ref_ptr<CSelectedGrid> grid(new CSelectedGrid);
    grid->selection.Add(Study(1).get());
    grid->selection.Add(Study(2).get());
    CLVListFacade::Config()->SetActive(grid.get());
    int reports = -1;
    m_reader->whileReporting = [&] {
        CReporter* reporter = CReporter::Current();
        reports = reporter && reporter->GetWindowCount() > 0 ? reporter->GetWindow(0)->GetReportCount() : -1;
    };
    m_reader->listedAnswer = IDOK;
    m_reader->AnswerReports({});
    const std::vector<SShown> shown = Report();
    ASSERT_EQ(shown.size(), 2u) << "the list for the lock conflict, then the report";
    ASSERT_EQ(shown[0].rows.size(), 2u);
    EXPECT_EQ(shown[0].rows[0], Text(NReportsRes::kStrReadyForReporting) + " | Study 1");
    const std::string held = shown[0].rows[1];
    EXPECT_NE(held.find(NGUserInfo::GetComputerNameW().ToUtf8()), std::string::npos) << held;
    EXPECT_NE(held.find(" | Study 2"), std::string::npos) << held;
    EXPECT_EQ(shown[1].text, "report");
    EXPECT_EQ(reports, 2) << "the held study is reported too";
}

// The list changes while a report shows: the neighbour the dialog offered is
// gone, which is told, and the same entry shows again.
TEST_F(ReportSelectionSteps, ANeighbourGoneWhileTheReportShowedIsTold) {
    const auto gone = [this](std::initializer_list<int> studies) {
        return [this, studies](int showing) {
            if (showing == 1)
                for (int s : studies) Erase(s);
        };
    };
    EXPECT_EQ(Steps(0, {NReportsRes::kCtrlNextItem}, gone({2, 3})),
              (std::vector<std::string>{"Study 1: previous off, next on", Text(NReportsRes::kStrNoNextItem),
                                        "Study 1: previous off, next off"}));
    m_list->items.clear();
    for (int i = 1; i <= 3; ++i) m_list->items.push_back(Study(i));
    EXPECT_EQ(Steps(2, {NReportsRes::kCtrlPreviousItem}, gone({1, 2})),
              (std::vector<std::string>{"Study 3: previous on, next off", Text(NReportsRes::kStrNoPreviousItem),
                                        "Study 3: previous off, next off"}));
}

// The viewer as the handler hands it the studies: what it was given, and
// whether the handed locks still hold while it has them.
class CViewerDouble : public ILVViewing {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    bool View(const RGR<IRisBase>& selection, std::vector<std::unique_ptr<CDPatient>>* given,
              std::vector<std::unique_ptr<CAutoWriteLock>>* handed) override {
        // Over its own desktop the viewer takes nothing here.
        if (ownDesktop) return false;
        viewed = selection.GetSize();
        for (auto& patient : *given) patients.push_back(std::move(patient));
        for (auto& lock : *handed) locks.push_back(std::move(lock));
        given->clear();
        handed->clear();
        if (whileViewing) whileViewing();
        return true;
    }
    bool SelectImage(const CDImage*, int) override { return true; }
    bool IsPriorViewEnabled() override { return false; }
    bool AddSecondaryCapture(CUIViewport*) override { return false; }
    bool AddPatient(std::unique_ptr<CDPatient>) override { return false; }
    bool ViewInDesktop(const RGR<IRisBase>& selection) override {
        viewedInDesktop = selection.GetSize();
        if (whileViewing) whileViewing();
        return true;
    }
    CWnd* GetWindow() override { return ownDesktop ? &window : nullptr; }
    void GetViewedItems(std::vector<std::unique_ptr<IViewedItem>>*) override {}
    CDPatient* FindPatient(const CGUID&) override { return nullptr; }
    bool IsBusy() override { return false; }

    bool ownDesktop = false;
    CWnd window;
    int viewed = -1;
    int viewedInDesktop = -1;
    std::vector<std::unique_ptr<CDPatient>> patients;
    std::vector<std::unique_ptr<CAutoWriteLock>> locks;
    std::function<void()> whileViewing;
};

// A study of one CT image made by DCMTK's dump2dcm and dcmmkdir and saved
// in our store; its folder.
std::string StoredStudy(const std::string& work, const std::string& uid) {
    const std::string medium = work + "/medium";
    std::filesystem::create_directories(medium + "/SUB");
    std::ofstream(medium + "/dump.txt")
        << "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [" << uid << ".1.1]\n(0008,0060) CS [CT]\n"
        << "(0008,0020) DA [20240105]\n(0008,1030) LO [Stored]\n(0010,0010) PN [Stored^One]\n"
        << "(0010,0020) LO [P169]\n(0020,000d) UI [" << uid << "]\n(0020,000e) UI [" << uid << ".1]\n"
        << "(0020,0011) IS [1]\n(0020,0013) IS [1]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n"
        << "(0028,0010) US 2\n(0028,0011) US 2\n(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n"
        << "(0028,0103) US 0\n(7fe0,0010) OW 0001\\0002\\0003\\0004\n(0008,0030) TM [101500]\n"
        << "(0008,0050) SH [ACC5]\n(0020,0010) SH [ST5]\n(0010,0030) DA [19700101]\n(0010,0040) CS [O]\n"
        << "(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n(0018,0050) DS [1]\n(0020,0032) DS [0\\0\\0]\n"
        << "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n(0028,0030) DS [1\\1]\n";
    std::string out;
    EXPECT_EQ(NTest::Run("cd '" + medium + "' && dump2dcm -q -g +te dump.txt SUB/I1 2>&1 && dcmmkdir -q +id . SUB/I1 2>&1",
                         &out),
              0)
        << out;
    std::unique_ptr<CDPatient> foreign =
        NCaseShelf::CLoadStrategy(CString::FromUtf8(medium), false, false).LoadForeign(CGUID(CString::FromUtf8(uid)), {}, {});
    EXPECT_TRUE(foreign);
    const std::string folder = work + "/store/" + uid;
    if (foreign) {
        NCaseShelf::CSaveStrategy save(CString::FromUtf8(folder), NCaseShelf::CSaveStrategy::typeStudy, CString());
        EXPECT_TRUE(save.SaveStudy(*foreign->GetStudy(0), nullptr, COstrelTick()));
    }
    return folder;
}

TEST_F(ReportSelectionSteps, ViewImagesHandsTheLoadedPatientsAndTheHeldLocksToTheViewer) {
    CViewerDouble viewer;
    int lockedWhileViewing = -1;
    viewer.whileViewing = [&] { lockedWhileViewing = PeerLocks(4); };
    const std::vector<std::string> seen = ViewImagesOfAStoredStudy(&viewer);
    // The report parked in the store while the viewer took the study shows once more, without navigation.
    EXPECT_EQ(seen, (std::vector<std::string>{"Study 4: previous off, next off", "Study 4: previous off, next off"}));
    EXPECT_EQ(viewer.viewed, 1);
    ASSERT_EQ(viewer.patients.size(), 1u);
    ASSERT_EQ(viewer.patients[0]->GetStudyCount(), 1);
    EXPECT_EQ(viewer.patients[0]->GetStudy(0)->GetInstanceUID().ToString().ToUtf8(), Uid(4));
    ASSERT_EQ(viewer.locks.size(), 1u);
    EXPECT_EQ(viewer.locks[0]->GetUIDStudy().ToString().ToUtf8(), Uid(4));
    EXPECT_EQ(lockedWhileViewing, 1) << "the viewer has the study's lock";
    viewer.locks.clear();
    EXPECT_EQ(PeerLocks(4), 0) << "given back once the viewer lets it go";
}

// With no data-selection desktop the viewer's own desktop shows the
// selection, loading and locking it itself: the reports' locks and trees
// are let go before it does.
TEST_F(ReportSelectionSteps, ViewImagesOverTheViewersOwnDesktopShowsTheSelectionThereOnceTheLocksAreLetGo) {
    CViewerDouble viewer;
    viewer.ownDesktop = true;
    int lockedWhileViewing = -1;
    viewer.whileViewing = [&] { lockedWhileViewing = PeerLocks(4); };
    ViewImagesOfAStoredStudy(&viewer);
    EXPECT_EQ(viewer.viewed, -1) << "refused, as over a viewer desktop";
    EXPECT_EQ(viewer.viewedInDesktop, 1);
    EXPECT_EQ(lockedWhileViewing, 0) << "the reports' lock is let go before the viewer locks the study";
    EXPECT_TRUE(viewer.patients.empty());
}

} // namespace
