// The window layer on a real X display (Xvfb with two RandR monitors, see
// xvfb_monitors.sh), driven by xdotool: mouse buttons, double clicks, the
// wheel and keys reach a window as their messages; focus follows clicks;
// keys typed in a dialog's edit that the edit leaves (F5, Ctrl+O) are the
// edit's, down then up, while its editing keys stay its own;
// the cursor follows SetCursor (read back through XFIXES); a frame whose
// menu was set before it was shown has the right client area; timers run
// while a popup menu is open; a program that only shows windows maps none
// of the platform's heavy libraries; a docking frame shows its bars where
// its layout puts them, and Qt does not move them; each paint erases the
// background unless the window says it erased; each frame runs its own
// shortcuts from real keys, and the key-assignment dialog takes a pressed
// combination that the frame then runs; in frames with a child frame, a
// status bar and two toolbars, a bar dragged by its gripper docks at the
// nearest edge of a frame on the other monitor (grabs of both monitors
// against reference pictures) or floats beside it, Escape or a right click
// cancel, and when that monitor goes the frame, its bars and the floating
// bar come onto the other one and go back when it returns; toolbars show
// their button faces, move buttons between them with Alt held, remove one
// dropped outside, send their combo boxes' choices to the frame, persist
// with the other bars through the dock-state store and get their defaults
// back from the customise sheet; a group box lets clicks through to the
// buttons it frames; a template's static that a painting class takes over
// is painted by that class; a tab control reports the rectangles its tabs
// are drawn in.
#include "platform/registry.h"
#include "platform/ui/assignkey.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dockframe.h"
#include "platform/ui/frame.h"
#include "platform/ui/headerctrl.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/shortcuts.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/toolbarmgr.h"
#include "platform/ui/toolbarsheet.h"
#include "platform/ui/tooltipctrl.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/winapp.h"

#include "testsupport/pnm.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

void Xdotool(const std::string& args) {
    std::string output;
    ASSERT_EQ(NTest::Run("xdotool " + args + " 2>&1", &output), 0) << "xdotool " << args << ": " << output;
}

std::string Hex(unsigned long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%lx", v);
    return text;
}

std::string Name(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN: return "LBUTTONDOWN";
    case WM_LBUTTONUP: return "LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "RBUTTONDOWN";
    case WM_RBUTTONUP: return "RBUTTONUP";
    case WM_RBUTTONDBLCLK: return "RBUTTONDBLCLK";
    case WM_MBUTTONDOWN: return "MBUTTONDOWN";
    case WM_MBUTTONUP: return "MBUTTONUP";
    case WM_MBUTTONDBLCLK: return "MBUTTONDBLCLK";
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    case WM_MOUSEWHEEL: return "MOUSEWHEEL";
    case WM_MOUSEHWHEEL: return "MOUSEHWHEEL";
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_SYSKEYDOWN: return "SYSKEYDOWN";
    case WM_SYSKEYUP: return "SYSKEYUP";
    case WM_CHAR: return "CHAR";
    case WM_SYSCHAR: return "SYSCHAR";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_CONTEXTMENU: return "CONTEXTMENU";
    default: return Hex(message);
    }
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR; }

// A message as a line: mouse messages with their key flags and point, the
// wheel with its delta, keys with the virtual key (or character) and the
// flags of the key data.
std::string Describe(const MSG& msg) {
    std::string line = Name(msg.message);
    if (msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL) {
        return line + " " + Hex(GET_KEYSTATE_WPARAM(msg.wParam)) + " " +
               std::to_string(GET_WHEEL_DELTA_WPARAM(msg.wParam)) + " " + std::to_string(GET_X_LPARAM(msg.lParam)) +
               "," + std::to_string(GET_Y_LPARAM(msg.lParam));
    }
    if (IsKeyMessage(msg.message)) {
        line += " " + Hex(msg.wParam);
        if (msg.lParam & KF_EXTENDED_BIT) line += " ext";
        if (msg.lParam & KF_ALTDOWN_BIT) line += " alt";
        if (msg.lParam & KF_REPEAT_BIT) line += " prev";
        if (msg.lParam & KF_UP_BIT) line += " up";
        if (LOWORD(static_cast<std::uintptr_t>(msg.lParam)) != 1) line += " count?";
        return line;
    }
    return line + " " + Hex(msg.wParam) + " " + std::to_string(GET_X_LPARAM(msg.lParam)) + "," +
           std::to_string(GET_Y_LPARAM(msg.lParam));
}

// Grabs the screen area once its painting has settled (two grabs agree) and
// compares it with the reference picture of that name: fewer than 300
// pixels may differ by more than 10%. LV_UPDATE_REFERENCE=1 makes the grab
// the reference.
void ExpectGrabMatches(const CRect& area, const std::string& name) {
    const std::string shot = OutDir() + "/" + name + ".png";
    const std::string reference = std::string(LV_TEST_DATA) + "/" + name + ".png";
    NTest::GrabSettled(area, shot, [] { NTest::PumpUntil(*AfxGetApp(), [] { return false; }, 0.2); });
    if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
        ASSERT_EQ(NTest::Run("cp '" + shot + "' '" + reference + "'"), 0);
        return;
    }
    ASSERT_TRUE(NTest::Exists(reference)) << reference << " is missing (LV_UPDATE_REFERENCE=1 makes it)";
    EXPECT_TRUE(NTest::ShotWithin(shot, reference, 299, "10%", OutDir() + "/" + name + "_diff.png")) << name;
}

// A window that records the messages of interest and may answer
// WM_SETCURSOR with a cursor of its own.
class CRecorder : public CWnd {
public:
    std::vector<MSG> log;
    std::function<bool(const MSG&)> keep = [](const MSG&) { return true; };
    UINT cursor = 0;
    std::function<void(UINT_PTR)> onTimer;

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const MSG& m : log) lines.push_back(Describe(m));
        return lines;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        MSG msg;
        msg.hwnd = m_hWnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        if (message == WM_TIMER && onTimer) onTimer(wParam);
        if (message == WM_SETCURSOR && cursor) {
            ::SetCursor(LoadCursor(nullptr, cursor));
            return TRUE;
        }
        if (keep(msg)) log.push_back(msg);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class LayerOnX : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(NUi::InstallQtBackend(&m_app)); }
    void TearDown() override {
        // By handle: a window may take others (those it owns) with it.
        std::vector<HWND> windows;
        for (CWnd* wnd : NUi::GetTopLevelWindows()) windows.push_back(wnd->m_hWnd);
        for (HWND hwnd : windows)
            if (IsWindow(hwnd)) CWnd::FromHandle(hwnd)->DestroyWindow();
        Pump([] { return false; }, 0.1);
        NUi::RemoveQtBackend();
    }

    bool Pump(const std::function<bool()>& done, double seconds = 10) { return NTest::PumpUntil(m_app, done, seconds); }
    // Waits until X shows a window of that title.
    void WaitMapped(const wchar_t* title) {
        const std::string name = CString(title).ToUtf8();
        std::string id;
        ASSERT_TRUE(Pump([&] {
            return NTest::Run("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null", &id) == 0 &&
                   !id.empty();
        })) << name << " was never mapped";
    }

    // A top-level window at the screen rectangle, shown, mapped and given the keyboard.
    void Show(CWnd& wnd, const wchar_t* title, const CRect& rect) {
        ASSERT_TRUE(wnd.CreateEx(0, WC_WND, title, WS_POPUP, rect, nullptr, 0));
        wnd.ShowWindow(SW_SHOW);
        const std::string name = CString(title).ToUtf8();
        std::string id;
        ASSERT_TRUE(Pump([&] {
            id.clear();
            return NTest::Run("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null", &id) == 0 &&
                   !id.empty();
        })) << name << " was never mapped";
        m_xid = id.substr(0, id.find('\n'));
    }
    void Focus() {
        Xdotool("windowfocus " + m_xid);
        ASSERT_TRUE(Pump([] { return CWnd::GetFocus() != nullptr; })) << "the window never got the keyboard";
    }
    // Runs xdotool and waits until the window has recorded that many messages.
    std::vector<std::string> Drive(CRecorder& wnd, const std::string& args, std::size_t count) {
        wnd.log.clear();
        Xdotool(args);
        Pump([&] { return wnd.log.size() >= count; }, 10);
        Pump([] { return false; }, 0.05); // nothing more may come
        return wnd.Lines();
    }

    CWinApp m_app{L"Lumivue on X"};
    std::string m_xid;
};

TEST_F(LayerOnX, MouseButtonsDoubleClicksAndTheWheelArriveAsTheirMessages) {
    CRecorder wnd;
    wnd.keep = [](const MSG& m) {
        return (m.message >= WM_LBUTTONDOWN && m.message <= WM_MOUSEHWHEEL) ||
               (m.message == WM_MOUSEMOVE && (m.wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)));
    };
    Show(wnd, L"Mouse probe", CRect(100, 100, 700, 500));
    struct Case {
        const char* actions;
        std::vector<std::string> expected; // "@" stands for the point of the case
    };
    const Case cases[] = {
        {"click 1", {"LBUTTONDOWN 1 @", "LBUTTONUP 0 @"}},
        {"click 2", {"MBUTTONDOWN 10 @", "MBUTTONUP 0 @"}},
        {"click 3", {"RBUTTONDOWN 2 @", "RBUTTONUP 0 @"}},
        {"click --repeat 2 --delay 60 1", {"LBUTTONDOWN 1 @", "LBUTTONUP 0 @", "LBUTTONDBLCLK 1 @", "LBUTTONUP 0 @"}},
        {"click --repeat 2 --delay 60 2", {"MBUTTONDOWN 10 @", "MBUTTONUP 0 @", "MBUTTONDBLCLK 10 @", "MBUTTONUP 0 @"}},
        {"click --repeat 2 --delay 60 3", {"RBUTTONDOWN 2 @", "RBUTTONUP 0 @", "RBUTTONDBLCLK 2 @", "RBUTTONUP 0 @"}},
        {"keydown shift click 1 keyup shift", {"LBUTTONDOWN 5 @", "LBUTTONUP 4 @"}},
        {"keydown ctrl click 3 keyup ctrl", {"RBUTTONDOWN a @", "RBUTTONUP 8 @"}},
        // A middle drag stays a middle drag (a pan, not a measurement).
        {"mousedown 2 mousemove_relative 30 0 mouseup 2", {"MBUTTONDOWN 10 @", "MOUSEMOVE 10 @+30", "MBUTTONUP 0 @+30"}},
        {"click 4", {"MOUSEWHEEL 0 120 screen"}},
        {"click 5", {"MOUSEWHEEL 0 -120 screen"}},
        {"keydown ctrl click 5 keyup ctrl", {"MOUSEWHEEL 8 -120 screen"}},
        {"click 6", {"MOUSEHWHEEL 0 -120 screen"}},
        {"click 7", {"MOUSEHWHEEL 0 120 screen"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case at a point of its own, so that no two make a double click.
        const int x = 20 + 40 * (n % 12), y = 30 + 60 * (n / 12) + 10 * (n % 3);
        ++n;
        std::vector<std::string> expected;
        for (std::string line : c.expected) {
            const auto at = [&](const std::string& token, const std::string& with) {
                if (const auto p = line.find(token); p != std::string::npos) line.replace(p, token.size(), with);
            };
            at("@+30", std::to_string(x + 30) + "," + std::to_string(y));
            at("@", std::to_string(x) + "," + std::to_string(y));
            at("screen", std::to_string(100 + x) + "," + std::to_string(100 + y));
            expected.push_back(line);
        }
        const std::string move = "mousemove " + std::to_string(100 + x) + " " + std::to_string(100 + y) + " ";
        EXPECT_EQ(Drive(wnd, move + c.actions, expected.size()), expected) << c.actions;
    }
}

TEST_F(LayerOnX, KeysArriveAsVirtualKeysWithTheirDataAndCharacters) {
    CRecorder wnd;
    wnd.keep = [](const MSG& m) { return IsKeyMessage(m.message); };
    Show(wnd, L"Key probe", CRect(1400, 100, 1800, 400));
    Xdotool("mousemove 1500 200");
    Focus();
    struct Case {
        const char* keys; // xdotool's commands
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"key a", {"KEYDOWN 41", "CHAR 61", "KEYUP 41 prev up"}},
        {"keydown shift key a keyup shift", {"KEYDOWN 10", "KEYDOWN 41", "CHAR 41", "KEYUP 41 prev up", "KEYUP 10 prev up"}},
        {"keydown ctrl key a keyup ctrl", {"KEYDOWN 11", "KEYDOWN 41", "CHAR 1", "KEYUP 41 prev up", "KEYUP 11 prev up"}},
        {"keydown alt key a keyup alt",
         {"SYSKEYDOWN 12 alt", "SYSKEYDOWN 41 alt", "SYSCHAR 61 alt", "SYSKEYUP 41 alt prev up", "KEYUP 12 prev up"}},
        {"key 7", {"KEYDOWN 37", "CHAR 37", "KEYUP 37 prev up"}},
        {"keydown shift key 5 keyup shift", {"KEYDOWN 10", "KEYDOWN 35", "CHAR 25", "KEYUP 35 prev up", "KEYUP 10 prev up"}},
        {"keydown shift key equal keyup shift", {"KEYDOWN 10", "KEYDOWN bb", "CHAR 2b", "KEYUP bb prev up", "KEYUP 10 prev up"}},
        {"key minus", {"KEYDOWN bd", "CHAR 2d", "KEYUP bd prev up"}},
        {"key comma", {"KEYDOWN bc", "CHAR 2c", "KEYUP bc prev up"}},
        {"key KP_Add", {"KEYDOWN 6b", "CHAR 2b", "KEYUP 6b prev up"}},
        {"key KP_Subtract", {"KEYDOWN 6d", "CHAR 2d", "KEYUP 6d prev up"}},
        {"key KP_Multiply", {"KEYDOWN 6a", "CHAR 2a", "KEYUP 6a prev up"}},
        {"key KP_Divide", {"KEYDOWN 6f ext", "CHAR 2f ext", "KEYUP 6f ext prev up"}},
        {"key KP_Enter", {"KEYDOWN d ext", "CHAR d ext", "KEYUP d ext prev up"}},
        {"key F5", {"KEYDOWN 74", "KEYUP 74 prev up"}},
        {"key F10", {"SYSKEYDOWN 79", "SYSKEYUP 79 prev up"}},
        {"keydown ctrl key F12 keyup ctrl", {"KEYDOWN 11", "KEYDOWN 7b", "KEYUP 7b prev up", "KEYUP 11 prev up"}},
        {"key Left", {"KEYDOWN 25 ext", "KEYUP 25 ext prev up"}},
        {"keydown shift key Down keyup shift", {"KEYDOWN 10", "KEYDOWN 28 ext", "KEYUP 28 ext prev up", "KEYUP 10 prev up"}},
        {"keydown alt key Up keyup alt", {"SYSKEYDOWN 12 alt", "SYSKEYDOWN 26 ext alt", "SYSKEYUP 26 ext alt prev up", "KEYUP 12 prev up"}},
        {"key Delete", {"KEYDOWN 2e ext", "KEYUP 2e ext prev up"}},
        {"key Escape", {"KEYDOWN 1b", "CHAR 1b", "KEYUP 1b prev up"}},
        {"key Return", {"KEYDOWN d", "CHAR d", "KEYUP d prev up"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Drive(wnd, c.keys, c.expected.size()), c.expected) << c.keys;

    // The scan codes of the keyboard's keys (main block and enhanced keys).
    Drive(wnd, "key a Left", 4);
    ASSERT_GE(wnd.log.size(), 3u);
    EXPECT_EQ((wnd.log[0].lParam >> 16) & 0xFF, 0x1E);
    EXPECT_EQ((wnd.log.back().lParam >> 16) & 0xFF, 0x4B);
}

TEST_F(LayerOnX, TheMenuKeyAndShiftF10AskForAContextMenuThatAChildLeavesToItsParent) {
    CRecorder frame;
    const auto menusOnly = [](const MSG& m) { return m.message == WM_CONTEXTMENU; };
    frame.keep = menusOnly;
    Show(frame, L"Context menu probe", CRect(1400, 100, 1800, 400));
    CRecorder child;
    // The release of the key a that follows each case says that the case is over.
    child.keep = [](const MSG& m) { return m.message == WM_CONTEXTMENU || (m.message == WM_KEYUP && m.wParam == 'A'); };
    ASSERT_TRUE(child.Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &frame, 1));
    Xdotool("mousemove 1500 200");
    Focus();
    child.SetFocus();
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == &child; }));
    const std::string request = "CONTEXTMENU " + Hex(reinterpret_cast<std::uintptr_t>(child.m_hWnd)) + " -1,-1";
    const struct {
        const char* keys;
        std::vector<std::string> expected;
    } cases[] = {
        {"key Menu", {request}},
        {"key shift+F10", {request}},
        {"key F10", {}},
        {"key shift+F9", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        frame.log.clear();
        std::vector<std::string> lines = c.expected;
        lines.push_back("KEYUP 41 prev up");
        EXPECT_EQ(Drive(child, std::string(c.keys) + " key a", lines.size()), lines);
        EXPECT_EQ(frame.Lines(), c.expected);
    }
}

