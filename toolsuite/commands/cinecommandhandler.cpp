/*
 * Carries out the cine commands on the active viewport, or on the viewports of its area, and sets
 * the state of their menu items and buttons. Play and pause run through SetCineOnSelection to
 * SetCine, which asks whether the change is allowed, makes sure a cine exists and then sets
 * direction and pause. Linking runs through LinkCines, which replaces the area's one cine link.
 * The handler keeps no cine state of its own: the commands and update rules read it afresh from
 * the viewport, its cine context and the link.
 */
#include "toolsuite/commands/cinecommandhandler.h"

#include "toolsuite/toolsuiteids.h"

#include "basecraft/eventlog.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/cinelink.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/stackview.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/input.h"
#include "widgetry/messageboxes.h"

#include <memory>

namespace {

constexpr UINT kPlay = 10021;
constexpr UINT kPause = 10023;
constexpr UINT kStop = 10024;
// The three direction ids must stay consecutive and in this order, because OnDirection and
// OnUpdateDirection subtract kBackward to index their tables.
constexpr UINT kBackward = 10025;
constexpr UINT kSweep = 10026;
constexpr UINT kForward = 10027;
constexpr UINT kPrevFrame = 10757;
constexpr UINT kNextFrame = 10758;
constexpr UINT kNothing = 10762;
constexpr UINT kPlayBackward = 10763;
constexpr UINT kPlayForward = 10764;
constexpr UINT kPageUp = 10765;
constexpr UINT kPageDown = 10766;
constexpr UINT kTogglePause = 10767;
constexpr UINT kReverse = 10768;
constexpr UINT kScrollUp = 10769;
constexpr UINT kPauseAll = 10770;
constexpr UINT kScrollDown = 10771;
constexpr UINT kStackCineMode = 10754;
constexpr UINT kEndLink = 10103;
// The four link ids must stay consecutive and match the order of kLinkMethods, which is indexed by
// the id less this one: 10106 gives index 2, sortAcquisitionNumber.
constexpr UINT kLinkImageNumber = 10104;
constexpr UINT kLinkIndex = 10105;
constexpr UINT kLinkAcquisition = 10106;
constexpr UINT kLinkLast = 10107;
// The link method of each link command (10105 toggles method 0).
constexpr int kLinkMethods[] = {sortImageNumber, sortIndexNumber, sortAcquisitionNumber, 4};

// The largest slice distance the user may give a link.
constexpr double kMaxSliceTolerance = 50.0;
constexpr int kLogLinkFailed = 11404;
constexpr unsigned kBoxOk = 0x0;

// The high bit tells whether the key is down; the low bit is its toggle state and must not count.
bool ShiftHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

CVCineContext* Cine(const CUIViewport* viewport) { return viewport ? viewport->GetCineContext() : nullptr; }

// Paused and Running are both false for a viewport without a cine, so one is not the opposite of
// the other.
bool Paused(const CUIViewport* viewport) {
    const CVCineContext* cine = Cine(viewport);
    return cine && cine->IsCinePaused();
}

bool Running(const CUIViewport* viewport) {
    const CVCineContext* cine = Cine(viewport);
    return cine && !cine->IsCinePaused();
}

// Without a cine the answer is CINE_BOUNCE, so callers that must tell a real sweep from no cine
// test Cine as well.
int Direction(const CUIViewport* viewport) {
    const CVCineContext* cine = Cine(viewport);
    return cine ? cine->GetDirection() : CINE_BOUNCE;
}

bool CineAllowed(const CUIViewport* viewport) { return viewport && viewport->IsCineAllowed(); }

// Stricter than CineAllowed: a started plugin rules out playing, while pause, stop and the frame
// steps stay enabled.
bool CineUsable(CUIViewport* viewport) { return CineAllowed(viewport) && !viewport->IsPluginStarted(); }

CUIViewingArea* AreaOf(const CUIViewport* viewport) { return viewport ? viewport->GetViewingArea() : nullptr; }

CVCineLink* LinkOf(const CUIViewport* viewport) {
    CUIViewingArea* area = AreaOf(viewport);
    return area ? area->GetCineLink() : nullptr;
}

RG<CUIViewport*> AreaViewports(const CUIViewport* viewport) {
    RG<CUIViewport*> viewports;
    if (CUIViewingArea* area = AreaOf(viewport)) area->GetViewports(&viewports, false);
    return viewports;
}

bool MayChangeCine(CUIViewport* viewport, EVCineType type, EVCineDir direction) {
    if (!viewport) return false;
    // While cines are linked only a viewport that runs one may change it.
    if (viewport->GetType() != CUIViewport::typeCine && LinkOf(viewport)) return false;
    return viewport->CanChangeCineMode(type, direction);
}

// Leaves the viewport with a cine or returns false. A cine that exists is paused, which lets the
// frame commands step from a standing image; otherwise the series area has to start one, and
// without a series area that fails.
bool EnsureCine(CUIViewport* viewport) {
    if (!viewport) return false;
    if (Cine(viewport)) {
        viewport->SetCinePaused(true);
        return true;
    }
    CUISeriesArea* series = viewport->GetSeriesArea();
    return series && series->StartCine(viewport);
}

void SetCine(CUIViewport* viewport, bool pause, EVCineDir direction) {
    // A refused cine leaves the viewport as it was.
    if (!MayChangeCine(viewport, pause ? CINE_MANUAL : CINE_ON, direction) || !EnsureCine(viewport)) return;
    // The direction is set only for playing, so a pause keeps the one the cine had. The pause
    // state comes last, because EnsureCine may just have paused a running cine.
    if (!pause) viewport->SetCineDirection(direction);
    viewport->SetCinePaused(pause);
}

bool AnyCineRunning(const CUIViewport* viewport) {
    const RG<CUIViewport*> viewports = AreaViewports(viewport);
    for (int i = 0; i < viewports.GetSize(); ++i)
        if (Running(viewports[i])) return true;
    return false;
}

// The study of the controller's stack has more than one stack.
bool HasOtherStacks(CUIViewport* viewport) {
    CUICineController* controller = viewport ? viewport->GetCineController() : nullptr;
    CVImageContext* context = viewport->GetImageContext();
    CDStudy* study = context ? context->GetStudy() : nullptr;
    CUIViewingArea* area = AreaOf(viewport);
    if (!controller || !study || !area || !area->GetViewingMgr()) return false;
    RGR<CUIContextStack> stacks;
    area->GetViewingMgr()->GetStudyInfo(*study).GetStacks(&stacks);
    return stacks.GetSize() > 1;
}

} // namespace

