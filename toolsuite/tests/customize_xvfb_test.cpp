// The customise command's toolbar page over a viewer desktop spread over
// the two RandR monitors of xvfb_monitors.sh as one monitor group: a
// button dragged by xdotool between two toolbars while the page is active
// stays there (in both windows) while the working area takes no input;
// Cancel gives both windows the opening layout back; save as default
// (administrators) makes the stored layouts the machine's; restore
// defaults deletes the user's "DockedWindows" of the application, shows
// 30735 and keeps the layout in use from being written back; check boxes
// and large buttons act on both windows; the page matches its committed
// picture; a new toolbar's name typed 129 characters long becomes 128;
// Cancel also gives back the look, the sizes and a renamed toolbar's title.
#include "viewerdesk.h"

#include "toolsuite/commands/commoncommandhandler.h"
#include "toolsuite/prefs/customizedialog.h"
#include "toolsuite/prefs/dlgsecnewtoolbar.h"
#include "toolsuite/prefs/toolbarspropertypage.h"

#include "basecraft/security.h"
#include "paneforge/framework/monitorwnd.h"
#include "platform/registry.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/toolbarmgr.h"
#include "qt_dialog_driver.h"
#include "qt_dialog_fixture.h"
#include "shots.h"
#include "testsupport/shotcompare.h"
#include "widgetry/messagebox.h"

#include <QTimer>

#include <algorithm>

