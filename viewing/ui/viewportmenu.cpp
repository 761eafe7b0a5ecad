// The viewer's popup menu of a viewport and the four submenus it fills each
// time they are shown: filters, presentation states, cutline sets and image
// marking. The viewer's main menu has the same submenus filled by the same code.
#include "viewing/ui/viewport.h"

#include "basecraft/eventlog.h"
#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/services/dyncommands.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/menuutils.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/filter.h"
#include "pixelvane/imagecontext.h"
#include "viewing/core/dyncmdcontextloader.h"
#include "viewing/core/viewmoduleinfo.h"
#include "widgetry/txttranslator.h"

namespace {

// Builds the viewport's popup in two steps: PostPopupMenu puts a submenu in place, then
// UpdateSubmenu has the matching filler complete it. The insertion must come first, because a
// filler finds its submenu by caption and returns when the menu lacks it. The cutline filler edits
// the submenu it finds, while the others replace theirs at the same position. State is read from
// the viewport's current context at each fill, so nothing is carried over in members.
constexpr int kLogPresStateFill = 32276, kLogCutlinesTruncated = 32277, kLogFilterMenu = 32278,
              kLogPresStateMenu = 32279, kLogCutlineMenu = 32280, kLogMarkingMenu = 32281, kLogStudyMenu = 32282;
// The cutline entries 30412 to 30510: 99 sets at most.
constexpr int kMaxCutlineSets = 99;
constexpr UINT kTextExportImage = 15121, kTextExportAvi = 15162, kTextUndo = 10003;

void LogError(int id, const wchar_t* text) { NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(text)); }

// The popup of a menu template (its first item's popup); null when the template is missing.
std::unique_ptr<CMenu> LoadTemplate(UINT id) {
    CMenu bar;
    if (!bar.LoadMenu(id)) return nullptr;
    CMenu* popup = bar.GetSubMenu(0);
    if (!popup) return nullptr;
    HMENU handle = popup->GetSafeHmenu();
    // RemoveMenu takes the popup out of the bar without destroying it, as DeleteMenu would. If it
    // stayed inside, the local bar would destroy it on return and the handle attached below would
    // be dead.
    bar.RemoveMenu(0, MF_BYPOSITION);
    auto menu = std::make_unique<CMenu>();
    menu->Attach(handle);
    return menu;
}

// Before the anchor, or at the end of a popup that lacks it (users without
// the study-information feature), so that the viewer's entries stay offered.
void InsertBeforeAnchor(CMenu* menu, std::unique_ptr<CMenu> submenu, UINT caption) {
    if (NUIMenuUtils::FindMenuItem(*menu, CViewport::kCmdAnchor) >= 0)
        NUIMenuUtils::AddSubmenuBefore(menu, submenu.get(), caption, CViewport::kCmdAnchor);
    else
        NUIMenuUtils::AddSubmenu(menu, submenu.get(), caption, -1);
}

// The position must be current: an entry inserted or deleted before it since the lookup would make
// this change a neighbour.
void EnableByPosition(CMenu* menu, int position, bool enable) {
    menu->EnableMenuItem(static_cast<UINT>(position), MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
}

CString FilterText(const CString& text) {
    CTxtTranslator* translator = CTxtTranslator::Instance();
    // Without a translator the text is shown as it is.
    return translator ? translator->GetDisplayString(text, L"Filter") : text;
}

} // namespace

