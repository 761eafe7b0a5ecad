/*
 * Gives the viewport its life as a window and as a leaf of the area tree: creation and teardown,
 * the change of image, pinning, activation, hit tests and the routing of commands. SetImageContext
 * is the hub for content: pinning, clearing and window destruction all go through it, and it sends
 * the hide, show, study and frame notices around the swap. Everything above the viewport is found
 * by climbing from the series area to the desktop, and a viewport outside a tree gets null there
 * and mostly does nothing. The type, the icons and the pinned flag must agree, so UpdateType and
 * UpdateViewportIcons follow each change of them. Create must succeed before messages arrive, and
 * the destructor takes things down in a fixed order.
 */
#include "paneforge/viewing/viewport.h"

#include "basecraft/sysutil.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/menumsgs.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/cinelink.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/sliderctrl.h"
#include "paneforge/viewing/stackview.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewportids.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/annot.h"
#include "pixelvane/cinecmd.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/desktop.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "pixelvane/viewmessages.h"
#include "platform/ui/commctrl.h"
#include "widgetry/bitmapfile.h"
#include "widgetry/monitorsystem.h"

#include <vector>

// The smallest int in both coordinates, a value no real mouse point takes. It is written as a
// subtraction because 2147483648 does not fit an int, so its negation would not be an int
// constant.
const CPoint CUIViewport::POINT_NIL(-2147483647 - 1, -2147483647 - 1);

// MFC takes the first entry that matches, so the ranges must not swallow each other's ids: the
// series-area grids end at 10605, one below the first viewport grid at 10606. WM_VSCROLL is mapped
// as a plain message, so its handler receives the raw parameters. What this map and those of the
// base classes leave unhandled goes on to the desktop in OnCmdMsg.
BEGIN_MESSAGE_MAP(CUIViewport, CVViewport)
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_KILLFOCUS()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_RBUTTONDBLCLK()
ON_WM_MBUTTONDOWN()
ON_WM_MBUTTONUP()
ON_WM_MBUTTONDBLCLK()
ON_WM_DESTROY()
ON_WM_INITMENUPOPUP()
ON_MESSAGE(CUIViewport::WM_TAG_VALUE_PROBE, OnTagValueProbe)
ON_COMMAND_RANGE(CUIViewport::ID_LAYOUT_SERIES_AREAS_FIRST, CUIViewport::ID_LAYOUT_VIEWPORTS_FIRST - 1,
                 OnChangeLayoutSeriesAreas)
