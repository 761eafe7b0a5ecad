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

#include "basecraft/locks.h"
#include "orderlink/listctrl/riscmdkinds.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/dc.h"
#include "queuegrid/header/wlcaption.h"
#include "queuegrid/header/wlfilter.h"
#include "tagstream/set.h"
#include "widgetry/led.h"
#include "widgetry/wndutils.h"

#include <future>
#include <thread>

namespace {

using NTest::CGridEvents;
using NTest::CProviderEvents;
using NTest::CQueueGridTest;

// Takes the base's defaults as they are: two entries, one CT and one MR, and no folder pipe, so
// ShowList's default of two rows fits each test here.
class QueueGridControl : public CQueueGridTest {};

// The tag by which these tests find the view's folder filter; its group 3109 is odd, so it is a
// private key.
constexpr unsigned long kFolderTag = 0x31091009;
// The same name goes into the plug-in's configuration and to the listener; if the two differed,
// the lists would look for their service on a pipe nobody serves.
const wchar_t* const kFolderPipe = L"\\\\.\\pipe\\LvQueueGridFolders\\Database";

// The scripted lists are connection lists of a database service whose
// folders are "Inbox" and "Teaching".
class QueueGridFolders : public CQueueGridTest {
protected:
    // Set in the constructor because the base's SetUp reads the pipe name while it writes the
    // plug-in's key; a value assigned after that call would have no effect.
    QueueGridFolders() { m_folderPipe = kFolderPipe; }
    // The service is listening before the test body runs, so the first ShowList of a test already
    // finds the pipe.
    void SetUp() override {
        CQueueGridTest::SetUp();
        m_state = std::make_shared<NQrTest::SDoubleState>();
        // The folders are filled in before the listener receives the state, so its thread cannot
        // see a half-written list.
        m_state->folders = RG<CString>{L"Inbox", L"Teaching"};
        m_listener = ref_ptr<NQrTest::CQRDoubleListener>(new NQrTest::CQRDoubleListener(kFolderPipe, m_state));
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kFolderPipe));
    }
    void TearDown() override {
        // The lists and their sessions go before the service.
        m_grids.clear();
        // Grids go first because they still use their controllers. The base's TearDown clears both
        // vectors again, which does nothing once they are empty.
        m_ctrls.clear();
        if (m_listener) m_listener->TerminateThread(COstrelTick(0));
        m_listener = {};
        CQueueGridTest::TearDown();
    }

    // Shared by the fixture and the listener, so it lives until the later of the two lets go.
    std::shared_ptr<NQrTest::SDoubleState> m_state;
    ref_ptr<NQrTest::CQRDoubleListener> m_listener;
};

// The descriptions of the filter's values in the filter's own order, checked or not. A view
// without such a filter gives an empty vector, just like a filter without values, so a test that
// must tell the two apart asks GetFilter itself.
std::vector<std::string> FilterValues(IUIWLView* view, unsigned long tag) {
    std::vector<std::string> values;
    if (const ref_ptr<CUIWLFilter> filter = view->GetFilter(tag, false))
        for (const CUIWLFilterElm& element : filter->GetFilterElements()) values.push_back(element.GetDescription().ToUtf8());
    return values;
}

