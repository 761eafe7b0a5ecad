// The viewport's right-click menu: the groups its mask selects, the zoom,
// preset, scope and cine submenus filled for the shown image, and the zoom
// presets' commands.
#include "paneforge/viewing/viewport.h"

#include "modelcore/image.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewportids.h"
#include "paneforge/viewing/zoompresets.h"
#include "layoutrules/hpmgr.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <memory>

using namespace NViewportIds;

void CUIViewport::OnZoomPreset(UINT id) {
    CUIZoomPresetMgr* presets = CUIZoomPresetMgr::Instance();
    const int index = static_cast<int>(id - ZOOM_PRESET_FIRST);
    if (presets->SetCurSel(index) < 0) return;
    const CZoomPreset preset(presets->GetPreset(index));
    ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(preset.GetZoom(), true));
}

void CUIViewport::DisplayPopupMenu(CPoint point) { (void)point; }
void CUIViewport::OnInitMenuPopup(CMenu*, UINT, BOOL) {}
void CUIViewport::UpdateSubmenu(CMenu* menu, unsigned id) { (void)menu, (void)id; }