ON_COMMAND_RANGE(CUIViewport::ID_LAYOUT_VIEWPORTS_FIRST, CUIViewport::ID_LAYOUT_VIEWPORTS_LAST, OnChangeLayoutViewports)
ON_COMMAND_RANGE(NViewportIds::ZOOM_RELATIVE_FIRST, NViewportIds::ZOOM_RELATIVE_FIRST + 3, OnZoomRelative)
ON_COMMAND_RANGE(NViewportIds::ZOOM_ABSOLUTE_FIRST, NViewportIds::ZOOM_ABSOLUTE_FIRST + 3, OnZoomAbsolute)
ON_COMMAND(NViewportIds::ZOOM_TRUE_SIZE, OnZoomTrueSize)
ON_COMMAND_RANGE(NViewportIds::ZOOM_PRESET_FIRST, NViewportIds::ZOOM_PRESET_LAST, OnZoomPreset)
ON_COMMAND_RANGE(NViewportIds::WL_PRESET_FIRST, NViewportIds::WL_PRESET_LAST, OnChangePreset)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::WL_PRESET_FIRST, NViewportIds::WL_PRESET_LAST, OnUpdatePreset)
ON_COMMAND_RANGE(NViewportIds::WINDOW_FUNCTION_FIRST, NViewportIds::WINDOW_FUNCTION_LAST, OnMenuChangeWindowLevelType)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::WINDOW_FUNCTION_FIRST, NViewportIds::WINDOW_FUNCTION_LAST, OnUpdateWindowType)
ON_UPDATE_COMMAND_UI(NViewportIds::WINDOW_PALETTE_COLOR, OnUpdateWindowTypePaletteColor)
ON_COMMAND(NViewportIds::INVERT, OnInvert)
ON_UPDATE_COMMAND_UI(NViewportIds::INVERT, OnUpdateInvert)
ON_COMMAND(NViewportIds::FLIP_HORZ, OnFlipHorz)
ON_COMMAND(NViewportIds::FLIP_VERT, OnFlipVert)
ON_COMMAND(NViewportIds::ROTATE_LEFT, OnRotateLeft)
ON_COMMAND(NViewportIds::ROTATE_RIGHT, OnRotateRight)
ON_COMMAND(NViewportIds::QUALITY_LINEAR, OnQualityLinear)
ON_COMMAND(NViewportIds::QUALITY_PIXEL, OnQualityPixel)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::QUALITY_LINEAR, NViewportIds::QUALITY_PIXEL, OnUpdateQuality)
ON_COMMAND(NViewportIds::RESET, OnReset)
ON_COMMAND(NViewportIds::UNDO_LAST, OnUndoLastCommand)
ON_COMMAND(NViewportIds::FULL_SCREEN, OnFullScreen)
ON_COMMAND(NViewportIds::MARK_IMAGE, OnMarkImage)
ON_COMMAND(NViewportIds::INFO, OnInfo)
ON_COMMAND(NViewportIds::TAG_CINE_IMAGES, OnTagCineImages)
ON_COMMAND(NViewportIds::COPY, OnCopy)
ON_UPDATE_COMMAND_UI(NViewportIds::COPY, OnUpdateExport)
ON_COMMAND(NViewportIds::PRINT, OnPrint)
ON_UPDATE_COMMAND_UI(NViewportIds::PRINT, OnUpdateExport)
ON_COMMAND(NViewportIds::ANNOT_MARKER, OnCreateAnnotMarker)
ON_COMMAND(NViewportIds::ANNOT_TEXT, OnCreateAnnotText)
ON_COMMAND(NViewportIds::ANNOT_PROBE, OnCreateAnnotProbe)
ON_COMMAND(NViewportIds::ANNOT_DISTANCE, OnCreateAnnotDistance)
ON_COMMAND(NViewportIds::ANNOT_PROFILE, OnCreateAnnotProfile)
ON_COMMAND(NViewportIds::ANNOT_ANGLE, OnCreateAnnotAngle)
ON_COMMAND(NViewportIds::ANNOT_COBB, OnCreateAnnotCOBB)
ON_COMMAND(NViewportIds::ANNOT_ROI_BOX, OnCreateAnnotROIBox)
ON_COMMAND(NViewportIds::ANNOT_ROI_ELLIPSE, OnCreateAnnotROIEllipse)
ON_COMMAND(NViewportIds::ANNOT_ROI_POLYGON, OnCreateAnnotROIPolygon)
ON_COMMAND(NViewportIds::ANNOT_ROI_FREEHAND, OnCreateAnnotROIFreehand)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::ANNOT_TEXT, NViewportIds::ANNOT_PROBE, OnUpdateAnnotations)
ON_UPDATE_COMMAND_UI(NViewportIds::ANNOT_DISTANCE, OnUpdateAnnotations)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::ANNOT_ROI_BOX, NViewportIds::ANNOT_ANGLE, OnUpdateAnnotations)
ON_UPDATE_COMMAND_UI(NViewportIds::ANNOT_COBB, OnUpdateAnnotations)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::ANNOT_MARKER, NViewportIds::ANNOT_PROFILE, OnUpdateAnnotations)
ON_COMMAND_RANGE(NViewportIds::ANNOT_TEXT_PREDEFINED_FIRST, NViewportIds::ANNOT_TEXT_PREDEFINED_LAST, OnAnnotTextPredefined)
ON_COMMAND(NViewportIds::MASK_BOX, OnCreateMaskBox)
ON_COMMAND(NViewportIds::MASK_ELLIPSE, OnCreateMaskEllipse)
ON_COMMAND(NViewportIds::MASK_POLYGON, OnCreateMaskPolygon)
ON_COMMAND(NViewportIds::MASK_FREEHAND, OnCreateMaskFreehand)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::MASK_BOX, NViewportIds::MASK_POLYGON, OnUpdateMasks)
ON_COMMAND(NViewportIds::WINDOW_ROI, OnWindowROI)
ON_COMMAND(NViewportIds::MASK_TYPE_SHUTTER, OnMaskTypeShutter)
ON_COMMAND(NViewportIds::MASK_TYPE_INV_WINDOW, OnMaskTypeInvWindowROI)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::MASK_TYPE_SHUTTER, NViewportIds::MASK_TYPE_INV_WINDOW, OnUpdateMaskType)
ON_COMMAND(NViewportIds::MASK_STATE_NONE, OnMaskStateNone)
ON_COMMAND(NViewportIds::MASK_STATE_NONE + 1, OnMaskStateShow)
ON_COMMAND(NViewportIds::MASK_STATE_ACTIVATE, OnMaskStateActivate)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::MASK_STATE_NONE, NViewportIds::MASK_STATE_ACTIVATE, OnUpdateMaskState)
ON_COMMAND(NViewportIds::ANNOT_LEVEL_NONE, OnAnnotLevelNone)
ON_COMMAND(NViewportIds::ANNOT_LEVEL_NONE + 1, OnAnnotLevelBasic)
ON_COMMAND(NViewportIds::ANNOT_LEVEL_FULL, OnAnnotLevelFull)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::ANNOT_LEVEL_NONE, NViewportIds::ANNOT_LEVEL_FULL, OnUpdateAnnotLevel)
ON_COMMAND(NViewportIds::ANNOT_IMAGE, OnAnnotImage)
ON_UPDATE_COMMAND_UI(NViewportIds::ANNOT_IMAGE, OnUpdateAnnotImage)
ON_COMMAND(NViewportIds::ANNOT_SHOW_OVERLAYS, OnAnnotShowOverlays)
ON_UPDATE_COMMAND_UI(NViewportIds::ANNOT_SHOW_OVERLAYS, OnUpdateAnnotShowOverlays)
ON_COMMAND(NViewportIds::ANNOT_SHOW_LABELS, OnAnnotShowLabels)
ON_UPDATE_COMMAND_UI(NViewportIds::ANNOT_SHOW_LABELS, OnUpdateAnnotShowLabels)
ON_COMMAND(NViewportIds::ANNOT_SHOW_USER_INFO, OnAnnotShowUserInfo)
ON_UPDATE_COMMAND_UI(NViewportIds::ANNOT_SHOW_USER_INFO, OnUpdateAnnotShowUserInfo)
ON_COMMAND(NViewportIds::ANNOT_SHOW_CALIPER, OnAnnotShowCaliper)
ON_COMMAND(NViewportIds::CALIBRATE, OnCalibrate)
ON_UPDATE_COMMAND_UI(NViewportIds::CALIBRATE, OnUpdateCalibrate)
ON_COMMAND(NViewportIds::ANNOT_SHOW_INFO, OnAnnotShowInfo)
ON_COMMAND(NViewportIds::ANNOT_EDIT_TEXT, OnAnnotEditText)
ON_COMMAND(NViewportIds::ANNOT_DELETE, OnAnnotDelete)
ON_COMMAND(NViewportIds::ANNOT_CUT, OnAnnotCut)
ON_COMMAND(NViewportIds::ANNOT_COPY, OnAnnotCopy)
ON_COMMAND_RANGE(NViewportIds::ANNOT_LINE_STYLE_FIRST, NViewportIds::ANNOT_LINE_STYLE_LAST, OnAnnotLineStyle)
ON_COMMAND(NViewportIds::ANNOT_FONT, OnAnnotFont)
ON_COMMAND(NViewportIds::ANNOT_KEEP_FOR_ALL, OnAnnotKeepForAll)
ON_COMMAND(NViewportIds::ANNOT_KEEP_FOR_SAME_TYPE, OnAnnotKeepForSameType)
ON_COMMAND(NViewportIds::ANNOT_CUT_ALL, OnAnnotCutAll)
ON_COMMAND(NViewportIds::ANNOT_COPY_ALL, OnAnnotCopyAll)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::ANNOT_CUT_ALL, NViewportIds::ANNOT_COPY_ALL, OnUpdateAnnotCutAll)
ON_COMMAND(NViewportIds::PASTE, OnPaste)
ON_COMMAND(NViewportIds::PASTE_SERIES, OnPasteToAllImagesInSeries)
ON_COMMAND(NViewportIds::PASTE_STUDY, OnPasteToAllImagesInStudy)
ON_UPDATE_COMMAND_UI_RANGE(NViewportIds::PASTE, NViewportIds::PASTE_STUDY, OnUpdatePaste)
ON_MESSAGE(WM_CINE_DISPLAY_NEXT_FRAME, OnDisplayNextFrame)
ON_MESSAGE(WM_VSCROLL, OnVScrollMessage)
END_MESSAGE_MAP()

