/*
 * Lets the user drag a control bar to another edge, to another frame or out to float. The bar
 * hands its messages to OnTrackMessage, which turns mouse moves into Move, the button's release
 * into EndDrag, and Escape, the right button or a lost capture into CancelDrag. Move picks the
 * target frame and edge and shows them with four thin popup windows. EndDrag just records the
 * result and posts WM_LV_DOCKDROP to the bar; Drop then does the docking when that message comes
 * back through OnTrackMessage.
 */
#include "platform/ui/dockcontext.h"

#include "platform/ui/dc.h"
#include "platform/ui/dockframe.h"
#include "platform/ui/input.h"
#include "platform/ui/wndstate.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kOutline = 3; // the outline's thickness

// One edge of the outline: a grey strip of its own.
class COutlineEdge : public CWnd {
protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(96, 96, 96));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COutlineEdge, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CRect ClientOnScreen(CWnd* wnd) {
    CRect r;
    wnd->GetClientRect(&r);
    wnd->ClientToScreen(&r);
    return r;
}

bool IsHorizontal(UINT dockBar) { return dockBar == AFX_IDW_DOCKBAR_TOP || dockBar == AFX_IDW_DOCKBAR_BOTTOM; }

DWORD AlignOf(UINT dockBar) {
    switch (dockBar) {
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    default: return CBRS_ALIGN_BOTTOM;
    }
}

} // namespace

SECDockContext::SECDockContext(CControlBar* bar) : m_pBar(bar) {}

SECDockContext::~SECDockContext() {
    for (auto& edge : m_outline)
        if (edge && edge->m_hWnd) edge->DestroyWindow();
}

SECFrameWnd* SECDockContext::FrameUnderPoint(CPoint pt) const {
    for (CWnd* wnd : NUi::GetTopLevelWindows()) {
        // The outline's own windows lie near the pointer, but they are no SECFrameWnd and so never
        // count as a target.
        auto* frame = dynamic_cast<SECFrameWnd*>(wnd);
        if (!frame || !frame->IsWindowVisible()) continue;
        CRect r;
        frame->GetWindowRect(&r);
        if (r.PtInRect(pt)) return frame;
    }
    return nullptr;
}

UINT SECDockContext::NearestDockBar(SECFrameWnd* frame, CPoint pt) const {
    if (!frame) return 0;
    const CRect client = ClientOnScreen(frame);
    UINT best = 0;
    int bestDistance = INT_MAX;
    for (UINT side : NUi::kDockBarOrder) {
        // Skips an edge the bar's style does not allow and one where the frame has no dock bar. If
        // none remains the result is 0, which means floating.
        if (!(m_pBar->m_dwDockStyle & AlignOf(side)) || !frame->GetControlBar(side)) continue;
        const int distance = side == AFX_IDW_DOCKBAR_TOP    ? pt.y - client.top
                             : side == AFX_IDW_DOCKBAR_LEFT ? pt.x - client.left
                             : side == AFX_IDW_DOCKBAR_RIGHT ? client.right - pt.x
                                                            : client.bottom - pt.y;
        // The strict comparison gives a tie to the earlier side in kDockBarOrder. In a client area
        // of 800 by 600 at the origin, the point (30, 200) is 200 from the top, 30 from the left,
        // 770 from the right and 400 from the bottom, so left wins.
        if (std::abs(distance) < bestDistance) {
            bestDistance = std::abs(distance);
            best = side;
        }
    }
    return best;
}

void SECDockContext::StartDrag(CPoint pt) {
    auto* frame = dynamic_cast<SECFrameWnd*>(m_pBar->m_pDockSite);
    if (m_bDragging || !frame || !m_pBar->m_hWnd) return;
    if (CWnd* holder = CWnd::GetCapture(); holder && holder != m_pBar) return; // another drag holds the mouse
    m_ptStart = m_ptLast = pt;
    m_pBar->GetWindowRect(&m_rectDragStart);
    m_rectLast = m_rectDragStart;
    // Remembers the bar's orientation for Drop, which floats it the same way. A floating bar has
    // no current edge, so top or left stands for horizontal or vertical.
    if (const SECControlBarInfo* info = frame->FindBarInfo(static_cast<UINT>(m_pBar->GetDlgCtrlID())))
        m_nMRUDockBar = info->m_bFloating ? (info->m_bHorz ? AFX_IDW_DOCKBAR_TOP : AFX_IDW_DOCKBAR_LEFT)
                                          : info->m_nDockBarID;
    m_bDragging = TRUE;
    // Escape must reach the bar while it drags.
    CWnd* focus = CWnd::GetFocus();
    // Kept as a handle, so EndLoop can check that the window still exists before giving the focus
    // back.
    m_hWndFocus = focus ? focus->m_hWnd : nullptr;
    m_pBar->SetCapture();
    m_pBar->SetFocus();
    Move(pt);
}

