// The magnifying glass's picture: following the viewport under the glass,
// zooming or outlining what it shows, and the mouse inside the glass.
#include "paneforge/viewing/mgviewport.h"

#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/uimessages.h"
#include "paneforge/viewing/magglass.h"
#include "paneforge/viewing/viewcursors.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// The locator's identity: a rectangle with its own cursor, editable.
const NVAnnot::INFO kLocatorInfo{NVAnnot::TYPE_RECTANGLE, 127, true, false};
// A right-button travel of at most this many pixels is a click.
constexpr int kRightClickSlack = 3;
} // namespace

CMGViewport::CLocator::CLocator() : CAnnotROIBox(kLocatorInfo, NVAnnot::ROI_LOCATOR) {}

BEGIN_MESSAGE_MAP(CMGViewport, CVViewport)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_COMMAND(kCmdInvert, OnInvert)
ON_UPDATE_COMMAND_UI(kCmdInvert, OnUpdateInvert)
ON_COMMAND(kCmdShowAnnots, OnShowAnnots)
ON_UPDATE_COMMAND_UI(kCmdShowAnnots, OnUpdateShowAnnots)
ON_WM_INITMENUPOPUP()
ON_COMMAND_RANGE(NUIMenuUtils::kFirstPresetId, NUIMenuUtils::kPresetPlaceholderId - 1, OnChangePreset)
ON_UPDATE_COMMAND_UI_RANGE(NUIMenuUtils::kFirstPresetId, NUIMenuUtils::kPresetPlaceholderId - 1, OnUpdatePreset)
END_MESSAGE_MAP()

CMGViewport::CMGViewport(CUIMagGlass* glass, CUIViewingArea* area, bool aerial)
    : m_glass(glass), m_area(area), m_aerial(aerial), m_followWindowLevel(!aerial) {
    // Only the aerial view has a locator. Elsewhere a null m_locator means magnifier mode, as in
    // OnLButtonDown and GetLocatorRect.
    if (aerial) m_locator = ref_ptr<CLocator>(new CLocator);
    CUIMsgViewportUpdated::AttachObserver(this);
    CUIMsgUpdateMagGlass::AttachObserver(this);
}

CMGViewport::~CMGViewport() {
    CUIMsgViewportUpdated::DetachObserver(this);
    CUIMsgUpdateMagGlass::DetachObserver(this);
    DetachLocator();
}

// The locator leaves the shown copy before the copy may go.
void CMGViewport::DetachLocator() {
    if (!m_locator) return;
    if (CVImageContext* shown = GetImageContext()) shown->RemoveImageAnnot(ref_ptr<CVAnnot>(m_locator.get()));
    m_locator->SetImageContext(nullptr);
}

