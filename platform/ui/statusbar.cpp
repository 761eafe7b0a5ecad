#include "platform/ui/statusbar.h"

#include "platform/ui/dc.h"
#include "platform/ui/resources.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kEdge = 2; // between the bar's edge and the first and last pane
constexpr int kGap = 2; // between two panes
constexpr int kPad = 3; // between a pane's border and its text

// A pane's update from the frame: enabling shows or hides its text.
class CStatusCmdUI : public CCmdUI {
public:
    explicit CStatusCmdUI(CStatusBar* bar) : m_pBar(bar) {}
    void Enable(BOOL on) override {
        m_bEnableChanged = TRUE;
        const int i = static_cast<int>(m_nIndex);
        const UINT style = m_pBar->GetPaneStyle(i);
        m_pBar->SetPaneStyle(i, on ? style & ~SBPS_DISABLED : style | SBPS_DISABLED);
    }
    void SetCheck(int check) override {
        const int i = static_cast<int>(m_nIndex);
        const UINT style = m_pBar->GetPaneStyle(i);
        m_pBar->SetPaneStyle(i, check ? style | SBPS_POPOUT : style & ~SBPS_POPOUT);
    }
    void SetText(const wchar_t* text) override { m_pBar->SetPaneText(static_cast<int>(m_nIndex), text); }

private:
    CStatusBar* m_pBar;
};

// The lock-key indicators' texts when no string table has them.
CString IndicatorText(UINT id) {
    switch (id) {
    case ID_INDICATOR_CAPS: return L"CAP";
    case ID_INDICATOR_NUM: return L"NUM";
    case ID_INDICATOR_SCRL: return L"SCRL";
    default: return {};
    }
}

} // namespace

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    if (!parent) return FALSE;
    if (!CWnd::Create(WC_WND, nullptr, style | WS_CHILD, CRect(), parent, id)) return FALSE;
    m_pDockSite = dynamic_cast<CFrameWnd*>(parent);
    if (CFont* font = parent->GetFont()) SetFont(font, FALSE);
    CClientDC dc(this);
    if (CFont* font = GetFont()) dc.SelectObject(font);
    TEXTMETRICW tm{};
    dc.GetTextMetrics(&tm);
    CRect client;
    parent->GetClientRect(&client);
    const int height = tm.tmHeight + 2 * (kPad + 1) + kEdge;
    SetWindowPos(nullptr, 0, client.bottom - height, client.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (auto* frame = dynamic_cast<SECFrameWnd*>(parent)) frame->RecalcLayout();
    return TRUE;
}

int CStatusBar::TextWidth(const CString& text) {
    if (text.IsEmpty() || !m_hWnd) return 0;
    CClientDC dc(this);
    if (CFont* font = GetFont()) dc.SelectObject(font);
    return dc.GetTextExtent(text).cx;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    m_panes.clear();
    BOOL all = TRUE;
    for (int i = 0; ids && i < count; ++i) {
        CPane pane;
        pane.id = ids[i];
        if (pane.id == ID_SEPARATOR) {
            if (i == 0) pane.style = SBPS_NOBORDERS | SBPS_STRETCH;
        } else if (!NUi::LoadStringW(pane.id, &pane.text)) {
            pane.text = IndicatorText(pane.id);
            if (pane.text.IsEmpty()) all = FALSE;
        }
        pane.width = TextWidth(pane.text);
        m_panes.push_back(std::move(pane));
    }
    Invalidate();
    return all;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].id : ID_SEPARATOR;
}

