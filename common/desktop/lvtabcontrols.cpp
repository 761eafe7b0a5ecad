#include "common/desktop/lvtabcontrols.h"

#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/systeminfo.h"
#include "platform/ui/accel.h"
#include "platform/ui/ctlcolor.h"
#include "widgetry/childwndex.h"

namespace {

// The frame window of the desktop the user works in, or none.
CLVDeskTopWnd* TabControlsActiveFrame() {
    ILVSystemInfo_01* system = CSystemInfo::Instance();
    auto* desk = system ? dynamic_cast<CLVDeskTop*>(system->GetActiveDeskTop()) : nullptr;
    return desk ? desk->GetLVDeskTopWnd() : nullptr;
}

} // namespace

bool NLVTabControls::TranslateCardKeys(CWnd* control, MSG* msg) {
    if (!control || !msg || CWnd::GetFocus() != control) return false;
    auto* card = dynamic_cast<CUIChildWndEx*>(control->GetParent());
    if (!card) return false;
    // Only a card on the active desktop's frame (docked, or in a floating bar it owns) borrows its shortcuts.
    CLVDeskTopWnd* frame = TabControlsActiveFrame();
    CWnd* top = card->GetTopLevelParent();
    HACCEL table = nullptr;
    if (frame && top && (top == frame || top->GetOwner() == frame)) table = frame->GetAccelTable(true);
    if (table && TranslateAccelerator(card->m_hWnd, table, msg)) return true;
    return card->CDialog::PreTranslateMessage(msg) != FALSE;
}

BOOL CLVTabComboBox::PreTranslateMessage(MSG* msg) {
    if (CWnd::PreTranslateMessage(msg)) return TRUE;
    return NLVTabControls::TranslateCardKeys(this, msg) ? TRUE : FALSE;
}

void CLVTabComboBox::DoOnSetFocus() {
    m_cancel = false;
    SaveCurSel();
}

void CLVTabComboBox::DoOnSelEndCancel() {
    m_cancel = true;
    RestoreCurSel();
}

void CLVTabComboBox::DoOnCloseUp(CWnd* next) {
    if (CWnd::GetFocus() == this && next && next->m_hWnd && IsWindow(next->m_hWnd)) next->SetFocus();
}

HBRUSH CLVTabTTComboBox::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    (void)dc;
    if (control && control->m_hWnd) {
        if (kind == CTLCOLOR_LISTBOX && !m_list.m_hWnd && m_list.SubclassWindow(control->m_hWnd)) m_list.Init(this);
        if (kind == CTLCOLOR_EDIT && !m_edit.m_hWnd && m_edit.SubclassWindow(control->m_hWnd)) m_edit.Init(this);
    }
    return nullptr;
}

BOOL CLVTabTTComboBox::OnToolTip(UINT id, NMHDR* header, LRESULT* result) {
    (void)id;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    if (!info || !(info->uFlags & TTF_IDISHWND)) return FALSE;
    const auto from = reinterpret_cast<HWND>(info->hdr.idFrom);
    if (!from || (from != m_list.m_hWnd && from != m_edit.m_hWnd)) return FALSE;
    UpdateTooltip(info);
    // The tip stays above the dropped list.
    if (CWnd* tip = CWnd::FromHandle(info->hdr.hwndFrom))
        tip->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (result) *result = 0;
    return TRUE;
}

void CLVTabTTComboBox::UpdateTooltip(NMTTDISPINFOW* info) {
    info->lpszText = const_cast<wchar_t*>(m_tooltip.GetString());
}

LRESULT CLVTabTTComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (NUi::CtlColorKind(message) == CTLCOLOR_LISTBOX || NUi::CtlColorKind(message) == CTLCOLOR_EDIT)
        OnCtlColor(reinterpret_cast<CDC*>(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),
                   NUi::CtlColorKind(message));
    if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTW) {
        LRESULT result = 0;
        if (OnToolTip(static_cast<UINT>(wParam), reinterpret_cast<NMHDR*>(lParam), &result)) return result;
    }
    if (message == WM_DESTROY) {
        if (m_list.m_hWnd) m_list.UnsubclassWindow();
        if (m_edit.m_hWnd) m_edit.UnsubclassWindow();
    }
    return CLVTabComboBox::WindowProc(message, wParam, lParam);
}

BOOL CLVTabEdit::PreTranslateMessage(MSG* msg) {
    if (CWnd::PreTranslateMessage(msg)) return TRUE;
    return NLVTabControls::TranslateCardKeys(this, msg) ? TRUE : FALSE;
}

BOOL CLVTabParsedEdit::PreTranslateMessage(MSG* msg) {
    return NLVTabControls::TranslateCardKeys(this, msg) ? TRUE : FALSE;
}
