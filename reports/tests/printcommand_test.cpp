// The print command of the viewer's reports (26003) on Qt's offscreen
// platform, over a desktop with a viewing area of two viewports that show
// pydicom's CT_small and MR_small: the newest reporter's print dialog opens
// with the active viewport's study checked, whichever viewport is active; an
// older reporter's reports are not offered; without an image in the active
// viewport nothing opens.
#include "reports/reportcommandhandler.h"
#include "reports/reporter.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/settingmgr.h"

#include "reports_bundle.h"
#include "viewarea_fixture.h"

#include "basecraft/guserinfo.h"
#include "basecraft/terminatemgr.h"
#include "common/services/systeminfo.h"
#include "common/tests/hostdouble.h"
#include "platform/ui/qtbackend.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/tests/langbundles.h"
#include "widgetry/checklistboxex.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// As the application does before it exits: the shared client's session
// closes while the process's threads and their data still live.
class CTerminateAtExit : public ::testing::Environment {
public:
    void TearDown() override { CGTerminateMgr::Terminate(); }
};
::testing::Environment* const g_terminateAtExit = ::testing::AddGlobalTestEnvironment(new CTerminateAtExit);

using NTest::CTestDeskTop;
using NTest::CTestViewingArea;
using NTest::CTestViewport;

// The host outlives every test: the cached system information points at it.
NTest::CHostDouble& PrintHost() {
    static NTest::CHostDouble host({L"Reports"});
    return host;
}

constexpr std::uintptr_t kPrintTemplate = 26410;

class PrintReports : public NTest::CDeskTest {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-reportprint-qt-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        CGUserInfo::Instance()->SetLanguage(L"en-us");
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"169"));
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang", "Widgetry_en-us.lvlang"});
        NTest::AddReportsBundle(&m_reports);
        if (HasFatalFailure()) return;
        ASSERT_NE(CSystemInfo::Init(PrintHost().Host()), 0);
        CReportsModuleInfo::Instance()->SetSystemInfo(&PrintHost());
        ASSERT_TRUE(CSettingMgr::Instance()->Initialize(MachineKey(L"Modules\\Reports")));
        CSettingMgr::Instance()->SetReportingLocal(false, false);
        UseGroups({L"1 2"});
        m_desk = NewRoot(DeskKey(L"1"));
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        m_series = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(m_series);
        ASSERT_TRUE(m_series->Create(CRect(97, 97, 503, 253), {CRect(100, 100, 300, 250), CRect(300, 100, 500, 250)}));
        for (int i = 0; i < 2; ++i) m_viewports[i] = static_cast<CTestViewport*>(m_series->GetViewportAt(i));
        m_studies[0] = NTest::CtStudy();
        m_studies[1] = NTest::FileStudy("MR_small.dcm");
        PrintHost().SetActiveDeskTop(m_desk);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    void TearDown() override {
        m_timer.stop();
        m_reporters.clear();
        PrintHost().SetActiveDeskTop(nullptr);
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        while (m_app.PeekAppMessage()) {
            MSG msg{};
            if (!m_app.PumpMessage(&msg)) break;
        }
        // The windows go while their toolkit still runs.
        DestroyTopLevelWindows();
        CSettingMgr::Instance()->Terminate();
        CReportsModuleInfo::Instance()->SetSystemInfo(nullptr);
        if (m_reports) NUi::RemoveResourceBundle(m_reports.get());
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }

    // A reporter embedded in the desktop with one report window per study.
    CReporter* Reporter(std::initializer_list<int> studies) {
        auto reporter = std::make_unique<CReporter>();
        EXPECT_TRUE(reporter->BeginEmbedded());
        int window = 0;
        for (int s : studies) {
            reporter->CreateReportWindow(m_desk->GetDeskTopWnd(0), CRect(0, 300, 400, 600));
            NDcm::CSet set;
            set.InsertValue(NDcm::tagStudyInstanceUID, m_studies[s]->GetInstanceUID());
            EXPECT_TRUE(reporter->SetStudyReport(m_studies[s].get(), set, nullptr, window++)) << s;
        }
        m_reporters.push_back(std::move(reporter));
        return m_reporters.back().get();
    }
    void Show(int viewport, int study) {
        ref_ptr<CVImageContext> context(new CVImageContext(NTest::FirstImage(m_studies[study].get()), 0, static_cast<IVContextLoader*>(nullptr)));
        m_viewports[viewport]->SetImageContext(context.get());
        m_viewports[viewport]->Activate(true);
    }
    // Runs 26003; each print dialog that showed as its offered studies
    // ("+" checked, "-" not), by study UID.
    std::vector<std::vector<std::string>> Print() {
        m_shown.clear();
        EXPECT_TRUE(CReportCommandHandler::Instance()->OnCmdMsg(NReportsRes::kCmdPrintReports, 0, nullptr, nullptr));
        return m_shown;
    }
    std::string Uid(int study) const { return m_studies[study]->GetInstanceUID().ToString().ToUtf8(); }

    // Reads and cancels the print dialog.
    void Poll() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            if (!w->IsWindowVisible() || reinterpret_cast<std::uintptr_t>(w->GetProp(L"ID")) != kPrintTemplate) continue;
            if (m_read.count(w->GetSafeHwnd())) continue;
            auto* list = dynamic_cast<CCheckListBox*>(w->GetDlgItem(NReportsRes::kCtrlPrintList));
            if (!list) continue;
            std::vector<std::string> offered;
            for (int i = 0; i < list->GetCount(); ++i) {
                auto* study = reinterpret_cast<CDStudy*>(list->GetItemData(i));
                offered.push_back((list->GetCheck(i) == BST_CHECKED ? "+" : "-") +
                                  (study ? study->GetInstanceUID().ToString().ToUtf8() : std::string("?")));
            }
            m_shown.push_back(offered);
            m_read.insert(w->GetSafeHwnd());
            w->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        }
    }

    NTagWidgetsTest::BundleList m_bundles;
    std::shared_ptr<const NUi::CResourceBundle> m_reports;
    CTestDeskTop* m_desk = nullptr;
    CTestViewingArea* m_area = nullptr;
    CUISeriesArea* m_series = nullptr;
    CTestViewport* m_viewports[2] = {};
    std::unique_ptr<CDStudy> m_studies[2];
    std::vector<std::unique_ptr<CReporter>> m_reporters;
    QTimer m_timer;
    std::vector<std::vector<std::string>> m_shown;
    std::set<HWND> m_read;
};

TEST_F(PrintReports, TheNewestReporterOffersItsReportsWithTheActiveViewportsStudyChecked) {
    // Nothing in the active viewport: no dialog.
    m_viewports[0]->Activate(true);
    Reporter({1});
    EXPECT_TRUE(Print().empty());

    Reporter({0, 1});
    ASSERT_EQ(CReporter::Current(), m_reporters.back().get());
    Show(0, 0);
    EXPECT_EQ(Print(), (std::vector<std::vector<std::string>>{{"+" + Uid(0), "-" + Uid(1)}}));
    Show(1, 1);
    EXPECT_EQ(Print(), (std::vector<std::vector<std::string>>{{"-" + Uid(0), "+" + Uid(1)}}));
}

} // namespace
