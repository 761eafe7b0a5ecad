/*
 * Keeps a multi-line value as the entries of a list box and lets the user change them through a
 * one-row editor. The base class does the layout, the buttons and the splitting and joining of the
 * text, while a subclass supplies the editor and decides in Validate what an entry may be. Typing
 * leads to EditChanged, which sets the buttons; Add and Replace then read the editor, validate,
 * look for a duplicate and store. A successful button action ends in a change notification to the
 * outside.
 */
#include "paneforge/framework/listitems.h"

#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

#include <cwchar>

namespace {

constexpr int kEntryEditId = 112;
constexpr int kListId = 113;
constexpr int kAddId = 114;
constexpr int kRemoveId = 115;
constexpr int kReplaceId = 116;
constexpr UINT kTimesTemplate = 10001;
constexpr UINT kBadTimeText = 10050;

} // namespace

// ---- CListItems ---------------------------------------------------------------------

BOOL CListItems::Create(DWORD, const RECT& rect, CDialog* parent, UINT id, UINT templateId, int addRemove) {
    if (!parent) return FALSE;
    m_bAddRemove = addRemove;
    if (!CDialog::Create(templateId, parent)) return FALSE;
    SetDlgCtrlID(static_cast<int>(id));

    CWnd* entry = GetDlgItem(kEntryEditId);
    // The row height comes from the template's entry edit; a template without one gets 20 pixels.
    m_nRowHeight = entry ? NUIWndUtils::GetCoords(entry).Height() : 20;
    CRect whole = rect;
    // The rectangle is in the parent's dialog units, so the parent must map it, not this dialog.
    parent->MapDialogRect(&whole);
    MoveWindow(&whole);
    const CRect listPart(0, 0, whole.Width(), whole.Height() - m_nRowHeight);

    const CRect button = NUIWndUtils::GetCoords(&m_add);
    const int left = listPart.right - button.Width();
    // The buttons stand at the top, the middle and the bottom of the list: with a list height of
    // 100 and buttons of 20 the step is 40, and their tops are 0, 40 and 80.
    const int step = (listPart.Height() - button.Height()) / 2;
    m_add.MoveWindow(left, 0, button.Width(), button.Height());
    m_remove.MoveWindow(left, step, button.Width(), button.Height());
    m_replace.MoveWindow(left, 2 * step, button.Width(), button.Height());
    m_nListWidth = listPart.Width() - button.Width() - 4;
    m_list.MoveWindow(0, 0, m_nListWidth, listPart.Height());
    if (!m_bAddRemove) {
        m_add.ShowWindow(SW_HIDE);
        m_remove.ShowWindow(SW_HIDE);
    }
    // PlaceEditor reads the list width and the row height, so both must be set by now.
    PlaceEditor(listPart.bottom);
    ShowWindow(SW_SHOWNOACTIVATE);
    return TRUE;
}

void CListItems::DoDataExchange(CDataExchange* dx) {
    CSetGetDialog::DoDataExchange(dx);
    DDX_Control(dx, kAddId, m_add);
    DDX_Control(dx, kRemoveId, m_remove);
    DDX_Control(dx, kReplaceId, m_replace);
    DDX_Control(dx, kListId, m_list);
}

void CListItems::GetWindowTextW(CString& text) const {
    text.Empty();
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CString entry;
        m_list.GetText(i, entry);
        if (i) text += L"\r\n";
        text += entry;
    }
}

void CListItems::SetWindowTextW(const wchar_t* text) {
    if (!text) return;
    m_list.ResetContent();
    // After loading nothing is selected or typed, so no button has anything to act on.
    m_add.EnableWindow(FALSE);
    m_remove.EnableWindow(FALSE);
    m_replace.EnableWindow(FALSE);
    const CString all(text);
    // For "a\r\nb" the first pass takes "a" and moves start to 3; the second finds no further
    // break, takes "b" and ends.
    for (int start = 0;;) {
        const int end = all.Find(L"\r\n", start);
        CString part = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
        if (Validate(&part, TRUE)) m_list.AddString(part.Str().c_str());
        if (end < 0) break;
        start = end + 2;
    }
}

void CListItems::EditChanged() {
    m_add.EnableWindow(TRUE);
    m_remove.EnableWindow(FALSE);
    // Replace needs a selected entry to overwrite.
    m_replace.EnableWindow(m_list.GetCurSel() >= 0);
}

int CListItems::FindExact(const CString& text) const {
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CString entry;
        m_list.GetText(i, entry);
        if (entry.CompareNoCase(text.Str().c_str()) == 0) return i;
    }
    return -1;
}

void CListItems::AfterStoring(int index) {
    m_list.SetCurSel(index);
    // Clearing the editor can raise its own change notification, and EditChanged would then enable
    // Add and disable Remove. The buttons are therefore set after it.
    SetEdit(CString());
    m_remove.EnableWindow(TRUE);
    m_replace.EnableWindow(FALSE);
    m_add.EnableWindow(FALSE);
    SendEnChange();
}

