// The docking layout of a frame (rows, columns and shares of its dock bars,
// splitters) and its dock states saved in a private registry.
#include "platform/registry.h"
#include "platform/ui/docklayout.h"
#include "platform/ui/dockstate.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

void PrintTo(const CRect& r, std::ostream* os) { *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")"; }

namespace {

using NUi::CDockLayout;
using NUi::CDockSplitter;
using NUi::LayoutDock;

constexpr UINT T = AFX_IDW_DOCKBAR_TOP, L = AFX_IDW_DOCKBAR_LEFT, R = AFX_IDW_DOCKBAR_RIGHT, B = AFX_IDW_DOCKBAR_BOTTOM;

struct CBar {
    UINT id;
    UINT dock;
    int row, column;
    float share;
    int height;
    bool visible = true;
    bool floating = false;
};

std::vector<SECControlBarInfo> Records(const std::vector<CBar>& bars) {
    std::vector<SECControlBarInfo> records;
    for (const CBar& b : bars) {
        SECControlBarInfo info(b.id);
        info.m_nDockBarID = b.dock;
        info.m_nRow = b.row;
        info.m_nColumn = b.column;
        info.m_fPctWidth = b.share;
        info.m_nHeight = b.height;
        info.m_bVisible = b.visible;
        info.m_bFloating = b.floating;
        records.push_back(std::move(info));
    }
    return records;
}

struct CLayoutCase {
    const char* name;
    CRect frame;
    int status;
    std::vector<CBar> bars;
    std::map<UINT, CRect> expected; // every bar that shows
    CRect client;
};

// Expectations worked out by hand: splitters are 4 pixels, one along the
// inner edge of each row and one between neighbouring bars.
TEST(DockLayout, RowsColumnsAndSharesGiveBarAndClientRectangles) {
    const std::vector<CLayoutCase> cases = {
        {"one bar at the bottom, above the status bar", CRect(0, 0, 1000, 800), 20, {{1, B, 0, 0, 1.0f, 180}},
         {{1, CRect(0, 600, 1000, 780)}}, CRect(0, 0, 1000, 596)},
        {"a top row shared one to three and a left column", CRect(0, 0, 1000, 800), 20,
         {{2, T, 0, 1, 3.0f, 100}, {1, T, 0, 0, 1.0f, 100}, {3, L, 0, 0, 1.0f, 200}},
         {{1, CRect(0, 0, 249, 100)}, {2, CRect(253, 0, 1000, 100)}, {3, CRect(0, 104, 200, 780)}},
         CRect(204, 104, 1000, 780)},
        {"a row of hidden bars takes no place; floating bars none either", CRect(0, 0, 1000, 800), 0,
         {{1, T, 0, 0, 1.0f, 50}, {2, T, 1, 0, 1.0f, 70, false}, {3, T, 2, 0, 1.0f, 60}, {4, T, 1, 0, 1.0f, 90, true, true}},
         {{1, CRect(0, 0, 1000, 50)}, {3, CRect(0, 54, 1000, 114)}}, CRect(0, 118, 1000, 800)},
        {"a share of 0 gets no length", CRect(0, 0, 1000, 800), 20, {{1, B, 0, 0, 0.0f, 100}, {2, B, 0, 1, 1.0f, 100}},
         {{1, CRect(0, 680, 0, 780)}, {2, CRect(4, 680, 1000, 780)}}, CRect(0, 0, 1000, 676)},
        {"a row of shares 0 splits evenly; the row is as thick as its thickest bar", CRect(0, 0, 1000, 800), 20,
         {{1, B, 0, 0, 0.0f, 60}, {2, B, 0, 1, 0.0f, 100}},
         {{1, CRect(0, 680, 498, 780)}, {2, CRect(502, 680, 1000, 780)}}, CRect(0, 0, 1000, 676)},
        {"a right column split top to bottom", CRect(0, 0, 1000, 800), 0, {{1, R, 0, 0, 1.0f, 120}, {2, R, 0, 1, 1.0f, 120}},
         {{1, CRect(880, 0, 1000, 398)}, {2, CRect(880, 402, 1000, 800)}}, CRect(0, 0, 876, 800)},
        {"top spans the frame, sides below it, bottom between the sides", CRect(0, 0, 1000, 800), 0,
         {{1, T, 0, 0, 1.0f, 100}, {2, L, 0, 0, 1.0f, 100}, {3, R, 0, 0, 1.0f, 100}, {4, B, 0, 0, 1.0f, 100}},
         {{1, CRect(0, 0, 1000, 100)}, {2, CRect(0, 104, 100, 800)}, {3, CRect(900, 104, 1000, 800)},
          {4, CRect(104, 700, 896, 800)}},
         CRect(104, 104, 896, 696)},
        {"a frame smaller than its bars: cut at the inner edge, nothing inside out", CRect(0, 0, 300, 200), 20,
         {{1, T, 0, 0, 1.0f, 150}, {2, L, 0, 0, 1.0f, 400}, {3, B, 0, 0, 1.0f, 100}},
         {{1, CRect(0, 0, 300, 150)}, {2, CRect(0, 154, 300, 180)}, {3, CRect(300, 154, 300, 180)}},
         CRect(300, 154, 300, 154)},
        {"a frame offset from the origin and no bars", CRect(10, 20, 110, 220), 30, {}, {}, CRect(10, 20, 110, 190)},
    };
    for (const CLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CDockLayout layout = LayoutDock(Records(c.bars), c.frame, c.status);
        EXPECT_EQ(layout.m_bars, c.expected);
        EXPECT_EQ(layout.m_rectClient, c.client);
        EXPECT_EQ(layout.m_rectStatus, CRect(c.frame.left, c.frame.bottom - c.status, c.frame.right, c.frame.bottom));
        for (const auto& [id, rect] : layout.m_bars) {
            EXPECT_GE(rect.Width(), 0) << id;
            EXPECT_GE(rect.Height(), 0) << id;
        }
        // The status bar, dock bars and client area tile the frame.
        long long area = layout.m_rectStatus.Width() * layout.m_rectStatus.Height() +
                         layout.m_rectClient.Width() * layout.m_rectClient.Height();
        for (const CRect& bar : layout.m_rectDockBar) area += static_cast<long long>(bar.Width()) * bar.Height();
        EXPECT_EQ(area, static_cast<long long>(c.frame.Width()) * c.frame.Height());
    }
}

const CDockSplitter* FindSplitter(const CDockLayout& layout, UINT dock, bool betweenBars) {
    for (const CDockSplitter& s : layout.m_splitters)
        if (s.m_nDockBarID == dock && static_cast<bool>(s.m_bBetweenBars) == betweenBars) return &s;
    return nullptr;
}

TEST(DockLayout, SplittersResizeRowsAndMoveSharesWithinTheirLimits) {
    const CRect frame(0, 0, 1000, 800);
    std::vector<SECControlBarInfo> bars =
        Records({{1, T, 0, 0, 1.0f, 100}, {2, T, 0, 1, 1.0f, 100}, {3, T, 0, 2, 1.0f, 100, false}, {4, L, 0, 0, 1.0f, 200}});
    CDockLayout layout = LayoutDock(bars, frame, 0);
    ASSERT_EQ(layout.m_splitters.size(), 3u) << "one between the two bars that show, one per row";

    // Between bars: 996 pixels split 498 | 4 | 498; the neighbours may shrink to nothing.
    const CDockSplitter between = *FindSplitter(layout, T, true);
    EXPECT_EQ(between.m_rect, CRect(498, 0, 502, 100));
    EXPECT_EQ(between.m_nMinPos, 0);
    EXPECT_EQ(between.m_nMaxPos, 996);
    ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, between, 548));
    EXPECT_FLOAT_EQ(bars[0].m_fPctWidth + bars[1].m_fPctWidth, 2.0f) << "the neighbours keep their shares' sum";
    layout = LayoutDock(bars, frame, 0);
    EXPECT_EQ(layout.m_bars[1], CRect(0, 0, 548, 100));
    EXPECT_EQ(layout.m_bars[2], CRect(552, 0, 1000, 100));
    ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, *FindSplitter(layout, T, true), -300));
    layout = LayoutDock(bars, frame, 0);
    EXPECT_EQ(layout.m_bars[1], CRect(0, 0, 0, 100)) << "held at its limit";

    // A row splitter sets the thickness of the whole row, its hidden bar too.
    const CDockSplitter row = *FindSplitter(layout, T, false);
    EXPECT_EQ(row.m_rect, CRect(0, 100, 1000, 104));
    ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, row, 150));
    EXPECT_EQ(bars[2].m_nHeight, 150);
    layout = LayoutDock(bars, frame, 0);
    EXPECT_EQ(layout.m_bars[2], CRect(4, 0, 1000, 150));
    EXPECT_EQ(layout.m_rectClient, CRect(204, 154, 1000, 800));

    // The kit's limits let the row and the client area shrink to nothing;
    // with a margin both keep it.
    CDockSplitter left = *FindSplitter(layout, L, false);
    EXPECT_EQ(left.m_rect, CRect(200, 154, 204, 800));
    EXPECT_EQ(left.m_nMinPos, 0);
    EXPECT_EQ(left.m_nMaxPos, 1000);
    NUi::LimitRowSplitter(&left, layout.m_rectClient, 50);
    EXPECT_EQ(left.m_nMinPos, 50);
    EXPECT_EQ(left.m_nMaxPos, 950);
    ASSERT_TRUE(NUi::MoveDockSplitter(bars, layout, left, 2000));
    EXPECT_EQ(bars[3].m_nHeight, 950);

    // Bottom and right rows grow as their splitter moves towards the frame's middle.
    std::vector<SECControlBarInfo> far = Records({{5, B, 0, 0, 1.0f, 100}, {6, R, 0, 0, 1.0f, 100}});
    layout = LayoutDock(far, frame, 0);
    CDockSplitter bottom = *FindSplitter(layout, B, false);
    EXPECT_EQ(bottom.m_rect, CRect(0, 696, 896, 700));
    EXPECT_EQ(bottom.m_nMaxPos, 796);
    NUi::LimitRowSplitter(&bottom, layout.m_rectClient, 50);
    EXPECT_EQ(bottom.m_nMinPos, 50);
    EXPECT_EQ(bottom.m_nMaxPos, 746);
    ASSERT_TRUE(NUi::MoveDockSplitter(far, layout, bottom, 596));
    EXPECT_EQ(far[0].m_nHeight, 200);
    ASSERT_TRUE(NUi::MoveDockSplitter(far, layout, *FindSplitter(layout, R, false), 946));
    EXPECT_EQ(far[1].m_nHeight, 50);
}

} // namespace
