/*
 * Runs the floating window of a measurement: opens it beside its viewport and closes it when it is
 * dragged to another monitor or when the image, viewport or desktop goes. A derived constructor
 * calls CreateInfoWindow; Create runs OnInitDialog and PlaceWindow inside it, and the observers
 * are attached after that. Closing goes through DestroyWindow, whose PostNcDestroy deletes the
 * object, so objects must come from new and nothing may touch a member afterwards. If the
 * destructor starts first, m_deleting prevents a second delete.
 */
#include "common/imagesettings/lvinfomeasurement.h"

#include "common/desktop/lvviewport.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/areabase.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagemgr.h"
#include "platform/ui/frame.h"
#include "platform/ui/input.h"
#include "platform/ui/miniframe.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

namespace {

// The gap between a viewport and its windows, fixed by the first placement
// of the process (a quarter of the rescale factor); -1 until then.
int g_infoMeasMargin = -1;
// Which step of the cascade the next window takes (0 to 3).
int g_infoMeasCascade = 0;
constexpr int kInfoMeasCascadeSteps = 4;

// Moves rect inside bounds: right, left, bottom, top in that order; inset
// keeps the right and bottom edges that many pixels inside.
void InfoMeasKeepInside(CRect* rect, const CRect& bounds, int inset) {
    // A rect larger than the bounds ends up aligned left and top, since those corrections come
    // last on their axis. With bounds.right 1000, inset 1 and a rect from 900 to 1100, the result
    // runs from 799 to 999.
    if (rect->right >= bounds.right) rect->OffsetRect(bounds.right - inset - rect->right, 0);
    if (rect->left < bounds.left) rect->OffsetRect(bounds.left - rect->left, 0);
    if (rect->bottom >= bounds.bottom) rect->OffsetRect(0, bounds.bottom - inset - rect->bottom);
    if (rect->top < bounds.top) rect->OffsetRect(0, bounds.top - rect->top);
}

} // namespace

CLVDlgInfoMeasurement::CLVDlgInfoMeasurement(CWnd* viewport, CVAnnot* annot)
    : CUIDialogEx(kTemplateId, viewport), m_viewport(viewport), m_annot(annot), m_title(CUIMsgStr(kTitleDefault, 0)) {
    // The viewport may be of another window type; the pointer then stays null and its observer is
    // left out.
    if (auto* area = dynamic_cast<CUIAreaBase*>(viewport)) m_viewingMgr = area->GetViewingMgr();
    m_lvViewport = dynamic_cast<CLVViewport*>(viewport);
}

CLVDlgInfoMeasurement::~CLVDlgInfoMeasurement() {
    // Deleted while its window lives: the window goes first, without deleting again.
    m_deleting = true;
    if (m_hWnd) DestroyWindow();
    // Set only after a successful Create, so only observers that were attached are detached.
    if (m_attached) {
        CUIMsgDeskTopHidden::DetachObserver(this);
        if (m_viewingMgr) m_viewingMgr->DetachObserver(static_cast<TIObserver<CVMsgImageShown>*>(this));
        if (m_lvViewport) m_lvViewport->DetachObserver(static_cast<TIObserver<CLVMsgViewportDestroy>*>(this));
    }
    CLVViewport::OnDestroyAnnotInfoWindow(this);
}

void CLVDlgInfoMeasurement::ResetCascade() { g_infoMeasCascade = 0; }

bool CLVDlgInfoMeasurement::IsPinned() const { return m_pin.GetSafeHwnd() && m_pin.IsPushed(); }

bool CLVDlgInfoMeasurement::CreateInfoWindow(bool showText, const CString& title, int widthFactor, int heightFactor) {
    // Everything OnInitDialog reads must be set before Create, which calls it.
    m_showText = showText;
    m_title = title.IsEmpty() ? CString(CUIMsgStr(kTitleDefault, 0)) : title;
    if (m_annot) {
        const CVImageContext* context = m_annot->GetImageContext();
        const CString label = m_annot->GetUniqueLabel();
        if (context && context->GetShowAnnotLabels() && !label.IsEmpty())
            m_title = CUIMsgStr(kTitleWithLabel, 1) << (CString(L": ") + label);
    }
    m_widthFactor = widthFactor;
    m_heightFactor = heightFactor;
    if (!Create(kTemplateId, m_viewport)) return false;
    CUIMsgDeskTopHidden::AttachObserver(this);
    if (m_viewingMgr) m_viewingMgr->AttachObserver(static_cast<TIObserver<CVMsgImageShown>*>(this));
    if (m_lvViewport) m_lvViewport->AttachObserver(static_cast<TIObserver<CLVMsgViewportDestroy>*>(this));
    m_attached = true;
    return true;
}