TEST_F(LayerOnX, ClickMovesTheFocusWithItsMessages) {
    CRecorder frame;
    Show(frame, L"Focus probe", CRect(100, 100, 500, 300));
    CRecorder left, right;
    const auto focusOnly = [](const MSG& m) { return m.message == WM_SETFOCUS || m.message == WM_KILLFOCUS; };
    left.keep = right.keep = focusOnly;
    ASSERT_TRUE(left.Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &frame, 1));
    ASSERT_TRUE(right.Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(200, 0, 400, 200), &frame, 2));
    Xdotool("windowfocus " + m_xid);
    Xdotool("mousemove 150 150 click 1");
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == &left; })) << "a click does not give the focus";
    ASSERT_FALSE(left.log.empty());
    EXPECT_EQ(left.log.back().message, UINT(WM_SETFOCUS));
    left.log.clear();
    Xdotool("mousemove 450 150 click 1");
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == &right; }));
    ASSERT_EQ(left.Lines().size(), 1u);
    EXPECT_EQ(left.log[0].message, UINT(WM_KILLFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(left.log[0].wParam), right.m_hWnd);
    ASSERT_EQ(right.log.size(), 1u);
    EXPECT_EQ(right.log[0].message, UINT(WM_SETFOCUS));
    EXPECT_EQ(reinterpret_cast<HWND>(right.log[0].wParam), left.m_hWnd);
}

// A dialog that notes the keys its pre-translation sees, and whose window they are for.
class CKeyNotingDialog : public CDialog {
public:
    static constexpr UINT kEdit = 101;
    std::vector<std::string> seen;
    BOOL PreTranslateMessage(MSG* msg) override {
        if (IsKeyMessage(msg->message)) {
            const CWnd* edit = GetDlgItem(kEdit);
            const char* whose = msg->hwnd == m_hWnd ? "dialog " : edit && msg->hwnd == edit->m_hWnd ? "edit " : "other ";
            seen.push_back(whose + Describe(*msg));
        }
        return CDialog::PreTranslateMessage(msg);
    }
};

TEST_F(LayerOnX, KeysTypedInADialogsEditAreTheEditsDownThenUpAndItsOwnKeysStayItsOwn) {
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.rect = CRect(0, 0, 200, 60);
    t.caption = L"Edit keys";
    t.items = {{WC_EDIT, CKeyNotingDialog::kEdit, L"", WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, 0, CRect(7, 7, 190, 19)},
               {WC_BUTTON, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(140, 40, 190, 54)}};
    CKeyNotingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
    dialog.SetWindowPos(nullptr, 1500, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOW);
    ASSERT_NO_FATAL_FAILURE(WaitMapped(L"Edit keys"));
    CWnd* edit = dialog.GetDlgItem(CKeyNotingDialog::kEdit);
    CRect r;
    edit->GetWindowRect(&r);
    Xdotool("mousemove " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y) + " click 1");
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == edit; })) << "the edit never got the keyboard";
    struct Case {
        const char* keys;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"key F5", {"edit KEYDOWN 74", "edit KEYUP 74 prev up"}},
        {"keydown ctrl key o keyup ctrl", {"edit KEYDOWN 11", "edit KEYDOWN 4f", "edit CHAR f", "edit KEYUP 4f prev up", "edit KEYUP 11 prev up"}},
        {"key a", {"edit KEYDOWN 41", "edit CHAR 61", "edit KEYUP 41 prev up"}},
        // The edit's own keys: the caret moves, the text is selected and copied.
        {"key Left shift+Home ctrl+c", {"edit KEYDOWN 10", "edit KEYUP 10 prev up", "edit KEYDOWN 11", "edit KEYUP 11 prev up"}},
    };
    for (const Case& c : cases) {
        dialog.seen.clear();
        Xdotool(c.keys);
        Pump([&] { return dialog.seen.size() >= c.expected.size(); }, 10);
        Pump([] { return false; }, 0.1); // nothing more may come
        EXPECT_EQ(dialog.seen, c.expected) << c.keys;
    }
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(text, CString(L"a"));
    dialog.DestroyWindow();
}

TEST_F(LayerOnX, TheCursorFollowsSetCursor) {
    CRecorder wnd;
    wnd.keep = [](const MSG&) { return false; };
    Show(wnd, L"Cursor probe", CRect(100, 100, 500, 400));
    const std::string probe = LV_CURSOR_PROBE;
    const auto image = [&](UINT id, int step) {
        wnd.cursor = id;
        std::string out;
        Xdotool("mousemove " + std::to_string(200 + step * 7) + " 200");
        // The cursor changes once the window has seen the move.
        Pump([] { return false; }, 0.3);
        EXPECT_EQ(NTest::Run(probe, &out), 0) << out;
        return out;
    };
    const UINT ids[] = {IDC_ARROW, IDC_CROSS, IDC_IBEAM, IDC_WAIT, IDC_SIZEWE, IDC_HAND};
    std::vector<std::string> images;
    int step = 0;
    for (UINT id : ids) images.push_back(image(id, ++step));
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << "cursors " << ids[i] << " and " << ids[j] << " look alike";
    EXPECT_EQ(image(IDC_CROSS, ++step), images[1]) << "the same cursor looks different the second time";
    // A window that does not answer WM_SETCURSOR shows the arrow.
    EXPECT_EQ(image(0, ++step), images[0]);
}

// The layer knows the pointer's widget from the toolkit's crossings, never
// by asking the display: a window shown under a pointer that never moves
// again takes the cursor set for it, and once the pointer has left every
// window a cursor set goes nowhere and changes nothing.
TEST_F(LayerOnX, ACursorSetUnderAPointerAtRestShowsAndOutsideEveryWindowChangesNothing) {
    const std::string probe = LV_CURSOR_PROBE;
    const auto shownCursor = [&] {
        std::string out;
        Pump([] { return false; }, 0.3);
        EXPECT_EQ(NTest::Run(probe, &out), 0) << out;
        return out;
    };
    Xdotool("mousemove 1200 50");
    const std::string outside = shownCursor();
    Xdotool("mousemove 300 250");
    CRecorder wnd;
    wnd.keep = [](const MSG&) { return false; };
    Show(wnd, L"Resting pointer probe", CRect(100, 100, 500, 400));
    Pump([] { return false; }, 0.3); // the toolkit's crossing into the window
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const std::string wait = shownCursor();
    EXPECT_NE(wait, outside) << "the wait cursor does not show over the window";
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    EXPECT_NE(shownCursor(), wait);
    Xdotool("mousemove 1200 50");
    Pump([] { return false; }, 0.3);
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(shownCursor(), outside) << "a cursor set outside every window changed the screen's";
}

TEST_F(LayerOnX, AChildsCursorStaysWhenItsParentSeesTheSameMouseEvent) {
    CRecorder frame;
    frame.keep = [](const MSG&) { return false; };
    Show(frame, L"Child cursor probe", CRect(100, 100, 500, 400));
    CRecorder child;
    child.keep = frame.keep;
    child.cursor = IDC_WAIT;
    ASSERT_TRUE(child.Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(200, 0, 400, 300), &frame, 1));
    const std::string probe = LV_CURSOR_PROBE;
    const auto shown = [&](const std::string& actions) {
        std::string out;
        Xdotool(actions);
        Pump([] { return false; }, 0.3);
        EXPECT_EQ(NTest::Run(probe, &out), 0) << out;
        return out;
    };
    // The frame's own part answers nothing: the arrow.
    const std::string arrow = shown("mousemove 150 200");
    EXPECT_EQ(NUi::StandardCursorId(GetCursor()), IDC_ARROW);
    // Over the child, moving and pressing, the child's wait cursor, though the
    // toolkit hands both events on to the frame as well.
    const struct {
        const char* name;
        const char* actions;
    } cases[] = {{"a move", "mousemove 420 200"}, {"a press", "mousemove 430 210 mousedown 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(shown(c.actions), arrow);
        EXPECT_EQ(NUi::StandardCursorId(GetCursor()), IDC_WAIT);
    }
    Xdotool("mouseup 1");
}

// Paints its client area in one colour with a frame one pixel inside its
// edges, so that a grab shows where the layer thinks the client area is.
class CSolidFrame : public CFrameWnd {
public:
    std::vector<CPoint> clicks;
    int paints = 0;

protected:
    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(40, 90, 160));
        client.DeflateRect(1, 1);
        dc.FillSolidRect(client.left, client.top, client.Width(), 2, RGB(250, 220, 0));
        dc.FillSolidRect(client.left, client.bottom - 2, client.Width(), 2, RGB(250, 220, 0));
    }
    void OnLButtonDown(UINT, CPoint point) { clicks.push_back(point); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSolidFrame, CFrameWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// Gives the frame its menu bar: the menu "File" with the item "Open", and
// the item "Help" beside it when asked.
void GiveFileMenu(CFrameWnd* frame, bool help) {
    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    auto file = std::make_unique<CMenu>();
    file->CreatePopupMenu();
    file->AppendMenu(MF_STRING, 100, L"Open");
    menu.AppendMenu(MF_POPUP, std::move(file), L"File");
    if (help) menu.AppendMenu(MF_STRING, 101, L"Help");
    frame->SetMenu(&menu);
    menu.Detach();
}

TEST_F(LayerOnX, AMenuSetBeforeShowingLeavesTheRightClientArea) {
    auto* frame = new CSolidFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"Menu probe", WS_OVERLAPPEDWINDOW, CRect(60, 80, 460, 380)));
    GiveFileMenu(frame, true);
    frame->ShowWindow(SW_SHOW);
    std::string id;
    ASSERT_TRUE(Pump([&] {
        return NTest::Run("xdotool search --onlyvisible --name '^Menu probe$' 2>/dev/null", &id) == 0 && !id.empty();
    }));
    Pump([] { return false; }, 0.5);

    // Where the layer puts the client area is where the pointer finds it.
    CPoint origin(0, 0);
    frame->ClientToScreen(&origin);
    EXPECT_GT(origin.y, 80) << "the menu bar takes no room";
    Xdotool("mousemove " + std::to_string(origin.x + 10) + " " + std::to_string(origin.y + 5) + " click 1");
    ASSERT_TRUE(Pump([&] { return !frame->clicks.empty(); }));
    EXPECT_EQ(frame->clicks[0], CPoint(10, 5));

    // And the picture: the menu bar, then the client area with its frame.
    ExpectGrabMatches(CRect(60, 80, 460, 380), "menu_before_show");
}

// A frame that counts the openings of its menu bar's menus.
class CMenuCountFrame : public CFrameWnd {
public:
    int menuOpenings = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITMENUPOPUP) ++menuOpenings;
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

