/*
 * Lays out and paints a strip of small squares with a button in one corner, and turns clicks on
 * the squares into image selections. Measure decides how thick the strip must be, Grid splits the
 * items into lines for the extent it got, and CellRect and OnLButtonDown both work from that grid,
 * one from item to place and the other from place to item. The derived classes supply the items,
 * their colours and the action of a click. They hold plain record pointers, so the records must
 * live as long as the strip uses them.
 */
#include "thumbsheet/areas/summary.h"

#include "platform/ui/dc.h"
#include "thumbsheet/areas/draw.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/options.h"
#include "thumbsheet/records.h"

#include <algorithm>

// The small button.

void CPISmallButton::Paint(CDC* dc) {
    IPIHost* host = GetHost();
    if (!host) return;
    const CPIColorTable& colors = host->GetColors();
    const bool pressed = GetState() == kPressedInside;
    const CRect r = PaintFace(dc, colors);
    // The glyph moves a pixel right and down while the button is pressed. The bars are drawn from
    // the moved rectangle, so they follow.
    CRect glyph(r.left + 1, r.top + 2, r.right - 2, r.bottom - 2);
    if (pressed) glyph.OffsetRect(1, 1);
    const COLORREF ink = colors.GetColor(7);
    const auto bar = [&](int x) { dc->FillSolidRect(x, glyph.top, 1, glyph.Height(), ink); };
    switch (m_kind) {
    case kModeAll: dc->FillSolidRect(&glyph, ink); break;
    case kModeOne: bar(glyph.left + 2); break;
    case kModeFirstMiddleLast:
        for (int dx : {0, 2, 4}) bar(glyph.left + dx);
        break;
    default: break;
    }
}

// Summaries.

CPISummary::CPISummary(CPIArea* parent, int glyphKind) : CPIArea(parent) {
    // The button is owned as a child; the plain pointer serves the layout code.
    m_pButton = static_cast<CPISmallButton*>(AddChild(std::make_unique<CPISmallButton>(this, glyphKind)));
    if (IPIHost* host = GetHost()) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(host->GetFont(kFontStudy));
        TEXTMETRICW tm;
        dc.GetTextMetrics(&tm);
        // A font height of 24 gives squares of 8 and a button of 12; a height of 12 gives the
        // lower limits, 5 and 10. Without a host the defaults from the header stay.
        m_cell = std::max<int>(tm.tmHeight / 3, 5);
        m_button = std::max<int>(tm.tmHeight / 2, 10);
    }
}

int CPISummary::HighlightColor() const {
    const IPIHost* host = GetHost();
    return host && host->GetOptions().m_bHighlightColor1 ? 1 : 0;
}

int CPISummary::Measure(int extent) const {
    const int n = GetItemCount(), step = m_cell + 1;
    // This is the count that Grid reaches when the items wrap, so both agree on the lines. With 40
    // items, squares of 5, a button of 10 and an extent of 200, it is 185 / 6 = 30 per line, so 2
    // lines and a thickness of 14.
    const int perLine = (extent - m_button - 5) / step;
    const int lines = perLine <= 0 ? 0 : (n + perLine - 1) / perLine;
    return std::max(m_button + 2, step * lines + 2);
}

CPISummary::CGrid CPISummary::Grid(int extent) const {
    const int n = GetItemCount(), step = m_cell + 1;
    const int room = extent - m_button - 4;
    CGrid grid;
    // When one line holds all items, perLine is the item count. An extent too small for a square
    // gives no lines, which callers must test before they divide by perLine.
    if (room < n * step + 1) {
        grid.perLine = (room - 1) / step;
        grid.lines = grid.perLine <= 0 ? 0 : (n + grid.perLine - 1) / grid.perLine;
    } else {
        grid.perLine = n;
        grid.lines = 1;
    }
    return grid;
}

void CPISummary::LayoutVertical(const RECT& r) {
    // Only the position and width of r are used; the height comes from the measure.
    SetRect(CRect(r.left, r.top, r.right, r.top + MeasureVertical(r.right - r.left)));
    m_pButton->SetRect(CRect(r.right - m_button - 1, r.top + 1, r.right - 1, r.top + m_button + 1));
}

void CPISummary::LayoutHorizontal(const RECT& r) {
    SetRect(CRect(r.left, r.top, r.left + MeasureHorizontal(r.bottom - r.top), r.bottom));
    m_pButton->SetRect(CRect(r.left + 1, r.top + 1, r.left + m_button + 1, r.top + m_button + 1));
}

bool CPISummary::GetAreaRect(int type, RECT* rect) {
    if (type == 5 || type == 7)
        *rect = GetScrolledRect();
    else if (type == 6 || type == 8)
        *rect = m_pButton->GetScrolledRect();
    else
        return false;
    return true;
}