CUIViewport::CUIViewport() = default;

// The steps depend on each other. The parts of a derived viewport are already gone here, so
// virtual calls made during the teardown end in this class's versions.
CUIViewport::~CUIViewport() {
    // An area tree deletes its viewports before the windows that hold
    // them: the window goes here, while OnDestroy still reaches this class
    // and the viewing-area window forgets a full-screen viewport.
    // A link that holds this viewport ends with it.
    CVCineLink::OnViewportDestroyed(this);
    // The cine first: it stops its timing and gives its stacks back.
    m_cineController.reset();
    m_slider.reset();
    // The handle is null when the window was never made or has already been destroyed; OnDestroy
    // then must not be provoked a second time.
    if (m_hWnd) DestroyWindow();
    // Calls the base version on purpose: it drops a context that is still held, as in a viewport
    // that never had a window, without sending notices about an object half taken down.
    CVViewportT<CWnd>::SetImageContext(nullptr);
    // Undoes the attachment made in Create, so that no cine message is delivered to a deleted
    // viewport.
    CVMsgCineContext::DetachObserver(this);
    m_stateAnnot = nullptr;
}

namespace {

// The viewport icons: bitmap 10014, three icons 30 pixels wide on the mask
// colour; icon 1 marks a pinned viewport, icon 2 a key image.
constexpr UINT kIconBitmap = 10014;
// With this width the strip splits by position: icon 1 covers the pixel columns 30 to 59 and icon
// 2 the columns 60 to 89.
constexpr int kIconWidth = 30;
constexpr COLORREF kIconMask = RGB(0, 128, 128);
constexpr int kIconPinned = 1;
constexpr int kIconKeyImage = 2;

// One list shared by all viewports of the process. As a local static it is constructed at the
// first call and does not depend on the order in which global objects are set up.
CImageList& ViewportIcons() {
    static CImageList icons;
    return icons;
}

// Made once, by the first viewport created; empty when the bitmap is missing.
void LoadViewportIcons() {
    CImageList& icons = ViewportIcons();
    // A list without a handle has not been made yet. After a failed load the handle stays null, so
    // the next viewport created tries again.
    if (icons.GetSafeHandle()) return;
    CBitmapFromFile strip;
    if (!strip.LoadResource(kIconBitmap)) return;
    // The 3 only reserves room, the list starts empty. Add then cuts the strip into icons of the
    // list's width and turns the mask colour transparent.
    if (icons.Create(kIconWidth, strip.GetSize().cy, ILC_COLOR32 | ILC_MASK, 3, 0)) icons.Add(&strip, kIconMask);
}

} // namespace

