// The window layer without a toolkit: message maps and command routing,
// the idle update of menu items, dialogs from templates, controls, menus,
// window messages posted from other threads, and regions.
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/frame.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/backend.h"
#include "platform/ui/sendtimeout.h"
#include "platform/ui/winapp.h"
#include "platform/ui/dc.h"
#include "platform/ui/wndstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT ID_FILE_OPEN = 100;
constexpr UINT ID_VIEW_GRID = 101;
constexpr UINT ID_NO_HANDLER = 102;
constexpr UINT ID_APP_ONLY = 103;
constexpr UINT kTemplate = 2000;
constexpr UINT IDC_NAME = 1001;
constexpr UINT IDC_SKIP = 1002;
constexpr UINT IDC_KIND = 1003;

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp(L"Lumivue Test") {}
    std::vector<std::string> log;

protected:
    void OnAppOnly() { log.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CCmdTarget)
ON_COMMAND(ID_APP_ONLY, OnAppOnly)
END_MESSAGE_MAP()

class CTestFrame : public CFrameWnd {
public:
    std::vector<std::string>* log = nullptr;
    bool gridOn = false;
    bool openEnabled = true;
    std::vector<std::pair<int, int>> sizes;

protected:
    void OnFileOpen() { log->push_back("open"); }
    void OnUpdateFileOpen(CCmdUI* ui) { ui->Enable(openEnabled); }
    void OnViewGrid() { gridOn = !gridOn; }
    void OnUpdateViewGrid(CCmdUI* ui) { ui->SetCheck(gridOn); }
    void OnSize(UINT, int cx, int cy) { sizes.emplace_back(cx, cy); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFileOpen)
ON_COMMAND(ID_VIEW_GRID, OnViewGrid)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateViewGrid)
ON_WM_SIZE()
END_MESSAGE_MAP()

CTestFrame* MakeFrame(CTestApp& app) {
    auto* frame = new CTestFrame;
    frame->log = &app.log;
    EXPECT_TRUE(frame->Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 650, 500)));
    CMenu bar, file, view;
    bar.CreateMenu();
    file.CreatePopupMenu();
    file.AppendMenu(MF_STRING, ID_FILE_OPEN, L"&Open");
    file.AppendMenu(MF_SEPARATOR);
    file.AppendMenu(MF_STRING, ID_NO_HANDLER, L"&Nothing");
    file.AppendMenu(MF_STRING, ID_APP_ONLY, L"&App");
    view.CreatePopupMenu();
    view.AppendMenu(MF_STRING, ID_VIEW_GRID, L"&Grid");
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.Detach()), L"&File");
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(view.Detach()), L"&View");
    frame->SetMenu(&bar);
    bar.Detach(); // the window owns it now
    app.m_pMainWnd = frame;
    return frame;
}

UINT StateOf(CWnd* frame, UINT id) { return frame->GetMenu()->GetMenuState(id, MF_BYCOMMAND); }

