// The viewport's right-click menu: the groups its mask selects, the zoom,
// preset, scope and cine submenus filled for the shown image, and the zoom
// presets' commands.
#include "paneforge/viewing/viewport.h"

#include "layoutrules/editor/layoutmenu.h"
#include "layoutrules/hpmgr.h"
#include "modelcore/image.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewportids.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <memory>

// Turns the command id back into the preset's index, makes that preset the manager's current one
// and sends its zoom out as a scoped command. Id 10200, for example, is index 3.
void CUIViewport::OnZoomPreset(UINT id) {
    CUIZoomPresetMgr* presets = CUIZoomPresetMgr::Instance();
    const int index = static_cast<int>(id - NViewportIds::ZOOM_PRESET_FIRST);
    // A negative answer ends the command here, before the index is used to fetch a preset.
    if (presets->SetCurSel(index) < 0) return;
    const CZoomPreset preset(presets->GetPreset(index));
    ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(preset.GetZoom(), true));
}

// Builds the whole menu anew for each click, tracks it and takes it apart again. An entry needs
// its bit in m_popupMask and mostly also something to act on, an image or a cine. The point is in
// client coordinates.
void CUIViewport::DisplayPopupMenu(CPoint point) {
    if (m_popupMask == 0 || !m_showMenu) return;
    CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    // PrePopupMenu gets the menu while it is still empty, PostPopupMenu once the entries below are
    // in, so what they add ends up above or below the standard entries.
    PrePopupMenu(&menu);

    const unsigned long mask = m_popupMask;
    CVImageContext* context = GetImageContext();
    CVCineContext* cine = GetCineContext();
    const bool image = context != nullptr;
    const bool imageOrCine = image || cine != nullptr;
    // True if at least one of the given bits is set, not only if all are.
    const auto has = [mask](unsigned long bits) { return (mask & bits) != 0; };
    // Adds the submenu first and fills it afterwards, because the zoom and cine updates look for
    // their submenu in the parent menu and do nothing to it if it is not there.
    const auto submenu = [&](unsigned id, unsigned text) {
        NUIMenuUtils::AddSubmenu(&menu, id, text, -1);
        UpdateSubmenu(&menu, id);
    };
    const auto item = [&](unsigned id, unsigned text) { NUIMenuUtils::AddMenuItem(&menu, id, text, -1); };

    if (image && has(POPUP_ZOOM_ABSOLUTE | POPUP_ZOOM_RELATIVE | POPUP_ZOOM_TRUE_SIZE | POPUP_ZOOM_FIT))
        submenu(NViewportIds::MENU_ZOOM, CUIMsgStr::kNoText);
    if (image && has(POPUP_WINDOW_PRESETS)) submenu(NViewportIds::MENU_WL_PRESETS, CUIMsgStr::kNoText);
    if (has(POPUP_SCOPE)) submenu(NViewportIds::MENU_SCOPE, NViewportIds::TEXT_SCOPE);
    // With only the multi-frame bit set, the cine submenu appears for an image of two or more
    // frames, while a single-frame image goes without it.
    const bool multiFrame = image && context->GetImage() && context->GetImage()->GetFrameCount() > 1;
    if ((has(POPUP_CINE) && imageOrCine) || (has(POPUP_CINE_MULTIFRAME) && multiFrame))
        submenu(NViewportIds::MENU_CINE, NViewportIds::TEXT_CINE);
    if (imageOrCine && has(POPUP_ORIENTATION)) submenu(NViewportIds::MENU_ORIENTATION, NViewportIds::TEXT_ORIENTATION);
    if (cine) {
        NUIMenuUtils::AddSubmenuI18N(&menu, NViewportIds::MENU_SUBTRACT, CString(L"Toggle Subtract!"), -1);
        UpdateSubmenu(&menu, NViewportIds::MENU_SUBTRACT);
    }
    if (image && has(POPUP_IMAGE_A | POPUP_IMAGE_B)) submenu(NViewportIds::MENU_IMAGE, NViewportIds::TEXT_IMAGE);
    if (image && has(POPUP_ANNOTATIONS)) {
        submenu(NViewportIds::MENU_ANNOTATIONS, NViewportIds::TEXT_ANNOTATIONS);
        // No menu returned means no entry for predefined texts.
        if (std::unique_ptr<CMenu> texts = CreateMenuAnnotTextPredefined())
            NUIMenuUtils::AddSubmenu(&menu, texts.get(), NViewportIds::TEXT_PREDEFINED, -1);
    }
    if (image && has(POPUP_MASK)) submenu(NViewportIds::MENU_MASK, NViewportIds::TEXT_MASK);
    if (image && has(POPUP_FILTERS)) submenu(NViewportIds::MENU_FILTERS, NViewportIds::TEXT_FILTERS);
    if (image && has(POPUP_DISPLAY)) submenu(NViewportIds::MENU_DISPLAY, NViewportIds::TEXT_DISPLAY);
    if (image && has(POPUP_EXPORT)) submenu(NViewportIds::MENU_EXPORT, NViewportIds::TEXT_EXPORT);
    if (image && has(POPUP_INFO)) item(NViewportIds::INFO, NViewportIds::TEXT_INFO);
    if (image && has(POPUP_COPY)) item(NViewportIds::COPY, NViewportIds::TEXT_COPY);
    if (image && has(POPUP_EXTRA_ITEM)) item(NViewportIds::EXTRA_ITEM, NViewportIds::EXTRA_ITEM);
    if (image && has(POPUP_WINDOW_PRESETS)) item(NViewportIds::WINDOW_PALETTE_COLOR, CUIMsgStr::kNoText);
    if (image && has(POPUP_RESET)) item(NViewportIds::RESET, NViewportIds::TEXT_RESET);

    // The layout menu draws its items itself: it and the layouts it shows
    // must outlive the tracking.
    std::unique_ptr<CUILayoutMenu> layouts;
    // Stays empty when the viewing area has no protocol manager; the layout menu is then created
    // with the automated protocols alone.
    RGR<CVLayout> defaults;
    // Stays -1 until the layout menu really hangs in the popup; the cleanup at the end relies on
    // that.
    int layoutPosition = -1;
    CUIViewingArea* area = GetViewingArea();
    CUIViewingSubArea* subArea = GetViewingSubArea();
    if (area && subArea && subArea->GetMonitorGroup() && has(POPUP_HANGING_PROTOCOLS)) {
        if (CUIHPMgr* manager = area->GetHPMgr()) manager->GetDefaultHPs(&defaults);
        layouts = std::make_unique<CUILayoutMenu>();
        // If creation fails, nothing is appended and the position stays -1, so the cleanup has no
        // entry to give back.
        if (layouts->Create(*subArea->GetMonitorGroup(), area->GetAutomatedHangingProtocols(), defaults)) {
            // The count before appending is the zero-based position of the new entry: with five
            // entries present it becomes number 5.
            layoutPosition = menu.GetMenuItemCount();
            menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(layouts->GetSafeHmenu()),
                            CUIMsgStr(NViewportIds::TEXT_HANGING_PROTOCOLS, 0).ToString());
            // Protocols hang on one sub-area only; elsewhere they are shown, greyed.
            if (area->GetHPViewingSubArea() != subArea)
                menu.EnableMenuItem(static_cast<UINT>(layoutPosition), MF_BYPOSITION | MF_GRAYED);
        }
    }
    if (has(POPUP_MONITOR_LAYOUT))
        submenu(CCtlMonitorSystem::Instance()->IsMultiMonitor() ? NViewportIds::MENU_LAYOUT_MULTI : NViewportIds::MENU_LAYOUT, NViewportIds::TEXT_LAYOUT);

    // The layout entry is later taken out by its position, so PostPopupMenu must not add or remove
    // entries above it.
    PostPopupMenu(&menu);
    // Comes after the last entries are added, so that those get their shortcuts too.
    if (m_assignShortcuts) NUIMenuUtils::AssignShortcuts(&menu, NShortcut::GetCurrentShortCutTable());
    CPoint screen = point;
    ClientToScreen(&screen);
    // Returns once the menu is closed. The objects behind the entries have to live until then, and
    // the chosen command reaches this window as a command message.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    // The layout menu's own object destroys its menu: the popup gives it back first.
    if (layoutPosition >= 0) menu.RemoveMenu(static_cast<UINT>(layoutPosition), MF_BYPOSITION);
    // Must follow the removal above and precede DestroyMenu, which destroys the submenus still
    // attached to the popup.
    layouts.reset();
    menu.DestroyMenu();
}

