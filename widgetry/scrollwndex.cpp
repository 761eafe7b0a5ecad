#include "widgetry/scrollwndex.h"

#include "widgetry/wndutils.h"

#include "platform/ui/commctrl.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsLiveScrollChild(const CWnd* wnd) { return wnd && wnd->m_hWnd && IsWindow(wnd->m_hWnd); }

int Position(const CWnd* wnd, int bar) {
    SCROLLINFO info;
    info.fMask = SIF_POS;
    return NUi::GetScrollInfo(wnd, bar, &info) ? info.nPos : 0;
}

} // namespace

CUIScrollWndEx::~CUIScrollWndEx() {
    if (m_bOwnsChild) delete m_pChild;
}

bool CUIScrollWndEx::Create(DWORD style, const CRect& rect, CWnd* parent) {
    if (!CWnd::Create(WC_WND, L"Scroller", style | WS_CLIPSIBLINGS, rect, parent, static_cast<UINT>(-1))) return false;
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    return true;
}

void CUIScrollWndEx::SetChild(CUIWndMove* child, bool own) {
    if (m_pChild && m_bOwnsChild) {
        if (IsLiveScrollChild(m_pChild->GetControl())) m_pChild->GetControl()->DestroyWindow();
        delete m_pChild;
    }
    m_pChild = child;
    m_bOwnsChild = own;
    if (child) {
        child->EnableAutoPlace(false);
        CString text;
        GetWindowText(text);
        if (IsLiveScrollChild(child->GetControl())) child->GetControl()->SetWindowText(text);
    }
    AutoPlaceDescendants();
}

void CUIScrollWndEx::UpdateSizing() { AutoPlaceDescendants(); }

CSize CUIScrollWndEx::Needed() const {
    MINMAXINFO limits{};
    NUIWndUtils::GetMinMaxInfo(m_pChild->GetControl(), &limits);
    return CSize(limits.ptMinTrackSize.x, limits.ptMinTrackSize.y);
}

void CUIScrollWndEx::AutoPlaceDescendants() {
    if (!m_pChild || m_bPlacing || !IsLiveScrollChild(m_pChild->GetControl())) return;
    m_bPlacing = true;
    CWnd* child = m_pChild->GetControl();
    const CSize needed = Needed();
    CRect client;
    GetClientRect(&client);
    // Showing one bar takes room that may call for the other.
    for (int round = 0; round < 3; ++round) {
        const bool horizontal = client.Width() < needed.cx, vertical = client.Height() < needed.cy;
        const bool hasHorizontal = (GetStyle() & WS_HSCROLL) != 0, hasVertical = (GetStyle() & WS_VSCROLL) != 0;
        if (horizontal == hasHorizontal && vertical == hasVertical) break;
        NUi::ShowScrollBar(this, SB_HORZ, horizontal);
        NUi::ShowScrollBar(this, SB_VERT, vertical);
        GetClientRect(&client);
    }
    for (const auto& [bar, style, extent, page] : {std::tuple{SB_HORZ, WS_HSCROLL, needed.cx, client.Width()},
                                                   std::tuple{SB_VERT, WS_VSCROLL, needed.cy, client.Height()}}) {
        if (!(GetStyle() & style)) continue;
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        info.nMax = extent;
        info.nPage = static_cast<UINT>(std::max(0, page));
        NUi::SetScrollInfo(this, bar, info, true);
    }
    const int x = (GetStyle() & WS_HSCROLL) ? -Position(this, SB_HORZ) : 0;
    const int y = (GetStyle() & WS_VSCROLL) ? -Position(this, SB_VERT) : 0;
    child->MoveWindow(x, y, std::max<int>(client.Width(), needed.cx), std::max<int>(client.Height(), needed.cy), TRUE);
    m_bPlacing = false;
    // A child that wraps its contents may need another size now.
    if (Needed() != needed) AutoPlaceDescendants();
}

void CUIScrollWndEx::OnScroll(int bar, int code, int position) {
    if (!m_pChild || !IsLiveScrollChild(m_pChild->GetControl())) return;
    CRect client;
    GetClientRect(&client);
    const CSize needed = Needed();
    const int page = bar == SB_HORZ ? client.Width() : client.Height();
    const int extent = bar == SB_HORZ ? needed.cx : needed.cy;
    int now = Position(this, bar);
    switch (code) {
    case SB_LINEUP: now -= page / 10; break;
    case SB_LINEDOWN: now += page / 10; break;
    case SB_PAGEUP: now -= page; break;
    case SB_PAGEDOWN: now += page; break;
    case SB_TOP: now = 0; break;
    case SB_BOTTOM: now = extent - page; break;
    case SB_ENDSCROLL: return;
    default: now = position; break; // thumb position and track, and the rest
    }
    now = std::max(0, std::min(now, extent - page));
    CWnd* child = m_pChild->GetControl();
    const CRect place = NUIWndUtils::GetCoords(child);
    child->SetWindowPos(nullptr, bar == SB_HORZ ? -now : place.left, bar == SB_VERT ? -now : place.top, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = now;
    NUi::SetScrollInfo(this, bar, info, true);
}

void CUIScrollWndEx::OnGetMinMaxInfo(MINMAXINFO* info) {
    CWnd::OnGetMinMaxInfo(info);
    const double scale = GetScaleFactor();
    info->ptMinTrackSize.x = static_cast<LONG>(std::floor(scale * GetSystemMetrics(SM_CXHTHUMB) +
                                                          2 * GetSystemMetrics(SM_CXHSCROLL) +
                                                          GetSystemMetrics(SM_CXVSCROLL) + 0.5));
    info->ptMinTrackSize.y = static_cast<LONG>(std::floor(scale * GetSystemMetrics(SM_CYVTHUMB) +
                                                          2 * GetSystemMetrics(SM_CYVSCROLL) +
                                                          GetSystemMetrics(SM_CYHSCROLL) + 0.5));
}

BEGIN_MESSAGE_MAP(CUIScrollWndEx, CWnd)
ON_WM_GETMINMAXINFO()
{WM_HSCROLL, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {
     // Those of scroll-bar controls (lParam their window) go to the default handling.
     if (c.lParam) return static_cast<CWnd*>(static_cast<CUIScrollWndEx*>(t))->Default();
     static_cast<CUIScrollWndEx*>(t)->OnScroll(SB_HORZ, LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)));
     return 0;
 }},
{WM_VSCROLL, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {
     if (c.lParam) return static_cast<CWnd*>(static_cast<CUIScrollWndEx*>(t))->Default();
     static_cast<CUIScrollWndEx*>(t)->OnScroll(SB_VERT, LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)));
     return 0;
 }},
END_MESSAGE_MAP()
