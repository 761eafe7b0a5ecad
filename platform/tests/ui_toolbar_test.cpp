// Custom toolbars without a window toolkit: the manager's default toolbars
// and where they dock, buttons dropped on toolbars or outside them, the
// toolbars' buttons in saved dock states (a private registry, real SQLite)
// and their reset to the defaults, window buttons' controls, and the end of
// a button's drag when more input follows in the same turn of its loop.
#include "platform/registry.h"
#include "platform/ui/hovertip.h"
#include "platform/ui/input.h"
#include "platform/ui/toolbarmgr.h"
#include "platform/ui/tooltipctrl.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace ui_toolbar_test {

// Runs the toolbar manager, its toolbars and the frame they dock in without a toolkit, calling
// them directly or feeding them input messages. The fixture gives each test a private registry,
// and most tests then take a frame from MakeFrame, which only defines the toolbars;
// SetDefaultDockState or LoadState makes them. The frame records the commands that reach it, so a
// test can compare both the button lists and the commands with what it expects. Windows made with
// new are ended through DestroyWindow, not delete.
constexpr UINT kA = 59392, kB = 59393, kHidden = 59394, kFloating = 59395, kZoom = 30530;
// A 0 is a separator and counts as a button in the indexes, so index 3 of toolbar A is command 3.
const std::vector<UINT> kDefaultA = {1, 2, 0, 3}, kDefaultB = {4, 5};

// A toolbar whose drops the tests make without a mouse.
class CProbeToolBar : public SECCustomToolBar {
public:
    using SECCustomToolBar::DropDraggedButton;
};

// PostNcDestroy is the last call a window gets, so the object can free itself there. It must
// therefore be made with new and not be touched after its window is gone.
class CSelfDeletingWnd : public CWnd {
protected:
    void PostNcDestroy() override { delete this; }
};

// A frame that keeps the commands its toolbars send.
class CProbeFrame : public SECFrameWnd {
public:
    // The factory has to be in place before the manager makes a toolbar, because ToolBar() casts
    // what the manager returns to CProbeToolBar without a check.
    CProbeFrame() : manager(this) { manager.m_fnCreateToolBar = [] { return new CProbeToolBar; }; }
    SECToolBarManager manager;
    std::vector<std::pair<UINT, int>> commands; // id, notification

    // Notes the command id from the low word and the notification from the high word, then lets
    // the base class route the command as usual.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return SECFrameWnd::OnCommand(wParam, lParam);
    }
    CProbeToolBar* ToolBar(UINT id) { return static_cast<CProbeToolBar*>(manager.ToolBarFromID(id)); }
    // A missing toolbar and one without buttons both give an empty list, so tests that care which
    // it is ask ToolBar() first.
    std::vector<UINT> Buttons(UINT id) { return ToolBar(id) ? ToolBar(id)->GetButtonIDs() : std::vector<UINT>{}; }
};

// A frame of 1000 x 800 at the screen's origin with a pane and the four test toolbars defined.
CProbeFrame* MakeFrame(const SECBtnMapEntry* map = nullptr) {
    auto* frame = new CProbeFrame;
    EXPECT_TRUE(frame->Create(nullptr, L"Tools", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 800)));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto* pane = new CSelfDeletingWnd;
    EXPECT_TRUE(pane->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(), frame, AFX_IDW_PANE_FIRST));
    SECToolBarManager& m = frame->manager;
    m.SetButtonMap(map);
    m.DefineDefaultToolBar(kA, L"Standard", 4, kDefaultA.data(), CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP);
    // The last argument names the neighbour: B is placed beside A in the same row, which gives it
    // column 1.
    m.DefineDefaultToolBar(kB, L"Viewing", 2, kDefaultB.data(), CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, kA);
    const UINT one[] = {6};
    // The two flags at the end mean docked and visible. This toolbar is docked but hidden, while
    // the next one passes FALSE for the first flag and so floats.
    m.DefineDefaultToolBar(kHidden, L"Hidden", 1, one, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, 0, TRUE, FALSE);
    m.DefineDefaultToolBar(kFloating, L"Floating", 1, one, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_LEFT, 0, FALSE);
    return frame;
}