// The image number command is mapped as a range of one id because OnLink needs the id, which a
// plain ON_COMMAND handler doesn't get. The index command stands apart from the other link
// commands since it also ends its own link.
BEGIN_MESSAGE_MAP(CUICineCommandHandler, CCmdTarget)
ON_COMMAND(kPlay, OnPlay)
ON_COMMAND(kPause, OnPause)
ON_COMMAND(kStop, OnStop)
ON_COMMAND_RANGE(kBackward, kForward, OnDirection)
ON_COMMAND(kPrevFrame, OnPrevFrame)
ON_COMMAND(kNextFrame, OnNextFrame)
ON_COMMAND(kNothing, OnNothing)
ON_COMMAND(kPlayBackward, OnPlayBackward)
ON_COMMAND(kPlayForward, OnPlayForward)
ON_COMMAND_RANGE(kPageUp, kPageDown, OnPageSeries)
ON_COMMAND(kTogglePause, OnTogglePause)
ON_COMMAND(kReverse, OnReverse)
ON_COMMAND(kScrollUp, OnScrollUp)
ON_COMMAND(kPauseAll, OnPauseAll)
ON_COMMAND(kScrollDown, OnScrollDown)
ON_COMMAND(kStackCineMode, OnStackCineMode)
ON_COMMAND(kEndLink, OnEndLink)
ON_COMMAND_RANGE(kLinkImageNumber, kLinkImageNumber, OnLink)
ON_COMMAND(kLinkIndex, OnLinkOrEnd)
ON_COMMAND_RANGE(kLinkAcquisition, kLinkLast, OnLink)
ON_UPDATE_COMMAND_UI(kPlay, OnUpdatePlay)
ON_UPDATE_COMMAND_UI(kPause, OnUpdatePause)
ON_UPDATE_COMMAND_UI(kStop, OnUpdateStop)
ON_UPDATE_COMMAND_UI_RANGE(kBackward, kForward, OnUpdateDirection)
ON_UPDATE_COMMAND_UI(kPrevFrame, OnUpdateFrame)
ON_UPDATE_COMMAND_UI(kNextFrame, OnUpdateFrame)
ON_UPDATE_COMMAND_UI(kNothing, OnUpdateUsable)
ON_UPDATE_COMMAND_UI(kPlayBackward, OnUpdatePlayBackward)
ON_UPDATE_COMMAND_UI(kPlayForward, OnUpdatePlayForward)
ON_UPDATE_COMMAND_UI_RANGE(kPageUp, kPageDown, OnUpdatePageSeries)
ON_UPDATE_COMMAND_UI(kTogglePause, OnUpdateTogglePause)
ON_UPDATE_COMMAND_UI(kReverse, OnUpdateReverse)
ON_UPDATE_COMMAND_UI(kPauseAll, OnUpdatePauseAll)
ON_UPDATE_COMMAND_UI(kStackCineMode, OnUpdateStackCineMode)
ON_UPDATE_COMMAND_UI_RANGE(kEndLink, kLinkLast, OnUpdateLink)
END_MESSAGE_MAP()