// A child that holds the capture with no button pressed, as a drawing tool
// does while it waits for its first click, and records the presses it gets;
// when it ends there, a press outside it ends the wait and frees the mouse.
class CWaitingTool : public CWnd {
public:
    bool endsOnPressOutside = true;
    std::vector<CPoint> presses, releases;
    bool movedOutside = false;

protected:
    void OnLButtonDown(UINT, CPoint point) {
        presses.push_back(point);
        CRect client;
        GetClientRect(&client);
        if (endsOnPressOutside && !client.PtInRect(point)) ReleaseCapture();
    }
    void OnLButtonUp(UINT, CPoint point) { releases.push_back(point); }
    void OnMouseMove(UINT, CPoint point) {
        CRect client;
        GetClientRect(&client);
        if (!client.PtInRect(point)) movedOutside = true;
    }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWaitingTool, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

// A click on a menu-bar title while a child holds the capture reaches the
// child first; when the child gives the capture up on it, the same click
// opens the menu (the first click, not a second one); while the child keeps
// the capture, the click was the child's alone.
TEST_F(LayerOnX, AClickThatEndsACaptureOpensTheMenuUnderIt) {
    auto* frame = new CMenuCountFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"Capture menu probe", WS_OVERLAPPEDWINDOW, CRect(60, 80, 460, 380)));
    GiveFileMenu(frame, false);
    auto* tool = new CWaitingTool;
    ASSERT_TRUE(tool->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), frame, 1));
    frame->ShowWindow(SW_SHOW);
    WaitMapped(L"Capture menu probe");
    CPoint origin(0, 0);
    frame->ClientToScreen(&origin);
    ASSERT_GT(origin.y, 80) << "no menu bar";
    // The title "File" lies at the left end of the bar, above the client
    // area; each case clicks another point of it (two clicks at one point
    // would make a double click).
    const struct {
        bool endsOnPressOutside;
        bool menuOpens;
        int x;
    } cases[] = {{false, false, 8}, {true, true, 22}};
    for (const auto& c : cases) {
        const std::string title = std::to_string(origin.x + c.x) + " " + std::to_string(origin.y - 8);
        SCOPED_TRACE(c.endsOnPressOutside ? "the tool ends on the click" : "the tool keeps the capture");
        tool->endsOnPressOutside = c.endsOnPressOutside;
        tool->presses.clear();
        tool->releases.clear();
        frame->menuOpenings = 0;
        Xdotool("mousemove " + std::to_string(origin.x + 150) + " " + std::to_string(origin.y + 100));
        tool->movedOutside = false;
        tool->SetCapture();
        // The tool holds the mouse once a move over the menu bar reaches it.
        ASSERT_TRUE(Pump([&] {
            Xdotool("mousemove " + title);
            Xdotool("mousemove_relative 1 0");
            return tool->movedOutside;
        })) << "the capture never took the mouse";
        Xdotool("click 1");
        ASSERT_TRUE(Pump([&] { return !tool->presses.empty(); })) << "the tool never had the press";
        EXPECT_LT(tool->presses[0].y, 0) << "the press lay above the tool, on the menu bar";
        if (c.menuOpens) {
            EXPECT_TRUE(Pump([&] { return frame->menuOpenings > 0; })) << "the first click opened no menu";
        } else {
            // The release follows the press to the tool: the click is over.
            ASSERT_TRUE(Pump([&] { return !tool->releases.empty(); }));
            EXPECT_EQ(frame->menuOpenings, 0);
        }
        EXPECT_EQ(tool->presses.size(), 1u);
        EXPECT_EQ(CWnd::GetCapture() == tool, !c.endsOnPressOutside);
        ReleaseCapture();
    }
    // The menu that opened last closes with Escape (it has the keyboard).
    Xdotool("key Escape");
    Pump([] { return false; }, 0.2);
}

TEST_F(LayerOnX, TimersTickWhileAPopupMenuIsOpen) {
    CRecorder wnd;
    wnd.keep = [](const MSG&) { return false; };
    Show(wnd, L"Timer probe", CRect(100, 100, 500, 400));
    int ticks = 0;
    bool inMenu = false, closing = false;
    wnd.onTimer = [&](UINT_PTR) {
        if (!inMenu) return;
        // Enough ticks inside the menu's own loop: close it as a user would.
        if (++ticks >= 40 && !closing) {
            closing = true;
            Xdotool("key Escape");
        }
    };
    wnd.SetTimer(7, 20);
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, 200, L"Window level");
    popup.AppendMenu(MF_STRING, 201, L"Zoom");
    // Should no tick come, the menu is closed after a while all the same; the
    // spare Escape is called off once the menu is closed, or it would land in
    // whichever window a later test has focused by then.
    std::string spare;
    ASSERT_EQ(NTest::Run("setsid sh -c 'sleep 8; xdotool key Escape' >/dev/null 2>&1 </dev/null & echo $!", &spare), 0);
    spare.erase(spare.find_last_not_of(" \n") + 1);
    ASSERT_FALSE(spare.empty());
    inMenu = true;
    popup.TrackPopupMenu(TPM_RETURNCMD, 200, 200, &wnd);
    inMenu = false;
    NTest::Run("kill -TERM -" + spare + " 2>/dev/null");
    EXPECT_GE(ticks, 40);
    EXPECT_TRUE(closing);
}

// The heavy libraries load on first use: XML, SQLite, the symbol reader and
// the modules over them (and ICU's, though Qt's core library may map ICU
// for itself) stay out of a process that shows and paints a frame.
TEST_F(LayerOnX, AWindowOnlyProgramMapsNoHeavyLibrary) {
    auto* frame = new CSolidFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"Maps probe", WS_OVERLAPPEDWINDOW, CRect(40, 40, 440, 340)));
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(Pump([&] { return frame->paints > 0; })) << "the frame never painted";
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> heavy;
    for (std::string line; std::getline(maps, line);)
        for (const char* name : {"/libxml2.so", "/libxslt.so", "/libexslt.so", "/libsqlite3.so", "/libdw.so", "/libdw-",
                                 "/libLvPlatformXml.so", "/libLvPlatformIcu.so", "/libLvPlatformSqlite.so",
                                 "/libLvPlatformSymbols.so"})
            if (line.find(name) != std::string::npos) heavy.insert(line.substr(line.find('/')));
    EXPECT_TRUE(heavy.empty()) << "mapped: " << testing::PrintToString(heavy);
}

void PaintSolid(CWnd* wnd, COLORREF colour) {
    CPaintDC dc(wnd);
    CRect client;
    wnd->GetClientRect(&client);
    dc.FillSolidRect(&client, colour);
}

// A bar of one colour that records the left button's messages.
class CColourBar : public SECControlBar {
public:
    explicit CColourBar(COLORREF c) : colour(c) { m_bAutoDelete = TRUE; }
    COLORREF colour;
    std::vector<std::string> log;

protected:
    void OnPaint() { PaintSolid(this, colour); }
    void OnLButtonDown(UINT, CPoint) { log.push_back("down"); }
    void OnLButtonUp(UINT, CPoint) { log.push_back("up"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourBar, SECControlBar)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// The frame's pane and status bar: one colour each, gone with their window.
class CColourChild : public CWnd {
public:
    explicit CColourChild(COLORREF c) : colour(c) {}
    COLORREF colour;

protected:
    void OnPaint() { PaintSolid(this, colour); }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourChild, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// The screen's pixels in a rectangle, grabbed once: the colour of one as "#RRGGBB".
class CScreenGrab {
public:
    explicit CScreenGrab(const CRect& area) : m_area(area) {
        const std::string file = OutDir() + "/dock_grab.ppm";
        std::string out;
        EXPECT_TRUE(NTest::GrabScreen(area, file, &out, "-depth 8")) << out;
        m_samples = NTest::PnmSamples(file);
    }
    std::string At(const CPoint& p) const {
        const std::size_t i = (static_cast<std::size_t>(p.y - m_area.top) * m_area.Width() + (p.x - m_area.left)) * 3;
        if (!m_area.PtInRect(p) || i + 3 > m_samples.size()) return "outside";
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned char>(m_samples[i]),
                      static_cast<unsigned char>(m_samples[i + 1]), static_cast<unsigned char>(m_samples[i + 2]));
        return text;
    }

private:
    CRect m_area;
    std::string m_samples;
};

std::string Hex(COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

TEST_F(LayerOnX, DockFrameShowsItsBarsWhereItsLayoutPutsThemAndQtDoesNotMoveThem) {
    auto* frame = new SECFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, L"Dock probe", WS_OVERLAPPEDWINDOW, CRect(100, 100, 900, 700)));
    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    menu.AppendMenu(MF_STRING, 101, L"Help");
    frame->SetMenu(&menu);
    menu.Detach();
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* status = new CColourChild(RGB(128, 128, 128));
    ASSERT_TRUE(status->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 24), frame, AFX_IDW_STATUS_BAR));
    auto* pane = new CColourChild(RGB(255, 255, 255));
    ASSERT_TRUE(pane->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(), frame, AFX_IDW_PANE_FIRST));
    struct CPlace {
        UINT id;
        COLORREF colour;
        UINT dock;
        int column;
        int height;
    };
    const std::vector<CPlace> places = {
        {10970, RGB(200, 0, 0), AFX_IDW_DOCKBAR_LEFT, 0, 200},
        {10969, RGB(0, 160, 0), AFX_IDW_DOCKBAR_TOP, 0, 50},
        {200, RGB(0, 0, 200), AFX_IDW_DOCKBAR_BOTTOM, 0, 120},
        {201, RGB(230, 200, 0), AFX_IDW_DOCKBAR_BOTTOM, 1, 120},
    };
    std::map<UINT, CColourBar*> bars;
    for (const CPlace& p : places) {
        auto* bar = new CColourBar(p.colour);
        ASSERT_TRUE(bar->Create(frame, L"Bar", WS_VISIBLE, p.id));
        frame->DockControlBar(bar, p.dock, 0, p.column, 1.0f, p.height);
        bars[p.id] = bar;
    }
    frame->ShowWindow(SW_SHOW);
    std::string id;
    ASSERT_TRUE(Pump([&] {
        return NTest::Run("xdotool search --onlyvisible --name '^Dock probe$' 2>/dev/null", &id) == 0 && !id.empty();
    }));

    // A main window per frame, its bars (dock bars too) its direct children,
    // the pane inside its client area.
    EXPECT_EQ(NUi::WidgetClassOf(frame->m_hWnd), CString(L"QMainWindow"));
    for (CControlBar* bar : frame->GetControlBars())
        EXPECT_TRUE(NUi::IsDirectChildWidget(bar->m_hWnd, frame->m_hWnd)) << bar->GetDlgCtrlID();
    EXPECT_FALSE(NUi::IsDirectChildWidget(pane->m_hWnd, frame->m_hWnd));

    // Each window shows its colour in the corners of the place the layout gave it.
    const auto middle = [&](CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return r.CenterPoint();
    };
    const auto corners = [&](CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return std::vector<CPoint>{{r.left + 1, r.top + 1}, {r.right - 2, r.bottom - 2}};
    };
    std::vector<std::pair<CWnd*, COLORREF>> expected = {{pane, pane->colour}, {status, status->colour}};
    for (const auto& [barId, bar] : bars) expected.emplace_back(bar, bar->colour);
    CRect frameRect;
    frame->GetWindowRect(&frameRect);
    const auto shown = [&] {
        const CScreenGrab grab(frameRect);
        std::string wrong;
        for (const auto& [wnd, colour] : expected)
            for (const CPoint& p : corners(wnd))
                if (grab.At(p) != Hex(colour))
                    wrong += std::to_string(wnd->GetDlgCtrlID()) + " at " + std::to_string(p.x) + "," +
                             std::to_string(p.y) + ": " + grab.At(p) + " not " + Hex(colour) + "; ";
        return wrong;
    };
    std::string wrong;
    Pump([&] { return (wrong = shown()).empty(); }, 10); // (painting settles after mapping)
    EXPECT_EQ(wrong, "");
    CRect left;
    bars[10970]->GetWindowRect(&left);
    CPoint clientOrigin(0, 0);
    frame->ClientToScreen(&clientOrigin);
    EXPECT_GT(clientOrigin.y, 100) << "the menu bar takes room above the bars";
    EXPECT_EQ(left.top, clientOrigin.y + 54) << "below the top row and its splitter";

    // Docked elsewhere while shown, a bar shows at its new place.
    frame->DockControlBar(bars[201], AFX_IDW_DOCKBAR_TOP, 0, 1, 1.0f, 50);
    Pump([&] { return (wrong = shown()).empty(); }, 10);
    EXPECT_EQ(wrong, "");

    // A drag on a bar reaches the layer; Qt moves nothing.
    const CPoint from = middle(bars[10970]);
    Xdotool("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " mousedown 1 mousemove " +
            std::to_string(from.x + 300) + " " + std::to_string(from.y + 50) + " mouseup 1");
    ASSERT_TRUE(Pump([&] { return bars[10970]->log.size() >= 2; })) << "the bar never heard the button";
    EXPECT_EQ(bars[10970]->log, (std::vector<std::string>{"down", "up"}));
    Pump([] { return false; }, 0.3);
    CRect after;
    bars[10970]->GetWindowRect(&after);
    EXPECT_EQ(after, left);
    EXPECT_EQ(CScreenGrab(frameRect).At(from), Hex(bars[10970]->colour));
}

} // namespace

