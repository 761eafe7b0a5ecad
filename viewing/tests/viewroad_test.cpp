// The steps of the view road without a display: the first-image timing (one
// logger at a time, none while information is not logged), the selection
// taken from the active worklist control (archived studies fetched by its
// list), the same-patient rules, the messages of an empty selection and of
// nothing to load, and the View command on a list of a query source.
#include "boxreader.h"
#include "offscreendesk.h"
#include "desk_fixture.h"
#include "hostdouble.h"

#include "basecraft/guserinfo.h"
#include "basecraft/logstream.h"
#include "basecraft/registry.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/studyloader.h"
#include "orderlink/rislists.h"
#include "orderlink/rispatient.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "orderlink/studydeleter.h"
#include "paneforge/framework/viewingtiming.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "platform/ui/qtbackend.h"
#include "queuegrid/control/queuegrid.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "viewing/core/firstimagelogger.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// DICOM Instance Availability. The selection tests set it to ONLINE, NEARLINE or OFFLINE to decide
// which studies count as archived.
constexpr NDcm::CTag kAvailability{0x0008, 0x0056};

// Builds a study from data alone, with no patient object attached. The name is derived from the ID
// ("P1" gives "P1^Name"), so studies with equal IDs also agree in name. With a null availability
// the attribute is left out of the set rather than stored empty, which gives the tests a third
// state besides online and archived.
ref_ptr<IRisStudy> Study(const wchar_t* uid, const wchar_t* patientId, const wchar_t* availability = nullptr) {
    ref_ptr<IRisStudy> study(new CRRisStudy);
    auto* set = new NDcm::CSet;
    set->InsertValue(NDcm::tagStudyInstanceUID, CString(uid));
    set->InsertValue(NDcm::tagPatientID, CString(patientId));
    set->InsertValue(NDcm::tagPatientName, CString(patientId) + L"^Name");
    if (availability) set->InsertValue(kAvailability, CString(availability));
    study->SetDcmSet(set);
    return study;
}

// The reference returned by Study() lives until the end of the full expression, so the new base
// reference takes hold before the first one lets go.
ref_ptr<IRisBase> Item(const wchar_t* uid, const wchar_t* patientId, const wchar_t* availability = nullptr) {
    return ref_ptr<IRisBase>(Study(uid, patientId, availability).get());
}

// A series with an empty data set and no parent study: neither its own data nor a parent can name
// a patient. The same-patient tests use it as the item whose patient is unknown.
ref_ptr<IRisBase> Orphan() {
    ref_ptr<IRisSeries> series(new CRRisSeries);
    series->SetDcmSet(new NDcm::CSet);
    return ref_ptr<IRisBase>(series.get());
}

// A list that records the studies it is asked to fetch.
class CFetchList : public CRRisStudyList {
public:
    // The type is fixed at construction, so a test that needs another kind of list replaces the
    // grid's list instead of changing it.
    explicit CFetchList(ERisListType type = RIS_LIST_STUDIES_LOCAL) : m_type(type) {}
    CString GetDescription() override { return L"fetching list"; }
    CGUID GetUID() override { return CGUID(L"1.2.826.0.1.3680043.157.1"); }
    ERisListType GetListType() override { return m_type; }
    // The factories hand out nothing, so this list can show that a fetch was asked for but cannot
    // carry a load any further.
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override { return nullptr; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    // Appends the UIDs in the order given and reports success without retrieving anything. Calls
    // add up, so a test that compares exact contents has to clear the record or start with a new
    // list.
    bool FetchStudy(const RGR<IRisStudy>& studies) override {
        for (const ref_ptr<IRisStudy>& study : studies)
            fetched.push_back(study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID).ToUtf8());
        return true;
    }
    std::vector<std::string> fetched;

private:
    ERisListType m_type;
};

