// Splitting nodes of a layout tree into grids of copies, and handing the
// monitor configuration down the tree so that grid lines fall on monitor
// borders.
#include "basecraft/eventlog.h"
#include "basecraft/rg.h"
#include "layoutrules/treedef.h"

namespace {

bool Fits(int cells, int monitors) { return cells % monitors == 0 || monitors % cells == 0; }

// Several cells per monitor, or a cell over several whole monitors, in each
// direction; never a grid line inside a monitor. An empty configuration or
// grid fits nothing.
bool IsGridCompatible(const CCtlMonitorConfig& config, const CSize& grid) {
    const bool fits = config.m_rows > 0 && config.m_columns > 0 && grid.cx > 0 && grid.cy > 0 &&
                      Fits(grid.cy, config.m_rows) && Fits(grid.cx, config.m_columns);
    if (!fits)
        NGEventLog::LogIf(NGEventLog::Error, 10728,
                          NGEventLog::CMessage(L"Layout will not be appropriate for your viewing monitor configuration."));
    return fits;
}

bool DivideMonitorConfig(const CCtlMonitorConfig& source, bool splitHorizontal, int count, CCtlMonitorConfig* result) {
    *result = source;
    if (count == 1) return true;
    if (splitHorizontal) {
        if (IsGridCompatible(*result, CSize(count, 1))) {
            result->m_columns = count < source.m_columns ? source.m_columns / count : 1;
            return true;
        }
        NGEventLog::LogIf(NGEventLog::Error, 10729,
                          NGEventLog::CMessage(L"Layout is not appropriate for your viewing monitors."));
        return false;
    }
    if (IsGridCompatible(*result, CSize(1, count))) {
        result->m_rows = count < source.m_rows ? source.m_rows / count : 1;
        return true;
    }
    NGEventLog::LogIf(NGEventLog::Error, 10730,
                      NGEventLog::CMessage(L"Layout is not appropriate for your viewing monitors."));
    return false;
}

} // namespace

bool CVTreeDef::UpdateMonitorConfig(const CCtlMonitorConfig& parent, bool splitHorizontal, int count) {
    if (!DivideMonitorConfig(parent, splitHorizontal, count, &m_monitorConfig)) return false;
    const int children = GetChildCount();
    for (const auto& child : m_children) child->UpdateMonitorConfig(m_monitorConfig, m_splitHorizontal, children);
    return true;
}

bool CVLayoutDef::UpdateMonitorConfig(const CCtlMonitorConfig& config) {
    return CVTreeDef::UpdateMonitorConfig(config, true, 1);
}

std::unique_ptr<CVTreeDef> CVTreeDef::Split(bool splitHorizontal, int count) const {
    CList copies;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CVTreeDef> copy = Clone();
        if (!copy->UpdateMonitorConfig(m_monitorConfig, splitHorizontal, count)) return nullptr;
        copies.push_back(std::move(copy));
    }
    if (copies.size() == 1) return std::move(copies.front());
    return std::make_unique<CVTreeDef>(m_monitorConfig, splitHorizontal, &copies, CRect(0, 0, 0, 0));
}

std::unique_ptr<CVTreeDef> CVTreeDef::Split(const CSize& size) const {
    if (size.cx > 1 && size.cy > 1) {
        std::unique_ptr<CVTreeDef> row = Split(true, size.cx);
        return row ? row->Split(false, size.cy) : nullptr;
    }
    if (size.cx > 1) return Split(true, size.cx);
    if (size.cy > 1) return Split(false, size.cy);
    return Split(true, 1);
}

std::unique_ptr<CVTreeDef> CVSeriesAreaDef::Split(const CSize& size) const {
    if (!IsGridCompatible(GetMonitorConfig(), size)) return nullptr;
    return CVTreeDef::Split(size);
}

bool CVTreeDef::SplitChild(int index, const CSize& size) {
    std::unique_ptr<CVTreeDef>& child = m_children.at(static_cast<std::size_t>(index));
    std::unique_ptr<CVTreeDef> grid = child->Split(size);
    if (!grid) return false;
    child = std::move(grid);
    return true;
}

bool CVLayoutDef::ChangeConfigSeriesAreas(const CSize& size) {
    RG<const CVSeriesAreaDef*> areas;
    static_cast<const CVTreeDef*>(this)->GetSeriesAreaDef(&areas);
    if (areas.IsEmpty()) return false;
    std::unique_ptr<CVTreeDef> grid = areas[0]->Split(size);
    if (!grid) return false;
    SetChild(grid.release());
    return true;
}
