#include "paneforge/framework/uicontrolbar.h"

#include "paneforge/framework/bariterator.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/uiwinapp.h"
#include "platform/ui/dc.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndmove.h"
#include "widgetry/wndutils.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kSkinFace = 15; // COLOR_BTNFACE
constexpr int kSkinShadow = 16; // COLOR_BTNSHADOW
constexpr int kSkinHighlight = 20; // COLOR_BTNHIGHLIGHT

CUIDeskTop* BarDeskTop(const CControlBar* bar) {
    auto* wnd = dynamic_cast<CUIDeskTopWnd*>(bar->m_pDockSite);
    return wnd ? wnd->GetDeskTop() : nullptr;
}

const CCtlMonitorGroup* BarGroup(const CWnd* wnd) {
    try {
        return CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(wnd);
    } catch (const CCtlMonitorException&) {
        return nullptr;
    }
}

bool IsHorizontalDockBar(UINT id) { return id == AFX_IDW_DOCKBAR_TOP || id == AFX_IDW_DOCKBAR_BOTTOM; }

} // namespace

BEGIN_MESSAGE_MAP(CUIControlBar, SECControlBar)
ON_WM_SIZE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CUIControlBar::CUIControlBar(SECToolBarManager* manager) { SetManager(manager); }

CUIControlBar::~CUIControlBar() {
    // A bar deleted by its owner takes its window along.
    m_bAutoDelete = FALSE;
    if (GetSafeHwnd()) CWnd::DestroyWindow();
}

BOOL CUIControlBar::DestroyWindow() {
    if (m_bAutoDelete && GetSafeHwnd()) return CWnd::DestroyWindow(); // it deletes itself when its window goes
    delete this;
    return TRUE;
}

void CUIControlBar::EnableDocking(DWORD style) {
    delete m_pDockContext;
    m_pDockContext = new CUIDockContext(this);
    SECControlBar::EnableDocking(style);
}

void CUIControlBar::UpdateCache() { m_bVisibleCached = GetSafeHwnd() && IsWindowVisible() ? TRUE : FALSE; }

void CUIControlBar::SyncDockState(CUIControlBar* to, CUIControlBar* from) {
    if (!to || !from || to == from) return;
    auto* toFrame = dynamic_cast<SECFrameWnd*>(to->m_pDockSite);
    auto* fromFrame = dynamic_cast<SECFrameWnd*>(from->m_pDockSite);
    const SECControlBarInfo* source = fromFrame ? fromFrame->FindBarInfo(static_cast<UINT>(from->GetDlgCtrlID())) : nullptr;
    if (!toFrame || !source) return;
    SECDockState state;
    toFrame->GetDockState(state);
    SECControlBarInfo* target = state.Find(static_cast<UINT>(to->GetDlgCtrlID()));
    if (!target) return;
    // The geometry only: whether the copy shows is its own window's matter.
    target->CopyDockingData(*source, false);
    toFrame->SetDockState(state);
}

void CUIControlBar::SyncInitialState() {
    auto* wnd = dynamic_cast<CUIDeskTopWnd*>(m_pDockSite);
    SECControlBarInfo info;
    if (!wnd || !GetBarInfo(&info)) return;
    // The other desktop windows of the group take this bar's place.
    if (CUIDeskTop* desktop = wnd->GetDeskTop()) desktop->SyncStates(wnd);
}

void CUIControlBar::GetBarInfoEx(SECControlBarInfo* info) const {
    if (!info) return;
    auto ex = std::make_unique<CUIControlBarInfoEx>();
    ex->m_bActive = m_bVisibleCached != FALSE;
    info->m_pBarInfoEx = std::move(ex);
}

void CUIControlBar::SetBarInfoEx(const SECControlBarInfo* info) {
    if (const auto* ex = info ? dynamic_cast<const CUIControlBarInfoEx*>(info->m_pBarInfoEx.get()) : nullptr)
        m_bVisibleCached = ex->m_bActive ? TRUE : FALSE;
}

