// Bars and shortcuts of a desktop on a real X display of three RandR
// monitors (Xvfb; the two of xvfb_monitors.sh with the right one split in
// two), the first two one monitor group: a kind-1 bar closed by a click on
// its gripper's close box (xdotool) closes its copy on the same group, not
// on the third monitor; Ctrl+O typed on any monitor runs the command the
// shortcut table binds it to.
#include "bars_fixture.h"

#include "paneforge/framework/shortcuttable.h"
#include "paneforge/framework/uicontrolbar.h"
#include "platform/ui/qtbackend.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>


namespace {

constexpr UINT kReportBar = 4001;
constexpr UINT kOpen = 57601;

class CKindOneBar : public CUIControlBar {
public:
    explicit CKindOneBar(SECToolBarManager* manager) : CUIControlBar(manager) { SetBarType(UIBarCloseOnGroup); }
};

class CBarWnd : public NTest::CTrailDeskTopWnd {
public:
    BOOL Create(CUIDeskTop* desktop, CUIMonitorWnd* monitorWnd) override {
        if (!CUIDeskTopWnd::Create(desktop, monitorWnd)) return FALSE;
        EnableDocking(CBRS_ALIGN_ANY);
        auto* bar = new CKindOneBar(GetControlBarManager());
        bar->m_bAutoDelete = TRUE;
        if (!bar->Create(this, L"Report", WS_CHILD | WS_VISIBLE, kReportBar)) return FALSE;
        bar->EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(bar, AFX_IDW_DOCKBAR_BOTTOM, 0, 0, 1.0f, 120);
        int isDefault = 0;
        return LoadState(&isDefault);
    }
};

class BarsOnX : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        // RIGHT becomes MID and RIGHT, 960 pixels each.
        std::string out;
        NTest::Run("xrandr --delmonitor RIGHT 2>&1; xrandr --delmonitor MID 2>&1", &out);
        ASSERT_EQ(NTest::Run("xrandr --setmonitor MID 960/163x1200/203+1280+0 none && "
                             "xrandr --setmonitor RIGHT 960/163x1200/203+2240+0 none 2>&1",
                             &out),
                  0)
            << out;
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        CCtlMonitorSystem::SetMonitorProvider(nullptr); // the display's screens
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        ASSERT_EQ(CCtlMonitorSystem::Instance()->GetMonitorCount(), 3);
        m_desk = NTest::NewWndDeskTop<CBarWnd>(DeskKey(L"1,2"), &m_trail, {kOpen});
        ASSERT_TRUE(NTest::SplitByGroup(m_desk, &m_pair, &m_single));
        ASSERT_TRUE(Pump([&] {
            for (int i = 0; i < 3; ++i)
                if (!Visible(Bar(m_desk->GetDeskTopWnd(i)))) return false;
            return true;
        }));
        Pump([] { return false; }, 0.5);
    }
    void TearDown() override {
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        Pump([] { return false; }, 0.2);
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return NTest::PumpUntil(m_app, done, seconds); }
    static CUIControlBar* Bar(CUIDeskTopWnd* wnd) { return dynamic_cast<CUIControlBar*>(wnd->GetControlBar(kReportBar)); }
    static void Xdotool(const std::string& args) { ASSERT_EQ(NTest::Run("xdotool " + args), 0) << args; }

    NTest::CTestDeskTop* m_desk = nullptr;
    std::vector<std::string> m_trail;
    std::vector<CUIDeskTopWnd*> m_pair, m_single;
};

TEST_F(BarsOnX, GripperCloseBoxClosesTheCopyOnTheSameGroupOnly) {
    CUIControlBar* bar = Bar(m_pair[0]);
    CPoint box(3, 3); // the close box at the top of a wide bar's gripper
    bar->ClientToScreen(&box);
    Xdotool("mousemove --sync " + std::to_string(box.x) + " " + std::to_string(box.y) + " click 1");
    ASSERT_TRUE(Pump([&] { return !Visible(bar); })) << "the click did not close the bar";
    Pump([] { return false; }, 0.2);
    EXPECT_FALSE(Visible(Bar(m_pair[1]))) << "the copy on the same group stays open";
    EXPECT_TRUE(Visible(Bar(m_single[0]))) << "the copy on the third monitor closed";
}

TEST_F(BarsOnX, CtrlOOnEveryMonitorRunsTheBoundCommand) {
    CGKey key;
    ASSERT_TRUE(key.OpenApp(L"Desk", true));
    CUIShortcutTable table(nullptr, CString());
    ACCEL open{static_cast<BYTE>(FVIRTKEY | FCONTROL), 'O', static_cast<WORD>(kOpen)};
    table.Add(open);
    for (int i = 0; i < 3; ++i) table.Apply(m_desk->GetDeskTopWnd(i));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CUIDeskTopWnd* wnd = m_desk->GetDeskTopWnd(i);
        CRect r;
        wnd->GetWindowRect(&r);
        Xdotool("mousemove --sync " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.top + 200) +
                " click 1");
        ASSERT_TRUE(Pump([&] {
            CWnd* focus = CWnd::GetFocus();
            return focus && focus->GetTopLevelParent() == wnd->GetTopLevelParent();
        })) << "the monitor window never got the keyboard";
        m_trail.clear();
        Xdotool("key ctrl+o");
        EXPECT_TRUE(Pump([&] { return !m_trail.empty(); }, 10)) << "Ctrl+O ran nothing";
        EXPECT_EQ(m_trail, std::vector<std::string>{"desktop window"});
    }
}

} // namespace
