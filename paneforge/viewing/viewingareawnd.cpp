/*
 * Arranges the series-area windows and navigation buttons inside one window and can lay a single
 * viewport over the middle part. A size change or a change in the offered buttons leads to a new
 * layout, which first reserves the button bars and then scales the series areas from their present
 * rectangles into what is left. Full screen is undone before that scaling and taken up again after
 * it, because it keeps the viewport's earlier parent and place. Button visibility combines a mask
 * from the viewing area with one held here, and the enabled state is kept in the registry through
 * the parent desktop window.
 */
#include "paneforge/viewing/viewingareawnd.h"

#include "basecraft/registry.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/uimessages.h"
#include "paneforge/viewing/seriesareawnd.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

#include <cmath>

BEGIN_MESSAGE_MAP(CUIViewingAreaWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr const wchar_t* kEnabledValue = L"ViewingAreaEnabled";
// Buttons 0 and 1 page frames, 2 and 3 page series.
constexpr unsigned long kFrameButtons = 1 | 2;
// Button i answers to bit 1 << i. Buttons 4 to 6 belong to neither group, so ShowUpDownButtons
// leaves their bits set.
constexpr unsigned long kSeriesButtons = 4 | 8;
} // namespace

CUIViewingAreaWnd::CUIViewingAreaWnd() = default;

// While the window exists the viewport is given back to its former parent, since a child window
// goes down with its parent. Detaching keeps the viewing area from notifying an observer that is
// gone.
CUIViewingAreaWnd::~CUIViewingAreaWnd() {
    if (m_hWnd) EndFullScreen();
    m_fullScreen.reset();
    Detach();
}

// The flag makes a second call harmless, which is needed because both OnDestroy and the destructor
// come here.
void CUIViewingAreaWnd::Detach() {
    if (m_attached && m_area) m_area->TSubject<CUIMsgEnablePreviousNext>::DetachObserver(this);
    m_attached = false;
}