// Compares by content, whole and case-sensitive: "Inbox" does not match "inbox" or "Inbox 2".
bool Has(const std::vector<std::string>& values, const char* value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

TEST_F(QueueGridControl, SettingTheShownViewSendsNothingAndANullViewGivesAFreshDefault) {
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_NE(grid, nullptr);
    // Holding the reference keeps the first view alive across the switch. Without it a new view
    // could be allocated at the same address, and the later comparison of pointers would mean
    // nothing.
    const ref_ptr<IUIWLView> initial = grid->GetView();
    ASSERT_TRUE(initial);
    CGridEvents events;
    CProviderEvents provider;
    // The observers are attached after the window exists, so what creation itself sends is not
    // recorded. The type of the observer picks the event stream: the control's own events here,
    // the data provider's below.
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
    // The switch stays pending because, with no controller, no query command can come to an end
    // and close it.
    EXPECT_TRUE(grid->IsViewSwitchPending());
    EXPECT_TRUE(events.kinds.empty());
    EXPECT_FALSE(grid->ResetView());
    EXPECT_TRUE(events.kinds.empty());
    // The recorders are locals while the grid lives on in the fixture until TearDown, so they must
    // be detached before the test returns.
    grid->DetachObserver(&events);
    grid->DetachObserver(&provider);
}

TEST_F(QueueGridControl, ListEventsBeforeTheWindowOrOutsideTheKindsAreIgnored) {
    const auto ctrl = MakeController();
    // Create is not called on this control, so it has no window, yet observers can be attached and
    // events delivered to it.
    CUIQueueGrid unborn;
    CGridEvents events;
    unborn.AttachObserver(&events);
    unborn.OnNotify(CRRisListEvent(RLE_LIST_CHANGED));
    unborn.OnNotify(CRRisListEvent(RLE_BATCH));
    EXPECT_TRUE(events.kinds.empty());
    // The recorder is declared after the control and is therefore destroyed before it; detaching
    // here keeps the control from holding a dead observer. It also frees the recorder for the
    // second half of the test.
    unborn.DetachObserver(&events);

    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    grid->AttachObserver(&events);
    // The query number serves as the witness: a kind that wrongly started a query would raise it
    // even if no event were sent.
    const int queries = ctrl->GetQueryNumber();
    for (int kind : {0, static_cast<int>(RLE_QUERY_FILLED), 12}) grid->OnNotify(CRRisListEvent(kind));
    EXPECT_TRUE(events.kinds.empty());
    EXPECT_EQ(ctrl->GetQueryNumber(), queries);
    grid->DetachObserver(&events);
}

// ShowList has already made the first load, so the list change delivered by hand below takes the
// path for a list that is already initialised.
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
    // A condition that is never true makes Pump run for its full time. That gives queued work the
    // chance to arrive, so the checks after it can show that nothing happened.
    Pump([] { return false; }, 0.1);
    EXPECT_EQ(ctrl->GetQueryNumber(), queries);
    EXPECT_FALSE(grid->GetView()->FilterIsSet(0x00080061, L"MR"));
    // The rebuild leaves out the root the filter refuses.
    EXPECT_EQ(Roots(grid).size(), 1u);
    // One event for the rebuild and none for the view: the list changed, but the view and its
    // filters are still the same.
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
    // This is the difference from ShowList, which sets an empty data set. An empty set is still an
    // initial query and gets sent; no set at all means that nothing is queried.
    view->ClearInitialQuery();
    grid->SetListCtrl(ctrl.get());
    grid->SetView(view.get());
    // ShowList cannot be used here, as it waits for a number of rows, and zero rows would be true
    // before anything was loaded. Initialisation of the list is the sign that the load is over.
    ASSERT_TRUE(Pump([&] { return ctrl->IsListInitialized() && !grid->GetTree()->IsProcessingCommand(); }));
    // Extra time for a query that should not come; checking at once could pass before a late one
    // showed itself.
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
    // With the controller taken away no real command can report to the grid, so the events passed
    // in by hand below are the only ones that could end the switch.
    grid->SetListCtrl(nullptr);
    grid->SetView(other.get());
    ASSERT_TRUE(grid->IsViewSwitchPending());
    RG<CRisItem> studies;
    // While the switch is pending the call succeeds with an empty selection, so the studies of the
    // list being left are not offered under the new view.
    EXPECT_TRUE(grid->GetStudySelection(&studies));
    EXPECT_EQ(studies.GetSize(), 0);

    // A command state that is not a query state. It goes through the same start and finish as a
    // query would, and the switch must stay pending.
    CRCmdState scan(0, INFINITE_TICK, L"Scan", 0, 0);
    scan.SetFinished(true);
    grid->OnNotify(CRRisListEvent(RLE_CMD_STARTED, 7, &scan));
    grid->OnNotify(CRRisListEvent(RLE_CMD_FINISHED, 7, &scan));
    EXPECT_TRUE(grid->IsViewSwitchPending());
    CCmdStateQuery query(true);
    query.SetFinished(true);
    grid->OnNotify(CRRisListEvent(RLE_CMD_STARTED, 8, &query));
    // A cancelled query ends the switch just as a finished one would; otherwise the control would
    // wait forever for a result that is not coming.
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
    // Only the last event of each stream is checked, so a batch may send others before it, but the
    // selection event and the rebuild request must close it.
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
    // Waits for the controller without pumping. Pump would deliver the message about the select's
    // end right away, while the test needs it still undelivered when the list item is set. The
    // time limit turns a hanging command into a failure at the next assertion.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ctrl->IsWorking() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_FALSE(ctrl->IsWorking());
    ASSERT_TRUE(grid->SetMetaListItem(MetaItem(NTest::kStudyListUid).get()));
    // Both the list and the tree are checked: the list may be filled before the tree has been
    // rebuilt from it, and the tree may still be working on a command.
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
    // A count of exactly one also catches a folder that was added twice, which a mere search would
    // miss.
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
    // The change runs before the view is set on the grid, so the folder filter is already gone
    // when the first load would add the folders.
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid, 2, [](IUIWLView* view) {
        RGR<CUIWLFilter>& filters = view->GetAllFilters();
        // The kept filters are held by reference here, so emptying the view's list does not
        // release them before they are added again.
        std::vector<ref_ptr<CUIWLFilter>> kept;
        for (const ref_ptr<CUIWLFilter>& filter : filters)
            if (filter && filter->GetTag() != kFolderTag) kept.push_back(filter);
        filters.RemoveAll();
        for (const ref_ptr<CUIWLFilter>& filter : kept) filters.Add(filter.get());
    }));
    EXPECT_FALSE(grid->GetView()->GetFilter(kFolderTag, false));
    // Makes sure that the loop below has filters to look at; over an empty list it would pass
    // without checking anything.
    EXPECT_FALSE(grid->GetView()->GetAllFilters().IsEmpty());
    for (const ref_ptr<CUIWLFilter>& filter : grid->GetView()->GetAllFilters())
        EXPECT_FALSE(filter->Exists(L"Inbox")) << filter->GetTag();
}