CRect ScreenRect(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    return r;
}

// A private registry for each test and the key of dock states in it.
class ToolBars : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string at once, since the pointer from getenv may no
        // longer hold after setenv. The variable must be changed before the key below is created,
        // or the key would land in the registry of the old root.
        if (const char* old = std::getenv("LUMIVUE_ROOT")) m_oldRoot = old, m_hadRoot = true;
        ::setenv("LUMIVUE_ROOT", m_dir.Path().c_str(), 1);
        ASSERT_EQ(NPlat::RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Ostrel\\Lumivue\\8.0\\DockedWindows\\App",
                                        KEY_ALL_ACCESS, &m_user),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The key may be null here, as TearDown also runs when SetUp failed to create it.
        if (m_user) NPlat::RegCloseKey(m_user);
        // The flag tells a variable that was set but empty from one that was not set at all.
        if (m_hadRoot)
            ::setenv("LUMIVUE_ROOT", m_oldRoot.c_str(), 1);
        else
            ::unsetenv("LUMIVUE_ROOT");
    }
    NTest::CTempDir m_dir;
    HKEY m_user = nullptr;

private:
    std::string m_oldRoot;
    bool m_hadRoot = false;
};

TEST_F(ToolBars, DefaultsAreMadeInOrderBesideTheirNeighboursHiddenOrFloatingAsDefined) {
    CProbeFrame* frame = MakeFrame();
    frame->manager.SetDefaultDockState();
    for (UINT id : {kA, kB, kHidden, kFloating}) ASSERT_NE(frame->ToolBar(id), nullptr) << id;
    EXPECT_EQ(frame->Buttons(kA), kDefaultA);
    const SECControlBarInfo* a = frame->FindBarInfo(kA);
    const SECControlBarInfo* b = frame->FindBarInfo(kB);
    EXPECT_EQ(std::make_tuple(a->m_nDockBarID, a->m_nRow, a->m_nColumn),
              std::make_tuple(AFX_IDW_DOCKBAR_TOP, 0, 0));
    EXPECT_EQ(std::make_tuple(b->m_nDockBarID, b->m_nRow, b->m_nColumn),
              std::make_tuple(AFX_IDW_DOCKBAR_TOP, 0, 1));
    // Shares follow the buttons: each toolbar is as long as its buttons need, the rest of the row the last one's.
    const CRect ra = ScreenRect(frame->ToolBar(kA)), rb = ScreenRect(frame->ToolBar(kB));
    EXPECT_EQ(ra.TopLeft(), CPoint(0, 0));
    EXPECT_EQ(ra.Height(), frame->ToolBar(kA)->CalcFixedLayout(TRUE).cy);
    // The splitter between two bars in a row takes its own width, so B starts that much past A's
    // right edge.
    EXPECT_EQ(rb.left, ra.right + NUi::kDockSplitterWidth);
    EXPECT_FALSE(frame->FindBarInfo(kHidden)->m_bVisible);
    EXPECT_FALSE(frame->ToolBar(kHidden)->IsWindowVisible());
    EXPECT_TRUE(frame->FindBarInfo(kFloating)->m_bFloating);
    EXPECT_TRUE(frame->FindBarInfo(kFloating)->m_bVisible);
    // A second pass makes nothing twice.
    const std::size_t bars = frame->GetControlBars().size();
    frame->manager.SetDefaultDockState();
    EXPECT_EQ(frame->GetControlBars().size(), bars);
    frame->DestroyWindow();
}