CUIViewport* CUICineCommandHandler::GetActiveViewport() const {
    CUIViewingArea* area = m_desktop ? m_desktop->GetViewingArea() : nullptr;
    return area ? area->GetActiveViewport() : nullptr;
}

// With Shift held the change goes to the viewports of the whole area, with the direction the
// caller chose from the active one. SetCine judges each separately, so a refusal in one doesn't
// stop the others.
void CUICineCommandHandler::SetCineOnSelection(bool pause, int direction) {
    CUIViewport* active = GetActiveViewport();
    if (!active) return;
    const auto dir = static_cast<EVCineDir>(direction);
    if (!ShiftHeld()) {
        SetCine(active, pause, dir);
        return;
    }
    const RG<CUIViewport*> viewports = AreaViewports(active);
    for (int i = 0; i < viewports.GetSize(); ++i) SetCine(viewports[i], pause, dir);
}

// ---- commands -----------------------------------------------------------------------------

void CUICineCommandHandler::OnPlay() {
    if (CUIViewport* active = GetActiveViewport()) SetCineOnSelection(false, active->GetCineDirection());
}

// On a viewport without a cine this starts one and leaves it paused, since SetCine calls
// EnsureCine for a pause too.
void CUICineCommandHandler::OnPause() {
    if (CUIViewport* active = GetActiveViewport()) SetCineOnSelection(true, active->GetCineDirection());
}

void CUICineCommandHandler::OnStop() {
    CUIViewport* active = GetActiveViewport();
    if (!active) return;
    RG<CUIViewport*> viewports;
    if (ShiftHeld())
        viewports = AreaViewports(active);
    else
        viewports.Add(active);
    for (int i = 0; i < viewports.GetSize(); ++i) {
        CUIViewport* viewport = viewports[i];
        // A viewport that may not change is skipped and the loop goes on, so with Shift the others
        // still stop.
        if (!MayChangeCine(viewport, CINE_DEFAULT, CINE_DOWN)) continue;
        if (CUISeriesArea* series = viewport->GetSeriesArea()) series->StopCine(viewport);
    }
}

void CUICineCommandHandler::OnDirection(UINT id) {
    static constexpr EVCineDir kDirections[] = {CINE_UP, CINE_BOUNCE, CINE_DOWN};
    // Id 10026 gives index 1, CINE_BOUNCE. Only an existing cine changes direction; none is
    // started for it.
    if (CVCineContext* cine = Cine(GetActiveViewport())) cine->SetDirection(kDirections[id - kBackward]);
}