TEST(UiCore, IdleUpdateSetsMenuItemsAndDisabledCommandsDoNotRun) {
    CTestApp app;
    CTestFrame* frame = MakeFrame(app);
    frame->gridOn = true;
    frame->openEnabled = false;
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_FALSE(app.OnIdle(1));
    EXPECT_EQ(StateOf(frame, ID_VIEW_GRID) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(StateOf(frame, ID_FILE_OPEN) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(StateOf(frame, ID_NO_HANDLER) & MF_GRAYED, MF_GRAYED) << "no handler anywhere: disabled";
    EXPECT_EQ(StateOf(frame, ID_APP_ONLY) & MF_GRAYED, 0u) << "the application handles it";

    // A menu command goes frame first, then the application; a disabled one goes nowhere.
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    frame->SendMessage(WM_COMMAND, ID_APP_ONLY);
    EXPECT_EQ(app.log, (std::vector<std::string>{"app"}));
    frame->openEnabled = true;
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    EXPECT_EQ(app.log, (std::vector<std::string>{"app", "open"}));

    // The main window's end ends the loop.
    frame->DestroyWindow();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    MSG msg;
    ASSERT_TRUE(app.PeekMessage(&msg, true));
    EXPECT_EQ(msg.message, WM_QUIT);
}

// Records the numbers each worker posted; ends the loop after the last.
class CReceiver : public CWnd {
public:
    std::vector<std::vector<LPARAM>> seen = std::vector<std::vector<LPARAM>>(4);

protected:
    LRESULT OnPosted(WPARAM worker, LPARAM n) {
        seen[worker].push_back(n);
        if (Total() == 10000) AfxPostQuitMessage(5);
        return 0;
    }
    std::size_t Total() const {
        std::size_t t = 0;
        for (auto& s : seen) t += s.size();
        return t;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReceiver, CWnd)
ON_MESSAGE(WM_APP + 7, OnPosted)
END_MESSAGE_MAP()

TEST(UiCore, MessagesPostedByWorkersArriveInOrderAndToLiveWindowsOnly) {
    CTestApp app;
    CTestFrame* frame = MakeFrame(app);

    CReceiver receiver;
    ASSERT_TRUE(receiver.Create(nullptr, L"", WS_CHILD, CRect(0, 0, 10, 10), frame, 7));
    CWnd* target = &receiver;
    std::vector<std::thread> workers;
    for (WPARAM w = 0; w < 4; ++w)
        workers.emplace_back([target, w] {
            for (LPARAM n = 0; n < 2500; ++n) ASSERT_TRUE(target->PostMessage(WM_APP + 7, w, n));
        });
    EXPECT_EQ(app.Run(), 5);
    for (auto& t : workers) t.join();
    for (const auto& seen : receiver.seen) {
        ASSERT_EQ(seen.size(), 2500u);
        for (LPARAM n = 0; n < 2500; ++n) ASSERT_EQ(seen[static_cast<std::size_t>(n)], n);
    }
    // A message for a window that is gone is dropped, not delivered elsewhere.
    receiver.PostMessage(WM_APP + 7, 0, 1);
    receiver.DestroyWindow();
    MSG msg;
    EXPECT_TRUE(app.DispatchAppMessage(&msg));
    EXPECT_EQ(receiver.seen[0].size(), 2500u);
    frame->DestroyWindow();
}

CDialogTemplate TestTemplate() {
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.rect = CRect(0, 0, 200, 100);
    t.caption = L"Find";
    t.fontFace = L"DejaVu Sans";
    t.items = {
        {WC_STATIC, 0xFFFF, L"Name:", SS_LEFT | WS_VISIBLE, 0, CRect(7, 9, 40, 17)},
        {WC_EDIT, IDC_NAME, L"", WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE, 0, CRect(45, 7, 190, 19)},
        {WC_BUTTON, IDC_SKIP, L"Do not show again", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0,
         CRect(7, 30, 120, 40)},
        {WC_COMBOBOX, IDC_KIND, L"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VISIBLE, 0, CRect(7, 45, 120, 100)},
        {WC_BUTTON, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(90, 80, 140, 94)},
        {WC_BUTTON, IDCANCEL, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(145, 80, 195, 94)},
    };
    return t;
}

class CFindDialog : public CDialog {
public:
    CFindDialog() : CDialog(kTemplate) {}
    CString name = L"Smith";
    int skip = 1;
    int kind = 1;
    CComboBox kinds;
    std::vector<std::string> events;

protected:
    BOOL OnInitDialog() override {
        events.push_back("init");
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, IDC_KIND, kinds);
        if (!dx->m_bSaveAndValidate && kinds.GetCount() == 0)
            for (const wchar_t* k : {L"CT", L"MR", L"US"}) kinds.AddString(k);
        DDX_Text(dx, IDC_NAME, name);
        DDX_Check(dx, IDC_SKIP, skip);
        DDX_CBIndex(dx, IDC_KIND, kind);
    }
    LRESULT OnKickIdle(WPARAM, LPARAM count) {
        events.push_back("idle" + std::to_string(count));
        if (count == 2) {
            // The user types and presses Enter in the edit: the default button answers.
            GetDlgItem(IDC_NAME)->SetWindowText(L"Jones");
            static_cast<CButton*>(GetDlgItem(IDC_SKIP))->SendMessage(BM_CLICK);
            MSG key;
            key.hwnd = GetDlgItem(IDC_NAME)->m_hWnd;
            key.message = WM_KEYDOWN;
            key.wParam = 0x0D;
            GetDlgItem(IDC_NAME)->PostMessage(key.message, key.wParam, 0);
        }
        return count < 2;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFindDialog, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

TEST(UiCore, TemplateDialogRunsModalExchangesDataAndAnswersEnterWithItsDefaultButton) {
    NUi::RegisterDialogTemplate(kTemplate, TestTemplate());
    CTestApp app;
    CTestFrame* frame = MakeFrame(app);
    CFindDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.name, L"Jones");
    EXPECT_EQ(dialog.skip, 0) << "the click unticked it";
    EXPECT_EQ(dialog.kind, 1);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "idle0", "idle1", "idle2"}));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.kinds.m_hWnd, nullptr) << "the member control went with its window";
    EXPECT_TRUE(frame->IsWindowEnabled()) << "the owner is enabled again";
    frame->DestroyWindow();
}