TEST_F(ToolBars, DraggedButtonsLandWhereTheyAreDroppedOrLeaveTheirToolbar) {
    CProbeFrame* frame = MakeFrame();
    SECToolBarManager& m = frame->manager;
    m.SetDefaultDockState();
    auto* other = new CSelfDeletingWnd; // a window beside the frame: the customise sheet, say
    ASSERT_TRUE(other->CreateEx(0, WC_WND, L"Sheet", WS_POPUP | WS_VISIBLE, CRect(1100, 0, 1400, 300), nullptr, 0));
    auto* group = new SECCustomizeToolBar; // a button group's toolbar in it, which takes no drops
    group->m_bAutoDelete = TRUE;
    ASSERT_TRUE(group->CreateEx(0, other, WS_CHILD | WS_VISIBLE, 1));
    group->DoSize(CRect(10, 10, 200, 40));
    const UINT groupIds[] = {9};
    group->SetButtons(groupIds, 1);

    // A button-sized rectangle (screen) whose middle lies just before a toolbar's button (or past its last).
    const auto before = [&](UINT toolbarId, int index) {
        // Gives the rectangle in screen coordinates, as DropDraggedButton takes it. An index equal
        // to the button count stands for the place after the last button, found by moving that
        // button's rectangle on by its own width.
        CProbeToolBar* t = frame->ToolBar(toolbarId);
        const CRect last = t->GetBtn(t->GetBtnCount() - 1)->GetRect();
        CRect r = last;
        if (index < t->GetBtnCount())
            r = t->GetBtn(index)->GetRect();
        else
            r.OffsetRect(last.Width(), 0);
        // Puts the middle 2 pixels inside the button's left edge, so the drop counts as before it
        // and not after. For a button from 0 to 23 the shift is -9, and the middle lands at 2.
        r.OffsetRect(-r.Width() / 2 + 2, 0);
        t->ClientToScreen(&r);
        return r;
    };
    const CRect onPane(400, 400, 423, 422), onSheet(1200, 200, 1223, 222);
    const CRect onGroup = ScreenRect(group);
    struct CCase {
        const char* name;
        int index; // of the dragged button in toolbar A
        // A function and not a rectangle, because the buttons have to be measured after the reset
        // at the start of each case; the table itself is built before that.
        std::function<CRect()> where;
        BOOL copy;
        DWORD flags;
        bool noDropSheet;
        std::vector<UINT> a, b;
    };
    // In the first case index 1 of A is command 2, and dropping it before B's index 1 gives {4, 2,
    // 5}. A drop index within the same toolbar counts the dragged button as still there: command 1
    // dropped at 4 ends up last, {2, 0, 3, 1}. On the group's toolbar the button leaves A as if
    // dropped outside, yet the group does not gain it.
    const std::vector<CCase> cases = {
        {"onto the other toolbar", 1, [&] { return before(kB, 1); }, FALSE, 0, false, {1, 0, 3}, {4, 2, 5}},
        {"to the end of its own toolbar", 0, [&] { return before(kA, 4); }, FALSE, 0, false, {2, 0, 3, 1}, kDefaultB},
        {"back where it was", 1, [&] { return before(kA, 1); }, FALSE, 0, false, kDefaultA, kDefaultB},
        {"outside every toolbar", 3, [&] { return onPane; }, FALSE, 0, false, {1, 2, 0}, kDefaultB},
        {"copied outside", 3, [&] { return onPane; }, TRUE, 0, false, kDefaultA, kDefaultB},
        {"copied onto the other toolbar", 0, [&] { return before(kB, 2); }, TRUE, 0, false, kDefaultA, {4, 5, 1}},
        {"onto the window that takes no drops", 0, [&] { return onSheet; }, FALSE, 0, true, kDefaultA, kDefaultB},
        {"out of a toolbar that keeps its buttons", 1, [&] { return before(kB, 0); }, FALSE,
         SECCustomToolBar::kNoDragOut, false, kDefaultA, kDefaultB},
        {"onto a group's toolbar, which takes none", 1, [&] { return onGroup; }, FALSE, 0, false, {1, 0, 3},
         kDefaultB},
    };
    for (const CCase& c : cases) {
        // Undoes the previous case, so the cases do not depend on their order.
        m.ResetAllToolBars();
        m.SetNoDropWnd(c.noDropSheet ? other : nullptr);
        CProbeToolBar* a = frame->ToolBar(kA);
        a->m_dwToolBarFlags = c.flags;
        // The call returns TRUE in every case here, also when the button stays put, so only the
        // button lists tell the outcomes apart.
        EXPECT_TRUE(a->DropDraggedButton(c.index, c.where(), c.copy)) << c.name;
        EXPECT_EQ(frame->Buttons(kA), c.a) << c.name;
        EXPECT_EQ(frame->Buttons(kB), c.b) << c.name;
        EXPECT_EQ(group->GetButtonIDs(), std::vector<UINT>{9}) << c.name;
        a->m_dwToolBarFlags = 0;
    }
    // The manager is made to forget the sheet before its window is destroyed.
    m.SetNoDropWnd(nullptr);
    other->DestroyWindow();
    frame->DestroyWindow();
}

