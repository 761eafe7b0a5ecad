// Desktops over the monitors of a fixed pair of screens, without a display:
// which monitors a desktop takes, nesting, closing, command routing, the
// names its windows save their layouts under and the layout they load.
#include "desk_fixture.h"

#include "basecraft/guserinfo.h"
#include "paneforge/framework/deskmonitors.h"
#include "platform/module.h"
#include "testsupport/logcapture.h"
#include "platform/registry.h"
#include "platform/ui/dockstate.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

namespace {

using NTest::CTestDeskTop;

// Runs desktops over made-up screens and checks window styles, rectangles, queued messages and
// registry-driven names instead of pixels. A test stores the monitor groups first, then builds a
// root desktop and perhaps a child from a registry key, acts on them, and closes the root. Closing
// the last desktop shows only as a quit message in the application's queue, so tests drain that
// queue to see whether the program would end. Monitor windows belong to a shared manager, which
// has to be reset when one test goes through several layouts.
std::vector<int> Ints(std::initializer_list<int> values) { return values; }

class DeskTop : public NTest::CDeskTest {
protected:
    // Runs what waits in the application's queue: true when it held the
    // program's end, with its exit code.
    bool QuitPosted(int* code = nullptr) {
        // PumpMessage returns FALSE for the quit message, whose wParam is the exit code. The loop
        // stops there and leaves later messages queued. Without a quit, everything waiting has
        // been handled on return and *code is untouched. The quit is consumed, so a second call
        // does not see it again.
        while (m_app.PeekAppMessage()) {
            MSG msg{};
            if (!m_app.PumpMessage(&msg)) {
                if (code) *code = static_cast<int>(msg.wParam);
                return true;
            }
        }
        return false;
    }
};

TEST_F(DeskTop, MonitorsComeFromGroupNumbersElseFromTheMonitorIdRange) {
    // Four screens in a row: group 1 holds the first, group 2 the other three.
    MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
    // The layouts are stored before UseScreens sets up the screens, the same order UseGroups
    // keeps. "1 3" makes a group of three monitors, here the indexes 1 to 3.
    MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 3");
    UseScreens({CRect(0, 0, 1000, 800), CRect(1000, 0, 2000, 800), CRect(2000, 0, 3000, 800),
                CRect(3000, 0, 4000, 800)});
    const CCtlMonitorSystem& system = *CCtlMonitorSystem::Instance();
    ASSERT_EQ(system.GetMonitorCount(), 4);
    ASSERT_EQ(system.GetMonitorGroupCount(), 2);

    struct Case {
        const wchar_t* text;
        std::vector<int> monitors;
    };
    // Group numbers count from 1 and their order is kept: "2,1" gives group 2's monitors 1, 2, 3
    // and then group 1's monitor 0. Any non-digit separates, so "x2y" reads as 2. A number without
    // a group, including 0 and one too large for an int, adds nothing: "3 1 2" loses the 3 and
    // yields 0, 1, 2, 3.
    const Case groups[] = {{L"2,1", Ints({1, 2, 3, 0})}, {L"1", Ints({0})}, {L"x2y", Ints({1, 2, 3})},
                           {L"7", {}}, {L"0", {}}, {L"", {}}, {L"99999999999999999999999", {}},
                           {L"3 1 2", Ints({0, 1, 2, 3})}};
    for (const Case& c : groups)
        EXPECT_EQ(NUIDeskMonitors::FromGroups(system, c.text), c.monitors) << "MonitorGroups " << CString(c.text).ToUtf8();
    // Here the text is a first and an optional last id, counted from 1, and ids out of range are
    // pulled to the nearest end instead of dropped. With four monitors "1 9" becomes 1 to 4, so
    // indexes 0 to 3, and "0 2" becomes 1 to 2. A last id below the first leaves just the first:
    // "3 1" gives index 2. Text without a number means all monitors.
    const Case ids[] = {{L"3 1", Ints({2})},          {L"2", Ints({1})},        {L"", Ints({0, 1, 2, 3})},
                        {L"abc", Ints({0, 1, 2, 3})}, {L"1 9", Ints({0, 1, 2, 3})}, {L"2 3", Ints({1, 2})},
                        {L"9", Ints({3})},             {L"0 2", Ints({0, 1})},   {L"-4 -9", Ints({0})},
                        {L"99999999999 1", Ints({3})}};
    for (const Case& c : ids)
        EXPECT_EQ(NUIDeskMonitors::FromIds(system, c.text), c.monitors) << "Monitor ID(s) " << CString(c.text).ToUtf8();
}

TEST_F(DeskTop, ADesktopOverGroupsTwoAndOneFillsAMonitorWindowPerMonitorInThatOrder) {
    UseGroups({L"1 1", L"1 1"});
    CTestDeskTop* desk = NewRoot(DeskKey(L"2,1"));
    ASSERT_EQ(desk->GetDeskTopWndCount(), 2);
    // Group 2 holds monitor 1 and group 1 holds monitor 0, so the choice "2,1" reverses the screen
    // order.
    const int expectedMonitor[] = {1, 0};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(i);
        EXPECT_EQ(wnd->GetMonitorIndex(), expectedMonitor[i]);
        CUIMonitorWnd* monitorWnd = wnd->GetMonitorWnd();
        ASSERT_NE(monitorWnd, nullptr);
        EXPECT_EQ(monitorWnd->GetDeskTopWnd(), wnd);
        EXPECT_EQ(monitorWnd->GetMonitorIndex(), expectedMonitor[i]);
        EXPECT_TRUE(Visible(monitorWnd));
        EXPECT_TRUE(Visible(wnd));
        CRect client;
        monitorWnd->GetClientRect(&client);
        // The client rectangle starts at 0,0 while WindowRect is in screen coordinates; on the
        // right screen, which begins at x = 1280, the two could not match without this.
        monitorWnd->ClientToScreen(&client);
        EXPECT_EQ(WindowRect(wnd), client) << "the desktop window does not fill its monitor window";
    }
    // With two windows, 2 is the first index past the end; an index outside the range gives null
    // on either side.
    EXPECT_EQ(desk->GetDeskTopWnd(2), nullptr);
    EXPECT_EQ(desk->GetDeskTopWnd(-1), nullptr);
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    EXPECT_TRUE(QuitPosted());
}