int CUIViewingAreaWnd::Create(CWnd* parent, CUIViewingArea* area) {
    m_area = area;
    CRect rect;
    if (parent) parent->GetClientRect(&rect);
    if (!CWnd::Create(nullptr, L"ViewingAreaWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, CONTROL_ID))
        return 0;
    CreateButtons();
    // Read after the buttons are set up, so that a stored "disabled" hides them as well as the
    // series areas.
    ReadEnableFlagFromRegistry();
    return 1;
}

void CUIViewingAreaWnd::CreateButtons() {
    const CString page = CUIMsgStr(10218, 0);
    const CString texts[BUTTON_COUNT] = {CUIMsgStr(19664, 0),
                                         CUIMsgStr(19665, 0),
                                         CString(CUIMsgStr(19664, 0)) + L" - " + page,
                                         CString(CUIMsgStr(19665, 0)) + L" - " + page,
                                         L"<<",
                                         L">>",
                                         L"Back"};
    // The list may be shorter than BUTTON_COUNT or hold null entries; anything beyond the count
    // has neither a text nor a mask bit.
    for (int i = 0; i < m_buttons.GetSize() && i < BUTTON_COUNT; ++i) {
        if (m_buttons[i] && m_buttons[i]->m_hWnd) m_buttons[i]->SetWindowText(texts[i]);
    }
    ShowButtons();
    // CreateButtons can run again without registering this window twice.
    if (m_area && !m_attached) {
        m_area->TSubject<CUIMsgEnablePreviousNext>::AttachObserver(this);
        m_attached = true;
    }
}

// Both masks must carry the bit. With 15 from the area and 115 here, after the series group was
// dropped, the common bits are 3 and only buttons 0 and 1 show.
bool CUIViewingAreaWnd::IsButtonShown(int index) const {
    CBitMaskT<unsigned long> areaMask;
    if (m_area) m_area->GetMaskButton(&areaMask);
    const unsigned long bit = 1UL << index;
    return (areaMask.GetBits() & bit) != 0 && (m_buttonMask & bit) != 0;
}

bool CUIViewingAreaWnd::HasShownButton() const {
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        if (IsButtonShown(i)) return true;
    }
    return false;
}

void CUIViewingAreaWnd::ShowButtons() {
    for (int i = 0; i < m_buttons.GetSize() && i < BUTTON_COUNT; ++i) {
        if (m_buttons[i] && m_buttons[i]->m_hWnd) m_buttons[i]->ShowWindow(IsButtonShown(i) ? SW_SHOW : SW_HIDE);
    }
}

// A call that changes nothing returns before the registry is written. The repaint is needed
// because OnPaint draws the two states differently.
void CUIViewingAreaWnd::Enable(bool enable) {
    if (enable == m_enabled) return;
    m_enabled = enable;
    ShowOrHideChildren(enable);
    WriteEnableFlagToRegistry();
    if (m_hWnd) Invalidate(FALSE);
}

// Among the child windows only series areas are switched; the buttons are reached through
// m_buttons, and other children keep their state.
void CUIViewingAreaWnd::ShowOrHideChildren(bool show) {
    if (!m_hWnd) return;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (dynamic_cast<CUISeriesAreaWnd*>(child)) child->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    CBitMaskT<unsigned long> areaMask;
    if (m_area) m_area->GetMaskButton(&areaMask);
    for (int i = 0; i < m_buttons.GetSize() && i < BUTTON_COUNT; ++i) {
        if (!m_buttons[i] || !m_buttons[i]->m_hWnd) continue;
        const bool shown = show && (areaMask.GetBits() & (1UL << i)) != 0;
        m_buttons[i]->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

// Without a desktop window as parent, its key or the stored value, m_enabled keeps what it had.
// The member is set directly rather than through Enable, which would write the same value back.
void CUIViewingAreaWnd::ReadEnableFlagFromRegistry() {
    auto* desktopWnd = dynamic_cast<CUIDeskTopWnd*>(GetParent());
    CGRegKey key;
    if (!desktopWnd || !desktopWnd->OpenDockSummaryKey(&key)) return;
    bool enabled = true;
    if (!key.GetValue(&enabled, kEnabledValue)) return;
    m_enabled = enabled;
    ShowOrHideChildren(enabled);
}

void CUIViewingAreaWnd::WriteEnableFlagToRegistry() {
    auto* desktopWnd = m_hWnd ? dynamic_cast<CUIDeskTopWnd*>(GetParent()) : nullptr;
    CGRegKey key;
    if (!desktopWnd || !desktopWnd->OpenDockSummaryKey(&key)) return;
    key.SetValue(kEnabledValue, m_enabled);
}

void CUIViewingAreaWnd::ShowUpDownButtons(bool moreSeries, bool moreFrames) {
    if (!m_enabled) return;
    const bool seriesOffered = (m_buttonMask & kSeriesButtons) != 0;
    const bool framesOffered = (m_buttonMask & kFrameButtons) != 0;
    // The mask itself remembers the last answer, so repeating the same pair costs no new layout.
    if (seriesOffered == moreSeries && framesOffered == moreFrames) return;
    // Starting from all bits brings back a group dropped earlier. No more series but more frames
    // gives 127 without 12, which is 115.
    m_buttonMask = ALL_BUTTONS;
    if (!moreSeries) m_buttonMask &= ~kSeriesButtons;
    if (!moreFrames) m_buttonMask &= ~kFrameButtons;
    ShowButtons();
    // The buttons change as studies are handed over, before anything is
    // hung: the area is painted once with what it then shows.
    if (m_hWnd) Relayout(false);
}

// ---- layout -------------------------------------------------------------------------

CRect CUIViewingAreaWnd::GetLayoutRect() const {
    CRect rect;
    if (m_hWnd) GetClientRect(&rect);
    // A client area of 150 by 600 is laid out as 200 by 600, so the widths and heights used below
    // stay positive even in a tiny window.
    if (rect.Width() < MINIMUM_SIZE) rect.right = rect.left + MINIMUM_SIZE;
    if (rect.Height() < MINIMUM_SIZE) rect.bottom = rect.top + MINIMUM_SIZE;
    return rect;
}

// Zero when the layout has no bars or no button would show, so no empty strip is reserved.
// Otherwise it is 50 pixels scaled by the monitor's percentage: 150 gives 75, and 125 gives 62
// because the division drops the rest.
int CUIViewingAreaWnd::GetBarHeight() const {
    if (!m_area || m_area->GetButtonLayout() == navButtonsNone || !HasShownButton()) return 0;
    unsigned long rescale = 100;
    if (m_hWnd) {
        if (CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(this))
            rescale = group->GetRescaleFactor();
    }
    return static_cast<int>(rescale * 50 / 100);
}

void CUIViewingAreaWnd::GetViewingAreaRect(RECT* out) const {
    CRect middle = GetLayoutRect();
    const int bar = GetBarHeight();
    const int layout = m_area ? m_area->GetButtonLayout() : 0;
    // With a height of 600 and a bar of 50, the top-and-bottom layout leaves 50 to 550, while a
    // single bar takes its 50 from one side only.
    if (bar > 0) {
        if (layout == navButtonsTopBottom || layout == navButtonsTop) middle.top += bar;
        if (layout == navButtonsTopBottom || layout == navButtonsBottom) middle.bottom -= bar;
    }
    *out = middle;
}

void CUIViewingAreaWnd::LayoutButtons(const CRect& top, const CRect& bottom) {
    const int layout = m_area ? m_area->GetButtonLayout() : 0;
    auto place = [&](int index, const CRect& r) {
        if (index < m_buttons.GetSize() && m_buttons[index] && m_buttons[index]->m_hWnd)
            m_buttons[index]->MoveWindow(&r);
    };
    // This layout has a place for buttons 0 and 1 only, each filling a whole bar.
    if (layout == navButtonsTopBottom) {
        place(0, top);
        place(1, bottom);
        return;
    }
    if (layout != navButtonsTop && layout != navButtonsBottom) return;
    const CRect bar = layout == navButtonsTop ? top : bottom;
    RG<int> shown;
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        if (IsButtonShown(i)) shown.Add(i);
    }
    // Also keeps the division below from dividing by zero.
    if (shown.IsEmpty()) return;
    // The shown buttons share the bar without gaps for hidden ones. A width of 400 for three gives
    // 133 each, and the last one runs from 266 to 400.
    const int width = bar.Width() / shown.GetSize();
    for (int k = 0; k < shown.GetSize(); ++k) {
        CRect r(bar.left + k * width, bar.top, bar.left + (k + 1) * width, bar.bottom);
        // The last part takes what the division left over.
        if (k == shown.GetSize() - 1) r.right = bar.right;
        place(shown[k], r);
    }
}

void CUIViewingAreaWnd::OnSize(UINT type, int cx, int cy) {
    (void)type;
    (void)cx;
    (void)cy;
    if (m_hWnd) Relayout(true);
}

void CUIViewingAreaWnd::Relayout(bool paintNow) {
    // The client rectangle, not the message's size: ShowUpDownButtons asks
    // for a new layout without one.
    CRect client;
    GetClientRect(&client);
    // With an empty client area, as when minimised, the children keep their rectangles, from which
    // the next layout takes its proportions.
    if (client.IsRectEmpty()) return;
    CUIViewport* fullScreen = GetFullScreenViewport();
    // The viewport must be back in its own parent before the series areas move. Taking full screen
    // up again below then records its new place instead of the outdated one.
    if (fullScreen) EndFullScreen();
    const CRect all = GetLayoutRect();
    CRect middle;
    GetViewingAreaRect(&middle);
    LayoutButtons(CRect(all.left, all.top, all.right, middle.top), CRect(all.left, middle.bottom, all.right, all.bottom));

    DivideChildrenOverRect(this, middle, [](CWnd* child) { return dynamic_cast<CUISeriesAreaWnd*>(child) != nullptr; });
    if (fullScreen) SetFullScreen(fullScreen);
    RedrawWindow(nullptr, nullptr, paintNow ? RDW_UPDATENOW | RDW_INVALIDATE : RDW_INVALIDATE);
    (new CUIMsgUpdateMagGlass)->Send();
}

// All rectangles are collected before any child moves, because the scaling needs the union of the
// old positions. They are converted to the parent's client coordinates, which MoveWindow expects
// for a child.
void CUIViewingAreaWnd::DivideChildrenOverRect(CWnd* parent, const CRect& target, bool (*take)(CWnd*)) {
    RG<CWnd*> children;
    RG<CRect> rects;
    for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (!take(child)) continue;
        CRect r;
        child->GetWindowRect(&r);
        parent->ScreenToClient(&r);
        children.Add(child);
        rects.Add(r);
    }
    RG<CRect> placed;
    DivideWindowsOverRect(target, rects, &placed);
    for (int i = 0; i < children.GetSize(); ++i) children[i]->MoveWindow(&placed[i]);
}

void CUIViewingAreaWnd::DivideWindowsOverRect(const CRect& target, const RG<CRect>& rects, RG<CRect>* out) {
    if (rects.IsEmpty()) return;
    CRect box = rects[0];
    for (int i = 1; i < rects.GetSize(); ++i) box.UnionRect(CRect(box), rects[i]);
    // A union without width or height keeps the factor 1, which avoids a division by zero.
    const double fx = box.Width() == 0 ? 1.0 : static_cast<double>(target.Width()) / box.Width();
    const double fy = box.Height() == 0 ? 1.0 : static_cast<double>(target.Height()) / box.Height();
    // Halves round upward.
    auto mapX = [&](int x) { return target.left + static_cast<int>(std::floor(fx * (x - box.left) + 0.5)); };
    auto mapY = [&](int y) { return target.top + static_cast<int>(std::floor(fy * (y - box.top) + 0.5)); };
    // Mapping edges rather than sizes keeps neighbours touching. Widths 0 to 100 and 100 to 300
    // mapped onto 450 pixels starting at 10 share the edge 160, whatever the rounding does.
    for (int i = 0; i < rects.GetSize(); ++i) {
        const CRect& r = rects[i];
        out->Add(CRect(mapX(r.left), mapY(r.top), mapX(r.right), mapY(r.bottom)));
    }
}

// ---- full screen --------------------------------------------------------------------

CUIViewport* CUIViewingAreaWnd::GetFullScreenViewport() const {
    return m_fullScreen ? m_fullScreen->viewport : nullptr;
}

void CUIViewingAreaWnd::EndFullScreen() {
    // The record leaves the member first, so that code reached through the window calls below
    // already sees full screen as ended.
    std::unique_ptr<CFullScreen> held = std::move(m_fullScreen);
    if (!held || !held->viewport || !held->viewport->m_hWnd) return;
    CUIViewport* viewport = held->viewport;
    // A new parent makes the window anew: only when it changes.
    if (viewport->GetParent() != held->parent) viewport->SetParent(held->parent);
    // The window goes back behind the sibling that was above it. If there was none, the null
    // handle means the top of the order, which is where it had been.
    viewport->SetWindowPos(held->previous, held->rect.left, held->rect.top, held->rect.Width(), held->rect.Height(),
                           SWP_NOACTIVATE);
}

void CUIViewingAreaWnd::SetFullScreen(CUIViewport* viewport) {
    // Ending any earlier full screen first means the record below is taken from the viewport's
    // normal place, even when the same viewport is passed again. A null viewport therefore just
    // ends the mode.
    EndFullScreen();
    if (!viewport || !viewport->m_hWnd) return;
    auto held = std::make_unique<CFullScreen>();
    // Parent, sibling and rectangle must be read before SetParent, which changes them all. The
    // rectangle is stored in the old parent's client coordinates, ready for the way back.
    held->viewport = viewport;
    held->parent = viewport->GetParent();
    held->previous = viewport->GetWindow(GW_HWNDPREV);
    viewport->GetWindowRect(&held->rect);
    if (held->parent) held->parent->ScreenToClient(&held->rect);
    m_fullScreen = std::move(held);
    if (viewport->GetParent() != this) viewport->SetParent(this);
    CRect middle;
    GetViewingAreaRect(&middle);
    // The viewport is now a sibling of the series areas and has to lie above them to cover them;
    // the positioning call then leaves that order alone.
    viewport->BringWindowToTop();
    viewport->SetWindowPos(nullptr, middle.left, middle.top, middle.Width(), middle.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUIViewingAreaWnd::OnDestroyViewport(CUIViewport* viewport) {
    // A record kept here would leave EndFullScreen with a pointer to a destroyed viewport.
    if (m_fullScreen && m_fullScreen->viewport == viewport) m_fullScreen.reset();
}

// ---- messages -----------------------------------------------------------------------

void CUIViewingAreaWnd::OnNotify(const CUIMsgEnablePreviousNext& message) {
    for (int i = 0; i < m_buttons.GetSize(); ++i) {
        CWnd* button = m_buttons[i];
        if (button && button->m_hWnd && static_cast<UINT>(button->GetDlgCtrlID()) == message.m_controlId)
            button->EnableWindow(message.m_enable ? TRUE : FALSE);
    }
}

BOOL CUIViewingAreaWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    // This window's own handlers come first; a command they do not take climbs to the parent,
    // which is how button clicks reach the desktop window.
    if (CWnd::OnCmdMsg(id, code, extra, info)) return TRUE;
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    return parent && parent->OnCmdMsg(id, code, extra, info);
}

BOOL CUIViewingAreaWnd::OnEraseBkgnd(CDC* dc) {
    (void)dc;
    // Reporting the background as erased keeps the system from filling it before OnPaint, which
    // would flicker.
    return TRUE;
}

void CUIViewingAreaWnd::OnPaint() {
    // The paint DC must be made in either state, since it validates the update region; without it
    // the paint message would keep coming.
    CPaintDC dc(this);
    CRect rect = GetLayoutRect();
    if (m_enabled)
        DrawEdge(&dc, &rect, EDGE_RAISED, BF_RECT);
    else
        dc.FillSolidRect(&rect, NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE));
}

void CUIViewingAreaWnd::OnDestroy() {
    // The record is dropped without restoring anything, because the child windows are going down
    // together with this one.
    m_fullScreen.reset();
    Detach();
    CWnd::OnDestroy();
}
