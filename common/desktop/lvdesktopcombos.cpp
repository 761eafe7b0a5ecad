// The module desktop's combo boxes on the toolbars: window presets, mask
// type, filter, zoom and the hanging protocols.
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtabcontrols.h"
#include "common/imagesettings/lvviewcmds.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/contextloader.h"
#include "platform/ui/controls.h"
#include "platform/ui/toolbtn.h"

namespace {

// GetToolbarCombo looks the hanging-protocol combos up by this id; it is not one of the ids put
// into their item data.
constexpr UINT kCmdHPCombo = 30532;
// The two bases lie 100 apart, so the ids of both groups stay distinct for up to 100 automated
// protocols: the third automated one gets 19787, the third default one 19887.
constexpr UINT kFirstAutomatedHP = 19785, kFirstDefaultHP = 19885;
// Both ends are valid ids. The frame window passes the same two bounds when it maintains the
// dynamic commands of a shortcut table, so the ranges must change together.
constexpr UINT kFirstShortcutPreset = 10298, kLastShortcutPreset = 10397;
constexpr UINT kFirstFilterCommand = 30244;
constexpr UINT kFirstWindowTypeCommand = 10110;

// Null when the desktop has no viewing area yet or no viewport is active; callers have to test the
// result.
CUIViewport* ActiveViewportOfDesk(const CUIDeskTop* desk) {
    CUIViewingArea* area = desk->GetViewingArea();
    return area ? area->GetActiveViewport() : nullptr;
}

} // namespace

// An empty combo box counts as none, so a caller that gets a pointer can rely on at least one
// item.
CComboBox* CLVDeskTop::GetActiveCombo() {
    auto* combo = dynamic_cast<CComboBox*>(CWnd::GetFocus());
    return combo && combo->GetCount() > 0 ? combo : nullptr;
}

// Works on whatever holds the focus at the time of the call, so handlers must ask before anything
// moves the focus. Besides reading, it stores the selection of a card's combo.
int CLVDeskTop::GetCurSelOfActiveCombo() {
    auto* combo = dynamic_cast<CComboBox*>(CWnd::GetFocus());
    if (!combo) return -1;
    // A card's combo whose list was cancelled has no choice to report; otherwise its choice is kept.
    if (auto* tabCombo = dynamic_cast<CLVTabComboBox*>(combo)) {
        if (tabCombo->IsCancel()) return -1;
        tabCombo->SaveCurSel();
    }
    // GetCurSel itself gives -1 when nothing is selected, so callers have one value to test for no
    // focus, a cancelled list, an empty list and no selection.
    return combo->GetCount() > 0 ? combo->GetCurSel() : -1;
}

// Goes through GetCurSelOfActiveCombo first, so a cancelled list posts nothing. An item with data
// 3 is posted as command 10113. The command is posted rather than sent, so it runs after this
// notification has returned.
void CLVDeskTop::OnSelEndOkWindowType() {
    const int selection = GetCurSelOfActiveCombo();
    auto* combo = dynamic_cast<CLVTabComboBox*>(CWnd::GetFocus());
    CLVDeskTopWnd* wnd = GetLVDeskTopWnd(0);
    if (selection < 0 || !combo || !wnd) return;
    wnd->PostMessage(WM_COMMAND, static_cast<WPARAM>(combo->GetItemData(selection)) + kFirstWindowTypeCommand, 0);
}

// The item data holds a loader pointer cast to an integer, not an id. Whoever fills the combo must
// keep that loader alive while the item is listed. Item data of 0 gives a null loader, and nothing
// happens.
void CLVDeskTop::OnSelChangePresState() {
    CUIViewport* viewport = ActiveViewportOfDesk(this);
    if (!viewport) return;
    const int selection = GetCurSelOfActiveCombo();
    auto* combo = dynamic_cast<CComboBox*>(CWnd::GetFocus());
    if (selection < 0 || !combo) return;
    const ref_ptr<IVContextLoader> loader(reinterpret_cast<IVContextLoader*>(combo->GetItemData(selection)));
    if (loader) viewport->ProcessScopedCommand(std::make_unique<CLVViewCmdContextLoader>(loader.get()));
}

