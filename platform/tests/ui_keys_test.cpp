// Keyboard shortcuts without a toolkit: key names, frames that turn their
// own accelerator tables into commands before the focused window sees the
// keys, menus that show the keys, and the key-assignment dialog.
#include "platform/ui/assignkey.h"
#include "platform/ui/controls.h"
#include "platform/ui/frame.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/shortcuts.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Checks shortcuts from their text form up to the dialog that edits them. A key and its modifiers
// are packed into one value, which tables bind to command ids; applied to a frame, a table decides
// whether a key becomes a command or goes on to the focused window. Key presses go through the
// input layer, with a replaced key-state query standing for the modifiers held down. A test
// therefore sets the held keys before it delivers a press, and frames and windows record what
// reached them.
constexpr UINT VK_F5 = VK_F1 + 4;
// The frame's message map takes the whole range from ID_OPEN to ID_ALT_K, so a new id has to lie
// between them or the map must be widened. The expected commands further down spell these numbers
// out as text.
constexpr UINT ID_OPEN = 100, ID_SAVE = 101, ID_MARK = 102, ID_RELOAD = 103, ID_ALT_K = 104;

// The key code fills the low byte and the modifiers the next one: with HOTKEYF_CONTROL being 2 and
// 'O' 0x4F, Ctrl+O is 0x024F.
DWORD Hot(UINT vk, BYTE mods = 0) { return vk | static_cast<DWORD>(mods) << 8; }

