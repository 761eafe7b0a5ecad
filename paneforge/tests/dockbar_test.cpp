// The dock bars of a desktop window: a row's splitter stops where the row
// or the window's free area would shrink below 50 pixels, on every side.
#include "desk_fixture.h"

#include "paneforge/framework/dockbar.h"

#include <gtest/gtest.h>

namespace {

class DockBars : public NTest::CDeskTest {};

TEST_F(DockBars, ASplitterLeavesTheRowAndTheFreeArea50PixelsOnEverySide) {
    UseGroups({L"1 2"});
    NTest::CTestDeskTop* desk = NewRoot(DeskKey(nullptr));
    CUIDeskTopWnd* wnd = desk->GetDeskTopWnd(0);
    wnd->EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_NE(dynamic_cast<CUIDockBar*>(wnd->GetControlBar(AFX_IDW_DOCKBAR_LEFT)), nullptr);
    struct Case {
        const char* side;
        UINT dockBar;
        UINT barId;
    } cases[] = {{"top", AFX_IDW_DOCKBAR_TOP, 901},
                 {"left", AFX_IDW_DOCKBAR_LEFT, 902},
                 {"right", AFX_IDW_DOCKBAR_RIGHT, 903},
                 {"bottom", AFX_IDW_DOCKBAR_BOTTOM, 904}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        auto* bar = new SECControlBar;
        bar->m_bAutoDelete = TRUE;
        ASSERT_TRUE(bar->Create(wnd, L"Pane", WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, c.barId));
        wnd->DockControlBar(bar, c.dockBar, 0, 0, 1.0f, 150);
        wnd->RecalcLayout();
        auto splitterOf = [&]() -> int {
            const auto& splitters = wnd->GetDockLayout().m_splitters;
            for (std::size_t i = 0; i < splitters.size(); ++i)
                if (splitters[i].m_nDockBarID == c.dockBar && !splitters[i].m_bBetweenBars) return static_cast<int>(i);
            return -1;
        };
        const int index = splitterOf();
        ASSERT_GE(index, 0);
        const bool vertical = wnd->GetDockLayout().m_splitters[static_cast<std::size_t>(index)].MovesVertically();
        const bool towardEdgeIsDown = c.dockBar == AFX_IDW_DOCKBAR_BOTTOM || c.dockBar == AFX_IDW_DOCKBAR_RIGHT;

        // Dragged all the way to the window's edge, the row keeps 50 pixels.
        ASSERT_TRUE(wnd->MoveSplitter(static_cast<std::size_t>(index), towardEdgeIsDown ? 100000 : -100000));
        EXPECT_EQ(wnd->FindBarInfo(c.barId)->m_nHeight, 50);

        // Dragged all the way inward, the free area keeps 50 pixels (less the splitter's own width where the
        // splitter lies inside them).
        wnd->RecalcLayout();
        const auto& s = wnd->GetDockLayout().m_splitters[static_cast<std::size_t>(splitterOf())];
        const int splitterWidth = vertical ? s.m_rect.Height() : s.m_rect.Width();
        ASSERT_TRUE(wnd->MoveSplitter(static_cast<std::size_t>(splitterOf()), towardEdgeIsDown ? -100000 : 100000));
        wnd->RecalcLayout();
        const CRect& free = wnd->GetDockLayout().m_rectClient;
        const int extent = vertical ? free.Height() : free.Width();
        EXPECT_GE(extent, 50 - splitterWidth);
        EXPECT_LE(extent, 50);

        wnd->ShowControlBar(bar, FALSE, FALSE);
    }
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
}

} // namespace