// Each submenu goes directly before the same anchor, or at the end, so the submenus appear in the
// order of these calls. Failing to create the filter, presentation, cutline or marking submenu
// returns at once, which also skips the later entries and the call of the base class.
void CViewport::PostPopupMenu(CMenu* menu) {
    if (!menu) return;
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (GetImageContext()) {
        if (info->HasPermission(CViewModuleInfo::Filtering)) {
            auto filters = std::make_unique<CMenu>();
            if (!filters->CreatePopupMenu()) {
                LogError(kLogFilterMenu, L"Could not create filter popup menu");
                return;
            }
            InsertBeforeAnchor(menu, std::move(filters), kMenuFilters);
            // The popup inserted above is empty and only marks the place; the filler finds it by
            // its caption and puts the filled one there.
            UpdateSubmenu(menu, kMenuFilters);
        }
        std::unique_ptr<CMenu> states = LoadTemplate(kMenuPresStates);
        if (!states) {
            LogError(kLogPresStateMenu, L"Could not create presentation popup menu");
            return;
        }
        InsertBeforeAnchor(menu, std::move(states), kMenuPresStates);
        UpdateSubmenu(menu, kMenuPresStates);
        // Without a static context the cutline submenu is left out altogether, whereas image
        // marking below is still added and then greyed by its filler.
        if (GetStaticContext()) {
            std::unique_ptr<CMenu> cutlines = LoadTemplate(kMenuCutlines);
            if (!cutlines) {
                LogError(kLogCutlineMenu, L"Could not create Cutlines popup menu");
                return;
            }
            InsertBeforeAnchor(menu, std::move(cutlines), kMenuCutlines);
            UpdateSubmenu(menu, kMenuCutlines);
        }
        // Filling may have dropped the image (a presentation state applied).
        if (!GetImageContext()) return;
    }
    std::unique_ptr<CMenu> marking = LoadTemplate(kMenuImageMarking);
    if (!marking) {
        LogError(kLogMarkingMenu, L"Could not create Image Marking popup menu");
        return;
    }
    InsertBeforeAnchor(menu, std::move(marking), kMenuImageMarking);
    UpdateSubmenu(menu, kMenuImageMarking);
    if (GetImageContext()) {
        // Unlike the templates above, a missing Study template is only logged and the rest of the
        // menu is still built.
        if (std::unique_ptr<CMenu> study = LoadTemplate(kMenuStudy))
            InsertBeforeAnchor(menu, std::move(study), kMenuStudy);
        else
            LogError(kLogStudyMenu, L"Could not create Study popup menu");
        if (info->HasPermission(CViewModuleInfo::ExportToJPEG))
            NUIMenuUtils::AddMenuItem(menu, kCmdExportImage, kTextExportImage, -1);
        NUIMenuUtils::AddMenuItem(menu, kCmdExportAvi, kTextExportAvi, -1);
    }
    const int reset = NUIMenuUtils::FindMenuItem(*menu, kCmdReset);
    // Undo follows reset directly: with reset at position 7 it goes to 8. Without reset it goes to
    // the end.
    NUIMenuUtils::AddMenuItem(menu, kCmdUndo, kTextUndo, reset >= 0 ? reset + 1 : -1);
    CLVViewport::PostPopupMenu(menu);
}

// An id of 0 fills all four submenus, any other id at most the one it names. The base class is
// called first, even for a null menu.
void CViewport::UpdateSubmenu(CMenu* menu, unsigned id) {
    CUIViewport::UpdateSubmenu(menu, id);
    if (!menu) return;
    if (id == 0 || id == kMenuFilters) FillFilterSubmenu(menu);
    if (id == 0 || id == kMenuPresStates)
        if (!FillPresStateSubmenu(menu)) return;
    if (id == 0 || id == kMenuCutlines) FillCutlineSubmenu(menu);
    if (id == 0 || id == kMenuImageMarking) FillImageMarkingSubmenu(menu);
}

void CViewport::FillFilterSubmenu(CMenu* menu) {
    const int position = NUIMenuUtils::FindMenuString(*menu, kMenuFilters);
    if (position < 0) return;
    // The old popup goes with all its items, so repeated fills do not pile up entries. The new one
    // takes the same position, which keeps the order of the menu.
    menu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    auto popup = std::make_unique<CMenu>();
    popup->CreatePopupMenu();
    CLVFilterMgr* mgr = CLVFilterMgr::Instance();
    // Offered even without an image. ApplyFilter compares the chosen id with the reset id of the
    // image's set, so the manager and the set must agree on it.
    NUIMenuUtils::AddMenuItemI18N(popup.get(), mgr->GetFilterResetId(), FilterText(L"Reset"), -1);
    CVImageContext* context = GetImageContext();
    const CLVFilterSet* set = mgr->FindFilterSet(context ? context->GetImage() : nullptr);
    for (int i = 0; i < set->GetCount(); ++i) {
        const CVFilter* filter = set->GetFilter(i);
        if (!filter) continue;
        // Only the shown name is translated; the choice comes back as the id. That id must lie
        // between kCmdFirstFilter and kCmdLastFilter, or the message map will not pass it to
        // ApplyFilter.
        NUIMenuUtils::AddMenuItemI18N(popup.get(), set->GetFilterId(i), FilterText(filter->GetFilterName()), -1);
    }
    const bool filled = popup->GetMenuItemCount() > 0;
    NUIMenuUtils::AddSubmenu(menu, popup.get(), kMenuFilters, position);
    EnableByPosition(menu, position, filled);
}