void SECDockContext::Move(CPoint pt) {
    if (!m_bDragging) return;
    m_ptLast = pt;
    CRect rect = m_rectDragStart;
    // The offset is always taken from the start of the drag, so moves do not add up errors. A
    // start at (100, 100) and a pointer at (130, 90) shift the starting rectangle by 30 and -10.
    rect.OffsetRect(pt.x - m_ptStart.x, pt.y - m_ptStart.y);
    m_pTarget = FrameUnderPoint(pt);
    m_nTargetDockBar = NearestDockBar(m_pTarget, pt);
    // A dock bar other than 0 implies a target frame, because NearestDockBar returns 0 for null.
    if (m_nTargetDockBar) {
        // Along the whole edge of the target's client area, as thick as the bar is now.
        const CRect client = ClientOnScreen(m_pTarget);
        const int thickness =
            IsHorizontal(m_nTargetDockBar) ? m_rectDragStart.Height() : m_rectDragStart.Width();
        rect = client;
        switch (m_nTargetDockBar) {
        case AFX_IDW_DOCKBAR_TOP: rect.bottom = std::min(client.bottom, client.top + thickness); break;
        case AFX_IDW_DOCKBAR_LEFT: rect.right = std::min(client.right, client.left + thickness); break;
        case AFX_IDW_DOCKBAR_RIGHT: rect.left = std::max(client.left, client.right - thickness); break;
        default: rect.top = std::max(client.top, client.bottom - thickness); break;
        }
    }
    m_rectLast = rect;
    ShowOutline(m_rectLast, true);
}

void SECDockContext::EndDrag() {
    if (!m_bDragging) return;
    // The result is copied before EndLoop, which clears m_pTarget and m_nTargetDockBar. Outside
    // every frame the bar's own site becomes the target, so that Drop has a live frame to work
    // with.
    m_pDropTarget = m_pTarget ? m_pTarget : dynamic_cast<SECFrameWnd*>(m_pBar->m_pDockSite);
    m_hDropTarget = m_pDropTarget ? m_pDropTarget->GetSafeHwnd() : nullptr;
    m_nDropDockBar = m_pTarget ? m_nTargetDockBar : 0;
    m_ptDropFloat = m_rectLast.TopLeft();
    EndLoop();
    // The bar's window may change its parent, which it cannot inside its own input.
    if (m_pDropTarget) m_pBar->PostMessage(WM_LV_DOCKDROP);
}