namespace {

using NTest::Xdo;

// The two toolbar ids are defined by the tests themselves and looked up again through Bar in
// either window, so they have to be the same in both windows.
constexpr UINT kAlpha = 59401;
constexpr UINT kBeta = 59402;
// Each list has three ids, the count OpenDesk passes to DefineDefaultToolBar next to the list's
// data pointer; a longer or shorter list needs that 3 changed too. The order matters, because the
// tests compare whole button lists and not sets.
const std::vector<UINT> kAlphaButtons = {10021, 10023, 10024};
const std::vector<UINT> kBetaButtons = {10025, 10026, 10027};

// Gives "x y" with a space between, the two arguments xdotool's mousemove takes, so the result can
// be joined straight into a command.
std::string At(CPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

class CustomizeOnX : public NTest::CToolSuiteDeskTest {
protected:
    // A fatal failure in the base's SetUp returns from the base alone, so it is asked for here
    // before anything is set up on top of a half-made fixture.
    void SetUp() override {
        NTest::CToolSuiteDeskTest::SetUp();
        if (HasFatalFailure()) return;
        // LEFT and RIGHT, one group.
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        // The layout "1 2" has to be stored before this call; the two asserts after it check that
        // it came out as two monitors in a single group, which the checks that one window follows
        // the other rest on.
        Reset();
        ASSERT_EQ(CCtlMonitorSystem::Instance()->GetMonitorCount(), 2);
        ASSERT_EQ(CCtlMonitorSystem::Instance()->GetMonitorGroupCount(), 1);
    }
    // The steps capture locals of the test body by reference, and those are gone by now, so the
    // timer must not tick once more while the base closes the desktop.
    void TearDown() override {
        m_timer.stop();
        NTest::CToolSuiteDeskTest::TearDown();
    }
    // The desktop on both monitors, each window with the toolbars Alpha and Beta in rows of their own.
    void OpenDesk() {
        // The fixture's desktop names no group: its monitors by number, both.
        CGKey deskKey;
        ASSERT_TRUE(deskKey.OpenApp(L"Desk", true));
        // Stored before NewDesk, as the desktop takes its monitors from here when it is made; the
        // count of two windows right after confirms it.
        deskKey.SetTagCString(L"Monitor ID(s)", L"1 2");
        ASSERT_NO_FATAL_FAILURE(NewDesk());
        ASSERT_EQ(m_desk->GetDeskTopWndCount(), 2);
        // Each window has a control bar manager of its own, so both toolbars are defined once per
        // window. Without this the second window would have nothing to follow the first with.
        for (int i = 0; i < 2; ++i) {
            auto* wnd = dynamic_cast<CLVDeskTopWnd*>(m_desk->GetDeskTopWnd(i));
            ASSERT_NE(wnd, nullptr);
            ASSERT_NE(wnd->GetSavedDockState(), nullptr) << "the window loaded its layout";
            wnd->DefineDefaultToolBar(kAlpha, L"Alpha", 3, kAlphaButtons.data(), CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, 0,
                                      TRUE, TRUE);
            wnd->DefineDefaultToolBar(kBeta, L"Beta", 3, kBetaButtons.data(), CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP, 0,
                                      TRUE, TRUE);
            // Comes after both definitions, so that the default state holds Alpha as well as Beta,
            // and before the layout is calculated from it.
            wnd->GetControlBarManager()->SetDefaultDockState();
            wnd->RecalcLayout();
        }
        // The toolbars become visible while events are handled, so the wait pumps until all four
        // (two in each window) exist and are visible. Later steps take screen positions from them,
        // which mean nothing before that.
        ASSERT_TRUE(Pump([&] {
            for (int i = 0; i < 2; ++i)
                for (UINT id : {kAlpha, kBeta})
                    if (!Bar(i, id) || !Bar(i, id)->IsWindowVisible()) return false;
            return true;
        })) << "the toolbars never showed";
        // The windows on different monitors.
        CRect left, right;
        // Window 0 must begin left of x = 1280 and window 1 at or beyond it. The tests drag in
        // window 0 and expect window 1 to follow, so two windows on one monitor would cover each
        // other and spoil the mouse positions.
        Wnd(0)->GetWindowRect(&left);
        Wnd(1)->GetWindowRect(&right);
        ASSERT_LT(left.left, 1280);
        ASSERT_GE(right.left, 1280);
    }
    CUIDeskTopWnd* Wnd(int i) const { return m_desk->GetDeskTopWnd(i); }
    // Gives null for an id the window's manager does not know. Buttons and Shown allow for that;
    // ButtonMiddle and WindowHeight use the result at once and need a toolbar that exists.
    SECCustomToolBar* Bar(int window, UINT id) const {
        return Wnd(window)->GetControlBarManager()->ToolBarFromID(id);
    }
    // The ids from left to right in their present order. A missing toolbar and one without buttons
    // both give an empty list, so a test that a toolbar is gone asks Bar for null instead.
    std::vector<UINT> Buttons(int window, UINT id) const {
        SECCustomToolBar* bar = Bar(window, id);
        return bar ? bar->GetButtonIDs() : std::vector<UINT>{};
    }
    // Takes the flag from the toolbar's own bar information and not from the window; a missing
    // toolbar or a failed query counts as not shown.
    bool Shown(int window, UINT id) const {
        SECControlBarInfo info;
        SECCustomToolBar* bar = Bar(window, id);
        return bar && bar->GetBarInfo(&info) && info.m_bVisible;
    }
    // The button's rectangle is in the toolbar's client coordinates, while xdotool moves the
    // pointer in screen coordinates, hence the conversion. The toolbar and the button index must
    // exist.
    CPoint ButtonMiddle(int window, UINT id, int index) const {
        SECCustomToolBar* bar = Bar(window, id);
        CPoint p = bar->GetBtn(index)->GetRect().CenterPoint();
        bar->ClientToScreen(&p);
        return p;
    }
    int WindowHeight(int window, UINT id) const {
        CRect r;
        Bar(window, id)->GetWindowRect(&r);
        return r.Height();
    }
    // Finds the running sheet by its type among the top-level windows, and gives null before it
    // shows and after it has closed. Steps that use the result unchecked run between those two
    // moments.
    static CCustomizeDialog* Sheet() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (auto* sheet = dynamic_cast<CCustomizeDialog*>(w); sheet && sheet->IsWindowVisible()) return sheet;
        return nullptr;
    }
    // The toolbar page, once it is shown in the running sheet.
    static CToolBarsPropertyPage* Page() {
        // The page object can be there before its window is, so the handle is tested before the
        // visibility. Null tells a step to return false and try again at the next tick.
        CCustomizeDialog* sheet = Sheet();
        auto* page = sheet ? dynamic_cast<CToolBarsPropertyPage*>(sheet->GetPage(0)) : nullptr;
        return page && page->GetSafeHwnd() && page->IsWindowVisible() ? page : nullptr;
    }
    // Sends, so the page has handled the press when this returns and its effect can be checked on
    // the next line. Buttons that open a dialog or a box are posted instead: a sent message would
    // return only after that dialog closed, while the step that answers it cannot start before the
    // present one returns.
    static void Press(CWnd* page, UINT id) { page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // A control that does not exist counts as disabled too.
    static bool Enabled(CWnd* page, UINT id) {
        CWnd* control = page->GetDlgItem(static_cast<int>(id));
        return control && control->IsWindowEnabled();
    }
    // The visible message box: its longest text, answered with the button; empty while none shows.
    static std::string AnswerBox(UINT answer) {
        // Takes the first visible box it finds, and at most one per call.
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            auto* box = dynamic_cast<CUIMessageBox*>(w);
            if (!box || !box->IsWindowVisible()) continue;
            std::string text;
            // The children hold the button captions as well as the message; the longest text is
            // taken as the message, which tells them apart without knowing any control id.
            for (CWnd* child = box->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
                const std::string t = NTest::WindowText(child);
                if (t.size() > text.size()) text = t;
            }
            // Posted, so the box closes after the calling step has returned and been counted.
            box->PostMessage(WM_COMMAND, answer);
            return text;
        }
        return {};
    }
    // The string resource in the form AnswerBox returns, so a box's text can be compared with its
    // resource without writing the wording into a test.
    static std::string Text(UINT id) {
        CString text;
        NUi::LoadStringW(id, &text);
        return text.ToUtf8();
    }
    // Runs the steps, one at each tick of a timer, while the customise
    // command's modal loop runs; a step returns true when done. The
    // command's answer comes when the sheet closed.
    void RunCustomize(std::vector<std::function<bool()>> steps) {
        // A step that returns false runs again from its first line at the next tick, so a step
        // must do its waiting before it does anything that may not happen twice.
        m_step = 0;
        // Removes the connection of an earlier run on the same timer; otherwise its steps would be
        // called as well, with references to locals that may be gone.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, steps] {
            // One step at most per tick, even if the next one could go on at once. The 30 ms
            // between them let the sheet handle the messages the last step posted.
            if (m_step < steps.size() && steps[m_step]()) ++m_step;
            if (m_step >= steps.size()) m_timer.stop();
        });
        m_timer.start(30);
        // Does not return until the sheet has closed, and all steps run inside this call. A box
        // the command shows after OK is still within it, which is why a last step can answer it.
        CCommonCommandHandler::Instance()->OnCmdMsg(30121, 0, nullptr, nullptr);
        m_timer.stop();
        // Fewer steps than given means the sheet closed early or a step never got its turn.
        // Without this check the expectations inside the skipped steps would be passed over in
        // silence.
        EXPECT_EQ(m_step, steps.size()) << "the sheet closed at step " << m_step;
    }
    // The number of sub-keys of the application's stored layouts in the root's store (sqlite3).
    static std::string StoredLayouts(HKEY root) {
        std::string out;
        // Joins each key with its parent and counts those whose parent bears the application's
        // name and itself lies under a key named DockedWindows. The store is opened read-only, and
        // an error of sqlite3 lands in the output, where the expectation shows it.
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(root).ToUtf8() +
                                 "' \"SELECT count(*) FROM keys c JOIN keys a ON c.parent = a.id WHERE a.name = '" +
                                 CString(AfxGetApp()->GetAppName()).ToUtf8() + "' AND a.parent IN (SELECT id FROM keys "
                                 "WHERE name = 'DockedWindows')\" 2>&1",
                             &out),
                  0)
            << out;
        // The count stays text without its line end, so callers compare with "0" and not with a
        // number.
        return out.substr(0, out.find('\n'));
    }
    // Closing is what makes the desktop write its layouts, so the tests read the store again after
    // this. Both pointers to the desktop are cleared, since it is gone afterwards.
    void CloseDesk() {
        NTest::CloseDeskTopAnsweringOk(m_desk);
        m_desk = nullptr;
        m_host.SetActiveDeskTop(nullptr);
        // A condition that is never true makes Pump run the event loop for the whole time given,
        // here 0.2 seconds.
        Pump([] { return false; }, 0.2);
    }

    QTimer m_timer;
    // Index of the step to run next; equal to the number of steps once all are done.
    std::size_t m_step = 0;
};