TEST_F(QueueGridControl, AListWithoutADatabaseSessionLeavesTheFolderFilterAlone) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    // The filter must exist, since FilterValues also returns nothing for a missing one and the two
    // checks below would then prove nothing.
    ASSERT_TRUE(grid->GetView()->GetFilter(kFolderTag, false));
    const std::vector<std::string> folders = FilterValues(grid->GetView().get(), kFolderTag);
    EXPECT_FALSE(Has(folders, "Inbox"));
    EXPECT_FALSE(Has(folders, "Teaching"));
}

// The caption line over a study list of twelve entries (CT_small and MR_small six times each).
class QueueGridCaption : public CQueueGridTest {
protected:
    // Filled in the constructor because the base's SetUp writes the file names into the plug-in's
    // key. The default pair is cleared first, so six rounds of two files give twelve entries, and
    // the tests pass 12 to ShowList.
    QueueGridCaption() {
        m_listFiles.clear();
        for (int i = 0; i < 6; ++i) m_listFiles.insert(m_listFiles.end(), {"ct.dcm", "mr.dcm"});
    }
    // Each note in the status ends with a blank, the last one too, so the expected texts read
    // "(12) " and not "(12)".
    static std::string Status(CUIQueueGrid* grid) { return grid->GetCaptionLine()->GetStatusText().ToUtf8(); }
};

// Turns a COLORREF, which keeps red in its lowest byte, into an opaque pixel with red above green
// above blue. For example RGB(1, 2, 3) is 0x00030201 as a COLORREF and becomes 0xFF010203.
std::uint32_t PixelOf(COLORREF c) {
    return 0xFF000000u | static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 |
           static_cast<std::uint32_t>(GetBValue(c));
}