TEST_F(ToolBars, ButtonsPersistWithTheDockStateAndResetToTheDefaults) {
    CProbeFrame* first = MakeFrame();
    EXPECT_FALSE(first->manager.LoadState(m_user, L"Desk")) << "nothing saved yet";
    first->manager.SetDefaultDockState();
    // Leaves A as {2, 0, 3}; the next line puts command 7 between B's two buttons. Both lists now
    // differ from the defaults, so a load that merely rebuilt the defaults would be noticed.
    first->ToolBar(kA)->RemoveButton(0);
    first->ToolBar(kB)->AddButton(1, 7);
    ASSERT_TRUE(first->manager.SaveState(m_user, L"Desk"));
    std::string stored;
    // A separate program reads the stored rows, so an error shared by the saving and the loading
    // code cannot hide. Sorting by key name, then by value id, keeps the output stable.
    ASSERT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() +
                             "' \"SELECT v.name, v.data FROM vals v JOIN keys k ON v.key = k.id WHERE k.name LIKE "
                             "'Desk-Bar%' AND v.name IN ('Title', 'Buttons') ORDER BY k.name, v.id\"",
                         &stored),
              0)
        << "sqlite3 (Debian package sqlite3) is needed";
    EXPECT_EQ(stored, "Title|Standard\nButtons|2,0,3\nTitle|Viewing\nButtons|4,7,5\nTitle|Hidden\nButtons|6\n"
                      "Title|Floating\nButtons|6\n");
    // The places must be taken before the frame and its toolbars are destroyed.
    std::map<UINT, CRect> places;
    for (UINT id : {kA, kB}) places[id] = ScreenRect(first->ToolBar(id));
    first->DestroyWindow();

    // A frame that has no toolbars yet gets them back, with their buttons, titles and places.
    CProbeFrame* second = MakeFrame();
    ASSERT_TRUE(second->manager.LoadState(m_user, L"Desk"));
    EXPECT_EQ(second->Buttons(kA), (std::vector<UINT>{2, 0, 3}));
    EXPECT_EQ(second->Buttons(kB), (std::vector<UINT>{4, 7, 5}));
    for (UINT id : {kA, kB}) EXPECT_EQ(ScreenRect(second->ToolBar(id)), places[id]) << id;
    CString title;
    second->ToolBar(kB)->GetWindowText(title);
    EXPECT_EQ(title, CString(L"Viewing"));
    EXPECT_FALSE(second->ToolBar(kHidden)->IsWindowVisible());
    EXPECT_TRUE(second->FindBarInfo(kFloating)->m_bFloating);

    // Reset: the defaults again, also for a toolbar that was closed for good.
    second->ToolBar(kB)->DestroyWindow();
    ASSERT_EQ(second->ToolBar(kB), nullptr);
    second->manager.ResetAllToolBars();
    EXPECT_EQ(second->Buttons(kA), kDefaultA);
    EXPECT_EQ(second->Buttons(kB), kDefaultB);
    EXPECT_FALSE(second->manager.ResetToolBar(12345)) << "no such toolbar defined";
    second->DestroyWindow();

    // A damaged button list keeps what reads as command ids.
    HKEY bar = nullptr;
    ASSERT_EQ(NPlat::RegOpenKeyEx(m_user, L"Desk-Bar0", KEY_ALL_ACCESS, &bar), ERROR_SUCCESS);
    // Only 7 and 8 read as command ids. The letter and the lone dash are no numbers, 99999999999
    // is too large for a 32-bit id, and the empty entry is dropped instead of being read as 0,
    // which would add a separator.
    ASSERT_TRUE(NUi::WriteProfileString(bar, L"Buttons", L"7,x,99999999999,,8,-"));
    NPlat::RegCloseKey(bar);
    CProbeFrame* third = MakeFrame();
    ASSERT_TRUE(third->manager.LoadState(m_user, L"Desk"));
    EXPECT_EQ(third->Buttons(kA), (std::vector<UINT>{7, 8}));
    third->DestroyWindow();
}

