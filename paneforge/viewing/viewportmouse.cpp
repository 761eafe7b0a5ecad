// The viewport's mouse state machine: activation and selection clicks,
// panning with the left button, windowing with the right one, placing and
// moving annotations, popup menus and pinning by double click.
#include "paneforge/viewing/viewport.h"

#include "paneforge/framework/composejob.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewcursors.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "platform/ui/input.h"

#include <cstdlib>

namespace {
// A drag starts beyond this many pixels in x or y.
constexpr int kDragThreshold = 3;
// Both values are sound types for MessageBeep; the second asks for the plain beep.
constexpr UINT kBeepWarning = 0x30;
constexpr UINT kBeepSimple = 0xFFFFFFFF;

// Polygons are built from several clicks, so button presses and releases treat them differently
// from other annotations. A null annotation is no polygon.
bool IsPolygon(const CVAnnot* annot) { return annot && annot->GetType() == NVAnnot::TYPE_POLYGON; }
} // namespace

void CUIViewport::SetStateCursor(UINT resourceId) { ::SetCursor(NUIViewCursors::Load(resourceId)); }

// Changes state, annotation, reference point, cursor and mouse capture together, so the handlers
// should not set these members one by one. Setting the current state again is allowed and
// refreshes cursor and point.
void CUIViewport::SetState(EStateVP state, CPoint point, CVAnnot* annot) {
    // Leaving drawing or moving for another state first finishes the annotation. A repeat of the
    // same state, as on each mouse move, must not do so.
    if ((m_state == stateAnnotDrawing || m_state == stateAnnotMoving) && state != m_state) {
        // Holds the annotation, because m_stateAnnot is overwritten before StopMoveAnnot gets it.
        ref_ptr<CVAnnot> finishing = m_stateAnnot;
        ReleaseCapture();
        // Stored before StopMoveAnnot, so that a state change made during that call does not
        // finish the same annotation again.
        m_state = state;
        m_stateAnnot = annot;
        StopMoveAnnot(finishing.get());
        // The state was changed during StopMoveAnnot; that newer state wins and the rest of this
        // change is dropped.
        if (m_state != state) return;
    }
    switch (state) {
    case stateLeftDown:
    case stateWindowing:
        SetStateCursor(state == stateLeftDown ? NUIViewCursors::IDC_PAN : NUIViewCursors::IDC_WINDOWLEVEL);
        SetCapture();
        break;
    case stateAnnotWaiting:
        // This state makes no sense without an annotation, so a null one falls back to idle.
        if (!annot) {
            ResetState();
            return;
        }
        ::SetCursor(CanPositionAnnot(annot, point) ? annot->GetCreateCursor() : LoadCursor(nullptr, IDC_NO));
        // With the mouse captured, moves and presses outside the window still arrive here;
        // OnLButtonDown then finds the viewport they belong to.
        SetCapture();
        break;
    case stateAnnotDrawing:
    case stateAnnotMoving:
        if (!annot) {
            ResetState();
            return;
        }
        ::SetCursor(IsPointInViewport(point) ? reinterpret_cast<HCURSOR>(annot->GetCursor(point))
                                             : LoadCursor(nullptr, IDC_NO));
        SetCapture();
        break;
    // These keep cursor and capture as they are. Panning goes on with what stateLeftDown set up,
    // while a right press takes the mouse only once it turns into windowing.
    case statePanning:
    case stateRightDown:
    case stateAnnotMenu: break;
    default:
        // A state without a case of its own is stored as idle.
        state = stateIdle;
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // Releases the mouse only if this window holds it, since the release would otherwise take
        // it from another window.
        if (m_hWnd && GetCapture() == this) ReleaseCapture();
        break;
    }
    m_state = state;
    m_stateAnnot = annot;
    // POINT_NIL keeps the previous reference point.
    if (point != POINT_NIL) m_statePoint = point;
}

// The common way out of any state; a running drawing or move is finished by it through SetState.
void CUIViewport::ResetState() { SetState(stateIdle, POINT_NIL, nullptr); }

// The limit itself does not count as a drag: from (100, 100) the point (103, 103) is still a
// click, (104, 100) is a drag.
bool CUIViewport::IsDragged(CPoint point) const {
    return std::abs(point.x - m_statePoint.x) > kDragThreshold || std::abs(point.y - m_statePoint.y) > kDragThreshold;
}