namespace {

constexpr UINT ID_LEFT_OPEN = 100, ID_RIGHT_OPEN = 101, ID_MARK = 102, ID_RELOAD = 103;

// A frame that logs the commands it runs, with a recorder filling its client area.
class CShortcutFrame : public CFrameWnd {
public:
    std::vector<UINT> ran;
    CRecorder view;

protected:
    void OnCommandId(UINT id) { ran.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CShortcutFrame, CFrameWnd)
ON_COMMAND_RANGE(ID_LEFT_OPEN, ID_RELOAD, OnCommandId)
END_MESSAGE_MAP()

// A window whose paint draws one square (none when it is empty) and which
// answers WM_ERASEBKGND by default, by saying it erased, or by erasing
// with a colour of its own.
class CEraseProbe : public CWnd {
public:
    enum class EErase { Default, Claim, Fill };
    EErase erase = EErase::Default;
    COLORREF eraseColour = 0;
    CRect square;
    COLORREF squareColour = 0;
    int paints = 0;

protected:
    BOOL OnEraseBkgnd(CDC* dc) {
        if (erase == EErase::Default) return CWnd::OnEraseBkgnd(dc);
        if (erase == EErase::Fill) {
            CRect client;
            GetClientRect(&client);
            dc->FillSolidRect(&client, eraseColour);
        }
        return TRUE;
    }
    void OnPaint() {
        ++paints;
        if (square.IsRectEmpty()) return;
        CPaintDC dc(this);
        dc.FillSolidRect(&square, squareColour);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEraseProbe, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

// Windows that keep no pixels paint one after another on the same pixels:
// what one left there never shows through another's background.
TEST_F(LayerOnX, EachPaintErasesTheBackgroundUnlessTheWindowSaysItDid) {
    const COLORREF magenta = RGB(255, 0, 255), blue = RGB(0, 0, 200), green = RGB(0, 160, 0);
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    // Says it erased, and paints all of itself.
    CEraseProbe cover;
    cover.erase = CEraseProbe::EErase::Claim;
    cover.square = CRect(0, 0, 60, 60);
    cover.squareColour = magenta;
    struct Case {
        const wchar_t* title;
        CEraseProbe::EErase erase;
        CRect square;
        COLORREF edge; // what its corners show
    };
    const Case cases[] = {
        {L"Erased by the layer", CEraseProbe::EErase::Default, CRect(20, 20, 40, 40), background},
        {L"Says it erased, draws nothing", CEraseProbe::EErase::Claim, CRect(), background},
        {L"Erases itself", CEraseProbe::EErase::Fill, CRect(20, 20, 40, 40), green},
    };
    Show(cover, L"Erase cover", CRect(100, 100, 160, 160));
    std::vector<std::unique_ptr<CEraseProbe>> probes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto probe = std::make_unique<CEraseProbe>();
        probe->erase = cases[i].erase;
        probe->eraseColour = green;
        probe->square = cases[i].square;
        probe->squareColour = blue;
        const int left = 200 + 100 * static_cast<int>(i);
        Show(*probe, cases[i].title, CRect(left, 100, left + 60, 160));
        probes.push_back(std::move(probe));
    }
    // Once all are on the screen, each paints right after the cover did.
    ASSERT_TRUE(Pump([&] {
        return cover.paints > 0 && std::all_of(probes.begin(), probes.end(), [](const auto& p) { return p->paints > 0; });
    })) << "a window never painted";
    for (const auto& probe : probes) {
        const int before = probe->paints;
        cover.Invalidate(FALSE);
        cover.UpdateWindow();
        probe->Invalidate(FALSE);
        probe->UpdateWindow();
        EXPECT_EQ(probe->paints, before + 1);
    }
    const auto wrong = [&] {
        const CScreenGrab grab(CRect(100, 100, 500, 160));
        std::string text;
        const auto expect = [&](const wchar_t* title, CPoint p, COLORREF colour) {
            if (grab.At(p) != Hex(colour))
                text += CString(title).ToUtf8() + " at " + std::to_string(p.x) + "," + std::to_string(p.y) + ": " +
                        grab.At(p) + " not " + Hex(colour) + "; ";
        };
        expect(L"Erase cover", CPoint(101, 101), magenta);
        expect(L"Erase cover", CPoint(158, 158), magenta);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const int left = 200 + 100 * static_cast<int>(i);
            expect(cases[i].title, CPoint(left + 1, 101), cases[i].edge);
            expect(cases[i].title, CPoint(left + 58, 158), cases[i].edge);
            if (!cases[i].square.IsRectEmpty()) expect(cases[i].title, CPoint(left + 30, 130), blue);
        }
        return text;
    };
    std::string text;
    Pump([&] { return (text = wrong()).empty(); }, 10); // (painting settles after mapping)
    EXPECT_EQ(text, "");
}

// A child with a non-client area two pixels wide, painted as two one-pixel
// rings through a window context; the client area is one colour. It
// records its paints and its left presses.
class CRingChild : public CWnd {
public:
    COLORREF outer = RGB(255, 0, 0), inner = RGB(0, 255, 0), fill = RGB(0, 0, 255);
    int paints = 0, ncPaints = 0;
    std::vector<std::string> presses;

protected:
    void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params) { static_cast<CRect*>(&params->rgrc[0])->DeflateRect(2, 2); }
    void OnNcPaint() {
        ++ncPaints;
        CWindowDC dc(this);
        CRect ring;
        GetWindowRect(&ring);
        ring.MoveToXY(0, 0);
        ring.right -= 1, ring.bottom -= 1;
        for (COLORREF colour : {outer, inner}) {
            CPen pen(PS_SOLID, 1, colour);
            CPen* old = dc.SelectObject(&pen);
            dc.MoveTo(ring.left, ring.top);
            dc.LineTo(ring.left, ring.bottom);
            dc.LineTo(ring.right, ring.bottom);
            dc.LineTo(ring.right, ring.top);
            dc.LineTo(ring.left, ring.top);
            dc.SelectObject(old);
            ring.DeflateRect(1, 1);
        }
    }
    void OnPaint() {
        ++paints;
        PaintSolid(this, fill);
    }
    void OnLButtonDown(UINT, CPoint p) { presses.push_back(std::to_string(p.x) + "," + std::to_string(p.y)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRingChild, CWnd)
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// The rectangles a tab control reports are the ones its tabs are drawn in:
// along the middle of the row, the last tab's edge is the last pixel that
// is not the row's background, the background starts right after it, and
// a click at a tab's reported middle selects that tab.
TEST_F(LayerOnX, ATabControlReportsTheRectanglesItsTabsAreDrawnIn) {
    CRecorder parent;
    parent.keep = [](const MSG&) { return false; };
    Show(parent, L"Tab probe", CRect(100, 400, 600, 520));
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 490, 110), &parent, 5));
    const wchar_t* const titles[] = {L"A", L"Images of the series", L"Report", L"WWWWWW"};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(tab.InsertItem(i, titles[i]), i);
    std::vector<CRect> rects(4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(tab.GetItemRect(i, &rects[i]));
    for (int i = 1; i < 4; ++i) EXPECT_GE(rects[i].left, rects[i - 1].right - 1) << "tab " << i;
    // The control's client area starts at 110,410 on the screen.
    const CPoint origin(110, 410);
    const CRect& last = rects[3];
    const int y = origin.y + (last.top + last.bottom) / 2;
    const auto row = [&] {
        const CScreenGrab grab(CRect(origin.x, y, origin.x + 480, y + 1));
        std::vector<std::string> pixels;
        for (int x = origin.x; x < origin.x + 480; ++x) pixels.push_back(grab.At(CPoint(x, y)));
        return pixels;
    };
    std::vector<std::string> pixels;
    // The row's background is what its far end shows.
    const auto drawnEnd = [&] {
        pixels = row();
        int end = static_cast<int>(pixels.size());
        while (end > 0 && pixels[static_cast<std::size_t>(end - 1)] == pixels.back()) --end;
        return end;
    };
    ASSERT_TRUE(Pump([&] { return drawnEnd() > 0; })) << "no tabs were drawn";
    EXPECT_TRUE(Pump([&] { return drawnEnd() == last.right; }))
        << "drawn up to " << drawnEnd() << ", reported " << last.right << "; the row: " << [&] {
               std::string text;
               for (std::size_t i = 0; i < pixels.size() && i < 300; ++i) text += pixels[i] + " ";
               return text;
           }();
    // A click reaches the control at the tab it is reported at.
    for (int i : {3, 1}) {
        CPoint at = rects[static_cast<std::size_t>(i)].CenterPoint();
        at.Offset(origin.x, origin.y);
        Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
        EXPECT_TRUE(Pump([&] { return tab.GetCurSel() == i; })) << "tab " << i << " at " << at.x;
    }
}

TEST_F(LayerOnX, ANonClientAreaIsPaintedApartFromTheClientAreaAndTakesNoClicks) {
    CRecorder parent;
    parent.keep = [](const MSG& m) { return m.message == WM_LBUTTONDOWN; };
    Show(parent, L"Frame probe", CRect(100, 100, 400, 300));
    CRingChild child;
    ASSERT_TRUE(child.Create(WC_WND, L"Rings", WS_CHILD | WS_VISIBLE, CRect(20, 20, 220, 170), &parent, 1));
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 196, 146));
    // Screen pixels: the window's outer rectangle is 120,120 to 320,270.
    const auto wrong = [&](COLORREF outer, COLORREF inner) {
        const CScreenGrab grab(CRect(120, 120, 320, 270));
        std::string text;
        const auto expect = [&](CPoint p, COLORREF colour) {
            if (grab.At(p) != Hex(colour))
                text += std::to_string(p.x) + "," + std::to_string(p.y) + ": " + grab.At(p) + " not " + Hex(colour) + "; ";
        };
        for (CPoint corner : {CPoint(120, 120), CPoint(319, 120), CPoint(120, 269), CPoint(319, 269), CPoint(200, 120)})
            expect(corner, outer);
        for (CPoint p : {CPoint(121, 121), CPoint(318, 268), CPoint(121, 200), CPoint(318, 200)}) expect(p, inner);
        for (CPoint p : {CPoint(122, 122), CPoint(317, 267), CPoint(220, 200)}) expect(p, child.fill);
        return text;
    };
    std::string text;
    Pump([&] { return (text = wrong(child.outer, child.inner)).empty(); });
    EXPECT_EQ(text, "");

    // With RDW_FRAME the frame is painted again with the client area, at once.
    const int paints = child.paints, ncPaints = child.ncPaints;
    child.outer = RGB(255, 255, 0);
    child.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(child.ncPaints, ncPaints + 1);
    EXPECT_EQ(child.paints, paints + 1);
    // Without it, only the client area.
    child.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(child.ncPaints, ncPaints + 1);
    EXPECT_EQ(child.paints, paints + 2);
    Pump([&] { return (text = wrong(child.outer, child.inner)).empty(); });
    EXPECT_EQ(text, "");

    // Clicks: in the client area at client coordinates; on the frame, to nobody.
    Xdotool("mousemove 122 122 click 1 mousemove 250 200 click 1");
    ASSERT_TRUE(Pump([&] { return child.presses.size() >= 2; })) << "the client area took no click";
    EXPECT_EQ(child.presses, (std::vector<std::string>{"0,0", "128,78"}));
    Xdotool("mousemove 121 200 click 1 mousemove 319 150 click 1 mousemove 390 290 click 1");
    ASSERT_TRUE(Pump([&] { return !parent.log.empty(); })) << "the parent took no click";
    Pump([] { return false; }, 0.2);
    EXPECT_EQ(child.presses.size(), 2u) << "a click on the frame reached the client area";
    EXPECT_EQ(parent.Lines(), (std::vector<std::string>{"LBUTTONDOWN 1 290,190"}))
        << "a click on the frame reached the parent";
}

TEST_F(LayerOnX, EachFrameRunsItsOwnShortcutsFromRealKeys) {
    CShortcutFrame* frames[2] = {new CShortcutFrame, new CShortcutFrame};
    const CRect places[2] = {CRect(100, 100, 600, 400), CRect(1500, 100, 2000, 400)}; // on LEFT and on RIGHT
    const wchar_t* titles[2] = {L"Keys left", L"Keys right"};
    std::string xids[2];
    SECShortcutTable tables[2];
    for (int i = 0; i < 2; ++i) {
        CShortcutFrame* f = frames[i];
        ASSERT_TRUE(f->Create(nullptr, titles[i], WS_OVERLAPPEDWINDOW | WS_VISIBLE, places[i]));
        ASSERT_TRUE(f->view.Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 250), f, 1));
        f->view.keep = [](const MSG& m) { return m.message == WM_KEYDOWN || m.message == WM_CHAR; };
        SECShortcutTable& table = tables[i];
        table.AssignAccel(static_cast<DWORD>('O') | HOTKEYF_CONTROL << 8, i == 0 ? ID_LEFT_OPEN : ID_RIGHT_OPEN);
        table.AssignAccel(static_cast<DWORD>(VK_F1 + 4) | HOTKEYF_ALT << 8, ID_RELOAD);
        table.Add(ACCEL{0, 'm', static_cast<WORD>(ID_MARK)});
        table.Apply(f);
        const std::string name = CString(titles[i]).ToUtf8();
        ASSERT_TRUE(Pump([&] {
            xids[i].clear();
            return NTest::Run("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null", &xids[i]) == 0 &&
                   !xids[i].empty();
        })) << name << " was never mapped";
        xids[i] = xids[i].substr(0, xids[i].find('\n'));
    }
    const auto focus = [&](int i) {
        Xdotool("windowfocus " + xids[i]);
        ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() && CWnd::GetFocus()->GetTopLevelParent() == frames[i]; }))
            << "the frame never got the keyboard";
        frames[i]->view.SetFocus();
    };
    // Waits for the commands and messages expected of frame i.
    const auto press = [&](int i, const std::string& keys, std::size_t commands, std::size_t viewMessages) {
        for (CShortcutFrame* f : frames) {
            f->ran.clear();
            f->view.log.clear();
        }
        Xdotool("key " + keys);
        Pump([&] { return frames[i]->ran.size() >= commands && frames[i]->view.log.size() >= viewMessages; }, 10);
        Pump([] { return false; }, 0.05); // nothing more may come
    };
    focus(1);
    struct CPress {
        const char* keys;
        std::vector<UINT> ran; // by the right frame
        std::vector<std::string> view; // what reaches its focused window
    };
    const CPress presses[] = {
        {"ctrl+o", {ID_RIGHT_OPEN}, {"KEYDOWN 11"}},
        {"m", {ID_MARK}, {"KEYDOWN 4d"}}, // the character is the frame's
        {"alt+F5", {ID_RELOAD}, {}},
        {"n", {}, {"KEYDOWN 4e", "CHAR 6e"}},
    };
    for (const CPress& p : presses) {
        press(1, p.keys, p.ran.size(), p.view.size());
        EXPECT_EQ(frames[1]->ran, p.ran) << p.keys;
        EXPECT_EQ(frames[1]->view.Lines(), p.view) << p.keys;
        EXPECT_TRUE(frames[0]->ran.empty()) << p.keys;
    }
    focus(0);
    press(0, "ctrl+o", 1, 1);
    EXPECT_EQ(frames[0]->ran, std::vector<UINT>{ID_LEFT_OPEN});
    EXPECT_TRUE(frames[1]->ran.empty());

    // The key-assignment dialog on the right frame takes a combination
    // pressed on the keyboard; assigned, confirmed and applied, the frame
    // runs that command from the same keys.
    SECCommandList commands;
    commands.Add(ID_RIGHT_OPEN, L"Open");
    commands.Add(ID_MARK, L"Mark");
    SECAssignKeyDlg dialog(commands, tables[1], frames[1]);
    ASSERT_TRUE(dialog.Create(frames[1]));
    auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(SECAssignKeyDlg::IDC_COMMANDS));
    auto* field = dynamic_cast<SECHotKeyCtrl*>(dialog.GetDlgItem(SECAssignKeyDlg::IDC_HOTKEY));
    ASSERT_TRUE(list && field);
    list->SetCurSel(1);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(SECAssignKeyDlg::IDC_COMMANDS, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list->m_hWnd));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_NO_FATAL_FAILURE(WaitMapped(L"Keyboard Shortcuts"));
    const auto middleOf = [](CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y);
    };
    Xdotool("mousemove " + middleOf(field) + " click 1");
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == field; })) << "the field never got the keyboard";
    for (CShortcutFrame* f : frames) f->ran.clear();
    const DWORD pressed = static_cast<DWORD>(VK_F1 + 6) | (HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8;
    Xdotool("key ctrl+shift+F7");
    ASSERT_TRUE(Pump([&] { return field->GetHotKey() != 0; })) << "the field never took the keys";
    EXPECT_EQ(field->GetHotKey(), pressed);
    CString owner;
    dialog.GetDlgItemText(SECAssignKeyDlg::IDC_ASSIGNED, owner);
    EXPECT_EQ(owner, CString(L"Unassigned"));
    Xdotool("mousemove " + middleOf(dialog.GetDlgItem(SECAssignKeyDlg::IDC_ASSIGN)) + " click 1");
    ASSERT_TRUE(Pump([&] { return dialog.GetWorkingTable().FindAccel(pressed) >= 0; })) << "never assigned";
    EXPECT_EQ(dialog.GetWorkingTable()[dialog.GetWorkingTable().FindAccel(pressed)].cmd, ID_MARK);
    EXPECT_LT(tables[1].FindAccel(pressed), 0) << "the table changed before OK";
    Xdotool("mousemove " + middleOf(dialog.GetDlgItem(IDOK)) + " click 1");
    ASSERT_TRUE(Pump([&] { return !dialog.IsWindowVisible(); })) << "OK never closed the dialog";
    for (CShortcutFrame* f : frames) EXPECT_TRUE(f->ran.empty()) << "the dialog's keys reached a frame";
    ASSERT_GE(tables[1].FindAccel(pressed), 0);
    dialog.DestroyWindow();
    tables[1].Apply(frames[1]);
    focus(1);
    press(1, "ctrl+shift+F7", 1, 0);
    EXPECT_EQ(frames[1]->ran, std::vector<UINT>{ID_MARK});
    EXPECT_TRUE(frames[0]->ran.empty());
    for (CShortcutFrame* f : frames) {
        DestroyAcceleratorTable(f->m_hAccelTable);
        f->m_hAccelTable = nullptr;
    }
}

} // namespace

