// The worklist control over Qt's offscreen platform, a real list controller
// and the scripted RIS plug-in: view switching and its edge cases, what the
// control does with list events before and after its list is loaded, and
// the folders of a list's database session (the service double on a real
// pipe) in the folder filter.
// The service double's headers name members as Qt's keywords, so they come before Qt.
#include "svcbridge/database/tests/qrdouble.h"
#include "svcbridge/tests/sessiontesting.h"

#include "qt_offscreen.h"

#include "command_fixture.h"
#include "control_fixture.h"

#include "orderlink/listctrl/riscmdkinds.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "queuegrid/header/wlcaption.h"
#include "queuegrid/header/wlfilter.h"

namespace {

using NTest::CGridEvents;
using NTest::CProviderEvents;
using NTest::CQueueGridTest;

class QueueGridControl : public CQueueGridTest {};

constexpr unsigned long kFolderTag = 0x31091009;
const wchar_t* const kFolderPipe = L"\\\\.\\pipe\\LvQueueGridFolders\\Database";

// The scripted lists are connection lists of a database service whose
// folders are "Inbox" and "Teaching".
class QueueGridFolders : public CQueueGridTest {
protected:
    QueueGridFolders() { m_folderPipe = kFolderPipe; }
    void SetUp() override {
        CQueueGridTest::SetUp();
        m_state = std::make_shared<NQrTest::SDoubleState>();
        m_state->folders = RG<CString>{L"Inbox", L"Teaching"};
        m_listener = ref_ptr<NQrTest::CQRDoubleListener>(new NQrTest::CQRDoubleListener(kFolderPipe, m_state));
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kFolderPipe));
    }
    void TearDown() override {
        // The lists and their sessions go before the service.
        m_grids.clear();
        m_ctrls.clear();
        if (m_listener) m_listener->TerminateThread(COstrelTick(0));
        m_listener = {};
        CQueueGridTest::TearDown();
    }

    std::shared_ptr<NQrTest::SDoubleState> m_state;
    ref_ptr<NQrTest::CQRDoubleListener> m_listener;
};

std::vector<std::string> FilterValues(IUIWLView* view, unsigned long tag) {
    std::vector<std::string> values;
    if (const ref_ptr<CUIWLFilter> filter = view->GetFilter(tag, false))
        for (const CUIWLFilterElm& element : filter->GetFilterElements()) values.push_back(element.GetDescription().ToUtf8());
    return values;
}

bool Has(const std::vector<std::string>& values, const char* value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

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

// The view's select ends before the list item is set again; its end arrives
// after the later choices and must not make the list the control loads.
TEST_F(QueueGridControl, AViewThenItsListItemEndWithTheBoundListLoadedAndQueried) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    const ref_ptr<IUIWLView> view = CUIWLView::NewDefault(MetaItem(NTest::kStudyListUid).get());
    ASSERT_TRUE(grid && view);
    view->SetInitialQuery(NDcm::CSet());
    grid->SetListCtrl(ctrl.get());
    ASSERT_TRUE(grid->SetView(view.get()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ctrl->IsWorking() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_FALSE(ctrl->IsWorking());
    ASSERT_TRUE(grid->SetMetaListItem(MetaItem(NTest::kStudyListUid).get()));
    ASSERT_TRUE(Pump([&] {
        const ref_ptr<IRisList> list = ctrl->GetList();
        return list && list->GetSize() == 2 && Roots(grid).size() == 2 && !grid->GetTree()->IsProcessingCommand();
    })) << "rows " << Roots(grid).size() << ", initialised " << ctrl->IsListInitialized();
    EXPECT_TRUE(ctrl->IsListInitialized());
    EXPECT_TRUE(ctrl->IsValid());
}

TEST_F(QueueGridFolders, TheServiceFoldersJoinTheFolderFilterOnTheFirstLoadOnly) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    std::vector<std::string> folders = FilterValues(grid->GetView().get(), kFolderTag);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "Inbox"), 1) << ::testing::PrintToString(folders);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "Teaching"), 1) << ::testing::PrintToString(folders);
    // The folder values start checked, as the filter's other new values do.
    EXPECT_TRUE(grid->GetView()->FilterIsSet(kFolderTag, L"Inbox"));
    // Only the first load of the list asks: a value taken out stays out.
    grid->GetView()->GetFilter(kFolderTag, false)->Remove(L"Teaching");
    grid->OnNotify(CRRisListEvent(RLE_LIST_CHANGED));
    Pump([] { return false; }, 0.1);
    folders = FilterValues(grid->GetView().get(), kFolderTag);
    EXPECT_TRUE(Has(folders, "Inbox"));
    EXPECT_FALSE(Has(folders, "Teaching"));
}

// A view without a folder filter gets none, and no other filter takes the
// folders; a list without a database session leaves the folder filter alone.
TEST_F(QueueGridFolders, AViewWithoutAFolderFilterGetsNone) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid, 2, [](IUIWLView* view) {
        RGR<CUIWLFilter>& filters = view->GetAllFilters();
        std::vector<ref_ptr<CUIWLFilter>> kept;
        for (const ref_ptr<CUIWLFilter>& filter : filters)
            if (filter && filter->GetTag() != kFolderTag) kept.push_back(filter);
        filters.RemoveAll();
        for (const ref_ptr<CUIWLFilter>& filter : kept) filters.Add(filter.get());
    }));
    EXPECT_FALSE(grid->GetView()->GetFilter(kFolderTag, false));
    EXPECT_FALSE(grid->GetView()->GetAllFilters().IsEmpty());
    for (const ref_ptr<CUIWLFilter>& filter : grid->GetView()->GetAllFilters())
        EXPECT_FALSE(filter->Exists(L"Inbox")) << filter->GetTag();
}

TEST_F(QueueGridControl, AListWithoutADatabaseSessionLeavesTheFolderFilterAlone) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    ASSERT_TRUE(grid->GetView()->GetFilter(kFolderTag, false));
    const std::vector<std::string> folders = FilterValues(grid->GetView().get(), kFolderTag);
    EXPECT_FALSE(Has(folders, "Inbox"));
    EXPECT_FALSE(Has(folders, "Teaching"));
}

} // namespace