TEST_F(CustomizeOnX, ADraggedButtonStaysWhileTheWorkingAreaIsLockedAndCancelRestoresBothWindows) {
    ASSERT_NO_FATAL_FAILURE(OpenDesk());
    CWnd* area = nullptr;
    // Of the window's visible children that are no control bars, the last one found is taken as
    // the working area.
    for (CWnd* child = Wnd(0)->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (!dynamic_cast<CControlBar*>(child) && child->IsWindowVisible()) area = child;
    ASSERT_NE(area, nullptr) << "the window's working area";
    // The drag takes the first button, 10021, out of Alpha and drops it before Beta's second, so
    // it lands between 10025 and 10026. Both the lists and their order must match.
    const std::vector<UINT> movedAlpha = {10023, 10024};
    const std::vector<UINT> movedBeta = {10025, 10021, 10026, 10027};
    bool locked = false, monitorTakesInput = false, sheetTakesInput = false;
    // Counts the waiting ticks of the next two steps together. If the button never arrives, the
    // second step gives up at 301, and the third waits through 302 to 319 and checks at 320. The
    // expectations then fail, where an endless wait would leave the sheet open for good.
    int settled = 0;
    RunCustomize({
        [&] {
            CToolBarsPropertyPage* page = Page();
            if (!page) return false;
            auto* monitor = dynamic_cast<CUIMonitorWnd*>(Wnd(0)->GetParent());
            // Kept in variables and checked after the sheet has closed, beside the checks that all
            // windows take input again.
            monitorTakesInput = monitor && monitor->IsWindowEnabled();
            sheetTakesInput = Sheet()->IsWindowEnabled() != FALSE;
            locked = !area->IsWindowEnabled();
            EXPECT_TRUE(Wnd(0)->GetControlBarManager()->InConfigMode());
            // A plain press drags while the page is active.
            const CPoint from = ButtonMiddle(0, kAlpha, 0);
            CRect target = Bar(0, kBeta)->GetBtn(1)->GetRect();
            Bar(0, kBeta)->ClientToScreen(&target);
            // One xdotool call makes the whole drag: press on Alpha's first button, a first move
            // of 6 pixels each way, then two moves just inside the left edge of Beta's second
            // button, one pixel apart, and the release. The left edge matters, since it puts the
            // button before 10026 and not after it.
            EXPECT_TRUE(Xdo("mousemove --sync " + At(from) + " mousedown 1 mousemove " + At(CPoint(from.x + 6, from.y + 6)) +
                            " mousemove " + At(CPoint(target.left + 2, target.CenterPoint().y)) +
                            " mousemove " + At(CPoint(target.left + 3, target.CenterPoint().y)) + " mouseup 1"));
            return true;
        },
        [&] { return Buttons(0, kBeta).size() == 4 || ++settled > 300; },
        [&] {
            // It stays, and the other window of the group follows.
            if (++settled < 320 && Buttons(1, kBeta) != movedBeta) return false;
            EXPECT_EQ(Buttons(0, kAlpha), movedAlpha);
            EXPECT_EQ(Buttons(0, kBeta), movedBeta);
            EXPECT_EQ(Buttons(1, kAlpha), movedAlpha);
            EXPECT_EQ(Buttons(1, kBeta), movedBeta);
            EXPECT_FALSE(area->IsWindowEnabled()) << "the working area stays locked after the drag";
            // Posted and not sent, so this step is counted as done before the sheet goes and
            // RunCustomize compares the numbers.
            Sheet()->PostMessage(WM_COMMAND, IDCANCEL);
            return true;
        },
    });
    EXPECT_TRUE(monitorTakesInput) << "the monitor window takes input beside the sheet";
    EXPECT_TRUE(sheetTakesInput);
    EXPECT_TRUE(locked) << "the working area takes no input while the page is active";
    Pump([] { return false; }, 0.3);
    // Window 1 is checked too: it changed by following the drag, so it has to be put back just as
    // window 0 is.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Buttons(i, kAlpha), kAlphaButtons) << "Cancel gives the opening layout back";
        EXPECT_EQ(Buttons(i, kBeta), kBetaButtons);
    }
    EXPECT_TRUE(area->IsWindowEnabled()) << "the working area takes input again";
    EXPECT_TRUE(Wnd(0)->IsWindowEnabled());
    EXPECT_TRUE(Wnd(0)->GetParent()->IsWindowEnabled()) << "the monitor window takes input again";
    EXPECT_FALSE(Wnd(0)->GetControlBarManager()->InConfigMode());
}