void CLVDlgInfoMeasurement::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(kTextId), m_text);
    DDX_Control(dx, static_cast<int>(kPinId), m_pin);
}

BOOL CLVDlgInfoMeasurement::OnInitDialog() {
    // The base call binds m_pin and m_text through DoDataExchange, so it comes before their use.
    CUIDialogEx::OnInitDialog();
    m_pin.LoadBitmapW(kPinBitmap, kPinPushedBitmap);
    m_pin.InitSizing(0, 0, 0, 0);
    m_text.InitSizing(0, 0, 100, 100);
    if (!m_showText) m_text.ShowWindow(SW_HIDE);
    SetWindowText(m_title);
    PlaceWindow();
    return TRUE;
}

void CLVDlgInfoMeasurement::PlaceWindow() {
    if (m_widthFactor < 1 || m_heightFactor < 1 || !m_placement.IsRectEmpty() || !m_viewport ||
        !m_viewport->GetSafeHwnd())
        return;
    const CCtlMonitorGroup* group = NUIWndUtils::GetMonitorGroup(m_viewport);
    const unsigned long factor = group ? group->GetRescaleFactor() : RESCALE_CONTROLS_DEFAULT;
    const double scale = static_cast<double>(factor) / 100.0;
    CRect current;
    GetWindowRect(&current);
    // The scaled size serves the placing only. A 200-pixel template with width factor 2 at scale
    // 1.5 is placed as 600 wide, but the rectangle set at the end is 600 / 1.5 = 400 wide.
    const int width = static_cast<int>(current.Width() * m_widthFactor * scale);
    const int height = static_cast<int>(current.Height() * m_heightFactor * scale);
    CRect rect(0, 0, width, height);
    if (g_infoMeasMargin < 0) g_infoMeasMargin = static_cast<int>(factor / 4);
    const int margin = g_infoMeasMargin;

    CRect viewport;
    m_viewport->GetWindowRect(&viewport);
    CRect frame = viewport;
    if (CWnd* parentFrame = m_viewport->GetParentFrame())
        parentFrame->GetWindowRect(&frame);
    else if (CWnd* top = m_viewport->GetTopLevelParent())
        top->GetWindowRect(&frame);
    // Left of the viewport unless that leaves the frame.
    const int x =
        viewport.left - width - 2 * margin < frame.left ? viewport.right + margin : viewport.left - width - margin;
    const int y = (viewport.top + viewport.bottom) / 2 - height / 2;
    rect.OffsetRect(x, y);
    // If neither side has room, the window covers part of the viewport rather than leaving the
    // frame.
    InfoMeasKeepInside(&rect, frame, 1);

    // Windows opened one after another do not hide each other: each steps
    // down and away from the frame's nearer side.
    const int step = GetSystemMetrics(SM_CYSMCAPTION) * g_infoMeasCascade;
    // With a 20-pixel caption the offsets run 0, 20, 40, 60 and then 0 again.
    if (rect.CenterPoint().x < frame.CenterPoint().x)
        rect.OffsetRect(step, step);
    else
        rect.OffsetRect(-step, step);
    g_infoMeasCascade = (g_infoMeasCascade + 1) % kInfoMeasCascadeSteps;

    rect.right = rect.left + static_cast<int>(width / scale);
    rect.bottom = rect.top + static_cast<int>(height / scale);
    m_placement = rect;
    MoveWindow(&rect, TRUE);
}

// True tells the caller that the window is gone or about to close; false that it stays, also when
// the monitors cannot be checked.
bool CLVDlgInfoMeasurement::CheckMonitor() {
    if (!m_hWnd) return true;
    CCtlMonitorSystem* system = nullptr;
    try {
        system = CCtlMonitorSystem::Instance();
    } catch (const CCtlMonitorException&) {
        return false;
    }
    if (!system->IsMultiMonitor() || !m_viewport || !m_viewport->GetSafeHwnd()) return false;
    auto* deskWnd = dynamic_cast<CUIDeskTopWnd*>(m_viewport->GetParentFrame());
    CUIDeskTop* desk = deskWnd ? deskWnd->GetDeskTop() : nullptr;
    if (!desk) return false;
    CRect rect;
    GetWindowRect(&rect);
    // The centre point decides which desktop window counts; the rect is then pulled inside the
    // bounds of its parent.
    CUIDeskTopWnd* under = desk->GetDeskTopWndUnderPoint(rect.CenterPoint());
    CWnd* target = under ? under->GetParent() : nullptr;
    if (!target) return false;
    CRect bounds;
    target->GetWindowRect(&bounds);
    const CRect before = rect;
    InfoMeasKeepInside(&rect, bounds, 0);
    if (rect != before) MoveWindow(&rect, TRUE);
    // A window stays on the monitor of its viewport.
    if (target != m_viewport->GetTopLevelParent()) {
        CloseLater();
        return true;
    }
    return false;
}

