/*
 * Connects the container and the window system to a tree of areas under one root. Mouse messages
 * are hit-tested in the root and passed to an area, which keeps receiving them until the button is
 * released; the tree calls back here to scroll, drag, zoom and fire events. One scroll position
 * serves the direction the control currently runs in, and UpdateScrollBar keeps it within the
 * content. The pressed and the last clicked area are held as plain pointers, so an area that goes
 * away must be reported through ForgetArea. Most methods expect the root to exist; those that can
 * run during destruction test for it.
 */
#include "thumbsheet/control/thumbctrl.h"

#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/scrollbar.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/drop.h"
#include "thumbsheet/areas/pictorial.h"
#include "thumbsheet/areas/zoom.h"
#include "thumbsheet/control/ids.h"
#include "thumbsheet/control/module.h"
#include "thumbsheet/localisation.h"
#include "thumbsheet/records.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr UINT kScrollBarId = 100;
// Index into the colour table, which starts this slot as the system's button face colour.
constexpr int kBackgroundColor = 6;

// The cell that shows the frame, or null.
CPIArea* FindCell(CPIArea* area, const CPIFrameRec* frame) {
    // The type is tested before the cast, since only a kAreaFrame area is a CPIAreaFrame. Frames
    // are compared by address, and the search goes depth first and stops at the first match.
    if (area->GetType() == kAreaFrame && static_cast<CPIAreaFrame*>(area)->GetFrame() == frame) return area;
    for (const auto& child : area->GetChildren())
        if (CPIArea* found = FindCell(child.get(), frame)) return found;
    return nullptr;
}

// Event arguments, freed after the call.
struct CEventArgs {
    // Five is what the RequestThumbnail event needs. Text and Long do not check n, so an event
    // with more arguments needs a larger array.
    VARIANT v[5];
    UINT n = 0;
    CEventArgs() {
        // All five are initialised, used or not, because the destructor clears all five.
        for (VARIANT& a : v) VariantInit(&a);
    }
    ~CEventArgs() {
        for (VARIANT& a : v) VariantClear(&a);
    }
    // Returns the object itself so that calls chain in the order of the event's parameters. Keep
    // the arguments in one local object: a copy would hold the same BSTRs and free them a second
    // time.
    CEventArgs& Text(const CString& text) {
        v[n].vt = VT_BSTR;
        v[n++].bstrVal = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
        return *this;
    }
    CEventArgs& Long(LONG value) {
        v[n].vt = VT_I4;
        v[n++].lVal = value;
        return *this;
    }
};

} // namespace

// Commands 50000 to 51999 go to the area last pressed. The scroll messages use raw handlers, which
// read the track position from the bar instead of the message.
BEGIN_MESSAGE_MAP(CThumbSheetCtrl, COleControl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMessage)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_VSCROLL, OnVScrollMessage)
ON_MESSAGE(WM_HSCROLL, OnHScrollMessage)
ON_COMMAND_RANGE(50000, 51999, OnAreaCommand)
END_MESSAGE_MAP()

CThumbSheetCtrl::CThumbSheetCtrl()
    : COleControl({kThumbSheetClsid, kThumbSheetLibid, kThumbSheetLibMajor, kThumbSheetLibMinor, kThumbSheetDispatch,
                   kThumbSheetEvents, NPIModule::Objects()}) {
    // The first control sets the translation prefix and the menus up.
    NPILocale::AttachControl();
    MakeFonts();
    // The root receives this control as its host, and the drop target receives the root, so they
    // are made in this order.
    m_pRoot = new CPIPictorial(this);
    m_pDropTarget = std::make_unique<CPIDropTarget>(m_pRoot);
}