void CListItems::OnAdd() {
    // The focus returns to the editor first, so a refused entry can be corrected at once.
    SetEditFocus();
    CString entry;
    GetEdit(&entry);
    // Validate runs before the search because it may rewrite the entry: a typed "9:05" becomes
    // "09:05" and is then recognised as a duplicate.
    if (!Validate(&entry, FALSE) || FindExact(entry) >= 0) return;
    AfterStoring(m_list.AddString(entry.Str().c_str()));
}

void CListItems::OnReplace() {
    const int selected = m_list.GetCurSel();
    if (selected < 0) return;
    SetEditFocus();
    CString entry;
    GetEdit(&entry);
    // The selected entry takes part in the search too, so replacing it with the same text changes
    // nothing and sends no notification.
    if (!Validate(&entry, FALSE) || FindExact(entry) >= 0) return;
    // Inserting first keeps the position: with entry 2 selected, the new text goes in at 2, the
    // old one moves to 3 and is deleted there.
    m_list.InsertString(selected, entry.Str().c_str());
    m_list.DeleteString(static_cast<UINT>(selected + 1));
    AfterStoring(selected);
}

void CListItems::OnRemove() {
    const int selected = m_list.GetCurSel();
    if (selected < 0) return;
    m_list.DeleteString(static_cast<UINT>(selected));
    // The selection moves to the entry that followed, or to the one before if the last was
    // removed: removing index 2 of three entries selects 1.
    if (selected < m_list.GetCount())
        m_list.SetCurSel(selected);
    else if (selected > 0)
        m_list.SetCurSel(selected - 1);
    else
        m_remove.EnableWindow(FALSE);
    SendEnChange();
}

void CListItems::OnDoubleClickedList() {
    const int selected = m_list.GetCurSel();
    CString entry;
    // Without a selection the text stays empty, and the editor is cleared.
    if (selected >= 0) m_list.GetText(selected, entry);
    SetEdit(entry);
    SetEditFocus();
    m_remove.EnableWindow(selected >= 0);
    m_add.EnableWindow(FALSE);
}

void CListItems::OnSelList() {
    // With Add and Remove shown, a single click leaves the typed text alone and only a double
    // click loads the entry.
    if (!m_bAddRemove)
        OnDoubleClickedList();
    else
        m_remove.EnableWindow(TRUE);
}

BEGIN_MESSAGE_MAP(CListItems, CSetGetDialog)
ON_BN_CLICKED(kAddId, OnAdd)
ON_BN_CLICKED(kRemoveId, OnRemove)
ON_BN_CLICKED(kReplaceId, OnReplace)
ON_LBN_DBLCLK(kListId, OnDoubleClickedList)
ON_LBN_SELCHANGE(kListId, OnSelList)
END_MESSAGE_MAP()

// ---- CListTimes ---------------------------------------------------------------------

BOOL CListTimes::Create(DWORD style, const RECT& rect, CDialog* parent, UINT id, int addRemove) {
    return CListItems::Create(style, rect, parent, id, kTimesTemplate, addRemove);
}

void CListTimes::DoDataExchange(CDataExchange* dx) {
    CListItems::DoDataExchange(dx);
    DDX_Control(dx, kEntryEditId, m_edit);
}

void CListTimes::PlaceEditor(int y) { m_edit.MoveWindow(0, y, m_nListWidth, m_nRowHeight); }

void CListTimes::GetEdit(CString* entry) { m_edit.GetWindowText(*entry); }

void CListTimes::SetEdit(const CString& entry) { m_edit.SetWindowText(entry.Str().c_str()); }

void CListTimes::SetEditFocus() { m_edit.SetFocus(); }

bool CListTimes::Validate(CString* entry, int quiet) {
    if (!entry) return true;
    int hours = 0, minutes = 0;
    wchar_t rest = 0;
    // The third conversion catches trailing text: "9:05" reads two values and passes, "9:05x"
    // reads three and fails. Minutes take at most two digits, so "9:123" also leaves a rest.
    const int read = std::swscanf(entry->Str().c_str(), L"%d:%02d %lc", &hours, &minutes, &rest);
    if (read == 2 && hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59) {
        entry->Format(L"%02d:%02d", hours, minutes);
        return true;
    }
    // Loading is quiet, so text that is no time of day stays in the list unchanged.
    if (quiet) return true;
    NUIWndUtils::MessageBoxI18N(CUIMsgStr(kBadTimeText, 1) << *entry, CString(), 0, &m_edit);
    return false;
}

BEGIN_MESSAGE_MAP(CListTimes, CListItems)
ON_EN_CHANGE(kEntryEditId, OnEditChange)
END_MESSAGE_MAP()
