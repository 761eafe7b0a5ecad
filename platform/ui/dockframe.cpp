/*
 * Keeps a frame's bars, their records and their windows in step. A change of place or visibility
 * goes into the bar's record; PlaceBarWindow then gives the window the right parent, and
 * RecalcLayout computes the rectangles from the records and moves the windows. Bars enter the
 * frame's list when created and leave it in OnDestroy. A press on a gripper goes to the bar's drag
 * context, which sees the bar's messages ahead of the message map while it is tracking.
 */
#include "platform/ui/dockframe.h"

#include "platform/ui/toolbar.h"

#include <algorithm>

namespace {

// The style mixes two things: the alignment bit, which EnableDocking tests and stores as the dock
// style, and the border bits, which only go to the window's creation.
struct CSide {
    UINT id;
    DWORD style;
};

// The frame's dock bars, in the order they are made and take their space.
constexpr CSide kSides[4] = {
    {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM},
    {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT},
    {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT},
    {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP},
};

// Tells dock bars from the bars that lie on them: AddControlBar lists a dock bar but gives it no
// record, so the layout never treats a strip as a bar to place.
bool IsDockBarId(UINT id) {
    return std::any_of(std::begin(kSides), std::end(kSides), [id](const CSide& s) { return s.id == id; });
}

// A child window's place, in its parent's client coordinates.
void Place(CWnd* wnd, const CRect& rect) {
    // The move is skipped when nothing changes, so repeated layouts cause no needless sizing and
    // repainting. GetWindowRect gives screen coordinates, hence the conversion before the
    // comparison.
    CRect now;
    wnd->GetWindowRect(&now);
    if (CWnd* parent = wnd->GetParent()) parent->ScreenToClient(&now);
    if (now != rect) wnd->MoveWindow(&rect, TRUE);
}

} // namespace

CControlBar::~CControlBar() { delete m_pDockContext; }