void CLVDlgInfoMeasurement::OnNotify(const CUIMsgDeskTopHidden&) {
    // Closes pinned windows too; the pin protects only against a hidden image.
    if (m_hWnd) DestroyWindow();
}

void CLVDlgInfoMeasurement::OnNotify(const CVMsgImageShown& message) {
    if (!m_hWnd || IsPinned() || message.shown || !m_annot) return;
    // Messages about other images arrive here as well, so the context must be the annotation's
    // own.
    if (message.context.get() == m_annot->GetImageContext()) DestroyWindow();
}

void CLVDlgInfoMeasurement::OnNotify(const CLVMsgViewportDestroy&) {
    // The viewport is going: nothing of it is used again, not even to detach.
    m_lvViewport = nullptr;
    m_viewport = nullptr;
    // Last, because it deletes the object; the destructor then finds m_lvViewport null and does
    // not detach.
    if (m_hWnd) DestroyWindow();
}

void CLVDlgInfoMeasurement::OnCancel() {
    // A modeless dialog must be destroyed here; MFC's own OnCancel would only hide it.
    if (m_hWnd) DestroyWindow();
}

BOOL CLVDlgInfoMeasurement::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The system uses the low four bits of wParam itself, so the close command arrives as a range
    // of values.
    if (message == WM_SYSCOMMAND && wParam >= kCloseCommandFirst && wParam <= kCloseCommandLast) {
        if (result) *result = 0;
        // The object is deleted here, hence the result is stored before and the base is not
        // called.
        DestroyWindow();
        return TRUE;
    }
    if (message == WM_EXITSIZEMOVE) {
        // CheckMonitor only posts the close, so m_hWnd may still be read.
        if (CheckMonitor() || !m_hWnd) {
            if (result) *result = 0;
            return TRUE;
        }
    }
    return CUIDialogEx::OnWndMsg(message, wParam, lParam, result);
}

void CLVDlgInfoMeasurement::PostNcDestroy() {
    CUIDialogEx::PostNcDestroy();
    if (!m_deleting) delete this;
}

void CLVDlgInfoMeasurement::AutoPlaceDescendants() {
    CUIDialogEx::AutoPlaceDescendants();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CLVDlgInfoMeasurement::OnLButtonDown(UINT, CPoint point) {
    // The grip offset is taken in screen coordinates, since client ones move with the window.
    ClientToScreen(&point);
    CRect rect;
    GetWindowRect(&rect);
    m_dragX = point.x - rect.left;
    m_dragY = point.y - rect.top;
    SetCapture();
}

void CLVDlgInfoMeasurement::OnMouseMove(UINT flags, CPoint point) {
    // -1 means no drag began here, such as when the button went down in another window.
    if (!(flags & MK_LBUTTON) || m_dragX == -1 || m_dragY == -1) return;
    ClientToScreen(&point);
    // Gripped 30 right of and 10 below the corner, a cursor at 500, 300 puts the window at 470,
    // 290.
    SetWindowPos(nullptr, point.x - m_dragX, point.y - m_dragY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLVDlgInfoMeasurement::OnLButtonUp(UINT, CPoint) {
    m_dragX = -1;
    m_dragY = -1;
    ReleaseCapture();
    // Moving by SetWindowPos sends no WM_EXITSIZEMOVE, so the check is made here.
    CheckMonitor();
}

void CLVDlgInfoMeasurement::OnPinClicked() {
    // The toggle has changed its state when the click arrives.
    if (!m_pin.IsPushed()) CloseLater();
}

void CLVDlgInfoMeasurement::CloseLater() {
    // The click or drag that closes the window is still being delivered to
    // it (or to its button): the window goes once that delivery is over.
    PostMessage(WM_CLOSE);
}

BEGIN_MESSAGE_MAP(CLVDlgInfoMeasurement, CUIDialogEx)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_BN_CLICKED(CLVDlgInfoMeasurement::kPinId, OnPinClicked)
END_MESSAGE_MAP()