TEST_F(CustomizeOnX, CheckBoxesAndLargeButtonsHoldForBothWindowsAndANewToolbarsNameStopsAt128) {
    ASSERT_NO_FATAL_FAILURE(OpenDesk());
    // One more than the 128 of kMaxName, so the last character is the one that must be refused.
    const std::string typed(129, 'n');
    const std::string grab = m_dir / "customize_toolbars.png";
    int grabs = 0;
    std::vector<UINT> listed;
    CString title;
    RunCustomize({
        [&] {
            CToolBarsPropertyPage* page = Page();
            if (!page) return false;
            // Read before anything changes. The rows are Alpha at 0 and Beta at 1, which the row
            // numbers below depend on.
            listed = page->ListedToolBars();
            CCheckListBox& list = page->GetToolBarList();
            // Beta's box unchecked as a click does it.
            list.SetCheck(1, BST_UNCHECKED);
            // SetCheck changes the box without telling the page, so the notification a click would
            // bring is sent by hand after each change. Without it the toolbars would stay as they
            // were.
            page->SendMessage(WM_COMMAND, MAKEWPARAM(SECToolBarsPage::IDC_TOOLBAR_LIST, CLBN_CHKCHANGE),
                              reinterpret_cast<LPARAM>(list.m_hWnd));
            EXPECT_FALSE(Shown(0, kBeta));
            EXPECT_FALSE(Shown(1, kBeta)) << "the other window of the group follows";
            EXPECT_TRUE(Shown(1, kAlpha));
            // Alpha emptied, then checked again after a hide: its default buttons come back.
            while (Bar(0, kAlpha)->GetBtnCount() > 0) Bar(0, kAlpha)->RemoveButton(0);
            // The hide in between is needed: Alpha is still checked after its buttons are removed,
            // and the page acts on a change of the box.
            list.SetCheck(0, BST_UNCHECKED);
            page->SendMessage(WM_COMMAND, MAKEWPARAM(SECToolBarsPage::IDC_TOOLBAR_LIST, CLBN_CHKCHANGE),
                              reinterpret_cast<LPARAM>(list.m_hWnd));
            list.SetCheck(0, BST_CHECKED);
            page->SendMessage(WM_COMMAND, MAKEWPARAM(SECToolBarsPage::IDC_TOOLBAR_LIST, CLBN_CHKCHANGE),
                              reinterpret_cast<LPARAM>(list.m_hWnd));
            EXPECT_EQ(Buttons(0, kAlpha), kAlphaButtons);
            EXPECT_EQ(Buttons(1, kAlpha), kAlphaButtons);
            // Out of the way, and nothing hovered (no --sync: the pointer may be there already).
            EXPECT_TRUE(Xdo("mousemove 3000 1100"));
            return true;
        },
        [&] {
            // The page as it shows: Beta's box cleared, save as default offered to the administrator.
            CRect r;
            Page()->GetWindowRect(&r);
            // A grab that is not ready is tried again at the next tick, 49 times at most; the 50th
            // failure goes on to the comparison, which then reports it.
            if (!NTest::GrabAgain(r, grab) && ++grabs < 50) return false;
            const std::string reference = std::string(LV_TOOLSUITE_TESTS) + "/shots/customize_toolbars.png";
            // When references are being updated the grab becomes the reference first, and the
            // comparison below then runs against the new picture.
            if (NToolSuiteTest::UpdatingReferences()) {
                EXPECT_EQ(NTest::Run("cp '" + grab + "' '" + reference + "'"), 0);
            }
            EXPECT_TRUE(NTest::ShotWithin(grab, reference, 20)) << grab;
            // Large buttons hold for both windows.
            const int before = WindowHeight(0, kAlpha);
            // Sets the box without a click's message; the press after it makes the page read the
            // new state.
            Page()->CheckDlgButton(static_cast<int>(SECToolBarsPage::IDC_TOOLBAR_LARGEBTNS), BST_CHECKED);
            Press(Page(), SECToolBarsPage::IDC_TOOLBAR_LARGEBTNS);
            for (int i = 0; i < 2; ++i) {
                EXPECT_TRUE(Wnd(i)->GetControlBarManager()->LargeBtnsEnabled()) << i;
                EXPECT_GT(WindowHeight(i, kAlpha), before) << i;
            }
            Page()->PostMessage(WM_COMMAND, MAKEWPARAM(SECToolBarsPage::IDC_TOOLBAR_NEW, BN_CLICKED), 0);
            return true;
        },
        [&] {
            CDialog* dialog = NTest::ShownDialog(CDlgSecNewToolBar::kTemplateId);
            CWnd* edit = dialog ? dialog->GetDlgItem(static_cast<int>(CDlgSecNewToolBar::IDC_NAME)) : nullptr;
            if (!edit) return false;
            EXPECT_FALSE(dialog->GetDlgItem(IDOK)->IsWindowEnabled()) << "an empty name";
            CRect r;
            edit->GetWindowRect(&r);
            // xdotool types into whatever has the focus, so the field is clicked first and the
            // next step waits until the focus is there.
            EXPECT_TRUE(Xdo("mousemove --sync " + At(r.CenterPoint()) + " click 1"));
            return true;
        },
        [&] {
            CDialog* dialog = NTest::ShownDialog(CDlgSecNewToolBar::kTemplateId);
            CWnd* edit = dialog->GetDlgItem(static_cast<int>(CDlgSecNewToolBar::IDC_NAME));
            CWnd* focus = CWnd::GetFocus();
            // The handles are compared, not the CWnd pointers, as two objects may stand for one
            // window.
            if (!focus || focus->m_hWnd != edit->m_hWnd) return false;
            EXPECT_TRUE(Xdo("type --delay 2 " + typed));
            return true;
        },
        [&] {
            CDialog* dialog = NTest::ShownDialog(CDlgSecNewToolBar::kTemplateId);
            CString text;
            dialog->GetDlgItem(static_cast<int>(CDlgSecNewToolBar::IDC_NAME))->GetWindowText(text);
            // The keys arrive one by one through the display, so the text is read at each tick
            // until it is 128 long; a field without the limit would go on to 129.
            if (text.GetLength() < CDlgSecNewToolBar::kMaxName) return false;
            EXPECT_EQ(text.GetLength(), CDlgSecNewToolBar::kMaxName);
            EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
            dialog->PostMessage(WM_COMMAND, IDOK);
            return true;
        },
        [&] {
            CToolBarsPropertyPage* page = Page();
            // Waits until the name dialog is gone, since the toolbar is made after its OK.
            if (!page || NTest::ShownDialog(CDlgSecNewToolBar::kTemplateId)) return false;
            SECCustomToolBar* made = Bar(0, SECToolBarManager::kFirstUserToolBarId);
            EXPECT_NE(made, nullptr) << "the user toolbar";
            if (made) made->GetWindowText(title);
            EXPECT_TRUE(Shown(0, SECToolBarManager::kFirstUserToolBarId));
            // The new toolbar gets the last row, behind Alpha and Beta.
            EXPECT_EQ(page->ListedToolBars().back(), SECToolBarManager::kFirstUserToolBarId);
            Sheet()->PostMessage(WM_COMMAND, IDCANCEL);
            return true;
        },
    });
    EXPECT_EQ(listed, (std::vector<UINT>{kAlpha, kBeta}));
    EXPECT_EQ(title.ToUtf8(), typed.substr(0, 128));
    EXPECT_EQ(Bar(0, SECToolBarManager::kFirstUserToolBarId), nullptr) << "Cancel: the new toolbar goes";
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Shown(i, kBeta)) << "Cancel: Beta shows again in window " << i;
}