void CControlBar::EnableDocking(DWORD style) {
    // Calling this again with no sides clears the style but keeps the context, which is why a drag
    // start tests both.
    m_dwDockStyle = style & CBRS_ALIGN_ANY;
    if (m_dwDockStyle && !m_pDockContext) m_pDockContext = new SECDockContext(this);
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // IsTracking also holds while a drop waits for the message loop, so the context keeps its
    // first look at messages after the release. What it does not take goes on to the message map.
    if (m_pDockContext && m_pDockContext->IsTracking() && m_pDockContext->OnTrackMessage(message, wParam, lParam))
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CControlBar::GetBarInfo(SECControlBarInfo* info) const {
    auto* frame = dynamic_cast<SECFrameWnd*>(m_pDockSite);
    // Dock bars have a dock site but no record, so they get FALSE here like bars outside a kit
    // frame. On FALSE the caller's structure is left untouched.
    const SECControlBarInfo* mine = frame ? frame->FindBarInfo(static_cast<UINT>(GetDlgCtrlID())) : nullptr;
    if (!mine || !info) return FALSE;
    *info = *mine;
    return TRUE;
}

BOOL CControlBar::IsFloating() const {
    SECControlBarInfo info;
    return GetBarInfo(&info) && info.m_bFloating ? TRUE : FALSE;
}

CWnd* CControlBar::GetDockingFrame() const {
    if (dynamic_cast<SECMiniDockFrameWnd*>(GetParent())) return GetParent();
    return m_pDockSite;
}

void CControlBar::OnDestroy() {
    // The drag is cancelled first, while the bar still has its window, its frame and its record.
    // Clearing the dock site afterwards makes later record lookups fail instead of reaching the
    // frame.
    if (m_pDockContext) m_pDockContext->CancelDrag();
    if (auto* frame = dynamic_cast<SECFrameWnd*>(m_pDockSite)) frame->RemoveControlBar(this);
    m_pDockSite = nullptr;
    CWnd::OnDestroy();
}

void CControlBar::PostNcDestroy() {
    // This is the last call the window makes on its object, so nothing may touch a member after
    // it. Dock bars rely on it; other bars belong to their creator unless they set the flag.
    if (m_bAutoDelete) delete this;
}

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL SECControlBar::Create(SECFrameWnd* frame, const wchar_t* title, DWORD style, UINT id) {
    if (!frame) return FALSE;
    // The window is made hidden whatever the style says: ShowControlBar shows it once
    // AddControlBar has made the record, without which it would return at once. The delayed layout
    // lets several bars created in a row share one pass.
    if (!CWnd::Create(WC_WND, title, (style | WS_CHILD) & ~WS_VISIBLE, CRect(), frame, id)) return FALSE;
    m_pDockSite = frame;
    frame->AddControlBar(this);
    frame->ShowControlBar(this, (style & WS_VISIBLE) != 0, TRUE);
    return TRUE;
}

BOOL SECControlBar::IsOnGripper(CPoint pt) const {
    CRect r;
    GetClientRect(&r);
    if (!r.PtInRect(pt)) return FALSE;
    // A square bar counts as wide. A bar of 200 by 30 has its gripper at x 0 to 9, one of 60 by
    // 300 at y 0 to 9.
    return r.Width() >= r.Height() ? pt.x < r.left + kGripperSize : pt.y < r.top + kGripperSize;
}

BOOL SECControlBar::IsOnCloseBox(CPoint pt) const {
    if (!HasCloseBox() || !IsOnGripper(pt)) return FALSE;
    CRect r;
    GetClientRect(&r);
    // Wide bars have their gripper along the left edge, the box at its top;
    // others along the top, the box at its right end.
    return r.Width() >= r.Height() ? pt.y < r.top + kGripperSize : pt.x >= r.right - kGripperSize;
}

void SECControlBar::OnLButtonUp(UINT flags, CPoint pt) {
    auto* frame = dynamic_cast<SECFrameWnd*>(m_pDockSite);
    if (frame && IsOnCloseBox(pt)) {
        // Without delay the remaining bars close the gap at once.
        frame->ShowControlBar(this, FALSE, FALSE);
        return;
    }
    CControlBar::OnLButtonUp(flags, pt);
}

void SECControlBar::OnLButtonDown(UINT flags, CPoint pt) {
    // The close box lies inside the gripper, so it has to be excluded: a drag started there would
    // put the context ahead of OnLButtonUp, which hides the bar.
    if (m_pDockContext && m_dwDockStyle && IsOnGripper(pt) && !IsOnCloseBox(pt)) {
        CPoint screen = pt;
        ClientToScreen(&screen);
        m_pDockContext->StartDrag(screen);
        return;
    }
    CControlBar::OnLButtonDown(flags, pt);
}

BEGIN_MESSAGE_MAP(SECControlBar, CControlBar)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL SECMiniDockFrameWnd::Create(SECFrameWnd* dockSite, CControlBar* bar, const CRect& rect) {
    CString title;
    if (bar) bar->GetWindowText(title);
    if (!dockSite || !bar || !CreateEx(0, WC_WND, title, WS_POPUP | WS_CAPTION, rect, dockSite, 0)) return FALSE;
    // The members are set after the window exists, so a WM_SIZE sent during creation finds no bar
    // and moves nothing.
    m_pDockSite = dockSite;
    m_pBar = bar;
    return TRUE;
}

void SECMiniDockFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // Between this window's creation and the SetParent in PlaceBarWindow the bar is still the
    // frame's child; the parent test keeps it from being placed in the wrong coordinates.
    if (m_pBar && m_pBar->GetParent() == this) Place(m_pBar, CRect(0, 0, cx, cy));
}

void SECMiniDockFrameWnd::OnClose() {
    // The base handler is not called, so the window survives. The record stays floating, and
    // showing the bar again brings back the same window.
    if (m_pDockSite && m_pBar) m_pDockSite->ShowControlBar(m_pBar, FALSE, FALSE);
}

BEGIN_MESSAGE_MAP(SECMiniDockFrameWnd, CWnd)
ON_WM_SIZE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

SECFrameWnd::SECFrameWnd() = default;

SECFrameWnd::~SECFrameWnd() = default;

// An override must return an object made with new, since the dock bar deletes itself when its
// window goes.
SECDockBar* SECFrameWnd::CreateNewDockBar() { return new SECDockBar; }