std::unique_ptr<CLVTabCard> CLVDeskTop::CreateKeyImagesDialog(CLVTabCtrl* tabCtrl, CWnd* parent) {
    (void)tabCtrl, (void)parent;
    return nullptr;
}

std::unique_ptr<CLVTabCard> CLVDeskTop::CreatePresentationStatesDialog(CLVTabCtrl* tabCtrl, CWnd* parent) {
    (void)tabCtrl, (void)parent;
    return nullptr;
}

// The list position itself is handed over as the preset index, so the combo's order has to match
// the order of the viewport's presets.
void CLVDeskTop::OnSelEndOkWindowPreset() {
    const int selection = GetCurSelOfActiveCombo();
    if (selection < 0) return;
    if (CUIViewport* viewport = ActiveViewportOfDesk(this)) viewport->ChangePreset(selection);
}

// The shortcut commands carry no preset name. The id is turned back into the name through the name
// table of the user's shortcuts, and the viewport then changes by name, unlike the combo, which
// goes by position. An id without a name is ignored.
void CLVDeskTop::OnShortcutChangePreset(UINT id) {
    if (id < kFirstShortcutPreset || id > kLastShortcutPreset) return;
    CGKey& user = GetKeyUser();
    CUIShortcutTable table(&user, CString());
    CString name;
    if (!table.CommandIDToName(&table.GetNameTable(), id, &name)) return;
    if (CUIViewport* viewport = ActiveViewportOfDesk(this)) viewport->ChangePreset(name);
}

void CLVDeskTop::OnSelEndOkMaskType() {
    CUIViewport* viewport = ActiveViewportOfDesk(this);
    const int selection = GetCurSelOfActiveCombo();
    // The first item gives mask type 0 and each later one type 1, whatever its position.
    if (viewport && selection != -1) viewport->SetMaskType(static_cast<EUIMaskType>(selection != 0 ? 1 : 0));
}

void CLVDeskTop::OnSelFilter() {
    const int selection = GetCurSelOfActiveCombo();
    // The position is added to the first filter command, so the third item, position 2, posts
    // 30246. List order and command order must therefore agree.
    if (selection >= 0) PostMessageW(WM_COMMAND, static_cast<WPARAM>(selection) + kFirstFilterCommand, 0);
}

void CLVDeskTop::OnSelZoom() {
    // Only a choice in the zoom combo's list counts, not the text being typed.
    auto* edit = dynamic_cast<SECComboBtnEdit*>(CWnd::GetFocus());
    // The focus lies in the edit part, not in the combo itself, so the combo is reached through
    // its edit.
    SECComboBtn* combo = edit ? edit->GetComboBtn() : nullptr;
    if (!combo || combo->GetCount() <= 0) return;
    const int selection = combo->GetCurSel();
    if (selection < 0) return;
    CString text;
    combo->GetLBText(selection, text);
    const CZoomPreset preset(text);
    // Text that is no zoom preset clears the selection in the preset manager and in the combo
    // alike, so the two do not disagree, and leaves the viewport's zoom alone.
    if (!preset.IsValid()) {
        CUIZoomPresetMgr::Instance()->SetCurSel(-1);
        combo->SetCurSel(-1);
        return;
    }
    // The manager learns the choice even when no viewport is active to be zoomed.
    CUIZoomPresetMgr::Instance()->SetCurSel(preset);
    if (CUIViewport* viewport = ActiveViewportOfDesk(this))
        viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(preset.GetZoom(), true));
}

// While the zoom box has the focus the arrow keys must reach its edit and list. The accelerator
// table without them is installed here, and OnKillFocusZoom puts the full one back, so the two
// calls belong in pairs.
void CLVDeskTop::OnSetFocusZoom() {
    if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd()) wnd->DisableArrowKeys(true);
}