// Returns 1 for success and 0 for failure. WS_CLIPCHILDREN keeps the viewport's painting off its
// child windows.
int CUIViewport::Create(const CRect& rect, CWnd* parent) {
    LoadViewportIcons();
    if (!CWnd::Create(WC_WND, L"Viewport", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, rect, parent, 100))
        return 0;
    // Attached only once the window exists, so a failed creation leaves no observer behind.
    CVMsgCineContext::AttachObserver(this);
    // Input waits for the first paint, so a click never lands on a
    // viewport that has not shown anything yet.
    EnableWindow(FALSE);
    return 1;
}

// ---- content ----------------------------------------------------------------------

void CUIViewport::SetImageContext(CVImageContext* context) {
    // Holds the old context through the whole change: the base class may drop the last other
    // reference, and the old image is still read after the swap.
    ref_ptr<CVImageContext> old(GetImageContext());
    // The same context again, or null on an empty viewport, sends no notices. The icons are still
    // renewed, since the key-image state may have changed meanwhile.
    if (context == old.get()) {
        CVViewportT<CWnd>::SetImageContext(context);
        UpdateViewportIcons();
        return;
    }
    CDStudy* oldStudy = old ? old->GetStudy() : nullptr;
    // Must come before the swap, because the notice names whatever context the viewport holds at
    // that moment. For the same reason the matching show notice comes after it.
    NotifyShowActivateImage(false);
    CVViewportT<CWnd>::SetImageContext(context);
    UpdateType();
    CDImage* oldImage = old ? old->GetImage() : nullptr;
    CDImage* newImage = context ? context->GetImage() : nullptr;
    // Images are compared, not contexts: another context on the same image, such as a pinned copy
    // or a further frame, does not count as a newly loaded image.
    if (oldImage != newImage) {
        UpdateType();
        OnNewImageLoaded();
    }
    Refresh();
    NotifyShowActivateImage(true);
    CDStudy* newStudy = context ? context->GetStudy() : nullptr;
    // Sent also when a study goes away: clearing a viewport that showed one reports null as the
    // new study.
    if (newStudy != oldStudy) (new CMsgNewStudy(this, newStudy, oldStudy))->Send();
    if (IsActive()) (new CVMsgActiveViewingContext(GetImageContext()))->Send();
    if (context) OnSelectedFrame(context->GetImage(), context->GetFrameIndex());
}