// The child's place in the grid's client coordinates: the window rectangle comes in screen
// coordinates and is converted, so the results do not depend on where the parent window stands.
CRect ChildRect(CUIQueueGrid* grid, UINT id) {
    CRect r;
    if (CWnd* child = grid->GetDlgItem(static_cast<int>(id))) {
        child->GetWindowRect(&r);
        grid->ScreenToClient(&r);
    }
    return r;
}

// A plain test without the fixture, since the function is static and needs neither a window nor
// the plug-in.
TEST(QueueGridCaptionQuery, OnlyAKeyWithAValueOtherThanTheLevelOrACreatorRestrictsAQuery) {
    const NDcm::CTag level(0x0008, 0x0052), name(0x0010, 0x0010), id(0x0010, 0x0020), accession(0x0008, 0x0050);
    const NDcm::CTag comment(0x31091028); // a private key of the workstation's own block
    struct Case {
        const char* what;
        std::function<void(NDcm::CSet&)> fill;
        bool restricted;
    };
    // The level and the accession number share group 0008, so the pair shows that the one element
    // is exempt and not its group. Inserting a private key also brings its creator element, which
    // has a value of its own and must not count. A single "*" matches everything, but "**" is
    // already treated as a restriction.
    const Case cases[] = {
        {"no key", [](NDcm::CSet&) {}, false},
        {"the query level", [&](NDcm::CSet& q) { q.InsertValue(level, L"STUDY"); }, false},
        {"empty and universal keys",
         [&](NDcm::CSet& q) {
             q.InsertValue(level, L"STUDY");
             q.InsertEmptyValue(name);
             q.InsertValue(id, L"*");
         },
         false},
        {"a private key holding *, with its creator", [&](NDcm::CSet& q) { q.InsertValue(comment, L"*"); }, false},
        {"a patient name", [&](NDcm::CSet& q) { q.InsertValue(name, L"Doe*"); }, true},
        {"two stars", [&](NDcm::CSet& q) { q.InsertValue(id, L"**"); }, true},
        {"an even group's key below 0100", [&](NDcm::CSet& q) { q.InsertValue(accession, L"A1"); }, true},
        {"a private key with a value", [&](NDcm::CSet& q) { q.InsertValue(comment, L"urgent"); }, true},
    };
    for (const Case& c : cases) {
        // A fresh set for each case, so that keys of an earlier case cannot make a later one
        // restricted.
        NDcm::CSet query;
        c.fill(query);
        EXPECT_EQ(CUIWLCaption::IsQueryRestricted(query), c.restricted) << c.what;
    }
}

