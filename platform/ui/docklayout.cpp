/*
 * Turns a frame's docking records into rectangles, and a splitter drag back into changed records.
 * LayoutDock lets each side in kDockBarOrder cut its depth off a shrinking free rectangle; RowsOf
 * groups that side's showing bars, and LayoutRows places them and makes their splitters through
 * MapToSide. Row splitters get their limits last, since these depend on the client area that
 * remains. MoveDockSplitter changes the records and not the layout, so LayoutDock has to run again
 * to get the new rectangles.
 */
#include "platform/ui/docklayout.h"

#include <algorithm>
#include <cmath>

namespace NUi {

namespace {

constexpr int kSplit = kDockSplitterWidth;

int SideIndex(UINT dockBarId) {
    for (int i = 0; i < 4; ++i)
        if (kDockBarOrder[i] == dockBarId) return i;
    return -1;
}

bool IsHorizontalSide(UINT dockBarId) {
    return dockBarId == AFX_IDW_DOCKBAR_TOP || dockBarId == AFX_IDW_DOCKBAR_BOTTOM;
}

// A rectangle of a dock bar given by depth from the frame's edge inwards
// (d0..d1) and by length along the bar (a0..a1), both first held inside the bar.
CRect MapToSide(UINT side, const CRect& bar, int d0, int d1, int a0, int a1) {
    const bool horizontal = IsHorizontalSide(side);
    const int depth = horizontal ? bar.Height() : bar.Width();
    const int length = horizontal ? bar.Width() : bar.Height();
    d0 = std::clamp(d0, 0, depth);
    d1 = std::clamp(d1, 0, depth);
    a0 = std::clamp(a0, 0, length);
    a1 = std::clamp(a1, 0, length);
    switch (side) {
    case AFX_IDW_DOCKBAR_TOP: return CRect(bar.left + a0, bar.top + d0, bar.left + a1, bar.top + d1);
    // Bottom and right bars count depth from their far edge, so d1 gives the smaller coordinate:
    // in a bottom bar from y 460 to 500, depths 0 to 36 become y 464 to 500.
    case AFX_IDW_DOCKBAR_BOTTOM: return CRect(bar.left + a0, bar.bottom - d1, bar.left + a1, bar.bottom - d0);
    case AFX_IDW_DOCKBAR_LEFT: return CRect(bar.left + d0, bar.top + a0, bar.left + d1, bar.top + a1);
    default: return CRect(bar.right - d1, bar.top + a0, bar.right - d0, bar.top + a1);
    }
}

// A negative, infinite or NaN share counts as 0, so one bad record cannot upset the sum its row is
// divided by.
double ShareOf(const SECControlBarInfo& info) {
    const double share = info.m_fPctWidth;
    return std::isfinite(share) && share > 0 ? share : 0.0;
}

struct CRow {
    int number = 0;
    int thickness = 0;
    std::vector<const SECControlBarInfo*> bars; // in column order
};

// The rows of one dock bar that have bars showing, from the frame's edge inwards.
std::vector<CRow> RowsOf(const std::vector<SECControlBarInfo>& bars, UINT side) {
    // The rows point into bars, so they hold good just as long as that vector is neither changed
    // nor destroyed.
    std::vector<const SECControlBarInfo*> docked;
    for (const SECControlBarInfo& info : bars)
        if (info.m_bVisible && !info.m_bFloating && info.m_nDockBarID == side) docked.push_back(&info);
    std::stable_sort(docked.begin(), docked.end(), [](const SECControlBarInfo* a, const SECControlBarInfo* b) {
        return a->m_nRow != b->m_nRow ? a->m_nRow < b->m_nRow : a->m_nColumn < b->m_nColumn;
    });
    std::vector<CRow> rows;
    for (const SECControlBarInfo* info : docked) {
        // Sorting has put equal row numbers side by side, so a look at the last row is enough.
        // Numbers may have gaps: rows 0 and 5 become neighbours, and MoveDockSplitter still finds
        // the records by the 5.
        if (rows.empty() || rows.back().number != info->m_nRow) rows.push_back(CRow{info->m_nRow, 0, {}});
        rows.back().bars.push_back(info);
        rows.back().thickness = std::max(rows.back().thickness, info->m_nHeight);
    }
    return rows;
}

// Lays out one dock bar's rows inside its rectangle.
void LayoutRows(UINT side, const std::vector<CRow>& rows, const CRect& bar, CDockLayout* layout) {
    const int length = IsHorizontalSide(side) ? bar.Width() : bar.Height();
    int depth = 0;
    for (const CRow& row : rows) {
        const int n = static_cast<int>(row.bars.size());
        const int room = std::max(0, length - kSplit * (n - 1));
        double total = 0;
        for (const SECControlBarInfo* info : row.bars) total += ShareOf(*info);
        const bool even = total <= 0;
        if (even) total = n;
        double sum = 0;
        int start = 0;
        std::vector<CRect> placed;
        for (int j = 0; j < n; ++j) {
            sum += even ? 1.0 : ShareOf(*row.bars[static_cast<std::size_t>(j)]);
            // Ends are rounded from the running sum, so rounding errors do not pile up, and the
            // last end is room itself. With length 400 and shares 1 and 3, room is 396 and the
            // first end 99: the bars take 0 to 99 and 103 to 400, the splitter 99 to 103.
            const int end = j == n - 1 ? room : static_cast<int>(std::lround(room * (sum / total)));
            placed.push_back(MapToSide(side, bar, depth, depth + row.thickness, start + kSplit * j, end + kSplit * j));
            layout->m_bars[row.bars[static_cast<std::size_t>(j)]->m_nBarID] = placed.back();
            if (j + 1 < n) {
                CDockSplitter s;
                s.m_bBetweenBars = TRUE;
                s.m_nDockBarID = side;
                s.m_nRow = row.number;
                s.m_nRowHeight = row.thickness;
                s.m_nBarBefore = row.bars[static_cast<std::size_t>(j)]->m_nBarID;
                s.m_nBarAfter = row.bars[static_cast<std::size_t>(j) + 1]->m_nBarID;
                s.m_rect = MapToSide(side, bar, depth, depth + row.thickness, end + kSplit * j, end + kSplit * (j + 1));
                layout->m_splitters.push_back(s);
            }
            start = end;
        }
        // Neighbouring bars keep at least nothing: the splitter between two
        // stays between the start of the one and the end of the other.
        for (CDockSplitter& s : layout->m_splitters)
            if (s.m_bBetweenBars && s.m_nDockBarID == side && s.m_nRow == row.number) {
                // This needs a second pass, because the bar after a splitter is not placed yet
                // when the splitter is made. In a row of length 400 the limits are 0 and 396,
                // where one bar or the other has no length.
                const CRect& before = layout->m_bars[s.m_nBarBefore];
                const CRect& after = layout->m_bars[s.m_nBarAfter];
                const bool vertical = s.MovesVertically();
                s.m_nMinPos = vertical ? before.top : before.left;
                s.m_nMaxPos = std::max(s.m_nMinPos, (vertical ? after.bottom : after.right) - kSplit);
            }
        CDockSplitter s;
        s.m_nDockBarID = side;
        s.m_nRow = row.number;
        s.m_nRowHeight = row.thickness;
        s.m_rect = MapToSide(side, bar, depth + row.thickness, depth + row.thickness + kSplit, 0, length);
        layout->m_splitters.push_back(s);
        depth += row.thickness + kSplit;
    }
}

} // namespace

bool CDockSplitter::MovesVertically() const {
    // On the same side the two kinds move along different axes: in a top bar a row splitter moves
    // up and down, one between bars sideways.
    return IsHorizontalSide(m_nDockBarID) != static_cast<bool>(m_bBetweenBars);
}

CRect CDockLayout::DockBarRect(UINT dockBarId) const {
    const int i = SideIndex(dockBarId);
    return i < 0 ? CRect() : m_rectDockBar[i];
}

CDockLayout LayoutDock(const std::vector<SECControlBarInfo>& bars, const CRect& frameClient, int statusHeight) {
    CDockLayout layout;
    // An inverted frame rectangle becomes an empty one, so no width or height below is negative
    // and the clamps have valid bounds.
    CRect free(frameClient.left, frameClient.top, std::max(frameClient.left, frameClient.right),
               std::max(frameClient.top, frameClient.bottom));
    const int status = std::clamp(statusHeight, 0, free.Height());
    layout.m_rectStatus = CRect(free.left, free.bottom - status, free.right, free.bottom);
    free.bottom -= status;
    // The order decides the corners: top spans the full width, bottom lies between left and right.
    // In a frame 600 high with a status bar of 20, one top row of 100 takes y 0 to 104 and leaves
    // 104 to 580.
    for (int i = 0; i < 4; ++i) {
        const UINT side = kDockBarOrder[i];
        const std::vector<CRow> rows = RowsOf(bars, side);
        int wanted = 0;
        for (const CRow& row : rows) wanted += std::max(0, row.thickness) + kSplit;
        CRect bar = free;
        switch (side) {
        case AFX_IDW_DOCKBAR_TOP:
            bar.bottom = free.top + std::min(wanted, free.Height());
            free.top = bar.bottom;
            break;
        case AFX_IDW_DOCKBAR_BOTTOM:
            bar.top = free.bottom - std::min(wanted, free.Height());
            free.bottom = bar.top;
            break;
        case AFX_IDW_DOCKBAR_LEFT:
            bar.right = free.left + std::min(wanted, free.Width());
            free.left = bar.right;
            break;
        default:
            bar.left = free.right - std::min(wanted, free.Width());
            free.right = bar.left;
            break;
        }
        layout.m_rectDockBar[i] = bar;
        LayoutRows(side, rows, bar, &layout);
    }
    layout.m_rectClient = free;
    for (CDockSplitter& s : layout.m_splitters)
        if (!s.m_bBetweenBars) LimitRowSplitter(&s, layout.m_rectClient, 0);
    return layout;
}

void LimitRowSplitter(CDockSplitter* s, const CRect& client, int margin) {
    if (s->m_bBetweenBars) return;
    const CRect& r = s->m_rect;
    switch (s->m_nDockBarID) {
    case AFX_IDW_DOCKBAR_TOP:
        // At this limit the row's thickness works out as margin: for a row of 100 with its
        // splitter at y 100 and a margin of 20, the limit is 20, a move of -80.
        s->m_nMinPos = r.top - s->m_nRowHeight + margin;
        s->m_nMaxPos = std::max(client.bottom - margin, static_cast<int>(r.bottom));
        break;
    case AFX_IDW_DOCKBAR_BOTTOM:
        s->m_nMinPos = std::min(client.top + margin, static_cast<int>(r.top));
        s->m_nMaxPos = r.top + s->m_nRowHeight - margin;
        break;
    case AFX_IDW_DOCKBAR_LEFT:
        s->m_nMinPos = r.left - s->m_nRowHeight + margin;
        s->m_nMaxPos = std::max(client.right - margin, static_cast<int>(r.right));
        break;
    default:
        s->m_nMinPos = std::min(client.left + margin, static_cast<int>(r.left));
        s->m_nMaxPos = r.left + s->m_nRowHeight - margin;
        break;
    }
}

bool MoveDockSplitter(std::vector<SECControlBarInfo>& bars, const CDockLayout& layout, const CDockSplitter& s,
                      int pos) {
    // The limits can cross when margin is larger than the row and the client area, which
    // std::clamp does not allow; here the lower limit wins.
    pos = std::max(s.m_nMinPos, std::min(pos, s.m_nMaxPos));
    const int delta = pos - s.Position();
    if (!s.m_bBetweenBars) {
        const bool grows = s.m_nDockBarID == AFX_IDW_DOCKBAR_TOP || s.m_nDockBarID == AFX_IDW_DOCKBAR_LEFT;
        // Top and left rows thicken towards larger coordinates, right and bottom rows towards
        // smaller ones: a bottom row of 100 dragged by -20 becomes 120.
        const int thickness = std::max(0, s.m_nRowHeight + (grows ? delta : -delta));
        bool found = false;
        // Hidden bars are set too, or the row could jump to an old thickness when one shows again.
        // A floating bar is passed over even if its record still names this side and row.
        for (SECControlBarInfo& info : bars)
            if (!info.m_bFloating && info.m_nDockBarID == s.m_nDockBarID && info.m_nRow == s.m_nRow) {
                info.m_nHeight = thickness;
                found = true;
            }
        return found;
    }
    SECControlBarInfo* before = nullptr;
    SECControlBarInfo* after = nullptr;
    for (SECControlBarInfo& info : bars) {
        if (info.m_nBarID == s.m_nBarBefore) before = &info;
        if (info.m_nBarID == s.m_nBarAfter) after = &info;
    }
    const auto b = layout.m_bars.find(s.m_nBarBefore);
    const auto a = layout.m_bars.find(s.m_nBarAfter);
    if (!before || !after || b == layout.m_bars.end() || a == layout.m_bars.end()) return false;
    const bool vertical = s.MovesVertically();
    const int lengthBefore = vertical ? b->second.Height() : b->second.Width();
    const int lengthAfter = vertical ? a->second.Height() : a->second.Width();
    const double shares = ShareOf(*before) + ShareOf(*after);
    const int length = lengthBefore + lengthAfter;
    if (length <= 0 || shares <= 0) return true;
    // The pair's shares are divided again by length: shares 1 and 3 on 99 and 297 pixels, dragged
    // by 99, give 4 * 198 / 396 = 2 each. Keeping their sum leaves the row's other bars at their
    // size.
    const double newBefore = shares * (lengthBefore + delta) / length;
    before->m_fPctWidth = static_cast<float>(newBefore);
    after->m_fPctWidth = static_cast<float>(shares - newBefore);
    return true;
}

} // namespace NUi
