#include "widgetry/splitterex.h"

#include "widgetry/wndutils.h"

#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"

#include <cmath>

namespace {

constexpr int kBar = 6;

int Round(double x) { return static_cast<int>(std::floor(x + 0.5)); }

bool IsLiveSplitterPane(const CWnd* wnd) { return wnd && wnd->m_hWnd && IsWindow(wnd->m_hWnd); }

} // namespace

CUISplitterEx::~CUISplitterEx() {
    if (!m_bOwnsPanes) return;
    delete m_pFirst;
    delete m_pSecond;
}

bool CUISplitterEx::Create(DWORD style, const CRect& rect, CWnd* parent, bool vertical, unsigned int firstShare,
                           enumSizeMode sizeMode) {
    m_nSizeMode = sizeMode;
    m_bVertical = vertical;
    m_nExtent = vertical ? rect.Height() : rect.Width();
    m_dPosition = static_cast<double>(firstShare * static_cast<unsigned int>(m_nExtent) / 100u);
    if (!CWnd::Create(WC_WND, L"SplitterEx", style | WS_CLIPSIBLINGS, rect, parent, static_cast<UINT>(-1)))
        return false;
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    return true;
}

CRect CUISplitterEx::GetBarRect() const {
    CRect client;
    GetClientRect(&client);
    const int from = Round(m_dPosition - kBar / 2.0), to = Round(m_dPosition + kBar / 2.0);
    return m_bVertical ? CRect(0, from, client.right, to) : CRect(from, 0, to, client.bottom);
}

void CUISplitterEx::SetChildren(CUIWndMove* first, CUIWndMove* second, bool own) {
    m_pFirst = first;
    m_pSecond = second;
    m_bOwnsPanes = own;
    if (first) first->EnableAutoPlace(false);
    if (second) second->EnableAutoPlace(false);
    MoveBar(0, true);
}

void CUISplitterEx::SetShowMode(enumShowMode mode) {
    m_nShowMode = mode;
    for (const auto& [pane, shown] : {std::pair{m_pFirst, mode != SHOW_SECOND}, std::pair{m_pSecond, mode != SHOW_FIRST}})
        if (pane && IsLiveSplitterPane(pane->GetControl()))
            pane->GetControl()->ShowWindow(shown ? SW_SHOWNOACTIVATE : SW_HIDE);
    AutoPlaceDescendants();
}

int CUISplitterEx::GetSplitterPercentage() const {
    return m_nExtent > 0 ? Round(m_dPosition * 100 / m_nExtent) : 0;
}

int CUISplitterEx::MinimumOf(CUIWndMove* pane) const {
    if (!pane || !IsLiveSplitterPane(pane->GetControl())) return 0;
    MINMAXINFO limits{};
    NUIWndUtils::GetMinMaxInfo(pane->GetControl(), &limits);
    return m_bVertical ? limits.ptMinTrackSize.y : limits.ptMinTrackSize.x;
}

void CUISplitterEx::MoveBar(int delta, bool force) {
    if (!m_pFirst) return;
    const double wanted = m_dPosition + delta;
    const double low = MinimumOf(m_pFirst);
    const double high = m_nExtent - MinimumOf(m_pSecond);
    // The first pane's minimum wins when the two do not fit.
    const double result = low > wanted ? low : (high > wanted ? wanted : high);
    if (result == m_dPosition && !force) return;
    m_dPosition = result;
    AutoPlaceDescendants();
}

void CUISplitterEx::AutoPlaceDescendants() {
    if (!m_pFirst || !IsLiveSplitterPane(m_pFirst->GetControl())) return;
    CRect client;
    GetClientRect(&client);
    CWnd* second = m_pSecond ? m_pSecond->GetControl() : nullptr;
    if (m_nShowMode == SHOW_FIRST) {
        m_pFirst->GetControl()->MoveWindow(&client, TRUE);
        return;
    }
    if (m_nShowMode == SHOW_SECOND) {
        if (IsLiveSplitterPane(second)) second->MoveWindow(&client, TRUE);
        return;
    }
    const CRect bar = GetBarRect();
    const CRect firstRect = m_bVertical ? CRect(0, 0, client.right, bar.top) : CRect(0, 0, bar.left, client.bottom);
    const CRect secondRect =
        m_bVertical ? CRect(0, bar.bottom, client.right, client.bottom) : CRect(bar.right, 0, client.right, client.bottom);
    m_pFirst->GetControl()->MoveWindow(&firstRect, TRUE);
    if (IsLiveSplitterPane(second)) second->MoveWindow(&secondRect, TRUE);
    InvalidateRect(&bar);
}

void CUISplitterEx::OnSize(UINT, int cx, int cy) {
    if (cx == 0 && cy == 0) return;
    const int n = m_bVertical ? cy : cx;
    if (m_nSizeMode == SIZE_PROPORTIONAL && m_nExtent > 0)
        m_dPosition = m_dPosition * n / m_nExtent;
    else if (m_nSizeMode == SIZE_FIRST)
        m_dPosition += n - m_nExtent;
    m_nExtent = n;
}

void CUISplitterEx::OnGetMinMaxInfo(MINMAXINFO* info) {
    CWnd::OnGetMinMaxInfo(info);
    const int minimum = MinimumOf(m_pFirst) + MinimumOf(m_pSecond) + kBar;
    if (m_bVertical)
        info->ptMinTrackSize.y = minimum;
    else
        info->ptMinTrackSize.x = minimum;
}

void CUISplitterEx::SetSizeCursor() const { ::SetCursor(LoadCursor(nullptr, m_bVertical ? IDC_SIZENS : IDC_SIZEWE)); }

void CUISplitterEx::OnLButtonDown(UINT, CPoint point) {
    if (m_bDragging || !GetBarRect().PtInRect(point) || m_nShowMode != SHOW_BOTH) return;
    SetSizeCursor();
    SetCapture();
    m_nLastX = point.x;
    m_nLastY = point.y;
    m_bDragging = true;
}

void CUISplitterEx::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging || GetBarRect().PtInRect(point)) SetSizeCursor();
    if (!m_bDragging) return;
    const int delta = m_bVertical ? point.y - m_nLastY : point.x - m_nLastX;
    if (delta == 0) return;
    MoveBar(delta, false);
    m_nLastX = point.x;
    m_nLastY = point.y;
}

void CUISplitterEx::OnLButtonUp(UINT, CPoint) {
    if (!m_bDragging) return;
    ReleaseCapture();
    m_bDragging = false;
}

void CUISplitterEx::OnPaint() {
    CPaintDC dc(this);
    if (m_nShowMode != SHOW_BOTH) return;
    CRect bar = GetBarRect();
    dc.FillSolidRect(&bar, NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE));
    DrawEdge(&dc, &bar, EDGE_RAISED, BF_RECT);
}

BEGIN_MESSAGE_MAP(CUISplitterEx, CWnd)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_PAINT()
END_MESSAGE_MAP()