// A dialog that, on its first idle, writes down which of the windows take
// input, runs the inner dialog (when it has one) and ends.
class CNestingDialog : public CDialog {
public:
    CNestingDialog(CWnd* parent, std::vector<CWnd*> watched, CNestingDialog* inner)
        : CDialog(kTemplate, parent), watched(std::move(watched)), inner(inner) {}
    std::vector<CWnd*> watched;
    CNestingDialog* inner;
    std::string during;
    std::string afterInner;

protected:
    static std::string EnabledOf(const std::vector<CWnd*>& windows) {
        std::string states;
        for (CWnd* w : windows) states += w->IsWindowEnabled() ? '1' : '0';
        return states;
    }
    LRESULT OnKickIdle(WPARAM, LPARAM count) {
        if (count != 0) return FALSE;
        during = EnabledOf(watched);
        if (inner) {
            inner->watched.push_back(this);
            inner->DoModal();
            afterInner = EnabledOf(watched) + (IsWindowEnabled() ? "1" : "0");
        }
        EndDialog(IDOK);
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNestingDialog, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

// A modal dialog takes input from every window of the program that shows,
// not from its owner alone (a frame on another monitor could start the
// same dialog again under it), and gives it back at its end, nested runs
// too; a window that was disabled before stays so, and a hidden one is
// left alone.
TEST(UiCore, ModalDialogDisablesEveryShownTopLevelWindowUntilItEnds) {
    NUi::RegisterDialogTemplate(kTemplate, TestTemplate());
    CTestApp app;
    CTestFrame* owner = MakeFrame(app);
    const auto frame = [](const wchar_t* title, DWORD style, const CRect& place) {
        auto* made = new CTestFrame;
        EXPECT_TRUE(made->Create(nullptr, title, WS_OVERLAPPEDWINDOW | style, place));
        return made;
    };
    CTestFrame* other = frame(L"Other monitor", WS_VISIBLE, CRect(700, 20, 900, 300));
    CTestFrame* disabled = frame(L"Disabled", WS_VISIBLE | WS_DISABLED, CRect(10, 520, 200, 700));
    CTestFrame* hidden = frame(L"Hidden", 0, CRect(300, 520, 500, 700));
    const std::vector<CWnd*> frames{owner, other, disabled, hidden};

    CNestingDialog inner(nullptr, frames, nullptr);
    CNestingDialog outer(owner, frames, &inner);
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(outer.during, "0001") << "owner, other frame, disabled frame, hidden frame";
    EXPECT_EQ(inner.during, "00010") << "the outer dialog too";
    EXPECT_EQ(outer.afterInner, "00011") << "the inner run gives back only what it took";
    std::string after;
    for (CWnd* w : frames) after += w->IsWindowEnabled() ? '1' : '0';
    EXPECT_EQ(after, "1101");
    for (auto w = frames.rbegin(); w != frames.rend(); ++w) (*w)->DestroyWindow();
}

// Counts the mouse and key input it gets.
class CInputProbe : public CWnd {
public:
    int inputs = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LBUTTONDBLCLK || message == WM_KEYDOWN) ++inputs;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// While its top-level window is disabled (a modal box holds the frame) a
// child takes no mouse or key input, however deep it lies: a double-click
// on a list row under the box starts nothing. A child that is disabled on
// its own in an enabled frame is left to its handlers, and a top-level
// window beside the disabled one still takes input.
TEST(UiCore, WindowsOfADisabledTopLevelWindowTakeNoMouseOrKeyInput) {
    CTestApp app;
    CTestFrame* frame = MakeFrame(app);
    CWnd pane;
    ASSERT_TRUE(pane.Create(WC_WND, L"Pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), frame, 1));
    CInputProbe row, own, beside;
    ASSERT_TRUE(row.Create(WC_WND, L"Row", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &pane, 2));
    ASSERT_TRUE(own.Create(WC_WND, L"Own", WS_CHILD | WS_VISIBLE | WS_DISABLED, CRect(0, 30, 100, 50), &pane, 3));
    ASSERT_TRUE(beside.CreateEx(0, WC_WND, L"Beside", WS_POPUP | WS_VISIBLE, CRect(700, 0, 800, 100), nullptr, 0));
    const auto deliver = [](CWnd& to, UINT message) {
        MSG msg{};
        msg.hwnd = to.m_hWnd;
        msg.message = message;
        msg.wParam = message == WM_KEYDOWN ? 0x28 : MK_LBUTTON;
        msg.lParam = MAKELPARAM(5, 5);
        NUi::DeliverInput(msg);
    };
    struct Case {
        bool frameEnabled;
        CInputProbe* to;
        int taken; // of a double-click and a key
    } cases[] = {
        {true, &row, 2}, {false, &row, 0}, {true, &own, 2}, {false, &own, 0}, {false, &beside, 2},
    };
    for (const Case& c : cases) {
        frame->EnableWindow(c.frameEnabled);
        c.to->inputs = 0;
        deliver(*c.to, WM_LBUTTONDBLCLK);
        deliver(*c.to, WM_KEYDOWN);
        CString name;
        c.to->GetWindowText(name);
        EXPECT_EQ(c.to->inputs, c.taken) << name.ToUtf8() << ", frame enabled " << c.frameEnabled;
    }
    frame->EnableWindow(TRUE);
    beside.DestroyWindow();
    frame->DestroyWindow();
}

TEST(UiCore, DialogUnitsFollowTheFontsBaseUnits) {
    CDialogTemplate t = TestTemplate();
    const CSize base = NUi::GetDialogBaseUnits(t);
    ASSERT_GT(base.cx, 0);
    struct Case {
        CRect units;
        CRect pixels;
    } cases[] = {
        {CRect(0, 0, 4, 8), CRect(0, 0, base.cx, base.cy)},
        {CRect(2, 4, 6, 12),
         CRect((2 * base.cx + 2) / 4, (4 * base.cy + 4) / 8, (6 * base.cx + 2) / 4, (12 * base.cy + 4) / 8)},
        {CRect(-4, -8, 0, 0), CRect(-base.cx, -base.cy, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(NUi::MapDialogRect(c.units, base), c.pixels);

    CTestApp app;
    CDialog modeless;
    ASSERT_TRUE(modeless.CreateIndirect(t, nullptr));
    CRect client;
    modeless.GetClientRect(&client);
    EXPECT_EQ(client, NUi::MapDialogRect(CRect(0, 0, 200, 100), base));
    CRect edit;
    modeless.GetDlgItem(IDC_NAME)->GetWindowRect(&edit);
    modeless.ScreenToClient(&edit);
    EXPECT_EQ(edit, NUi::MapDialogRect(CRect(45, 7, 190, 19), base));
    EXPECT_EQ(modeless.GetDefID(), static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID)));
    // Escape is the Cancel button; a modeless dialog hides.
    modeless.ShowWindow(SW_SHOW);
    MSG key;
    key.hwnd = modeless.GetDlgItem(IDC_NAME)->m_hWnd;
    key.message = WM_KEYDOWN;
    key.wParam = 0x1B;
    EXPECT_TRUE(app.PreTranslateMessage(&key));
    EXPECT_FALSE(modeless.IsWindowVisible());
}

TEST(UiCore, RadioGroupsComboAndListContents) {
    CTestApp app;
    CTestFrame* frame = MakeFrame(app);
    CButton a, b, c, other;
    ASSERT_TRUE(a.Create(L"a", BS_AUTORADIOBUTTON | WS_GROUP, CRect(0, 0, 10, 10), frame, 1));
    ASSERT_TRUE(b.Create(L"b", BS_AUTORADIOBUTTON, CRect(0, 0, 10, 10), frame, 2));
    ASSERT_TRUE(c.Create(L"c", BS_AUTORADIOBUTTON, CRect(0, 0, 10, 10), frame, 3));
    ASSERT_TRUE(other.Create(L"d", BS_AUTORADIOBUTTON | WS_GROUP, CRect(0, 0, 10, 10), frame, 4));
    other.SetCheck(BST_CHECKED);
    a.SendMessage(BM_CLICK);
    c.SendMessage(BM_CLICK);
    EXPECT_EQ(std::vector<int>({a.GetCheck(), b.GetCheck(), c.GetCheck(), other.GetCheck()}),
              std::vector<int>({0, 0, 1, 1}))
        << "one checked per group";

    CComboBox combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 200), frame, 5));
    for (const wchar_t* s : {L"mr", L"CT", L"us"}) combo.AddString(s);
    CString text;
    combo.GetLBText(0, text);
    EXPECT_EQ(text, L"CT");
    EXPECT_EQ(combo.FindStringExact(-1, L"US"), 2);
    EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
    combo.SetCurSel(1);
    combo.DeleteString(0);
    EXPECT_EQ(combo.GetCurSel(), 0) << "the selection follows its item";
    EXPECT_EQ(combo.GetItemHeight(-1), 18);
    combo.SetItemHeight(-1, 24);
    CRect dropped, box;
    combo.GetDroppedControlRect(&dropped);
    combo.GetWindowRect(&box);
    EXPECT_EQ(dropped.top, box.top);
    EXPECT_GT(dropped.Height(), 24);
    frame->DestroyWindow();
}

TEST(UiCore, MenusOwnTheirPopupsAndFindItemsByIdOrPosition) {
    CMenu bar, popup;
    ASSERT_TRUE(bar.CreateMenu());
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, 10, L"Ten");
    popup.AppendMenu(MF_STRING, 11, L"Eleven");
    HMENU sub = popup.Detach();
    ASSERT_TRUE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub"));
    EXPECT_FALSE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Twice")) << "a popup has one parent";
    EXPECT_EQ(bar.EnableMenuItem(11, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(bar.GetSubMenu(0)->GetMenuState(1, MF_BYPOSITION), MF_GRAYED);
    EXPECT_EQ(bar.InsertMenu(11, MF_BYCOMMAND | MF_STRING, 12, L"Twelve"), TRUE);
    EXPECT_EQ(bar.GetSubMenu(0)->GetMenuItemID(1), 12u);
    EXPECT_EQ(bar.CheckMenuItem(99, MF_CHECKED), kMenuError);
    CString text;
    bar.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"Sub");
    EXPECT_TRUE(bar.DeleteMenu(0, MF_BYPOSITION));
    EXPECT_EQ(bar.GetMenuItemCount(), 0);
}

namespace {

// Records what the owner asks of its owner-drawn items.
class COwnerDrawnMenu : public CMenu {
public:
    void MeasureItem(MEASUREITEMSTRUCT* item) override {
        item->itemWidth = 40 + static_cast<UINT>(item->itemData);
        item->itemHeight = 20;
    }
    void DrawItem(DRAWITEMSTRUCT* item) override {
        drawn.push_back(item->itemID);
        states.push_back(item->itemState);
    }
    std::vector<UINT> drawn;
    std::vector<UINT> states;
};

} // namespace

TEST(UiCore, OwnerDrawnItemsAreMeasuredAndDrawnByTheirMenuThroughTheOwner) {
    CTestApp app;
    CTestFrame* frame = MakeFrame(app);
    auto* menu = new COwnerDrawnMenu;
    ASSERT_TRUE(menu->CreatePopupMenu());
    // The text argument of an owner-drawn item is its data.
    ASSERT_TRUE(menu->AppendMenu(MF_OWNERDRAW, 31, reinterpret_cast<const wchar_t*>(UINT_PTR{7})));
    ASSERT_TRUE(menu->AppendMenu(MF_OWNERDRAW | MF_MENUBREAK | MF_GRAYED, 32, nullptr));
    EXPECT_EQ(menu->GetMenuItemData(0, MF_BYPOSITION), 7u);
    EXPECT_EQ(menu->GetMenuState(1, MF_BYPOSITION), MF_OWNERDRAW | MF_MENUBREAK | MF_GRAYED);
    EXPECT_TRUE(menu->SetMenuItemData(32, 9, MF_BYCOMMAND));
    EXPECT_TRUE(menu->ModifyMenu(32, MF_BYCOMMAND | MF_STRING, 33, L"Text"));
    EXPECT_EQ(menu->GetMenuItemData(33, MF_BYCOMMAND), 9u) << "a new text keeps the data";
    EXPECT_TRUE(menu->ModifyMenu(33, MF_BYCOMMAND | MF_OWNERDRAW, 32, nullptr));

    // Hung into a context menu, the popup is still drawn by its object.
    CMenu context;
    ASSERT_TRUE(context.CreatePopupMenu());
    ASSERT_TRUE(context.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(menu->GetSafeHmenu()), L"Layouts"));
    EXPECT_EQ(CMenu::FromHandlePermanent(menu->GetSafeHmenu()), menu);
    HMENU popup = menu->GetSafeHmenu();
    EXPECT_EQ(NUi::MeasureMenuItem(frame, popup, 0), CSize(47, 20));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(50, 20));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    NUi::DrawMenuItem(frame, popup, 1, &dc, CRect(0, 0, 50, 20), ODS_SELECTED);
    NUi::DrawMenuItem(nullptr, popup, 0, &dc, CRect(0, 0, 50, 20), 0);
    EXPECT_EQ(menu->drawn, (std::vector<UINT>{32, 31}));
    EXPECT_EQ(menu->states, (std::vector<UINT>{ODS_SELECTED, 0u}));