TEST(Shortcuts, KeyNamesReadAndParseBack) {
    struct CCase {
        DWORD hotKey;
        const wchar_t* text;
    };
    // Each text is the canonical form, with modifiers in the order Ctrl, Shift, Alt, since it is
    // compared with the generated name as well as parsed.
    const CCase cases[] = {
        {Hot('O', HOTKEYF_CONTROL), L"Ctrl+O"},
        {Hot(VK_NEXT, HOTKEYF_SHIFT), L"Shift+Page Down"},
        {Hot(VK_F5, HOTKEYF_ALT), L"Alt+F5"},
        {Hot(VK_F1 + 23), L"F24"},
        {Hot(VK_DELETE, HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_ALT), L"Ctrl+Shift+Alt+Delete"},
        {Hot(VK_LEFT, HOTKEYF_CONTROL | HOTKEYF_SHIFT), L"Ctrl+Shift+Left"},
        {Hot(VK_NUMPAD0 + 7), L"Num 7"},
        {Hot(VK_ADD, HOTKEYF_CONTROL), L"Ctrl+Num +"}, // the key's own '+' is no separator
        {Hot(VK_OEM_PLUS, HOTKEYF_CONTROL), L"Ctrl+="},
        {Hot(VK_OEM_1), L";"},
        {Hot(VK_ESCAPE), L"Esc"},
        {Hot(VK_SPACE, HOTKEYF_ALT), L"Alt+Space"},
        {Hot('7', HOTKEYF_SHIFT), L"Shift+7"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(SECShortcutUtils::GetHotKeyDescription(c.hotKey), CString(c.text));
        DWORD parsed = 0;
        ASSERT_TRUE(SECShortcutUtils::ParseHotKeyDescription(c.text, &parsed));
        EXPECT_EQ(parsed, c.hotKey);
        CString lower(c.text);
        // Names are parsed without regard to case, so the lower-case text must give the same
        // value.
        lower.MakeLower();
        ASSERT_TRUE(SECShortcutUtils::ParseHotKeyDescription(lower, &parsed));
        EXPECT_EQ(parsed, c.hotKey);
    }
    // Modifiers in another order name the same combination.
    DWORD parsed = 0;
    ASSERT_TRUE(SECShortcutUtils::ParseHotKeyDescription(L"Alt+Ctrl+O", &parsed));
    EXPECT_EQ(parsed, Hot('O', HOTKEYF_CONTROL | HOTKEYF_ALT));
    // In turn: nothing at all, a modifier without a key, an unknown modifier, half of a key name,
    // a missing separator, and a function key past F24.
    for (const wchar_t* bad : {L"", L"Ctrl+", L"Hyper+X", L"Ctrl+Page", L"Ctrl O", L"F25"})
        EXPECT_FALSE(SECShortcutUtils::ParseHotKeyDescription(bad, &parsed)) << CString(bad).ToUtf8();
    // A key without a name has no description.
    EXPECT_TRUE(SECShortcutUtils::GetHotKeyDescription(Hot(0xE7, HOTKEYF_CONTROL)).IsEmpty());
}

TEST(Shortcuts, TableBindsACombinationOnceAndShowsItsKeysInTheMenu) {
    SECShortcutTable table;
    EXPECT_TRUE(table.AssignAccel(Hot('O', HOTKEYF_CONTROL), ID_OPEN));
    EXPECT_TRUE(table.AssignAccel(Hot('S', HOTKEYF_CONTROL), ID_SAVE));
    EXPECT_TRUE(table.AssignAccel(Hot(VK_F5), ID_SAVE));
    // The same combination again takes the new command in its place.
    EXPECT_TRUE(table.AssignAccel(Hot('S', HOTKEYF_CONTROL), ID_OPEN));
    // Key code 0 is refused even with a modifier, so the table stays at three entries.
    EXPECT_FALSE(table.AssignAccel(Hot(0, HOTKEYF_CONTROL), ID_OPEN));
    ASSERT_EQ(table.GetSize(), 3);
    // Rebinding Ctrl+S keeps its position, 1, and changes just the command; a second entry for the
    // same keys would have made the size 4.
    EXPECT_EQ(table[1].cmd, ID_OPEN);
    EXPECT_EQ(table[1].fVirt, FVIRTKEY | FNOINVERT | FCONTROL);
    // The keys come back in table order. Once Ctrl+O is removed below, Ctrl+S is the one left for
    // the menu to show, and ID_SAVE keeps only F5.
    EXPECT_EQ(table.GetCommandHotKeys(ID_OPEN), (std::vector<DWORD>{Hot('O', HOTKEYF_CONTROL), Hot('S', HOTKEYF_CONTROL)}));
    EXPECT_TRUE(table.RemoveAccel(Hot('O', HOTKEYF_CONTROL)));
    EXPECT_FALSE(table.RemoveAccel(Hot('O', HOTKEYF_CONTROL)));
    // A character entry (no virtual key) shows its character.
    table.Add(ACCEL{FALT, 'k', ID_ALT_K});

    CMenu bar, file;
    bar.CreateMenu();
    file.CreatePopupMenu();
    file.AppendMenu(MF_STRING, ID_OPEN, L"&Open");
    file.AppendMenu(MF_STRING | MF_GRAYED, ID_SAVE, L"&Save\tCtrl+Q"); // an old key goes
    file.AppendMenu(MF_SEPARATOR);
    file.AppendMenu(MF_STRING | MF_CHECKED, ID_MARK, L"&Mark\tCtrl+M"); // no key any more
    file.AppendMenu(MF_STRING, ID_ALT_K, L"&Keep");
    // Detach hands the popup's handle over to the bar; otherwise both objects would own the same
    // menu.
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.Detach()), L"&File");
    // Called on the bar alone, yet the items inside the popup must change. The part of a text
    // after the tab is replaced by the current key, or removed with its tab when the command has
    // none.
    table.ApplyAcceleratorsToMenu(bar, TRUE);
    const struct {
        UINT id;
        const wchar_t* text;
        UINT state;
    } expected[] = {{ID_OPEN, L"&Open\tCtrl+S", 0},
                    {ID_SAVE, L"&Save\tF5", MF_GRAYED},
                    {ID_MARK, L"&Mark", MF_CHECKED},
                    {ID_ALT_K, L"&Keep\tAlt+k", 0}};
    for (const auto& e : expected) {
        CString text;
        bar.GetMenuString(e.id, text, MF_BYCOMMAND);
        EXPECT_EQ(text, CString(e.text));
        // Rewriting the text must not lose the grayed or checked state.
        EXPECT_EQ(bar.GetMenuState(e.id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), e.state);
    }
}