void CLVDeskTop::OnKillFocusZoom() {
    if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd()) wnd->DisableArrowKeys(false);
}

void CLVDeskTop::OnSelChangeHPPreset() {
    auto* combo = dynamic_cast<CComboBox*>(CWnd::GetFocus());
    const int selection = GetCurSelOfActiveCombo();
    CUIViewport* viewport = ActiveViewportOfDesk(this);
    if (!combo || selection == -1 || !viewport) return;
    // The item data is the command id that UpdateComboHP stored. It is sent, so the viewport has
    // dealt with it by the time this returns.
    viewport->SendMessage(WM_COMMAND, static_cast<WPARAM>(combo->GetItemData(selection)), 0);
}

void CLVDeskTop::OnUpdateUIComboHPs(CCmdUI* ui) {
    (void)ui;
    UpdateAllComboHPs();
}

// A toolbar can stand on several frame windows and hold the combo more than once, so each copy
// found is refilled.
void CLVDeskTop::UpdateAllComboHPs() {
    for (int i = 0; i < GetDeskTopWndCount(); ++i) {
        CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i);
        if (!wnd) continue;
        RG<CComboBox*> combos;
        wnd->GetToolbarCombo(kCmdHPCombo, &combos);
        for (CComboBox* combo : combos) UpdateComboHP(combo);
    }
}

void CLVDeskTop::UpdateComboHP(CComboBox* combo) {
    CUIViewingArea* area = GetViewingArea();
    CUIHPMgr* manager = area ? area->GetHPMgr() : nullptr;
    // The user is choosing from the open list; refilling it would move the choice.
    if (!combo || combo->GetDroppedState() || !manager) return;
    // Redrawing stays off while the list is emptied and refilled, so it doesn't flicker; it has to
    // be turned on again below, or the combo would stay unpainted.
    combo->SendMessage(WM_SETREDRAW, FALSE, 0);
    combo->ResetContent();
    CUIViewingSubArea* hanging = area->GetHPViewingSubArea();
    const CVLayout* current = hanging ? hanging->GetLayout() : nullptr;
    int select = -1;
    const auto add = [&](const RGR<CVLayout>& layouts, UINT first) {
        for (int i = 0; i < layouts.GetSize(); ++i) {
            const CVLayout* layout = layouts.GetAt(i);
            const int index = combo->AddString(layout->GetName());
            // The id goes to the index AddString returned. With layouts A and B in the automated
            // list, B carries 19786, which OnSelChangeHPPreset later sends as a command.
            combo->SetItemData(index, first + static_cast<UINT>(i));
            // Compared by address, not by name, so two protocols of the same name are not mistaken
            // for each other.
            if (current && layout == current) select = index;
        }
    };
    add(area->GetAutomatedHangingProtocols(), kFirstAutomatedHP);
    RGR<CVLayout> defaults;
    manager->GetDefaultHPs(&defaults);
    add(defaults, kFirstDefaultHP);
    // With no protocol hanging, or one that is in neither list, select is still -1 and the combo
    // shows no choice.
    combo->SetCurSel(select);
    combo->SendMessage(WM_SETREDRAW, TRUE, 0);
    combo->Invalidate();
}

void CLVDeskTop::ComboSetCurSel(UINT comboId, const CString& text) {
    int index = -1;
    for (int i = 0; i < GetDeskTopWndCount(); ++i) {
        CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i);
        if (!wnd) continue;
        RG<CComboBox*> combos;
        wnd->GetToolbarCombo(comboId, &combos);
        if (combos.IsEmpty()) continue;
        // The text is looked up once, in the first combo found, and that index is set on all the
        // others, so their lists must have the same order. Text that isn't found gives -1, which
        // clears the selection, and the next window's combo is searched again.
        if (index == -1) index = combos[0]->FindStringExact(-1, text);
        for (CComboBox* combo : combos) combo->SetCurSel(index);
    }
}
