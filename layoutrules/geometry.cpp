// Where the areas of a layout lie when it is shown in a rectangle, and
// which area a point falls in.
#include "basecraft/eventlog.h"
#include "basecraft/rg.h"
#include "layoutrules/areageometry.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/treedef.h"
#include "platform/ui/dc.h"
#include "widgetry/msgstr.h"

#include <cmath>

namespace NVArea {

bool Contains(const CVArea& area, const CPoint& point) {
    const double x = point.x;
    const double y = point.y;
    return area.left <= x && x <= area.right && area.top <= y && y <= area.bottom;
}

CRect GetRect(const CVArea& area) {
    auto round = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    return CRect(round(area.left), round(area.top), round(area.right), round(area.bottom));
}

bool SubtractBorder(CVArea* area, const CRect& border, CString* error) {
    if (border.left + border.right < std::fabs(area->right - area->left) &&
        border.top + border.bottom < std::fabs(area->bottom - area->top)) {
        area->left += border.left;
        area->top += border.top;
        area->right -= border.right;
        area->bottom -= border.bottom;
        return true;
    }
    if (error) {
        NGEventLog::LogIf(NGEventLog::Error, 10687,
                          NGEventLog::CMessage(L"The border of this area can not be subtracted"));
        *error = CUIMsgStr(19454, 0).ToString();
    }
    return false;
}

bool FillIfInside(const CVArea& area, CDC* dc, const CRect& rect, unsigned long colour) {
    if (rect.left < area.left || rect.right > area.right || rect.top < area.top || rect.bottom > area.bottom)
        return false;
    dc->FillSolidRect(&rect, colour);
    return true;
}

double Interpolate(double a, double b, int i, int n) { return i * b / n + (n - i) * a / n; }

void SplitArea(std::vector<CVArea>* parts, const CVArea& area, bool splitHorizontal, int count) {
    parts->clear();
    if (count == 1) {
        parts->push_back(area);
        return;
    }
    for (int i = 0; i < count; ++i) {
        CVArea part = area;
        if (splitHorizontal) {
            part.left = Interpolate(area.left, area.right, i, count);
            part.right = Interpolate(area.left, area.right, i + 1, count);
        } else {
            part.top = Interpolate(area.top, area.bottom, i, count);
            part.bottom = Interpolate(area.top, area.bottom, i + 1, count);
        }
        parts->push_back(part);
    }
}

} // namespace NVArea

namespace {

CVArea ToArea(const CRect& rect) { return CVArea(rect.left, rect.top, rect.right, rect.bottom); }

} // namespace

void CVTreeDef::GetSeriesAreaRects(const CVArea& area, RG<CRect>* rects) const {
    std::vector<CVArea> parts;
    NVArea::SplitArea(&parts, area, m_splitHorizontal, GetChildCount());
    for (std::size_t i = 0; i < parts.size(); ++i) m_children[i]->GetSeriesAreaRects(parts[i], rects);
}

void CVTreeDef::GetViewportRects(const CVArea& area, RG<CRect>* rects) const {
    std::vector<CVArea> parts;
    NVArea::SplitArea(&parts, area, m_splitHorizontal, GetChildCount());
    for (std::size_t i = 0; i < parts.size(); ++i) m_children[i]->GetViewportRects(parts[i], rects);
}

void CVSeriesAreaDef::GetSeriesAreaRects(const CVArea& area, RG<CRect>* rects) const {
    rects->Add(NVArea::GetRect(area));
}

void CVViewportAreaDef::GetViewportRects(const CVArea& area, RG<CRect>* rects) const {
    rects->Add(NVArea::GetRect(area));
}

const CVTreeDef* CVTreeDef::FindTreeDef(const CRect& rect, const CPoint& point, bool seriesAreas) const {
    return FindTreeDefImpl(ToArea(rect), point, seriesAreas);
}

CVTreeDef* CVTreeDef::FindTreeDef(const CRect& rect, const CPoint& point, bool seriesAreas) {
    return FindTreeDefImpl(ToArea(rect), point, seriesAreas);
}

CVTreeDef* CVTreeDef::FindTreeDefImpl(const CVArea& area, const CPoint& point, bool seriesAreas) const {
    std::vector<CVArea> parts;
    NVArea::SplitArea(&parts, area, m_splitHorizontal, GetChildCount());
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (CVTreeDef* found = m_children[i]->FindTreeDefImpl(parts[i], point, seriesAreas)) return found;
    return nullptr;
}

CVTreeDef* CVSeriesAreaDef::FindTreeDefImpl(const CVArea& area, const CPoint& point, bool seriesAreas) const {
    if (!seriesAreas) return CVTreeDef::FindTreeDefImpl(area, point, seriesAreas);
    // The hit test hands out the node under the mouse for the editor to change.
    return NVArea::Contains(area, point) ? const_cast<CVSeriesAreaDef*>(this) : nullptr;
}

CVTreeDef* CVViewportAreaDef::FindTreeDefImpl(const CVArea& area, const CPoint& point, bool seriesAreas) const {
    if (seriesAreas) return nullptr;
    return NVArea::Contains(area, point) ? const_cast<CVViewportAreaDef*>(this) : nullptr;
}
