// Desktops on a real X display of two RandR monitors (Xvfb, see
// platform/tests/xvfb_monitors.sh), each monitor a group of its own: a
// desktop over groups 2 and 1 fills both monitor windows, right first; a
// nested desktop covers it and gives the monitors back; closing the last
// one ends the program with 0. A desktop opened after the last one closed
// (before the loop ended) paints its new windows and keeps the program running.
#include "desk_fixture.h"

#include "platform/ui/qtbackend.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using NTest::CTestDeskTop;

class DeskOnX : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        CCtlMonitorSystem::SetMonitorProvider(nullptr); // the display's screens
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
    }
    void TearDown() override {
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return NTest::PumpUntil(m_app, done, seconds); }
    // Runs the loop briefly: true when it met the program's end, with its code.
    bool QuitSeen(int* code) {
        bool quit = false;
        Pump([&] {
            while (!quit && m_app.GetMessagePump().PeekMessage(m_app)) {
                MSG msg{};
                if (!m_app.PumpMessage(&msg)) {
                    quit = true;
                    *code = static_cast<int>(msg.wParam);
                }
            }
            return quit;
        }, 3);
        return quit;
    }
    // The monitor window shows its desktop window over its whole client area, on the screen.
    static void ExpectFilled(CUIDeskTopWnd* wnd, const CRect& screen) {
        CUIMonitorWnd* monitorWnd = wnd->GetMonitorWnd();
        ASSERT_NE(monitorWnd, nullptr);
        EXPECT_EQ(monitorWnd->GetDeskTopWnd(), wnd);
        EXPECT_TRUE(Visible(monitorWnd));
        EXPECT_TRUE(Visible(wnd));
        CRect client;
        monitorWnd->GetClientRect(&client);
        monitorWnd->ClientToScreen(&client);
        EXPECT_EQ(WindowRect(wnd), client);
        EXPECT_TRUE(screen.PtInRect(client.CenterPoint())) << "the monitor window is on the wrong screen";
        EXPECT_GT(client.Width(), screen.Width() / 2);
    }
};

TEST_F(DeskOnX, DesktopsFillTheMonitorWindowsNestAndEndTheProgram) {
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    ASSERT_EQ(system->GetMonitorCount(), 2);
    ASSERT_EQ(system->GetMonitorGroupCount(), 2);
    CTestDeskTop* root = NewRoot(DeskKey(L"2,1"));
    ASSERT_EQ(root->GetDeskTopWndCount(), 2);
    ASSERT_TRUE(Pump([&] { return Visible(root->GetDeskTopWnd(0)->GetMonitorWnd()) &&
                                  Visible(root->GetDeskTopWnd(1)->GetMonitorWnd()); }));
    Pump([] { return false; }, 0.5);
    {
        SCOPED_TRACE("group 2 first");
        ExpectFilled(root->GetDeskTopWnd(0), NTest::kRightScreen);
        ExpectFilled(root->GetDeskTopWnd(1), NTest::kLeftScreen);
    }

    CTestDeskTop* child = NewChild(root, DeskKey(L"1"));
    ASSERT_EQ(child->GetDeskTopWndCount(), 1);
    Pump([] { return false; }, 0.5);
    EXPECT_FALSE(Visible(root->GetDeskTopWnd(0)));
    EXPECT_FALSE(Visible(root->GetDeskTopWnd(1)));
    {
        SCOPED_TRACE("the nested desktop on group 1");
        ExpectFilled(child->GetDeskTopWnd(0), NTest::kLeftScreen);
    }
    CUIMonitorMgr* manager = CUIMonitorMgr::Instance();
    for (int i = 0; i < manager->GetMonitorWndCount(); ++i)
        EXPECT_EQ(Visible(manager->GetMonitorWnd(i)), manager->GetMonitorWnd(i)->IsInUse())
            << "monitor window " << i << " shows without a desktop window, or hides one";

    ASSERT_TRUE(child->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    int code = -1;
    EXPECT_FALSE(QuitSeen(&code)) << "closing the nested desktop ended the program";
    {
        SCOPED_TRACE("given back");
        ExpectFilled(root->GetDeskTopWnd(0), NTest::kRightScreen);
        ExpectFilled(root->GetDeskTopWnd(1), NTest::kLeftScreen);
    }

    ASSERT_TRUE(root->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    EXPECT_TRUE(QuitSeen(&code)) << "closing the last desktop did not end the program";
    EXPECT_EQ(code, 0);
}

// The mean brightness of the screen rectangle, 0 (black) to 1, as ImageMagick reads its grab.
double MeanOfScreen(const CRect& r, const std::string& name) {
    const char* out = std::getenv("LV_XVFB_OUT");
    const std::string file = std::string(out ? out : ".") + "/" + name + ".png";
    std::string mean;
    if (NTest::Run("import -window root -crop " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + "+" +
                       std::to_string(r.left) + "+" + std::to_string(r.top) + " +repage '" + file + "' && convert '" +
                       file + "' -format '%[fx:mean]' info:",
                   &mean) != 0)
        return -1;
    return std::strtod(mean.c_str(), nullptr);
}

TEST_F(DeskOnX, ADesktopOpenedAfterTheLastOneClosedPaintsAndKeepsTheProgramRunning) {
    const CRect left(0, 0, 1280, 1024);
    CTestDeskTop* first = NewRoot(DeskKey(L"1"));
    ASSERT_TRUE(Pump([&] { return Visible(first->GetDeskTopWnd(0)->GetMonitorWnd()); }));
    EXPECT_TRUE(Pump([&] { return MeanOfScreen(left, "first") > 0.1; })) << "the first desktop never painted";
    ASSERT_TRUE(first->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    // A loop runs meanwhile (as a message box's would), and the windows go
    // with the desktop: the next desktop's are new and must paint.
    Pump([] { return false; }, 0.3);
    DestroyTopLevelWindows();

    CTestDeskTop* second = NewRoot(DeskKey(L"1"));
    ASSERT_TRUE(Pump([&] { return Visible(second->GetDeskTopWnd(0)->GetMonitorWnd()); }));
    EXPECT_TRUE(Pump([&] { return MeanOfScreen(left, "second") > 0.1; })) << "the second desktop never painted";
    int code = -1;
    EXPECT_FALSE(QuitSeen(&code)) << "the program ended with a desktop open";
    ASSERT_TRUE(second->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    EXPECT_TRUE(QuitSeen(&code)) << "closing the last desktop did not end the program";
    EXPECT_EQ(code, 0);
}

} // namespace
