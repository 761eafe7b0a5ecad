/*
 * Edits a command-to-key table through a two-column list, working on the table that
 * CCustomizeShortcuts hands out. FillList makes one row for each named command and stores the
 * command id as the row's item data; SelectedCommand reads that id back for the assign, remove and
 * description code. Assigning, removing and resetting mark the customisation through Changed and
 * refresh the rows, while exporting only reads. Selection changes and double clicks on the list
 * arrive through OnWndMsg, button clicks through the message map.
 */
#include "toolsuite/prefs/shortcutpropertypage.h"

#include "basecraft/eventlog.h"
#include "common/desktop/lvcustomizeshortcuts.h"
#include "paneforge/framework/shortcuttable.h"
#include "platform/ui/filedialog.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"
#include "widgetry/wndutils.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr UINT kHeaderCommand = 10051;
// Serves both as the heading of the shortcut column and as the title of the assign, remove and
// reset message boxes, so a change here shows in both places.
constexpr UINT kCaption = 10052;
constexpr UINT kTextReadOnlyTarget = 10102;
constexpr UINT kTextOverwrite = 10117;
constexpr UINT kExportCaption = 10210;
constexpr UINT kTextExportFailed = 10211;
constexpr UINT kTextExported = 10212;
constexpr UINT kTextFilterText = 10256;
constexpr UINT kTextNoSelectionAssign = 10348;
constexpr UINT kTextNoSelectionRemove = 10349;
constexpr UINT kTextReserved = 10350;
constexpr UINT kTextConfirmReset = 10351;
constexpr UINT kTextFilterAll = 19778;
constexpr int kLogExportFailed = 11422;
constexpr UINT kShortcutIcon = 0x30;
constexpr UINT kOk = 0x0;
constexpr UINT kOkCancel = 0x1;
constexpr UINT kYesNo = 0x4;

// Blanks at the right stay. A name of blanks alone comes out empty, which is how FillList and
// WriteList recognise a command they skip.
CString TrimmedName(const CString& name) {
    CString trimmed = name;
    trimmed.TrimLeft();
    return trimmed;
}

std::filesystem::path PathOf(const CString& path) { return std::filesystem::path(path.ToUtf8()); }

} // namespace

// The window argument is ignored. The page keeps the customisation's pointer without owning it, so
// that object has to outlive the page.
CShortcutPropertyPage::CShortcutPropertyPage(CUIDeskTopWnd* /*window*/, CCustomizeShortcuts* shortcuts)
    : CPropertyPage(kTemplateId), m_shortcuts(shortcuts) {}

CShortcutPropertyPage::~CShortcutPropertyPage() = default;

void CShortcutPropertyPage::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    // Attaches m_list to the list control. The base class's OnInitDialog runs this exchange, so
    // the list can be used right after that call and not before.
    DDX_Control(dx, static_cast<int>(IDC_COMMANDS), m_list);
    DDX_Text(dx, static_cast<int>(IDC_DESCRIPTION), m_description);
}

bool CShortcutPropertyPage::IsReserved(const ACCEL& accel) {
    // Only a virtual key without modifiers can be reserved: Ctrl+Delete carries FCONTROL and
    // leaves here with false, plain Delete goes on to the key test.
    if (!(accel.fVirt & FVIRTKEY) || (accel.fVirt & (FSHIFT | FCONTROL | FALT))) return false;
    // 0x2E is Delete; 0x21 to 0x28 run from Page Up through Page Down, End, Home and the arrow
    // keys.
    return accel.key == 0x2E || (accel.key >= 0x21 && accel.key <= 0x28);
}

CString CShortcutPropertyPage::DisplayName(const CString& name) {
    const CString trimmed = TrimmedName(name);
    if (trimmed.Find(L':') < 0) return trimmed;
    RG<CString> parts;
    int start = 0;
    for (int at = trimmed.Find(L':'); at >= 0; at = trimmed.Find(L':', start)) {
        parts.Add(trimmed.Mid(start, at - start));
        start = at + 1;
    }
    // The text after the last colon has no colon to end it, so the loop leaves it over. For a name
    // ending in a colon this part is empty.
    parts.Add(trimmed.Mid(start));
    const int last = parts.GetSize() - 1;
    // A colon was found, so there are at least two parts and last - 1 is a valid index. In
    // "File:Print" only "Print" is translated, looked up under "File"; the part before stays as it
    // is.
    parts[last] = CTxtTranslator::Instance()->GetDisplayString(parts[last], parts[last - 1]);
    CString joined;
    for (int i = 0; i < parts.GetSize(); ++i) {
        if (i > 0) joined += L":";
        joined += parts[i];
    }
    return joined;
}

// Goes through the whole table because a command can have several entries; a command with none
// gives an empty text.
CString CShortcutPropertyPage::ShortcutText(const CUIShortcutTable& table, UINT cmd) {
    CString text;
    for (int i = 0; i < table.GetSize(); ++i) {
        if (table[i].cmd != cmd) continue;
        if (!text.IsEmpty()) text += L", ";
        text += SECShortcutUtils::GetHotKeyDescription(SECShortcutUtils::AccelToHotKey(table[i]));
    }
    return text;
}

