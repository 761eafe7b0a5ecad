/*
 * Implements a key-combination field and the dialog that edits a shortcut table with it. The field
 * catches key messages before normal dispatch, packs key and modifiers into one number and sends
 * EN_CHANGE to its parent. The dialog answers by showing who owns the combination; assigning and
 * removing change only the working copy m_work, and OK writes that copy back to the caller's
 * table. Both the command list and the table are held by reference, so they must outlive the
 * dialog.
 */
#include "platform/ui/assignkey.h"

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/wndstate.h"

namespace {

// Gives a template that names the class a real SECHotKeyCtrl, which the dialog's dynamic_casts on
// IDC_HOTKEY depend on.
CWnd* MakeHotKeyCtrl() { return new SECHotKeyCtrl; }

BYTE HeldModifiers() {
    BYTE mods = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) mods |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000) mods |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) & 0x8000) mods |= HOTKEYF_ALT;
    return mods;
}

} // namespace

void SECHotKeyCtrl::RegisterWndClass() {
    // The static's initialiser runs on the first call only, so each dialog constructor may call
    // this freely.
    static const bool registered = [] {
        NUi::RegisterClass(kClassName, &NUi::DefaultClassProc, &MakeHotKeyCtrl);
        return true;
    }();
    (void)registered;
}

BOOL SECHotKeyCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_WND, nullptr, style | WS_CHILD, rect, parent, id);
}

void SECHotKeyCtrl::SetHotKey(DWORD hotKey) {
    // Only the key byte and the modifier byte are kept. No EN_CHANGE is sent from here, so a
    // caller that sets the value in code must refresh what depends on it.
    m_dwHotKey = hotKey & 0xFFFF;
    SetWindowText(SECShortcutUtils::GetHotKeyDescription(m_dwHotKey));
    Invalidate();
}

BOOL SECHotKeyCtrl::PreTranslateMessage(MSG* msg) {
    if (!msg || msg->hwnd != m_hWnd) return FALSE;
    // Characters made from a key press are swallowed, as the key-down message has already set the
    // combination.
    if (msg->message == WM_CHAR || msg->message == WM_SYSCHAR) return TRUE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (vk == static_cast<UINT>(VK_SHIFT) || vk == static_cast<UINT>(VK_CONTROL) || vk == static_cast<UINT>(VK_MENU))
        return TRUE; // a modifier alone is no combination yet
    const BYTE mods = HeldModifiers();
    // Tab, Enter and Esc alone stay the dialog's.
    if (mods == 0 && (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)) return FALSE;
    // The modifiers go into the second byte: Ctrl+K is 0x4B | 0x02 << 8 = 0x24B. Backspace without
    // modifiers gives 0, while Ctrl+Backspace is an ordinary combination.
    const DWORD hotKey = vk == VK_BACK && mods == 0 ? 0 : (vk & 0xFF) | static_cast<DWORD>(mods) << 8;
    // The test of hotKey lets the clearing Backspace through whatever its name; an unnamed key is
    // consumed and the old combination stays.
    if (SECShortcutUtils::GetKeyName(vk).IsEmpty() && hotKey) return TRUE; // nothing that could be named
    SetHotKey(hotKey);
    // Sent after the new value is stored, because the parent's handler reads it back through
    // GetHotKey.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), EN_CHANGE),
                            reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}

// Draws the description from m_dwHotKey itself. The background is filled first, since the text is
// drawn transparently and would otherwise lie over the previous combination.
void SECHotKeyCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    if (CFont* font = GetFont()) dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    CRect text = client;
    text.DeflateRect(3, 0);
    dc.DrawText(SECShortcutUtils::GetHotKeyDescription(m_dwHotKey), &text, DT_VCENTER);
}

BEGIN_MESSAGE_MAP(SECHotKeyCtrl, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

SECAssignKeyDlg::SECAssignKeyDlg(SECCommandList& commands, SECShortcutTable& table, CWnd* parent)
    : m_commands(commands), m_table(table), m_work(table) {
    m_pParentWnd = parent;
    SECHotKeyCtrl::RegisterWndClass();
}

CDialogTemplate SECAssignKeyDlg::MakeTemplate() {
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.rect = CRect(0, 0, 260, 150);
    t.caption = L"Keyboard Shortcuts";
    const DWORD list = LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    t.items = {
        {WC_STATIC, 0xFFFF, L"Commands:", SS_LEFT | WS_VISIBLE, 0, CRect(7, 7, 120, 15)},
        {WC_LISTBOX, IDC_COMMANDS, L"", list, 0, CRect(7, 17, 120, 125)},
        {WC_STATIC, 0xFFFF, L"Current keys:", SS_LEFT | WS_VISIBLE, 0, CRect(130, 7, 253, 15)},
        {WC_LISTBOX, IDC_KEYS, L"", list, 0, CRect(130, 17, 200, 55)},
        {WC_BUTTON, IDC_REMOVE, L"Remove", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(205, 17, 253, 31)},
        {WC_STATIC, 0xFFFF, L"Press new shortcut key:", SS_LEFT | WS_VISIBLE, 0, CRect(130, 60, 253, 68)},
        {SECHotKeyCtrl::kClassName, IDC_HOTKEY, L"", WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, CRect(130, 70, 200, 82)},
        {WC_BUTTON, IDC_ASSIGN, L"Assign", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(205, 69, 253, 83)},
        {WC_STATIC, IDC_ASSIGNED, L"", SS_LEFT | WS_VISIBLE, 0, CRect(130, 88, 253, 110)},
        {WC_BUTTON, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(150, 130, 200, 144)},
        {WC_BUTTON, IDCANCEL, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(205, 130, 253, 144)},
    };
    return t;
}

INT_PTR SECAssignKeyDlg::DoModal() {
    // The template is loaded on each call, before the base class runs the dialog; a failure there
    // returns -1 without showing anything.
    if (!InitModalIndirect(MakeTemplate(), m_pParentWnd)) return -1;
    return CDialog::DoModal();
}

BOOL SECAssignKeyDlg::Create(CWnd* parent) { return CreateIndirect(MakeTemplate(), parent); }

BOOL SECAssignKeyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Starts again from the caller's table each time the dialog opens, so edits left from a
    // cancelled run are dropped.
    m_work = m_table;
    if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_COMMANDS))) {
        list->ResetContent();
        for (int i = 0; i < m_commands.GetSize(); ++i) {
            const int at = list->AddString(m_commands[i].m_strName);
            // The row carries the command's index, so SelectedCommand need not assume that rows
            // and commands are in the same order.
            list->SetItemData(at, static_cast<DWORD_PTR>(i));
        }
        const int initial = m_initialCommand ? m_commands.Find(m_initialCommand) : -1;
        // The requested command if the list has it, else the first row, else -1 for no selection
        // in an empty list.
        list->SetCurSel(initial >= 0 ? initial : m_commands.GetSize() > 0 ? 0 : -1);
    }
    if (CWnd* assign = GetDlgItem(IDC_ASSIGN)) assign->EnableWindow(FALSE);
    ShowKeys();
    return TRUE;
}