void CUICineCommandHandler::OnPrevFrame() {
    CUIViewport* active = GetActiveViewport();
    // The link rule of MayChangeCine: while cines are linked, a viewport that runs none may not be
    // stepped, as EnsureCine would start a cine outside the link.
    if (!active || (active->GetType() != CUIViewport::typeCine && LinkOf(active))) return;
    if (EnsureCine(active)) active->PrevFrame();
}

void CUICineCommandHandler::OnNextFrame() {
    CUIViewport* active = GetActiveViewport();
    if (!active || (active->GetType() != CUIViewport::typeCine && LinkOf(active))) return;
    if (EnsureCine(active)) active->NextFrame();
}

void CUICineCommandHandler::PlayOrPause(int direction) {
    CUIViewport* active = GetActiveViewport();
    if (!active) return;
    // The same key pauses the cine it started.
    const bool pause = Running(active) && Direction(active) == direction;
    SetCineOnSelection(pause, direction);
}

void CUICineCommandHandler::OnPlayBackward() { PlayOrPause(CINE_UP); }

void CUICineCommandHandler::OnPlayForward() { PlayOrPause(CINE_DOWN); }

void CUICineCommandHandler::OnPageSeries(UINT id) {
    CUIViewport* active = GetActiveViewport();
    CUIViewingArea* area = AreaOf(active);
    // An area is found only through a viewport, so active can't be null here.
    if (area) area->PageUpDownSeries(id == kPageUp, active->GetSeriesArea());
}

void CUICineCommandHandler::OnTogglePause() {
    CUIViewport* active = GetActiveViewport();
    // Paused is also false without a cine, so the viewport is then asked to pause, not to play.
    if (active) active->SetCinePaused(!Paused(active));
}

void CUICineCommandHandler::OnReverse() {
    CUIViewport* active = GetActiveViewport();
    const int direction = Direction(active);
    // A sweep has no opposite, and Direction reports a sweep without a cine, so both cases end
    // here.
    if (!active || direction == CINE_BOUNCE) return;
    // The others take the opposite of the active direction, not of their own: with the active cine
    // running down and a neighbour up, both run up afterwards.
    const EVCineDir reversed = direction == CINE_DOWN ? CINE_UP : CINE_DOWN;
    const RG<CUIViewport*> viewports = AreaViewports(active);
    for (int i = 0; i < viewports.GetSize(); ++i)
        if (Cine(viewports[i])) viewports[i]->SetCineDirection(reversed);
}

void CUICineCommandHandler::OnScrollUp() {
    // Scrolling concerns the area as a whole and needs no active viewport.
    if (CUIViewingArea* area = m_desktop ? m_desktop->GetViewingArea() : nullptr) area->Scroll(scrollPage, true);
}

void CUICineCommandHandler::OnScrollDown() {
    if (CUIViewingArea* area = m_desktop ? m_desktop->GetViewingArea() : nullptr) area->Scroll(scrollPage, false);
}

void CUICineCommandHandler::OnPauseAll() {
    CUIViewport* active = GetActiveViewport();
    if (!active) return;
    // One running cine is enough to pause them all; only when none runs are they all set going.
    // With one of three running, the first call pauses and the next one plays.
    const bool pause = AnyCineRunning(active);
    const RG<CUIViewport*> viewports = AreaViewports(active);
    for (int i = 0; i < viewports.GetSize(); ++i) viewports[i]->SetCinePaused(pause);
}

void CUICineCommandHandler::OnStackCineMode() {
    CUIViewport* active = GetActiveViewport();
    CUICineController* controller = active ? active->GetCineController() : nullptr;
    CVCineContext* cine = Cine(active);
    CVImageContext* context = active ? active->GetImageContext() : nullptr;
    CDStudy* study = context ? context->GetStudy() : nullptr;
    CUIViewingArea* area = AreaOf(active);
    if (!controller || !cine || !study || !area || !area->GetViewingMgr()) return;
    // Pause state, speed and direction are read before the controller is replaced and given to the
    // viewport again afterwards, so the switch doesn't alter how the cine plays.
    const bool paused = cine->IsCinePaused();
    const int speed = cine->GetSpeed();
    const EVCineDir direction = cine->GetDirection();
    RGR<CUIContextStack> stacks;
    // A controller over several stacks goes back to its current stack alone; a controller over one
    // stack gets all stacks of the study.
    if (controller->IsMultiStack()) {
        if (CUIContextStack* current = controller->GetContextStack()) stacks.Add(current);
    } else {
        area->GetViewingMgr()->GetStudyInfo(*study).GetStacks(&stacks);
    }
    active->SetCineController(std::make_unique<CUICineController>(active, stacks, true));
    active->SetCineDirection(direction);
    active->SetCineSpeed(speed);
    active->SetCinePaused(paused);
}

