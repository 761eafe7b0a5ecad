#include "widgetry/onscreendirections.h"

#include "widgetry/msgstr.h"

#include "platform/ui/dc.h"

namespace {

constexpr int kMargin = 10;

} // namespace

std::unique_ptr<CDlgOnscreenDirections> CDlgOnscreenDirections::CreateInstance(CWnd* parent, bool shown) {
    std::unique_ptr<CDlgOnscreenDirections> window(new CDlgOnscreenDirections);
    if (!window->Create(parent)) return nullptr;
    window->m_bShown = shown;
    return window;
}

bool CDlgOnscreenDirections::Create(CWnd* parent) { return CDialog::Create(IDD_UI_ONSCREEN_DIRECTIONS, parent) != FALSE; }

void CDlgOnscreenDirections::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, static_cast<int>(IDC_UI_DIRECTIONS_TEXT), m_text);
}

void CDlgOnscreenDirections::ShowDirections(const CString& title, const CString& text) {
    if (!m_bShown || !m_hWnd) return;
    ShowWindow(SW_SHOW);
    SetWindowText(title);
    m_text.SetWindowText(text);
    ResizeDialogToText(text);
    Invalidate(TRUE);
    UpdateWindow();
}

void CDlgOnscreenDirections::ShowDirections(unsigned int titleId, unsigned int textId) {
    ShowDirections(CUIMsgStr(titleId, 0).ToString(), CUIMsgStr(textId, 0).ToString());
}

void CDlgOnscreenDirections::HideDirections() {
    if (m_hWnd) ShowWindow(SW_HIDE);
}

void CDlgOnscreenDirections::ResizeDialogToText(const CString& text) {
    // Measured on a scratch bitmap with the text control's font, wrapped at the text width.
    CBitmap scratch;
    scratch.CreateBitmap(1, 1);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&scratch);
    if (CFont* font = m_text.GetFont()) dc.SelectObject(font);
    CRect measured(0, 0, m_nTextWidth, 0);
    dc.DrawText(text, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    dc.SelectObject(old);
    m_text.MoveWindow(kMargin, kMargin, measured.Width(), measured.Height());
    // The measured text as client area with the frame around it, where the window stands; a margin of 10 on
    // each side.
    CRect client, outer;
    GetClientRect(&client);
    GetWindowRect(&outer);
    MoveWindow(outer.left, outer.top, measured.Width() + outer.Width() - client.Width() + 2 * kMargin,
               measured.Height() + outer.Height() - client.Height() + 2 * kMargin, TRUE);
}

void CDlgOnscreenDirections::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (!IsWindowVisible() || !m_text.m_hWnd) return;
    CRect outer;
    GetWindowRect(&outer);
    m_text.MoveWindow(kMargin, kMargin, outer.Width() - 2 * kMargin, outer.Height() - 2 * kMargin);
    Invalidate(TRUE);
    UpdateWindow();
}

BEGIN_MESSAGE_MAP(CDlgOnscreenDirections, CUIDialogEx)
ON_WM_SIZE()
END_MESSAGE_MAP()
