// The magnifying glass's window: opening over a desktop, the zoom slider,
// the layout of its client area, snapping into its desktop window, and
// saving its size and zoom when it closes.
#include "paneforge/viewing/magglass.h"

#include "basecraft/gkey.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "paneforge/viewing/mgviewport.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/commctrl.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <algorithm>

namespace {
constexpr const wchar_t* kWidthName = L"MagGlassWidth";
constexpr const wchar_t* kHeightName = L"MagGlassHeight";
constexpr const wchar_t* kZoomName = L"MagGlassZoom";
// Serves twice: as the smallest side the user can drag the window to and as the lower bound for a
// stored width or height.
constexpr int kMinTrack = 100;
// Stored sizes are kept within these bounds (a 0 or a huge value is no window).
constexpr DWORD kStoredSizeMax = 32767;
constexpr double kZoomMin = 1.0;
constexpr double kZoomMax = 6.0;
// Tied to the slider's range: (6.0 - 1.0) * 20 is 100 steps, which positions 1 to 101 cover.
// Change the zoom bounds, this step and kSliderMin and kSliderMax together.
constexpr double kZoomStep = 20.0; // slider positions per zoom unit
} // namespace

BEGIN_MESSAGE_MAP(CUIMagGlass, CMiniFrameWnd)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_CLOSE()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(WM_HSCROLL, OnHScrollMsg)
ON_MESSAGE(WM_EXITSIZEMOVE, OnExitSizeMove)
END_MESSAGE_MAP()

void CUIMagGlass::CreateMagGlass(CUIDeskTop* desk, CPoint point, bool aerial) {
    if (!desk) return;
    CGKey& key = desk->GetKeyUser();
    auto* glass = new CUIMagGlass(desk->GetViewingArea(), &key, aerial);
    const int width = static_cast<int>(key.GetTagDWORD(kWidthName, kDefaultSize, kMinTrack, kStoredSizeMax));
    const int height = static_cast<int>(key.GetTagDWORD(kHeightName, kDefaultSize, kMinTrack, kStoredSizeMax));
    const CRect rect(point, CSize(width, height));
    CWnd* parent = desk->GetDeskTopWndUnderPoint(point);
    if (!parent) parent = desk->GetDeskTopWnd(0);
    // After success nothing here keeps the pointer: the glass lives and goes with its window.
    if (glass->CreateWnd(rect, parent)) return;
    // A window made halfway deletes the glass as it goes.
    if (glass->m_hWnd)
        glass->DestroyWindow();
    else
        delete glass;
}

CUIMagGlass::CUIMagGlass(CUIViewingArea* area, CGKey* userKey, bool aerial)
    : m_key(userKey), m_area(area), m_aerial(aerial) {
    // Observing starts before there is a window, so both OnNotify methods test m_hWnd first.
    CUIMsgDeskTopHidden::AttachObserver(this);
    CUIMsgMinimize::AttachObserver(this);
}

CUIMagGlass::~CUIMagGlass() {
    CUIMsgDeskTopHidden::DetachObserver(this);
    CUIMsgMinimize::DetachObserver(this);
}

BOOL CUIMagGlass::CreateWnd(CRect rect, CWnd* parent) {
    // Snapping comes before the monitor lookup, so that the size limit is taken from the monitor
    // the glass will really open on.
    SnapToWindow(parent, &rect);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfo(MonitorFromPoint(rect.CenterPoint(), MONITOR_DEFAULTTONEAREST), &info)) {
        const CRect monitor(info.rcMonitor);
        // Half the monitor each way: 1920 by 1080 gives at most 960 by 540. It is set before
        // CreateEx because Windows asks for the size limits while it creates the window. If the
        // lookup fails, the size stays 0 by 0 and no maximum applies.
        m_maxSize = CSize(monitor.Width() / 2, monitor.Height() / 2);
    }
    if (!CreateEx(WS_EX_TOOLWINDOW, nullptr, L"Aerial", WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU |
                                                             WS_THICKFRAME,
                  rect, parent, 0))
        return FALSE;
    m_viewport = std::make_unique<CMGViewport>(this, m_area, m_aerial);
    if (!m_viewport->Create(ViewportRect(), this, kViewportId)) return FALSE;
    if (!m_aerial) {
        // Held in a local until its window exists, so a failed Create frees the control and leaves
        // m_slider empty.
        auto slider = std::make_unique<CSliderCtrl>();
        if (!slider->Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, SliderRect(), this, kSliderId)) return FALSE;
        m_slider = std::move(slider);
        // The range must precede the position: a trackbar starts with 0 to 100 and would cut
        // position 101 (factor 6.0) down to 100.
        m_slider->SetRange(kSliderMin, kSliderMax);
        SetZoomFactor(m_key ? m_key->GetTagDouble(kZoomName, kDefaultZoom, kZoomMin, kZoomMax) : kDefaultZoom);
    }
    // The WM_SIZE sent during CreateEx found no child windows yet, so the layout and the first
    // picture are made here.
    TileClientArea();
    Refresh();
    UpdateWindow();
    BringWindowToTop();
    return TRUE;
}