BOOL CMGViewport::Create(const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_WND, L"MagGlass", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

CRect CMGViewport::GetDisplayRect() const {
    CRect rect;
    GetClientRect(&rect);
    return rect;
}

std::unique_ptr<CVSurface> CMGViewport::CreateSurfaceX(bool onScreen, bool colour, CSize size) {
    std::unique_ptr<CVSurface> surface = CVViewport::CreateSurfaceX(onScreen, colour, size);
    // Set on each surface as it is made, so a surface created later, in another size or colour
    // mode, follows the same rule.
    if (surface) surface->SetShowPermanentAnnot(false);
    return surface;
}

void CMGViewport::OnNotify(const CUIMsgViewportUpdated& message) {
    if (!m_hWnd) return;
    // A message without a viewport counts for all of them. The others matter only when they name
    // the viewport under the glass.
    if (!message.GetViewport() || message.GetViewport() == GetSourceViewport()) RefreshView();
}

void CMGViewport::OnNotify(const CUIMsgUpdateMagGlass&) {
    if (m_hWnd) RefreshView();
}

CUIViewport* CMGViewport::GetSourceViewport() const {
    if (!m_hWnd || !m_area) return nullptr;
    CRect client;
    GetClientRect(&client);
    // The middle of the picture, not the mouse, picks the viewport. It is looked up afresh on each
    // call, so the answer changes as the glass moves.
    CPoint centre = client.CenterPoint();
    ClientToScreen(&centre);
    return m_area->GetViewport(centre);
}

void CMGViewport::RefreshView() {
    // A window of no size has no picture to show a copy on.
    CUIViewport* viewport = GetDisplayRect().IsRectEmpty() ? nullptr : GetSourceViewport();
    // Adopt comes before Place, which positions the copy that Adopt installs. With no viewport
    // below, null drops the copy and the glass goes empty.
    Adopt(viewport ? viewport->GetStaticContext() : nullptr);
    // Placing needs the transform of the source's surface; until there is one, the copy keeps its
    // present position and zoom.
    if (viewport && m_source && viewport->GetSurface()) Place(viewport);
    if (m_hWnd) Invalidate(FALSE);
}

void CMGViewport::Adopt(CVImageContext* source) {
    if (!source) {
        DetachLocator();
        m_source = ref_ptr<CVImageContext>();
        SetImageContext(nullptr);
        return;
    }
    // A new copy is made only when the source context changes. Moving about over one image keeps
    // the copy, and with it a window level set inside the glass.
    if (!GetImageContext() || source != m_source.get()) {
        DetachLocator();
        m_source = ref_ptr<CVImageContext>(source);
        ref_ptr<CVImageContext> copy = source->CreateCopy(!m_aerial);
        copy->SetAnnotLevel(ANNOT_LEVEL_NONE);
        copy->SetShowAnnotLabels(false);
        copy->SetShowAnnotUserInfo(false);
        copy->SetShowCaliper(false, ANNOT_LEVEL_BASIC);
        copy->SetShowCaliper(false, ANNOT_LEVEL_FULL);
        copy->SetCutlinesShow(CUTLINES_NONE);
        copy->SetShowImageAnnots(m_showAnnots);
        // The locator is itself an image annotation, so in aerial mode image annotations stay on
        // whatever m_showAnnots says.
        if (m_locator) {
            copy->AddImageAnnot(m_locator.get());
            copy->SetShowImageAnnots(true);
        }
        SetImageContext(copy.get());
    }
    // Runs for a kept copy too, so that changes made in the source since the last refresh reach
    // the glass.
    CopyViewState();
}

void CMGViewport::CopyViewState() {
    CVImageContext* shown = GetImageContext();
    if (!shown || !m_source) return;
    // The glass's inversion is relative to the source: an inverted source with m_invert set shows
    // as not inverted.
    shown->SetInverted(m_source->GetInverted() != m_invert);
    shown->SetQuality(m_source->GetQuality());
    shown->SetOrient(m_source->GetOrient());
    shown->SetShutterState(m_source->GetShutterState());
    // Once the user has chosen a level in the glass this is skipped, or the next refresh would
    // overwrite the choice.
    if (m_followWindowLevel) shown->SetWindowLevel(m_source->GetWindowLevel(true));
}

// The source's surface says where its picture lies on the screen and at which scale.
void CMGViewport::Place(CUIViewport* viewport) {
    CVSurface* surface = viewport->GetSurface();
    const CVTransform& transform = surface->GetTransform();
    if (m_aerial) {
        // The aerial picture itself stays unpanned at relative zoom 1.0; the locator moves over it
        // instead.
        SetImageOffset(NVTransform::CSizeImg{0, 0});
        SetZoom(CVZoom(CVZoom::RELATIVE, 1.0));
        const CSize dib = surface->GetSizeDIB();
        // The last pixel, not the size: a surface of 512 by 400 has its far corner at (511, 399).
        const double right = dib.cx - 1, bottom = dib.cy - 1;
        const NVTransform::CPointScr corners[4] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
        // Corners run round the rectangle from the top left, so 0 and 2 are opposite;
        // PanSourceToLocator takes its centre from these two.
        for (int i = 0; i < 4; ++i) m_locator->SetImagePosition(i, transform.ToImage(corners[i]));
        return;
    }
    CRect client;
    GetClientRect(&client);
    CPoint centre = client.CenterPoint();
    ClientToScreen(&centre);
    // The transform works in the source viewport's client coordinates, so the glass's centre goes
    // there by way of the screen.
    viewport->ScreenToClient(&centre);
    const NVTransform::CPointImg image =
        transform.ToImage(NVTransform::CPointScr{static_cast<double>(centre.x), static_cast<double>(centre.y)});
    SetPannedImageCenter(image);
    const NVTransform::CScale& scale = transform.GetScale();
    // The absolute values drop the scale's sign, and the smaller axis counts: scales of -0.5 and
    // 0.5 with m_zoom 2.0 give an absolute zoom of 1.0.
    SetZoom(CVZoom(CVZoom::ABSOLUTE, m_zoom * std::min(std::fabs(scale.x), std::fabs(scale.y))));
}

void CMGViewport::SetZoomFactor(double factor) {
    m_zoom = factor;
    RefreshView();
}

CRect CMGViewport::GetLocatorRect() const {
    // Without a surface there are no screen positions. The empty rectangle contains no point, so a
    // click then never starts a locator drag.
    if (!m_locator || !m_locator->GetSurface()) return CRect();
    CRect rect(m_locator->GetScreenPosition(0, false), CSize(0, 0));
    // The source may be turned or mirrored, so no corner is sure to be the top left on screen; the
    // bounds are taken over all four.
    for (int i = 1; i < 4; ++i) {
        const CPoint p = m_locator->GetScreenPosition(i, false);
        rect.left = std::min(rect.left, p.x);
        rect.top = std::min(rect.top, p.y);
        rect.right = std::max(rect.right, p.x);
        rect.bottom = std::max(rect.bottom, p.y);
    }
    return rect;
}

void CMGViewport::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawDIB(&dc, client);
}