void CStatusBar::GetItemRect(int index, RECT* rect) const {
    if (!rect) return;
    *rect = CRect();
    if (index < 0 || index >= GetCount()) return;
    CRect client;
    GetClientRect(&client);
    // The stretching pane (the first that may) gets what the others leave.
    int fixed = 2 * kEdge + kGap * (GetCount() - 1);
    int stretch = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const CPane& pane = m_panes[static_cast<std::size_t>(i)];
        fixed += pane.width + 2 * kPad;
        if (stretch < 0 && (pane.style & SBPS_STRETCH)) stretch = i;
    }
    const int extra = std::max(0, client.Width() - fixed);
    int x = client.left + kEdge;
    for (int i = 0; i < GetCount(); ++i) {
        const int width = m_panes[static_cast<std::size_t>(i)].width + 2 * kPad + (i == stretch ? extra : 0);
        if (i == index) {
            *rect = CRect(x, client.top + kEdge, x + width, client.bottom);
            return;
        }
        x += width + kGap;
    }
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    if (index < 0 || index >= GetCount()) return;
    const CPane& pane = m_panes[static_cast<std::size_t>(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= GetCount()) return;
    CPane& pane = m_panes[static_cast<std::size_t>(index)];
    const bool moved = pane.width != width || ((pane.style ^ style) & SBPS_STRETCH);
    pane.id = id;
    pane.style = style;
    pane.width = std::max(0, width);
    if (moved)
        Invalidate();
    else
        InvalidatePane(index);
}

UINT CStatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
    if (index < 0 || index >= GetCount() || m_panes[static_cast<std::size_t>(index)].style == style) return;
    const CPane& pane = m_panes[static_cast<std::size_t>(index)];
    SetPaneInfo(index, pane.id, style, pane.width);
}

CString CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].text : CString();
}

BOOL CStatusBar::SetPaneText(int index, const wchar_t* text, BOOL update) {
    if (index < 0 || index >= GetCount()) return FALSE;
    CPane& pane = m_panes[static_cast<std::size_t>(index)];
    const CString value(text ? text : L"");
    if (pane.text == value) return TRUE;
    pane.text = value;
    if (update) InvalidatePane(index);
    return TRUE;
}

void CStatusBar::InvalidatePane(int index) {
    if (!m_hWnd) return;
    CRect rect;
    GetItemRect(index, &rect);
    InvalidateRect(&rect, TRUE);
}

void CStatusBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(client.left, client.top, client.Width(), 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    if (CFont* font = GetFont()) dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < GetCount(); ++i) {
        const CPane& pane = m_panes[static_cast<std::size_t>(i)];
        CRect rect;
        GetItemRect(i, &rect);
        if (!(pane.style & SBPS_NOBORDERS)) {
            // Sunken, or raised for a pane that pops out.
            const COLORREF dark = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
            const COLORREF topLeft = (pane.style & SBPS_POPOUT) ? light : dark;
            const COLORREF bottomRight = (pane.style & SBPS_POPOUT) ? dark : light;
            dc.FillSolidRect(rect.left, rect.top, rect.Width(), 1, topLeft);
            dc.FillSolidRect(rect.left, rect.top, 1, rect.Height(), topLeft);
            dc.FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, bottomRight);
            dc.FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), bottomRight);
        }
        if (pane.style & SBPS_DISABLED || pane.text.IsEmpty()) continue;
        CRect text = rect;
        text.DeflateRect(kPad, 0);
        dc.DrawText(pane.text, &text, DT_VCENTER | DT_END_ELLIPSIS);
    }
}

void CStatusBar::OnSize(UINT type, int cx, int cy) {
    CControlBar::OnSize(type, cx, cy);
    Invalidate();
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
    const int index = CommandToIndex(ID_SEPARATOR);
    if (index < 0) return FALSE;
    return SetPaneText(index, reinterpret_cast<const wchar_t*>(lParam));
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) { return GetPaneText(CommandToIndex(ID_SEPARATOR)).GetLength(); }

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
    const CString text = GetPaneText(CommandToIndex(ID_SEPARATOR));
    auto* buffer = reinterpret_cast<wchar_t*>(lParam);
    if (!buffer || wParam == 0) return 0;
    const std::size_t n = std::min<std::size_t>(wParam - 1, static_cast<std::size_t>(text.GetLength()));
    std::wmemcpy(buffer, text.GetString(), n);
    buffer[n] = L'\0';
    return static_cast<LRESULT>(n);
}

LRESULT CStatusBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    CWnd* target = GetParent();
    if (!target || !(GetStyle() & WS_VISIBLE)) return 0;
    CStatusCmdUI state(this);
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const UINT id = GetItemID(i);
        if (id == ID_SEPARATOR) continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = id;
        state.DoUpdate(target, wParam != 0);
    }
    return 0;
}

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()