TEST_F(ToolBars, AWindowButtonIsAControlOfItsToolbarWhoseNotificationsReachTheOwner) {
    // Ties a command id to the button class to create for it. The low word of MAKELONG is the
    // control's width, 150, and the empty entry ends the table.
    const SECBtnMapEntry map[] = {
        {&SECComboBtn::classSECComboBtn, kZoom, SEC_TBBS_WINDOW, {kZoom, CBS_DROPDOWNLIST, MAKELONG(150, 200), 0}},
        {},
    };
    CProbeFrame* frame = MakeFrame(map);
    frame->manager.SetDefaultDockState();
    CProbeToolBar* b = frame->ToolBar(kB);
    b->AddButton(1, kZoom);
    auto* combo = dynamic_cast<SECComboBtn*>(b->GetBtn(1));
    // The cast gives null if the manager made a plain button, in which case the checks below would
    // have no control to look at.
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetType(), SECStdBtn::BtnCombo);
    // The combo is a button of the bar and a child window at once, with its command id as the
    // control id. Its window must cover exactly the rectangle the layout gave the button.
    ASSERT_EQ(b->GetDlgItem(static_cast<int>(kZoom)), static_cast<CWnd*>(combo));
    CRect placed = ScreenRect(combo);
    b->ScreenToClient(&placed);
    EXPECT_EQ(placed, combo->GetRect());
    EXPECT_EQ(placed.Width(), 150);
    EXPECT_EQ(b->GetBtn(2)->GetRect().left, placed.right) << "the next button follows the control";
    // The box's notification goes to the frame, as its command.
    frame->commands.clear();
    b->SendMessage(WM_COMMAND, MAKEWPARAM(kZoom, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
    // Comparing the whole list also shows that the notification arrives once and not twice.
    EXPECT_EQ(frame->commands, (std::vector<std::pair<UINT, int>>{{kZoom, CBN_SELCHANGE}}));
    // Removed, the button takes its control with it.
    b->RemoveButton(1);
    EXPECT_EQ(b->GetDlgItem(static_cast<int>(kZoom)), nullptr);
    frame->DestroyWindow();
}

class CToolApp : public CWinApp {
public:
    CToolApp() : CWinApp(L"Lumivue Toolbar Test") {}
};

// Runs what is posted to it: input that a toolkit hands over in one turn of the loop.
class CBatchWnd : public CSelfDeletingWnd {
public:
    std::function<void()> batch;

protected:
    // The whole batch runs inside one message handler, so no loop gets a turn between its inputs.
    // With no batch set, the message goes on to the base class.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_APP && batch) {
            batch();
            return 0;
        }
        return CSelfDeletingWnd::WindowProc(message, wParam, lParam);
    }
};

void Input(CWnd* wnd, UINT message, WPARAM wParam, CPoint client) {
    MSG msg{};
    msg.hwnd = wnd->m_hWnd;
    msg.message = message;
    msg.wParam = wParam;
    // Each coordinate is cut to 16 bits, as mouse messages carry them, and a negative one keeps
    // its bits: -5 becomes 0xFFFB. Key messages pass an empty point, which makes lParam 0.
    msg.lParam = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
    NUi::DeliverInput(msg);
}

