/*
 * Runs the manual, about, user, palette, customise, preference and presentation state commands,
 * finding the active desktop or viewport afresh on each call. The presentation state handlers
 * first ask the command's own update rule through EnabledViewport, then show a dialog or a
 * question, and save, relabel or delete a group once it is confirmed. Palette and group changes go
 * out as view commands, so the viewport's scope or an explicit list of images decides what they
 * reach. The handlers share one piece of state, the count of running customise sheets, which
 * CCustomizeGuard raises and lowers.
 */
#include "toolsuite/commands/commoncommandhandler.h"

#include "toolsuite/commands/cmduicheck.h"
#include "toolsuite/commands/manualopener.h"
#include "toolsuite/controls/combobtnlists.h"
#include "toolsuite/dialogs/dlgaboutbox.h"
#include "toolsuite/dialogs/dlgmodifypresentationlabel.h"
#include "toolsuite/dialogs/dlgselectpalettecolorlut.h"
#include "toolsuite/dialogs/dlgusers.h"
#include "toolsuite/prefs/customizedialog.h"
#include "toolsuite/prefs/lvuserpropertysheet.h"
#include "toolsuite/prefs/shortcutpropertypage.h"
#include "toolsuite/prefs/toolbarspropertypage.h"

#include "basecraft/security.h"
#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvcustomizeshortcuts.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtabcard.h"
#include "paneforge/framework/desktopwnd.h"
#include "common/imagesettings/lvsavecontexts.h"
#include "common/imagesettings/lvviewcmds.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/commonutils.h"
#include "common/services/systeminfo.h"
#include "modelcore/windowlevel.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

constexpr unsigned int kCaptionCustomize = 30923;
constexpr unsigned int kTextDeleteGroup = 30718;
constexpr unsigned int kCaptionDeleteGroup = 30717;
// 49 is 1 for the OK and Cancel buttons plus 48 for the exclamation icon, so the answer to test
// for is IDOK.
constexpr unsigned int kOkCancelExclamation = 49;

// Raised for as long as a customise sheet runs.
std::atomic<int> g_customizing{0};

// Ties the count to a scope, so every return from OnCustomize lowers it again. Copying is deleted
// because a copy would lower the count without having raised it: with one sheet open, a destroyed
// copy would bring 1 down to 0 and let a second sheet start.
class CCustomizeGuard {
public:
    CCustomizeGuard() { ++g_customizing; }
    ~CCustomizeGuard() { --g_customizing; }
    CCustomizeGuard(const CCustomizeGuard&) = delete;
    CCustomizeGuard& operator=(const CCustomizeGuard&) = delete;
};

CUIDeskTop* ActiveDeskTop() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    return info ? info->GetActiveDeskTop() : nullptr;
}

// The window of the active desktop, the parent of the commands' dialogs.
CWnd* DialogParent() {
    CUIDeskTop* desk = ActiveDeskTop();
    if (!desk) return nullptr;
    CWnd* window = desk->GetWindow();
    return window;
}

// The active viewport when the command's update rule enables it.
CUIViewport* EnabledViewport(UINT id) {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    if (!viewport) return nullptr;
    CCmdUICheck check(id, viewport, false);
    // The probe starts out disabled, so a command for which no rule calls Enable also yields null
    // here.
    return check.IsEnabled() ? viewport : nullptr;
}

// Accepts a null viewport, so callers can pass the result of EnabledViewport straight in and test
// just the manager.
CUIViewingMgr* ViewingMgrOf(CUIViewport* viewport) {
    CUIViewingArea* area = viewport ? viewport->GetViewingArea() : nullptr;
    return area ? area->GetViewingMgr() : nullptr;
}

// The images that showed a deleted group show the study's first loader
// instead: a viewport must not go on showing (and offering to change or
// delete) a group the study no longer has.
void ShowFirstLoaderInstead(CUIViewport* viewport, CUIViewingMgr* manager, const ref_ptr<IVContextLoader>& deleted) {
    CUIViewingArea* area = viewport->GetViewingArea();
    // The study is looked up by the deleted loader's UID, not by what the viewport shows now.
    CStudyInfo* info = manager->FindStudyInfo(deleted->GetStudyUID());
    if (!area || !info) return;
    RG<CVImageContext*> showing;
    // Collects a context once, however often it turns up: one that sits in a stack and is also
    // shown by a viewport would otherwise get the command twice. Loaders are compared by address,
    // so the caller must still hold its reference to the deleted one.
    const auto note = [&](CVImageContext* context) {
        if (context && context->GetContextLoader() == deleted.get() &&
            std::find(showing.begin(), showing.end(), context) == showing.end())
            showing.Add(context);
    };
    RGR<CUIContextStack> stacks;
    info->GetStacks(&stacks);
    for (const ref_ptr<CUIContextStack>& stack : stacks)
        for (const auto& context : *stack) note(context.get());
    // A series area may show a stack of its own.
    const CUIViewportIterator viewports(area, false);
    for (int i = 0; i < viewports.GetCount(); ++i) note(viewports.GetAt(i)->GetImageContext());
    // Nothing showed the group, so no command is sent with an empty list.
    if (showing.IsEmpty()) return;
    manager->ProcessCommand(std::make_unique<CLVViewCmdContextLoader>(info->GetDefaultContextLoader().get()), area,
                            showing);
}