// A worklist control whose answers come straight from public fields, so a test sets up a selection
// by filling `selection` and needs no rows or clicks.
class CSelectedGrid : public CUIQueueGrid {
public:
    // Appends to the caller's array without clearing it, and returns true for an empty selection
    // too. The code under test therefore has to notice emptiness from the items, not from the
    // result.
    bool GetSelection(RGR<IRisBase>* items) override {
        for (const ref_ptr<IRisBase>& item : selection) items->Add(item.get());
        return true;
    }
    int GetSelectionCount() override { return selection.GetSize(); }
    bool IsMultipleSelection() override { return selection.GetSize() > 1; }
    // Reads the field at each call, so a list swapped in during a test is seen by the next
    // command.
    ref_ptr<IRisList> GetList() const override { return ref_ptr<IRisList>(list.get()); }
    RGR<IRisBase> selection;
    ref_ptr<CFetchList> list;
};

// Keeps the order of the items, so comparing the result checks the order of the selection as well
// as its contents.
std::vector<std::string> Uids(const RGR<IRisBase>& items) {
    std::vector<std::string> uids;
    for (const ref_ptr<IRisBase>& item : items)
        uids.push_back(item->GetDcmSet().GetString(NDcm::tagStudyInstanceUID).ToUtf8());
    return uids;
}

// Gives each test an initialised view module, an active worklist control with an empty selection
// and a local list, and a reader for the message boxes. The active control and the first-image
// logger are process-wide, so TearDown has to put both back.
class ViewRoadSteps : public NViewTest::COffscreenViewerTest {
protected:
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function; without this check
        // the setup would carry on over a half-built fixture.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        m_grid = new CSelectedGrid;
        m_grid->list = new CFetchList;
        // The facade is given a plain pointer, so m_grid has to stay alive for as long as it is
        // registered.
        ASSERT_TRUE(CLVListFacade::Config()->SetActive(m_grid.get()));
        m_reader = std::make_unique<NViewTest::CBoxReader>();
    }
    void TearDown() override {
        m_reader.reset();
        // Unregistered before the reference below is dropped, so that the facade is not left
        // pointing to a released grid.
        CLVListFacade::Config()->SetActive(nullptr);
        m_grid = ref_ptr<CSelectedGrid>();
        // A View command that no paint follows can leave a logger waiting; without the reset it
        // would carry over into the next test.
        CFirstImageDisplayLogger::Reset();
        COffscreenViewerTest::TearDown();
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
    ref_ptr<CSelectedGrid> m_grid;
    std::unique_ptr<NViewTest::CBoxReader> m_reader;
};

// Boxes are compared by title and text. This one marks that the road got as far as taking the
// selection and found it empty, which the tests use to tell that outcome from a silent refusal.
const NViewTest::SBox kNothingTaken{"Viewer", "No item could be taken from the selection."};

TEST_F(ViewRoadSteps, TheSelectionLeavesArchivedStudiesToTheListAndTakesTheRest) {
    // `multiple` is the argument passed in, `taken` the expected result. A false result has two
    // meanings here: with everything archived it comes without a box, while an empty selection
    // also shows one.
    struct SCase {
        const char* what;
        std::vector<ref_ptr<IRisBase>> selection;
        bool multiple;
        bool taken;
        std::vector<std::string> items, fetched;
        std::vector<NViewTest::SBox> boxes;
    } const cases[] = {
        {"two archived studies are fetched without a word",
         {Item(L"1.1", L"P1", L"NEARLINE"), Item(L"1.2", L"P1", L"OFFLINE")},
         true,
         false,
         {},
         {"1.1", "1.2"},
         {}},
        {"an archived and an online study",
         {Item(L"1.1", L"P1", L"NEARLINE"), Item(L"1.3", L"P1", L"ONLINE")},
         true,
         true,
         {"1.3"},
         {"1.1"},
         {}},
        {"without multiple only the first of the rest",
         {Item(L"1.3", L"P1"), Item(L"1.4", L"P1")},
         false,
         true,
         {"1.3"},
         {},
         {}},
        {"with multiple all of them", {Item(L"1.3", L"P1"), Item(L"1.4", L"P1")}, true, true, {"1.3", "1.4"}, {}, {}},
        {"an empty selection is said", {}, true, false, {}, {}, {kNothingTaken}},
    };
    // Grid and list are shared by all cases, hence the clearing first. For 1.1 NEARLINE and 1.3
    // ONLINE, the list is asked for 1.1, the items hold 1.3 and the result is true. Studies
    // without an availability, such as 1.4, are taken like online ones.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_grid->selection.RemoveAll();
        for (const ref_ptr<IRisBase>& item : c.selection) m_grid->selection.Add(item.get());
        m_grid->list->fetched.clear();
        RGR<IRisBase> items;
        EXPECT_EQ(NViewLoad::GetSelection(&items, c.multiple), c.taken);
        EXPECT_EQ(Uids(items), c.items);
        EXPECT_EQ(m_grid->list->fetched, c.fetched);
        EXPECT_EQ(m_reader->Take(), c.boxes);
    }
    // Without a control the call fails silently, unlike the empty selection above, which is
    // reported to the user.
    CLVListFacade::Config()->SetActive(nullptr);
    RGR<IRisBase> items;
    EXPECT_FALSE(NViewLoad::GetSelection(&items, true)) << "no worklist control";
    EXPECT_TRUE(m_reader->Take().empty());
}

