/*
 * Answers command update requests by reading the current viewport, image, cine, desktop and user
 * roles at the moment of the call. The message map sends each id to a rule, and several ids share
 * one where the condition is the same. A rule reports through the CCmdUI it is given, while the
 * combo and cine speed rules refresh the controls behind the command instead. A missing viewport,
 * image or desktop is an ordinary case and mostly ends in a disabled command.
 */
#include "toolsuite/commands/commonupdateui.h"

#include "toolsuite/controls/cinespeed.h"

#include "authority/permission.h"
#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvcombobtn.h"
#include "common/desktop/lvdesktop.h"
#include "common/services/commonutils.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "widgetry/monitorsystem.h"

#include <memory>

namespace {

// The zoom commands: relative factors 1 to 4, then absolute factors 1 to 4.
constexpr UINT kZoomRelativeFirst = 10009;
constexpr UINT kZoomRelativeLast = 10012;
// Id 10013 lies between the two ranges and belongs to neither. OnUpdateZoom tells them apart by
// one comparison, so the absolute ids must stay above the relative ones.
constexpr UINT kZoomAbsoluteFirst = 10014;
constexpr UINT kZoomAbsoluteLast = 10017;

// Asked anew each time: the roles of the user may change while the program runs.
bool MayEditStudies() { return CPrincipalPermission(L"StudyCreator|StudyModifier").Demand(); }

CVImageContext* ActiveImageContext() {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    return viewport ? viewport->GetImageContext() : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CCommonUpdateUI, CCmdTarget)
ON_UPDATE_COMMAND_UI(30398, OnUpdateStudyEdit)
ON_UPDATE_COMMAND_UI(30404, OnUpdatePresentationStateChange)
ON_UPDATE_COMMAND_UI(30405, OnUpdatePresentationStateChange)
ON_UPDATE_COMMAND_UI(10757, OnUpdateHasImage)
ON_UPDATE_COMMAND_UI(10758, OnUpdateHasImage)
ON_UPDATE_COMMAND_UI(10759, OnUpdateNever)
ON_UPDATE_COMMAND_UI(10090, OnUpdateTrueSize)
ON_UPDATE_COMMAND_UI(10563, OnUpdateCaliper)
ON_UPDATE_COMMAND_UI(30121, OnUpdateCustomize)
ON_UPDATE_COMMAND_UI(10974, OnUpdateUndo)
ON_UPDATE_COMMAND_UI(30527, OnUpdateStaticImage)
ON_UPDATE_COMMAND_UI(30837, OnUpdateCinePaused)
ON_UPDATE_COMMAND_UI_RANGE(kZoomRelativeFirst, kZoomRelativeLast, OnUpdateZoom)
ON_UPDATE_COMMAND_UI_RANGE(kZoomAbsoluteFirst, kZoomAbsoluteLast, OnUpdateZoom)
ON_UPDATE_COMMAND_UI(30512, OnUpdateCombo)
ON_UPDATE_COMMAND_UI(30515, OnUpdateCombo)
ON_UPDATE_COMMAND_UI(30530, OnUpdateCombo)
ON_UPDATE_COMMAND_UI(622, OnUpdateCombo)
ON_UPDATE_COMMAND_UI(654, OnUpdateCombo)
ON_UPDATE_COMMAND_UI(30401, OnUpdateCineSpeed)
ON_UPDATE_COMMAND_UI(30838, OnUpdateCineSpeedIndicator)
END_MESSAGE_MAP()

// Made on the first call, from any thread (the language guards a local static's start).
CCommonUpdateUI* CCommonUpdateUI::Instance() {
    static const std::unique_ptr<CCommonUpdateUI> s_qtype = std::make_unique<CCommonUpdateUI>();
    return s_qtype.get();
}

void CCommonUpdateUI::OnUpdateStudyEdit(CCmdUI* cmdUI) {
    // The role check comes second, so the permission is demanded only when an image is there to
    // edit.
    cmdUI->Enable(ActiveImageContext() && MayEditStudies());
}

void CCommonUpdateUI::OnUpdatePresentationStateChange(CCmdUI* cmdUI) {
    // Keeps the loader referenced while the group pointer taken from it is in use.
    const ref_ptr<IVContextLoader> loader = NLVAccessors::GetCurrentContextLoader();
    const auto* group = dynamic_cast<const CVPresentationStateGroup*>(loader.get());
    // A loader that is not a presentation state group fails the cast and disables the command, as
    // does a group that reports no change.
    cmdUI->Enable(group && group->HasChanged() && MayEditStudies());
}

void CCommonUpdateUI::OnUpdateHasImage(CCmdUI* cmdUI) { cmdUI->Enable(ActiveImageContext() != nullptr); }

void CCommonUpdateUI::OnUpdateNever(CCmdUI* cmdUI) { cmdUI->Enable(FALSE); }

void CCommonUpdateUI::OnUpdateTrueSize(CCmdUI* cmdUI) {
    const CVImageContext* context = ActiveImageContext();
    // These just receive the spacing; the rule uses the return value of GetPixelSpacing, not the
    // numbers.
    double x = 0;
    double y = 0;
    bool calibrated = false;
    try {
        calibrated = CCtlMonitorSystem::Instance()->IsCalibrated();
    } catch (const CCtlMonitorException&) {
        // Without monitors nothing is calibrated.
    }
    // True size needs both halves: a calibrated monitor and an image whose pixel spacing is known.
    cmdUI->Enable(calibrated && context && context->GetPixelSpacing(&x, &y));
}

void CCommonUpdateUI::OnUpdateCaliper(CCmdUI* cmdUI) {
    const CVImageContext* context = NLVAccessors::GetActiveImageContext();
    // Having no image counts as annotation level none, so both cases disable the command through
    // one test.
    const EVAnnotLevel level = context ? context->GetAnnotLevel() : ANNOT_LEVEL_NONE;
    cmdUI->Enable(level != ANNOT_LEVEL_NONE);
    cmdUI->SetCheck(context && context->GetShowCaliper(level) ? 1 : 0);
}

void CCommonUpdateUI::OnUpdateCustomize(CCmdUI* cmdUI) {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    const auto* desktop = dynamic_cast<const CLVDeskTop*>(info ? info->GetActiveDeskTop() : nullptr);
    // The cast also turns away desktops of other kinds, which have no customising flag. The flag
    // is the one OnCustomize sets around its modal sheet, so the command is disabled while the
    // sheet is open.
    cmdUI->Enable(desktop && !desktop->IsToolsCustomizing());
}

void CCommonUpdateUI::OnUpdateUndo(CCmdUI* cmdUI) {
    CUIViewingArea* area = NLVAccessors::GetViewingArea();
    // Undo belongs to the viewing area's command processor, so the rule follows the area and not
    // the active viewport.
    const CUIViewCmdProcessor* processor = area ? area->GetViewCmdProcessor() : nullptr;
    cmdUI->Enable(processor && processor->CanUndoLastCommand());
}

void CCommonUpdateUI::OnUpdateStaticImage(CCmdUI* cmdUI) {
    const CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    cmdUI->Enable(viewport && viewport->GetStaticContext());
}

void CCommonUpdateUI::OnUpdateCinePaused(CCmdUI* cmdUI) {
    const CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    const CVCineContext* cine = viewport ? viewport->GetCineContext() : nullptr;
    cmdUI->Enable(cine && cine->IsCinePaused());
}

void CCommonUpdateUI::OnUpdateZoom(CCmdUI* cmdUI) {
    const CVImageContext* context = ActiveImageContext();
    // Without an image the empty zoom, which no command names.
    const CVZoom zoom = context ? context->GetZoom() : CVZoom(static_cast<CVZoom::EType>(0), 1.0);
    const bool relative = cmdUI->m_nID <= kZoomRelativeLast;
    const UINT first = relative ? kZoomRelativeFirst : kZoomAbsoluteFirst;
    // The distance from the first id of the range gives the factor. Id 10011 is 2 above 10009 and
    // names relative 3.0; id 10016 is 2 above 10014 and names absolute 3.0. The message map passes
    // in just these two ranges, so the unsigned subtraction cannot wrap.
    const CVZoom named(relative ? CVZoom::RELATIVE : CVZoom::ABSOLUTE, 1.0 + (cmdUI->m_nID - first));
    // Exact factors only: 2.5 marks no command.
    cmdUI->SetRadio(zoom == named);
}

void CCommonUpdateUI::OnUpdateCombo(CCmdUI* cmdUI) {
    RG<CComboBox*> combos;
    NLVCommonUtils::GetComboBtns(cmdUI, &combos);
    for (int i = 0; i < combos.GetSize(); ++i) {
        // A command may sit behind several combos, one for each place it appears; those of another
        // class are skipped.
        if (auto* button = dynamic_cast<CLVComboBtn*>(combos[i])) {
            button->UpdateContents();
            // Repaints at once instead of waiting for the next paint message.
            button->UpdateWindow();
        }
    }
}

void CCommonUpdateUI::OnUpdateCineSpeed(CCmdUI* cmdUI) {
    // The request can come from the speed button itself or from a toolbar that holds it. The
    // button is tried first; for a toolbar the items with this command id are searched.
    if (auto* own = dynamic_cast<CLVCineSpeedBtn*>(cmdUI->m_pOther)) {
        own->UpdateSpeed();
        return;
    }
    auto* toolbar = dynamic_cast<CUIToolBar*>(cmdUI->m_pOther);
    // A request from anywhere else, such as a menu, has no speed control to refresh.
    if (!toolbar) return;
    for (int i = 0; i < toolbar->GetBtnCount(); ++i)
        if (toolbar->GetItemID(i) == cmdUI->m_nID)
            if (auto* button = dynamic_cast<CLVCineSpeedBtn*>(toolbar->GetBtn(i))) button->UpdateSpeed();
}

void CCommonUpdateUI::OnUpdateCineSpeedIndicator(CCmdUI* cmdUI) {
    const CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    // The text is set on every request, with a null cine passed on when there is no viewport, so
    // the indicator does not keep the speed of an earlier one.
    cmdUI->SetText(CLVCineSpeedIndicator::GetSpeedText(viewport ? viewport->GetCineContext() : nullptr));
}