// OnDestroy uses the drop target and the root without testing them, so the window has to be
// destroyed before either of them goes.
CThumbSheetCtrl::~CThumbSheetCtrl() {
    // The window goes while this object still answers its messages.
    if (m_hWnd) DestroyWindow();
    NPILocale::DetachControl();
    // The drop target was built on the root's pointer and therefore goes before the root.
    m_pDropTarget.reset();
    m_pScrollBar.reset();
    // The areas tell the host they go while the root is destroyed: it is
    // no longer reachable by then.
    CPIPictorial* root = m_pRoot;
    // With the member already null, the ForgetArea calls made while the tree is deleted skip the
    // root and only clear the control's own pointers.
    m_pRoot = nullptr;
    delete root;
}

// Fonts and orientation.

void CThumbSheetCtrl::MakeFonts() {
    // lf refers to the stored options, so the escapement is written into them. It is in tenths of
    // a degree: 900 turns the text by 90 degrees, to read upwards when the control runs
    // horizontally.
    for (EPIFontKind kind : {kFontNormal, kFontStudy}) {
        LOGFONTW& lf = kind == kFontStudy ? m_options.m_lfStudy : m_options.m_lfNormal;
        lf.lfEscapement = m_bVertical ? 0 : 900;
        m_fonts[kind].DeleteObject();
        m_fonts[kind].CreateFontIndirect(&lf);
        m_linked[kind].SetFont(lf, nullptr);
    }
}

// Remakes the fonts only; no layout or repaint starts here. An existing scroll bar is replaced at
// a later UpdateScrollBar, where PlaceScrollBar notices the changed direction.
void CThumbSheetCtrl::SetVertical(bool vertical) {
    m_bVertical = vertical;
    MakeFonts();
}

int CThumbSheetCtrl::GetStudyCount() const { return m_pRoot ? m_pRoot->GetStudyCount() : 0; }

bool CThumbSheetCtrl::SetOption(int option, int value) {
    // The test below reads the option back instead of looking at value, so what counts is what the
    // options really hold after the call.
    const bool ok = m_options.SetOption(option, value);
    // Asking for pictures again: every shown frame without one asks.
    if (option == kOptRequestThumbnails && m_options.GetOption(kOptRequestThumbnails)) InvalidateAll();
    return ok;
}

bool CThumbSheetCtrl::SetOptionStr(int option, const CString& text) {
    const bool ok = m_options.SetOptionStr(option, text);
    // A newly stored font may carry another escapement, and the font objects still show the old
    // face, so both are brought up to date by MakeFonts.
    if (option == kOptStudyFont || option == kOptNormalFont) MakeFonts();
    return ok;
}

// Areas and the tree.

void CThumbSheetCtrl::ForgetArea(CPIArea* area) {
    // The area may be in the middle of its destruction: here its address is only compared, not
    // followed.
    if (area == m_pCaptureArea) ReleaseAreaCapture();
    if (area == m_pLastClicked) m_pLastClicked = nullptr;
    if (m_pRoot) m_pRoot->ForgetArea(area);
}

// Does nothing when no area is held, and leaves the mouse alone if another window has captured it
// since.
void CThumbSheetCtrl::ReleaseAreaCapture() {
    if (!m_pCaptureArea) return;
    m_pCaptureArea = nullptr;
    if (m_hWnd && CWnd::GetCapture() == this) ::ReleaseCapture();
}

void CThumbSheetCtrl::Relayout() {
    if (m_pRoot) m_pRoot->Relayout();
}

void CThumbSheetCtrl::InvalidateAll() {
    if (m_hWnd) Invalidate(FALSE);
}

void CThumbSheetCtrl::UpdateWindow() {
    if (m_hWnd) CWnd::UpdateWindow();
}

void CThumbSheetCtrl::Update() { m_pRoot->Rebuild(); }

void CThumbSheetCtrl::RemoveAll() {
    // Both pointers are dropped before the root clears its content, so neither can be left on an
    // area that goes with it.
    m_pCaptureArea = nullptr;
    m_pLastClicked = nullptr;
    if (m_hWnd && CWnd::GetCapture() == this) ::ReleaseCapture();
    m_pRoot->ClearAll();
}