// Gives 0 when nothing is selected or the stored index no longer fits the command list; callers
// treat 0 as no command.
UINT SECAssignKeyDlg::SelectedCommand() const {
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(IDC_COMMANDS));
    const int sel = list ? list->GetCurSel() : -1;
    if (sel < 0) return 0;
    const auto index = static_cast<int>(list->GetItemData(sel));
    return index >= 0 && index < m_commands.GetSize() ? m_commands[index].m_nID : 0;
}

void SECAssignKeyDlg::ShowKeys() {
    auto* keys = dynamic_cast<CListBox*>(GetDlgItem(IDC_KEYS));
    if (!keys) return;
    keys->ResetContent();
    const UINT cmd = SelectedCommand();
    if (cmd == 0) return;
    for (DWORD hotKey : m_work.GetCommandHotKeys(cmd)) {
        const int at = keys->AddString(SECShortcutUtils::GetHotKeyDescription(hotKey));
        // OnRemove reads the hot key back from here instead of parsing the description.
        keys->SetItemData(at, hotKey);
    }
}

void SECAssignKeyDlg::OnCommandChange() { ShowKeys(); }

// Runs on the field's EN_CHANGE and is also called directly by OnAssign. With an empty field it
// disables the Assign button and blanks the owner text.
void SECAssignKeyDlg::OnHotKeyChange() {
    auto* field = dynamic_cast<SECHotKeyCtrl*>(GetDlgItem(IDC_HOTKEY));
    const DWORD hotKey = field ? field->GetHotKey() : 0;
    if (CWnd* assign = GetDlgItem(IDC_ASSIGN)) assign->EnableWindow(hotKey != 0);
    CString owner;
    if (hotKey) {
        const int at = m_work.FindAccel(hotKey);
        // A table entry may belong to a command outside the list; then its number stands in for
        // the name, so id 500 reads "Currently assigned to: 500".
        const int command = at >= 0 ? m_commands.Find(m_work[at].cmd) : -1;
        owner = at < 0 ? CString(L"Unassigned")
                       : CString(L"Currently assigned to: ") +
                             (command >= 0 ? m_commands[command].m_strName : CString(std::to_wstring(m_work[at].cmd)));
    }
    SetDlgItemText(IDC_ASSIGNED, owner);
}

void SECAssignKeyDlg::OnAssign() {
    auto* field = dynamic_cast<SECHotKeyCtrl*>(GetDlgItem(IDC_HOTKEY));
    const UINT cmd = SelectedCommand();
    if (!field || !field->GetHotKey() || cmd == 0) return;
    m_work.AssignAccel(field->GetHotKey(), cmd);
    // Must be taken before the field is cleared on the next line, or it would record 0.
    m_picked = field->GetHotKey();
    field->SetHotKey(0);
    // Called by hand because SetHotKey does not notify the parent.
    OnHotKeyChange();
    ShowKeys();
}

void SECAssignKeyDlg::OnRemove() {
    auto* keys = dynamic_cast<CListBox*>(GetDlgItem(IDC_KEYS));
    const int sel = keys ? keys->GetCurSel() : -1;
    if (sel < 0) return;
    m_work.RemoveAccel(static_cast<DWORD>(keys->GetItemData(sel)));
    ShowKeys();
}

void SECAssignKeyDlg::OnOK() {
    // A combination still in the field is only reported as picked; it is not bound to a command,
    // as that takes the Assign button.
    if (auto* field = dynamic_cast<SECHotKeyCtrl*>(GetDlgItem(IDC_HOTKEY)))
        if (field->GetHotKey()) m_picked = field->GetHotKey();
    m_table = m_work;
    CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(SECAssignKeyDlg, CDialog)
ON_LBN_SELCHANGE(IDC_COMMANDS, OnCommandChange)
ON_EN_CHANGE(IDC_HOTKEY, OnHotKeyChange)
ON_BN_CLICKED(IDC_ASSIGN, OnAssign)
ON_BN_CLICKED(IDC_REMOVE, OnRemove)
END_MESSAGE_MAP()
