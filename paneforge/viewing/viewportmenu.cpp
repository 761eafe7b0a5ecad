// The viewport's right-click menu: the groups its mask selects, the zoom,
// preset, scope and cine submenus filled for the shown image, and the zoom
// presets' commands.
#include "paneforge/viewing/viewport.h"

void CUIViewport::OnZoomPreset(UINT id) { (void)id; }
void CUIViewport::UpdateSubmenu(CMenu* menu, unsigned id) { (void)menu, (void)id; }
void CUIViewport::DisplayPopupMenu(CPoint point) { (void)point; }