// Refreshes the item states through the viewport's command handlers as a popup opens. The window's
// system menu is left alone.
void CUIViewport::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
    (void)index;
    if (!sysMenu && popup) NUIMenuUtils::HandleUpdateCmdUI(popup, this);
}

// Fills the submenu with the given id, or with id 0 each one that has an update. Other ids, such
// as MENU_IMAGE, match no branch and their submenu stays as it was added.
void CUIViewport::UpdateSubmenu(CMenu* menu, unsigned id) {
    if (id == 0 || id == NViewportIds::MENU_WL_PRESETS) {
        NUIMenuUtils::UpdateWindowLevelPresets(menu, this);
        m_currentPreset = GetCurrentWLPreset();
    }
    if (id == 0 || id == NViewportIds::MENU_ZOOM) UpdateZoomSubmenu(menu);
    if (id == 0 || id == NViewportIds::MENU_SCOPE) UpdateScopeSubmenu(menu);
    if (id == 0 || id == NViewportIds::MENU_CINE) UpdateCineSubmenu(menu);
}

// True size needs an image, a calibrated monitor system and a pixel spacing; if one is missing the
// answer is false. The spacing values themselves are not used, just whether they could be had.
bool CUIViewport::IsTrueSizeAvailable() const {
    CVImageContext* context = GetStaticContext();
    double x = 0.0;
    double y = 0.0;
    return context && CCtlMonitorSystem::Instance()->IsCalibrated() && context->GetPixelSpacing(&x, &y);
}