double CUIMagGlass::GetZoomFactor() const { return m_viewport ? m_viewport->GetZoomFactor() : 1.0; }

// Truncated, but a factor made from a position gives that position back:
// (4 - 1) / 20 + 1 is a hair below 1.15, and would give 3.
int CUIMagGlass::SliderPosOf(double factor) {
    constexpr double kSlack = 1e-6;
    // Factor 2.0 gives 1 + 20 = 21. The result is not limited to the slider's range; SetZoomFactor
    // does that.
    return 1 + static_cast<int>(kZoomStep * (factor - 1) + kSlack);
}

void CUIMagGlass::SetZoomFactor(double factor) {
    // The view takes the factor as given; only the slider position is clamped.
    if (m_viewport) m_viewport->SetZoomFactor(factor);
    m_sliderPos = std::clamp(SliderPosOf(factor), kSliderMin, kSliderMax);
    if (m_slider && m_slider->m_hWnd) m_slider->SetPos(m_sliderPos);
    // The aerial window keeps the fixed title it was created with.
    if (m_aerial || !m_hWnd) return;
    CString value;
    value.Format(L"%3.1lf", factor);
    const CString title = CUIMsgStr(kTitleMessage, 1) << value;
    SetWindowText(title);
}

// The slider's scroll codes are those of a horizontal scroll bar.
LRESULT CUIMagGlass::OnHScrollMsg(WPARAM wParam, LPARAM) {
    const int code = LOWORD(wParam);
    switch (code) {
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // Only the two thumb codes carry a position in the high word, as a signed 16-bit value.
        m_sliderPos = std::clamp(static_cast<int>(static_cast<short>(HIWORD(wParam))), kSliderMin, kSliderMax);
        break;
    case SB_PAGEUP: // page left and right of a horizontal slider
    case SB_PAGEDOWN:
    case SB_ENDSCROLL:
        // The control has moved its thumb itself.
        if (m_slider && m_slider->m_hWnd) m_sliderPos = std::clamp(m_slider->GetPos(), kSliderMin, kSliderMax);
        break;
    // Line steps from the arrow keys end up here; the end-of-scroll code that follows them reads
    // the final position.
    default: return 0;
    }
    // The inverse of SliderPosOf: position 21 gives 20 / 20 + 1 = 2.0. SetZoomFactor computes the
    // position again from this factor, so the two formulas must stay in step.
    SetZoomFactor((m_sliderPos - 1) / kZoomStep + 1);
    return 0;
}

CRect CUIMagGlass::ViewportRect() const {
    CRect client;
    GetClientRect(&client);
    // A client 200 high leaves 175 for the picture. Below the strip's height the picture becomes
    // empty, never inverted, and SliderRect takes the whole client.
    if (!m_aerial) client.bottom = std::max(client.top, client.bottom - kSliderHeight);
    return client;
}

CRect CUIMagGlass::SliderRect() const {
    CRect client;
    GetClientRect(&client);
    client.top = std::max(client.top, client.bottom - kSliderHeight);
    return client;
}

void CUIMagGlass::TileClientArea() {
    if (m_slider && m_slider->m_hWnd) {
        const CRect rect = SliderRect();
        m_slider->MoveWindow(&rect);
    }
    if (!m_viewport || !m_viewport->m_hWnd) return;
    const CRect rect = ViewportRect();
    m_viewport->MoveWindow(&rect);
}

void CUIMagGlass::Refresh() {
    if (m_viewport && m_viewport->m_hWnd) m_viewport->RefreshView();
}