// The viewing area may refuse the frame. Without a viewing area there is nobody to refuse, so the
// answer is true.
bool CUIViewport::OnSelectFrame(const CDImage* image, int frame) {
    CUIViewingArea* area = GetViewingArea();
    return !area || area->OnSelectFrame(this, image, frame);
}

void CUIViewport::OnSelectedFrame(const CDImage* image, int frame) {
    if (CUIViewingArea* area = GetViewingArea()) area->OnSelectedFrame(this, image, frame);
}

// Compares with the context still shown, so it has to be called before that context is replaced;
// afterwards both studies are the same and nothing is sent.
void CUIViewport::SendMsgNewStudy(CVImageContext* context) {
    CDStudy* shown = GetImageContext() ? GetImageContext()->GetStudy() : nullptr;
    CDStudy* next = context ? context->GetStudy() : nullptr;
    if (next != shown) (new CMsgNewStudy(this, next, shown))->Send();
}

void CUIViewport::NotifyShowActivateImage(bool show) {
    CUIViewingMgr* manager = GetViewingMgr();
    // The reference keeps the context alive while the manager's notices run, even if one of them
    // makes the viewport change its image.
    ref_ptr<CVImageContext> context(GetImageContext());
    if (!manager || !context) return;
    manager->NotifyShowImage(context, show);
    if (IsActive()) manager->NotifyActivateImage(context, show);
}

void CUIViewport::DisplayImageContext(CVImageContext* context) { SetImageContext(context); }

// Unpinning a pinned viewport already empties it, and the second call then finds nothing to
// change. For an unpinned one SetPin returns at once and the second call does the work.
void CUIViewport::Clear() {
    SetPin(false);
    SetImageContext(nullptr);
}

bool CUIViewport::SetPin(bool pin) {
    if (pin == m_pinned) return true;
    // Set before the context changes, because SetImageContext derives the type and the icons from
    // this flag.
    m_pinned = pin;
    if (!pin) {
        // Unpinning does not go back to the stack's image: the private copy is dropped and the
        // viewport stays empty until it is given a new context.
        SetImageContext(nullptr);
    } else if (CVImageContext* context = GetImageContext()) {
        // A copy of its own, so that the image and its settings stay when the
        // stack it came from moves on.
        ref_ptr<CVImageContext> copy = context->CreateCopy(true);
        SetImageContext(copy.get());
    }
    // Needed for a viewport pinned while empty: no context is set then, so nothing else would turn
    // its type into typePinned.
    UpdateType();
    UpdateViewportIcons();
    return true;
}