TEST_F(ToolBars, ADragEndsAtItsReleaseOrCancelAndWhatFollowsInTheSameTurnIsTheBarsAgain) {
    CToolApp app;
    CProbeFrame* frame = MakeFrame();
    app.m_pMainWnd = frame;
    bool alt = false;
    // The query refers to the local flag, so the old query must be put back before the test
    // returns.
    NUi::KeyStateQuery oldQuery = NUi::SetKeyStateQuery([&alt](int vk) { return alt && vk == VK_MENU; });
    auto* batcher = new CBatchWnd;
    ASSERT_TRUE(batcher->CreateEx(0, WC_WND, L"Batch", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    CPoint pane(400, 400);
    struct CCase {
        const char* name;
        int dragged;                                          // index in toolbar A, pressed with Alt
        std::function<void(CProbeToolBar*, CPoint)> rest; // (toolbar, the pane in its client coordinates)
        std::vector<UINT> a;
        std::vector<std::pair<UINT, int>> commands;
    };
    const auto middle = [](CProbeToolBar* t, int index) { return t->GetBtn(index)->GetRect().CenterPoint(); };
    // After a cancel, the late release must neither drop the button nor count as a click. Alt is
    // then let go, so the next press is an ordinary click and not a new drag. In the last case the
    // second press comes as a double-click message and must still send its command, hence two
    // entries for command 2.
    const std::vector<CCase> cases = {
        {"released on the pane, then a move back over the bar", 3,
         [&](CProbeToolBar* t, CPoint p) {
             Input(t, WM_MOUSEMOVE, MK_LBUTTON, p);
             Input(t, WM_LBUTTONUP, 0, p);
             Input(t, WM_MOUSEMOVE, 0, middle(t, 3));
         },
         {1, 2, 0},
         {}},
        {"cancelled by Escape, then a click on a button", 3,
         [&](CProbeToolBar* t, CPoint p) {
             Input(t, WM_MOUSEMOVE, MK_LBUTTON, p);
             Input(t, WM_KEYDOWN, VK_ESCAPE, CPoint());
             Input(t, WM_LBUTTONUP, 0, p);
             alt = false;
             Input(t, WM_LBUTTONDOWN, MK_LBUTTON, middle(t, 0));
             Input(t, WM_LBUTTONUP, 0, middle(t, 0));
         },
         kDefaultA,
         {{1, BN_CLICKED}}},
        {"cancelled by the right button, then a double click on a button", 3,
         [&](CProbeToolBar* t, CPoint p) {
             Input(t, WM_MOUSEMOVE, MK_LBUTTON, p);
             Input(t, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, p);
             Input(t, WM_LBUTTONUP, 0, p);
             alt = false;
             for (UINT press : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
                 Input(t, press, MK_LBUTTON, middle(t, 1));
                 Input(t, WM_LBUTTONUP, 0, middle(t, 1));
             }
         },
         kDefaultA,
         {{2, BN_CLICKED}, {2, BN_CLICKED}}},
    };
    for (const CCase& c : cases) {
        // Makes the toolbars in the first case and adds nothing in later ones; the reset then
        // restores their buttons.
        frame->manager.SetDefaultDockState();
        frame->manager.ResetAllToolBars();
        CProbeToolBar* a = frame->ToolBar(kA);
        ASSERT_NE(a, nullptr);
        // The point goes from the frame's client area to the screen and on to the toolbar's client
        // area, because input for a captured drag is given relative to the toolbar.
        CPoint p = pane;
        frame->ClientToScreen(&p);
        a->ScreenToClient(&p);
        // The batch holds references to this iteration's locals, so it must run before the
        // iteration ends.
        batcher->batch = [&] { c.rest(a, p); };
        // Posted before the press, because the press does not return until the drag is over. The
        // message waits in the queue until the drag's own loop fetches it.
        batcher->PostMessage(WM_APP);
        frame->commands.clear();
        alt = true;
        Input(a, WM_LBUTTONDOWN, MK_LBUTTON, middle(a, c.dragged)); // the drag's loop runs the batch
        // Whatever is still queued is handled next, with Alt up, so the checks see the final state
        // and the next case starts with an empty queue.
        alt = false;
        while (app.GetMessagePump().PeekMessage(app)) app.PumpMessage();
        EXPECT_EQ(frame->Buttons(kA), c.a) << c.name;
        EXPECT_EQ(frame->commands, c.commands) << c.name;
    }
    NUi::SetKeyStateQuery(std::move(oldQuery));
    batcher->DestroyWindow();
    frame->DestroyWindow();
}

// A frame that answers its buttons' tips with their command ids, as the desktop frame answers with names.
class CTipProbeFrame : public CProbeFrame {
public:
    // Answers a tip request with the id of the button that asks. The header is the first member of
    // the larger structure, which is why the code can be read before the full cast.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            const std::wstring text = L"Command " + std::to_wstring(info->hdr.idFrom);
            std::copy(text.begin(), text.end(), info->szText);
            info->szText[text.size()] = L'\0';
            // Points into the structure itself, since the local string is gone once the handler
            // returns.
            info->lpszText = info->szText;
            return 0;
        }
        return CProbeFrame::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ToolBars, AButtonsTipIsItsFramesAnswerForItsCommandDockedOrFloating) {
    // MakeFrame creates a plain CProbeFrame, so the toolbars needed here are defined again on the
    // frame that answers tips.
    auto* frame = new CTipProbeFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"Tips", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 800)));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    SECToolBarManager& m = frame->manager;
    m.DefineDefaultToolBar(kA, L"Standard", 4, kDefaultA.data(), CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP);
    const UINT one[] = {6};
    m.DefineDefaultToolBar(kFloating, L"Floating", 1, one, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_LEFT, 0, FALSE);
    m.SetDefaultDockState();
    const auto middle = [&](UINT bar, int index) {
        CPoint p = frame->ToolBar(bar)->GetBtn(index)->GetRect().CenterPoint();
        frame->ToolBar(bar)->ClientToScreen(&p);
        return p;
    };
    const auto place = [&](UINT bar, int index) {
        CRect r = frame->ToolBar(bar)->GetBtn(index)->GetRect();
        frame->ToolBar(bar)->ClientToScreen(&r);
        return r;
    };
    // A is the only bar docked at the top here and fills its row, so its right end lies well past
    // its last button.
    const CRect beyond = ScreenRect(frame->ToolBar(kA));
    const struct {
        UINT bar;
        CPoint at;
        const wchar_t* text; // null: no tip
        CRect area;
    } cases[] = {
        {kA, middle(kA, 0), L"Command 1", place(kA, 0)},
        {kA, middle(kA, 3), L"Command 3", place(kA, 3)},
        {kA, middle(kA, 2), nullptr, CRect()}, // a separator
        {kA, CPoint(beyond.right - 2, beyond.CenterPoint().y), nullptr, CRect()}, // past the buttons
        {kFloating, middle(kFloating, 0), L"Command 6", place(kFloating, 0)}, // its frame still answers
    };
    for (const auto& c : cases) {
        CString text;
        CRect area;
        const bool found = NUi::FindHoverTip(frame->ToolBar(c.bar), c.at, &text, &area);
        EXPECT_EQ(found, c.text != nullptr) << c.at.x << "," << c.at.y;
        // Without a tip there is no text or area to compare.
        if (!c.text || !found) continue;
        EXPECT_EQ(text, CString(c.text));
        EXPECT_EQ(area, c.area);
    }
    // With tips switched off in the manager no button has one.
    m.EnableToolTips(FALSE);
    // The same point gave a tip above, so only the switch can have removed it.
    EXPECT_FALSE(NUi::FindHoverTip(frame->ToolBar(kA), middle(kA, 0), nullptr, nullptr));
    frame->DestroyWindow();
}

} // namespace ui_toolbar_test