class CKeyApp : public CWinApp {
public:
    CKeyApp() : CWinApp(L"Lumivue Keys Test") {}
};

// Records the keys and characters that reach it.
class CKeySink : public CWnd {
public:
    std::vector<std::pair<UINT, WPARAM>> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The range runs from WM_KEYDOWN to WM_SYSCHAR and so takes in key releases and the Alt
        // variants. The message is recorded and then still handled as usual.
        if (message >= WM_KEYDOWN && message <= WM_SYSCHAR) got.emplace_back(message, wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CKeyFrame : public CFrameWnd {
public:
    std::vector<std::string> ran;
    CKeySink sinkWindow;
    CKeySink* sink = &sinkWindow;

protected:
    // One handler serves the whole range and stores the id as decimal text, so ID_SAVE appears as
    // "101".
    void OnCommandId(UINT id) { ran.push_back(std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyFrame, CFrameWnd)
ON_COMMAND_RANGE(ID_OPEN, ID_ALT_K, OnCommandId)
END_MESSAGE_MAP()

// Holds the given keys down for the layer while it lives.
class CHeldKeys {
public:
    CHeldKeys() {
        // The query reads the set at the time of each call, so assigning to held takes effect at
        // once. It captures this, so the object must stay where it is while installed; the earlier
        // query is kept and put back by the destructor, which means nested instances must end in
        // reverse order.
        m_old = NUi::SetKeyStateQuery([this](int vk) { return held.count(vk) > 0; });
    }
    ~CHeldKeys() { NUi::SetKeyStateQuery(std::move(m_old)); }
    std::set<int> held;

private:
    NUi::KeyStateQuery m_old;
};

// Gives back a visible frame with a child that records keys and with the table applied. The caller
// ends it with DestroyWindow and first destroys the accelerator table found in m_hAccelTable.
// Failures are EXPECT rather than ASSERT because a function that returns a value cannot use the
// latter.
CKeyFrame* MakeKeyFrame(SECShortcutTable& table, int x) {
    auto* frame = new CKeyFrame;
    EXPECT_TRUE(frame->Create(nullptr, L"Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(x, 0, x + 300, 200)));
    EXPECT_TRUE(frame->sink->Create(WC_WND, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), frame, 1));
    table.Apply(frame);
    return frame;
}

// Goes through DeliverInput, not SendMessage, since a direct send would skip the step where frames
// look for their shortcuts. The default data is a repeat count of 1.
void Key(CWnd* to, UINT message, WPARAM key, LPARAM data = 1) {
    MSG msg{};
    msg.hwnd = to->m_hWnd;
    msg.message = message;
    msg.wParam = key;
    msg.lParam = data;
    NUi::DeliverInput(msg);
}

TEST(FrameKeys, EachFrameTurnsItsOwnKeysIntoItsCommandsBeforeTheFocusedWindow) {
    CKeyApp app;
    CHeldKeys keys;
    SECShortcutTable left, right;
    for (SECShortcutTable* t : {&left, &right}) {
        t->AssignAccel(Hot('O', HOTKEYF_CONTROL), ID_OPEN);
        t->AssignAccel(Hot(VK_F5, HOTKEYF_ALT), ID_RELOAD);
        t->Add(ACCEL{0, 'm', ID_MARK}); // the character m
        t->Add(ACCEL{FALT, 'k', ID_ALT_K}); // Alt with the character k
    }
    // Replaces the binding just made in the loop, so the same Ctrl+O means 101 on the right and
    // 100 on the left.
    right.AssignAccel(Hot('O', HOTKEYF_CONTROL), ID_SAVE); // the right frame's own binding
    CKeyFrame* a = MakeKeyFrame(left, 0);
    CKeyFrame* b = MakeKeyFrame(right, 400);
    app.m_pMainWnd = a;
    // Alt is described twice for a press: this bit in the message data and VK_MENU in the held
    // set.
    constexpr LPARAM kAlt = 1 | KF_ALTDOWN_BIT;
    struct CPress {
        std::set<int> held;
        UINT message;
        WPARAM key;
        LPARAM data;
        const char* command; // run by the right frame, or null: the key reaches the window
    };
    const CPress presses[] = {
        {{VK_CONTROL}, WM_KEYDOWN, 'O', 1, "101"},
        {{}, WM_KEYDOWN, 'O', 1, nullptr}, // without Ctrl
        {{VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'O', 1, nullptr}, // more modifiers than the entry has
        {{VK_MENU}, WM_SYSKEYDOWN, VK_F5, kAlt, "103"},
        {{}, WM_KEYDOWN, VK_F5, 1, nullptr},
        {{}, WM_CHAR, 'm', 1, "102"},
        {{VK_SHIFT}, WM_CHAR, 'M', 1, nullptr}, // characters are matched as they are
        {{VK_MENU}, WM_SYSCHAR, 'm', kAlt, nullptr}, // the entry has no Alt
        {{VK_MENU}, WM_SYSCHAR, 'k', kAlt, "104"},
        {{}, WM_CHAR, 'k', 1, nullptr},
        {{}, WM_KEYDOWN, 'M', 1, nullptr}, // a character entry is no virtual key
    };
    for (const CPress& p : presses) {
        SCOPED_TRACE(std::to_string(p.message) + " " + std::to_string(p.key));
        // Held keys and records are reset for every press, so no case depends on the one before.
        keys.held = p.held;
        a->ran.clear();
        b->ran.clear();
        b->sink->got.clear();
        Key(b->sink, p.message, p.key, p.data);
        // The left frame has bindings for most of these presses too, but must stay out of keys
        // aimed at a window in the other frame.
        EXPECT_TRUE(a->ran.empty());
        if (p.command) {
            EXPECT_EQ(b->ran, std::vector<std::string>{p.command});
            EXPECT_TRUE(b->sink->got.empty());
        } else {
            EXPECT_TRUE(b->ran.empty());
            // The key must arrive exactly once and unchanged; a key-down brings no extra character
            // message with it.
            EXPECT_EQ(b->sink->got, (std::vector<std::pair<UINT, WPARAM>>{{p.message, p.key}}));
        }
    }
    // The left frame runs its own binding of the same keys.
    keys.held = {VK_CONTROL};
    Key(a->sink, WM_KEYDOWN, 'O');
    EXPECT_EQ(a->ran, std::vector<std::string>{"100"});
    // A disabled frame (a modal dialog over it) leaves the keys to the window.
    b->ran.clear();
    // Ctrl is still held from the step above, so the press would match the frame's binding; only
    // the disabled state keeps the command from running.
    b->EnableWindow(FALSE);
    Key(b->sink, WM_KEYDOWN, 'O');
    EXPECT_TRUE(b->ran.empty());
    b->EnableWindow(TRUE);
    // The table read back from the frame is the one applied.
    SECShortcutTable back;
    ASSERT_TRUE(back.LoadFromFrame(b));
    ASSERT_EQ(back.GetSize(), right.GetSize());
    // Commands are compared position by position, so the order of the entries has to survive as
    // well.
    for (int i = 0; i < back.GetSize(); ++i) EXPECT_EQ(back[i].cmd, right[i].cmd);
    for (CKeyFrame* f : {a, b}) {
        DestroyAcceleratorTable(f->m_hAccelTable);
        f->DestroyWindow();
    }
}

TEST(AssignKey, DialogTakesAPressedCombinationAndChangesTheTableOnlyOnOk) {
    CKeyApp app;
    CHeldKeys keys;
    SECCommandList commands;
    commands.Add(ID_OPEN, L"Open");
    commands.Add(ID_SAVE, L"Save");
    SECShortcutTable table;
    table.AssignAccel(Hot('O', HOTKEYF_CONTROL), ID_OPEN);
    // The main frame has Ctrl+O too: the field's keys must not reach it.
    CKeyFrame* frame = MakeKeyFrame(table, 0);
    app.m_pMainWnd = frame;

    // Cancel has to come first: both rounds share one table, and after OK it holds a second entry,
    // which would break the size check of 1 and the empty result expected for Cancel.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        SECAssignKeyDlg dialog(commands, table, frame);
        // Create shows the dialog without a modal loop, so the test can go on driving it step by
        // step.
        ASSERT_TRUE(dialog.Create(frame));
        auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(SECAssignKeyDlg::IDC_COMMANDS));
        auto* field = dynamic_cast<SECHotKeyCtrl*>(dialog.GetDlgItem(SECAssignKeyDlg::IDC_HOTKEY));
        auto* current = dynamic_cast<CListBox*>(dialog.GetDlgItem(SECAssignKeyDlg::IDC_KEYS));
        ASSERT_TRUE(list && field && current);
        ASSERT_EQ(list->GetCount(), 2);
        ASSERT_EQ(current->GetCount(), 1); // Open's Ctrl+O
        list->SetCurSel(1);
        // Changing the selection from code sends no notification, so the one a user's click would
        // cause is sent by hand.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(SECAssignKeyDlg::IDC_COMMANDS, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list->m_hWnd));
        EXPECT_EQ(current->GetCount(), 0);
        // Nothing can be assigned while the key field is empty.
        EXPECT_FALSE(dialog.GetDlgItem(SECAssignKeyDlg::IDC_ASSIGN)->IsWindowEnabled());

        field->SetFocus();
        keys.held = {VK_CONTROL};
        Key(field, WM_KEYDOWN, VK_CONTROL); // a modifier alone is no combination
        EXPECT_EQ(field->GetHotKey(), 0u);
        Key(field, WM_KEYDOWN, 'S');
        EXPECT_EQ(field->GetHotKey(), Hot('S', HOTKEYF_CONTROL));
        CString owner;
        dialog.GetDlgItemText(SECAssignKeyDlg::IDC_ASSIGNED, owner);
        EXPECT_EQ(owner, CString(L"Unassigned"));
        // A new combination replaces the one in the field; no clearing is needed in between.
        Key(field, WM_KEYDOWN, 'O');
        EXPECT_EQ(field->GetHotKey(), Hot('O', HOTKEYF_CONTROL));
        EXPECT_TRUE(frame->ran.empty());
        dialog.GetDlgItemText(SECAssignKeyDlg::IDC_ASSIGNED, owner);
        EXPECT_EQ(owner, CString(L"Currently assigned to: Open"));
        keys.held = {};
        Key(field, WM_KEYDOWN, VK_BACK); // clears
        EXPECT_EQ(field->GetHotKey(), 0u);
        keys.held = {VK_CONTROL, VK_SHIFT};
        Key(field, WM_KEYDOWN, VK_NEXT);
        EXPECT_EQ(field->GetHotKey(), Hot(VK_NEXT, HOTKEYF_CONTROL | HOTKEYF_SHIFT));
        keys.held = {};

        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(SECAssignKeyDlg::IDC_ASSIGN, BN_CLICKED), 0);
        ASSERT_EQ(current->GetCount(), 1);
        CString shown;
        current->GetText(0, shown);
        EXPECT_EQ(shown, CString(L"Ctrl+Shift+Page Down"));
        // The dialog edits a working table of its own, where the new key shows up at once.
        EXPECT_EQ(dialog.GetWorkingTable().GetCommandHotKeys(ID_SAVE),
                  std::vector<DWORD>{Hot(VK_NEXT, HOTKEYF_CONTROL | HOTKEYF_SHIFT)});
        EXPECT_EQ(table.GetSize(), 1); // untouched until OK
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
        // After OK the caller's table has the one new key for ID_SAVE, after Cancel none.
        EXPECT_EQ(table.GetCommandHotKeys(ID_SAVE).size(), ok ? 1u : 0u);
        dialog.DestroyWindow();
    }
    DestroyAcceleratorTable(frame->m_hAccelTable);
    frame->DestroyWindow();
}

} // namespace