    // The parent destroys the popup: the object forgets the handle and destroys nothing twice.
    EXPECT_TRUE(context.DestroyMenu());
    EXPECT_EQ(menu->GetSafeHmenu(), nullptr);
    delete menu;
    EXPECT_EQ(CMenu::FromHandlePermanent(popup), nullptr);
    frame->DestroyWindow();
}

// An automation event carries a menu's handle as a 32-bit long: the held
// menu it names is found from the cut value, a gone one is not.
TEST(UiCore, AMenuIsFoundByTheThirtyTwoBitsAnEventCarriesOfItsHandle) {
    auto* popup = new CMenu;
    ASSERT_TRUE(popup->CreatePopupMenu());
    const auto cut = static_cast<long>(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(popup->GetSafeHmenu())));
    EXPECT_EQ(CMenu::FromEventHandle(cut), popup);
    // A submenu handed out as a view of its handle is found as that view.
    ASSERT_TRUE(popup->AppendMenu(MF_POPUP, std::make_unique<CMenu>(), L"Sub"));
    CMenu* sub = popup->GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    const auto subCut = static_cast<long>(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(sub->GetSafeHmenu())));
    EXPECT_EQ(CMenu::FromEventHandle(subCut), sub);
    delete popup;
    EXPECT_EQ(CMenu::FromEventHandle(subCut), nullptr);
    EXPECT_EQ(CMenu::FromEventHandle(cut), nullptr) << "a destroyed menu is no longer named";
    EXPECT_EQ(CMenu::FromEventHandle(0), nullptr);
}