void CPISummary::OnCommand(UINT) {
    // A series rebuilds on this command and drops its summary, so nothing may follow the call
    // here.
    if (GetParent()) GetParent()->OnCommand(kPICmdCycleMode);
}

CRect CPISummary::CellRect(const CRect& rect, const CGrid& grid, int i) const {
    const int step = m_cell + 1;
    if (GetHost()->IsVertical()) {
        // The lines are centred in the height. With a height of 14, 2 lines and a step of 6, the
        // offset is 2, so item 31 at 30 per line lies in column 1, row 1, at 7, 8 from the corner.
        const int offset = (rect.Height() - grid.lines * step) / 2 + 1;
        const int left = rect.left + 1 + step * (i % grid.perLine), top = rect.top + offset + step * (i / grid.perLine);
        return CRect(left, top, left + m_cell, top + m_cell);
    }
    // In a horizontal layout a line runs upward from the bottom, away from the button at the top,
    // and the next line lies to its right.
    const int left = rect.left + 1 + step * (i / grid.perLine), bottom = rect.bottom - step * (i % grid.perLine);
    return CRect(left, bottom - m_cell, left + m_cell, bottom);
}

void CPISummary::Paint(CDC* dc) {
    IPIHost* host = GetHost();
    if (!host) return;
    const CPIColorTable& colors = host->GetColors();
    const CRect r = GetScrolledRect();
    dc->FillSolidRect(r.left, r.top, r.Width(), r.Height() - 1, colors.GetColor(6));
    const int saved = dc->SaveDC();
    CPen pen(PS_SOLID, 1, colors.GetColor(4));
    dc->SelectObject(&pen);
    dc->MoveTo(r.left, r.bottom - 1);
    dc->LineTo(r.right - 1, r.bottom - 1);
    // LineTo leaves out its end point, so it aims one pixel above the top to cover the corner.
    dc->LineTo(r.right - 1, r.top - 1);
    // Takes the pen out of the DC before its destructor deletes it.
    dc->RestoreDC(saved);
    const CGrid grid = Grid(host->IsVertical() ? r.Width() : r.Height());
    if (grid.lines < 1) return;
    for (int i = 0; i < GetItemCount(); ++i) {
        const CRect cell = CellRect(r, grid, i);
        dc->FillSolidRect(&cell, colors.GetColor(GetCellColor(i)));
    }
}

void CPISummary::OnLButtonDown(UINT, int x, int y) {
    IPIHost* host = GetHost();
    if (!host) return;
    const CRect r = GetScrolledRect();
    const int step = m_cell + 1;
    const bool vertical = host->IsVertical();
    const CGrid grid = Grid(vertical ? r.Width() : r.Height());
    if (grid.lines < 1) return;
    const int column = (x - r.left) / step;
    if (vertical) {
        const int offset = (r.Height() - grid.lines * step) / 2 + 1;
        // The pixel before a square counts as part of it, hence the + 1.
        const int row = (y - r.top - offset + 1) / step;
        if (column >= 0 && column < grid.perLine && row >= 0 && row < grid.lines)
            OnCellClick(row * grid.perLine + column);
    } else {
        const int position = (r.bottom - y + 1) / step;
        if (column >= 0 && column < grid.lines && position >= 0 && position < grid.perLine)
            OnCellClick(column * grid.perLine + position);
    }
}

// The two kinds.

void CPISummarySeries::OnCellClick(int index) {
    IPIHost* host = GetHost();
    // The last line may be partly empty: with 40 items at 30 per line, a click can give index 45.
    if (!host || index < 0 || index >= GetItemCount()) return;
    const CPIImageRec* image = m_images[static_cast<std::size_t>(index)];
    host->FireSelectImage(image->GetSeries()->GetStudy()->GetUid(), image->GetSeries()->GetUid(), image->GetUid(), 0);
}

int CPISummarySeries::GetCellColor(int index) const {
    const CPIImageRec* image = m_images[static_cast<std::size_t>(index)];
    // A highlighted frame outranks visibility; otherwise 9 is shown and 10 hidden. The index is
    // not checked here, so it must be in range.
    return image->HasHighlightedFrame() ? HighlightColor() : image->IsVisible() ? 9 : 10;
}

void CPISummaryMFImage::OnCellClick(int index) {
    IPIHost* host = GetHost();
    if (!host || index < 0 || index >= GetItemCount()) return;
    const CPIImageRec* image = m_frames[static_cast<std::size_t>(index)]->GetImage();
    // The position in the strip is sent as the frame, not the frame's own number.
    host->FireSelectImage(image->GetSeries()->GetStudy()->GetUid(), image->GetSeries()->GetUid(), image->GetUid(),
                          index);
}

int CPISummaryMFImage::GetCellColor(int index) const {
    const CPIFrameRec* frame = m_frames[static_cast<std::size_t>(index)];
    return frame->IsHighlighted() ? HighlightColor() : frame->IsVisible() ? 9 : 10;
}