namespace {

// A bar of one colour with a dark gripper strip along its top (or its
// left, when wider than high).
class CGripBar : public SECControlBar {
public:
    explicit CGripBar(COLORREF c) : colour(c) { m_bAutoDelete = TRUE; }
    COLORREF colour;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, colour);
        if (r.Width() >= r.Height())
            r.right = r.left + kGripperSize;
        else
            r.bottom = r.top + kGripperSize;
        dc.FillSolidRect(&r, RGB(40, 40, 40));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGripBar, SECControlBar)
ON_WM_PAINT()
END_MESSAGE_MAP()

std::string At(CPoint p, int dx = 0, int dy = 0) { return std::to_string(p.x + dx) + " " + std::to_string(p.y + dy); }

} // namespace

namespace {

constexpr UINT ID_TB_STANDARD = 59396, ID_TB_VIEWING = 59403;
constexpr UINT ID_OPEN = 40001, ID_SAVE = 40002, ID_PRINT = 40003, ID_LINK = 40004, ID_ZOOM_IN = 40005,
               ID_ZOOM_OUT = 40006, ID_ZOOM = 30530;
constexpr UINT kStandardBtns[] = {ID_OPEN, ID_SAVE, 0, ID_PRINT, ID_LINK};
constexpr UINT kViewingBtns[] = {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM};

// The print button is disabled and the link button latched, so that the
// faces show every way a button is drawn; the zoom button is a combo box.
const SECBtnMapEntry kButtonMap[] = {
    {&SECStdBtn::classSECStdBtn, ID_PRINT, TBBS_DISABLED, {}},
    {&SECStdBtn::classSECStdBtn, ID_LINK, SEC_TBBS_CHECKED, {}},
    {&SECComboBtn::classSECComboBtn, ID_ZOOM, SEC_TBBS_WINDOW, {ID_ZOOM, CBS_DROPDOWNLIST, MAKELONG(120, 150), 0}},
    {},
};

// An image of 16 x 15 pixels per command: a coloured square in a dark frame, a white mark at its corner.
void DefineImages(SECBmpMgr* images) {
    const std::pair<UINT, UINT> colours[] = {{ID_OPEN, 0xD02020}, {ID_SAVE, 0x20A020}, {ID_PRINT, 0x2040D0},
                                             {ID_LINK, 0xC0A000}, {ID_ZOOM_IN, 0xA020A0}, {ID_ZOOM_OUT, 0x00A0A0}};
    for (const auto& [id, colour] : colours) {
        std::vector<UINT> pixels(16 * 15);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool frame = x == 1 || x == 14 || y == 1 || y == 13;
                const bool inside = x > 1 && x < 14 && y > 1 && y < 13;
                pixels[static_cast<std::size_t>(y * 16 + x)] =
                    frame ? 0x202020 : inside ? (x < 6 && y < 5 ? 0xFFFFFF : colour) : 0xC0C0C0;
            }
        images->SetImage(id, 16, 15, pixels);
    }
}

// A frame with two toolbars; it logs the selection changes of its zoom combo boxes.
class CToolFrame : public SECFrameWnd {
public:
    CToolFrame() : manager(this) {
        manager.SetButtonMap(kButtonMap);
        DefineImages(manager.GetBmpMgr());
        manager.DefineDefaultToolBar(ID_TB_STANDARD, L"Standard", 5, kStandardBtns, CBRS_ALIGN_ANY,
                                     AFX_IDW_DOCKBAR_TOP);
        manager.DefineDefaultToolBar(ID_TB_VIEWING, L"Viewing", 3, kViewingBtns, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP,
                                     ID_TB_STANDARD);
    }
    SECToolBarManager manager;
    std::vector<int> selections;
    std::vector<UINT> commands; // of its toolbars' buttons
    SECCustomToolBar* ToolBar(UINT id) { return manager.ToolBarFromID(id); }
    std::vector<UINT> Buttons(UINT id) {
        SECCustomToolBar* toolbar = ToolBar(id);
        return toolbar ? toolbar->GetButtonIDs() : std::vector<UINT>{};
    }
    // Every zoom box of its toolbars gets its choices.
    void FillCombos() {
        for (UINT id : {ID_TB_STANDARD, ID_TB_VIEWING})
            if (SECCustomToolBar* toolbar = ToolBar(id))
                for (int i = 0; i < toolbar->GetBtnCount(); ++i)
                    if (auto* combo = dynamic_cast<SECComboBtn*>(toolbar->GetBtn(i)); combo && !combo->GetCount()) {
                        for (const wchar_t* text : {L"50%", L"100%", L"200%"}) combo->AddString(text);
                        combo->SetCurSel(1);
                    }
    }
    // The middle of a button on the screen.
    CPoint ButtonMiddle(UINT toolbarId, int index) {
        SECCustomToolBar* toolbar = ToolBar(toolbarId);
        CPoint p = toolbar->GetBtn(index)->GetRect().CenterPoint();
        toolbar->ClientToScreen(&p);
        return p;
    }

protected:
    void OnButton(UINT id) { commands.push_back(id); }
    void OnZoom() {
        SECCustomToolBar* toolbar = ToolBar(ID_TB_VIEWING);
        auto* combo = toolbar ? dynamic_cast<SECComboBtn*>(toolbar->GetBtn(toolbar->GetBtnCount() - 1)) : nullptr;
        selections.push_back(combo ? combo->GetCurSel() : -2);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CToolFrame, SECFrameWnd)
ON_CBN_SELCHANGE(ID_ZOOM, OnZoom)
ON_COMMAND_RANGE(ID_OPEN, ID_ZOOM_OUT, OnButton)
END_MESSAGE_MAP()

// A frame's child frame: white, it fills the client area the bars leave.
class CPaneFrame : public CFrameWnd {
protected:
    void OnPaint() { PaintSolid(this, RGB(255, 255, 255)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaneFrame, CFrameWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// A frame as the program makes one, before its bars: docking on every
// side, a child frame and a status bar with its message pane.
void MakeWhole(CToolFrame* frame, const wchar_t* title, const CRect& place) {
    ASSERT_TRUE(frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW, place));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* child = new CPaneFrame;
    ASSERT_TRUE(child->CWnd::Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(), frame, AFX_IDW_PANE_FIRST));
    auto* status = new CStatusBar;
    status->m_bAutoDelete = TRUE;
    ASSERT_TRUE(status->Create(frame));
    const UINT panes[] = {ID_SEPARATOR};
    ASSERT_TRUE(status->SetIndicators(panes, 1));
    status->SetPaneText(0, L"Ready");
}

// Points the registry at a folder of the test's own for its lifetime.
class CPrivateRegistry {
public:
    CPrivateRegistry() {
        if (const char* old = std::getenv("LUMIVUE_ROOT")) m_old = old, m_had = true;
        ::setenv("LUMIVUE_ROOT", m_dir.Path().c_str(), 1);
    }
    ~CPrivateRegistry() {
        if (m_had)
            ::setenv("LUMIVUE_ROOT", m_old.c_str(), 1);
        else
            ::unsetenv("LUMIVUE_ROOT");
    }

private:
    NTest::CTempDir m_dir;
    std::string m_old;
    bool m_had = false;
};

CRect WindowRectOf(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    return r;
}

TEST_F(LayerOnX, ToolBarButtonsMoveWithAltRemoveOutsideResetAndPersistWithTheDockState) {
    CPrivateRegistry registry;
    HKEY states = nullptr;
    ASSERT_EQ(NPlat::RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Ostrel\\Lumivue\\8.0\\DockedWindows\\Toolbars",
                                    KEY_ALL_ACCESS, &states),
              ERROR_SUCCESS);
    const CRect places[2] = {CRect(100, 100, 900, 600), CRect(1480, 100, 2280, 600)}; // on LEFT and on RIGHT
    const wchar_t* titles[2] = {L"Tools left", L"Tools right"};
    const wchar_t* names[2] = {L"Left", L"Right"};
    CToolFrame* frames[2] = {};
    // Both frames as a run of the program makes them: the saved state when there is one, else the defaults.
    const auto open = [&](bool expectSaved) {
        for (int i = 0; i < 2; ++i) {
            frames[i] = new CToolFrame;
            ASSERT_NO_FATAL_FAILURE(MakeWhole(frames[i], titles[i], places[i]));
            auto* bar = new CGripBar(RGB(200, 0, 0));
            ASSERT_TRUE(bar->Create(frames[i], L"Bar", WS_VISIBLE, 10970));
            bar->EnableDocking(CBRS_ALIGN_ANY);
            frames[i]->DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT, 0, 0, 1.0f, 200);
            EXPECT_EQ(frames[i]->manager.LoadState(states, names[i]), expectSaved ? TRUE : FALSE);
            if (!expectSaved) frames[i]->manager.SetDefaultDockState();
            frames[i]->FillCombos();
            frames[i]->ShowWindow(SW_SHOW);
            ASSERT_NO_FATAL_FAILURE(WaitMapped(titles[i]));
        }
        Pump([] { return false; }, 0.3);
    };
    open(false);
    CToolFrame* left = frames[0];

