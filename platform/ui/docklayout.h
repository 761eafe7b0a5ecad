// The geometry of a frame's docking, worked out from its bars' records: the
// status bar along the bottom, then the dock bars in the order the frame
// makes them (top and left, right, bottom between those two), each a stack
// of rows from the frame's edge inwards whose bars share the row's length,
// the splitters between rows and bars, and the client area that is left.
#pragma once

#include "platform/ui/dockstate.h"

#include <map>
#include <vector>

namespace NUi {

// Thickness of a splitter: one along the inner edge of every row, one between neighbouring bars of a row.
constexpr int kDockSplitterWidth = 4;

// The dock bars in the order they take their space.
constexpr UINT kDockBarOrder[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT,
                                   AFX_IDW_DOCKBAR_BOTTOM};

// A splitter the user may drag. Positions are its top (splitters that move up
// and down) or left edge (those that move sideways), in the frame's client
// coordinates; the limits bound where that edge may go.
struct CDockSplitter {
    // Set: between two bars of a row (it re-divides their shares); clear:
    // along a row's inner edge (it changes the row's thickness).
    BOOL m_bBetweenBars = FALSE;
    UINT m_nDockBarID = 0;
    int m_nRow = 0;
    int m_nRowHeight = 0;
    UINT m_nBarBefore = 0; // between bars: the bars on either side, in column order
    UINT m_nBarAfter = 0;
    CRect m_rect;
    int m_nMinPos = 0;
    int m_nMaxPos = 0;
    // Whether it moves along y (else along x).
    bool MovesVertically() const;
    int Position() const { return MovesVertically() ? m_rect.top : m_rect.left; }
};

struct CDockLayout {
    CRect m_rectStatus;
    // Indexed as kDockBarOrder.
    CRect m_rectDockBar[4];
    // Every docked bar that shows, by id.
    std::map<UINT, CRect> m_bars;
    std::vector<CDockSplitter> m_splitters;
    // What the bars leave for the frame's pane.
    CRect m_rectClient;

    CRect DockBarRect(UINT dockBarId) const;
};

// Floating and hidden bars take no place. Shares are relative within a row
// (a row of shares 1 and 3 splits a quarter to three quarters); a share of
// 0 gets no length unless the whole row's shares are 0, which splits it
// evenly. A row is as thick as its thickest bar. What does not fit the frame
// is cut at the frame's inner edge: bars and client area never turn inside
// out. Splitter limits are the kit's own: rows, bars and the client area
// may shrink to nothing.
CDockLayout LayoutDock(const std::vector<SECControlBarInfo>& bars, const CRect& frameClient, int statusHeight);

// Limits that keep margin pixels of a splitter's row and of the client area
// (a row splitter only; a margin of 0 gives the kit's own limits).
void LimitRowSplitter(CDockSplitter* splitter, const CRect& client, int margin);

// Drags a splitter to pos (held within its limits): a row splitter sets the
// thickness of every bar of its row, hidden ones too; one between bars moves
// share from one neighbour to the other, keeping their sum. False when the
// splitter's bars are not in the records.
bool MoveDockSplitter(std::vector<SECControlBarInfo>& bars, const CDockLayout& layout, const CDockSplitter& splitter,
                      int pos);

} // namespace NUi