// The order of the tests is the precedence: cine before pinned before image. A pinned viewport
// that plays a cine is typeCine and becomes typePinned again at the first call after the
// controller is gone. m_type is derived, so a change to any of the three inputs needs a call here.
void CUIViewport::UpdateType() {
    if (m_cineController)
        m_type = typeCine;
    else if (m_pinned)
        m_type = typePinned;
    else
        m_type = GetImageContext() ? typeImage : typeEmpty;
}

// The update message goes last, so its observers find the type, the zoom and the icons already
// brought up to date.
void CUIViewport::Refresh() {
    if (CVDesktop* desktop = GetDesktop()) desktop->InvalidateAnnots();
    UpdateType();
    ClipZoomFactor();
    UpdateViewportIcons();
    SendMsgViewportUpdated();
}

void CUIViewport::SendMsgViewportUpdated() {
    // Asks for observers first, to spare making a message nobody receives.
    if (CUIMsgViewportUpdated::HasObservers()) (new CUIMsgViewportUpdated(this))->Send();
}

void CUIViewport::UpdateViewportIcons() {
    CVImageContext* context = GetImageContext();
    CDImage* image = context ? context->GetImage() : nullptr;
    CUIViewingMgr* manager = GetViewingMgr();
    CVSurface* surface = GetSurface();
    // Leaves the surface untouched when one of these is missing. The pin icon therefore also
    // depends on key-image marking being switched on.
    if (!m_keyImageMarking || !image || !manager || !surface) return;
    std::vector<int> shown;
    const CDKeyNote* note = image->GetStudy() ? manager->GetActiveKeyNote(image->GetStudy()) : nullptr;
    // The key note is asked for this very frame: in a multi-frame image with only frame 5
    // referenced, the other frames get no key icon.
    if (note && note->IsFrameReferenced(image, context->GetFrameIndex())) shown.push_back(kIconKeyImage);
    if (m_pinned) shown.push_back(kIconPinned);
    // Handed over even when the list is empty, so that the surface does not keep the icons of the
    // frame shown before.
    surface->SetViewportIcons(&ViewportIcons(), shown);
}

CDStudy* CUIViewport::GetStudy() {
    if (CVImageContext* context = GetImageContext()) {
        if (CDStudy* study = context->GetStudy()) return study;
    }
    return nullptr;
}

CString CUIViewport::GetAnnotTextPredefined(int id) const {
    (void)id;
    return CString();
}

// ---- where it lives -----------------------------------------------------------------

CCtlMonitor* CUIViewport::GetMonitor() const {
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    // A viewport without a window has no position on the screen, so monitor 0 stands in. The
    // monitor belongs to the monitor system, not to the caller.
    if (m_hWnd) return &system->GetMonitorForWindow(this);
    return &system->GetMonitor(0);
}

void CUIViewport::SetSeriesArea(CUISeriesArea* area) { SetUntypedAreaParent(area); }

// The cast is unchecked. It holds as long as the parent is set through SetSeriesArea and never to
// another kind of area.
CUISeriesArea* CUIViewport::GetSeriesArea() const { return static_cast<CUISeriesArea*>(GetUntypedAreaParent()); }

// First link of the climb to the desktop. Each getter passes null on, so callers must expect null
// for a viewport that is not, or no longer, in a tree.
CUIViewingSubArea* CUIViewport::GetViewingSubArea() const {
    CUISeriesArea* area = GetSeriesArea();
    return area ? area->GetViewingSubArea() : nullptr;
}

CUIViewingArea* CUIViewport::GetViewingArea() const {
    CUIViewingSubArea* subArea = GetViewingSubArea();
    return subArea ? subArea->GetViewingArea() : nullptr;
}

CUIDeskTop* CUIViewport::GetUIDeskTop() const {
    CUIViewingArea* area = GetViewingArea();
    return area ? area->GetDeskTop() : nullptr;
}

IStackView* CUIViewport::GetStackView() const {
    // While a cine exists its controller takes the place of the series area's stack view. The
    // pointer is borrowed and ends with the controller, so do not keep it across a change of cine.
    if (m_cineController) return m_cineController.get();
    CUISeriesArea* area = GetSeriesArea();
    return area ? area->GetStackView() : nullptr;
}