    // Two toolbars in each frame, the second beside the first in the top row.
    const std::vector<UINT> standard(std::begin(kStandardBtns), std::end(kStandardBtns));
    const std::vector<UINT> viewing(std::begin(kViewingBtns), std::end(kViewingBtns));
    for (CToolFrame* f : frames) {
        ASSERT_NE(f->ToolBar(ID_TB_STANDARD), nullptr);
        ASSERT_NE(f->ToolBar(ID_TB_VIEWING), nullptr);
        EXPECT_EQ(f->Buttons(ID_TB_STANDARD), standard);
        const CRect a = WindowRectOf(f->ToolBar(ID_TB_STANDARD)), b = WindowRectOf(f->ToolBar(ID_TB_VIEWING));
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.right + NUi::kDockSplitterWidth, b.left) << "the second toolbar lies right of the first";
    }
    // The faces: images, a separator, a disabled and a latched button.
    ExpectGrabMatches(WindowRectOf(left->ToolBar(ID_TB_STANDARD)), "toolbar_faces");

    // A choice in a toolbar's combo box, made with the keyboard, reaches the frame as CBN_SELCHANGE.
    std::string xid;
    ASSERT_EQ(NTest::Run("xdotool search --onlyvisible --name '^Tools left$' 2>/dev/null", &xid), 0);
    Xdotool("windowfocus " + xid.substr(0, xid.find('\n')));
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() && CWnd::GetFocus()->GetTopLevelParent() == left; }));
    auto* zoom = dynamic_cast<SECComboBtn*>(left->ToolBar(ID_TB_VIEWING)->GetBtn(2));
    ASSERT_NE(zoom, nullptr);
    zoom->SetFocus();
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == zoom; })) << "the combo box never got the keyboard";
    Xdotool("key Down");
    ASSERT_TRUE(Pump([&] { return !left->selections.empty(); })) << "no CBN_SELCHANGE reached the frame";
    EXPECT_EQ(left->selections, std::vector<int>{2});

    // With Alt held, "save" goes between the zoom buttons of the other toolbar.
    const CPoint save = left->ButtonMiddle(ID_TB_STANDARD, 1);
    const CPoint between(left->ButtonMiddle(ID_TB_VIEWING, 1).x - 11, left->ButtonMiddle(ID_TB_VIEWING, 1).y);
    Xdotool("mousemove " + At(save) + " keydown alt mousedown 1 mousemove " + At(save, 5, 5) + " mousemove " +
            At(between) + " mouseup 1 keyup alt");
    ASSERT_TRUE(Pump([&] { return left->Buttons(ID_TB_VIEWING).size() == 4; })) << "the button never moved";
    EXPECT_EQ(left->Buttons(ID_TB_STANDARD), (std::vector<UINT>{ID_OPEN, 0, ID_PRINT, ID_LINK}));
    EXPECT_EQ(left->Buttons(ID_TB_VIEWING), (std::vector<UINT>{ID_ZOOM_IN, ID_SAVE, ID_ZOOM_OUT, ID_ZOOM}));
    EXPECT_EQ(frames[1]->Buttons(ID_TB_STANDARD), standard) << "the other frame's toolbars keep theirs";

    // Dropped on the pane, outside every toolbar, "open" goes.
    const CPoint openAt = left->ButtonMiddle(ID_TB_STANDARD, 0);
    const CPoint pane = WindowRectOf(left).CenterPoint();
    Xdotool("mousemove " + At(openAt) + " keydown alt mousedown 1 mousemove " + At(openAt, 5, 5) + " mousemove " +
            At(pane) + " mouseup 1 keyup alt");
    ASSERT_TRUE(Pump([&] { return left->Buttons(ID_TB_STANDARD).size() == 3; })) << "the button was never removed";
    EXPECT_EQ(left->Buttons(ID_TB_STANDARD), (std::vector<UINT>{0, ID_PRINT, ID_LINK}));
    // A click on a button is its command; each check below ends with one, so that what came before it was handled.
    const CPoint link = left->ButtonMiddle(ID_TB_STANDARD, 2);
    const auto clickLink = [&] {
        left->commands.clear();
        Xdotool("mousemove " + At(link) + " click 1");
        ASSERT_TRUE(Pump([&] { return !left->commands.empty(); })) << "the button's command never came";
        EXPECT_EQ(left->commands, std::vector<UINT>{ID_LINK});
    };
    // Without Alt a press on a button drags nothing (nor runs the command, released elsewhere).
    Xdotool("mousemove " + At(link) + " mousedown 1 mousemove " + At(pane) + " mouseup 1");
    ASSERT_NO_FATAL_FAILURE(clickLink());
    EXPECT_EQ(left->Buttons(ID_TB_STANDARD).size(), 3u);
    // Escape or a right click during the drag leave the button where it was.
    for (const char* cancel : {"key Escape", "click 3"}) {
        Xdotool("mousemove " + At(link) + " keydown alt mousedown 1 mousemove " + At(link, 5, 5) + " mousemove " +
                At(pane) + " " + cancel + " mouseup 1 keyup alt");
        ASSERT_NO_FATAL_FAILURE(clickLink());
        EXPECT_EQ(left->Buttons(ID_TB_STANDARD), (std::vector<UINT>{0, ID_PRINT, ID_LINK})) << cancel;
    }

    // Bar 10970 goes elsewhere in each frame, away from where a run starts it.
    frames[0]->DockControlBar(frames[0]->GetControlBar(10970), AFX_IDW_DOCKBAR_RIGHT, 0, 0, 1.0f, 160);
    frames[1]->DockControlBar(frames[1]->GetControlBar(10970), AFX_IDW_DOCKBAR_BOTTOM, 0, 0, 1.0f, 90);
    Pump([] { return false; }, 0.1);

    // Saved, the buttons and bar 10970 show in the store; the next run
    // restores them and equal bar rectangles.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(frames[i]->manager.SaveState(states, names[i]));
    std::string barRows;
    ASSERT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() +
                             "' \"SELECT substr(k.name, 1, instr(k.name, '-') - 1), d.data FROM vals v JOIN keys k ON "
                             "v.key = k.id JOIN vals d ON d.key = k.id WHERE v.name = 'BarID' AND v.data = 10970 "
                             "AND d.name = 'DockBarID' ORDER BY k.name\"",
                         &barRows),
              0);
    EXPECT_EQ(barRows, "Left|" + std::to_string(AFX_IDW_DOCKBAR_RIGHT) + "\nRight|" +
                           std::to_string(AFX_IDW_DOCKBAR_BOTTOM) + "\n");
    std::string stored;
    ASSERT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() +
                             "' \"SELECT k.name, v.data FROM vals v JOIN keys k ON v.key = k.id WHERE k.name LIKE "
                             "'Left-Bar%' AND v.name = 'Buttons' ORDER BY k.name\"",
                         &stored),
              0)
        << "sqlite3 (Debian package sqlite3) is needed";
    std::string expectedButtons;
    for (const auto& ids : {left->Buttons(ID_TB_STANDARD), left->Buttons(ID_TB_VIEWING)}) {
        std::string text;
        for (UINT id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
        EXPECT_NE(stored.find(text), std::string::npos) << text << " not in " << stored;
        expectedButtons += text;
    }
    std::map<UINT, CRect> before[2];
    std::vector<UINT> buttonsBefore[2][2];
    for (int i = 0; i < 2; ++i) {
        before[i][10970] = WindowRectOf(frames[i]->GetControlBar(10970));
        for (int t = 0; t < 2; ++t) {
            const UINT id = t ? ID_TB_VIEWING : ID_TB_STANDARD;
            before[i][id] = WindowRectOf(frames[i]->ToolBar(id));
            buttonsBefore[i][t] = frames[i]->Buttons(id);
        }
    }
    for (CToolFrame*& f : frames) {
        f->DestroyWindow();
        f = nullptr;
    }
    Pump([] { return false; }, 0.2);
    open(true);
    left = frames[0];
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(frames[i]->GetControlBar(10970), nullptr);
        EXPECT_EQ(WindowRectOf(frames[i]->GetControlBar(10970)), before[i][10970]) << i;
        for (int t = 0; t < 2; ++t) {
            const UINT id = t ? ID_TB_VIEWING : ID_TB_STANDARD;
            ASSERT_NE(frames[i]->ToolBar(id), nullptr);
            EXPECT_EQ(WindowRectOf(frames[i]->ToolBar(id)), before[i][id]) << i << " " << id;
            EXPECT_EQ(frames[i]->Buttons(id), buttonsBefore[i][t]) << i << " " << id;
        }
    }

    // The customise sheet's reset gives both toolbars their defaults back.
    SECToolBarSheet sheet(&left->manager, left);
    bool clicked = false;
    int ticks = 0;
    auto* timer = new CRecorder;
    ASSERT_TRUE(timer->CreateEx(0, WC_WND, L"tick", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    timer->onTimer = [&](UINT_PTR) {
        if (++ticks > 300 || (clicked && left->Buttons(ID_TB_STANDARD) == standard)) {
            timer->KillTimer(1);
            sheet.EndDialog(IDOK);
            return;
        }
        CWnd* reset = sheet.GetToolBarsPage().GetSafeHwnd()
                          ? sheet.GetToolBarsPage().GetDlgItem(static_cast<int>(SECToolBarsPage::IDC_TOOLBAR_RESET_ALL))
                          : nullptr;
        if (clicked || !reset || !reset->IsWindowVisible()) return;
        EXPECT_TRUE(left->manager.InConfigMode());
        clicked = true;
        Xdotool("mousemove " + At(WindowRectOf(reset).CenterPoint()) + " click 1");
    };
    timer->SetTimer(1, 100, nullptr);
    sheet.DoModal();
    EXPECT_TRUE(clicked) << "the sheet's reset button never showed";
    EXPECT_EQ(left->Buttons(ID_TB_STANDARD), standard);
    EXPECT_EQ(left->Buttons(ID_TB_VIEWING), viewing);
    EXPECT_FALSE(left->manager.InConfigMode());
    timer->DestroyWindow();
    delete timer;
    NPlat::RegCloseKey(states);
}

TEST_F(LayerOnX, BarDraggedToTheOtherMonitorDocksOrFloatsAndFollowsAMonitorThatGoes) {
    const CRect places[2] = {CRect(100, 100, 900, 700), CRect(1480, 100, 2280, 700)}; // on LEFT and on RIGHT
    const wchar_t* titles[2] = {L"Drag left", L"Drag right"};
    CToolFrame* frames[2] = {};
    for (int i = 0; i < 2; ++i) {
        frames[i] = new CToolFrame;
        ASSERT_NO_FATAL_FAILURE(MakeWhole(frames[i], titles[i], places[i]));
        frames[i]->manager.SetDefaultDockState();
        frames[i]->FillCombos();
    }
    auto* bar = new CGripBar(RGB(200, 0, 0));
    ASSERT_TRUE(bar->Create(frames[0], L"Bar", WS_VISIBLE, 10970));
    bar->EnableDocking(CBRS_ALIGN_ANY);
    frames[0]->DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT, 0, 0, 1.0f, 200);
    // A frame holds one bar of an id: the other frame's bar at its left has one of its own.
    auto* other = new CGripBar(RGB(0, 0, 200));
    ASSERT_TRUE(other->Create(frames[1], L"Other", WS_VISIBLE, 201));
    frames[1]->DockControlBar(other, AFX_IDW_DOCKBAR_LEFT, 0, 0, 1.0f, 120);
    for (int i = 0; i < 2; ++i) {
        frames[i]->ShowWindow(SW_SHOW);
        ASSERT_NO_FATAL_FAILURE(WaitMapped(titles[i]));
    }
    Pump([] { return false; }, 0.3);
    CRect home;
    bar->GetWindowRect(&home);
    const CPoint grip(home.left + 60, home.top + 4);
    CRect target;
    frames[1]->GetClientRect(&target);
    frames[1]->ClientToScreen(&target);
    const CPoint drop(target.right - 50, target.top + 350); // nearest the right edge
    const std::string toDrop = "mousemove " + At(grip) + " mousedown 1 mousemove " + At(grip, 300, 50) +
                               " mousemove " + At(grip, 900, 100) + " mousemove " + At(drop);

    // Escape or a right click while dragging: the bar stays.
    for (const char* cancel : {"key Escape", "click 3"}) {
        Xdotool(toDrop);
        ASSERT_TRUE(Pump([&] { return bar->m_pDockContext->m_pTarget == frames[1]; })) << cancel;
        Xdotool(cancel);
        EXPECT_TRUE(Pump([&] { return !bar->m_pDockContext->IsTracking(); })) << cancel;
        Xdotool("mouseup 1");
        Pump([] { return false; }, 0.2);
        CRect now;
        bar->GetWindowRect(&now);
        EXPECT_EQ(now, home) << cancel;
        EXPECT_EQ(bar->GetParent(), frames[0]) << cancel;
    }

    // The drop docks it along the right edge of the frame on RIGHT.
    Xdotool(toDrop);
    ASSERT_TRUE(Pump([&] { return bar->m_pDockContext->m_nTargetDockBar == AFX_IDW_DOCKBAR_RIGHT; }));
    Xdotool("mouseup 1");
    ASSERT_TRUE(Pump([&] { return bar->GetParent() == frames[1]; })) << "the bar never moved";
    CRect docked;
    bar->GetWindowRect(&docked);
    EXPECT_EQ(docked.right, target.right);
    EXPECT_EQ(docked.Width(), 200);
    EXPECT_EQ(frames[0]->GetControlBar(10970), nullptr);

    // What each monitor shows.
    ExpectGrabMatches(CRect(0, 0, 1280, 1024), "dock_drag_left");
    ExpectGrabMatches(CRect(1280, 0, 3200, 1200), "dock_drag_right");

    // Dropped beside every frame, it floats in a window of its own and shows there.
    const CPoint lift(docked.left + 60, docked.top + 4);
    const CPoint away(2400, 150); // right of the frame on RIGHT, room below for the bar
    Xdotool("mousemove " + At(lift) + " mousedown 1 mousemove " + At(lift, 300, 300) + " mousemove " + At(away) +
            " mouseup 1");
    ASSERT_TRUE(Pump([&] { return dynamic_cast<SECMiniDockFrameWnd*>(bar->GetParent()) != nullptr; }))
        << "the bar never floated";
    CRect floating;
    bar->GetWindowRect(&floating);
    EXPECT_EQ(floating.TopLeft(), CPoint(docked.left + away.x - lift.x, docked.top + away.y - lift.y));
    const CPoint inside(floating.left + 20, floating.top + 40);
    EXPECT_TRUE(Pump([&] { return CScreenGrab(floating).At(inside) == Hex(bar->colour); }))
        << "the floating bar does not show";

    // RIGHT goes: its frame with its bar and the floating bar come onto LEFT, and go back when it returns.
    const auto rectOf = [](CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return r;
    };
    CWnd* mini = bar->GetParent();
    const CRect frameOnRight = rectOf(frames[1]), otherOnRight = rectOf(other), miniOnRight = rectOf(mini);
    const CRect toolbarOnRight = rectOf(frames[1]->ToolBar(ID_TB_VIEWING));
    const CRect leftMonitor(0, 0, 1280, 1024);
    const auto onLeft = [&] {
        return leftMonitor.PtInRect(rectOf(frames[1]).CenterPoint()) && leftMonitor.PtInRect(rectOf(mini).CenterPoint());
    };
    std::string out;
    ASSERT_EQ(NTest::Run("xrandr --delmonitor RIGHT 2>&1", &out), 0) << out;
    const bool moved = Pump(onLeft);
    const CRect frameOnLeft = rectOf(frames[1]), otherOnLeft = rectOf(other);
    const CRect toolbarOnLeft = rectOf(frames[1]->ToolBar(ID_TB_VIEWING));
    // The monitor comes back whatever happened, for the tests after this one.
    const auto restore = [] {
        std::string again;
        return NTest::Run("xrandr --setmonitor RIGHT 1920/325x1200/203+1280+0 none 2>&1", &again) == 0;
    };
    if (!moved) {
        restore();
        FAIL() << "the frame or the floating bar stayed on the monitor that went";
    }
    EXPECT_EQ(frameOnLeft.Size(), frameOnRight.Size());
    EXPECT_EQ(otherOnLeft.left - frameOnLeft.left, otherOnRight.left - frameOnRight.left);
    EXPECT_EQ(otherOnLeft.top - frameOnLeft.top, otherOnRight.top - frameOnRight.top)
        << "the bar did not move with its frame";
    const auto within = [](CRect r, const CRect& frame) {
        r.OffsetRect(-frame.left, -frame.top);
        return r;
    };
    EXPECT_EQ(within(toolbarOnLeft, frameOnLeft), within(toolbarOnRight, frameOnRight))
        << "the toolbar did not move with its frame";
    const CPoint otherMiddle = otherOnLeft.CenterPoint();
    EXPECT_TRUE(Pump([&] { return CScreenGrab(otherOnLeft).At(otherMiddle) == Hex(other->colour); }))
        << "the bar does not show on LEFT";
    ASSERT_TRUE(restore());
    EXPECT_TRUE(Pump([&] { return rectOf(frames[1]) == frameOnRight && rectOf(mini) == miniOnRight; }))
        << "the frame or the floating bar did not go back to RIGHT";
    EXPECT_EQ(rectOf(other), otherOnRight);
    EXPECT_EQ(rectOf(frames[1]->ToolBar(ID_TB_VIEWING)), toolbarOnRight);
}


