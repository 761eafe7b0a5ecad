// The worklist control over Qt's offscreen platform, a real list controller
// and the scripted RIS plug-in: view switching and its edge cases, and what
// the control does with list events before and after its list is loaded.
#include "qt_offscreen.h"

#include "command_fixture.h"
#include "control_fixture.h"

#include "orderlink/listctrl/riscmdkinds.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "queuegrid/header/wlcaption.h"

namespace {

using NTest::CGridEvents;
using NTest::CProviderEvents;
using NTest::CQueueGridTest;

class QueueGridControl : public CQueueGridTest {};

TEST_F(QueueGridControl, SettingTheShownViewSendsNothingAndANullViewGivesAFreshDefault) {
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_NE(grid, nullptr);
    const ref_ptr<IUIWLView> initial = grid->GetView();
    ASSERT_TRUE(initial);
    CGridEvents events;
    CProviderEvents provider;
    grid->AttachObserver(&events);
    grid->AttachObserver(&provider);
    EXPECT_TRUE(grid->SetView(initial.get()));
    EXPECT_TRUE(events.kinds.empty());
    EXPECT_TRUE(provider.kinds.empty());
    EXPECT_FALSE(grid->IsViewSwitchPending());
    // Without a controller the switch happens, but the view cannot be reset.
    EXPECT_FALSE(grid->SetView(nullptr));
    EXPECT_TRUE(grid->GetView());
    EXPECT_NE(grid->GetView(), initial);
    EXPECT_TRUE(grid->IsViewSwitchPending());
    EXPECT_TRUE(events.kinds.empty());
    EXPECT_FALSE(grid->ResetView());
    EXPECT_TRUE(events.kinds.empty());
    grid->DetachObserver(&events);
    grid->DetachObserver(&provider);
}

TEST_F(QueueGridControl, ListEventsBeforeTheWindowOrOutsideTheKindsAreIgnored) {
    const auto ctrl = MakeController();
    CUIQueueGrid unborn;
    CGridEvents events;
    unborn.AttachObserver(&events);
    unborn.OnNotify(CRRisListEvent(RLE_LIST_CHANGED));
    unborn.OnNotify(CRRisListEvent(RLE_BATCH));
    EXPECT_TRUE(events.kinds.empty());
    unborn.DetachObserver(&events);

    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    grid->AttachObserver(&events);
    const int queries = ctrl->GetQueryNumber();
    for (int kind : {0, static_cast<int>(RLE_QUERY_FILLED), 12}) grid->OnNotify(CRRisListEvent(kind));
    EXPECT_TRUE(events.kinds.empty());
    EXPECT_EQ(ctrl->GetQueryNumber(), queries);
    grid->DetachObserver(&events);
}

TEST_F(QueueGridControl, TheSecondLoadOfAListOnlyRebuilds) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    ASSERT_TRUE(ctrl->IsListInitialized());
    // A value the user unchecked stays unchecked: the filters are not set up again.
    grid->GetView()->FilterClear(0x00080061, L"MR");
    const int queries = ctrl->GetQueryNumber();
    CGridEvents events;
    grid->AttachObserver(&events);
    grid->OnNotify(CRRisListEvent(RLE_LIST_CHANGED));
    Pump([] { return false; }, 0.1);
    EXPECT_EQ(ctrl->GetQueryNumber(), queries);
    EXPECT_FALSE(grid->GetView()->FilterIsSet(0x00080061, L"MR"));
    // The rebuild leaves out the root the filter refuses.
    EXPECT_EQ(Roots(grid).size(), 1u);
    EXPECT_EQ(events.Count(CUIWLEvent::listChanged), 1);
    EXPECT_EQ(events.Count(CUIWLEvent::viewChanged), 0);
    grid->DetachObserver(&events);
}

TEST_F(QueueGridControl, AFirstLoadWithoutAnInitialQueryResetsTheQuery) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_NE(grid, nullptr);
    const ref_ptr<IRisMetaListItem> item = MetaItem(NTest::kStudyListUid);
    ASSERT_TRUE(item);
    const ref_ptr<IUIWLView> view = CUIWLView::NewDefault(item.get());
    view->ClearInitialQuery();
    grid->SetListCtrl(ctrl.get());
    grid->SetView(view.get());
    ASSERT_TRUE(Pump([&] { return ctrl->IsListInitialized() && !grid->GetTree()->IsProcessingCommand(); }));
    Pump([] { return false; }, 0.2);
    // ResetQuery leaves the controller at query number 2 and starts nothing.
    EXPECT_EQ(ctrl->GetQueryNumber(), 2);
    EXPECT_TRUE(Roots(grid).empty());
    EXPECT_EQ(grid->GetCaptionLine()->GetStatusText().ToUtf8(), "No query yet");
}

TEST_F(QueueGridControl, OnlyTheEndOfAQueryCommandEndsAViewSwitch) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    const ref_ptr<IUIWLView> other = CUIWLView::NewDefault(MetaItem(NTest::kPatientListUid).get());
    grid->SetListCtrl(nullptr);
    grid->SetView(other.get());
    ASSERT_TRUE(grid->IsViewSwitchPending());
    RG<CRisItem> studies;
    EXPECT_TRUE(grid->GetStudySelection(&studies));
    EXPECT_EQ(studies.GetSize(), 0);

    CRCmdState scan(0, INFINITE_TICK, L"Scan", 0, 0);
    scan.SetFinished(true);
    grid->OnNotify(CRRisListEvent(RLE_CMD_STARTED, 7, &scan));
    grid->OnNotify(CRRisListEvent(RLE_CMD_FINISHED, 7, &scan));
    EXPECT_TRUE(grid->IsViewSwitchPending());
    CCmdStateQuery query(true);
    query.SetFinished(true);
    grid->OnNotify(CRRisListEvent(RLE_CMD_STARTED, 8, &query));
    grid->OnNotify(CRRisListEvent(RLE_CMD_CANCELED, 8, &query));
    EXPECT_FALSE(grid->IsViewSwitchPending());
}

TEST_F(QueueGridControl, ABatchOfChangesEndsWithASelectionEventThatAsksForARebuild) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    CGridEvents events;
    CProviderEvents provider;
    grid->AttachObserver(&events);
    grid->AttachObserver(&provider);
    grid->OnNotify(CRRisListEvent(RLE_BATCH));
    ASSERT_FALSE(events.kinds.empty());
    EXPECT_EQ(events.kinds.back(), CUIWLEvent::selectionChanged);
    ASSERT_FALSE(provider.kinds.empty());
    EXPECT_EQ(provider.kinds.back(), CRisDataProviderEvent::rebuild);
    EXPECT_EQ(Roots(grid).size(), 2u);
    grid->DetachObserver(&events);
    grid->DetachObserver(&provider);
}

} // namespace