// Every mode against the pointwise set operation, on overlapping, nested,
// touching and empty operands; the result's rectangles never overlap.
// Large pixel blocks given back are used again for the next of their size:
// what a block held before must never show through a new bitmap.
TEST(UiCore, NewPixelsStartAsTheirMakingSaysAlsoOnABlockUsedBefore) {
    constexpr int kSide = 600; // above the size that the heap serves
    struct Case {
        const char* name;
        int depth;
        bool bitmap; // made by CreateBitmap without bits, else Allocate
        std::uint32_t word;
    };
    const Case cases[] = {
        {"8-bit pixels", 8, false, 0}, {"16-bit pixels", 16, false, 0},          {"32-bit pixels", 32, false, 0},
        {"8-bit bitmap", 8, true, 0},  {"32-bit bitmap", 32, true, 0xFF000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            CBitmap bitmap;
            NUi::CPixels own;
            NUi::CPixels* pixels = &own;
            if (c.bitmap) {
                ASSERT_TRUE(bitmap.CreateBitmap(kSide, kSide, 1, static_cast<UINT>(c.depth), nullptr));
                pixels = bitmap.GetPixels();
            } else {
                ASSERT_TRUE(own.Allocate(kSide, kSide, c.depth));
            }
            ASSERT_EQ(pixels->bits.size(), static_cast<std::size_t>(pixels->stride / 4) * kSide);
            std::size_t wrong = 0;
            for (const std::uint32_t w : pixels->bits) wrong += w != c.word;
            EXPECT_EQ(wrong, 0u) << "round " << round;
            // Left dirty for the next round's block.
            std::fill(pixels->bits.begin(), pixels->bits.end(), 0x5A5A5A5Au);
        }
    }
}