TEST_F(QueueGridCaption, StatusCountsTheShownRootsAndNotesFiltersRestrictedAndLimitedQueries) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid, 12));
    // A reset query stops at number 2, so 3 or more shows that a real query has run.
    ASSERT_GE(ctrl->GetQueryNumber(), 3);
    const ref_ptr<IRisList> list = grid->GetList();
    const ref_ptr<IUIWLView> view = grid->GetView();
    ASSERT_TRUE(list && view);
    constexpr unsigned long kModality = 0x00080061;
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* status;
    };
    // The steps build on one another, so their order matters. US is cleared in the second and not
    // set again, which is why the last one still reads "(filtered)" although CT and MR are back
    // and all twelve rows show. With no row shown, the limited result replaces the whole status by
    // a request to restrict the query; with rows it is just one more note.
    const Step steps[] = {
        {"a plain result", [] {}, "(12) "},
        {"a filter on a value no entry has", [&] { view->FilterClear(kModality, L"US"); }, "(12) (filtered) "},
        {"every entry filtered out",
         [&] {
             view->FilterClear(kModality, L"CT");
             view->FilterClear(kModality, L"MR");
         },
         "(0) (filtered) "},
        {"nothing shown of a limited result", [&] { list->SetLimitedQueryResult(); },
         "Too many results: please restrict the query"},
        {"twelve shown of a limited result",
         [&] {
             view->FilterSet(kModality, L"CT");
             view->FilterSet(kModality, L"MR");
         },
         "(12) (filtered) (limited) "},
    };
    for (const Step& step : steps) {
        step.change();
        // The tree is rebuilt before the caption is updated because the number in the status is
        // that of the roots the tree shows. In the other order it would be the count of the
        // previous step.
        grid->GetTree()->Rebuild(true);
        grid->GetCaptionLine()->Update();
        EXPECT_EQ(Status(grid), step.status) << step.what;
        EXPECT_EQ(grid->GetCaptionLine()->GetLedMode(), CUILed::kOk) << step.what;
    }

    // A query with a key that restricts it; the result is no longer limited.
    NDcm::CSet query;
    // Starts from the list's present query and adds one key, so the patient ID is the only thing
    // that can turn the query into a restricted one.
    query.Copy(list->GetQueryDefinition());
    query.InsertValue(NDcm::CTag(0x0010, 0x0020), L"1*");
    ASSERT_TRUE(ctrl->DoQuery(query, false));
    // The status text is part of the condition because the caption may be updated later than the
    // controller and the tree come to rest.
    ASSERT_TRUE(Pump([&] {
        return !ctrl->IsWorking() && !grid->GetTree()->IsProcessingCommand() && Status(grid).find("(restricted)") != std::string::npos;
    })) << Status(grid);
    EXPECT_EQ(Status(grid), "(12) (filtered) (restricted) ");

    // The title: the caption text, else the view's description.
    grid->SetCaption(L"Reading room");
    EXPECT_EQ(grid->GetCaptionLine()->GetTitleText().ToUtf8(), "Reading room");
    grid->SetCaption(L"");
    EXPECT_EQ(grid->GetCaptionLine()->GetTitleText(), view->GetDescription());
    // Rules out that the comparison above held merely because both texts were empty.
    EXPECT_FALSE(view->GetDescription().IsEmpty());

    // Without a list controller nothing is valid: the red light and no status.
    CUIQueueGrid* lone = MakeGrid(CRect(0, 300, 800, 600));
    ASSERT_NE(lone, nullptr);
    lone->GetCaptionLine()->Update();
    EXPECT_EQ(lone->GetCaptionLine()->GetLedMode(), CUILed::kError);
    EXPECT_EQ(Status(lone), "");
}

TEST_F(QueueGridCaption, WhileAQueryHoldsTheListTheStatusWaitsForTheCommandsEnd) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_TRUE(grid && ShowList(grid, ctrl.get(), NTest::kStudyListUid, 12));
    const ref_ptr<IRisList> list = grid->GetList();
    ASSERT_TRUE(list);
    ASSERT_EQ(Status(grid), "(12) ");
    // A query's thread holds the list's mutex while it rewrites the list's flags.
    std::promise<void> written, done;
    // From here to the join the checks are EXPECTs, which do not return: leaving the test with a
    // joinable thread would end the process.
    std::thread query([&, finish = done.get_future()] {
        // The lock lasts until the thread's function returns, so it is held during the whole wait
        // for the second signal.
        CGVestralSingleLock lock(&list->GetMutex(), true);
        list->SetLimitedQueryResult();
        written.set_value();
        finish.wait();
    });
    // Without this wait the caption could be updated before the thread has taken the mutex, and
    // the test would not meet the case it is about.
    written.get_future().wait();
    // This must return without waiting for the mutex. The thread lets go after the signal that
    // this same thread gives further down, so a blocking update would hang the test.
    grid->GetCaptionLine()->Update();
    EXPECT_EQ(Status(grid), "(12) ") << "read the list the query holds";
    EXPECT_EQ(grid->GetCaptionLine()->GetLedMode(), CUILed::kOk);
    // The signal comes before the join, since the thread waits for it. After the join the mutex is
    // free, and the next update can read the flag.
    done.set_value();
    query.join();
    grid->GetCaptionLine()->Update();
    EXPECT_EQ(Status(grid), "(12) (limited) ");
}