TEST_F(DeskTop, ANestedDesktopCoversItsParentAndGivesItsMonitorsBack) {
    UseGroups({L"1 1", L"1 1"});
    CTestDeskTop* root = NewRoot(DeskKey(L"1,2"));
    ASSERT_EQ(root->GetDeskTopWndCount(), 2);
    // Both desktops choose the same groups in the same order, so window i of the child and window
    // i of the parent stand for the same monitor, which the loop below relies on.
    CTestDeskTop* child = NewChild(root, DeskKey(L"1,2"));
    ASSERT_EQ(child->GetDeskTopWndCount(), 2);
    EXPECT_EQ(root->GetChild(), child);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(child->GetApplicationName(), root->GetApplicationName());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Visible(root->GetDeskTopWnd(i))) << "the parent's window still shows";
        EXPECT_TRUE(Visible(child->GetDeskTopWnd(i)));
        EXPECT_EQ(child->GetDeskTopWnd(i)->GetMonitorWnd(), root->GetDeskTopWnd(i)->GetMonitorWnd())
            << "the child did not take the parent's monitor window";
        EXPECT_EQ(child->GetDeskTopWnd(i)->GetMonitorWnd()->GetDeskTopWnd(), child->GetDeskTopWnd(i));
    }

    ASSERT_TRUE(child->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    // The parent lets go of its child within CloseDeskTop, before any queued message runs. The
    // QuitPosted call after it also handles what the closing posted, so the loop sees the settled
    // state.
    EXPECT_EQ(root->GetChild(), nullptr);
    EXPECT_FALSE(QuitPosted()) << "closing a nested desktop ended the program";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CUIDeskTopWnd* wnd = root->GetDeskTopWnd(i);
        EXPECT_TRUE(Visible(wnd)) << "the parent's window did not come back";
        EXPECT_EQ(wnd->GetMonitorWnd()->GetDeskTopWnd(), wnd);
        EXPECT_TRUE(Visible(wnd->GetMonitorWnd()));
    }

    ASSERT_TRUE(root->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    // Starts at -1 so that the 0 expected below must come from the quit message.
    int code = -1;
    EXPECT_TRUE(QuitPosted(&code)) << "closing the last desktop did not end the program";
    EXPECT_EQ(code, 0);
}