void CUIMagGlass::OffsetWindow(CSize delta) {
    CRect rect;
    GetWindowRect(&rect);
    rect.OffsetRect(delta.cx, delta.cy);
    MoveWindow(&rect);
    UpdateWindow();
    // The source is looked up after the move, so it is the viewport now under the glass. Painting
    // its top-level window at once clears what the glass uncovered during a drag.
    if (m_viewport) {
        if (CUIViewport* under = m_viewport->GetSourceViewport())
            if (CWnd* top = under->GetTopLevelParent()) top->UpdateWindow();
    }
}

bool CUIMagGlass::SnapToWindow(CWnd* window, CRect* rect) {
    if (!window || !window->GetSafeHwnd() || !CCtlMonitorSystem::Instance()->IsMultiMonitor()) return false;
    CRect bounds;
    window->GetWindowRect(&bounds);
    const CRect before = *rect;
    if (rect->left < bounds.left) rect->OffsetRect(bounds.left - rect->left, 0);
    if (rect->top < bounds.top) rect->OffsetRect(0, bounds.top - rect->top);
    // The right and bottom shifts come last and win when the glass is larger than the window: 0 to
    // 1200 in bounds of 0 to 1000 ends at -200 to 1000.
    if (rect->right > bounds.right) rect->OffsetRect(bounds.right - rect->right, 0);
    if (rect->bottom > bounds.bottom) rect->OffsetRect(0, bounds.bottom - rect->bottom);
    return *rect != before;
}

void CUIMagGlass::SnapToMonitor() {
    if (!m_hWnd || !m_area || !m_area->GetDeskTop()) return;
    CRect rect;
    GetWindowRect(&rect);
    // The centre decides when the glass straddles two desktop windows. With no window under it,
    // SnapToWindow returns false and the glass stays put.
    CWnd* window = m_area->GetDeskTop()->GetDeskTopWndUnderPoint(rect.CenterPoint());
    if (SnapToWindow(window, &rect)) MoveWindow(&rect);
}

void CUIMagGlass::OnSize(UINT type, int cx, int cy) {
    CMiniFrameWnd::OnSize(type, cx, cy);
    Invalidate(FALSE);
    TileClientArea();
    Refresh();
}

void CUIMagGlass::OnMove(int x, int y) {
    CMiniFrameWnd::OnMove(x, y);
    Invalidate(FALSE);
    Refresh();
}

LRESULT CUIMagGlass::OnExitSizeMove(WPARAM, LPARAM) {
    // Runs once, when the user's move or resize loop ends, so the glass does not fight the mouse
    // on the way. Drags by the picture never enter that loop; CMGViewport::OnLButtonUp snaps for
    // them.
    SnapToMonitor();
    return 0;
}

void CUIMagGlass::OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize = CPoint(kMinTrack, kMinTrack);
    if (m_maxSize.cx > 0 && m_maxSize.cy > 0) {
        info->ptMaxTrackSize = CPoint(m_maxSize.cx, m_maxSize.cy);
        info->ptMaxSize = CPoint(m_maxSize.cx, m_maxSize.cy);
    }
}

void CUIMagGlass::OnClose() {
    // Size and zoom are read while the window and its view still exist. The whole window is
    // measured, frame included, as CreateMagGlass uses the stored size for the whole window.
    if (m_saveOnClose && m_key) {
        CRect rect;
        GetWindowRect(&rect);
        m_key->SetTagDWORD(kWidthName, static_cast<DWORD>(rect.Width()));
        m_key->SetTagDWORD(kHeightName, static_cast<DWORD>(rect.Height()));
        // The aerial view has no zoom of its own: the magnifier's stays.
        if (!m_aerial) m_key->SetTagDouble(kZoomName, GetZoomFactor());
    }
    DestroyWindow();
}

void CUIMagGlass::OnNotify(const CUIMsgDeskTopHidden&) {
    // This way out bypasses OnClose, so size and zoom are not saved.
    if (m_hWnd) DestroyWindow();
}

void CUIMagGlass::OnNotify(const CUIMsgMinimize& message) {
    if (!m_hWnd) return;
    CWnd* main = CUIMonitorMgr::Instance()->GetMainMonitorWnd();
    // Windows itself hides and shows the windows owned by a minimized or restored window, so only
    // a glass with another owner is handled below. It comes back without taking the activation.
    if (main && GetOwner() == main) return;
    ShowWindow(message.IsRestored() ? SW_SHOWNOACTIVATE : SW_HIDE);
}

LRESULT CUIMagGlass::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive after the window went are dropped.
    if (!m_hWnd) return 0;
    return CMiniFrameWnd::WindowProc(message, wParam, lParam);
}