// Returns a counted reference, so the caller may go on using the stack after the view has moved to
// another one.
ref_ptr<CUIContextStack> CUIViewport::GetContextStack() {
    IStackView* view = GetStackView();
    return ref_ptr<CUIContextStack>(view ? view->GetContextStack() : nullptr);
}

// ---- area node --------------------------------------------------------------------

void CUIViewport::Activate(bool active) {
    // Ordinary activation ends a multi-selection. ActivateNoSelect calls the base version directly
    // to leave the selection as it is.
    CUIAreaBase::Activate(active);
    if (active) DeselectAllViewports();
}

void CUIViewport::ActivateNoSelect() {
    SetFocus();
    CUIAreaBase::Activate(true);
}

void CUIViewport::OnActivate(bool active) {
    // A gesture belongs to the active viewport, so a drag or a waiting annotation is given up when
    // the activation moves away.
    if (!active) ResetState();
    if (CUIViewingMgr* manager = GetViewingMgr()) manager->NotifyActivateImage(ref_ptr<CVImageContext>(GetImageContext()), active);
    RedrawFrame();
}

void CUIViewport::SendActivationNotification() { (new CVMsgActiveViewingContext(GetImageContext()))->Send(); }

void CUIViewport::GetViewports(RG<CUIViewport*>* out, bool selectedOnly) {
    // As a leaf it can only add itself. With selectedOnly the selection flag alone counts: an
    // active viewport that is not selected is left out.
    if (!selectedOnly || m_selected) out->Add(this);
}

CUIViewport* CUIViewport::GetActiveViewport() const { return IsActive() ? const_cast<CUIViewport*>(this) : nullptr; }

bool CUIViewport::SelectFirstViewport() {
    Activate(true);
    return true;
}

CUIViewport* CUIViewport::GetViewport(CPoint screen) const {
    if (!m_hWnd) return nullptr;
    CRect window;
    GetWindowRect(&window);
    // The whole window counts, frame included. PtInRect leaves out the right and bottom edges, so
    // of two windows that meet at x = 300 only the right one takes that point.
    if (!window.PtInRect(screen)) return nullptr;
    if (CUIViewingArea* area = GetViewingArea()) {
        CUIViewingAreaWnd* wnd = area->GetViewingAreaWndForChild(const_cast<CUIViewport*>(this));
        // The viewports behind a full-screen one keep their rectangles and would still match, so
        // only the full-screen viewport may answer then.
        if (wnd && wnd->IsFullScreenModeActive())
            return wnd->GetFullScreenViewport() == this ? const_cast<CUIViewport*>(this) : nullptr;
    }
    return const_cast<CUIViewport*>(this);
}

void CUIViewport::Select(bool select) {
    // Lets callers select or deselect whole groups without repainting the frames that stay the
    // same.
    if (select == m_selected) return;
    m_selected = select;
    if (select) {
        if (CVDesktop* desktop = CVDesktop::Get()) desktop->InvalidateAnnots();
    }
    RedrawFrame();
}

CUIViewport* CUIViewport::GetDeskTopActiveViewport() const {
    CUIDeskTop* desktop = GetUIDeskTop();
    return desktop ? desktop->GetActiveViewport() : nullptr;
}

void CUIViewport::DeselectAllViewports() {
    if (CUIDeskTop* desktop = GetUIDeskTop()) desktop->DeselectAllViewports();
}

CUIViewport* CUIViewport::GetViewportFromPoint(CPoint client) const {
    if (!m_hWnd) return nullptr;
    // Goes through screen coordinates because each viewport has its own client origin. The point
    // may lie outside this window, so the result can be a neighbour, or null when nothing is hit.
    CPoint screen = client;
    ClientToScreen(&screen);
    if (CUIDeskTop* desktop = GetUIDeskTop()) return desktop->GetViewport(screen);
    return GetViewport(screen);
}