// Cancel gives back all the page changed, not only the layout: the cool
// look, large buttons and tool tips of both windows, the toolbars' heights
// and a renamed toolbar's title.
TEST_F(CustomizeOnX, CancelGivesBackTheLookTheSizesAndTheNamesAsWellAsTheLayout) {
    ASSERT_NO_FATAL_FAILURE(OpenDesk());
    // What the page can change about a window's look, read once before the sheet and once after
    // Cancel. Afterwards the fields are compared singly, so a failure names the one that did not
    // come back.
    struct SLook {
        BOOL cool, large, tips;
        int height;
        bool operator==(const SLook&) const = default;
    };
    const auto look = [this](int i) {
        SECToolBarManager* manager = Wnd(i)->GetControlBarManager();
        return SLook{manager->CoolLookEnabled(), manager->LargeBtnsEnabled(), manager->ToolTipsEnabled(),
                     WindowHeight(i, kAlpha)};
    };
    const SLook before[2] = {look(0), look(1)};
    CString renamed;
    RunCustomize({
        [&] {
            CToolBarsPropertyPage* page = Page();
            if (!page) return false;
            for (UINT id : {SECToolBarsPage::IDC_TOOLBAR_COOLLOOK, SECToolBarsPage::IDC_TOOLBAR_LARGEBTNS,
                            SECToolBarsPage::IDC_TOOLBAR_TOOLTIPS}) {
                // Each box is turned to the opposite of what it shows, so all three settings
                // change whatever they were at the start; setting them to a fixed state could
                // leave one as it was and prove nothing for it.
                page->CheckDlgButton(static_cast<int>(id),
                                     page->IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED ? BST_UNCHECKED
                                                                                                    : BST_CHECKED);
                Press(page, id);
            }
            EXPECT_FALSE(look(0) == before[0]) << "the page changed the look";
            EXPECT_NE(WindowHeight(0, kAlpha), before[0].height) << "and the size of the buttons";
            // Alpha, the first row, renamed.
            page->GetToolBarList().SetCurSel(0);
            // Selecting a row from code sends no notification, so the page is told of the new
            // selection before Rename is pressed.
            page->SendMessage(WM_COMMAND, MAKEWPARAM(SECToolBarsPage::IDC_TOOLBAR_LIST, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(page->GetToolBarList().m_hWnd));
            page->PostMessage(WM_COMMAND, MAKEWPARAM(SECToolBarsPage::IDC_TOOLBAR_RENAME, BN_CLICKED), 0);
            return true;
        },
        [&] {
            CDialog* dialog = NTest::ShownDialog(CDlgSecNewToolBar::kTemplateId);
            if (!dialog) return false;
            dialog->GetDlgItem(static_cast<int>(CDlgSecNewToolBar::IDC_NAME))->SetWindowText(L"Renamed");
            dialog->PostMessage(WM_COMMAND, IDOK);
            return true;
        },
        [&] {
            if (!Page() || NTest::ShownDialog(CDlgSecNewToolBar::kTemplateId)) return false;
            Bar(0, kAlpha)->GetWindowText(renamed);
            Sheet()->PostMessage(WM_COMMAND, IDCANCEL);
            return true;
        },
    });
    EXPECT_EQ(renamed.ToUtf8(), "Renamed");
    Pump([] { return false; }, 0.3);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SLook after = look(i);
        EXPECT_EQ(after.cool, before[i].cool) << "the cool look";
        EXPECT_EQ(after.large, before[i].large) << "large buttons";
        EXPECT_EQ(after.tips, before[i].tips) << "tool tips";
        EXPECT_EQ(after.height, before[i].height) << "the toolbar's height";
        EXPECT_EQ(Buttons(i, kAlpha), kAlphaButtons);
        EXPECT_TRUE(Shown(i, kAlpha));
    }
    // The title is checked by itself because the button lists and sizes would be the same under
    // the wrong name.
    CString title;
    Bar(0, kAlpha)->GetWindowText(title);
    EXPECT_EQ(title.ToUtf8(), "Alpha") << "the name it had";
}