// ---- left button --------------------------------------------------------------------

void CUIViewport::OnLButtonDown(UINT flags, CPoint point) {
    CUIViewport* target = GetViewportFromPoint(point);
    if (!target) {
        ResetState();
        return;
    }
    if (target != this) {
        // A press that lands on another viewport while this one holds the
        // mouse goes there, with what this one was doing.
        CPoint other = point;
        // The two windows have different client origins, so the point goes by way of the screen.
        ClientToScreen(&other);
        target->ScreenToClient(&other);
        // The target must take over the annotation before this viewport resets, which clears
        // m_stateAnnot.
        target->SetState(m_state, m_statePoint, m_stateAnnot.get());
        ResetState();
        target->DoLButtonDown(flags, other);
        return;
    }
    DoLButtonDown(flags, point);
}

void CUIViewport::DoLButtonDown(UINT flags, CPoint point) {
    // This and the next line must come before ActivateNoSelect, which changes what they ask for.
    CUIViewport* previous = GetDeskTopActiveViewport();
    const bool wasActive = IsActive();
    ActivateNoSelect();
    switch (m_state) {
    case stateRightDown:
    case stateWindowing:
        // A left press during a right drag is ignored. If the right button is no longer down, its
        // release was missed and the state is cleared.
        if (flags & MK_RBUTTON) return;
        ResetState();
        return;
    // A press in these states means the release of the left button never arrived. The click is
    // used up by the reset.
    case stateLeftDown:
    case statePanning: ResetState(); return;
    case stateAnnotWaiting:
        // If the annotation cannot be placed here, the press goes on as an ordinary click and the
        // reset below drops the waiting annotation.
        if (m_stateAnnot && CanCreateAnnotation() && CanPositionAnnot(m_stateAnnot.get(), point)) {
            ref_ptr<CVAnnot> annot = m_stateAnnot;
            PositionAnnot(annot.get(), point);
            SetState(stateAnnotDrawing, point, annot.get());
            return;
        }
        break;
    case stateAnnotDrawing:
        // A further press adds a corner to a polygon; for other annotations it ends the drawing.
        if (IsPolygon(m_stateAnnot.get()))
            FixatePoint(m_stateAnnot.get(), point);
        else
            ResetState();
        return;
    default: break;
    }
    ResetState();
    // Result 2 ends the handling at once and 1 skips the start of a pan or an annotation move;
    // other results go on with both steps.
    const int action = ProcessMouseClick(flags, false, previous);
    if (action == 2) return;
    if (action != 1) PrepareForPanning(point, wasActive);
    // In stateLeftDown it is still open whether this is a click or a drag. The selection is then
    // cleared on release, so a pan keeps it.
    if (m_state != stateLeftDown) DeselectAllViewports();
}

// An annotation within reach takes precedence over panning, even if it cannot be moved.
void CUIViewport::PrepareForPanning(CPoint point, bool mayPan) {
    if (!GetImageContext()) return;
    ref_ptr<CVAnnot> annot = GetClosestAnnot(point, m_annotGrab);
    if (annot) {
        // Just the window ROI needs the edit permission to be moved.
        const bool permitted =
            annot->GetROIType() != NVAnnot::ROI_WINDOW || CVAnnot::GetPermissionEditText();
        // OnAnnotClick comes first; if it handles the click, no move is started.
        if (!OnAnnotClick(annot.get(), point) && annot->IsEditable() && permitted) {
            StartMoveAnnot(annot.get());
            SetState(stateAnnotMoving, point, annot.get());
        }
        return;
    }
    // The first click into an inactive viewport only activates it.
    if (mayPan) SetState(stateLeftDown, point, nullptr);
}

void CUIViewport::OnLButtonUp(UINT flags, CPoint point) {
    switch (m_state) {
    // Still in this state means the mouse never passed the drag threshold: a plain click, which
    // clears the selection.
    case stateLeftDown: DeselectAllViewports(); break;
    case stateRightDown:
    case stateWindowing:
        if (flags & MK_RBUTTON) return;
        break;
    case stateAnnotDrawing:
    case stateAnnotMoving: {
        ref_ptr<CVAnnot> annot = m_stateAnnot;
        // Letting go outside the viewport deletes the annotation, whether it was being drawn or
        // moved.
        if (!IsPointInViewport(point)) DeleteAnnot(annot.get());
        if (m_state == stateAnnotDrawing && annot) {
            // A polygon stays in drawing after the button is let go, waiting for its next corner;
            // a double click ends it.
            if (IsPolygon(annot.get())) return;
            if (annot->IsTextEditable() && annot->GetText().IsEmpty()) {
                // Ends the drawing and gives the mouse back before the text editor opens.
                ResetState();
                EditAnnotText(annot.get());
            }
        }
        break;
    }
    default: break;
    }
    ResetState();
}