CRect CUIControlBar::GetInsideRect() const {
    CRect r;
    GetClientRect(&r);
    if (r.Width() >= r.Height())
        r.left = std::min(r.right, r.left + kGripperSize);
    else
        r.top = std::min(r.bottom, r.top + kGripperSize);
    return r;
}

void CUIControlBar::DoPaint(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    const CRect inside = GetInsideRect();
    const COLORREF shadow = NUIWndUtils::GetSkinSysColor(kSkinShadow);
    const COLORREF highlight = NUIWndUtils::GetSkinSysColor(kSkinHighlight);
    // Two raised lines along the gripper, and the close box's cross at its far end.
    if (inside.left > client.left) {
        dc->FillSolidRect(client.left + 3, client.top + kGripperSize + 2, 1, client.Height() - kGripperSize - 4, highlight);
        dc->FillSolidRect(client.left + 4, client.top + kGripperSize + 2, 1, client.Height() - kGripperSize - 4, shadow);
        for (int i = 2; i < kGripperSize - 2; ++i) {
            dc->FillSolidRect(client.left + i, client.top + i, 1, 1, shadow);
            dc->FillSolidRect(client.left + kGripperSize - 1 - i, client.top + i, 1, 1, shadow);
        }
    } else if (inside.top > client.top) {
        dc->FillSolidRect(client.left + 2, client.top + 3, client.Width() - kGripperSize - 4, 1, highlight);
        dc->FillSolidRect(client.left + 2, client.top + 4, client.Width() - kGripperSize - 4, 1, shadow);
        for (int i = 2; i < kGripperSize - 2; ++i) {
            dc->FillSolidRect(client.right - kGripperSize + i, client.top + i, 1, 1, shadow);
            dc->FillSolidRect(client.right - 1 - i, client.top + i, 1, 1, shadow);
        }
    }
}

void CUIControlBar::PaintOutside(CPaintDC* dc) {
    if (!dc || !GetSafeHwnd() || !IsWindowVisible()) return;
    CRect client;
    GetClientRect(&client);
    const CRect inside = GetInsideRect();
    const COLORREF face = NUIWndUtils::GetSkinSysColor(kSkinFace);
    dc->FillSolidRect(client.left, client.top, client.Width(), inside.top - client.top, face);
    dc->FillSolidRect(client.left, inside.bottom, client.Width(), client.bottom - inside.bottom, face);
    dc->FillSolidRect(client.left, inside.top, inside.left - client.left, inside.Height(), face);
    dc->FillSolidRect(inside.right, inside.top, client.right - inside.right, inside.Height(), face);
    DoPaint(dc);
}

void CUIControlBar::SyncDeskTops() {
    auto* wnd = dynamic_cast<CUIDeskTopWnd*>(m_pDockSite);
    if (CUIDeskTop* desktop = wnd ? wnd->GetDeskTop() : nullptr) desktop->TriggerSync(wnd);
}

LRESULT CUIControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = SECControlBar::WindowProc(message, wParam, lParam);
    // The layer reports a window shown or hidden by WM_SHOWWINDOW.
    if (message == WM_SHOWWINDOW) OnWindowPosChanged(wParam != 0);
    return result;
}

void CUIControlBar::OnWindowPosChanged(bool shown) {
    if (CUIDeskTop* desktop = BarDeskTop(this))
        desktop->NotifyObservers(CUIMsgControlBarActivated(static_cast<UINT>(GetDlgCtrlID()), shown));
}

void CUIControlBar::OnSize(UINT type, int cx, int cy) {
    SECControlBar::OnSize(type, cx, cy);
    if (IsWindowVisible() && !m_bDocking) SyncDeskTops();
}

void CUIControlBar::OnLButtonDown(UINT flags, CPoint pt) {
    if (CUIWinApp::HasPermissionCustomizeUI())
        SECControlBar::OnLButtonDown(flags, pt);
    else
        CWnd::OnLButtonDown(flags, pt);
}