// Run as root and, through as_plain_user.sh, as the unprivileged user nobody.
TEST_F(CustomizeOnX, SaveAsDefaultMakesTheStoredLayoutsTheMachinesForAdministratorsOnly) {
    // Both kinds of user run the same steps; the expectations compare with this value instead of
    // branching.
    const bool administrator = CGSecurity::IsAdministrator() != 0;
    ASSERT_NO_FATAL_FAILURE(OpenDesk());
    EXPECT_EQ(StoredLayouts(HKEY_LOCAL_MACHINE), "0");
    bool offered = false, lockedAfter = false;
    RunCustomize({[&] {
        CToolBarsPropertyPage* page = Page();
        if (!page) return false;
        offered = Enabled(page, CToolBarsPropertyPage::IDC_SAVE_AS_DEFAULT);
        // Sent to the button even where it is disabled.
        Press(page, CToolBarsPropertyPage::IDC_SAVE_AS_DEFAULT);
        // Stays true only if all seven controls are disabled. For a plain user the message reaches
        // the page although the button is disabled, so a false here also shows that the page
        // itself refused it.
        lockedAfter = true;
        for (UINT id : {SECToolBarsPage::IDC_TOOLBAR_NEW, SECToolBarsPage::IDC_TOOLBAR_LIST,
                        SECToolBarsPage::IDC_TOOLBAR_RESET, SECToolBarsPage::IDC_TOOLBAR_COOLLOOK,
                        SECToolBarsPage::IDC_TOOLBAR_LARGEBTNS, CToolBarsPropertyPage::IDC_RESTORE_DEFAULTS,
                        CToolBarsPropertyPage::IDC_SAVE_AS_DEFAULT})
            lockedAfter = lockedAfter && !Enabled(page, id);
        Sheet()->PostMessage(WM_COMMAND, IDOK);
        return true;
    }});
    EXPECT_EQ(offered, administrator) << "save as default is for administrators";
    EXPECT_EQ(lockedAfter, administrator) << "the page's controls stay disabled after save as default";
    EXPECT_EQ(CUIDeskTop::IsSavingWindowPositionsAsDefault(), administrator) << "marked for the next save";
    if (!administrator) {
        // For an administrator the states are read after the desktop has closed, as the save is
        // still only marked at this point.
        EXPECT_NE(StoredLayouts(HKEY_CURRENT_USER), "0") << "OK saved the user's states at once";
    }
    CloseDesk();
    // The mark holds for one save: closing the desktop uses it up, so a later close does not write
    // to the machine's store again.
    EXPECT_FALSE(CUIDeskTop::IsSavingWindowPositionsAsDefault());
    const std::string user = StoredLayouts(HKEY_CURRENT_USER);
    EXPECT_NE(user, "0");
    // With an administrator the machine's count must equal the user's, which was just seen not to
    // be zero; otherwise it stays at the "0" read at the start.
    EXPECT_EQ(StoredLayouts(HKEY_LOCAL_MACHINE), administrator ? user : "0")
        << "the machine holds the user's layouts only after an administrator's save as default";
}