TEST(UiCore, RegionsCombineAsSetsOfPixels) {
    // Operands as disjoint rectangles, made without the code under test.
    const auto region = [](std::initializer_list<CRect> rects) { return NUi::CRects(rects); };
    struct Operands {
        const char* name;
        NUi::CRects a, b;
    };
    const Operands operands[] = {
        {"overlapping", region({CRect(0, 0, 5, 4)}), region({CRect(3, 2, 8, 7)})},
        {"nested", region({CRect(0, 0, 8, 8)}), region({CRect(2, 3, 5, 6)})},
        {"touching", region({CRect(0, 0, 4, 4)}), region({CRect(4, 0, 8, 4)})},
        {"empty", region({CRect(1, 1, 6, 3)}), region({})},
        {"bands apart", region({CRect(0, 0, 4, 2), CRect(0, 5, 4, 7)}), region({CRect(6, 0, 8, 1)})},
        {"an L and a bar", region({CRect(0, 0, 2, 6), CRect(0, 6, 8, 8)}), region({CRect(1, 3, 7, 7)})},
    };
    struct Mode {
        int mode;
        bool (*inside)(bool, bool);
    };
    const Mode modes[] = {
        {RGN_AND, [](bool a, bool b) { return a && b; }}, {RGN_OR, [](bool a, bool b) { return a || b; }},
        {RGN_XOR, [](bool a, bool b) { return a != b; }}, {RGN_DIFF, [](bool a, bool b) { return a && !b; }},
        {RGN_COPY, [](bool a, bool) { return a; }},
    };
    const auto in = [](const NUi::CRects& rects, int x, int y) {
        int hits = 0;
        for (const CRect& r : rects) hits += r.PtInRect(CPoint(x, y)) ? 1 : 0;
        return hits;
    };
    for (const Operands& o : operands)
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(o.name) + " mode " + std::to_string(m.mode));
            const NUi::CRects result = NUi::CombineRects(o.a, o.b, m.mode);
            for (int y = -1; y < 10; ++y)
                for (int x = -1; x < 10; ++x) {
                    const int hits = in(result, x, y);
                    ASSERT_LE(hits, 1) << "rectangles overlap at " << x << "," << y;
                    ASSERT_EQ(hits == 1, m.inside(in(o.a, x, y) == 1, in(o.b, x, y) == 1)) << x << "," << y;
                }
        }
    // Equal bands merge: a union of two halves is one rectangle.
    EXPECT_EQ(NUi::CombineRects(region({CRect(0, 0, 4, 2)}), region({CRect(0, 2, 4, 4)}), RGN_OR).size(), 1u);

    CRgn a, b, c;
    a.CreateRectRgn(0, 0, 4, 4);
    EXPECT_EQ(c.CombineRgn(&a, &b, RGN_AND), RGN_ERROR) << "an operand that was never created";
    b.CreateRectRgn(1, 1, 3, 3);
    EXPECT_EQ(c.CombineRgn(&a, &b, RGN_DIFF), COMPLEXREGION);
    EXPECT_EQ(c.OffsetRgn(10, 20), COMPLEXREGION);
    CRect box;
    EXPECT_EQ(c.GetRgnBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, CRect(10, 20, 14, 24));
    EXPECT_TRUE(c.PtInRegion(10, 20));
    EXPECT_FALSE(c.PtInRegion(12, 22));
    EXPECT_EQ(c.CombineRgn(&a, &b, 9), RGN_ERROR);
}

// A backend whose peers only note the threads that call them, to see that
// the toolkit is called on the window's thread alone.
class CThreadNotingBackend : public NUi::IUiBackend {
public:
    struct CPeer : NUi::IWndPeer {
        explicit CPeer(CThreadNotingBackend& backend) : backend(backend) {}
        void SetGeometry(const CRect&) override { Note(); }
        void SetVisible(bool) override { Note(); }
        void SetEnabled(bool) override { Note(); }
        void Sync(NUi::ESync) override { Note(); }
        void Invalidate(const CRect*) override {
            Note();
            ++backend.invalidations;
        }
        void Update() override { Note(); }
        void SetFocus() override { Note(); }
        void SetCapture(bool) override { Note(); }
        void StackUnder(NUi::IWndPeer*) override { Note(); }
        void Note() {
            std::lock_guard guard(backend.lock);
            backend.threads.push_back(std::this_thread::get_id());
        }
        CThreadNotingBackend& backend;
    };
    std::unique_ptr<NUi::IWndPeer> CreatePeer(CWnd*) override { return std::make_unique<CPeer>(*this); }
    std::unique_ptr<NUi::IDCImpl> CreateDCImpl(NUi::CPixels*) override { return nullptr; }
    CSize TextExtent(const LOGFONTW&, const CString& text) override { return CSize(6 * text.GetLength(), 13); }
    TEXTMETRICW Metrics(const LOGFONTW&) override { return TEXTMETRICW(); }
    std::vector<CRect> GetScreens() override { return {CRect(0, 0, 1280, 1024)}; }
    COLORREF GetSysColor(int) override { return 0; }
    UINT TrackPopupMenu(HMENU, int, int, CWnd*) override { return 0; }
    std::unique_ptr<IGMessagePump> CreatePump() override { return std::make_unique<CThreadMessagePump>(); }

    std::mutex lock;
    std::vector<std::thread::id> threads;
    int invalidations = 0; // by the window's thread only
};

// Records the threads its handlers run on; a send to the other window
// from inside a handler goes back to the thread that is waiting for it.
class CThreadProbe : public CWnd {
public:
    std::vector<std::thread::id> threads;
    CWnd* forward = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_APP + 1) return CWnd::WindowProc(message, wParam, lParam);
        threads.push_back(std::this_thread::get_id());
        if (forward) return forward->SendMessage(WM_APP + 1, wParam + 1, lParam) + 1;
        return static_cast<LRESULT>(wParam) * 2;
    }
};