void CMGViewport::OnSize(UINT type, int cx, int cy) {
    CVViewport::OnSize(type, cx, cy);
    RefreshView();
}

void CMGViewport::OnDestroy() {
    // The window may go in the middle of a drag, while it still holds the mouse.
    if (GetCapture() == this) ReleaseCapture();
    CWnd::OnDestroy();
}

void CMGViewport::SetMode(EMode mode, CPoint screen) {
    m_mode = mode;
    // Kept in screen coordinates: during a drag of the glass the client area travels with the
    // mouse, and client points would show no movement. Each call moves this point on, so the next
    // delta covers one step only.
    m_last = screen;
    switch (mode) {
    case modeWindowing:
        ::SetCursor(NUIViewCursors::Load(NUIViewCursors::IDC_WINDOWLEVEL));
        SetCapture();
        break;
    case modeDragGlass:
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
        SetCapture();
        break;
    case modeDragLocator: ::SetCursor(LoadCursor(nullptr, IDC_SIZEALL)); break;
    default:
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
        if (GetCapture() == this) ReleaseCapture();
        break;
    }
}

void CMGViewport::OnLButtonDown(UINT, CPoint point) {
    if (m_mode != modeIdle || !m_locator) return;
    // Only a press on the locator starts something here. A drag of the glass begins in
    // OnMouseMove, once the mouse moves with the left button down.
    if (GetLocatorRect().PtInRect(point)) {
        ClientToScreen(&point);
        SetMode(modeDragLocator, point);
    }
}

void CMGViewport::OnMouseMove(UINT flags, CPoint point) {
    ClientToScreen(&point);
    const CSize delta(point.x - m_last.x, point.y - m_last.y);
    if (m_mode == modeDragLocator) {
        // The travel is in screen pixels and the locator lies in image coordinates, so it is
        // converted first.
        m_locator->MoveAll(m_locator->ToImage(delta));
        if (CVImageContext* shown = GetImageContext()) shown->InvalidateSurface();
        Invalidate(FALSE);
        SetMode(modeDragLocator, point);
        return;
    }
    // Tested before the mode, so the left button takes over from a pending right click or from
    // windowing.
    if (flags & MK_LBUTTON) {
        // The new point is stored before the window moves. A mouse move that the shift itself
        // causes then has the same screen point and a delta of zero.
        SetMode(modeDragGlass, point);
        if (m_glass) m_glass->OffsetWindow(delta);
        return;
    }
    switch (m_mode) {
    case modeRightDown:
        // Returns without SetMode, so m_last stays at the press point and small steps add up: 2
        // and then 2 more pixels make 4, which starts windowing.
        if (std::abs(delta.cx) <= kRightClickSlack && std::abs(delta.cy) <= kRightClickSlack) return;
        SetMode(modeWindowing, point);
        return;
    case modeWindowing:
        if (CVImageContext* shown = GetImageContext()) {
            const CDWindowLevel level = GetNewWindowLevel(shown, delta.cx, delta.cy);
            if (level.IsValid()) shown->SetWindowLevel(level);
            // From now on CopyViewState leaves the level alone.
            m_followWindowLevel = false;
            Invalidate(FALSE);
        }
        SetMode(modeWindowing, point);
        return;
    // Idle moves keep m_last current, so the first delta of a later drag is not measured from an
    // old place.
    default: SetMode(modeIdle, point); return;
    }
}

void CMGViewport::OnLButtonUp(UINT, CPoint point) {
    ClientToScreen(&point);
    // Must come before SetMode, which ends the drag by resetting m_mode.
    if (m_mode == modeDragLocator) PanSourceToLocator();
    SetMode(modeIdle, point);
    // A drag of the glass by its picture ends here: the glass stays on its desktop window.
    if (m_glass) m_glass->SnapToMonitor();
}