// Brings the active tab card in line with the viewport after a group was relabelled or deleted. On
// a desktop that is not a CLVDeskTop, or one without an active card, it does nothing.
void RefreshActiveCard() {
    auto* desk = dynamic_cast<CLVDeskTop*>(ActiveDeskTop());
    CLVDeskTopWnd* window = desk ? desk->GetLVDeskTopWnd() : nullptr;
    if (!window) return;
    if (CLVTabCard* card = window->GetActiveTabCard()) card->RefreshFromViewport();
}

} // namespace

// Made on the first call, from any thread (the language guards a local static's start).

CCommonCommandHandler* CCommonCommandHandler::Instance() {
    static const std::unique_ptr<CCommonCommandHandler> s_qtype = std::make_unique<CCommonCommandHandler>();
    return s_qtype.get();
}

bool CCommonCommandHandler::IsCustomizing() { return g_customizing.load() > 0; }

BEGIN_MESSAGE_MAP(CCommonCommandHandler, CCmdTarget)
ON_COMMAND(30137, OnManual)
ON_COMMAND(30643, OnAbout)
ON_COMMAND(30380, OnUsers)
ON_COMMAND(10116, OnPaletteColorLUT)
ON_COMMAND(30121, OnCustomize)
ON_COMMAND(30398, OnSavePresentationState)
ON_COMMAND(30404, OnRelabelPresentationState)
ON_COMMAND(14033, OnUserPreferences)
ON_COMMAND(30405, OnDeletePresentationState)
ON_UPDATE_COMMAND_UI(656, OnUpdateKeyNotes)
END_MESSAGE_MAP()

void CCommonCommandHandler::OnManual() { NManual::OpenManual(DialogParent()); }

void CCommonCommandHandler::OnAbout() {
    CDlgAboutBox box(DialogParent());
    box.DoModal();
}

void CCommonCommandHandler::OnUsers() {
    CDlgUsers users(DialogParent());
    users.DoModal();
}

// Replaces the colour palette of the active image's window and keeps the window's range. The same
// range goes into the new level whether a palette was picked or not.
void CCommonCommandHandler::OnPaletteColorLUT() {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    if (!context || !NLVCommonUtils::IsSuitableForPaletteColor(context->GetImage())) return;
    // The window as shown: an automatic window not yet computed has no range,
    // and a palette over an empty range would show nothing.
    const CDWindowLevel current(context->GetWindowLevel(true));
    CDlgSelectPaletteColorLUT dialog(DialogParent(), current.GetPaletteColorLUT());
    if (dialog.DoModal() != IDOK) return;
    const CDMinMaxPrime range(current.GetMin(), current.GetMaxPrime());
    const CDPaletteColorLUT* chosen = dialog.GetSelectedColorLUT();
    // With no palette chosen the level is built as a derived window over the old range, which
    // drops the palette without moving the contrast. A range of 0 to 400 stays 0 to 400 in both
    // cases.
    const CDWindowLevel level = chosen ? CDWindowLevel(range, chosen) : CDWindowLevel(range, WT_DERIVED, CString());
    viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdWindow>(level, true));
}

void CCommonCommandHandler::OnCustomize() {
    if (g_customizing.load() > 0) return;
    // Raised before the desktop and permission checks; their early returns lower the count through
    // the guard's destructor.
    const CCustomizeGuard guard;
    auto* desk = dynamic_cast<CLVDeskTop*>(ActiveDeskTop());
    if (!desk || !CCommonModuleInfo::Instance()->HasPermission(CCommonModuleInfo::CustomizeUI)) return;
    CLVDeskTopWnd* window = desk->GetLVDeskTopWnd();
    if (!window) return;
    desk->UpdateExtraCommands();
    // Declared before the sheet, so it is destroyed after it: the shortcut page inside the sheet
    // keeps a pointer to this object.
    CCustomizeShortcuts shortcuts(window);
    // The toolbar page first, then the frame window's own pages, then the shortcut page.
    CCustomizeDialog sheet(kCaptionCustomize, window, 0);
    sheet.AddOwnedPage(std::make_unique<CToolBarsPropertyPage>(window));
    window->OnToolsCustomize(&sheet, &shortcuts);
    sheet.AddOwnedPage(std::make_unique<CShortcutPropertyPage>(window, &shortcuts));
    // Raised just around the modal loop. While it is set, the update rule of command 30121 in
    // CCommonUpdateUI keeps the customise command disabled.
    desk->SetToolsCustomizing(true);
    const INT_PTR result = sheet.DoModal();
    desk->SetToolsCustomizing(false);
    // Cancel, or OK without a changed shortcut, writes nothing to the desktop.
    if (result == IDOK && shortcuts.IsChanged()) shortcuts.SaveToDesktop();
}