void CUICineCommandHandler::OnEndLink() {
    if (CUIViewingArea* area = AreaOf(GetActiveViewport())) area->RemoveCineLink();
}

void CUICineCommandHandler::OnLink(UINT id) { LinkCines(kLinkMethods[id - kLinkImageNumber]); }

void CUICineCommandHandler::OnLinkOrEnd() {
    const CVCineLink* link = LinkOf(GetActiveViewport());
    // Without a link, or with one by another method, this links by index number; a second call
    // then finds that method in effect and ends the link.
    if (!link || link->GetCineLinkMethod() != sortIndexNumber)
        LinkCines(sortIndexNumber);
    else
        OnEndLink();
}

// Returns true when a link by this method is in effect, also if it was there before. An area
// implies an active viewport and a desktop, so neither is tested again.
bool CUICineCommandHandler::LinkCines(int method) {
    CUIViewport* active = GetActiveViewport();
    CUIViewingArea* area = AreaOf(active);
    if (!area) return false;
    const auto sort = static_cast<ESortSeries>(method);
    if (const CVCineLink* link = area->GetCineLink(); link && link->GetCineLinkMethod() == sort) return true;
    // The old link goes before the search, so if no viewports can be linked the area ends up
    // without a link.
    area->RemoveCineLink();
    // Read before the new link is made: a master that was paused, or had no cine, stays paused
    // after linking, and a running one goes on.
    const bool pauseMaster = active->GetType() != CUIViewport::typeCine || Paused(active);
    RG<CUIViewport*> viewports;
    if (!CVCineLink::FindLinkableViewports(&viewports, m_desktop, sort)) return false;
    const double tolerance = m_desktop->GetKeyUser().GetTagDouble(L"CineLinkSliceTolerance", 0.0, 0.0, kMaxSliceTolerance);
    area->SetCineLink(std::make_unique<CVCineLink>(viewports, sort, tolerance, false));
    // The area owns the link once it is set, so the link is fetched from there to receive its
    // master.
    if (area->GetCineLink() && area->GetCineLink()->SetMaster(active)) {
        active->SetCinePaused(pauseMaster);
        return true;
    }
    // A link without a master would stop play and pause on the other
    // viewports: it goes before the user hears of the failure.
    area->RemoveCineLink();
    NGEventLog::LogIf(NGEventLog::Information, kLogLinkFailed,
                      [] { return NGEventLog::CMessage(L"Cine Link : Could not create cine link"); });
    NUIWndUtils::MessageBoxW(NToolSuiteIds::kTextCineLinkFailed, NToolSuiteIds::kTextCineLinkFailedCaption, kBoxOk,
                             m_desktop->GetWindow(), true);
    return false;
}

// ---- update rules -----------------------------------------------------------------------

void CUICineCommandHandler::OnUpdatePlay(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    cmdUI->Enable(CineUsable(active));
    cmdUI->SetRadio(Running(active));
}

void CUICineCommandHandler::OnUpdatePause(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    cmdUI->Enable(CineAllowed(active));
    cmdUI->SetRadio(Paused(active));
}

void CUICineCommandHandler::OnUpdateStop(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    cmdUI->Enable(CineAllowed(active));
    // Stopped means there is no cine at all; a paused one counts as pause.
    cmdUI->SetRadio(!Cine(active));
}

void CUICineCommandHandler::OnUpdateDirection(CCmdUI* cmdUI) {
    static constexpr int kDirections[] = {CINE_UP, CINE_BOUNCE, CINE_DOWN};
    CUIViewport* active = GetActiveViewport();
    cmdUI->Enable(Cine(active) != nullptr);
    // Cine is tested first, because Direction would otherwise mark the sweep item on a viewport
    // without a cine.
    cmdUI->SetRadio(Cine(active) && Direction(active) == kDirections[cmdUI->m_nID - kBackward]);
}

