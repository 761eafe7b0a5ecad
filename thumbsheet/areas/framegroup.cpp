/*
 * Arranges thumbnail cells in a grid, with an optional summary above them or, in a horizontal
 * view, to their left. With m_pImage set the cells are frames of that image; without it they are a
 * run of single images. Measuring, layout and painting repeat the same row and column arithmetic,
 * so a change in one must be made in the others. Layout has to come before Paint, which reads the
 * cell size stored there.
 */
#include "thumbsheet/areas/framegroup.h"

#include "platform/ui/dc.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/areas/summary.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/records.h"

#include <algorithm>

namespace {

// The same ids as the image menu in cell.cpp: 50012 to 50014 choose a mode, 50015 to 50023 one
// frame in 2 to 10.
constexpr UINT kOneFrame = 50012, kAllFrames = 50014, kFirstOneOfN = 50015, kLastOneOfN = 50023;

} // namespace

// Without an image the summary gets kModeAll and an empty list, since the loop's condition tests
// m_pImage too.
CPISummaryMFImage* CPIAreaFrameGroup::AddSummary() {
    auto summary = std::make_unique<CPISummaryMFImage>(this, m_pImage ? m_pImage->GetDisplayMode() : kModeAll);
    std::vector<CPIFrameRec*> frames;
    for (int i = 0; m_pImage && i < m_pImage->GetFrameCount(); ++i) frames.push_back(m_pImage->GetFrame(i));
    summary->SetItems(frames);
    return static_cast<CPISummaryMFImage*>(AddChild(std::move(summary)));
}

CPIAreaFrame* CPIAreaFrameGroup::AddFrameCell(CPIFrameRec* frame) {
    return static_cast<CPIAreaFrame*>(AddChild(std::make_unique<CPIAreaFrame>(this, frame)));
}

CPIAreaFrame* CPIAreaFrameGroup::GetLastCell() const { return static_cast<CPIAreaFrame*>(FindLastChild(kAreaFrame)); }

CPISummaryMFImage* CPIAreaFrameGroup::Summary() const {
    return static_cast<CPISummaryMFImage*>(FindChild(kAreaSummary));
}

void CPIAreaFrameGroup::InvalidateSummary() {
    if (CPISummaryMFImage* summary = Summary()) summary->Invalidate();
}

int CPIAreaFrameGroup::CellCount() const {
    std::vector<CPIArea*> cells;
    GetChildren(kAreaFrame, &cells);
    return static_cast<int>(cells.size());
}

int CPIAreaFrameGroup::MeasureHeight(int width, int size) const {
    const int n = CellCount();
    // Both roundings keep at least one row and one column, even for an empty group or a width
    // below size. With width 250, size 100 and 5 cells there are 2 columns and 3 rows, so 300 plus
    // the summary. The size must not be 0.
    const int columns = std::max(1, width / size), rows = std::max(1, (n + columns - 1) / columns);
    const CPISummaryMFImage* summary = Summary();
    return size * rows + (summary ? summary->MeasureVertical(width) : 0);
}

int CPIAreaFrameGroup::MeasureWidth(int height, int size) const {
    const int n = CellCount();
    // The mirror of MeasureHeight: the height fixes the rows, and the columns grow with the number
    // of cells.
    const int rows = std::max(1, height / size), columns = std::max(1, (n + rows - 1) / rows);
    const CPISummaryMFImage* summary = Summary();
    return size * columns + (summary ? summary->MeasureHorizontal(height) : 0);
}

void CPIAreaFrameGroup::LayoutVertical(const RECT& rect, int size) {
    m_size = size;
    SetRect(rect);
    CRect inner(rect);
    if (CPISummaryMFImage* summary = Summary()) {
        summary->LayoutVertical(inner);
        // The summary takes its part first and the grid starts below it. The width is unchanged,
        // so the column count matches the one MeasureHeight used.
        inner.top += summary->MeasureVertical(inner.Width());
    }
    const int columns = std::max(1, inner.Width() / size);
    // Cells widen to share the row: 250 pixels in 2 columns gives 125 each, while the height stays
    // at size. Pixels left over by the division are filled in Paint.
    LayoutGrid(inner.TopLeft(), columns, inner.Width() / columns, size);
}

void CPIAreaFrameGroup::LayoutHorizontal(const RECT& rect, int size) {
    m_size = size;
    SetRect(rect);
    CRect inner(rect);
    if (CPISummaryMFImage* summary = Summary()) {
        summary->LayoutHorizontal(inner);
        inner.left += summary->MeasureHorizontal(inner.Height());
    }
    const int n = CellCount();
    const int rows = std::max(1, inner.Height() / size), columns = std::max(1, (n + rows - 1) / rows);
    LayoutGrid(inner.TopLeft(), columns, size, inner.Height() / rows);
}

void CPIAreaFrameGroup::LayoutGrid(POINT origin, int columns, int cellWidth, int cellHeight) {
    std::vector<CPIArea*> cells;
    GetChildren(kAreaFrame, &cells);
    const int n = static_cast<int>(cells.size());
    // A remainder of 0 means a full last row. Five cells in 3 columns leave 2 in the last row, so
    // it starts at index 3; six cells leave 3.
    const int lastRow = n % columns ? n % columns : std::min(columns, n);
    for (int i = 0; i < n; ++i) {
        auto* cell = static_cast<CPIAreaFrame*>(cells[static_cast<std::size_t>(i)]);
        const int left = origin.x + (i % columns) * cellWidth, top = origin.y + (i / columns) * cellHeight;
        cell->SetRect(CRect(left, top, left + cellWidth, top + cellHeight));
        cell->SetEdgeStyle(!m_pImage          ? CPIAreaFrame::kEdgeSingle
                           : i >= n - lastRow ? CPIAreaFrame::kEdgeGridLastRow
                                              : CPIAreaFrame::kEdgeGrid);
    }
}