void SECFrameWnd::EnableDocking(DWORD style) {
    for (const CSide& side : kSides) {
        // Sides that already have a dock bar are skipped, so a later call can add further sides.
        if (!(style & side.style & CBRS_ALIGN_ANY) || GetControlBar(side.id)) continue;
        SECDockBar* bar = CreateNewDockBar();
        // Bars are siblings of the strip they lie on; WS_CLIPSIBLINGS keeps the strip from
        // painting over those above it. The empty rectangle lasts until the next layout.
        if (!bar->Create(WC_WND, nullptr, side.style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(), this,
                         side.id)) {
            delete bar;
            continue;
        }
        bar->m_pDockSite = this;
        // Set only after creation succeeded, so that in the failure branch above the object is
        // deleted by that branch alone.
        bar->m_bAutoDelete = TRUE;
        bar->m_dwDockStyle = side.style & CBRS_ALIGN_ANY;
        m_listControlBars.push_back(bar);
    }
}

void SECFrameWnd::AddControlBar(CControlBar* bar) {
    if (!bar || std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) != m_listControlBars.end()) return;
    m_listControlBars.push_back(bar);
    const UINT id = static_cast<UINT>(bar->GetDlgCtrlID());
    if (IsDockBarId(id)) return;
    // A record that already has this id is taken over with its docking data; only its bar pointer
    // changes.
    if (SECControlBarInfo* info = FindInfo(id)) {
        info->m_pBar = bar;
        return;
    }
    SECControlBarInfo info(id);
    info.m_pBar = bar;
    // Starting hidden makes the first ShowControlBar count as a change. Adding the record may move
    // the array, so pointers from FindInfo must not be kept across this call.
    info.m_bVisible = FALSE;
    m_state.m_arrBarInfo.push_back(std::move(info));
}

void SECFrameWnd::RemoveControlBar(CControlBar* bar) {
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), bar),
                            m_listControlBars.end());
    // The docking data goes with the bar, so a state to be saved has to be read with GetDockState
    // before the bars are destroyed. No layout runs here; the other bars stay put until the next
    // one.
    auto& records = m_state.m_arrBarInfo;
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [bar](const SECControlBarInfo& info) { return info.m_pBar == bar; }),
                  records.end());
}

CControlBar* SECFrameWnd::GetControlBar(UINT id) const {
    for (CControlBar* bar : m_listControlBars)
        if (static_cast<UINT>(bar->GetDlgCtrlID()) == id) return bar;
    return nullptr;
}

SECControlBarInfo* SECFrameWnd::FindInfo(UINT id) { return m_state.Find(id); }

// Gives null both for an id nobody has and for a bar that is no dock bar, so callers need one test
// only.
SECDockBar* SECFrameWnd::DockBarOf(UINT dockBarId) const { return dynamic_cast<SECDockBar*>(GetControlBar(dockBarId)); }

