/*
 * Shows, hides and filters the cutline sets of the active viewport's image. The image carries one
 * signed mode: its size, 0 to 2, picks the mode command, and a negative sign means first and last
 * lines only. Mode changes and single sets go through scoped view commands, whereas show all and
 * hide all set the flags of the active image directly. Handlers that bring lines into view pin the
 * scout first, and the update rules read the same mode and flags back.
 */
#include "toolsuite/commands/cutlinecommandhandler.h"

#include "toolsuite/commands/cutlineviewcmds.h"
#include "toolsuite/toolsuiteids.h"

#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/cmdtarget.h"

#include <cstdlib>
#include <memory>

using namespace NToolSuiteIds::NCutlines;

BEGIN_MESSAGE_MAP(CUICutlineCommandHandler, CCmdTarget)
ON_COMMAND(kShowAll, OnShowAll)
ON_COMMAND(kHideAll, OnHideAll)
ON_COMMAND(kModeAll, OnModeAll)
ON_COMMAND(kModeDisplayed, OnModeDisplayed)
ON_COMMAND(kModeNone, OnModeNone)
ON_COMMAND(kFirstLastOnly, OnFirstLastOnly)
ON_COMMAND_RANGE(kSetFirst, kSetLast, OnShowSet)
ON_UPDATE_COMMAND_UI(kShowAll, OnUpdateShowHide)
ON_UPDATE_COMMAND_UI(kHideAll, OnUpdateShowHide)
ON_UPDATE_COMMAND_UI_RANGE(kModeAll, kModeNone, OnUpdateMode)
ON_UPDATE_COMMAND_UI(kFirstLastOnly, OnUpdateFirstLastOnly)
END_MESSAGE_MAP()

CUIViewport* CUICutlineCommandHandler::GetActiveViewport() const {
    CUIViewingArea* area = m_desktop ? m_desktop->GetViewingArea() : nullptr;
    return area ? area->GetActiveViewport() : nullptr;
}

CVImageContext* CUICutlineCommandHandler::GetActiveContext() const {
    CUIViewport* viewport = GetActiveViewport();
    return viewport ? viewport->GetImageContext() : nullptr;
}

// A true result also proves that there is an active image, which OnUpdateFirstLastOnly relies on.
bool CUICutlineCommandHandler::IsSomeSetVisible() const {
    const CVImageContext* context = GetActiveContext();
    if (!context) return false;
    for (const ref_ptr<CVAnnotCLS>& set : context->GetCutlineSets())
        if (set->GetVisibleFlag()) return true;
    return false;
}

// Without an image in the active viewport this does nothing, so OnModeAll can call it unchecked.
void CUICutlineCommandHandler::PinScout() {
    CUIViewport* viewport = GetActiveViewport();
    if (viewport && viewport->GetImageContext()) viewport->AutoPinScout();
}

// Sends the signed mode to the viewport's scope. Without an active image nothing is sent.
void CUICutlineCommandHandler::SetMode(int mode) {
    CUIViewport* viewport = GetActiveViewport();
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    if (!context) return;
    // Keep the context alive: the scope's commands may replace what the viewport shows.
    const ref_ptr<CVImageContext> held(context);
    viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdCutlinesShow>(static_cast<EVCutlinesShow>(mode)));
    // Sets made visible by the new mode learn the desktop that tells them the shown images.
    held->SetDesktop(viewport->GetDesktop());
}

void CUICutlineCommandHandler::OnShowAll() {
    CVImageContext* context = GetActiveContext();
    if (!context) return;
    PinScout();
    for (const ref_ptr<CVAnnotCLS>& set : context->GetCutlineSets()) set->SetVisibleFlag(true);
}

void CUICutlineCommandHandler::OnHideAll() {
    CVImageContext* context = GetActiveContext();
    if (!context) return;
    for (const ref_ptr<CVAnnotCLS>& set : context->GetCutlineSets()) set->SetVisibleFlag(false);
}

void CUICutlineCommandHandler::OnModeAll() {
    PinScout();
    SetMode(0);
}

// Keeps the sign when it can: modes 0, -1 and -2 become -1, modes 1 and 2 become 1. From 0, which
// has no sign to keep, the first and last form is chosen.
void CUICutlineCommandHandler::OnModeDisplayed() {
    const CVImageContext* context = GetActiveContext();
    if (!context) return;
    const int mode = context->GetCutlinesShow();
    // Size 2 is the mode that OnModeNone sets, so lines are about to appear again and the scout is
    // pinned.
    if (std::abs(mode) == 2) PinScout();
    SetMode(mode <= 0 ? -1 : 1);
}

void CUICutlineCommandHandler::OnModeNone() {
    if (GetActiveContext()) SetMode(2);
}

void CUICutlineCommandHandler::OnFirstLastOnly() {
    // Flips the sign and keeps the size: 1 becomes -1 and back again. Mode 0 has no negative form
    // and would stay 0; the update rule enables the command at 1 and -1.
    if (const CVImageContext* context = GetActiveContext()) SetMode(-static_cast<int>(context->GetCutlinesShow()));
}

void CUICutlineCommandHandler::OnShowSet(UINT id) {
    CUIViewport* viewport = GetActiveViewport();
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    if (!context) return;
    const int index = static_cast<int>(id - kSetFirst);
    const RGR<CVAnnotCLS>& sets = context->GetCutlineSets();
    // The id range is fixed while the number of sets depends on the image: with 3 sets, indexes 0
    // to 2 pass and the id for index 3 is ignored.
    if (index < 0 || index >= sets.GetSize()) return;
    // Holds the set itself, because the array is the context's own and may change while the scout
    // is pinned or the command runs.
    const ref_ptr<CVAnnotCLS> set(sets[index]);
    // Read before the scout is pinned, so the toggle starts from the state the user saw. Pinning
    // is needed just when the set is about to appear.
    const bool visible = set->GetVisibleFlag();
    if (!visible) PinScout();
    viewport->ProcessScopedCommand(std::make_unique<CCmdShowCutlineSet>(set->GetSeriesUID(), !visible, index, context));
}

void CUICutlineCommandHandler::OnUpdateShowHide(CCmdUI* cmdUI) {
    const CVImageContext* context = GetActiveContext();
    cmdUI->Enable(context && !context->GetCutlineSets().IsEmpty());
}

void CUICutlineCommandHandler::OnUpdateMode(CCmdUI* cmdUI) {
    const CVImageContext* context = GetActiveContext();
    cmdUI->Enable(IsSomeSetVisible());
    // The size is compared, so mode -1 marks the same command as mode 1, the one with id kModeAll
    // + 1. This needs the mode ids to follow the mode values in order.
    const int mode = context ? std::abs(static_cast<int>(context->GetCutlinesShow())) : -1;
    cmdUI->SetRadio(context && mode == static_cast<int>(cmdUI->m_nID - kModeAll));
}

void CUICutlineCommandHandler::OnUpdateFirstLastOnly(CCmdUI* cmdUI) {
    const CVImageContext* context = GetActiveContext();
    // Leaves before the context is used below, since it may be null when no set is visible.
    if (!IsSomeSetVisible()) {
        cmdUI->SetCheck(0);
        cmdUI->Enable(FALSE);
        return;
    }
    const int mode = context->GetCutlinesShow();
    cmdUI->Enable(std::abs(mode) == 1);
    cmdUI->SetCheck(mode < 0 ? 1 : 0);
}