void CUICineCommandHandler::OnUpdateFrame(CCmdUI* cmdUI) { cmdUI->Enable(CineAllowed(GetActiveViewport())); }

void CUICineCommandHandler::OnUpdateUsable(CCmdUI* cmdUI) { cmdUI->Enable(CineUsable(GetActiveViewport())); }

void CUICineCommandHandler::OnUpdatePlayBackward(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    cmdUI->Enable(CineUsable(active));
    cmdUI->SetRadio(Running(active) && Direction(active) == CINE_UP);
}

void CUICineCommandHandler::OnUpdatePlayForward(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    cmdUI->Enable(CineUsable(active));
    cmdUI->SetRadio(Running(active) && Direction(active) == CINE_DOWN);
}

void CUICineCommandHandler::OnUpdatePageSeries(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    if (!active) return;
    const CVImageContext* context = active->GetImageContext();
    CUIViewingArea* area = AreaOf(active);
    const bool up = cmdUI->m_nID == kPageUp;
    // Paging needs an image on show and a neighbouring stack in the direction asked for, so at
    // either end of the stacks the matching command is greyed.
    cmdUI->Enable(context && context->GetImage() && area &&
                  area->GetAdjacentStack(up, active->GetContextStack(), true) != nullptr);
}

void CUICineCommandHandler::OnUpdateTogglePause(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    cmdUI->Enable(CineUsable(active));
    cmdUI->SetRadio(Running(active));
}

void CUICineCommandHandler::OnUpdateReverse(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    cmdUI->Enable(Cine(active) != nullptr);
    // The mark means that the cine runs backward, so it is set for CINE_UP and clear for a sweep.
    cmdUI->SetRadio(Cine(active) && Direction(active) == CINE_UP);
}

void CUICineCommandHandler::OnUpdatePauseAll(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    bool usable = false;
    const RG<CUIViewport*> viewports = AreaViewports(active);
    // The search stops at the first usable viewport, as one is enough to enable the command.
    for (int i = 0; !usable && i < viewports.GetSize(); ++i) usable = CineUsable(viewports[i]);
    cmdUI->Enable(usable);
    cmdUI->SetRadio(active && AnyCineRunning(active));
}

void CUICineCommandHandler::OnUpdateStackCineMode(CCmdUI* cmdUI) {
    CUIViewport* active = GetActiveViewport();
    const CVCineLink* link = LinkOf(active);
    // A biplane link fixes the stacks' mode, so the command is greyed before the controller is
    // looked at.
    if (link && link->IsBiplaneMode()) {
        cmdUI->Enable(FALSE);
        return;
    }
    CUICineController* controller = active ? active->GetCineController() : nullptr;
    cmdUI->Enable(controller && HasOtherStacks(active));
    cmdUI->SetCheck(controller && controller->IsMultiStack() ? 1 : 0);
}

void CUICineCommandHandler::OnUpdateLink(CCmdUI* cmdUI) {
    const CVCineLink* link = LinkOf(GetActiveViewport());
    // Under a biplane link only the index command is greyed here; the other link commands go on to
    // the general rule.
    if (cmdUI->m_nID == kLinkIndex && link && link->IsBiplaneMode()) {
        cmdUI->Enable(FALSE);
        return;
    }
    // The end command's id lies below the first link id and would index in front of the table, so
    // it borrows the index method.
    const int method = cmdUI->m_nID == kEndLink ? sortIndexNumber : kLinkMethods[cmdUI->m_nID - kLinkImageNumber];
    RG<CUIViewport*> viewports;
    // Only the result counts; the list of viewports is filled and dropped.
    cmdUI->Enable(CVCineLink::FindLinkableViewports(&viewports, m_desktop, static_cast<ESortSeries>(method)));
    // The end command is marked while there is no link, the others while a link by their method is
    // in effect, so the group shows the current state.
    cmdUI->SetRadio(cmdUI->m_nID == kEndLink ? !link : link && link->GetCineLinkMethod() == method);
}