void SECDockContext::Drop() {
    SECFrameWnd* target = m_pDropTarget;
    const HWND targetWnd = m_hDropTarget;
    const UINT dockBar = m_nDropDockBar;
    // The pending drop is taken and cleared at once, so a second message finds no target and does
    // nothing.
    m_pDropTarget = nullptr;
    m_hDropTarget = nullptr;
    m_nDropDockBar = 0;
    auto* from = dynamic_cast<SECFrameWnd*>(m_pBar->m_pDockSite);
    // A frame may be a child window (a desktop's frame in its monitor window):
    // its handle, not the top-level list, tells whether it went meanwhile.
    const bool targetLives = targetWnd && IsWindow(targetWnd) && CWnd::FromHandle(targetWnd) == target;
    if (!target || !from || !targetLives) return;
    // 0 also comes from a frame under the pointer that has no edge open to this bar.
    if (!dockBar) {
        // Outside every frame: it floats where the outline was.
        from->FloatControlBar(m_pBar, m_ptDropFloat, IsHorizontal(m_nMRUDockBar) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
        return;
    }
    const UINT id = static_cast<UINT>(m_pBar->GetDlgCtrlID());
    const SECControlBarInfo* record = from->FindBarInfo(id);
    const int thickness = IsHorizontal(dockBar) ? m_rectDragStart.Height() : m_rectDragStart.Width();
    // The recorded height is kept if the bar stays horizontal or stays vertical; otherwise the
    // outline's thickness is used. It is read before the bar leaves its old frame, as the record
    // belongs to that frame.
    const int height = record && record->m_bHorz == static_cast<BOOL>(IsHorizontal(dockBar)) ? record->m_nHeight
                                                                                              : thickness;
    if (target != from) {
        from->RemoveControlBar(m_pBar);
        // Fetched before SetParent, after which GetParent would no longer give the floating frame.
        // That frame is destroyed after the bar has moved out, since destroying a parent window
        // destroys its children too.
        auto* mini = dynamic_cast<SECMiniDockFrameWnd*>(m_pBar->GetParent());
        m_pBar->SetParent(target);
        if (mini) mini->DestroyWindow();
        m_pBar->m_pDockSite = target;
        target->AddControlBar(m_pBar);
        target->ShowControlBar(m_pBar, TRUE, TRUE);
        from->RecalcLayout();
    }
    // A row of its own along the edge, outside the rows there.
    SECDockState state;
    target->GetDockState(state);
    // Ends up one below the lowest row on that edge, but at most 0. Rows 0 and 1 give -1, and an
    // empty edge gives 0.
    int row = 0;
    for (const SECControlBarInfo& info : state.m_arrBarInfo)
        if (info.m_pBar != m_pBar && !info.m_bFloating && info.m_nDockBarID == dockBar)
            row = std::min(row, info.m_nRow - 1);
    target->DockControlBar(m_pBar, dockBar, row, 0, 1.0f, height);
}

void SECDockContext::CancelDrag() {
    if (m_bDragging) EndLoop();
}

void SECDockContext::EndLoop() {
    // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED to the bar. OnTrackMessage then
    // sees no drag and does not come back here through CancelDrag.
    m_bDragging = FALSE;
    ShowOutline(CRect(), false);
    if (CWnd::GetCapture() == m_pBar) ReleaseCapture();
    if (m_hWndFocus && IsWindow(m_hWndFocus)) ::SetFocus(m_hWndFocus);
    m_hWndFocus = nullptr;
    m_pTarget = nullptr;
    m_nTargetDockBar = 0;
}

// TRUE means the message is used up, FALSE that the bar should handle it as usual.
BOOL SECDockContext::OnTrackMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Tested before m_bDragging, since EndDrag has already ended the drag by the time this message
    // arrives.
    if (message == WM_LV_DOCKDROP) {
        Drop();
        return TRUE;
    }
    if (!m_bDragging) return FALSE;
    const auto screenPoint = [&] {
        // The coordinates are signed: with the mouse captured, the pointer may be left of or above
        // the bar.
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        m_pBar->ClientToScreen(&pt);
        return pt;
    };
    switch (message) {
    case WM_MOUSEMOVE: Move(screenPoint()); return TRUE;
    case WM_LBUTTONUP:
        // Brings target and outline up to the release point, which EndDrag then records.
        Move(screenPoint());
        EndDrag();
        return TRUE;
    case WM_RBUTTONDOWN: CancelDrag(); return TRUE;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wParam == VK_ESCAPE) CancelDrag();
        // Other keys are swallowed too, so typing does nothing to the bar during a drag.
        return TRUE;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != m_pBar->m_hWnd) CancelDrag(); // another window took the mouse
        return FALSE;
    default: return FALSE;
    }
}

void SECDockContext::ShowOutline(const CRect& rect, bool show) {
    // The strips lie inside the rectangle, so the outline covers exactly the place shown.
    const CRect edges[4] = {CRect(rect.left, rect.top, rect.right, rect.top + kOutline),
                            CRect(rect.left, rect.bottom - kOutline, rect.right, rect.bottom),
                            CRect(rect.left, rect.top, rect.left + kOutline, rect.bottom),
                            CRect(rect.right - kOutline, rect.top, rect.right, rect.bottom)};
    for (std::size_t i = 0; i < m_outline.size(); ++i) {
        std::unique_ptr<CWnd>& edge = m_outline[i];
        if (!show) {
            // Gone with the drag: no window outlives it.
            if (edge && edge->m_hWnd) edge->DestroyWindow();
            edge.reset();
            continue;
        }
        if (!edge || !edge->m_hWnd) {
            edge = std::make_unique<COutlineEdge>();
            // If creation fails the edge has no handle, and the next Move tries again.
            if (!edge->CreateEx(0, WC_WND, L"", WS_POPUP, edges[i], nullptr, 0)) continue;
        } else {
            edge->MoveWindow(&edges[i], TRUE);
        }
        // Shown without activation, so the focus stays on the bar and Escape still reaches it.
        edge->ShowWindow(SW_SHOWNOACTIVATE);
    }
}
