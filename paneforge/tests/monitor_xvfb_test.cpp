// Monitor windows on a real X display of two RandR monitors (Xvfb, see
// platform/tests/xvfb_monitors.sh): moved or resized from outside the
// program (xdotool), each goes back onto its monitor's work area.
#include "desk_fixture.h"

#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "platform/ui/qtbackend.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

const CRect& kLeft = NTest::kLeftScreen;
const CRect& kRight = NTest::kRightScreen;

class MonitorWndsOnX : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        CCtlMonitorSystem::SetMonitorProvider(nullptr); // the display's screens
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
    }
    void TearDown() override {
        DestroyTopLevelWindows();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return NTest::PumpUntil(m_app, done, seconds); }
    // The X window of the visible top-level window with that caption.
    std::string XidOf(const std::string& caption) {
        std::string id;
        Pump([&] {
            return NTest::Run("xdotool search --onlyvisible --name '^" + caption + "$' 2>/dev/null", &id) == 0 &&
                   !id.empty();
        });
        return id.substr(0, id.find('\n'));
    }
    // Where X has the window: its geometry as xdotool reads it.
    static CRect XGeometry(const std::string& xid) {
        std::string out;
        NTest::Run("xdotool getwindowgeometry --shell " + xid, &out);
        std::istringstream in(out);
        int x = 0, y = 0, w = 0, h = 0;
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") x = value;
            if (key == "Y") y = value;
            if (key == "WIDTH") w = value;
            if (key == "HEIGHT") h = value;
        }
        return CRect(x, y, x + w, y + h);
    }
};

TEST_F(MonitorWndsOnX, AMonitorWindowMovedOrSizedFromOutsideGoesBackOntoItsWorkArea) {
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    ASSERT_EQ(system->GetMonitorCount(), 2);
    struct Screen {
        int monitor;
        CRect area;
        const char* caption;
    } screens[] = {{1, kRight, "Monitor right"}, {0, kLeft, "Monitor left"}};
    std::string xids[2];
    CUIMonitorWnd* wnds[2] = {};
    CUIDeskTopWnd unmade[2];
    CUIMonitorMgr* mgr = CUIMonitorMgr::Instance();
    for (int i = 0; i < 2; ++i) {
        wnds[i] = mgr->CreateMonitorWnd(screens[i].monitor, nullptr);
        ASSERT_NE(wnds[i], nullptr);
        // A window in use is not handed out again (the desktop window is never made).
        wnds[i]->SetDeskTopWnd(&unmade[i]);
        wnds[i]->SetWindowText(CString::FromUtf8(screens[i].caption));
        wnds[i]->ShowWindow(SW_SHOW);
        xids[i] = XidOf(screens[i].caption);
        ASSERT_FALSE(xids[i].empty()) << screens[i].caption;
    }
    ASSERT_NE(wnds[0], wnds[1]);

    struct Case {
        const char* command; // xdotool, %s the window
        const char* what;
    } cases[] = {
        {"windowmove %s 300 200", "moved onto the other monitor's half"},
        {"windowmove %s 1500 100", "moved elsewhere"},
        {"windowsize %s 700 500", "made smaller"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 2; ++i) {
            std::string command = c.command;
            command.replace(command.find("%s"), 2, xids[i]);
            std::string out;
            ASSERT_EQ(NTest::Run("xdotool " + command + " 2>&1", &out), 0) << out;
            const CRect area = screens[i].area;
            // Qt reports the change, the window moves back, X follows.
            EXPECT_TRUE(Pump([&] { return XGeometry(xids[i]) == area && WindowRect(wnds[i]) == area; }))
                << screens[i].caption << " " << c.what << ": X has it at " << XGeometry(xids[i]).left << ","
                << XGeometry(xids[i]).top << " " << XGeometry(xids[i]).Width() << "x" << XGeometry(xids[i]).Height();
        }
    }
    for (CUIMonitorWnd* wnd : wnds) wnd->SetDeskTopWnd(nullptr);
}

} // namespace
