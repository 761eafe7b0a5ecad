// The viewport's layout commands: the screen's series areas rearranged to
// a grid, or the viewport's own series area split into a grid of viewports.
#include "paneforge/viewing/viewport.h"

#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "widgetry/monitorsystem.h"

#include <iterator>

namespace {
// Columns and rows from the first command id of each range on.
constexpr CSize kSeriesAreaGrids[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {4, 1}, {4, 2}};
constexpr CSize kViewportGrids[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 3}, {2, 3}, {3, 1}, {3, 2},
                                    {3, 3}, {4, 1}, {4, 2}, {4, 3}, {8, 2}, {8, 1}, {8, 3}};
static_assert(std::size(kSeriesAreaGrids) == CUIViewport::ID_LAYOUT_VIEWPORTS_FIRST - CUIViewport::ID_LAYOUT_SERIES_AREAS_FIRST);
static_assert(std::size(kViewportGrids) == CUIViewport::ID_LAYOUT_VIEWPORTS_LAST - CUIViewport::ID_LAYOUT_VIEWPORTS_FIRST + 1);
} // namespace

void CUIViewport::OnChangeLayoutSeriesAreas(UINT id) {
    CUIViewingArea* area = GetViewingArea();
    if (!area) return;
    const CSize grid = kSeriesAreaGrids[id - ID_LAYOUT_SERIES_AREAS_FIRST];
    // A grid smaller than the monitor group would leave a monitor empty.
    const CUIViewingSubArea* subArea = area->GetActiveViewingSubArea();
    const CCtlMonitorGroup* group = subArea ? subArea->GetMonitorGroup() : nullptr;
    if (group && (grid.cx < group->GetColCount() || grid.cy < group->GetRowCount())) return;
    area->ChangeLayout(grid, true, 0);
}

void CUIViewport::OnChangeLayoutViewports(UINT id) {
    CUIViewingArea* area = GetViewingArea();
    CUISeriesArea* seriesArea = GetSeriesArea();
    CUIViewingSubArea* subArea = seriesArea ? seriesArea->GetViewingSubArea() : nullptr;
    if (!area || !subArea) return;
    int index = 0;
    while (index < subArea->GetAreaChildCount() && subArea->GetSeriesArea(index) != seriesArea) ++index;
    if (index == subArea->GetAreaChildCount()) return;
    area->ChangeLayout(kViewportGrids[id - ID_LAYOUT_VIEWPORTS_FIRST], false, index);
}
