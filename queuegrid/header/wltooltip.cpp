// The one-line tip window of the worklist tree.
#include "queuegrid/header/wltooltip.h"

#include "platform/ui/dialog.h"

// Keeps the tip's text, its position in the parent's content and the parent's scroll origin, and
// turns a change of the last two into a window move through Reposition. SetText fills the static
// control, then shows or hides the window by whether the text is empty. Create empties the text
// and zeroes the position, so both are set after it.
CUIWLToolTip::CUIWLToolTip() = default;

bool CUIWLToolTip::Create(CWnd* parent) {
    if (!CDialog::Create(IDD_UI_WL_TOOLTIP, parent)) return false;
    m_text.Empty();
    m_position = POINT{0, 0};
    return true;
}

void CUIWLToolTip::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_UI_WL_TOOLTIP_TEXT, m_textCtrl);
}

BOOL CUIWLToolTip::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_textCtrl.InitSizing(0, 0, 100, 100);
    return TRUE;
}

bool CUIWLToolTip::SetText(const CString& text) {
    m_text = text;
    if (!GetSafeHwnd()) return false;
    m_textCtrl.SetWindowText(m_text);
    return Show(!m_text.IsEmpty());
}

bool CUIWLToolTip::Show(bool show) {
    if (!GetSafeHwnd()) return true;
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (!show) {
        // The parent repaints the area that the tip covered.
        if (CWnd* parent = GetParent()) parent->Invalidate();
    }
    return true;
}

bool CUIWLToolTip::SetOrigin(POINT origin) {
    if (origin.x != m_origin.x || origin.y != m_origin.y) {
        m_origin = origin;
        Reposition();
    }
    return true;
}

bool CUIWLToolTip::SetPosition(POINT position) {
    if (position.x != m_position.x || position.y != m_position.y) {
        m_position = position;
        Reposition();
    }
    return true;
}

// Near the parent's bottom the tip is lifted so that it ends at the bottom edge.
void CUIWLToolTip::Reposition() {
    CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
    if (!parent) return;
    RECT window{}, client{};
    GetWindowRect(&window);
    parent->GetClientRect(&client);
    // GetWindowRect answers in screen coordinates, so only the size is taken from it; MoveWindow
    // wants the parent's client coordinates.
    const int width = window.right - window.left, height = window.bottom - window.top;
    const int bottom = client.bottom;
    const int top = m_position.y + height > bottom ? bottom - height : m_position.y;
    MoveWindow(m_position.x - m_origin.x, top - m_origin.y, width, height);
}
