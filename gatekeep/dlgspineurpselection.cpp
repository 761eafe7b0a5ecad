/*
 * Lets the user pick one role profile, with those that do not apply shown but not open to choice.
 * The dialog copies the profiles, adds them to the combo box in the same order with 1 or 0 as item
 * data, and uses m_selected as the index into both. The combo box reads the item data back through
 * IsItemEnabled(), which drawing, keys, the open list and the undo after closing all ask. OnOK()
 * asks it once more before the dialog may close.
 */
#include "gatekeep/dlgspineurpselection.h"

#include "gatekeep/gatekeepbundle.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/winapp.h"
#include "widgetry/messageboxes.h"

namespace {

// Posted to the box after a choice, once the list has closed.
UINT SelEndOkMessage() {
    // The number is known only at run time, so it is registered once and compared with if instead
    // of a case label.
    static const UINT message = RegisterWindowMessageW(L"ComboSelEndOK");
    return message;
}

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

} // namespace

bool CDisabledItemComboBox::IsItemEnabled(unsigned int index) const {
    // A negative index cast to unsigned lands here too and counts as enabled, so callers test for
    // -1 themselves.
    if (index >= static_cast<unsigned int>(GetCount())) return true;
    return GetItemData(static_cast<int>(index)) == 1;
}

// With items 0 and 2 disabled and 1 and 3 enabled, VK_HOME gives 1, VK_END gives 3, VK_DOWN from 1
// skips 2 and gives 3, and VK_UP from 1 gives -1. Page Up and Page Down act as Home and End.
int CDisabledItemComboBox::KeyTarget(UINT key, int current) const {
    const int count = GetCount();
    auto enabled = [this](int i) { return IsItemEnabled(static_cast<unsigned int>(i)); };
    switch (key) {
    case VK_PRIOR:
    case VK_HOME:
        for (int i = 0; i < count; ++i)
            if (enabled(i)) return i;
        return -1;
    case VK_NEXT:
    case VK_END:
        for (int i = count - 1; i >= 0; --i)
            if (enabled(i)) return i;
        return -1;
    case VK_LEFT:
    case VK_UP:
        if (current < 0) return -1;
        for (int i = current - 1; i >= 0; --i)
            if (enabled(i)) return i;
        return -1;
    case VK_RIGHT:
    case VK_DOWN:
        if (current < 0) return -1;
        for (int i = current + 1; i < count; ++i)
            if (enabled(i)) return i;
        return -1;
    default: return -1;
    }
}

void CDisabledItemComboBox::DrawItem(DRAWITEMSTRUCT* item) {
    CDC* dc = item->hDC;
    // An itemID of -1 means that no item is being drawn; the text then comes from the window
    // itself.
    const int index = static_cast<int>(item->itemID);
    const bool whole = (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
    CString text;
    bool grey = false;
    if (index >= 0) {
        GetLBText(index, text);
        grey = !IsWindowEnabled() || !IsItemEnabled(static_cast<unsigned int>(index));
    } else {
        GetWindowText(text);
    }
    if (whole && (index >= 0 || !text.IsEmpty())) {
        COLORREF foreground = grey ? kGrey : GetSysColor(COLOR_WINDOWTEXT);
        COLORREF background = GetSysColor(COLOR_WINDOW);
        // With a window colour equal to kGrey, disabled text would vanish into the background.
        if (foreground == background) foreground = kLightGrey;
        // A grey item keeps its plain colours even under the selection, so it never looks chosen.
        if ((item->itemState & ODS_SELECTED) && !grey) {
            foreground = GetSysColor(COLOR_HIGHLIGHTTEXT);
            background = GetSysColor(COLOR_HIGHLIGHT);
        }
        const COLORREF oldText = dc->SetTextColor(foreground);
        const COLORREF oldBack = dc->SetBkColor(background);
        CRect rect(item->rcItem);
        // Opaque: the background first, then the text over it.
        dc->FillSolidRect(&rect, background);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(rect.left + 2, rect.top + 2, text);
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBack);
    }
    // DrawFocusRect inverts the pixels: a second call for a focus change alone removes the
    // rectangle again.
    if (item->itemAction & ODA_FOCUS) dc->DrawFocusRect(&item->rcItem);
}