TEST_F(DeskTop, AChildThatRefusesToCloseKeepsBothDesktopsOpen) {
    UseGroups({L"1 2"});
    CTestDeskTop* root = NewRoot(DeskKey(nullptr));
    // Without a choice of monitors in the key both desktops take everything, and the "1 2" group
    // gives each a single window.
    CTestDeskTop* child = NewChild(root, DeskKey(nullptr));
    int rootLeaves = 0, childLeaves = 0;
    root->leaves = &rootLeaves;
    child->leaves = &childLeaves;
    child->refuse = true;

    // The close goes to the root, which asks its child first and gives up when the child refuses,
    // before its own leave handler runs.
    EXPECT_FALSE(root->CloseDeskTop(true, CUIDeskTop::SaveOnClose));
    EXPECT_EQ(childLeaves, 1);
    EXPECT_EQ(rootLeaves, 0) << "the parent was asked although its child stayed";
    EXPECT_EQ(root->GetChild(), child);
    EXPECT_TRUE(Visible(child->GetDeskTopWnd(0)));
    EXPECT_FALSE(Visible(root->GetDeskTopWnd(0)));
    EXPECT_FALSE(QuitPosted());

    child->refuse = false;
    EXPECT_TRUE(root->CloseDeskTop(true, CUIDeskTop::SaveOnClose));
    // The counter goes up before the refusal is checked, so the refused attempt counts as the
    // first and this one as the second. The root is asked just once, after its child agreed.
    EXPECT_EQ(childLeaves, 2);
    EXPECT_EQ(rootLeaves, 1);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(DeskTop, ACommandReachesTheDesktopWindowThenTheTargetsAsAddedThenTheTable) {
    UseGroups({L"1 2"});
    // The sets below overlap on purpose: the window and both targets accept kWindow, and both
    // targets accept kFirst. Who records the command therefore proves the order, not just that
    // someone took it. kTable is a command the desktop's own table handles; kNobody is in no set.
    constexpr UINT kWindow = 50001, kFirst = 50002, kSecond = 50003, kTable = 10759, kNobody = 50009;
    std::vector<std::string> trail;
    CTestDeskTop* desk = NewRoot(DeskKey(nullptr), &trail, {kWindow});
    desk->AddCommandTarget(new NTest::CTrailTarget("first target", &trail, {kWindow, kFirst, kTable}));
    desk->AddCommandTarget(new NTest::CTrailTarget("second target", &trail, {kWindow, kFirst, kSecond, kTable}));
    ASSERT_EQ(desk->GetDeskTopWndCount(), 1);
    CUIMonitorWnd* monitorWnd = desk->GetDeskTopWnd(0)->GetMonitorWnd();
    ASSERT_NE(monitorWnd, nullptr);

    struct Case {
        UINT id;
        const char* taker;
    } cases[] = {{kWindow, "desktop window"}, {kFirst, "first target"}, {kSecond, "second target"}};
    for (const Case& c : cases) {
        trail.clear();
        // Sent to the monitor window, one level above the desktop window, so the whole route is
        // covered. A zero lParam means that no control sent it, as with a menu command.
        monitorWnd->SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(trail, std::vector<std::string>{c.taker}) << c.id;
    }
    // A target that takes a command hides the desktop's own entry for it.
    trail.clear();
    monitorWnd->SendMessage(WM_COMMAND, kTable, 0);
    EXPECT_EQ(trail, std::vector<std::string>{"first target"});
    // The desktop's own table answers what nobody before it takes.
    CUIDeskTop* bare = desk;
    EXPECT_TRUE(bare->OnCmdMsg(kTable, CN_COMMAND, nullptr, nullptr));
    // FALSE shows that a command nobody knows passes the window, the targets and the table without
    // being claimed.
    EXPECT_FALSE(desk->GetDeskTopWnd(0)->OnCmdMsg(kNobody, CN_COMMAND, nullptr, nullptr));
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
}

TEST_F(DeskTop, TheTableAnswersWhenNoTargetTakesACommand) {
    UseGroups({L"1 2"});
    std::vector<std::string> trail;
    CTestDeskTop* desk = NewRoot(DeskKey(nullptr), &trail);
    desk->AddCommandTarget(new NTest::CTrailTarget("target", &trail, {50001}));
    CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(0);
    EXPECT_TRUE(wnd->OnCmdMsg(10759, CN_COMMAND, nullptr, nullptr)) << "the desktop's own command was not taken";
    EXPECT_TRUE(trail.empty());
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
}

TEST_F(DeskTop, PermanentNamesTellClassNestingGroupsAndPosition) {
    // A name is the window class, "_1" for a desktop nested one deep, the chosen groups' layouts
    // joined by "+", and the window's position counted from 1. So the second window of a child
    // over two "1 1" groups is CUIDeskTopWnd_1-1x1+1x1-2. The row without a choice has to stay
    // first: DeskKey and UseGroups write values but do not clear old ones, so it would otherwise
    // pick up the other row's groups.
    struct Case {
        std::vector<const wchar_t*> groups;
        const wchar_t* chosen;
        std::vector<std::string> root, child;
    } cases[] = {
        {{L"1 2"}, nullptr, {"CUIDeskTopWnd-1x2-1"}, {"CUIDeskTopWnd_1-1x2-1"}},
        {{L"1 1", L"1 1"},
         L"2,1",
         {"CUIDeskTopWnd-1x1+1x1-1", "CUIDeskTopWnd-1x1+1x1-2"},
         {"CUIDeskTopWnd_1-1x1+1x1-1", "CUIDeskTopWnd_1-1x1+1x1-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.front());
        UseGroups(c.groups);
        CTestDeskTop* root = NewRoot(DeskKey(c.chosen));
        CTestDeskTop* child = NewChild(root, DeskKey(c.chosen));
        auto names = [](CUIDeskTop* desk) {
            std::vector<std::string> out;
            for (int i = 0; i < desk->GetDeskTopWndCount(); ++i) {
                // The cast holds because both desktops are CTestDeskTop, whose NewDeskTopWnd makes
                // windows of this type.
                const CString name = static_cast<NTest::CTrailDeskTopWnd*>(desk->GetDeskTopWnd(i))->GetPermanentName();
                out.push_back(name.ToUtf8());
            }
            return out;
        };
        EXPECT_EQ(names(root), c.root);
        EXPECT_EQ(names(child), c.child);
        // Closing the root takes the nested child with it, so the child needs no close of its own.
        ASSERT_TRUE(root->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
        EXPECT_TRUE(QuitPosted());
        // The next row uses other groups and must not find monitor windows made for this one.
        CUIMonitorMgr::ResetForTesting();
    }
}

TEST_F(DeskTop, AWindowThatCannotBeMadeStopsTheDesktopAfterTheWindowsMadeSoFar) {
    UseGroups({L"1 1", L"1 1"});
    auto* desk = new CTestDeskTop;
    // Has to be set before CreatePopup, which is where the windows are made. The first of the two
    // already fails, so the count stays 0, and a desktop without windows must still close and end
    // the program.
    desk->failWindows = true;
    desk->CreatePopup(DeskKey(L"1,2"), DeskKey(L"1,2"), DeskKey(L"1,2"), L"Lumivue", nullptr);
    EXPECT_EQ(desk->GetDeskTopWndCount(), 0);
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    EXPECT_TRUE(QuitPosted());
}

TEST_F(DeskTop, ContextHelpNamesTheLanguagesFileAndHandsItToTheOpener) {
    UseGroups({L"1 2"});
    CTestDeskTop* desk = NewRoot(DeskKey(nullptr));
    const CString program = NPlat::GetModuleFileName(nullptr);
    // Keeps the trailing slash, so a file name can be appended as it is: "/a/b/test" gives
    // "/a/b/".
    const CString folder = program.Left(program.ReverseFind(L'/') + 1);
    // The user info is shared by the whole process, so the language is put back after the call for
    // the tests that follow.
    const CString language = CGUserInfo::Instance()->GetLanguage();
    CGUserInfo::Instance()->SetLanguage(L"es-es");
    struct Opened {
        CWnd* wnd = nullptr;
        CString file;
        UINT command = 0;
        DWORD_PTR data = 0;
    } opened;
    // The opener refers to the local "opened" and so must not outlive this test; the one it
    // replaces is kept and set again right after the call.
    CUIDeskTopWnd::HelpOpener previous = CUIDeskTopWnd::SetHelpOpener(
        [&](CWnd* wnd, const CString& file, UINT command, DWORD_PTR data) { opened = {wnd, file, command, data}; });
    // Must exist before WinHelp is called, or the line it logs would not be captured.
    NTest::CLogCapture log((m_dir / "help.log"));
    // The first argument reaches the opener unchanged as data, while the command 3 arrives there
    // as 15.
    desk->GetDeskTopWnd(0)->WinHelp(4711, 3);
    CUIDeskTopWnd::SetHelpOpener(previous);
    CGUserInfo::Instance()->SetLanguage(language);

    EXPECT_EQ(opened.wnd, desk->GetDeskTopWnd(0));
    EXPECT_EQ(opened.file, folder + L"Context_es-es.chm>normal");
    EXPECT_EQ(opened.command, 15u) << "help is opened by context id";
    EXPECT_EQ(opened.data, 4711u);
    const std::vector<std::string> lines = log.Logged(11410);
    // Exactly one entry is expected, and the check comes before lines[0] is read because an empty
    // list has no first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Launching Html Help: file = " + (folder + L"Context_es-es.chm>normal").ToUtf8() +
                            ", uCommand = 15, dwData = 4711");
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
}

} // namespace