TEST_F(ViewRoadSteps, TheSamePatientRules) {
    const ref_ptr<IRisStudy> a1 = Study(L"2.1", L"A"), a2 = Study(L"2.2", L"A"), b = Study(L"2.3", L"B");
    const ref_ptr<IRisBase> orphan = Orphan();
    // Its own data set is empty, so patient B can be found only through the parent study.
    ref_ptr<IRisSeries> seriesOfB(new CRRisSeries);
    seriesOfB->SetDcmSet(new NDcm::CSet);
    seriesOfB->SetStudy(b);
    // The pointers are borrowed from the references above, which outlive the table. `onePatient`
    // concerns the items alone; `belongs` also weighs them against the viewed ones. With nothing
    // viewed, the items still have to agree among themselves: A with B gives false for both.
    struct SCase {
        const char* what;
        std::vector<IRisBase*> items, viewed;
        bool onePatient, belongs;
    } const cases[] = {
        {"nothing", {}, {}, true, true},
        {"two studies of one patient", {a1.get(), a2.get()}, {}, true, true},
        {"two patients", {a1.get(), b.get()}, {}, false, false},
        {"a later item without patient item passes", {a1.get(), orphan.get(), b.get()}, {}, true, true},
        {"a series stands for its study's patient", {a1.get(), seriesOfB.get()}, {}, false, false},
        {"a study of a viewed patient", {a2.get()}, {a1.get()}, true, true},
        {"a study of another patient than the viewed", {b.get()}, {a1.get()}, true, false},
        {"a viewed item without patient item lets anything pass", {b.get()}, {orphan.get()}, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        RGR<IRisBase> items, viewed;
        for (IRisBase* item : c.items) items.Add(item);
        for (IRisBase* item : c.viewed) viewed.Add(item);
        // An unknown patient makes the rule lenient: A, orphan, B passes as one patient, although
        // A and B without the orphan between them do not.
        EXPECT_EQ(NViewLoad::IsOnePatient(items), c.onePatient);
        EXPECT_EQ(NViewLoad::BelongsToPatients(items, viewed), c.belongs);
    }
    // The View command asks about several patients by patient object, not by data.
    ref_ptr<IRisPatient> first(new CRRisPatient), twin(new CRRisPatient);
    // All three carry patient ID "A", so only the attached patient objects can tell them apart.
    const ref_ptr<IRisStudy> ofFirst = Study(L"2.4", L"A"), alsoOfFirst = Study(L"2.5", L"A"), ofTwin = Study(L"2.6", L"A");
    ofFirst->SetPatient(first);
    alsoOfFirst->SetPatient(first);
    ofTwin->SetPatient(twin);
    struct SObjects {
        const char* what;
        std::vector<IRisBase*> items;
        bool several;
    } const objects[] = {
        {"one item", {ofFirst.get()}, false},
        {"two studies of one patient object", {ofFirst.get(), alsoOfFirst.get()}, false},
        {"the same data in two patient objects", {ofFirst.get(), ofTwin.get()}, true},
        {"items without patient are skipped", {orphan.get(), ofFirst.get(), a1.get(), alsoOfFirst.get()}, false},
    };
    // This check reads the grid's selection instead of an item array. In the last case a1 is
    // skipped like the orphan: it has a patient ID in its data, but no patient object was set on
    // it.
    for (const SObjects& c : objects) {
        SCOPED_TRACE(c.what);
        m_grid->selection.RemoveAll();
        for (IRisBase* item : c.items) m_grid->selection.Add(item);
        EXPECT_EQ(CViewCommandHandler::SpansSeveralPatients(m_grid.get()), c.several);
    }
    // The pair that has just counted as several patients by object counts as one by data. The two
    // checks are not interchangeable.
    RGR<IRisBase> twins;
    twins.Add(ofFirst.get());
    twins.Add(ofTwin.get());
    EXPECT_TRUE(NViewLoad::IsOnePatient(twins)) << "one person by their data";

    // Two patients need the user's OK: the box reader answers OK.
    RGR<IRisBase> two;
    two.Add(a1.get());
    two.Add(b.get());
    EXPECT_TRUE(NViewLoad::ConfirmOnePatient(two));
    EXPECT_EQ(m_reader->Take(),
              (std::vector<NViewTest::SBox>{
                  {"Viewer", "The selected studies belong to different patients. Do you want to view them together?"}}));
    // With both studies from patient A the answer is true at once, and no question is put to the
    // user.
    two.RemoveAll();
    two.Add(a1.get());
    two.Add(a2.get());
    EXPECT_TRUE(NViewLoad::ConfirmOnePatient(two));
    EXPECT_TRUE(m_reader->Take().empty());
}

TEST_F(ViewRoadSteps, NothingToLoadIsSaidAndAQuerySourcesListIsViewedOnlyWhenForced) {
    // An empty record and no items: the load has to stop with its own message, which differs from
    // the one for an empty selection.
    CViewedPatients record;
    EXPECT_FALSE(NViewLoad::LoadIntoRecord(RGR<IRisBase>(), record, nullptr, false, nullptr));
    EXPECT_EQ(m_reader->Take(),
              (std::vector<NViewTest::SBox>{{"Viewer", "Nothing was selected to be viewed."}}));

    // A list of a query source: the plain view refuses before taking the
    // selection; the forced one goes on to take it (and finds it empty).
    m_grid->list = new CFetchList(static_cast<ERisListType>(2));
    // The grid's selection is empty here, so going on to take it would have produced a box. The
    // missing box shows that the refusal came earlier.
    EXPECT_FALSE(CViewCommandHandler::Instance()->ViewSelection(nullptr, false));
    EXPECT_TRUE(m_reader->Take().empty());
    EXPECT_FALSE(CViewCommandHandler::Instance()->ViewSelection(nullptr, true));
    EXPECT_EQ(m_reader->Take(), std::vector<NViewTest::SBox>{kNothingTaken});
    // Neither attempt may leave a desktop open behind it.
    EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 0);
}