void CUIControlBar::OnLButtonUp(UINT flags, CPoint pt) {
    const bool wasVisible = IsWindowVisible();
    UpdateCache();
    const HWND self = m_hWnd;
    SECControlBar::OnLButtonUp(flags, pt);
    if (!IsWindow(self) || !wasVisible || IsWindowVisible()) return;
    if (m_eBarType != UIBarCloseOnGroup) {
        UpdateCache();
        return;
    }
    // Closed by the user: its copies on the same monitor group close too.
    CUIDeskTop* desktop = BarDeskTop(this);
    if (!desktop) return;
    const int id = GetDlgCtrlID();
    const CCtlMonitorGroup* group = BarGroup(m_pDockSite);
    for (TUIBarIterator<CUIControlBar> it(desktop); it; ++it) {
        CUIControlBar* other = it;
        if (other == this || other->GetDlgCtrlID() != id || BarGroup(other) != group) continue;
        other->UpdateCache();
        if (other->IsWindowVisible())
            if (auto* frame = dynamic_cast<SECFrameWnd*>(other->m_pDockSite)) frame->ShowControlBar(other, FALSE, TRUE);
    }
}

// ---- CUIControlBarEx ----

BEGIN_MESSAGE_MAP(CUIControlBarEx, CUIControlBar)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CUIControlBarEx::CUIControlBarEx(SECToolBarManager* manager) : CUIControlBar(manager) {}

CUIControlBarEx::~CUIControlBarEx() = default;

void CUIControlBarEx::SetChild(CUIWndMove* child) {
    m_pChild.reset(child);
    if (!child) return;
    child->EnableAutoPlace(false);
    AutoPlaceDescendants();
}

void CUIControlBarEx::AutoPlaceDescendants() {
    CWnd* control = m_pChild ? m_pChild->GetControl() : nullptr;
    if (!control || !control->GetSafeHwnd() || !GetSafeHwnd()) return;
    const CRect inside = GetInsideRect();
    control->MoveWindow(&inside, TRUE);
}

CSize CUIControlBarEx::CalcFixedLayout(BOOL stretch, BOOL horz) {
    (void)stretch;
    CRect r;
    GetWindowRect(&r);
    CSize size(r.Width(), r.Height());
    (void)horz;
    MINMAXINFO limits{};
    NUIWndUtils::GetMinMaxInfo(this, &limits);
    size.cx = std::max<LONG>(size.cx, limits.ptMinTrackSize.x);
    size.cy = std::max<LONG>(size.cy, limits.ptMinTrackSize.y);
    return size;
}

void CUIControlBarEx::OnSize(UINT type, int cx, int cy) {
    CUIControlBar::OnSize(type, cx, cy);
    AutoPlaceDescendants();
}

void CUIControlBarEx::OnPaint() {
    CPaintDC dc(this);
    PaintOutside(&dc);
}

void CUIControlBarEx::OnGetMinMaxInfo(MINMAXINFO* info) {
    CWnd* control = m_pChild ? m_pChild->GetControl() : nullptr;
    if (!info || !control || !control->GetSafeHwnd()) return;
    MINMAXINFO child{};
    NUIWndUtils::GetMinMaxInfo(control, &child);
    CRect client;
    GetClientRect(&client);
    const CRect inside = GetInsideRect();
    info->ptMinTrackSize.x = child.ptMinTrackSize.x + client.Width() - inside.Width();
    info->ptMinTrackSize.y = child.ptMinTrackSize.y + client.Height() - inside.Height();
    info->ptMaxTrackSize = child.ptMaxTrackSize;
}

// ---- CUIControlBarInfoEx ----

BOOL CUIControlBarInfoEx::LoadState(HKEY section) {
    m_bActive = NUi::GetProfileInt(section, L"Active", 0) != 0;
    return TRUE;
}

BOOL CUIControlBarInfoEx::SaveState(HKEY section) const {
    NUi::WriteProfileInt(section, L"Active", m_bActive ? 1 : 0);
    return TRUE;
}

// ---- CUIDockContext ----