TEST_F(QueueGridControl, CaptionControlsLieInTheBandAndTakeItsColours) {
    CUIQueueGrid* grid = MakeGrid();
    CUIQueueGrid* other = MakeGrid(CRect(0, 300, 800, 600));
    ASSERT_TRUE(grid && other);
    CUIWLCaption* caption = grid->GetCaptionLine();
    const int h = caption->GetHeight();
    ASSERT_GT(h, 0);
    const CRect led = ChildRect(grid, CUIQueueGrid::kLedId);
    const CRect title = ChildRect(grid, CUIQueueGrid::kTitleId);
    const CRect status = ChildRect(grid, CUIQueueGrid::kStatusId);
    EXPECT_GT(led.left, 0);
    // Left and right edges that add up to the height mean equal margins in a box as wide as the
    // band is high. With a height of 24, a light from 6 to 18 gives 6 + 18 = 24. The line below
    // checks the same for top and bottom.
    EXPECT_EQ(led.left + led.right, h) << "a square centred in the corner box";
    EXPECT_EQ(led.top + led.bottom, h);
    // The title starts where the square box of the light ends.
    EXPECT_EQ(title.left, h);
    EXPECT_EQ(title.top, 0);
    EXPECT_EQ(title.Height(), h);
    EXPECT_EQ(status.top, 0);
    EXPECT_EQ(status.Height(), h);
    EXPECT_LT(title.left, status.left);
    EXPECT_EQ(ChildRect(grid, CUIQueueGrid::kHeaderId).top, h) << "the header strip starts below the band";

    // The status keeps its distance to the right edge; the light stays.
    CRect client;
    grid->GetClientRect(&client);
    grid->MoveWindow(0, 0, 1000, 300);
    Pump([] { return false; }, 0.05);
    // The distance is right edge minus width, before and after. Using 1000 for the new width takes
    // the client area to be as wide as the window, so a border on the control would upset this
    // comparison.
    EXPECT_EQ(ChildRect(grid, CUIQueueGrid::kStatusId).right - 1000, status.right - client.Width());
    EXPECT_EQ(ChildRect(grid, CUIQueueGrid::kLedId), led);

    CWnd* titleWnd = grid->GetDlgItem(static_cast<int>(CUIQueueGrid::kTitleId));
    CWnd* statusWnd = grid->GetDlgItem(static_cast<int>(CUIQueueGrid::kStatusId));
    NUi::CStaticColors colours;
    // Activating the other grid's tree is what makes this grid inactive. The text keeps skin
    // colour 9 in both states, while the background changes from skin colour 2 to 3.
    for (const bool active : {true, false}) {
        (active ? grid : other)->GetTree()->Activate();
        for (CWnd* control : {titleWnd, statusWnd}) {
            ASSERT_TRUE(NUi::GetStaticColors(control, &colours));
            EXPECT_EQ(colours.textColor, NUIWndUtils::GetSkinSysColor(9));
            EXPECT_EQ(colours.bkMode, TRANSPARENT);
            // Asserted before the pixel is read, as an empty background has no pixel at 0, 0.
            ASSERT_GT(colours.background.width, 0);
            EXPECT_EQ(colours.background.GetRgb(0, 0), PixelOf(NUIWndUtils::GetSkinSysColor(active ? 2 : 3)))
                << (active ? "active" : "inactive");
        }
    }
    // Any other control keeps its default colours.
    CDC dc;
    EXPECT_EQ(caption->OnCtlColor(&dc, grid->GetTree(), CTLCOLOR_STATIC), nullptr);
    // The other grid's title has the same control ID, so this shows that the caption tells its
    // controls by window and not by ID.
    EXPECT_EQ(caption->OnCtlColor(&dc, other->GetDlgItem(static_cast<int>(CUIQueueGrid::kTitleId)), CTLCOLOR_STATIC),
              nullptr);
}

} // namespace