BOOL CShortcutPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CRect client;
    m_list.GetClientRect(&client);
    const int w = client.Width();
    // The columns must exist before FillList writes into them. A client width of 300 gives 200 for
    // the names and 100 for the shortcuts.
    m_list.InsertColumn(0, CUIMsgStr(kHeaderCommand, 0).ToString(), LVCFMT_LEFT, 2 * w / 3);
    m_list.InsertColumn(1, CUIMsgStr(kCaption, 0).ToString(), LVCFMT_LEFT, w / 3);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    FillList();
    NUIWndUtils::InitScaleAndFont(this, true);
    return TRUE;
}

BOOL CShortcutPropertyPage::OnSetActive() {
    CPropertyPage::OnSetActive();
    FillList();
    return TRUE;
}

// The first call inserts the rows; later calls overwrite them in place, so that the selection
// survives a refresh. This relies on the named commands keeping their number and order between
// calls, because a row is matched by position alone.
void CShortcutPropertyPage::FillList() {
    if (!m_list.GetSafeHwnd() || !m_shortcuts) return;
    const bool empty = m_list.GetItemCount() == 0;
    const CUICommandList& commands = *m_shortcuts->GetCommandList();
    const CUIShortcutTable& table = *m_shortcuts->GetShortcutTable();
    int row = 0;
    for (int i = 0; i < commands.GetSize(); ++i) {
        const CUICommand& command = commands.GetAt(i);
        // Skipped before row is advanced, so an unnamed command leaves no gap: with "A", "" and
        // "B", the last goes into row 1.
        if (TrimmedName(command.m_strName).IsEmpty()) continue;
        const CString text = DisplayName(command.m_strName);
        if (empty) row = m_list.InsertItem(m_list.GetItemCount(), text);
        else m_list.SetItemText(row, 0, text);
        // InsertItem returns a negative index when it fails; such a row gets neither a shortcut
        // text nor an id.
        if (row >= 0) {
            m_list.SetItemText(row, 1, ShortcutText(table, command.m_nID));
            m_list.SetItemData(row, command.m_nID);
        }
        ++row;
    }
    m_list.SetFocus();
}

// Walks the whole selection to count it. With no row or several rows selected the result is false
// and *cmd keeps its value, so callers must test the result first.
bool CShortcutPropertyPage::SelectedCommand(UINT* cmd) const {
    int selected = -1;
    int count = 0;
    for (int at = m_list.GetNextItem(-1, LVNI_SELECTED); at >= 0; at = m_list.GetNextItem(at, LVNI_SELECTED)) {
        selected = at;
        ++count;
    }
    if (count != 1) return false;
    *cmd = static_cast<UINT>(m_list.GetItemData(selected));
    return true;
}

// Starts from an empty text, so that an unclear selection or an unknown command id blanks the
// field instead of leaving the previous command's description.
void CShortcutPropertyPage::ShowDescription() {
    m_description.Empty();
    UINT cmd = 0;
    if (m_shortcuts && SelectedCommand(&cmd)) {
        const CUICommandList& commands = *m_shortcuts->GetCommandList();
        const int at = commands.Find(cmd);
        if (at >= 0) m_description = commands.GetAt(at).m_strDescription;
    }
    SetDlgItemText(static_cast<int>(IDC_DESCRIPTION), m_description);
}

void CShortcutPropertyPage::Changed() {
    SetModified(TRUE);
    m_shortcuts->MarkChanged();
}

void CShortcutPropertyPage::AssignShortcut() {
    UINT cmd = 0;
    if (!SelectedCommand(&cmd)) {
        NUIWndUtils::MessageBoxW(kTextNoSelectionAssign, kCaption, kShortcutIcon, this);
        m_list.SetFocus();
        return;
    }
    SECCommandList commands = m_shortcuts->GetCommandList()->GetSECComandList();
    CUIShortcutTable& table = *m_shortcuts->GetShortcutTable();
    CDlgCreateShortcut dialog(commands, table, this);
    dialog.SetInitialCommand(cmd);
    if (dialog.DoModal() != IDOK) return;
    // A hot key of 0 means none was picked: nothing is assigned here, though OK still marks the
    // customisation as changed.
    if (dialog.GetPickedHotKey()) table.AssignAccel(dialog.GetPickedHotKey(), cmd, CString());
    Changed();
    ShowDescription();
    FillList();
}

void CShortcutPropertyPage::RemoveShortcuts() {
    UINT cmd = 0;
    if (!SelectedCommand(&cmd)) {
        NUIWndUtils::MessageBoxW(kTextNoSelectionRemove, kCaption, kShortcutIcon, this);
        return;
    }
    CUIShortcutTable& table = *m_shortcuts->GetShortcutTable();
    // A reserved key refuses the whole removal before anything is taken
    // out, so that the table is never left half changed.
    for (int i = 0; i < table.GetSize(); ++i) {
        if (table[i].cmd == cmd && IsReserved(table[i])) {
            NUIWndUtils::MessageBoxW(kTextReserved, kCaption, kShortcutIcon, this);
            return;
        }
    }
    // The index stays put after a removal because the next entry moves into the freed place. With
    // commands 5, 7, 7, 9 and 7 to remove, both removals happen at index 1; advancing there would
    // skip the second 7.
    for (int i = 0; i < table.GetSize();) {
        if (table[i].cmd == cmd) table.RemoveAt(i);
        else ++i;
    }
    Changed();
    FillList();
}