// Only the part before the first comma counts: "1.2.3,7" brings image "1.2.3" into view. An empty
// list scrolls back to the start, as EnsureVisible does for an empty UID.
void CThumbSheetCtrl::SetActiveViewport(const CString& list) {
    const int comma = list.Find(L',');
    EnsureVisible(comma < 0 ? list : list.Left(comma));
}

void CThumbSheetCtrl::SelectNoImage() { m_pRoot->SetAllSelected(false); }
void CThumbSheetCtrl::SelectRange(CPIImageRec* from, CPIImageRec* to) { m_pRoot->SelectRange(from, to); }
CString CThumbSheetCtrl::GetSelectedImagesText() { return m_pRoot->GetSelectedImages(); }
bool CThumbSheetCtrl::IsZoomOpen() const { return m_pRoot && m_pRoot->GetZoom(); }
void CThumbSheetCtrl::OpenZoom(CPIArea*, int x, int y) { m_pRoot->StartZoom(x, y); }
void CThumbSheetCtrl::MoveZoom(int x, int y) { m_pRoot->MoveZoom(x, y); }
void CThumbSheetCtrl::CloseZoom() { m_pRoot->EndZoom(); }

void CThumbSheetCtrl::SetWindowingCursor(bool on) {
    ::SetCursor(LoadCursor(nullptr, on ? IDC_SIZEALL : IDC_ARROW));
}

// Takes client coordinates and returns the chosen command's id. TPM_RETURNCMD makes the choice the
// return value instead of a WM_COMMAND, so OnAreaCommand does not run for it; 0 means nothing was
// chosen or no menu could be shown.
UINT CThumbSheetCtrl::TrackPopupMenu(CMenu* popup, int x, int y) {
    if (!popup || !m_hWnd) return 0;
    CPoint at(x, y);
    ClientToScreen(&at);
    return static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, this));
}

// Drag and drop.

void CThumbSheetCtrl::StartDrag(const std::string& payload) {
    if (!m_hWnd) return;
    NPIDrag::DragOut(this, payload);
    // The drag took the button's release: no area is pressed any more.
    m_pCaptureArea = nullptr;
    if (CWnd::GetCapture() == this) ::ReleaseCapture();
}

// Events.

void CThumbSheetCtrl::FireRequestThumbnail(const CString& uids, int frame, int width, int height, int type) {
    CEventArgs a;
    // The order of the chain is the order of the event's parameters. The zoom window's own
    // requests carry type 1.
    a.Text(uids).Long(frame).Long(width).Long(height).Long(type);
    FireEvent(kEventRequestThumbnail, a.v, a.n);
}

void CThumbSheetCtrl::FireSelectionChanged() { FireEvent(kEventSelectionChanged); }

void CThumbSheetCtrl::FireSelectImage(const CString& study, const CString& series, const CString& image, int frame) {
    // The texts go by reference; whatever the host leaves in them is freed.
    BSTR texts[3] = {SysAllocStringLen(study.GetString(), static_cast<UINT>(study.GetLength())),
                     SysAllocStringLen(series.GetString(), static_cast<UINT>(series.GetLength())),
                     SysAllocStringLen(image.GetString(), static_cast<UINT>(image.GetLength()))};
    // CEventArgs does not fit here: it passes texts by value, while these point at the local BSTRs
    // so that the host can replace them.
    VARIANT args[4];
    for (int i = 0; i < 3; ++i) {
        VariantInit(&args[i]);
        args[i].vt = VT_BSTR | VT_BYREF;
        args[i].pbstrVal = &texts[i];
    }
    VariantInit(&args[3]);
    args[3].vt = VT_I4;
    args[3].lVal = frame;
    FireEvent(kEventSelectImage, args, 4);
    // Clearing a VT_BYREF variant does not free the string it points to, so the strings are freed
    // by hand, after the event has returned.
    for (BSTR text : texts) SysFreeString(text);
}