TEST_F(CustomizeOnX, RestoreDefaultsDeletesTheUsersLayoutsAndShows30735) {
    ASSERT_NO_FATAL_FAILURE(OpenDesk());
    // Gives the user stored layouts to delete; without them the final "0" would hold even if
    // nothing had been deleted.
    m_desk->SaveAllStatesPermanent(false);
    ASSERT_NE(StoredLayouts(HKEY_CURRENT_USER), "0");
    std::string question, note;
    RunCustomize({
        [&] {
            CToolBarsPropertyPage* page = Page();
            if (!page) return false;
            page->PostMessage(WM_COMMAND, MAKEWPARAM(CToolBarsPropertyPage::IDC_RESTORE_DEFAULTS, BN_CLICKED), 0);
            return true;
        },
        [&] {
            // No leaves everything as it was.
            question = AnswerBox(IDNO);
            // An empty text means the box has not come yet, so the step runs again until there is
            // one.
            return !question.empty();
        },
        [&] {
            CToolBarsPropertyPage* page = Page();
            // Here AnswerBox serves to see that the question is gone: it returns empty when no box
            // shows. The page must come out of No unmarked and with its controls enabled.
            if (!page || !AnswerBox(IDCANCEL).empty()) return false;
            EXPECT_FALSE(page->IsRestoreDefaults());
            EXPECT_TRUE(Enabled(page, SECToolBarsPage::IDC_TOOLBAR_NEW));
            page->PostMessage(WM_COMMAND, MAKEWPARAM(CToolBarsPropertyPage::IDC_RESTORE_DEFAULTS, BN_CLICKED), 0);
            return true;
        },
        [&] { return !AnswerBox(IDYES).empty(); },
        [&] {
            CToolBarsPropertyPage* page = Page();
            // Waits for the mark, which the page sets after Yes has been handled; pressing OK
            // earlier would close the sheet without the restore.
            if (!page || !page->IsRestoreDefaults()) return false;
            EXPECT_FALSE(Enabled(page, SECToolBarsPage::IDC_TOOLBAR_NEW));
            EXPECT_FALSE(Enabled(page, CToolBarsPropertyPage::IDC_RESTORE_DEFAULTS));
            Sheet()->PostMessage(WM_COMMAND, IDOK);
            return true;
        },
        [&] {
            // The note comes after OK while the command is still running, so it is answered by a
            // step and not after RunCustomize.
            note = AnswerBox(IDOK);
            return !note.empty();
        },
    });
    EXPECT_EQ(question, Text(CToolBarsPropertyPage::kTextRestoreDefaults));
    EXPECT_EQ(note, Text(CToolBarsPropertyPage::kTextDefaultsRestored));
    EXPECT_EQ(StoredLayouts(HKEY_CURRENT_USER), "0") << "the application's layouts are gone";
    CloseDesk();
    // Read a second time because closing is when a desktop writes its layouts; the first check
    // alone would miss layouts that come back here.
    EXPECT_EQ(StoredLayouts(HKEY_CURRENT_USER), "0") << "the layout in use was not written back";
}