// Tests the client area only, unlike GetViewport: a point on the frame is not inside here.
bool CUIViewport::IsPointInViewport(CPoint client) const {
    CRect rect;
    GetClientRect(&rect);
    return rect.PtInRect(client) != FALSE;
}

int CUIViewport::ProcessMouseClick(UINT flags, bool doubleClick, CUIViewport* previous) {
    CUIDeskTop* desktop = GetUIDeskTop();
    return desktop ? static_cast<int>(desktop->ProcessMouseClick(this, flags, doubleClick, previous)) : 0;
}

// ---- commands -----------------------------------------------------------------------

bool CUIViewport::ProcessScopedCommand(std::unique_ptr<CUIViewContextCmdBase> command) {
    // The command is taken over in any case: when it cannot be passed on it is destroyed on
    // return, and false is the only sign of that.
    if (!command) return false;
    CUIViewingMgr* manager = GetViewingMgr();
    if (!manager) return false;
    return manager->ProcessScopedCommandImpl(std::move(command), this, GetScope());
}

bool CUIViewport::StoreCommand(std::unique_ptr<CUIViewCmdBase> command) {
    if (!command) return false;
    CUIViewingArea* area = GetViewingArea();
    if (!area) return false;
    return area->StoreCommand(std::move(command));
}

void CUIViewport::Execute(std::unique_ptr<CUIViewContextCmdBase> command) {
    // Only a still image takes commands. While a cine runs the static context is null and the
    // command is dropped without a message.
    CVImageContext* context = GetStaticContext();
    if (!command || !context) return;
    // Binding comes first, since the command is moved away in the next step and must know its
    // image by then.
    command->Bind(context);
    StoreCommand(std::move(command));
}

BOOL CUIViewport::OnExternCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    // Skips the desktop step of OnCmdMsg, so a desktop that offers a command to its viewport does
    // not get it straight back. The map is found through a virtual call, so a derived viewport's
    // entries count too.
    return CCmdTarget::OnCmdMsg(id, code, extra, info);
}

BOOL CUIViewport::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    if (CVViewport::OnCmdMsg(id, code, extra, info)) return TRUE;
    CUIDeskTop* desktop = GetUIDeskTop();
    // All arguments are passed on unchanged, so the queries that enable menu items take the same
    // way as the commands. An item nobody answers for stays unavailable.
    return desktop && desktop->OnViewportCmdMsg(id, code, extra, info);
}

// ---- window messages ----------------------------------------------------------------

void CUIViewport::OnSize(UINT type, int cx, int cy) {
    // The point stored for a running gesture refers to the old size, so the gesture ends before
    // the layout changes.
    ResetState();
    CVViewportT<CWnd>::OnSize(type, cx, cy);
    // Built again at the next paint, at the new size.
    ClearSurfaces();
    (new CMsgSizeViewport)->Send();
}

void CUIViewport::OnKillFocus(CWnd* newWnd) {
    (void)newWnd;
    // Without the focus the button release may never arrive here, which would leave a drag
    // hanging.
    ResetState();
}

void CUIViewport::OnDestroy() {
    CWnd::OnDestroy();
    // Done while the viewport still hangs in the area tree, so the manager gets its hide notice
    // and the observers learn that the study is gone.
    SetImageContext(nullptr);
    if (CUIViewingArea* area = GetViewingArea()) {
        if (CUIViewingAreaWnd* wnd = area->GetViewingAreaWndForChild(this)) wnd->OnDestroyViewport(this);
    }
}

LRESULT CUIViewport::OnTagValueProbe(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    CVImageContext* context = GetImageContext();
    CDImage* image = context ? context->GetImage() : nullptr;
    // The result tells the cases apart: -1 for no image, -2 for a tag the image lacks, otherwise
    // the length of the value, where 0 means present but empty.
    if (!image) return -1;
    const NDcm::CTag tag(static_cast<unsigned int>(lParam));
    if (!image->FindValue(tag)) return -2;
    CString value = image->GetString(tag);
    // Caps the text and with it the result: a value of 300 characters is passed on as its first
    // 255, and 255 is returned.
    if (value.GetLength() > 255) value = value.Left(255);
    NGUtil::TimerEvent(value);
    return value.GetLength();
}