void CUIViewport::OnLButtonDblClk(UINT flags, CPoint point) {
    (void)flags;
    // The way to finish a polygon. The first press of the double click has already been handled as
    // a press of its own.
    if (m_state == stateAnnotDrawing) {
        ResetState();
        return;
    }
    ref_ptr<CVAnnot> annot = GetImageContext() ? GetClosestAnnot(point, m_annotGrab) : ref_ptr<CVAnnot>();
    if (annot && annot->IsInTextEditArea(point)) {
        ResetState();
        EditAnnotText(annot.get());
        return;
    }
    ResetState();
    // A job being composed on this desktop takes the image instead.
    if (CUIComposeJob::IsShown(GetUIDeskTop())) {
        // While a job is shown a double click never pins: the image is sent to the job, or a beep
        // tells that there is none.
        if (CVImageContext* context = GetStaticContext())
            (new CMsgDblClick(context, GetUIDeskTop()))->Send();
        else
            MessageBeep(kBeepSimple);
        return;
    }
    if (!m_pinEnabled) return;
    // Switches between image and pinned; a viewport of another type is left as it is.
    if (m_type == typeImage) {
        SetPin(true);
    } else if (m_type == typePinned) {
        SetPin(false);
        // The unpinned viewport is free for the series again, so the area fills its viewports
        // anew.
        if (CUISeriesArea* area = GetSeriesArea()) area->FillViewports(-1);
    }
}

// ---- right and middle buttons ---------------------------------------------------------

void CUIViewport::OnRButtonDown(UINT flags, CPoint point) {
    CUIViewport* previous = GetDeskTopActiveViewport();
    ActivateNoSelect();
    switch (m_state) {
    case stateLeftDown:
    case statePanning:
    case stateAnnotMoving:
        // Ignored while the left button is really held. Otherwise its release was missed and the
        // press just clears the state.
        if (flags & MK_LBUTTON) return;
        ResetState();
        return;
    case stateRightDown:
    case stateWindowing: ResetState(); return;
    // A right press does not disturb a drawing in progress.
    case stateAnnotDrawing: return;
    // The beep goes with losing the waiting annotation, which the reset below drops; the press
    // then continues as a normal right click.
    case stateAnnotWaiting: MessageBeep(kBeepWarning); break;
    default: break;
    }
    ResetState();
    const int action = ProcessMouseClick(flags, false, previous);
    // The right press is left open here: a drag beyond the threshold makes it windowing, a release
    // before that brings the menu.
    if (action == 1)
        DeselectAllViewports();
    else if (action != 2)
        SetState(stateRightDown, point, nullptr);
}

void CUIViewport::OnRButtonUp(UINT flags, CPoint point) {
    (void)flags;
    // The menu appears from stateRightDown alone, so the release after windowing just goes back to
    // idle.
    switch (m_state) {
    case stateLeftDown:
    case statePanning:
    case stateAnnotMoving: return;
    case stateRightDown: {
        SetState(stateIdle, point, nullptr);
        ref_ptr<CVAnnot> annot = GetImageContext() ? GetClosestAnnot(point, m_annotGrab) : ref_ptr<CVAnnot>();
        // A window ROI gets its menu without the edit permission, other annotations need it.
        // Without a match the viewport's own menu follows.
        if (m_showMenu && annot &&
            (annot->GetROIType() == NVAnnot::ROI_WINDOW || CVAnnot::GetPermissionEditText())) {
            SetState(stateAnnotMenu, point, annot.get());
            // If no annotation menu was shown, the general popup opens instead.
            if (DisplayAnnotPopupMenu(annot.get(), point)) return;
        }
        ResetState();
        DisplayPopupMenu(point);
        ResetState();
        return;
    }
    default: ResetState(); return;
    }
}