void SECFrameWnd::PlaceBarWindow(SECControlBarInfo& info) {
    auto* bar = dynamic_cast<CControlBar*>(info.m_pBar);
    if (!bar || !bar->m_hWnd) return;
    auto* mini = dynamic_cast<SECMiniDockFrameWnd*>(bar->GetParent());
    if (!info.m_bFloating) {
        if (bar->GetParent() == this) return;
        // The bar moves out before its floating window is destroyed, since destroying a window
        // destroys its children too. The floating object deletes itself in that call and must not
        // be used afterwards.
        bar->SetParent(this);
        if (mini) mini->DestroyWindow();
        return;
    }
    CRect rect;
    bar->GetWindowRect(&rect);
    // The size comes from the last floating rectangle, or from the current window if there is
    // none; the position always comes from m_pointPos. A last rectangle of (100,100)-(300,160)
    // with the point (500,400) becomes (500,400)-(700,460).
    if (!info.m_rectMRUFloatPos.IsRectEmpty()) rect = info.m_rectMRUFloatPos;
    rect.OffsetRect(info.m_pointPos.x - rect.left, info.m_pointPos.y - rect.top);
    if (!mini) {
        mini = new SECMiniDockFrameWnd;
        if (!mini->Create(this, bar, rect)) {
            delete mini;
            info.m_bFloating = FALSE; // no window to float in: it stays docked
            return;
        }
        bar->SetParent(mini);
    } else {
        mini->MoveWindow(&rect, TRUE);
    }
    Place(bar, CRect(0, 0, rect.Width(), rect.Height()));
    info.m_rectMRUFloatPos = rect;
    bar->ShowWindow(info.m_bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
    mini->ShowWindow(info.m_bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void SECFrameWnd::FloatControlBar(CControlBar* bar, CPoint pt, DWORD style) {
    SECControlBarInfo* info = bar ? FindInfo(static_cast<UINT>(bar->GetDlgCtrlID())) : nullptr;
    if (!info) return;
    // The flag and point are set first because PlaceBarWindow reads them. The dock bar, row and
    // column stay in the record.
    info->m_bFloating = TRUE;
    info->m_bHorz = (style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    info->m_pointPos = pt;
    PlaceBarWindow(*info);
    RecalcLayout();
    if (auto* kitBar = dynamic_cast<SECControlBar*>(bar)) kitBar->OnBarEndFloat();
}

void SECFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, int row, int column, float pctWidth, int height) {
    SECControlBarInfo* info = bar ? FindInfo(static_cast<UINT>(bar->GetDlgCtrlID())) : nullptr;
    if (!info) return;
    info->m_bFloating = FALSE;
    // Reparenting comes before the layout: Place works in the parent's client coordinates, which
    // must be the frame's by then.
    PlaceBarWindow(*info);
    info->m_nDockBarID = dockBarId;
    info->m_nRow = row;
    info->m_nColumn = column;
    info->m_fPctWidth = pctWidth;
    info->m_nHeight = height;
    info->m_bHorz = dockBarId == AFX_IDW_DOCKBAR_TOP || dockBarId == AFX_IDW_DOCKBAR_BOTTOM;
    info->m_nMRUDockID = dockBarId;
    RecalcLayout();
    if (auto* kitBar = dynamic_cast<SECControlBar*>(bar)) kitBar->OnBarEndDock();
}

void SECFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId) {
    if (!bar || !FindInfo(static_cast<UINT>(bar->GetDlgCtrlID()))) return;
    if (dockBarId == 0) dockBarId = AFX_IDW_DOCKBAR_TOP;
    const bool horz = dockBarId == AFX_IDW_DOCKBAR_TOP || dockBarId == AFX_IDW_DOCKBAR_BOTTOM;
    CSize size;
    if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar)) {
        size = toolbar->CalcFixedLayout(horz ? TRUE : FALSE);
    } else {
        CRect r;
        bar->GetWindowRect(&r);
        // Other bars keep the size their window has now, whichever way the dock bar runs.
        size = r.Size();
    }
    int row = 0;
    // Hidden and floating bars do not count. With visible bars in rows 0 and 2 the new row is 3;
    // with none it is 0.
    for (const SECControlBarInfo& other : m_state.m_arrBarInfo) {
        if (other.m_pBar == bar || other.m_bFloating || !other.m_bVisible || other.m_nDockBarID != dockBarId) continue;
        row = std::max(row, other.m_nRow + 1);
    }
    // The share is the length along the dock bar and the height its thickness across it: a plain
    // bar of 200 by 30 gives 200 and 30 at the top, but 30 and 200 at the left.
    DockControlBar(bar, dockBarId, row, 0, static_cast<float>(horz ? size.cx : size.cy), horz ? size.cy : size.cx);
}

void SECFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
    SECControlBarInfo* info = bar ? FindInfo(static_cast<UINT>(bar->GetDlgCtrlID())) : nullptr;
    if (!info) return;
    // Compared as bool because two BOOL values can both mean true and still differ.
    const bool changed = static_cast<bool>(info->m_bVisible) != static_cast<bool>(show);
    info->m_bVisible = show ? TRUE : FALSE;
    bar->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (info->m_bFloating)
        if (auto* mini = dynamic_cast<SECMiniDockFrameWnd*>(bar->GetParent()))
            mini->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (changed && !info->m_bFloating)
        if (SECDockBar* dockBar = DockBarOf(info->m_nDockBarID)) dockBar->OnBarHideShow(bar);
    // The flag is cleared by the next RecalcLayout, whoever calls it, so several delayed changes
    // cost one layout.
    if (delay)
        m_bRecalcPending = true;
    else
        RecalcLayout();
}