// Replaces the zoom submenu instead of editing it, since its items depend on the preset list, the
// mask and the current zoom. Without such a submenu in the given menu nothing happens.
void CUIViewport::UpdateZoomSubmenu(CMenu* menu) {
    const int position = NUIMenuUtils::FindMenuString(*menu, NViewportIds::MENU_ZOOM);
    if (position < 0) return;
    CVImageContext* context = GetImageContext();
    CVZoom current = context ? context->GetZoom() : CVZoom(static_cast<CVZoom::EType>(0), 1.0);
    const bool trueSize = IsTrueSizeAvailable();
    // On a screen that cannot show true size the picture is shown fitted.
    if (current.GetType() == CVZoom::TRUE_SIZE && !trueSize) current = CVZoom(CVZoom::RELATIVE, 1.0);

    // The new submenu goes in at the position freed here, so the entries after it keep their
    // places.
    menu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    auto zoom = std::make_unique<CMenu>();
    zoom->CreatePopupMenu();
    const unsigned long mask = m_popupMask;
    CUIZoomPresetMgr* presets = CUIZoomPresetMgr::Instance();
    UINT breakFlag = 0;
    for (int i = 0; i < presets->GetPresetCount(); ++i) {
        const CZoomPreset& preset = presets->GetPreset(i);
        const CVZoom::EType type = preset.GetZoom().GetType();
        // Between the relative and the absolute presets: true size, then the
        // item 10013, and the absolute presets in a column of their own.
        if (i > 0 && type == CVZoom::ABSOLUTE && presets->GetPreset(i - 1).GetZoom().GetType() == CVZoom::RELATIVE) {
            // Both items hang on the step from a relative to an absolute preset in the list. With
            // two relative presets followed by absolute ones they are added in the pass for index
            // 2, before that preset.
            if (mask & POPUP_ZOOM_TRUE_SIZE)
                zoom->AppendMenu(MF_STRING, NViewportIds::ZOOM_TRUE_SIZE, CUIMsgStr(NViewportIds::TEXT_TRUE_SIZE, 0).ToString());
            if (mask & POPUP_ZOOM_FIT) zoom->AppendMenu(MF_STRING, NViewportIds::ZOOM_FIT, CUIMsgStr(NViewportIds::TEXT_ZOOM_FIT, 0).ToString());
            breakFlag = MF_MENUBARBREAK;
        }
        if ((type == CVZoom::ABSOLUTE && (mask & POPUP_ZOOM_ABSOLUTE)) ||
            (type == CVZoom::RELATIVE && (mask & POPUP_ZOOM_RELATIVE))) {
            // Compares with the adjusted zoom: an image set to true size on an uncalibrated screen
            // gets its check mark at the relative preset of factor 1.
            const UINT checked = preset.GetZoom() == current ? MF_CHECKED : MF_UNCHECKED;
            // The id comes from the index in the preset list and not from the place in the menu.
            // Presets the mask leaves out therefore do not shift the ids that OnZoomPreset
            // decodes.
            zoom->AppendMenu(MF_STRING | checked | breakFlag, NViewportIds::ZOOM_PRESET_FIRST + static_cast<UINT>(i), preset.GetName());
            // Only the first item after the step opens a new column; keeping the flag would give
            // each further preset its own.
            breakFlag = 0;
        }
    }
    // If the mask left the item out, this call and the next find no such command and change
    // nothing.
    zoom->EnableMenuItem(NViewportIds::ZOOM_TRUE_SIZE, MF_BYCOMMAND | (trueSize ? MF_ENABLED : MF_GRAYED));
    zoom->CheckMenuItem(NViewportIds::ZOOM_TRUE_SIZE, MF_BYCOMMAND | (current.GetType() == CVZoom::TRUE_SIZE ? MF_CHECKED : MF_UNCHECKED));
    NUIMenuUtils::AddSubmenu(menu, zoom.get(), NViewportIds::MENU_ZOOM, position);
}