TEST(UiCore, SendsAndInvalidationsFromWorkersRunOnTheWindowsThread) {
    CThreadNotingBackend backend;
    NUi::SetBackend(&backend);
    {
        CTestApp app;
        CThreadProbe probe;
        ASSERT_TRUE(probe.CreateEx(0, WC_WND, L"Probe", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
        constexpr int kWorkers = 8, kEach = 200;
        std::atomic<int> finished{0}, wrong{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.emplace_back([&, w] {
                for (int n = 0; n < kEach; ++n) {
                    const WPARAM value = static_cast<WPARAM>(w * kEach + n);
                    if (probe.SendMessage(WM_APP + 1, value) != static_cast<LRESULT>(value * 2)) ++wrong;
                    if (n % 2)
                        probe.Invalidate();
                    else {
                        const CRect part(n, 1, n + 5, 9);
                        probe.InvalidateRect(&part);
                    }
                }
                ++finished;
            });
        while (finished.load() < kWorkers)
            if (app.GetMessagePump().PeekMessage(app))
                app.PumpMessage();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (auto& t : workers) t.join();
        while (app.GetMessagePump().PeekMessage(app)) app.PumpMessage();

        EXPECT_EQ(wrong.load(), 0) << "a sender got another reply than its handler's";
        ASSERT_EQ(probe.threads.size(), std::size_t{kWorkers * kEach});
        for (const auto& id : probe.threads) ASSERT_EQ(id, std::this_thread::get_id());
        EXPECT_EQ(backend.invalidations, kWorkers * kEach);
        for (const auto& id : backend.threads) ASSERT_EQ(id, std::this_thread::get_id());
        probe.DestroyWindow();
    }
    NUi::SetBackend(nullptr);
}

TEST(UiCore, SendsBetweenTwoThreadsThatWaitForEachOtherDoNotDeadlock) {
    CTestApp app;
    CThreadProbe main;
    ASSERT_TRUE(main.CreateEx(0, WC_WND, L"Main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    std::atomic<bool> done{false};
    LRESULT reply = 0;
    std::thread::id workerId;
    std::vector<std::thread::id> workerThreads;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        // The worker's window: the main window's handler sends to it while
        // the worker waits for that handler.
        CThreadProbe own;
        own.CreateEx(0, WC_WND, L"Worker", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
        main.forward = &own;
        reply = main.SendMessage(WM_APP + 1, 10);
        workerThreads = own.threads;
        own.DestroyWindow();
        done = true;
    });
    while (!done.load())
        if (app.GetMessagePump().PeekMessage(app))
            app.PumpMessage();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.join();
    EXPECT_EQ(reply, 11 * 2 + 1);
    ASSERT_EQ(main.threads.size(), 1u);
    EXPECT_EQ(main.threads[0], std::this_thread::get_id());
    ASSERT_EQ(workerThreads.size(), 1u);
    EXPECT_EQ(workerThreads[0], workerId);
    main.DestroyWindow();
}

// A worker's send with a time-out: handled and answered while the window's
// thread pumps; withdrawn, and never handled later, while that thread is
// busy; answered on the spot for a window of the sender's own thread.
TEST(UiCore, SendsWithTimeOutAreWithdrawnWhenNotTakenUp) {
    CTestApp app;
    CThreadProbe probe;
    ASSERT_TRUE(probe.CreateEx(0, WC_WND, L"Probe", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeout(probe.m_hWnd, WM_APP + 1, 4, 0, SMTO_NORMAL, 50, &answer), 0);
    EXPECT_EQ(answer, 8u) << "the sender's own window";

    std::atomic<int> phase{0};
    LRESULT handled = -1, withdrawn = -1;
    DWORD_PTR handledAnswer = 0;
    std::thread worker([&] {
        handled = SendMessageTimeout(probe.m_hWnd, WM_APP + 1, 21, 0, SMTO_NORMAL, 30000, &handledAnswer);
        phase = 1;
        while (phase.load() != 2) std::this_thread::yield();
        DWORD_PTR unused = 0;
        withdrawn = SendMessageTimeout(probe.m_hWnd, WM_APP + 1, 5, 0, SMTO_NORMAL, 50, &unused);
        phase = 3;
    });
    while (phase.load() != 1)
        if (app.GetMessagePump().PeekMessage(app))
            app.PumpMessage();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    phase = 2;
    // Busy, no pumping: the send must give up by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (phase.load() != 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(phase.load(), 3) << "the send waited for the busy thread";
    while (phase.load() != 3)
        if (app.GetMessagePump().PeekMessage(app)) app.PumpMessage();
    worker.join();
    while (app.GetMessagePump().PeekMessage(app)) app.PumpMessage();

    EXPECT_NE(handled, 0);
    EXPECT_EQ(handledAnswer, 42u);
    EXPECT_EQ(withdrawn, 0);
    ASSERT_EQ(probe.threads.size(), 2u) << "the withdrawn send never ran";
    probe.DestroyWindow();
    DWORD_PTR unused = 0;
    EXPECT_EQ(SendMessageTimeout(probe.m_hWnd, WM_APP + 1, 1, 0, SMTO_NORMAL, 50, &unused), 0) << "no window";
}

// A child window with a non-client area of the given widths (left, top,
// right, bottom) that records the client sizes WM_SIZE tells it.
class CBordered : public CWnd {
public:
    CRect widths;
    std::vector<CSize> sizes;

protected:
    void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params) {
        CRect& r = *static_cast<CRect*>(&params->rgrc[0]);
        r = CRect(r.left + widths.left, r.top + widths.top, r.right - widths.right, r.bottom - widths.bottom);
    }
    void OnSize(UINT, int cx, int cy) { sizes.push_back(CSize(cx, cy)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBordered, CWnd)
ON_WM_NCCALCSIZE()
ON_WM_SIZE()
END_MESSAGE_MAP()

TEST(UiCore, NonClientAreaShrinksTheClientAreaAndMovesItsOrigin) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"Parent", WS_POPUP, CRect(100, 50, 500, 450), nullptr, 0));
    CBordered wnd;
    wnd.widths = CRect(2, 3, 4, 5);
    ASSERT_TRUE(wnd.Create(WC_WND, L"Bordered", WS_CHILD, CRect(10, 20, 210, 170), &parent, 1));
    CRect client, outer;
    wnd.GetClientRect(&client);
    wnd.GetWindowRect(&outer);
    EXPECT_EQ(client, CRect(0, 0, 194, 142));
    EXPECT_EQ(outer, CRect(110, 70, 310, 220)) << "the outer rectangle keeps its place";
    CPoint origin(0, 0);
    wnd.ClientToScreen(&origin);
    EXPECT_EQ(origin, CPoint(112, 73));
    ASSERT_FALSE(wnd.sizes.empty());
    EXPECT_EQ(wnd.sizes.back(), CSize(194, 142));
    // A child of it lies in its client area.
    CWnd inner;
    ASSERT_TRUE(inner.Create(WC_WND, L"Inner", WS_CHILD, CRect(1, 1, 11, 11), &wnd, 2));
    inner.GetWindowRect(&outer);
    EXPECT_EQ(outer, CRect(113, 74, 123, 84));
    // A resize asks again: the same widths, and SWP_FRAMECHANGED after they changed.
    wnd.MoveWindow(10, 20, 100, 100);
    EXPECT_EQ(wnd.sizes.back(), CSize(94, 92));
    wnd.widths = CRect(1, 1, 1, 1);
    wnd.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_EQ(wnd.sizes.back(), CSize(98, 98));
    // Widths wider than the window leave an empty client area, never a negative one.
    wnd.widths = CRect(80, 80, 80, 80);
    wnd.MoveWindow(10, 20, 120, 120);
    wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 0, 0));
    // A window that does not answer has no non-client area.
    CWnd plain;
    ASSERT_TRUE(plain.Create(WC_WND, L"Plain", WS_CHILD | WS_BORDER, CRect(0, 0, 30, 40), &parent, 3));
    plain.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 30, 40));
}

} // namespace