// The worklist's shape: a header with a filter row over a three-level tree
// whose cells its owner draws; children come when an item first opens.
class CProbeTree : public SECTreeCtrl {
public:
    int sortColumn = -1; // not sorted yet
    bool descending = false;
    std::vector<std::wstring> expanded;

    BOOL NotifyItemExpanding(HTREEITEM item, UINT action) override {
        if (action != TVE_EXPAND || GetChildItem(item)) return FALSE;
        expanded.push_back(GetItemText(item).Str());
        const int level = GetItemLevel(item);
        if (level >= 2) return FALSE;
        for (int i = 0; i < 2; ++i) {
            TVINSERTSTRUCTW ins;
            ins.hParent = item;
            ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
            const std::wstring text = (level == 0 ? L"Study " : L"Series ") + std::to_wstring(i + 1);
            ins.item.pszText = const_cast<wchar_t*>(text.c_str());
            ins.item.cChildren = level == 0 ? I_CHILDRENUNKNOWN : 0;
            HTREEITEM child = InsertItem(&ins);
            SetItemString(child, 1, level == 0 ? L"CT" : L"12 images");
        }
        return FALSE;
    }
    int CompareItem(HTREEITEM a, HTREEITEM b) override {
        const int order = GetItemText(a, std::max(0, sortColumn)).Str().compare(GetItemText(b, std::max(0, sortColumn)).Str());
        return descending ? -order : order;
    }
    // Cells as the worklist draws them: a mark of the row's level before the text.
    void DrawSubItem(SECListPaintContext& ctx) override {
        static const COLORREF marks[] = {RGB(200, 60, 40), RGB(40, 140, 60), RGB(40, 80, 200)};
        const auto level = GetItemLevel(static_cast<HTREEITEM>(ctx.pItem));
        if (ctx.iSubItem == 0 && level >= 0) {
            DrawHierarchy(ctx);
            const int x = ctx.cellRect.left + ctx.indent + 2, y = (ctx.rect.top + ctx.rect.bottom) / 2 - 4;
            ctx.pdc->FillSolidRect(x, y, 8, 8, marks[level % 3]);
            ctx.indent += 12;
        }
        DrawSubItemText(ctx);
    }
};

// The header's owner logic as the worklist's: Return in the filter row runs
// the query (posted), item 0 keeps its width and place, widths stay at least
// 40, and a dropped column is never moved by the control itself.
class CProbeHeader : public CHeaderCtrl {
public:
    std::vector<std::wstring> queries;
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) PostMessage(WM_USER + 1);
        return CHeaderCtrl::PreTranslateMessage(msg);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_USER + 1) return CHeaderCtrl::WindowProc(message, wParam, lParam);
        std::wstring query;
        for (int i = 1; i < GetItemCount(); ++i) {
            wchar_t buffer[65] = {};
            HD_TEXTFILTERW filter{buffer, 65};
            HDITEMW item;
            item.mask = HDI_FILTER;
            item.pvFilter = &filter;
            SendMessage(HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            query += std::wstring(buffer) + L"|";
        }
        queries.push_back(query);
        return 1;
    }
};

class CWorklistProbe : public CWnd {
public:
    CProbeHeader header;
    CProbeTree tree;
    std::vector<std::pair<UINT, int>> notes; // header notification and item

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->hwndFrom != header.m_hWnd)
            return CWnd::OnWndMsg(message, wParam, lParam, result);
        auto* nm = reinterpret_cast<NMHEADERW*>(lParam);
        notes.emplace_back(nm->hdr.code, nm->iItem);
        LRESULT r = FALSE;
        switch (nm->hdr.code) {
        case HDN_BEGINTRACKW:
        case HDN_BEGINDRAG: r = nm->iItem == 0; break;
        case HDN_ITEMCHANGINGW:
            if (nm->pitem && (nm->pitem->mask & HDI_WIDTH) && nm->pitem->cxy < 40) nm->pitem->cxy = 40;
            break;
        case HDN_ITEMCHANGEDW:
            if (nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
                // The tree's first column spans the leading item too.
                if (nm->iItem >= 1) tree.SetColumnWidth(nm->iItem - 1, nm->pitem->cxy + (nm->iItem == 1 ? 30 : 0));
            }
            break;
        case HDN_ENDDRAG: r = TRUE; break;
        case HDN_ITEMCLICKW: SortBy(nm->iItem); break;
        default: break;
        }
        if (result) *result = r;
        return TRUE;
    }
    // A click on a column sorts the roots by it; again, the other way; the header shows the mark.
    void SortBy(int item) {
        if (item < 1) return;
        const int column = item - 1;
        tree.descending = tree.sortColumn == column ? !tree.descending : false;
        tree.sortColumn = column;
        tree.SortChildren(TVI_ROOT);
        for (int i = 1; i < header.GetItemCount(); ++i) {
            HDITEMW format;
            format.mask = HDI_FORMAT;
            format.fmt = HDF_STRING | (i == item ? (tree.descending ? HDF_SORTDOWN : HDF_SORTUP) : 0);
            header.SetItem(i, &format);
        }
    }
};

TEST_F(LayerOnX, TreeAndFilterHeaderTakeRealClicksKeysAndDrags) {
    CWorklistProbe probe;
    Show(probe, L"Worklist probe", CRect(100, 100, 660, 460));
    CFont font;
    LOGFONTW face{};
    face.lfHeight = -13;
    wcscpy(face.lfFaceName, L"DejaVu Sans");
    ASSERT_TRUE(font.CreateFontIndirect(&face));
    ASSERT_TRUE(probe.header.Create(WS_VISIBLE | HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG | HDS_FILTERBAR,
                                    CRect(0, 0, 560, 48), &probe, 109));
    probe.header.SetFont(&font);
    probe.header.SetFilterChangeTimeout(0);
    const wchar_t* titles[] = {L"", L"Patient", L"Modality", L"Date"};
    const int widths[] = {30, 200, 120, 120};
    for (int i = 0; i < 4; ++i) {
        HDITEMW item;
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_FILTER;
        item.pszText = const_cast<wchar_t*>(titles[i]);
        item.cxy = widths[i];
        item.fmt = HDF_STRING;
        item.type = i == 0 ? HDFT_HASNOVALUE : HDFT_ISSTRING;
        probe.header.InsertItem(i, &item);
    }
    CProbeTree& tree = probe.tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 48, 560, 360), &probe, 231));
    tree.SetFont(&font);
    tree.ModifyTreeCtrlStyles(0, 0, 0, TVXS_MULTISEL);
    tree.ModifyListCtrlStyleEx(0, LVXS_FULLROWSELECT);
    tree.SetRowHeight(20);
    tree.InsertColumn(0, L"Patient", LVCFMT_LEFT, 230);
    tree.InsertColumn(1, L"Modality", LVCFMT_LEFT, 120);
    tree.InsertColumn(2, L"Date", LVCFMT_LEFT, 120);
    const wchar_t* names[] = {L"MILLER^ANN", L"DOE^JOHN", L"BROWN^ED", L"ZHANG^LI", L"ADAMS^KIM", L"CLARK^SUE"};
    const wchar_t* dates[] = {L"2024-03-01", L"2023-11-12", L"2024-01-20", L"2022-07-07", L"2021-05-30", L"2024-02-14"};
    for (int i = 0; i < 6; ++i) {
        TVINSERTSTRUCTW ins;
        ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
        ins.item.pszText = const_cast<wchar_t*>(names[i]);
        ins.item.cChildren = I_CHILDRENUNKNOWN;
        HTREEITEM item = tree.InsertItem(&ins);
        tree.SetItemString(item, 2, dates[i]);
    }
    const auto screenOf = [&](CWnd& wnd, int x, int y) {
        CPoint p(x, y);
        wnd.ClientToScreen(&p);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    };
    const auto rowAt = [&](int row) { return screenOf(tree, 300, 20 * row + 10); };
    const auto texts = [&](bool selectedOnly) {
        std::vector<std::wstring> out;
        for (int r = 0; r < tree.GetItemCount(); ++r) {
            HTREEITEM item = tree.GetItemAt(r);
            if (!selectedOnly || tree.IsSelected(item)) out.push_back(tree.GetItemText(item).Str());
        }
        return out;
    };
    Pump([] { return false; }, 0.3);

    // A header click sorts and marks; a second one turns the order round.
    Xdotool("mousemove " + screenOf(probe.header, 130, 12) + " click 1");
    ASSERT_TRUE(Pump([&] { return texts(false).front() == L"ADAMS^KIM"; })) << "the click did not sort";
    HDITEMW format;
    format.mask = HDI_FORMAT;
    probe.header.GetItem(1, &format);
    EXPECT_TRUE(format.fmt & HDF_SORTUP);
    Xdotool("click 1");
    ASSERT_TRUE(Pump([&] { return texts(false).front() == L"ZHANG^LI"; }));

    // A divider dragged below 40 pixels arrives as notifications; the owner keeps 40.
    probe.notes.clear();
    Xdotool("mousemove " + screenOf(probe.header, 350, 12) + " mousedown 1 mousemove_relative -- -50 0 mousemove_relative -- -50 0 mouseup 1");
    ASSERT_TRUE(Pump([&] { return !probe.notes.empty() && probe.notes.back().first == HDN_ITEMCHANGEDW; }));
    EXPECT_EQ(probe.notes.front(), std::make_pair(HDN_BEGINTRACKW, 2));
    EXPECT_NE(std::find(probe.notes.begin(), probe.notes.end(), std::make_pair(HDN_ENDTRACKW, 2)), probe.notes.end());
    RECT modality;
    probe.header.GetItemRect(2, &modality);
    EXPECT_EQ(modality.right - modality.left, 40);

    // A column dragged onto another arrives as a drag whose drop the owner cancels.
    probe.notes.clear();
    Xdotool("mousemove " + screenOf(probe.header, 300, 12) + " mousedown 1 mousemove_relative -- -60 0 mousemove_relative -- -60 0 mouseup 1");
    ASSERT_TRUE(Pump([&] { return !probe.notes.empty() && probe.notes.back().first == HDN_ENDDRAG; }));
    EXPECT_EQ(probe.notes.front(), std::make_pair(HDN_BEGINDRAG, 3));
    int order[4] = {};
    probe.header.GetOrderArray(order, 4);
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{0, 1, 2, 3}));

    // Text typed into the filter row and Return reach the owner.
    Xdotool("mousemove " + screenOf(probe.header, 120, 36) + " click 1");
    ASSERT_TRUE(Pump([&] { return probe.header.GetEditingFilter() == 1; }));
    Xdotool("type --delay 40 DOE");
    Xdotool("key Return");
    ASSERT_TRUE(Pump([&] { return !probe.header.queries.empty(); })) << "Return never ran the query";
    EXPECT_EQ(probe.header.queries.back(), L"DOE|||");
    EXPECT_EQ(probe.header.GetEditingFilter(), -1);

    // Shift+click, Ctrl+click and Shift+Down select the platform's ranges.
    Xdotool("mousemove " + rowAt(0) + " click 1");
    ASSERT_TRUE(Pump([&] { return texts(true) == std::vector<std::wstring>{L"ZHANG^LI"}; }));
    Xdotool("mousemove " + rowAt(2) + " keydown shift click 1 keyup shift");
    ASSERT_TRUE(Pump([&] { return texts(true).size() == 3; })) << "Shift+click";
    Xdotool("mousemove " + rowAt(4) + " keydown ctrl click 1 keyup ctrl");
    ASSERT_TRUE(Pump([&] { return texts(true).size() == 4; })) << "Ctrl+click";
    EXPECT_EQ(texts(true), (std::vector<std::wstring>{L"ZHANG^LI", L"MILLER^ANN", L"DOE^JOHN", L"BROWN^ED"}));
    Xdotool("mousemove " + rowAt(1) + " click 1");
    Xdotool("keydown shift key Down keyup shift");
    ASSERT_TRUE(Pump([&] { return texts(true) == std::vector<std::wstring>{L"MILLER^ANN", L"DOE^JOHN"}; }))
        << "Shift+Down";

    // + expands an item whose children come from NotifyItemExpanding.
    Xdotool("key KP_Add");
    ASSERT_TRUE(Pump([&] { return tree.IsExpanded(tree.GetItemAt(2)); })) << "+ did not expand";
    EXPECT_EQ(tree.expanded, std::vector<std::wstring>{L"DOE^JOHN"});
    EXPECT_EQ(texts(false)[3], L"Study 1");
    Xdotool("key Down KP_Add Down Down");
    ASSERT_TRUE(Pump([&] { return texts(true) == std::vector<std::wstring>{L"Series 2"}; }));

    // The picture: three levels, the filter text, the sort mark and the selection.
    CRect area;
    probe.GetWindowRect(&area);
    ExpectGrabMatches(area, "tree_header");
}