// The starts of viewing that the road announces.
class CViewingStarts : public TIObserver<CMsgNotifyViewingTiming> {
public:
    // Registers the object's own address, so it has to be detached before it goes away; the
    // destructor sees to that at the end of the test's scope.
    CViewingStarts() { CMsgNotifyViewingTiming::AttachObserver(this); }
    ~CViewingStarts() { CMsgNotifyViewingTiming::DetachObserver(this); }
    // Other timing messages add nothing, so the count equals the number of times viewing was
    // started.
    void OnNotify(const CMsgNotifyViewingTiming& message) override { count += message.IsEnterViewing() ? 1 : 0; }
    int count = 0;
};

// The forced view command: forced without an active worklist control (the
// road starts, then finds nothing to take) and with several items selected,
// so that a query source's list is viewed only then.
TEST_F(ViewRoadSteps, TheForcedViewIsForcedWithoutAWorklistControlOrWithSeveralItems) {
    // Has to exist before the first command, or that start would be missed.
    CViewingStarts starts;
    const auto forcedView = [] {
        // Goes through the command entry point rather than ViewSelection, because the handler
        // itself decides from the control and its selection whether to force. That decision is
        // what this test checks.
        CViewCommandHandler::Instance()->OnCmdMsg(CViewCommandHandler::kCmdViewForced, CN_COMMAND, nullptr, nullptr);
    };
    m_grid->list = new CFetchList(static_cast<ERisListType>(3));
    m_grid->selection.Add(Item(L"3.1", L"P3", L"NEARLINE").get());
    forcedView();
    // The start is announced even though the view is then refused, so the count alone does not
    // show that anything was taken.
    EXPECT_EQ(starts.count, 1);
    EXPECT_TRUE(m_grid->list->fetched.empty()) << "one item of a query source is not viewed";
    EXPECT_TRUE(m_reader->Take().empty());

    // Added to the item already there, making two selected. That tips the command into forcing,
    // and both 3.1 and 3.2 are requested from the list.
    m_grid->selection.Add(Item(L"3.2", L"P3", L"NEARLINE").get());
    forcedView();
    EXPECT_EQ(starts.count, 2);
    EXPECT_EQ(m_grid->list->fetched, (std::vector<std::string>{"3.1", "3.2"})) << "several items: forced";
    EXPECT_TRUE(m_reader->Take().empty()) << "archived studies arrive later, unsaid";

    // With no control there is no selection to count, yet the road still starts. It ends without a
    // box, as GetSelection does in that state.
    CLVListFacade::Config()->SetActive(nullptr);
    forcedView();
    EXPECT_EQ(starts.count, 3) << "the road ran";
    EXPECT_TRUE(m_reader->Take().empty());
    EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 0);
}