void CUIDockContext::StartDrag(CPoint pt) {
    if (!CUIWinApp::HasPermissionCustomizeUI()) return;
    m_ptBegin = pt;
    m_bBlocked = false;
    SECDockContext::StartDrag(pt);
}

SECFrameWnd* CUIDockContext::FrameUnderPoint(CPoint pt) const {
    m_bBlocked = false;
    CUIDeskTop* desktop = BarDeskTop(m_pBar);
    CUIDeskTopWnd* wnd = desktop ? desktop->GetDeskTopWndUnderPoint(pt) : nullptr;
    if (!wnd) return SECDockContext::FrameUnderPoint(pt);
    CControlBar* copy = wnd->GetControlBar(static_cast<UINT>(m_pBar->GetDlgCtrlID()));
    if (copy == m_pBar) return wnd;
    auto* uiCopy = dynamic_cast<CUIControlBar*>(copy);
    if (uiCopy && !uiCopy->IsWindowVisible() && !uiCopy->IsVisibleCached()) return wnd;
    // Its copy shows there (or it has none): a drop there leaves everything as it is.
    m_bBlocked = true;
    return nullptr;
}

void CUIDockContext::EndDrag() {
    if (!m_bDragging) return;
    if (m_bBlocked) {
        CancelDrag();
        return;
    }
    auto* from = dynamic_cast<SECFrameWnd*>(m_pBar->m_pDockSite);
    const int moved = std::abs(m_ptLast.x - m_ptBegin.x) + std::abs(m_ptLast.y - m_ptBegin.y);
    const SECControlBarInfo* info = from ? from->FindBarInfo(static_cast<UINT>(m_pBar->GetDlgCtrlID())) : nullptr;
    // A floating bar hardly moved stays where it floats.
    if (info && info->m_bFloating && moved <= 4) {
        CancelDrag();
        return;
    }
    if (m_pTarget && m_nTargetDockBar && m_pTarget != from && SwapIntoCopy()) return;
    if (auto* bar = dynamic_cast<CUIControlBar*>(m_pBar); bar && m_nTargetDockBar) bar->OnBarBeginDock();
    SECDockContext::EndDrag();
}

bool CUIDockContext::SwapIntoCopy() {
    SECFrameWnd* target = m_pTarget;
    const UINT dockBar = m_nTargetDockBar;
    auto* dragged = dynamic_cast<CUIControlBar*>(m_pBar);
    auto* from = dynamic_cast<SECFrameWnd*>(m_pBar->m_pDockSite);
    auto* copy = dynamic_cast<CUIControlBar*>(target->GetControlBar(static_cast<UINT>(m_pBar->GetDlgCtrlID())));
    if (!dragged || !from || !copy || copy == dragged) return false;
    const CRect start = m_rectDragStart;
    CancelDrag();
    from->ShowControlBar(dragged, FALSE, FALSE);
    dragged->UpdateCache();
    target->ShowControlBar(copy, TRUE, TRUE);
    copy->UpdateCache();
    // The context that drags moves to the copy that now shows.
    std::swap(dragged->m_pDockContext, copy->m_pDockContext);
    if (dragged->m_pDockContext) dragged->m_pDockContext->m_pBar = dragged;
    m_pBar = copy;
    copy->OnSwap(dragged);
    SECDockState state;
    target->GetDockState(state);
    int row = 0;
    for (const SECControlBarInfo& other : state.m_arrBarInfo)
        if (other.m_pBar != copy && !other.m_bFloating && other.m_nDockBarID == dockBar) row = std::min(row, other.m_nRow - 1);
    const SECControlBarInfo* record = target->FindBarInfo(static_cast<UINT>(copy->GetDlgCtrlID()));
    const bool horz = IsHorizontalDockBar(dockBar);
    const int height = record && record->m_bHorz == static_cast<BOOL>(horz) ? record->m_nHeight
                                                                           : (horz ? start.Height() : start.Width());
    copy->OnBarBeginDock();
    target->DockControlBar(copy, dockBar, row, 0, 1.0f, height);
    target->RecalcLayout();
    return true;
}
