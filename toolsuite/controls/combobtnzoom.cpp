/*
 * Keeps an editable list of zoom presets and turns text confirmed with Enter into a change of the
 * shared preset manager. The Enter path changes the presets, zooms the active viewport, refills
 * this list, rebuilds the zoom shortcuts and lastly hands the focus to the viewport. Routine
 * updates stay away while the user types or has the list open, so the Enter path calls the refill
 * directly. The button's change tick lets the refill be skipped while the presets are unchanged.
 */
#include "toolsuite/controls/combobtnzoom.h"

#include "toolsuite/controls/toolbarbuttons.h"
#include "toolsuite/toolsuiteids.h"

#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/resources.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <memory>
#include <new>

SECButtonClass classCLVComboBtnZoom = {"CLVComboBtnZoom", &CLVComboBtnZoom::CreateButton};

namespace {

// The dynamic zoom commands, one a preset.
constexpr UINT kZoomCommandFirst = 10197;
// Both ends belong to the range, which gives 10296 - 10197 + 1 = 100 commands.
constexpr UINT kZoomCommandLast = 10296;
// The question's buttons and icon.
constexpr unsigned kBoxOkCancel = 0x1;
constexpr unsigned kBoxQuestion = 0x20;

// Type and factor must both agree exactly, so a zoom of the same factor but another type is a
// different one.
bool IsSameZoom(const CVZoom& a, const CVZoom& b) { return a.GetType() == b.GetType() && a.GetFactor() == b.GetFactor(); }

} // namespace

CLVComboBtnZoom::CLVComboBtnZoom() { m_nWidth = kWidth; }

SECStdBtn* CLVComboBtnZoom::CreateButton() { return new (std::nothrow) CLVComboBtnZoom; }

SECButtonClass* CLVComboBtnZoom::GetButtonClass() const { return &classCLVComboBtnZoom; }

void CLVComboBtnZoom::UpdateContents() {
    if (!GetSafeHwnd()) return;
    // The user is typing a zoom: the text stays as it is.
    const CWnd* focus = CWnd::GetFocus();
    if (focus && IsChild(focus)) return;
    if (GetDroppedState()) return;
    RefreshZoomPresetList();
}

int CLVComboBtnZoom::RefreshZoomPresetList() {
    CUIZoomPresetMgr* mgr = CUIZoomPresetMgr::Instance();
    if (GetSafeHwnd() && mgr->HasChanged(&m_changeTick)) {
        CUIViewport* viewport = NLVAccessors::GetActiveViewport();
        const CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
        SendMessage(WM_SETREDRAW, FALSE);
        ResetContent();
        // Stays -1 when no preset has the image's zoom or there is no image, and SetCurSel(-1)
        // then clears the selection. If several presets match, the last one wins.
        int selected = -1;
        for (int i = 0; i < mgr->GetPresetCount(); ++i) {
            AddString(mgr->GetPreset(i).GetName());
            if (context && IsSameZoom(mgr->GetPreset(i).GetZoom(), context->GetZoom())) selected = i;
        }
        SetCurSel(selected);
        SendMessage(WM_SETREDRAW, TRUE);
        Invalidate(TRUE);
    }
    return GetSafeHwnd() ? GetCount() : 0;
}

void CLVComboBtnZoom::OnNotifyEnterKeyPressed() {
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr;
    if (!desktop) return;
    CWnd* desktopWnd = desktop->GetDeskTopWndForChild(this);
    CUIViewingArea* area = desktop->GetViewingArea();
    CUIViewport* viewport = area ? area->GetActiveViewport() : nullptr;
    // Nothing typed is evaluated without a viewport to zoom, so the presets stay unchanged too.
    if (!viewport) return;

    CUIZoomPresetMgr* mgr = CUIZoomPresetMgr::Instance();
    bool changed = false;
    // The text typed is the edit's.
    CString text;
    if (CEdit* edit = GetEdit())
        edit->GetWindowText(text);
    else
        GetWindowText(text);
    // Trimming first makes a text of blanks count as empty, which asks for removal.
    text.Trim();
    if (text.IsEmpty()) {
        // An empty text removes the current preset, unless it is built in.
        const int current = mgr->GetCurSel();
        // The manager may have no current preset, so the index is checked before it is used.
        if (current >= 0 && current < mgr->GetPresetCount()) {
            const CString name = mgr->GetPreset(current).GetName();
            if (!CZoomPreset(name).IsDefault() &&
                NUIWndUtils::MessageBoxW(CUIMsgStr(NToolSuiteIds::kTextRemoveZoomPreset, 1) << name,
                                         NToolSuiteIds::kTextRemoveZoomPresetCaption,
                                         kBoxOkCancel | kBoxQuestion, this) == IDOK) {
                mgr->RemovePreset(current);
                changed = true;
                // The viewport moves on to the first remaining preset; with none left it keeps its
                // zoom.
                if (mgr->GetPresetCount() > 0)
                    viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(mgr->GetPreset(0).GetZoom(), true));
            }
        }
    } else {
        const CZoomPreset preset(text);
        // Text that is no valid zoom leaves both the presets and the viewport as they are.
        if (preset.IsValid()) {
            mgr->InsertSorted(preset);
            changed = true;
            viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(preset.GetZoom(), true));
        }
    }
    // Not through UpdateContents, which would return early while the edit still has the focus.
    RefreshZoomPresetList();
    if (changed && desktopWnd) UpdateZoomShortcuts(desktopWnd);
    // Ends the typing state, so that later calls of UpdateContents pass their focus check again.
    viewport->SetFocus();
}

void CLVComboBtnZoom::UpdateZoomShortcuts(CWnd* desktopWnd) {
    auto* wnd = dynamic_cast<CLVDeskTopWnd*>(desktopWnd);
    CLVDeskTop* desktop = wnd ? wnd->GetLVDeskTop() : nullptr;
    if (!desktop) return;
    CUIZoomPresetMgr* mgr = CUIZoomPresetMgr::Instance();
    RG<CString> names;
    // Names beyond the command range are left out: of 120 presets the first 100 are taken.
    for (int i = 0; i < mgr->GetPresetCount() && i < static_cast<int>(kZoomCommandLast - kZoomCommandFirst + 1); ++i)
        names.Add(mgr->GetPreset(i).GetName());
    CUICommandList commands;
    CString description;
    NUi::LoadStringW(NToolSuiteIds::kTextZoomCommand, &description);
    commands.AppendCmdRange(kZoomCommandFirst, kZoomCommandLast, &names, L"Image:Zoom:", description);
    CUIShortcutTable table(&desktop->GetKeyUser(), CString());
    table.MaintenanceDynamicCommands(&commands, kZoomCommandFirst, kZoomCommandLast);
    // The desktop receives the finished table before its window applies the shortcuts.
    desktop->SetShortcuts(table);
    wnd->ApplyFilteredShortcuts();
}