TEST_F(CustomizeOnX, RestoreDefaultsWithoutStoredLayoutsStillKeepsTheLayoutFromBeingWritten) {
    ASSERT_NO_FATAL_FAILURE(OpenDesk());
    {
        // No key of stored layouts at all.
        CGKey user;
        ASSERT_TRUE(user.OpenUser(CString(), true));
        user.DeleteSubKey(L"DockedWindows", true);
        CGKey stored;
        // The open must fail, which proves the start state: the restore finds nothing to delete
        // and has to mark the page and show its note all the same.
        ASSERT_FALSE(stored.OpenUser(L"DockedWindows", false));
    }
    std::string note;
    RunCustomize({
        [&] {
            CToolBarsPropertyPage* page = Page();
            if (!page) return false;
            page->PostMessage(WM_COMMAND, MAKEWPARAM(CToolBarsPropertyPage::IDC_RESTORE_DEFAULTS, BN_CLICKED), 0);
            return true;
        },
        [&] { return !AnswerBox(IDYES).empty(); },
        [&] {
            CToolBarsPropertyPage* page = Page();
            if (!page || !page->IsRestoreDefaults()) return false;
            Sheet()->PostMessage(WM_COMMAND, IDOK);
            return true;
        },
        [&] {
            note = AnswerBox(IDOK);
            return !note.empty();
        },
    });
    EXPECT_EQ(note, Text(CToolBarsPropertyPage::kTextDefaultsRestored));
    CloseDesk();
    EXPECT_EQ(StoredLayouts(HKEY_CURRENT_USER), "0") << "the layout in use was not written back";
}

// A floating user toolbar renamed: its title, its floating window's and its
// row (still checked, still its toolbar's) take the new name.
TEST_F(CustomizeOnX, RenamingAFloatingUserToolbarRenamesItsWindowAndItsRow) {
    ASSERT_NO_FATAL_FAILURE(OpenDesk());
    auto* frame = static_cast<SECFrameWnd*>(Wnd(0));
    SECCustomToolBar* user = Wnd(0)->GetControlBarManager()->CreateUserToolBar(L"Mine");
    ASSERT_NE(user, nullptr);
    // Docked first, then floated, so the toolbar belongs to window 0 before it gets a floating
    // window of its own.
    frame->DockControlBar(user, 0);
    CRect r;
    Wnd(0)->GetWindowRect(&r);
    frame->FloatControlBar(user, CPoint(r.left + 300, r.top + 300));
    ASSERT_TRUE(user->IsFloating());
    std::string caption, shownName;
    int row = -1;
    RunCustomize({
        [&] {
            CToolBarsPropertyPage* page = Page();
            if (!page) return false;
            const std::vector<UINT> listed = page->ListedToolBars();
            // The position of the toolbar's id in the page's list is also its row in the list box;
            // with Alpha and Beta before it that is row 2.
            row = static_cast<int>(std::find(listed.begin(), listed.end(), SECToolBarManager::kFirstUserToolBarId) -
                                   listed.begin());
            page->GetToolBarList().SetCurSel(row);
            page->PostMessage(WM_COMMAND, MAKEWPARAM(SECToolBarsPage::IDC_TOOLBAR_RENAME, BN_CLICKED), 0);
            return true;
        },
        [&] {
            CDialog* dialog = NTest::ShownDialog(CDlgSecNewToolBar::kTemplateId);
            if (!dialog) return false;
            caption = NTest::WindowText(dialog);
            CWnd* edit = dialog->GetDlgItem(static_cast<int>(CDlgSecNewToolBar::IDC_NAME));
            // Read before the new text is set, to show that the dialog opens with the present
            // name.
            shownName = NTest::WindowText(edit);
            edit->SetWindowText(L"Renamed");
            dialog->PostMessage(WM_COMMAND, IDOK);
            return true;
        },
        [&] {
            CToolBarsPropertyPage* page = Page();
            if (!page || NTest::ShownDialog(CDlgSecNewToolBar::kTemplateId)) return false;
            CCheckListBox& list = page->GetToolBarList();
            CString text;
            // Name, check mark, item data and selection are all read at the row found before the
            // rename, so a row that moved or was added anew without its data would be noticed.
            list.GetText(row, text);
            EXPECT_EQ(text.ToUtf8(), "Renamed");
            EXPECT_EQ(list.GetCheck(row), BST_CHECKED);
            EXPECT_EQ(list.GetItemData(row), SECToolBarManager::kFirstUserToolBarId);
            EXPECT_EQ(list.GetCurSel(), row);
            // OK this time, so the new name stays and can be read from the toolbar after the sheet
            // has closed.
            Sheet()->PostMessage(WM_COMMAND, IDOK);
            return true;
        },
    });
    EXPECT_EQ(caption, Text(CDlgSecNewToolBar::kRenameCaption));
    EXPECT_EQ(shownName, "Mine");
    EXPECT_EQ(NTest::WindowText(user), "Renamed");
    EXPECT_EQ(NTest::WindowText(user->GetParent()), "Renamed") << "the floating window's title";
}

} // namespace