// A page whose form takes every key it is offered, as a form with the
// frame's shortcuts or a list does.
class CGreedyPage : public CPropertyPage {
public:
    explicit CGreedyPage(UINT templateId) : CPropertyPage(templateId) {}
    BOOL PreTranslateMessage(MSG* msg) override { return msg->message == WM_KEYDOWN; }
};

// Presses each key of the table into the edit of the page shown, from the
// sheet's first idle moment on, and notes the page shown after it.
class CKeyedSheet : public CPropertySheet {
public:
    struct SPress {
        UINT key;
        bool shift;
        int page; // shown after the key
    };
    explicit CKeyedSheet(std::vector<SPress> presses) : CPropertySheet(L"Sheet"), m_presses(std::move(presses)) {}
    std::vector<int> shown;
    std::vector<bool> taken;

protected:
    LRESULT OnKickIdle(WPARAM, LPARAM count) {
        if (count != 0) return FALSE;
        bool shift = false;
        const NUi::KeyStateQuery old =
            NUi::SetKeyStateQuery([&shift](int key) { return key == VK_CONTROL || (key == VK_SHIFT && shift); });
        for (const SPress& press : m_presses) {
            shift = press.shift;
            MSG key{};
            key.hwnd = GetActivePage()->GetDlgItem(IDC_NAME)->m_hWnd;
            key.message = WM_KEYDOWN;
            key.wParam = press.key;
            taken.push_back(AfxGetApp()->PreTranslateMessage(&key) != FALSE);
            shown.push_back(GetActiveIndex());
        }
        NUi::SetKeyStateQuery(old);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::vector<SPress> m_presses;
};

BEGIN_MESSAGE_MAP(CKeyedSheet, CPropertySheet)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

TEST(UiCore, ASheetTurnsItsPagesWithCtrlTabAndCtrlPageKeysBeforeItsFormsTakeThem) {
    constexpr UINT kPageTemplate = 2001;
    CDialogTemplate page;
    page.style = WS_CHILD;
    page.rect = CRect(0, 0, 100, 40);
    page.caption = L"Page";
    page.items = {{WC_EDIT, IDC_NAME, L"", WS_TABSTOP | WS_VISIBLE, 0, CRect(5, 5, 90, 17)}};
    NUi::RegisterDialogTemplate(kPageTemplate, page);
    CTestApp app;
    CGreedyPage first(kPageTemplate), second(kPageTemplate), third(kPageTemplate);
    // From the first page: on, on, round the end, back round the start, and back.
    CKeyedSheet sheet({{VK_NEXT, false, 1},
                       {VK_TAB, false, 2},
                       {VK_TAB, false, 0},
                       {VK_PRIOR, false, 2},
                       {VK_TAB, true, 1}});
    for (CPropertyPage* each : {static_cast<CPropertyPage*>(&first), static_cast<CPropertyPage*>(&second),
                                static_cast<CPropertyPage*>(&third)})
        sheet.AddPage(each);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(sheet.shown, (std::vector<int>{1, 2, 0, 2, 1}));
    EXPECT_EQ(sheet.taken, std::vector<bool>(5, true));
}
