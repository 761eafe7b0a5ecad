/*
 * Keeps a toolbar list in step with the window presets of the active viewport. Each update
 * compares the shown names with the viewport's presets, refills the list when they differ, and
 * then selects the entry that fits the image's present window. Nothing is stored between updates,
 * since the list's own texts serve as the record of what was filled in.
 */
#include "toolsuite/controls/combobtnwindow.h"

#include "toolsuite/controls/toolbarbuttons.h"

#include "common/desktop/lvaccessors.h"
#include "paneforge/framework/uiutils.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/vlutils.h"

#include <new>

SECButtonClass classCLVComboBtnWindow = {"CLVComboBtnWindow", &CLVComboBtnWindow::CreateButton};

CLVComboBtnWindow::CLVComboBtnWindow() { m_nWidth = kWidth; }

SECStdBtn* CLVComboBtnWindow::CreateButton() { return new (std::nothrow) CLVComboBtnWindow; }

SECButtonClass* CLVComboBtnWindow::GetButtonClass() const { return &classCLVComboBtnWindow; }

void CLVComboBtnWindow::UpdateContents() {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    // Without an active image the list keeps its last entries and selection.
    if (!context || !GetSafeHwnd()) return;
    RGQ<CDWindowLevel> presets;
    viewport->GetWindowLevelPresets(&presets);
    // An empty list never counts as the same, and equal counts keep every index valid for
    // GetLBText below.
    bool same = GetCount() == presets.GetSize() && GetCount() > 0;
    for (int i = 0; same && i < presets.GetSize(); ++i) {
        CString text;
        GetLBText(i, text);
        same = text == NLVUilUtils::GetWindowLevelName(*presets[i]);
    }
    if (!same) {
        SendMessage(WM_SETREDRAW, FALSE);
        ResetContent();
        // Entries go in preset order, so a list position is also an index into the presets.
        for (int i = 0; i < presets.GetSize(); ++i) AddString(NLVUilUtils::GetWindowLevelName(*presets[i]));
        SendMessage(WM_SETREDRAW, TRUE);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
    }
    // An open list keeps the entry under the user's pointer.
    if (!GetDroppedState())
        SetCurSel(NVLUtils::FindWindowLevelByDisplayName(presets, context->GetWindowLevel(false).GetDisplayName()));
}