// Three events share this layout of three texts and a number. The number is a frame for
// DblClkImage, a menu handle for InitPopupMenu and a command id for NotifyCommand.
void CThumbSheetCtrl::FireUidsEvent(DISPID id, const CString& study, const CString& series, const CString& image,
                                    int number) {
    CEventArgs a;
    a.Text(study).Text(series).Text(image).Long(number);
    FireEvent(id, a.v, a.n);
}

void CThumbSheetCtrl::FireDblClkImage(const CString& study, const CString& series, const CString& image, int frame) {
    FireUidsEvent(kEventDblClkImage, study, series, image, frame);
}

void CThumbSheetCtrl::FireInitPopupMenu(const CString& study, const CString& series, const CString& image,
                                        CMenu* popup) {
    // The handle as the long the event declares.
    const auto handle = reinterpret_cast<std::intptr_t>(popup ? popup->GetSafeHmenu() : nullptr);
    FireUidsEvent(kEventInitPopupMenu, study, series, image, static_cast<int>(handle));
}

void CThumbSheetCtrl::FireNotifyCommand(const CString& study, const CString& series, const CString& image, UINT id) {
    FireUidsEvent(kEventNotifyCommand, study, series, image, static_cast<int>(id));
}

void CThumbSheetCtrl::FireWindowSeries(const CString& series, int dx, int dy) {
    CEventArgs a;
    a.Text(series).Long(dx).Long(dy);
    FireEvent(kEventWindowSeries, a.v, a.n);
}

void CThumbSheetCtrl::FireSetSeriesDisplayMode(const CString& series, int mode) {
    CEventArgs a;
    a.Text(series).Long(mode);
    FireEvent(kEventSetSeriesDisplayMode, a.v, a.n);
}

bool CThumbSheetCtrl::FireCheckDrop(const CString& images, const CString& seriesDest) {
    // The host answers through AllowDrop while the event runs; an earlier
    // answer never carries over.
    m_bAllowDrop = FALSE;
    CEventArgs a;
    a.Text(images).Text(seriesDest);
    FireEvent(kEventCheckDrop, a.v, a.n);
    // A host that does not answer leaves the FALSE set above, so the drop is refused by default.
    return m_bAllowDrop != FALSE;
}

void CThumbSheetCtrl::FireDoDrop(const CString& images, const CString& seriesDest, const CString& imageAfter) {
    CEventArgs a;
    a.Text(images).Text(seriesDest).Text(imageAfter);
    FireEvent(kEventDoDrop, a.v, a.n);
}

// The window.

int CThumbSheetCtrl::OnCreate(CREATESTRUCT* cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    SetWindowText(L"ThumbSheet");
    // Registration is tied to the window, so it waits until the window exists; OnDestroy revokes
    // it.
    m_pDropTarget->Register(this);
    return 0;
}

void CThumbSheetCtrl::OnDestroy() {
    m_pDropTarget->Revoke();
    m_pCaptureArea = nullptr;
    m_pLastClicked = nullptr;
    m_pRoot->EndZoom();
    // The bar and its shown flag are reset together: UpdateScrollBar uses the bar without a test
    // when the flag is true.
    m_pScrollBar.reset();
    m_bScrollBarShown = false;
    CWnd::OnDestroy();
}

void CThumbSheetCtrl::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // An empty size, as when the window is minimised, keeps the last layout.
    if (cx > 0 && cy > 0) m_pRoot->Resize(cx, cy);
}

// Nothing is erased, because OnDraw fills the background itself in its off-screen bitmap; erasing
// first would make the window flicker.
LRESULT CThumbSheetCtrl::OnEraseBkgndMessage(WPARAM, LPARAM) { return 0; }