// The search by command also goes down into submenus, so this works on the popup itself although
// the item sits one level lower. The id is given twice, to find the item and to keep it.
void CUIViewport::UpdateScopeSubmenu(CMenu* menu) {
    CUIDeskTop* desktop = GetUIDeskTop();
    const bool several = desktop && CUIViewportIterator(desktop, true).GetCount() > 1;
    const CString text = CUIMsgStr(several ? NViewportIds::TEXT_SCOPE_SELECTED : NViewportIds::TEXT_SCOPE_VIEWPORT, 0).ToString();
    menu->ModifyMenu(NViewportIds::SCOPE_SELECTION, MF_BYCOMMAND | MF_STRING, NViewportIds::SCOPE_SELECTION, text);
}

void CUIViewport::UpdateCineSubmenu(CMenu* menu) {
    const int position = NUIMenuUtils::FindMenuString(*menu, NViewportIds::MENU_CINE);
    if (position >= 0) {
        CMenu* cineMenu = menu->GetSubMenu(position);
        // Keeps the item from being inserted a second time when the same menu is updated again.
        if (cineMenu && cineMenu->GetMenuState(NViewportIds::CINE_TAG_SPEED, MF_BYCOMMAND) == kMenuError)
            cineMenu->InsertMenu(NViewportIds::CINE_FIRST_ITEM, MF_BYCOMMAND | MF_STRING | MF_MENUBARBREAK, NViewportIds::CINE_TAG_SPEED,
                                 CUIMsgStr(NViewportIds::TEXT_CINE_TAG_SPEED, 0).ToString());
    }
    CVCineContext* cine = GetCineContext();
    // Runs even if no cine submenu was found above. A cine with a single frame, or one that is
    // linked, cannot be tagged.
    const bool taggable = cine && cine->GetFrameCount() > 1 && !IsCineLinkActive();
    menu->EnableMenuItem(NViewportIds::TAG_CINE_IMAGES, MF_BYCOMMAND | (taggable ? MF_ENABLED : MF_GRAYED));
}