TEST_F(ViewRoadSteps, TheFirstPaintAfterViewIsLoggedOnceAndOnlyWhileInformationIsLogged) {
    const auto send = [] { (new CUIMsgViewportUpdated(nullptr))->Send(); };
    {
        // Captures only within these braces, so the part below with the lowered log level stays
        // out of it.
        NTest::CLogCapture log(m_dir / "timing.log");
        // Two views before any paint (each ends without a selection here).
        for (int i = 0; i < 2; ++i)
            CViewCommandHandler::Instance()->OnCmdMsg(CViewCommandHandler::kCmdView, CN_COMMAND, nullptr, nullptr);
        // Discards the boxes about the empty selection that the two views produced.
        m_reader->Take();
        EXPECT_TRUE(CFirstImageDisplayLogger::IsWaiting());
        // Two paints after two views: the first is logged and ends the waiting, the second finds
        // no logger. Hence two start entries (32622) but a single display entry (32621).
        send();
        send();
        EXPECT_FALSE(CFirstImageDisplayLogger::IsWaiting());
        EXPECT_EQ(log.Logged(32622), (std::vector<std::string>{"OnView Command starting", "OnView Command starting"}));
        EXPECT_EQ(log.Logged(32621), std::vector<std::string>{"First Image Displayed"});
        const std::string text = log.Text();
        // Compares the last start with the first display, so both starts have to come before the
        // paint in the log. If no start entry existed, rfind would give npos and the check would
        // fail.
        EXPECT_LT(text.rfind(":32622]"), text.find(":32621]"));
    }
    g_logstrm.SetLevel(CGLogStream::LOW);
    // An ASSERT because the expectation below proves something only if information is really shut
    // out at this level.
    ASSERT_FALSE(g_logstrm.IsBeingLogged(NGEventLog::Information));
    CViewCommandHandler::Instance()->OnCmdMsg(CViewCommandHandler::kCmdView, CN_COMMAND, nullptr, nullptr);
    m_reader->Take();
    EXPECT_FALSE(CFirstImageDisplayLogger::IsWaiting()) << "no logger while information is not logged";
}

// A suite of its own: the setting is read once per process.
class ViewingServicePriorView : public ViewRoadSteps {};

TEST_F(ViewingServicePriorView, IsReadOnceAndKept) {
    CGKey user = CViewModuleInfo::Instance()->GetKeyUser();
    // Has to be written before the first IsPriorViewEnabled call in the process, since that call
    // fixes the answer. Writing false afterwards then shows that the kept value, not the stored
    // one, is returned.
    ASSERT_TRUE(user.SetTagBool(L"PriorView", true));
    EXPECT_TRUE(CViewCommandHandler::Instance()->IsPriorViewEnabled());
    ASSERT_TRUE(user.SetTagBool(L"PriorView", false));
    EXPECT_TRUE(CViewCommandHandler::Instance()->IsPriorViewEnabled()) << "a later change is not seen";
}

} // namespace