void SECFrameWnd::GetDockState(SECDockState& state) const { state.m_arrBarInfo = m_state.m_arrBarInfo; }

void SECFrameWnd::SetDockState(const SECDockState& state) {
    for (SECControlBarInfo& info : m_state.m_arrBarInfo)
        if (const SECControlBarInfo* stored = state.Find(info.m_nBarID)) info.CopyDockingData(*stored);
    // Windows follow only after the records have taken the stored data. PlaceBarWindow places
    // floating bars itself and brings docked ones back into the frame; the single layout at the
    // end then places those.
    for (SECControlBarInfo& info : m_state.m_arrBarInfo) {
        if (!info.m_pBar) continue;
        info.m_pBar->ShowWindow(info.m_bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
        PlaceBarWindow(info);
    }
    RecalcLayout();
}

void SECFrameWnd::RecalcLayout(BOOL) {
    m_bRecalcPending = false;
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    CWnd* status = GetDlgItem(static_cast<int>(AFX_IDW_STATUS_BAR));
    int statusHeight = 0;
    // The status bar's own style bit is tested, not whether it can be seen on screen, so its space
    // is reserved even while the frame is still hidden.
    if (status && (status->GetStyle() & WS_VISIBLE)) {
        CRect r;
        status->GetWindowRect(&r);
        statusHeight = r.Height();
    }
    // The result is kept because MoveSplitter finds its splitters in it by index.
    m_layout = NUi::LayoutDock(m_state.m_arrBarInfo, client, statusHeight);
    if (status && statusHeight > 0) Place(status, m_layout.m_rectStatus);
    for (int i = 0; i < 4; ++i)
        if (SECDockBar* dockBar = DockBarOf(NUi::kDockBarOrder[i])) Place(dockBar, m_layout.m_rectDockBar[i]);
    for (const SECControlBarInfo& info : m_state.m_arrBarInfo) {
        // A bar the layout gave no rectangle is left where it is.
        const auto placed = m_layout.m_bars.find(info.m_nBarID);
        if (info.m_pBar && placed != m_layout.m_bars.end()) Place(info.m_pBar, placed->second);
    }
    if (CWnd* pane = GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST))) Place(pane, m_layout.m_rectClient);
}

BOOL SECFrameWnd::MoveSplitter(std::size_t index, int pos) {
    if (index >= m_layout.m_splitters.size()) return FALSE;
    // A copy, so that limits the dock bar narrows apply to this move and leave the stored layout
    // alone. The layout is rebuilt after a successful move, so indexes and references into the old
    // splitters must be fetched again.
    NUi::CDockSplitter splitter = m_layout.m_splitters[index];
    if (SECDockBar* dockBar = DockBarOf(splitter.m_nDockBarID)) dockBar->CalcTrackingLimits(&splitter);
    if (!NUi::MoveDockSplitter(m_state.m_arrBarInfo, m_layout, splitter, pos)) return FALSE;
    RecalcLayout();
    return TRUE;
}

void SECFrameWnd::OnSize(UINT type, int cx, int cy) {
    CFrameWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void SECFrameWnd::OnDestroy() {
    // The handles are collected first because destroying a floating window destroys its bar, whose
    // OnDestroy takes it out of the list this loop walks. Handles serve better than pointers here,
    // as the floating objects delete themselves and IsWindow can tell which are gone.
    std::vector<HWND> floating;
    for (CControlBar* bar : m_listControlBars)
        if (auto* mini = dynamic_cast<SECMiniDockFrameWnd*>(bar->GetParent())) floating.push_back(mini->m_hWnd);
    for (HWND hwnd : floating)
        if (CWnd* mini = CWnd::FromHandle(hwnd); mini && IsWindow(hwnd)) mini->DestroyWindow();
    CFrameWnd::OnDestroy();
}

LRESULT SECFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
    // Carries out the layout that ShowControlBar put off, before the base class handles the idle
    // update.
    if (m_bRecalcPending) RecalcLayout();
    return CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
}

BEGIN_MESSAGE_MAP(SECFrameWnd, CFrameWnd)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()
