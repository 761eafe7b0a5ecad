// The worklist control on a real X display: the caption line's light, title
// and status text on its band, in the active and the inactive colour; the
// whole control (caption band, column header strip and rows).
#include "xvfb_fixture.h"

#include "queuegrid/header/wlcaption.h"

namespace {

class CaptionOnX : public NTest::CQueueGridOnXTest {};

TEST_F(CaptionOnX, TheTitleAndStatusShowOnTheActiveAndTheInactiveBand) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid(CRect(0, 0, 800, 280));
    CUIQueueGrid* other = MakeGrid(CRect(0, 300, 800, 580));
    ASSERT_TRUE(grid && other && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    grid->SetCaption(L"Reading room");
    ASSERT_EQ(grid->GetCaptionLine()->GetStatusText().ToUtf8(), "(2) ");
    const int band = grid->GetCaptionLine()->GetHeight();
    ASSERT_GT(band, 0);

    grid->GetTree()->Activate();
    ASSERT_TRUE(grid->GetTree()->IsActiveTree());
    EXPECT_LT(DiffersFromShot(grid, "caption_active", band), 300);
    other->GetTree()->Activate();
    ASSERT_FALSE(grid->GetTree()->IsActiveTree());
    EXPECT_LT(DiffersFromShot(grid, "caption_inactive", band), 300);
}

TEST_F(CaptionOnX, TheWholeControlShowsItsCaptionBandHeaderStripAndRows) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid(CRect(0, 0, 800, 280));
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    grid->GetTree()->Activate();
    EXPECT_LT(DiffersFromShot(grid, "control_whole"), 300);
}

} // namespace