void CMGViewport::PanSourceToLocator() {
    CUIViewport* viewport = GetSourceViewport();
    // The locator's corners are in the image coordinates of m_source and mean nothing in a
    // viewport that has since changed to another context.
    if (!viewport || !m_source || viewport->GetStaticContext() != m_source.get()) return;
    const NVTransform::CPointImg a = m_locator->GetImagePosition(0), b = m_locator->GetImagePosition(2);
    // Corners (100, 100) and (300, 200) centre the source on (200, 150).
    viewport->SetPannedImageCenter(NVTransform::CPointImg{(a.x + b.x) / 2, (a.y + b.y) / 2});
    viewport->Invalidate(FALSE);
    viewport->UpdateWindow();
}

void CMGViewport::OnRButtonDown(UINT, CPoint point) {
    if (m_mode != modeIdle) return;
    ClientToScreen(&point);
    SetMode(modeRightDown, point);
}

void CMGViewport::OnRButtonUp(UINT, CPoint point) {
    ClientToScreen(&point);
    // Read before SetMode resets the mode. A press that turned into windowing is no click and
    // opens no menu.
    const bool click = m_mode == modeRightDown;
    SetMode(modeIdle, point);
    if (!click) return;
    // Both live to the end of the method because the shown menu belongs to one of them: a submenu
    // goes with the menu it was loaded in.
    CMenu loaded, built;
    CMenu* menu = loaded.LoadMenu(kPopupMenu) ? loaded.GetSubMenu(0) : nullptr;
    if (!menu) {
        // Without the language's template the same items, in English.
        if (!built.CreatePopupMenu()) return;
        built.AppendMenu(MF_STRING, kCmdInvert, L"Invert");
        built.AppendMenu(MF_STRING, kCmdShowAnnots, L"Annotations");
        built.AppendMenu(MF_SEPARATOR);
        built.AppendMenu(MF_STRING, NUIMenuUtils::kFirstPresetId, L"");
        menu = &built;
    }
    // The presets of the image the glass shows, in place of the template's first preset item.
    NUIMenuUtils::UpdateWindowLevelPresets(menu, this);
    // Follows the preset update, since the items that are left decide which separators are
    // redundant.
    NUIMenuUtils::RemoveRedundantSeparators(menu, false);
    // Read once before the menu opens; OnUpdatePreset compares each preset item with it.
    m_currentPreset = GetCurrentWLPreset();
    menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CMGViewport::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
    // Frame windows update their menu items themselves, but this menu's owner is a child window
    // and has to run the update handlers here.
    if (!sysMenu && popup) NUIMenuUtils::HandleUpdateCmdUI(popup, this);
}

void CMGViewport::OnChangePreset(UINT id) {
    CVImageContext* shown = GetImageContext();
    // The command id's distance from the first preset id is the preset's index. An id without a
    // valid preset changes nothing.
    const CDWindowLevel level = GetWLPreset(static_cast<int>(id - NUIMenuUtils::kFirstPresetId));
    if (!shown || !level.IsValid()) return;
    shown->SetWindowLevel(level);
    // As after windowing by the mouse: the glass keeps its own window.
    m_followWindowLevel = false;
    Invalidate(FALSE);
}

void CMGViewport::OnUpdatePreset(CCmdUI* ui) {
    ui->SetRadio(static_cast<int>(ui->m_nID - NUIMenuUtils::kFirstPresetId) == m_currentPreset);
    ui->Enable(GetImageContext() != nullptr);
}

void CMGViewport::OnInvert() {
    m_invert = !m_invert;
    // Recomputed from the source rather than flipped on the copy, so the result stays right when
    // the source is inverted as well.
    CopyViewState();
    Invalidate(FALSE);
}

void CMGViewport::OnUpdateInvert(CCmdUI* ui) { ui->SetCheck(m_invert ? 1 : 0); }

void CMGViewport::OnShowAnnots() {
    m_showAnnots = !m_showAnnots;
    // The aerial copy is left alone, because turning its image annotations off would hide the
    // locator too.
    if (CVImageContext* shown = GetImageContext(); shown && !m_aerial) shown->SetShowImageAnnots(m_showAnnots);
    Invalidate(FALSE);
}

void CMGViewport::OnUpdateShowAnnots(CCmdUI* ui) {
    CVImageContext* shown = GetImageContext();
    // The tick shows the copy's real state, not m_showAnnots, so it stays set in aerial mode and
    // is clear when no image is shown.
    ui->SetCheck(shown && shown->GetShowImageAnnots() ? 1 : 0);
}
