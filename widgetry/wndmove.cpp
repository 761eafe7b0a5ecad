#include "widgetry/wndmove.h"

#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

#include "platform/ui/gdi.h"

#include <cmath>

namespace {

CCtlMonitorGroup* GroupOf(const CWnd* wnd) { return NUIWndUtils::GetMonitorGroup(wnd); }

double GroupFactorOf(const CWnd* wnd) {
    const CCtlMonitorGroup* group = GroupOf(wnd);
    return group ? group->GetRescaleFactor() / 100.0 : 1.0;
}

// The anchor an edge gets for -1 (its own position) and -2 (the centre's);
// an empty parent extent keeps the edge at the parent's left or top.
int ResolveAnchor(int anchor, int position, int centre, int extent) {
    if (anchor != -1 && anchor != -2) return anchor;
    if (extent == 0) return 0;
    return (anchor == -1 ? position : centre) * 100 / extent;
}

bool IsLiveWindow(const CWnd* wnd) { return wnd && IsWindow(wnd->m_hWnd); }

} // namespace

CRect CUIWndMove::GetControlRect() {
    CRect r;
    m_pWnd->GetWindowRect(&r);
    return r;
}

void CUIWndMove::InitSizing(int left, int top, int right, int bottom) {
    if (!IsLiveWindow(m_pWnd)) return;
    CWnd* parent = m_pWnd->GetParent();
    if (!IsLiveWindow(parent)) return;
    CRect r = GetControlRect();
    parent->ScreenToClient(&r);
    CRect client;
    parent->GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    const CPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);

    m_nLeft = ResolveAnchor(left, r.left, centre.x, w);
    m_nRight = ResolveAnchor(right, r.right, centre.x, w);
    m_nTop = ResolveAnchor(top, r.top, centre.y, h);
    m_nBottom = ResolveAnchor(bottom, r.bottom, centre.y, h);

    m_offsets.left = r.left - (m_nLeft * w) / 100 - client.left;
    m_offsets.right = r.right - (m_nRight * w) / 100 - client.left;
    m_offsets.top = r.top - (m_nTop * h) / 100 - client.top;
    m_offsets.bottom = r.bottom - (m_nBottom * h) / 100 - client.top;
    if (m_scale != 1.0) {
        // Offsets are kept at scale 1.0.
        m_offsets.left = static_cast<LONG>(m_offsets.left / m_scale);
        m_offsets.top = static_cast<LONG>(m_offsets.top / m_scale);
        m_offsets.right = static_cast<LONG>(m_offsets.right / m_scale);
        m_offsets.bottom = static_cast<LONG>(m_offsets.bottom / m_scale);
    }
    m_pWnd->ModifyStyle(0, WS_CLIPSIBLINGS);
    m_bAutoPlace = true;
}

void CUIWndMove::InitSizing(int left, int top, int right, int bottom, CUIWndMove* reference) {
    m_scale = reference ? reference->m_scale : GroupFactorOf(m_pWnd);
    m_bAutoPlace = false;
    InitSizing(left, top, right, bottom);
    PerformRescale();
}

void CUIWndMove::PerformAutoPlace() {
    if (m_bAutoPlace) AutoPlace();
}

void CUIWndMove::AutoPlace() {
    if (!IsLiveWindow(m_pWnd)) return;
    CWnd* parent = m_pWnd->GetParent();
    if (!IsLiveWindow(parent)) return;
    CRect client;
    parent->GetClientRect(&client);
    const double w = client.Width(), h = client.Height();
    auto edge = [&](double extent, int anchor, LONG offset) {
        return static_cast<LONG>(extent * (anchor / 100.0) + offset * m_scale);
    };
    const CRect placed(edge(w, m_nLeft, m_offsets.left), edge(h, m_nTop, m_offsets.top),
                       edge(w, m_nRight, m_offsets.right), edge(h, m_nBottom, m_offsets.bottom));
    if (placed != NUIWndUtils::GetCoords(m_pWnd)) m_pWnd->MoveWindow(&placed, TRUE);
}

void CUIWndMove::Rescale(double factor) {
    m_scale = factor;
    if (CCtlMonitorGroup* group = GroupOf(m_pWnd))
        if (CFont* font = group->GetFont(nullptr))
            m_pWnd->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
}

void CUIWndMove::AutoPlaceDescendants() {
    if (IsLiveWindow(m_pWnd)) m_pWnd->SendMessageToDescendants(WM_UI_AUTOPLACE, 0, 0, FALSE, FALSE);
}

void CUIWndMove::RescaleDescendants() {
    if (!IsLiveWindow(m_pWnd)) return;
    const auto percent = static_cast<LPARAM>(std::floor(m_scale * 100 + 0.5));
    m_pWnd->SendMessageToDescendants(WM_UI_RESCALE, 0, percent, FALSE, FALSE);
}

void CUIWndMove::PerformRescale() {
    if (!IsLiveWindow(m_pWnd)) return;
    PerformRescale((m_pWnd->GetStyle() & WS_CHILD) == 0);
}

void CUIWndMove::PerformRescale(bool resize) {
    if (!IsLiveWindow(m_pWnd)) return;
    const double factor = GroupFactorOf(m_pWnd);
    const double old = m_scale;
    Rescale(factor);
    RescaleDescendants();
    if (resize) {
        if (old == factor) return;
        CRect r;
        m_pWnd->GetWindowRect(&r);
        NUIWndUtils::SizeWindow(
            m_pWnd, CSize(static_cast<int>(r.Width() / old * factor), static_cast<int>(r.Height() / old * factor)));
    } else {
        PerformAutoPlace();
    }
}

void CUIWndMove::ReplaceControl(CUIWndMove* other) {
    m_bAutoPlace = false;
    m_nLeft = other->m_nLeft;
    m_nTop = other->m_nTop;
    m_nRight = other->m_nRight;
    m_nBottom = other->m_nBottom;
    m_offsets = other->m_offsets;
    CWnd* placeholder = other->GetControl();
    const CRect r = RemoveControl(placeholder);
    m_pWnd->SetWindowPos(placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_pWnd->SetDlgCtrlID(placeholder->GetDlgCtrlID());
    if (other->m_bAutoPlace) {
        m_bAutoPlace = true;
        PerformRescale();
    } else {
        m_pWnd->MoveWindow(&r, TRUE);
    }
}

CRect CUIWndMove::RemoveControl(CWnd* wnd) {
    const CRect r = NUIWndUtils::GetCoords(wnd);
    wnd->ShowWindow(SW_HIDE);
    return r;
}

void CUIWndMove::HandleMessage(UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (!m_bRescaling) AutoPlaceDescendants();
        break;
    case WM_UI_AUTOPLACE: PerformAutoPlace(); break;
    case WM_UI_RESCALE:
        Rescale(static_cast<int>(lParam) / 100.0);
        m_bRescaling = true;
        PerformAutoPlace();
        m_bRescaling = false;
        RescaleDescendants();
        break;
    default: break;
    }
}
