// The miniature of a layout: black ground, grey frames of series areas,
// white frames of viewports, and either the areas' information text or
// coloured squares for the properties and criteria they give.
#include "layoutrules/areageometry.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/hputils.h"
#include "layoutrules/properties.h"
#include "layoutrules/treedef.h"
#include "platform/ui/dc.h"
#include "widgetry/digo.h"

#include <vector>

namespace {

// Four bands, each corner covered once.
void DrawAreaFrame(CDC* dc, const CRect& r, const CRect& b, COLORREF colour) {
    const CRect top(r.left, r.top, r.right - b.right, r.top + b.top);
    const CRect bottom(r.left + b.left, r.bottom - b.bottom, r.right, r.bottom);
    const CRect left(r.left, r.top + b.top, r.left + b.left, r.bottom);
    const CRect right(r.right - b.right, r.top, r.right, r.bottom - b.bottom);
    for (const CRect& band : {top, bottom, left, right}) dc->FillSolidRect(&band, colour);
}

// One line of white text; lowered, it is centred on the line 5 pixels above
// the area's bottom.
void DrawAreaText(CDC* dc, const CString& text, CRect rect, bool lowered) {
    const COLORREF old = dc->SetTextColor(RGB(255, 255, 255));
    rect.DeflateRect(5, 5);
    if (lowered) {
        const int half = (rect.bottom - rect.top) / 2;
        rect.top += half;
        rect.bottom += half;
    }
    dc->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_LEFT);
    dc->SetTextColor(old);
}

// Fills the square when it lies inside the area, then moves it on.
void Square(CDC* dc, const CVArea& area, CRect* square, int step, COLORREF colour) {
    NVArea::FillIfInside(area, dc, *square, colour);
    square->OffsetRect(step, 0);
}

CVArea RectArea(const CRect& rect) { return CVArea(rect.left, rect.top, rect.right, rect.bottom); }

} // namespace

void CVTreeDef::DrawChildren(CDC* dc, const CVArea& area, EIndicators indicators, unsigned long rescaleFactor) const {
    std::vector<CVArea> parts;
    NVArea::SplitArea(&parts, area, m_splitHorizontal, GetChildCount());
    for (std::size_t i = 0; i < parts.size(); ++i) m_children[i]->Draw(dc, &parts[i], indicators, rescaleFactor);
}

void CVTreeDef::Draw(CDC* dc, CVArea* area, EIndicators indicators, unsigned long rescaleFactor) const {
    DrawChildren(dc, *area, indicators, rescaleFactor);
}

void CVLayoutDef::Draw(CDC* dc, const CRect& rect, EIndicators indicators, unsigned long rescaleFactor) const {
    CVArea area = RectArea(rect);
    Draw(dc, &area, indicators, rescaleFactor);
}

void CVLayoutDef::Draw(CDC* dc, CVArea* area, EIndicators indicators, unsigned long rescaleFactor) const {
    const CRect whole = NVArea::GetRect(*area);
    dc->FillSolidRect(&whole, NCtlDigo::COLOR_BLACK);
    NVArea::SubtractBorder(area, GetBorder(), nullptr);
    DrawChildren(dc, *area, indicators, rescaleFactor);
}

void CVSeriesAreaDef::Draw(CDC* dc, CVArea* area, EIndicators indicators, unsigned long rescaleFactor) const {
    DrawAreaFrame(dc, NVArea::GetRect(*area), GetBorder(), NCtlDigo::COLOR_GRAY);
    NVArea::SubtractBorder(area, GetBorder(), nullptr);
    DrawChildren(dc, *area, indicators, rescaleFactor);
    // The series area's marks lie over its viewports'.
    if (indicators == INDICATORS_AREA_INFO)
        DrawAreaText(dc, const_cast<CVSeriesAreaDef*>(this)->GetAreaInfo(), NVArea::GetRect(*area), true);
    else if (indicators == INDICATORS_SQUARES)
        m_hangSeriesInfo->Draw(dc, NVArea::GetRect(*area), rescaleFactor);
}

void CVViewportAreaDef::Draw(CDC* dc, CVArea* area, EIndicators indicators, unsigned long rescaleFactor) const {
    DrawAreaFrame(dc, NVArea::GetRect(*area), GetBorder(), NCtlDigo::COLOR_WHITE);
    if (indicators == INDICATORS_AREA_INFO) {
        NVArea::SubtractBorder(area, GetBorder(), nullptr);
        DrawAreaText(dc, const_cast<CVViewportAreaDef*>(this)->GetAreaInfo(), NVArea::GetRect(*area), true);
    } else if (indicators == INDICATORS_SQUARES) {
        NVArea::SubtractBorder(area, GetBorder(), nullptr);
        m_hangViewportInfo->Draw(dc, NVArea::GetRect(*area), rescaleFactor);
    }
}

void CVSeriesProperties::Draw(CDC* dc, const CRect& rect, bool seriesArea, int offset,
                              unsigned long rescaleFactor) const {
    if (!m_plugIn.IsEmpty()) {
        CRect inside = rect;
        inside.DeflateRect(1, 1);
        dc->FillSolidRect(&inside, NCtlDigo::COLOR_BLACK);
        CBrush hatch;
        hatch.CreateHatchBrush(HS_BDIAGONAL, NCtlDigo::COLOR_GRAY);
        dc->FillRect(&inside, &hatch);
    }
    CRect square;
    int step = 0;
    NHPUtils::CalcRectInfo(&square, &step, rect, seriesArea, static_cast<int>(rescaleFactor));
    square.OffsetRect(offset * step, 0);
    const CVArea area = RectArea(rect);
    if (m_hasPropWindow) Square(dc, area, &square, step, NCtlDigo::COLOR_GREEN);
    if (m_hasPropZoom) Square(dc, area, &square, step, NCtlDigo::COLOR_PURPLE);
    if (m_hasPropAnnotation) Square(dc, area, &square, step, NCtlDigo::COLOR_LIGHTGRAY);
    if (!m_propOrientation.IsEmpty()) Square(dc, area, &square, step, NCtlDigo::COLOR_ORANGE);
}

void CVViewportProperties::Draw(CDC* dc, const CRect& rect, unsigned long rescaleFactor) const {
    CRect square;
    int step = 0;
    NHPUtils::CalcRectInfo(&square, &step, rect, false, static_cast<int>(rescaleFactor));
    int count = 0;
    if (m_hasPropPin || m_hasPropCine) {
        NVArea::FillIfInside(RectArea(rect), dc, square, m_hasPropPin ? NCtlDigo::COLOR_RED : NCtlDigo::COLOR_CYAN);
        count = 1;
    }
    CVSeriesProperties::Draw(dc, rect, false, count, rescaleFactor);
}

void CVHangInfo::DrawMarks(CDC* dc, const CRect& rect, bool horizontal, int skip, unsigned long rescaleFactor) const {
    CRect square;
    int step = 0;
    NHPUtils::CalcRectInfo(&square, &step, rect, horizontal, static_cast<int>(rescaleFactor));
    square.OffsetRect(skip * step, 0);
    const CVArea area = RectArea(rect);
    for (std::size_t i = 0; i < m_criteria.size(); ++i) Square(dc, area, &square, step, NCtlDigo::COLOR_YELLOW);
    if (m_timeOrder != TIME_ORDER_NONE) Square(dc, area, &square, step, NCtlDigo::COLOR_WHITE);
}