void CThumbSheetCtrl::OnDraw(CDC* dc, const CRect& bounds, const CRect&) {
    if (bounds.right <= 0 || bounds.bottom <= 0) return;
    const int saved = dc->SaveDC();
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    // The bitmap reaches from the origin to the far corner of bounds, not just over its width and
    // height, so the tree paints at the same coordinates as on the screen. For bounds (10, 20,
    // 110, 220) it is 110 by 220, and 100 by 200 pixels are copied from (10, 20).
    bitmap.CreateBitmap(bounds.right, bounds.bottom, 1, 32, nullptr);
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&bounds, m_colors.GetColor(kBackgroundColor));
    m_pRoot->PaintTree(&memory, bounds);
    dc->BitBlt(bounds.left, bounds.top, bounds.Width(), bounds.Height(), &memory, bounds.left, bounds.top, SRCCOPY);
    // The bitmap must be out of the memory DC before it is destroyed, and it is destroyed first
    // because it was declared after the DC.
    memory.SelectObject(old);
    dc->RestoreDC(saved);
}

void CThumbSheetCtrl::OnSetObjectRects(const RECT& position, const RECT& clip) {
    const CRect pos(position);
    CRect cut(clip);
    // A rectangle of four times -1 is taken as the container hiding the control. The flag
    // remembers it, so that only the first real rectangle after a hide may show the parent window
    // again.
    if (pos == CRect(-1, -1, -1, -1)) {
        m_bHiddenByContainer = true;
    } else {
        if (m_bHiddenByContainer && m_hWnd) {
            CWnd* parent = GetParent();
            // Shown without being activated, where it was.
            if (parent && !parent->IsWindowVisible()) parent->ShowWindow(SW_SHOWNOACTIVATE);
        }
        m_bHiddenByContainer = false;
    }
    // A clip that starts at the container's edge while the control does not.
    if ((cut.left == 0 && pos.left > 0) || (cut.top == 0 && pos.top > 0)) cut = pos;
    // With position (50, 40, 250, 240) and clip (0, 0, 250, 240), the clip's left edge is 0 while
    // the control starts at 50, so the clip has been replaced by the position itself.
    COleControl::OnSetObjectRects(pos, cut);
}

// The mouse and commands.

CPIArea* CThumbSheetCtrl::HitArea(CPoint point) const { return m_pRoot->HitTest(point.x, point.y); }

void CThumbSheetCtrl::ButtonDown(UINT flags, CPoint point, bool left) {
    CPIArea* area = HitArea(point);
    if (!area) return;
    // Both are set before the area's handler runs, so that a ForgetArea or StartDrag from inside
    // it can clear them. A press that hits no area returns earlier and leaves m_pLastClicked on
    // the previous one.
    m_pCaptureArea = m_pLastClicked = area;
    if (left)
        area->OnLButtonDown(flags, point.x, point.y);
    else
        area->OnRButtonDown(flags, point.x, point.y);
    if (m_hWnd) SetCapture();
}

void CThumbSheetCtrl::ButtonUp(UINT flags, CPoint point, bool left) {
    // The release goes to the area that was pressed, even if the pointer has left it; without one,
    // to the area under the pointer. The target is not used after its handler, which may therefore
    // remove it.
    CPIArea* target = m_pCaptureArea ? m_pCaptureArea : HitArea(point);
    if (target) {
        if (left)
            target->OnLButtonUp(flags, point.x, point.y);
        else
            target->OnRButtonUp(flags, point.x, point.y);
    }
    m_pCaptureArea = nullptr;
    if (m_hWnd && CWnd::GetCapture() == this) ::ReleaseCapture();
}

void CThumbSheetCtrl::OnLButtonDown(UINT flags, CPoint point) { ButtonDown(flags, point, true); }
void CThumbSheetCtrl::OnRButtonDown(UINT flags, CPoint point) { ButtonDown(flags, point, false); }
void CThumbSheetCtrl::OnLButtonUp(UINT flags, CPoint point) { ButtonUp(flags, point, true); }
void CThumbSheetCtrl::OnRButtonUp(UINT flags, CPoint point) { ButtonUp(flags, point, false); }

void CThumbSheetCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    if (CPIArea* area = HitArea(point)) area->OnLButtonDblClk(flags, point.x, point.y);
}

void CThumbSheetCtrl::OnMouseMove(UINT flags, CPoint point) {
    CPIArea* target = m_pCaptureArea ? m_pCaptureArea : HitArea(point);
    if (target) target->OnMouseMove(flags, point.x, point.y);
}

void CThumbSheetCtrl::OnAreaCommand(UINT id) {
    // The area may have gone since the click; ForgetArea has then cleared the pointer and the
    // command is dropped.
    if (m_pLastClicked) m_pLastClicked->OnCommand(id);
}

// Scrolling.

LRESULT CThumbSheetCtrl::OnVScrollMessage(WPARAM wParam, LPARAM) {
    // The whole track position: the message's word would stop at 65535.
    SCROLLINFO info;
    // info is read only if the bar exists and has filled it; otherwise the position is 0.
    const int track = m_pScrollBar && m_pScrollBar->GetScrollInfo(&info, SIF_TRACKPOS) ? info.nTrackPos : 0;
    ScrollVert(LOWORD(wParam), track);
    return 0;
}

LRESULT CThumbSheetCtrl::OnHScrollMessage(WPARAM wParam, LPARAM) {
    SCROLLINFO info;
    const int track = m_pScrollBar && m_pScrollBar->GetScrollInfo(&info, SIF_TRACKPOS) ? info.nTrackPos : 0;
    ScrollHorz(LOWORD(wParam), track);
    return 0;
}