bool CViewport::FillPresStateSubmenu(CMenu* menu) {
    const int position = NUIMenuUtils::FindMenuString(*menu, kMenuPresStates);
    // A menu without this submenu is no failure, so the caller goes on with the others.
    if (position < 0) return true;
    menu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    std::unique_ptr<CMenu> popup = LoadTemplate(kMenuPresStates);
    if (!popup) {
        LogError(kLogPresStateFill, L"Could not create presentation popup menu");
        return false;
    }
    RGR<IVContextLoader> loaders;
    if (NLVAccessors::GetContextLoaders(&loaders, this) && loaders.GetSize() > 0) {
        CUIViewingArea* area = GetViewingArea(this);
        CUIDeskTop* desktop = area ? area->GetDeskTop() : nullptr;
        // A desktop window of another class gives null here, and the submenu then keeps just the
        // items of its template.
        auto* frame = desktop ? dynamic_cast<CLVDeskTopWnd*>(desktop->GetWindow()) : nullptr;
        CLVDynCommandMgr* commands = frame ? frame->GetDynCommandMgr() : nullptr;
        // Without the frame's command manager no loader can become a command.
        if (commands) NUIMenuUtils::AddMenuSeparator(popup.get(), 0);
        // Each entry is inserted at the top, so the loop runs backwards to keep the loaders'
        // order: A, B, C go in as C, B, A and read A, B, C. The separator was inserted first and
        // ends up between them and the template's items.
        for (int i = loaders.GetSize() - 1; commands && i >= 0; --i) {
            IVContextLoader* loader = loaders[i];
            if (!loader) continue;
            std::unique_ptr<CLVDynCommand> command = std::make_unique<CDynCommandContextLoader>(loader);
            const unsigned int commandId = commands->AddCommand(&command);
            // An id of 0 means that the manager gave the command no id; the loader is then left
            // out, since its entry could not be told apart or run.
            if (commandId == 0) continue;
            NUIMenuUtils::AddMenuItemI18N(popup.get(), commandId, loader->GetLabel(), 0);
        }
    }
    NUIMenuUtils::AddSubmenu(menu, popup.get(), kMenuPresStates, position);
    return true;
}

void CViewport::FillCutlineSubmenu(CMenu* menu) {
    const int position = NUIMenuUtils::FindMenuString(*menu, kMenuCutlines);
    if (position < 0) return;
    CMenu* submenu = menu->GetSubMenu(position);
    if (!submenu) return;
    // The placeholder is removed before the context is examined, so the template's dummy entry
    // does not stay when there are no sets. Its position is where the sets go; without it they go
    // to the end.
    int placeholder = NUIMenuUtils::FindMenuItem(*submenu, static_cast<int>(kCmdFirstCutline));
    if (placeholder >= 0)
        submenu->DeleteMenu(static_cast<UINT>(placeholder), MF_BYPOSITION);
    else
        placeholder = submenu->GetMenuItemCount();
    CVImageContext* context = GetStaticContext();
    if (!context) return;
    const RGR<CVAnnotCLS>& sets = context->GetCutlineSets();
    // Without sets the submenu is not enabled here and keeps the state it had.
    if (sets.GetSize() == 0) return;
    for (int i = 0; i < sets.GetSize(); ++i) {
        // The last index allowed is 98, which gives 30412 + 98 = 30510, equal to kCmdLastCutline.
        // Index 99 would leave the range, so it is logged once and the loop ends.
        if (i >= kMaxCutlineSets) {
            NGEventLog::Log(NGEventLog::Information, kLogCutlinesTruncated,
                            NGEventLog::CMessage(
                                L"not all cutlinesets could be mapped to a command, truncating cutline menu"));
            break;
        }
        CVAnnotCLS* set = sets[i];
        // With the placeholder at position 2, the third set (i = 2) goes to position 4 with id
        // 30414. Template items after the placeholder move down.
        const UINT at = static_cast<UINT>(placeholder + i);
        // A null set still gets an entry, with an empty text, so that an id less kCmdFirstCutline
        // remains the index of its set.
        submenu->InsertMenu(at, MF_BYPOSITION | MF_STRING, kCmdFirstCutline + static_cast<UINT>(i),
                            set ? set->GetDescription().GetString() : L"");
        if (set && set->IsVisible()) submenu->CheckMenuItem(at, MF_BYPOSITION | MF_CHECKED);
    }
    EnableByPosition(menu, position, true);
}

