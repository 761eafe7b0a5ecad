// An embedded reporter on the two RandR monitors of Xvfb, one report window
// per monitor: a report moved from the left window to the right one keeps
// its dialog (the same object and screen window, its typed text), and each
// monitor's window looks as its committed grab.
#include "reportwindows_fixture.h"

#include "reports/reportfetcher.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/editors/reporteditor.h"
#include "reports/windows/detachedreportpane.h"
#include "reports/windows/dicomreportdlg.h"

#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"

#include <cstdlib>

namespace {

std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

class ReportsOnTwoMonitors : public NTest::CReportWindowsTest {
protected:
    void SetUp() override {
        NTest::CReportWindowsTest::SetUp();
        if (HasFatalFailure()) return;
        CSettingMgr::Instance()->SetReportingLocal(false, false);
        CSettingMgr::Instance()->SetTabIdentification(L"@00100020@", false);
        m_profile.SetRemoteType(eRemoteHisRis, false);
        m_profile.SetSplitAreaContents(eSplitNoInfo, false);
        // LEFT is 1280 x 1024 at (0, 0), RIGHT 1920 x 1200 at (1280, 0).
        for (int i = 0; i < 2; ++i) {
            const CRect place = i == 0 ? CRect(100, 100, 700, 500) : CRect(1380, 100, 1980, 500);
            ASSERT_TRUE(m_frames[i].CreateEx(0, L"Static", L"", WS_POPUP | WS_VISIBLE, place, nullptr, 0));
        }
    }
    void TearDown() override {
        m_reporter.reset();
        for (CWnd& frame : m_frames)
            if (frame.GetSafeHwnd()) frame.DestroyWindow();
        CSettingMgr::Instance()->Terminate();
        NTest::CReportWindowsTest::TearDown();
    }
    // A HIS/RIS report dialog of a fresh study for that patient id.
    std::unique_ptr<CStudyReportDlg> Dialog(const wchar_t* uid, const wchar_t* patientId) {
        auto dialog = std::make_unique<CDicomReportDlg>(&m_profile, false, ref_ptr<CReportFetcher>(), 2);
        NDcm::CSet set;
        set.InsertValue(NDcm::tagPatientID, CString(patientId));
        EXPECT_TRUE(dialog->SetStudy(Study(uid), set, nullptr));
        return dialog;
    }
    // Serves what waits (paints among it).
    void Pump() {
        for (int i = 0; i < 500 && m_app.GetMessagePump().PeekMessage(m_app); ++i) m_app.PumpMessage();
    }
    // The frame's area grabbed until it settles, compared with the committed grab.
    void LooksAs(CWnd& frame, const std::string& name) {
        CRect r;
        frame.GetWindowRect(&r);
        const std::string grab = OutDir() + "/" + name;
        ASSERT_TRUE(NTest::GrabSettled({r.left, r.top, r.Width(), r.Height()}, grab, [this] { Pump(); }));
        EXPECT_TRUE(NTest::ShotWithin(grab, std::string(LV_REPORTS_SHOTS) + "/" + name, 40));
    }

    CReportSettingProfile m_profile;
    CWnd m_frames[2];
    std::unique_ptr<CReporter> m_reporter;
};

TEST_F(ReportsOnTwoMonitors, AMovedReportKeepsItsDialog) {
    m_reporter = std::make_unique<CReporter>();
    ASSERT_TRUE(m_reporter->BeginEmbedded());
    for (CWnd& frame : m_frames) {
        CRect client;
        frame.GetClientRect(&client);
        ASSERT_NE(m_reporter->CreateReportWindow(&frame, client), nullptr);
    }
    ASSERT_TRUE(m_reporter->GetWindow(0)->AddReport(Dialog(L"1.1", L"LEFT-1"), -1, nullptr));
    ASSERT_TRUE(m_reporter->GetWindow(0)->AddReport(Dialog(L"1.2", L"MOVED-2"), -1, nullptr));
    ASSERT_TRUE(m_reporter->EndEmbedded());
    auto* moved = static_cast<CDicomReportDlg*>(m_reporter->GetWindow(0)->GetReportAt(1));
    CDStudy* study = moved->GetStudy();
    const HWND hwnd = moved->GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    auto* pane = static_cast<CDetachedReportPane*>(moved->GetReportPane());
    ASSERT_NE(pane->GetEditor(), nullptr);
    const CString typed = L"Typed before the move.";
    ASSERT_TRUE(pane->GetEditor()->SetText(typed, nullptr, nullptr, nullptr));

    ASSERT_TRUE(m_reporter->MoveStudyReport(study, 1));
    EXPECT_EQ(m_reporter->GetWindow(0)->GetReportCount(), 1);
    ASSERT_EQ(m_reporter->GetWindow(1)->GetReportCount(), 1);
    EXPECT_EQ(m_reporter->GetWindow(1)->GetReportAt(0), moved) << "the same dialog";
    EXPECT_EQ(moved->GetSafeHwnd(), hwnd) << "and the same window";
    EXPECT_EQ(moved->GetParent(), m_reporter->GetWindow(1));
    CString text;
    ASSERT_TRUE(static_cast<CDetachedReportPane*>(moved->GetReportPane())->GetReportText(&text));
    EXPECT_EQ(text, typed);
    EXPECT_TRUE(m_reporter->SetActiveStudy(study));
    EXPECT_EQ(m_reporter->GetWindow(1)->GetCurrentStudy(), study);

    LooksAs(m_frames[0], "reports_left_monitor.png");
    LooksAs(m_frames[1], "reports_right_monitor.png");
}

} // namespace