void CThumbSheetCtrl::PlaceScrollBar(bool vertical, const CRect& client) {
    // A bar's direction is fixed when it is created, so a change of direction needs a new bar.
    if (m_pScrollBar && m_bScrollBarVertical != vertical) {
        m_pScrollBar.reset();
        m_bScrollBarShown = false;
    }
    if (!m_pScrollBar) {
        m_pScrollBar = std::make_unique<CScrollBar>();
        if (!m_pScrollBar->Create(vertical ? SBS_VERT : SBS_HORZ, CRect(), this, kScrollBarId)) {
            // On failure no bar is kept and the shown flag stays false; UpdateScrollBar tests for
            // this after the call.
            m_pScrollBar.reset();
            return;
        }
        m_bScrollBarVertical = vertical;
    }
    if (!m_bScrollBarShown) {
        m_pScrollBar->ShowWindow(SW_SHOW);
        m_bScrollBarShown = true;
    }
    if (vertical) {
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        // The bar lies along the right edge: in a client area 300 wide with a 17 pixel bar it
        // starts at 283.
        m_pScrollBar->SetWindowPos(nullptr, client.Width() - w, 0, w, client.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    } else {
        const int h = GetSystemMetrics(SM_CYHSCROLL);
        m_pScrollBar->SetWindowPos(nullptr, 0, client.Height() - h, client.Width(), h, SWP_NOACTIVATE | SWP_NOZORDER);
    }
}

void CThumbSheetCtrl::UpdateScrollBar() {
    if (!m_hWnd || !m_pRoot) return;
    CRect client;
    GetClientRect(&client);
    const CRect& content = m_pRoot->GetRect();
    const int c = m_bVertical ? client.Height() : client.Width();
    const int e = m_bVertical ? content.Height() : content.Width();
    // Everything fits, so the view returns to the start and the bar is hidden, not destroyed,
    // ready for the next time it is needed.
    if (c >= e) {
        if (m_bScrollBarShown) {
            m_nScrollPos = 0;
            m_pScrollBar->ShowWindow(SW_HIDE);
            m_bScrollBarShown = false;
        }
        return;
    }
    PlaceScrollBar(m_bVertical, client);
    // The content may have shrunk or the window grown since the last scroll. With content 1000 and
    // client 400 the limit is 600, so a position of 750 becomes 600. This is done even when no bar
    // could be made.
    m_nScrollPos = std::clamp(m_nScrollPos, 0, e - c);
    if (!m_pScrollBar) return;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = e;
    info.nPage = static_cast<UINT>(c);
    info.nPos = m_nScrollPos;
    m_pScrollBar->SetScrollInfo(info, TRUE);
}

void CThumbSheetCtrl::ScrollLine(bool forward) { Scroll(m_bVertical, forward ? SB_LINEDOWN : SB_LINEUP, 0); }

// Turns a scroll code into a new position along the given direction. With client 400, content 1000
// and position 350, a line down gives 390 and a page down gives 750, which is cut to 600. The
// position argument matters for the two thumb codes only.
void CThumbSheetCtrl::Scroll(bool vertical, int code, int position) {
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const int c = vertical ? client.Height() : client.Width();
    const int e = vertical ? m_pRoot->GetRect().Height() : m_pRoot->GetRect().Width();
    if (e <= c) return;
    int to = m_nScrollPos;
    switch (code) {
    case SB_LINEUP: to -= c / 10; break;
    case SB_LINEDOWN: to += c / 10; break;
    case SB_PAGEUP: to -= c; break;
    case SB_PAGEDOWN: to += c; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: to = position; break;
    default: break;
    }
    to = std::clamp(to, 0, e - c);
    // Codes that move nothing, such as the end of a scroll, and moves already at the limit stop
    // here without a repaint.
    if (to == m_nScrollPos) return;
    m_nScrollPos = to;
    UpdateScrollBar();
    // Everything but the bar's strip moves.
    if (vertical)
        client.right -= GetSystemMetrics(SM_CXVSCROLL);
    else
        client.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    InvalidateRect(&client, TRUE);
}

void CThumbSheetCtrl::ScrollVert(int code, int position) { Scroll(true, code, position); }
void CThumbSheetCtrl::ScrollHorz(int code, int position) { Scroll(false, code, position); }

// Moves the rectangle from content to client coordinates first: top 500 at scroll position 450
// lands at 50. An empty rectangle has no intersection and so does not count as visible, and
// without a window nothing does.
bool CThumbSheetCtrl::IsRectFullyVisible(const CRect& rect) const {
    CRect shifted = rect;
    if (m_bVertical)
        shifted.OffsetRect(0, -m_nScrollPos);
    else
        shifted.OffsetRect(-m_nScrollPos, 0);
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    CRect common;
    return common.IntersectRect(shifted, client) && common == shifted;
}

bool CThumbSheetCtrl::IsRectBeforeView(const CRect& rect) const {
    return (m_bVertical ? rect.top : rect.left) < m_nScrollPos;
}

// Scrolls just far enough to show the cell of the image's first frame. An empty UID leaves the
// zero rectangle, which is not counted as visible and leads to position 0.
void CThumbSheetCtrl::EnsureVisible(const CString& imageUid) {
    CRect r(0, 0, 0, 0);
    if (!imageUid.IsEmpty()) {
        const CPIImageRec* image = m_pRoot->FindImage(imageUid);
        const CPIFrameRec* frame = image ? image->FindFrame(0) : nullptr;
        CPIArea* cell = frame ? FindCell(m_pRoot, frame) : nullptr;
        // An unknown image, or one whose frame has no cell in the tree, leaves the view where it
        // is.
        if (!cell) return;
        r = cell->GetRect();
    }
    if (IsRectFullyVisible(r)) return;
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    // A cell that starts before the view is aligned to its near edge, any other to its far edge. A
    // cell with bottom 900 in a client height of 400 gives position 500; Scroll clamps results
    // outside the content, such as the negative one for an empty UID at position 0.
    if (IsRectBeforeView(r)) {
        Scroll(m_bVertical, SB_THUMBPOSITION, m_bVertical ? r.top : r.left);
    } else {
        Scroll(m_bVertical, SB_THUMBPOSITION, m_bVertical ? r.bottom - client.Height() : r.right - client.Width());
    }
}