// Resets the whole table, not just the selected command, and does not ask; the question belongs to
// OnResetButton.
void CShortcutPropertyPage::ResetAll() {
    m_shortcuts->GetShortcutTable()->ResetAll();
    ShowDescription();
    FillList();
    Changed();
}

void CShortcutPropertyPage::OnResetButton() {
    if (NUIWndUtils::MessageBoxW(kTextConfirmReset, kCaption, kOkCancel, this) == IDCANCEL) return;
    ResetAll();
}

bool CShortcutPropertyPage::WriteList(const CString& path, CCustomizeShortcuts& shortcuts) {
    // Opening already empties an existing file, so questions about replacing it have to come
    // before this call. Binary mode keeps the written CR LF as it is.
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const CUICommandList& commands = *shortcuts.GetCommandList();
    const CUIShortcutTable& table = *shortcuts.GetShortcutTable();
    for (int i = 0; i < commands.GetSize(); ++i) {
        const CUICommand& command = commands.GetAt(i);
        // The stored name is written, not the translated one of DisplayName. A command without
        // shortcuts still gets its line, with nothing after the tab.
        const CString name = TrimmedName(command.m_strName);
        if (name.IsEmpty()) continue;
        out << name.ToUtf8() << '\t' << ShortcutText(table, command.m_nID).ToUtf8() << "\r\n";
    }
    // Flushed before the stream's state is read: a full disk may show only when the buffered text
    // is really written.
    out.flush();
    return static_cast<bool>(out);
}

void CShortcutPropertyPage::ExportList() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error || folder.empty()) folder = "/tmp";
    const CString preset = CString::FromUtf8((folder / "shortcuts.txt").string());
    const CString filter = CUIMsgStr(kTextFilterText, 0).ToString() + L" (*.txt)|*.txt|" +
                           CUIMsgStr(kTextFilterAll, 0).ToString() + L" (*.*)|*.*||";
    // The page asks before replacing a file itself (and refuses a read-only one
    // first): the browser asking as well would ask twice.
    CFileDialog dialog(FALSE, L"txt", preset, OFN_HIDEREADONLY, filter, this);
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    const std::filesystem::path target = PathOf(path);
    // With the error argument a failed lookup counts as a missing file instead of throwing; the
    // export then goes on and WriteList reports what fails.
    if (std::filesystem::exists(target, error)) {
        const auto perms = std::filesystem::status(target, error).permissions();
        // Looks for a write bit of owner, group or others, not for this user's own rights: mode
        // 0444 is refused here, while another user's 0644 file passes and fails only in WriteList.
        const bool writable = (perms & (std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                        std::filesystem::perms::others_write)) != std::filesystem::perms::none;
        if (std::filesystem::is_directory(target, error) || !writable) {
            NUIWndUtils::MessageBoxW(CUIMsgStr(kTextReadOnlyTarget, 1) << path, kExportCaption, kShortcutIcon,
                                     this);
            return;
        }
        if (NUIWndUtils::MessageBoxW(CUIMsgStr(kTextOverwrite, 1) << path, kExportCaption,
                                     kYesNo | kShortcutIcon, this) == IDNO)
            return;
    }
    if (!WriteList(path, *m_shortcuts)) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, kLogExportFailed, NGEventLog::CMessage(L"Could not write statistics to file"));
        // A failed export is not followed by the success message.
        NUIWndUtils::MessageBoxW(kTextExportFailed, kExportCaption, kShortcutIcon, this);
        return;
    }
    NUIWndUtils::MessageBoxW(kTextExported, kExportCaption, kOk, this);
}

BOOL CShortcutPropertyPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NOTIFY && lParam && static_cast<UINT>(wParam) == IDC_COMMANDS) {
        // For WM_NOTIFY, wParam holds the control's id and lParam points to a structure that
        // begins with NMHDR, so the code may be read once both are checked.
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == LVN_ITEMCHANGED) ShowDescription();
        else if (code == NM_DBLCLK) AssignShortcut();
    }
    // The base class gets the message in either case, after the page has acted on it.
    return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

// The reset button goes to OnResetButton, which asks first, and not straight to ResetAll.
BEGIN_MESSAGE_MAP(CShortcutPropertyPage, CPropertyPage)
ON_BN_CLICKED(CShortcutPropertyPage::IDC_ASSIGN, AssignShortcut)
ON_BN_CLICKED(CShortcutPropertyPage::IDC_REMOVE, RemoveShortcuts)
ON_BN_CLICKED(CShortcutPropertyPage::IDC_RESET, OnResetButton)
ON_BN_CLICKED(CShortcutPropertyPage::IDC_EXPORT, ExportList)
END_MESSAGE_MAP()