BOOL CDisabledItemComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK) {
        // The window still shows the previous choice at this point, so this is the text to go back
        // to. The check itself is posted, as it needs the new text.
        GetWindowText(m_savedText);
        PostMessage(SelEndOkMessage(), 0, 0);
    }
    return CUIComboBoxEx::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CDisabledItemComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // While the list is closed, key presses end here; the base class would move the selection
    // itself and could stop on a disabled item.
    if (message == WM_KEYDOWN && !GetDroppedState()) {
        const int target = KeyTarget(static_cast<UINT>(wParam), GetCurSel());
        if (target >= 0) SetCurSel(target);
        return 0;
    }
    // The open list offers only the enabled items to the pointer and the keys.
    if (message == CB_GETENABLED_LV) return IsItemEnabled(static_cast<unsigned int>(wParam)) ? TRUE : FALSE;
    if (message == SelEndOkMessage()) {
        UndoDisabledChoice();
        return 0;
    }
    return CUIComboBoxEx::WindowProc(message, wParam, lParam);
}

void CDisabledItemComboBox::UndoDisabledChoice() {
    CString text;
    GetWindowText(text);
    const int found = FindStringExact(-1, text);
    if (found < 0 || IsItemEnabled(static_cast<unsigned int>(found))) return;
    // Setting the text raises no notification, so the parent is sent CBN_SELCHANGE by hand to
    // learn that the choice changed back.
    SetWindowText(m_savedText);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CBN_SELCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

CDlgSpineUrpSelection::CDlgSpineUrpSelection(const RGQ<CUrp>& profiles, CWnd* parent) : CUIDialogEx(kTemplate, parent) {
    NGateKeepBundle::Install();
    // Deep copies, so the dialog does not depend on the caller's array.
    for (int i = 0; i < profiles.GetSize(); ++i) m_profiles.Add(std::make_unique<CUrp>(*profiles[i]));
}

// Meaningful only after IDOK: when the dialog is cancelled, m_selected can still hold the
// preselection.
CUrp CDlgSpineUrpSelection::GetSelectedUrp() const {
    if (m_selected < 0 || m_selected >= m_profiles.GetSize()) return CUrp();
    return *m_profiles[m_selected];
}

void CDlgSpineUrpSelection::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kProfileList, m_list);
    DDX_CBIndex(dx, kProfileList, m_selected);
}

BOOL CDlgSpineUrpSelection::OnInitDialog() {
    // The base call comes first, because its data exchange attaches m_list to the control that is
    // filled below.
    CUIDialogEx::OnInitDialog();
    // The first applicable default profile wins, else the first applicable one. If profile 0 is a
    // default that does not apply, 1 applies and 2 is an applicable default, m_selected goes 0, 1,
    // 2. If none applies it stays 0, which OnOK() refuses.
    m_selected = 0;
    bool applicableSeen = false;
    bool defaultSeen = false;
    for (int i = 0; i < m_profiles.GetSize(); ++i) {
        const CUrp& profile = *m_profiles[i];
        m_list.AddString(profile.GetRole(), profile.IsApplicable() ? 1 : 0);
        if (!profile.IsApplicable()) continue;
        if (!applicableSeen) {
            applicableSeen = true;
            m_selected = i;
        }
        if (!defaultSeen && profile.IsDefault()) {
            defaultSeen = true;
            m_selected = i;
        }
    }
    m_list.SetCurSel(m_selected);
    return TRUE;
}

void CDlgSpineUrpSelection::OnOK() {
    if (!UpdateData(TRUE)) return;
    // The test for a negative index must come first, since IsItemEnabled() would take -1 as
    // enabled. A refused choice leaves the dialog open.
    if (m_selected >= 0 && m_list.IsItemEnabled(static_cast<unsigned int>(m_selected))) {
        EndDialog(IDOK);
        return;
    }
    NUIWndUtils::MessageBoxW(CString(L"Please select a valid Spine User Role Profile."),
                             CString(L"Invalid User Role Profile"), 0);
}