// Blank slots continue the look of their neighbours: in a multi-frame grid the right side stays
// open, in a run of single images it is closed, and the black fill is then one pixel narrower to
// spare that line.
void CPIAreaFrameGroup::PaintEmptyCells(CDC* dc, const CRect& e) const {
    const bool multi = m_pImage != nullptr;
    const int saved = dc->SaveDC();
    CPen pen(PS_SOLID, 1, GetHost()->GetColors().GetColor(13));
    dc->SelectObject(&pen);
    dc->MoveTo(e.left, e.bottom - 2);
    dc->LineTo(e.left, e.top);
    dc->LineTo(e.right, e.top);
    dc->MoveTo(e.left, e.bottom - 1);
    if (multi) {
        dc->LineTo(e.right, e.bottom - 1);
    } else {
        dc->LineTo(e.right - 1, e.bottom - 1);
        dc->LineTo(e.right - 1, e.top);
    }
    dc->RestoreDC(saved);
    dc->FillSolidRect(e.left + 1, e.top + 1, e.Width() - 1 - (multi ? 0 : 1), e.Height() - 2, RGB(0, 0, 0));
}

void CPIAreaFrameGroup::Paint(CDC* dc) {
    IPIHost* host = GetHost();
    if (!host) return;
    const CRect g = GetScrolledRect();
    const int n = CellCount(), s = m_size;
    const COLORREF face = host->GetColors().GetColor(6);
    if (host->IsVertical()) {
        const int c = std::max(1, g.Width() / s), r = std::max(1, (n + c - 1) / c), cw = g.Width() / c;
        dc->FillSolidRect(g.left + c * cw, g.top, g.right - (g.left + c * cw), g.Height(), face);
        // The blank slots are the right end of the last row, found by counting back from the
        // bottom. That fits only while the group is as high as MeasureHeight says. Five cells in 3
        // columns leave one slot; an empty group leaves the whole row.
        if (const int e = r * c - n; e > 0)
            PaintEmptyCells(dc, CRect(g.left + c * cw - e * cw, g.bottom - s, g.left + c * cw, g.bottom));
        return;
    }
    const int r = std::max(1, g.Height() / s), c = std::max(1, (n + r - 1) / r), ch = g.Height() / r;
    dc->FillSolidRect(g.left, g.top + r * ch, g.Width(), g.bottom - (g.top + r * ch), face);
    // Cells fill row by row, so fewer rows may be used than fit. With 4 rows and 5 cells there are
    // 2 columns and 3 used rows: the fourth is filled black and one slot stays blank in the third.
    const int used = (n + c - 1) / c;
    if (used < r) dc->FillSolidRect(g.left, g.top + used * ch, g.Width(), (r - used) * ch, RGB(0, 0, 0));
    if (const int e = used * c - n; e > 0)
        PaintEmptyCells(dc, CRect(g.right - e * s, g.top + (used - 1) * ch, g.right, g.top + used * ch));
}

void CPIAreaFrameGroup::OnCommand(UINT id) {
    const bool mode = id == kPICmdCycleMode || (id >= kOneFrame && id <= kLastOneOfN);
    // A run of single images has no mode of its own, so the command is passed on.
    if (!mode || !m_pImage) {
        CPIArea::OnCommand(id);
        return;
    }
    if (id == kPICmdCycleMode)
        m_pImage->CycleDisplayMode();
    else if (id <= kAllFrames)
        m_pImage->SetDisplayMode(static_cast<int>(id - kOneFrame) + kModeOne);
    else
        m_pImage->SetOneOfN(static_cast<int>(id - kFirstOneOfN) + 2);
    // Kept last because the rebuild may replace this group.
    if (GetParent()) GetParent()->RebuildAndRelayout();
}

// Types 7 and 8 are answered by the summary; a cell answers type 9 itself.
bool CPIAreaFrameGroup::GetAreaRect(int type, RECT* rect) {
    CPISummaryMFImage* summary = Summary();
    return (type == 7 || type == 8) && summary && summary->GetAreaRect(type, rect);
}

// A group hands the question to a cell only without m_pImage, and a cell hands it up only when its
// image has two or more frames. The two conditions must not hold together, or the calls would
// never end.
CRect CPIAreaFrameGroup::GetDropMarkerRect(int x, int y, int width) {
    if (!m_pImage)
        if (CPIAreaFrame* last = GetLastCell()) return last->GetDropMarkerRect(x, y, width);
    CRect r = GetScrolledRect();
    // The marker spans the grid and not the summary, so the summary's part is cut off before the
    // middle is worked out.
    if (const CPISummaryMFImage* summary = Summary()) {
        if (GetHost()->IsVertical())
            r.top += summary->MeasureVertical(r.Width());
        else
            r.left += summary->MeasureHorizontal(r.Height());
    }
    const int edge = m_pImage && x >= r.left + r.Width() / 2 ? r.right : r.left;
    int left = std::max<int>(edge - width / 2, r.left - 2);
    left = std::min<int>(left, r.right - width + 2);
    return CRect(left, r.top, left + width, r.bottom);
}