// Saves what the viewing area shows as a new presentation state group and then makes the
// viewport's scope show that group. The label and description come from the dialog, which gets no
// group here because none exists yet.
void CCommonCommandHandler::OnSavePresentationState() {
    CUIViewport* viewport = EnabledViewport(30398);
    if (!viewport) return;
    CVImageContext* context = viewport->GetImageContext();
    CDStudy* study = context ? viewport->GetStudy() : nullptr;
    CUIViewingArea* area = viewport->GetViewingArea();
    CUIViewingMgr* manager = area ? area->GetViewingMgr() : nullptr;
    if (!manager) return;
    CLVDlgModifyPresentationLabel dialog(viewport, nullptr, 0);
    if (dialog.DoModal() == IDCANCEL) return;
    RGR<CVPresentationStateGroup> groups;
    CLVSaveContexts saver(area, study);
    // A failed save, an empty result or a null first group ends the command, and the viewports
    // keep what they show.
    if (!saver.Save(&groups, dialog.GetLabel(), dialog.GetDescription(), viewport) || groups.GetSize() == 0 ||
        !groups[0])
        return;
    // A group holds the states of one study: with every study in scope the
    // viewports of the others would lose what they show to a group that
    // knows none of their images.
    const EScope scope = std::min(viewport->GetScope(), SCOPE_STUDY);
    manager->ProcessScopedCommandImpl(std::make_unique<CLVViewCmdContextLoader>(groups[0]), viewport, scope);
}

void CCommonCommandHandler::OnRelabelPresentationState() {
    CUIViewport* viewport = EnabledViewport(30404);
    if (!viewport || !ViewingMgrOf(viewport)) return;
    // The counted reference keeps the group alive while the modal dialog runs, even if the
    // viewport moves to another loader meanwhile. The plain group pointer below depends on it.
    const ref_ptr<IVContextLoader> loader = NLVAccessors::GetContextLoader(viewport);
    auto* group = dynamic_cast<CVPresentationStateGroup*>(loader.get());
    // Other kinds of loader are not presentation state groups, so there is nothing to relabel.
    if (!group) return;
    CLVDlgModifyPresentationLabel dialog(viewport, group, 1);
    if (dialog.DoModal() != IDOK) return;
    group->SetLabel(dialog.GetLabel());
    group->SetDescription(dialog.GetDescription());
    RefreshActiveCard();
}

void CCommonCommandHandler::OnDeletePresentationState() {
    CUIViewport* viewport = EnabledViewport(30405);
    CUIViewingMgr* manager = ViewingMgrOf(viewport);
    if (!manager) return;
    // Held to the end of the handler: after the removal the group is still needed, both for its
    // study UID and for the address comparison in ShowFirstLoaderInstead.
    const ref_ptr<IVContextLoader> loader = NLVAccessors::GetContextLoader(viewport);
    if (!loader) return;
    const int answer = NUIWndUtils::MessageBoxW(CUIMsgStr(kTextDeleteGroup, 1) << loader->GetLabel(),
                                                kCaptionDeleteGroup, kOkCancelExclamation, viewport, false);
    if (answer == IDOK) {
        // The removal comes first, so that the default loader is then taken from a study that has
        // already dropped this group.
        manager->RemoveContextLoader(loader);
        ShowFirstLoaderInstead(viewport, manager, loader);
    }
    RefreshActiveCard();
}

void CCommonCommandHandler::OnUserPreferences() {
    // Administrators open the sheet at level 1, everyone else at level 0.
    const int level = CGSecurity::IsAdministrator() ? 1 : 0;
    CLVUserPropertySheet sheet(level);
    // OpenMachine and CloseMachine form a pair around the modal sheet. If opening fails, the sheet
    // is not shown and there is nothing to close.
    if (!sheet.OpenMachine()) return;
    sheet.DoModal();
    sheet.CloseMachine();
}

// Uses the update pass as the moment to refill: the combos that belong to the command are looked
// up from cmdUI and each gets its key notes again. The command's enabled state is left alone.
void CCommonCommandHandler::OnUpdateKeyNotes(CCmdUI* cmdUI) {
    RG<CComboBox*> combos;
    NLVCommonUtils::GetComboBtns(cmdUI, &combos);
    for (int i = 0; i < combos.GetSize(); ++i) NLVComboItems::FillKeyNoteCombo(combos[i]);
}