void CViewport::FillImageMarkingSubmenu(CMenu* menu) {
    const int position = NUIMenuUtils::FindMenuString(*menu, kMenuImageMarking);
    if (position < 0) return;
    CVImageContext* context = GetStaticContext();
    if (!context) {
        // Only greyed, not rebuilt: the items inside stay as they were until a static context is
        // there again.
        EnableByPosition(menu, position, false);
        return;
    }
    CUIViewingArea* area = GetViewingArea(this);
    CUIViewingMgr* mgr = area ? area->GetViewingMgr() : nullptr;
    if (!mgr) return;
    menu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    // Loaded afresh because the code below deletes items; a submenu from an earlier fill could
    // lack entries that are needed now.
    NUIMenuUtils::AddSubmenu(menu, kMenuImageMarking, kMenuImageMarking, position);
    CMenu* submenu = menu->GetSubMenu(position);
    if (!submenu) return;
    CDStudy* study = context->GetStudy();
    CDKeyNote* note = study ? mgr->GetActiveKeyNote(study) : nullptr;
    if (study) {
        // Status 0 removes the entry and 1 greys it. Statuses 2, 3 and 4 enable the whole submenu,
        // and 3 and 4 also show by a check mark whether the mode is on. Any other value leaves the
        // template as loaded.
        switch (static_cast<int>(mgr->GetKeyImagesOnlyStatus(study))) {
        case 0: submenu->DeleteMenu(kCmdKeyImagesOnly, MF_BYCOMMAND); break;
        case 1: submenu->EnableMenuItem(kCmdKeyImagesOnly, MF_BYCOMMAND | MF_GRAYED); break;
        case 2: EnableByPosition(menu, position, true); break;
        case 3:
        case 4:
            if (mgr->IsModeKeyImagesOnly(study)) submenu->CheckMenuItem(kCmdKeyImagesOnly, MF_BYCOMMAND | MF_CHECKED);
            EnableByPosition(menu, position, true);
            break;
        default: break;
        }
    }
    // A user who may not mark images loses the four marking items; whether the submenu itself is
    // enabled then rests on the status switch above alone.
    if (!mgr->IsAllowedToMarkImages()) {
        for (UINT id : {kCmdKeyNoteNew, kCmdKeyNoteEdit, kCmdKeyNoteDelete, kCmdMarkImage})
            submenu->DeleteMenu(id, MF_BYCOMMAND);
        return;
    }
    // All three start greyed, so a missing or empty note, or one whose data status is not 0,
    // leaves them that way.
    for (UINT id : {kCmdKeyNoteDelete, kCmdKeyNoteEdit, kCmdKeyNoteNew})
        submenu->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
    if (note && note->GetDataStatus() == 0 && !note->IsEmpty()) {
        // A note with a label can be deleted or edited, but no new one started. A note that has
        // content and no label yet offers only the new entry.
        if (!note->GetLabel().m_codeMeaning.IsEmpty()) {
            submenu->EnableMenuItem(kCmdKeyNoteDelete, MF_BYCOMMAND | MF_ENABLED);
            submenu->EnableMenuItem(kCmdKeyNoteEdit, MF_BYCOMMAND | MF_ENABLED);
        } else {
            submenu->EnableMenuItem(kCmdKeyNoteNew, MF_BYCOMMAND | MF_ENABLED);
        }
        EnableByPosition(menu, position, true);
    }
    if (note && mgr->CanMarkKeyFrame(context->GetImage())) {
        submenu->EnableMenuItem(kCmdMarkImage, MF_BYCOMMAND | MF_ENABLED);
        // The mark belongs to a frame: with frame 3 referenced and frame 4 shown, the entry is
        // unchecked although the image is the same.
        const bool marked = note->IsFrameReferenced(context->GetImage(), context->GetFrameIndex());
        submenu->CheckMenuItem(kCmdMarkImage, MF_BYCOMMAND | (marked ? MF_CHECKED : MF_UNCHECKED));
    } else {
        // Reached both without an active note and when the manager refuses this image; the entry
        // stays visible but cannot be chosen.
        submenu->EnableMenuItem(kCmdMarkImage, MF_BYCOMMAND | MF_GRAYED);
    }
}