// The middle button has no drag of its own: it ends what was going on, activates the viewport and,
// unless the click was handled with result 2, clears the selection.
void CUIViewport::OnMButtonDown(UINT flags, CPoint point) {
    (void)point;
    CUIViewport* previous = GetDeskTopActiveViewport();
    ActivateNoSelect();
    ResetState();
    if (ProcessMouseClick(flags, false, previous) != 2) DeselectAllViewports();
}

// ---- moves ----------------------------------------------------------------------------

void CUIViewport::OnMouseMove(UINT flags, CPoint point) {
    // Distances count from m_statePoint, which moves along once a drag has started. After a press
    // at x = 100, a move to 102 is ignored, 105 gives 5 and a following 107 gives 2.
    const int dx = point.x - m_statePoint.x;
    const int dy = point.y - m_statePoint.y;
    switch (m_state) {
    case stateIdle:
        if (GetImageContext()) {
            if (ref_ptr<CVAnnot> annot = GetClosestAnnot(point, m_annotGrab))
                ::SetCursor(reinterpret_cast<HCURSOR>(annot->GetCursor(point)));
        }
        return;
    case stateLeftDown:
    case statePanning:
    case stateRightDown:
    case stateWindowing:
        // A move still within the threshold changed nothing, so there is nothing to repaint.
        if (!DragMove(flags, point, dx, dy)) return;
        break;
    case stateAnnotDrawing:
    case stateAnnotMoving: {
        ref_ptr<CVAnnot> annot = m_stateAnnot;
        MoveAnnot(annot.get(), dx, dy);
        // Sets the same state again to advance the reference point; without it the next move would
        // count this distance twice.
        SetState(m_state, point, annot.get());
        break;
    }
    case stateAnnotWaiting:
    case stateAnnotMenu: {
        ref_ptr<CVAnnot> annot = m_stateAnnot;
        SetState(m_state, point, annot.get());
        return;
    }
    default: ResetState(); return;
    }
    // Repaints at once, as paint messages would otherwise wait behind the stream of mouse moves.
    UpdateWindow();
}

// The left button pans, the right one windows: the first move beyond the
// threshold starts, later moves go on; the button let go ends it. False
// when the move changed nothing.
bool CUIViewport::DragMove(UINT flags, CPoint point, int dx, int dy) {
    const bool left = m_state == stateLeftDown || m_state == statePanning;
    const bool started = m_state == statePanning || m_state == stateWindowing;
    // The button is up although no release was seen, for instance because it happened elsewhere;
    // the drag ends here.
    if (!(flags & (left ? MK_LBUTTON : MK_RBUTTON))) {
        ResetState();
        return true;
    }
    if (!started && !IsDragged(point)) return false;
    if (left)
        Pan(dx, dy, !started);
    else
        Window(dx, dy, !started);
    // Makes this point the start of the next step and turns a mere press into panning or
    // windowing.
    SetState(left ? statePanning : stateWindowing, point, nullptr);
    return true;
}

// ---- panning and windowing ------------------------------------------------------------

void CUIViewport::Pan(int dx, int dy, bool first) {
    // With the transform at scale 2, a move of 30 screen pixels shifts the image by 15 of its own,
    // so the picture follows the pointer at any zoom.
    CVSurface* surface = GetSurface();
    if (!surface) return;
    // A screen distance in image pixels: divided by the transform's scale.
    const NVTransform::CSizeImg offset =
        NVTransform::CSizeScr{static_cast<double>(dx), static_cast<double>(dy)} / surface->GetTransform().GetScale();
    ProcessScopedCommand(std::make_unique<CUIViewCmdPanning>(offset, first, true));
}

void CUIViewport::Window(int dx, int dy, bool first) {
    SetWindowLevel(GetNewWindowLevel(GetImageContext(), dx, dy), first);
}

void CUIViewport::SetWindowLevel(const CDWindowLevel& level, bool first) {
    CVImageContext* context = GetImageContext();
    if (!context) return;
    // An empty viewport sets the level on its own context directly and sends no scoped command.
    if (m_type == typeEmpty) {
        context->SetWindowLevel(level);
        return;
    }
    // An invalid level is dropped silently.
    if (level.IsValid()) ProcessScopedCommand(std::make_unique<CUIViewCmdWindow>(level, first));
}