// A window that goes away from inside the input that asks for it: its own
// click, or the click of its own button.
class CSelfCloser : public CRecorder {
public:
    bool onClick = false;
    bool onButton = false;
    bool gone = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if ((onClick && message == WM_LBUTTONDOWN) ||
            (onButton && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK)) {
            DestroyWindow();
            return 0;
        }
        return CRecorder::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override { gone = true; }
};

TEST_F(LayerOnX, AWindowMayDestroyItselfFromItsOwnClickOrItsButtonsClick) {
    struct Case {
        const wchar_t* title;
        bool onClick;
        int x, y; // the click, in the window
    };
    const Case cases[] = {{L"Closes on its click", true, 150, 120}, {L"Closes on its button", false, 60, 30}};
    for (const Case& c : cases) {
        CSelfCloser wnd;
        wnd.onClick = c.onClick;
        wnd.onButton = !c.onClick;
        Show(wnd, c.title, CRect(200, 200, 500, 400));
        CButton button;
        ASSERT_TRUE(button.Create(L"Close", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 20, 100, 44), &wnd, IDOK));
        ASSERT_TRUE(Pump([&] { return button.IsWindowVisible(); }));
        Xdotool("mousemove " + std::to_string(200 + c.x) + " " + std::to_string(200 + c.y) + " click 1");
        ASSERT_TRUE(Pump([&] { return wnd.gone; })) << CString(c.title).ToUtf8();
        EXPECT_FALSE(IsWindow(button.m_hWnd));
        // Its widgets go with the next turn of the loop, and with them its X window.
        const std::string name = CString(c.title).ToUtf8();
        EXPECT_TRUE(Pump([&] {
            std::string id;
            return NTest::Run("xdotool search --name '^" + name + "$' 2>/dev/null", &id) != 0 ||
                   id.empty();
        })) << name << " still has its X window";
    }
}

// A dialog that counts the clicks of its buttons.
class CClickCountingDialog : public CDialog {
public:
    std::map<UINT, int> clicks;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) == BN_CLICKED) ++clicks[LOWORD(wParam)];
        return CDialog::OnCommand(wParam, lParam);
    }
};

TEST_F(LayerOnX, AGroupBoxLetsThePointerThroughToTheButtonsItFrames) {
    // One button made before the frame and one after it, both inside it.
    constexpr UINT kBefore = 201;
    constexpr UINT kAfter = 202;
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.rect = CRect(0, 0, 200, 90);
    t.caption = L"Framed buttons";
    t.items = {{WC_BUTTON, kBefore, L"Before", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(20, 25, 80, 39)},
               {WC_BUTTON, 0xFFFF, L"Frame", BS_GROUPBOX | WS_VISIBLE, 0, CRect(7, 7, 190, 80)},
               {WC_BUTTON, kAfter, L"After", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(110, 50, 170, 64)}};
    CClickCountingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
    dialog.SetWindowPos(nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOW);
    ASSERT_NO_FATAL_FAILURE(WaitMapped(L"Framed buttons"));
    for (const UINT id : {kBefore, kAfter}) {
        SCOPED_TRACE(id);
        CRect r;
        dialog.GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
        const CPoint c = r.CenterPoint();
        // (--sync waits for a move: a pointer already there would wait in vain.)
        Xdotool("mousemove --sync " + std::to_string(c.x + 3) + " " + std::to_string(c.y) + " mousemove --sync " +
                std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
        EXPECT_TRUE(Pump([&] { return dialog.clicks[id] == 1; })) << "the frame took the click";
    }
    dialog.DestroyWindow();
}

// A window owned by another stays as the layer says when its owner is
// disabled after it was made (a sheet's page disabling the frame it stands
// over): its buttons still take the user's clicks.
TEST_F(LayerOnX, AnOwnedDialogTakesClicksWhileItsOwnerIsDisabled) {
    constexpr UINT kButton = 201;
    CWnd owner;
    ASSERT_NO_FATAL_FAILURE(Show(owner, L"Owner", CRect(100, 100, 700, 500)));
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.rect = CRect(0, 0, 160, 60);
    t.caption = L"Owned dialog";
    t.items = {{WC_BUTTON, kButton, L"Press", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(20, 20, 100, 36)}};
    CClickCountingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t, &owner));
    dialog.SetWindowPos(nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOW);
    ASSERT_NO_FATAL_FAILURE(WaitMapped(L"Owned dialog"));
    owner.EnableWindow(FALSE);
    EXPECT_TRUE(dialog.IsWindowEnabled());
    CRect r;
    dialog.GetDlgItem(static_cast<int>(kButton))->GetWindowRect(&r);
    const CPoint c = r.CenterPoint();
    Xdotool("mousemove --sync " + std::to_string(c.x + 3) + " " + std::to_string(c.y) + " mousemove --sync " +
            std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
    EXPECT_TRUE(Pump([&] { return dialog.clicks[kButton] == 1; })) << "the owner took the dialog with it";
    owner.EnableWindow(TRUE);
    dialog.DestroyWindow();
}

// A static of a class that paints it one colour.
class CPaintedStatic : public CStatic {
public:
    explicit CPaintedStatic(COLORREF c) : colour(c) {}
    COLORREF colour;

protected:
    void OnPaint() { PaintSolid(this, colour); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

// A dialog that takes its template's statics over with painting classes, as a dialog takes its picture.
class CPictureDialog : public CDialog {
public:
    static constexpr UINT kLabel = 301;
    static constexpr UINT kPicture = 302;
    CPaintedStatic label{RGB(200, 30, 30)};
    CPaintedStatic picture{RGB(30, 30, 200)};

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, kLabel, label);
        DDX_Control(dx, kPicture, picture);
    }
};

TEST_F(LayerOnX, ATemplatesStaticTakenOverByAClassThatPaintsItIsPaintedByIt) {
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.rect = CRect(0, 0, 200, 90);
    t.caption = L"Painted statics";
    t.items = {{WC_STATIC, CPictureDialog::kLabel, L"Label text", SS_LEFT | WS_VISIBLE, 0, CRect(7, 7, 90, 30)},
               {WC_STATIC, CPictureDialog::kPicture, L"", SS_CENTER | WS_VISIBLE, 0, CRect(100, 7, 190, 70)}};
    CPictureDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
    dialog.SetWindowPos(nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOW);
    ASSERT_NO_FATAL_FAILURE(WaitMapped(L"Painted statics"));
    for (CPaintedStatic* painted : {&dialog.label, &dialog.picture}) {
        CRect r;
        painted->GetWindowRect(&r);
        std::string seen;
        // Every pixel of the static its class's colour: no label text, no toolkit frame.
        EXPECT_TRUE(Pump([&] {
            Pump([] { return false; }, 0.1);
            CScreenGrab grab(r);
            seen = grab.At(r.CenterPoint()) + " " + grab.At(r.TopLeft()) + " " +
                   grab.At(CPoint(r.right - 1, r.bottom - 1));
            const std::string c = Hex(painted->colour);
            return seen == c + " " + c + " " + c;
        })) << Hex(painted->colour) << " painted, the screen shows " << seen;
    }
    dialog.DestroyWindow();
}

// Writes a tip's text into the tip's buffer, as owners answer TTN_NEEDTEXTW.
void AnswerTip(LPARAM lParam, const wchar_t* text) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    std::size_t i = 0;
    for (; text[i] && i < 79; ++i) info->szText[i] = text[i];
    info->szText[i] = L'\0';
    info->lpszText = info->szText;
}

// A tool frame that answers its buttons' tips with their names and shortcuts.
class CTipFrame : public CToolFrame {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTW) {
            const UINT_PTR id = reinterpret_cast<NMHDR*>(lParam)->idFrom;
            if (id == ID_OPEN) AnswerTip(lParam, L"Open a study (Ctrl+O)");
            if (id == ID_PRINT) AnswerTip(lParam, L"Print (Ctrl+P)");
            return 0;
        }
        return CToolFrame::WindowProc(message, wParam, lParam);
    }
};

// A window with a child window; it answers the tips of its tools.
class CTipOwner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTW) {
            AnswerTip(lParam, L"Series 3 of 12");
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TipsOnX : public LayerOnX {
protected:
    // The X window of a visible tip with exactly that text: waits for it.
    std::string WaitTip(const std::string& text) {
        std::string found;
        Pump([&] {
            std::string ids;
            if (NTest::Run("xdotool search --onlyvisible --name '" + text.substr(0, 5) + "' 2>/dev/null", &ids) != 0)
                return false;
            std::size_t at = 0;
            while (at < ids.size()) {
                const std::size_t end = ids.find('\n', at);
                const std::string id = ids.substr(at, end == std::string::npos ? std::string::npos : end - at);
                at = end == std::string::npos ? ids.size() : end + 1;
                std::string name;
                if (!id.empty() && NTest::Run("xdotool getwindowname " + id + " 2>/dev/null", &name) == 0 &&
                    name == text + "\n") {
                    found = id;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Waits until X shows no window of that id any more.
    bool WaitGone(const std::string& id) {
        return Pump([&] {
            std::string ids;
            NTest::Run("xdotool search --onlyvisible --name '.*' 2>/dev/null", &ids);
            return ("\n" + ids).find("\n" + id + "\n") == std::string::npos;
        });
    }
    // The tip's window lies just below and right of the pointer.
    void ExpectNear(const std::string& id, CPoint pointer) {
        std::string shell;
        ASSERT_EQ(NTest::Run("xdotool getwindowgeometry --shell " + id, &shell), 0);
        const auto value = [&](const std::string& key) {
            const std::size_t at = shell.find(key + "=");
            return at == std::string::npos ? -100000 : std::atoi(shell.c_str() + at + key.size() + 1);
        };
        EXPECT_GE(value("X"), pointer.x - 8) << shell;
        EXPECT_LE(value("X"), pointer.x + 40) << shell;
        EXPECT_GE(value("Y"), pointer.y - 8) << shell;
        EXPECT_LE(value("Y"), pointer.y + 40) << shell;
    }
    // Gives the window of that title the keyboard, which makes it the active one.
    void Activate(const std::string& title) {
        std::string id;
        ASSERT_EQ(NTest::Run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null", &id), 0);
        Xdotool("windowfocus " + id.substr(0, id.find('\n')));
        ASSERT_TRUE(Pump([] { return CWnd::GetFocus() != nullptr; })) << title << " never got the keyboard";
    }
    void MoveTo(CPoint p) { Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)); }
};

TEST_F(TipsOnX, AToolBarButtonShowsItsFramesTipWhileThePointerRestsOnIt) {
    CPrivateRegistry registry;
    auto* frame = new CTipFrame;
    ASSERT_NO_FATAL_FAILURE(MakeWhole(frame, L"Tip frame", CRect(100, 100, 900, 600)));
    frame->manager.SetDefaultDockState();
    frame->ShowWindow(SW_SHOW);
    ASSERT_NO_FATAL_FAILURE(WaitMapped(L"Tip frame"));
    ASSERT_NO_FATAL_FAILURE(Activate("Tip frame")); // tips show over the active window, as the desktop's do
    ASSERT_TRUE(
        Pump([&] { return frame->ToolBar(ID_TB_STANDARD) && frame->ToolBar(ID_TB_STANDARD)->IsWindowVisible(); }));

    // Each button its own tip, from the frame's answer for its command.
    const struct {
        int index;
        const char* text;
    } buttons[] = {{0, "Open a study (Ctrl+O)"}, {3, "Print (Ctrl+P)"}};
    std::string last;
    for (const auto& b : buttons) {
        const CPoint at = frame->ButtonMiddle(ID_TB_STANDARD, b.index);
        MoveTo(at);
        last = WaitTip(b.text);
        ASSERT_FALSE(last.empty()) << "no tip \"" << b.text << "\" over button " << b.index;
        ExpectNear(last, at);
    }
    // Off the toolbar, over the frame's pane, the tip goes.
    MoveTo(CPoint(500, 450));
    EXPECT_TRUE(WaitGone(last)) << "the tip stayed after the pointer left the button";

    // A press on the button takes its tip away.
    MoveTo(frame->ButtonMiddle(ID_TB_STANDARD, 0));
    last = WaitTip("Open a study (Ctrl+O)");
    ASSERT_FALSE(last.empty());
    Xdotool("mousedown 1");
    EXPECT_TRUE(WaitGone(last)) << "the tip stayed while the button was pressed";
    Xdotool("mouseup 1");
    EXPECT_TRUE(Pump([&] { return !frame->commands.empty(); }));
}

TEST_F(TipsOnX, ATipControlShowsTheTipOfItsWindowToolWhileThePointerRestsOnIt) {
    CTipOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, WC_WND, L"Tip owner", WS_POPUP | WS_VISIBLE, CRect(200, 200, 600, 500), nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(WaitMapped(L"Tip owner"));
    ASSERT_NO_FATAL_FAILURE(Activate("Tip owner"));
    CWnd child;
    ASSERT_TRUE(child.Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(40, 40, 200, 160), &owner, 7001));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&owner, TTS_ALWAYSTIP));
    TOOLINFOW tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner.m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(child.m_hWnd);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ASSERT_TRUE(tip.AddTool(tool));
    tip.Activate(TRUE);
    ASSERT_TRUE(Pump([&] { return child.IsWindowVisible(); }));

    const CPoint over(200 + 100, 200 + 100);
    MoveTo(over);
    const std::string shown = WaitTip("Series 3 of 12");
    ASSERT_FALSE(shown.empty()) << "no tip over the tool's window";
    ExpectNear(shown, over);
    EXPECT_EQ(tip.GetShownText(), CString(L"Series 3 of 12"));
    // Onto the owner, outside its tool: the tip goes.
    MoveTo(CPoint(200 + 300, 200 + 250));
    EXPECT_TRUE(WaitGone(shown)) << "the tip stayed after the pointer left its tool";
}

} // namespace
