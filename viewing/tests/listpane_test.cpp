// The viewer's worklist pane without a display: the patient filter's tags
// as the module key gives them, the filter restricting each tag's column to
// the viewed patients (always on without "ViewWorklistShowAll"), the toggle
// command over every registered pane, and the worklist selection kept while
// studies are viewed and given back. Beside it the viewing service's
// AddPatient and what it tells automation clients.
#include "desk_fixture.h"
#include "hostdouble.h"
#include "keystudy.h"
#include "offscreendesk.h"

#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "common/services/lvcomhandlers.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/otheriod.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "orderlink/listctrl/rislistctrl.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlfilter.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/changenotifier.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewlistpane.h"
#include "viewing/core/viewmoduleinfo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each constant packs a DICOM tag as group in the high 16 bits and element in the low 16, so
// 0x00100020 is (0010,0020). The settings text "00100020" reads as the same number.
constexpr unsigned long kPanePatientID = 0x00100020, kPanePatientName = 0x00100010;

// Builds a patient with a single study that holds nothing but its UID. A null name leaves the name
// unset, which differs from an empty one and gives the name column's filter a patient without a
// value.
std::unique_ptr<CDPatient> PanePatient(const wchar_t* id, const wchar_t* name, const wchar_t* studyUid) {
    auto study = std::make_unique<CDStudy>();
    study->InsertValue(NDcm::tagStudyInstanceUID, CGUID(studyUid));
    auto patient = std::make_unique<CDPatient>();
    patient->SetPatientID(id);
    if (name) patient->SetPatientName(name);
    patient->AddStudy(std::move(study));
    return patient;
}

// The checked values of a column's filter; "(all)" when every value passes,
// those met later too.
std::vector<std::string> CheckedValues(IUIWLView* view, unsigned long tag) {
    // "(none)" means the column has no filter object at all. It must stay distinct from "(all)",
    // which is what a column shows once its filter was applied and taken off again.
    const ref_ptr<CUIWLFilter> filter = view->GetFilter(tag, false);
    if (!filter) return {"(none)"};
    std::vector<std::string> checked;
    // The initial state counts as well as the listed values: with P-1 and P-2 both checked but the
    // initial state off, the result is {"P-1", "P-2"} and not "(all)", since a value met later
    // would be filtered out.
    bool all = filter->IsInitialSet();
    for (const CUIWLFilterElm& element : filter->GetFilterElements()) {
        if (element.IsSet())
            checked.push_back(element.GetDescription().ToUtf8());
        else
            all = false;
    }
    // A filter without elements also ends here: it is "(all)" when its initial state is on, and an
    // empty list when it is off.
    if (all) return {"(all)"};
    return checked;
}

// The view's news that its checked filter values changed.
class CPaneViewEvents : public TIObserver<CUIWLViewEvent> {
public:
    void OnNotify(const CUIWLViewEvent& event) override {
        // Other kinds of view events are dropped, so a test can compare the whole list with the
        // exact number of filter changes it expects.
        if (event.GetKind() == CUIWLViewEvent::FiltersChecked) kinds.push_back(event.GetKind());
    }
    std::vector<int> kinds;
};

// A worklist control whose selection the test sets, over a real list controller.
class CPaneSelectedGrid : public CUIQueueGrid {
public:
    // Appends to the caller's array without clearing it, and returns false when nothing is
    // selected.
    bool GetSelection(RGR<IRisBase>* items) override {
        for (const ref_ptr<IRisBase>& item : selection) items->Add(item.get());
        return !selection.IsEmpty();
    }
    int GetSelectionCount() override { return selection.GetSize(); }
    RGR<IRisBase> selection;
};

class CPaneListEvents : public CObserverRisListEvent {
public:
    void OnNotify(const CRRisListEvent& event) override { kinds.push_back(event.GetKind()); }
    std::vector<int> kinds;
};

class ViewerListPane : public NViewTest::COffscreenViewerTest {
protected:
    // A failed ASSERT in the base SetUp returns from that function alone, so the fatal failure has
    // to be asked for here before the module information is started on a half-built fixture.
    // Forgetting the settings drops what an earlier test in the same process left in the pane's
    // static cache.
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        if (HasFatalFailure()) return;
        CViewListDlg::ForgetSettings();
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
    }
    // The order matters: the active list is cleared first, then each desktop is taken out of the
    // module information, which was given plain pointers, and only then are the desktops
    // destroyed.
    void TearDown() override {
        CLVListFacade::Config()->SetActive(nullptr);
        for (auto& desk : m_desks) CViewModuleInfo::Instance()->RemoveDeskTop(desk.get());
        m_desks.clear();
        CViewListDlg::ForgetSettings();
        COffscreenViewerTest::TearDown();
    }
    // A permission is held when its value is missing and withdrawn when the value is 0. Deleting
    // may find nothing to delete, so its result isn't checked, while a failed write ends the
    // helper.
    static void UserPermission(const wchar_t* name, bool held) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"Modules\\Viewing\\Permissions"),
                             KEY_ALL_ACCESS, true));
        if (held)
            key.DeleteValue(name);
        else
            ASSERT_TRUE(key.SetValue(name, DWORD{0}));
        // The permission bits are kept in memory, so the changed key has no effect until they are
        // read again.
        CViewModuleInfo::Instance()->RefreshPermissions(false);
    }
    // A viewer desktop showing the two patients.
    void ViewTwoPatients() {
        // P-1 has a name and P-2 has none, so the two filter columns end up with different numbers
        // of values. The record goes over to the module information, while the desktop stays owned
        // by m_desks and is registered by pointer.
        auto record = std::make_unique<CViewedPatients>();
        ASSERT_TRUE(record->AddPatient(PanePatient(L"P-1", L"Doe^Jane", L"1.2.826.0.1.3680043.157.21")));
        ASSERT_TRUE(record->AddPatient(PanePatient(L"P-2", nullptr, L"1.2.826.0.1.3680043.157.22")));
        m_desks.push_back(std::make_unique<NTest::CTestDeskTop>());
        CViewModuleInfo::Instance()->AddDeskTop(m_desks.back().get(), std::move(record));
    }
    static void Tags(const wchar_t* text) {
        // Writing the key is not enough, because the parsed tags are cached at their first use;
        // forgetting them makes the next call read this text.
        CViewModuleInfo::Instance()->GetKeyModu().SetTagCString(CViewListDlg::kTagsSetting, text);
        CViewListDlg::ForgetSettings();
    }
    static bool StoredActive() {
        // Reads the user's key directly instead of asking the pane, because the stored choice and
        // the filter's effective state can differ. A missing value counts as off.
        bool active = false;
        return CViewModuleInfo::Instance()->GetKeyUser().GetTagBool(&active, CViewListDlg::kActiveSetting) && active;
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
    std::vector<std::unique_ptr<NTest::CTestDeskTop>> m_desks;
};

// Spaces around a number are ignored, the order of the text is kept, and unusable parts are
// skipped one by one: "0,00100010," leaves only the patient name. "0010002G" has a digit that is
// not hexadecimal, "-10" has a sign, and 100000000 needs 33 bits. When no part is left, the
// patient ID tag stands in.
TEST_F(ViewerListPane, TheFilterTagsAreHexadecimalNumbersWithAFallBackToThePatientID) {
    const struct {
        const wchar_t* setting;
        std::vector<unsigned long> tags;
    } cases[] = {
        {L"00100020,00100010", {kPanePatientID, kPanePatientName}},
        {L" 00100010 , 00080050", {kPanePatientName, 0x00080050}},
        {L"patient,name", {kPanePatientID}},
        {L"0,00100010,", {kPanePatientName}},
        {L"0010002G,-10,100000000", {kPanePatientID}},
        {L"", {kPanePatientID}},
    };
    // Tags() clears the cache in each round; otherwise every case after the first would get the
    // first one's tags back.
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.setting).ToUtf8());
        Tags(c.setting);
        EXPECT_EQ(CViewListDlg::GetPatientFilterTags(), c.tags);
    }
    // Read once: a later change is not seen until the process starts again.
    Tags(L"00100010");
    EXPECT_EQ(CViewListDlg::GetPatientFilterTags(), (std::vector<unsigned long>{kPanePatientName}));
    // This write goes around Tags(), so the cache filled by the check above stays in place and
    // still answers with the patient name, although the key now names the patient ID.
    CViewModuleInfo::Instance()->GetKeyModu().SetTagCString(CViewListDlg::kTagsSetting, L"00100020");
    EXPECT_EQ(CViewListDlg::GetPatientFilterTags(), (std::vector<unsigned long>{kPanePatientName}));
}

TEST_F(ViewerListPane, TheFilterRestrictsEachTagsColumnToTheViewedPatientsAndIsStored) {
    Tags(L"00100020,00100010");
    ViewTwoPatients();
    ref_ptr<IUIWLView> view(CUIWLView::NewDefault(true, CGUID()));
    CPaneViewEvents events;
    view->AttachObserver(&events);
    {
        // The inner block ends the pane while the view lives on, so the filters its destructor
        // leaves behind can still be looked at. The pane gets no list control, as the filter works
        // on the view alone.
        CViewListDlg pane(view, ref_ptr<IRisListCtrl>(), L"Worklist");
        // The active flag is asked of the class, not of this pane: it is one state shared by all
        // panes.
        EXPECT_FALSE(CViewListDlg::IsPatientFilterActive());
        pane.SetPatientFilterActive(true);
        EXPECT_TRUE(CViewListDlg::IsPatientFilterActive());
        EXPECT_TRUE(StoredActive());
        // Both columns are restricted from the same two patients. The stored name "Doe^Jane"
        // appears in the filter as its display form "Doe, Jane".
        EXPECT_EQ(CheckedValues(view.get(), kPanePatientID), (std::vector<std::string>{"P-1", "P-2"}));
        // The second patient has no name: only the first one's passes.
        EXPECT_EQ(CheckedValues(view.get(), kPanePatientName), (std::vector<std::string>{"Doe, Jane"}));
        // Two columns changed, yet the view reports once: the restriction is applied as one
        // change, not as one per tag.
        EXPECT_EQ(events.kinds, std::vector<int>{CUIWLViewEvent::FiltersChecked});

        pane.SetPatientFilterActive(true);
        EXPECT_EQ(events.kinds.size(), 1u) << "an unchanged flag does nothing";
        pane.SetPatientFilterActive(false);
        EXPECT_FALSE(StoredActive());
        EXPECT_EQ(CheckedValues(view.get(), kPanePatientID), std::vector<std::string>{"(all)"});
        EXPECT_EQ(CheckedValues(view.get(), kPanePatientName), std::vector<std::string>{"(all)"});
        // Switched on once more so that the pane's end has a filter to remove; with the filter
        // already off, the checks after the block would prove nothing.
        pane.SetPatientFilterActive(true);
    }
    // The pane that goes takes its filter with it.
    EXPECT_EQ(CheckedValues(view.get(), kPanePatientID), std::vector<std::string>{"(all)"});
    EXPECT_EQ(CheckedValues(view.get(), kPanePatientName), std::vector<std::string>{"(all)"});
    // The observer is a local declared after the view and so is destroyed before it; it has to be
    // detached first.
    view->DetachObserver(&events);
}

TEST_F(ViewerListPane, WithoutShowAllTheFilterStaysOnWhateverIsStored) {
    ViewTwoPatients();
    // The permission goes before the pane is made, so the pane starts under the forced filter.
    UserPermission(L"ViewWorklistShowAll", false);
    ref_ptr<IUIWLView> view(CUIWLView::NewDefault(true, CGUID()));
    {
        CViewListDlg pane(view, ref_ptr<IRisListCtrl>(), L"Worklist");
        EXPECT_TRUE(CViewListDlg::IsPatientFilterActive()) << "nothing stored";
        // A missing value reads as off too, so the flag is first set and then cleared, which takes
        // the stored choice through both states while the permission is withdrawn.
        pane.SetPatientFilterActive(true);
        pane.SetPatientFilterActive(false);
        EXPECT_FALSE(StoredActive()) << "the choice is kept for when the permission comes back";
        EXPECT_TRUE(CViewListDlg::IsPatientFilterActive());
        EXPECT_EQ(CheckedValues(view.get(), kPanePatientID), (std::vector<std::string>{"P-1", "P-2"}));
    }
    // With the permission back, the effective state follows the stored choice again, which was
    // left off above.
    UserPermission(L"ViewWorklistShowAll", true);
    EXPECT_FALSE(CViewListDlg::IsPatientFilterActive());
}

TEST_F(ViewerListPane, TheToggleCommandTurnsEveryRegisteredPanesFilter) {
    ViewTwoPatients();
    ref_ptr<IUIWLView> first(CUIWLView::NewDefault(true, CGUID())), second(CUIWLView::NewDefault(true, CGUID())),
        unregistered(CUIWLView::NewDefault(true, CGUID()));
    CViewListDlg one(first, ref_ptr<IRisListCtrl>(), L"one"), two(second, ref_ptr<IRisListCtrl>(), L"two"),
        other(unregistered, ref_ptr<IRisListCtrl>(), L"other");
    CViewCommandHandler* handler = CViewCommandHandler::Instance();
    handler->RegisterListPane(&one, true);
    handler->RegisterListPane(&two, true);
    // Registering a pane twice is allowed and keeps one entry, hence two panes and not three
    // below.
    handler->RegisterListPane(&two, true);
    EXPECT_EQ(handler->GetListPanes().size(), 2u);
    const auto toggle = [&] {
        // Sends the command the way a menu or button would, through the handler's command routing,
        // so the routing is tested along with the toggle.
        handler->OnCmdMsg(CViewCommandHandler::kCmdPatientFilter, CN_COMMAND, nullptr, nullptr);
    };
    toggle();
    EXPECT_EQ(CheckedValues(first.get(), kPanePatientID), (std::vector<std::string>{"P-1", "P-2"}));
    EXPECT_EQ(CheckedValues(second.get(), kPanePatientID), (std::vector<std::string>{"P-1", "P-2"}));
    // The active flag is shared, but the command applies it only to registered panes. This one's
    // column never got a filter, so it is "(none)" and not "(all)".
    EXPECT_EQ(CheckedValues(unregistered.get(), kPanePatientID), std::vector<std::string>{"(none)"});
    toggle();
    EXPECT_EQ(CheckedValues(first.get(), kPanePatientID), std::vector<std::string>{"(all)"});
    EXPECT_EQ(CheckedValues(second.get(), kPanePatientID), std::vector<std::string>{"(all)"});
    // The handler is a singleton that outlives these local panes, so they must be taken out before
    // they are destroyed.
    handler->RegisterListPane(&one, false);
    handler->RegisterListPane(&two, false);
    EXPECT_TRUE(handler->GetListPanes().empty());
}

TEST_F(ViewerListPane, TheWorklistSelectionIsKeptOnlyForWorklistEntriesAndPatients) {
    ref_ptr<CPaneSelectedGrid> grid(new CPaneSelectedGrid);
    ref_ptr<CRRisListCtrl> listCtrl(new CRRisListCtrl);
    // The selection comes from two places: the grid supplies the selected items, which decide
    // whether anything is kept, and its list controller holds the selection that is saved and
    // restored.
    ASSERT_TRUE(grid->SetListCtrl(listCtrl.get()));
    ASSERT_TRUE(CLVListFacade::Config()->SetActive(grid.get()));
    const auto item = [](IRisBase* made) {
        made->SetDcmSet(new NDcm::CSet);
        return ref_ptr<IRisBase>(made);
    };
    // One item of another kind spoils the whole selection: an entry together with a study keeps
    // nothing, not just the entry. The cases that keep nothing come after those that do, so a
    // selection left from an earlier save would be noticed.
    const struct {
        const char* what;
        std::vector<ref_ptr<IRisBase>> selection;
        bool kept;
    } cases[] = {
        {"a worklist entry and a patient", {item(new CRRisWorkListItem), item(new CRRisPatient)}, true},
        {"a patient", {item(new CRRisPatient)}, true},
        {"an entry and a study", {item(new CRRisWorkListItem), item(new CRRisStudy)}, false},
        {"a study", {item(new CRRisStudy)}, false},
    };
    CViewCommandHandler* handler = CViewCommandHandler::Instance();
    CPaneListEvents events;
    listCtrl->AttachObserver(&events);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid->selection.RemoveAll();
        for (const auto& selected : c.selection) grid->selection.Add(selected.get());
        *listCtrl->GetSelection() = CRRisSelection{{L"a", L"b"}, {L"c"}, L"kept"};
        handler->SaveWorklistSelection();
        EXPECT_EQ(handler->HasSavedWorklistSelection(), c.kept);
        *listCtrl->GetSelection() = CRRisSelection{{L"x"}, {}, L"later"};
        // Cleared right before the restore, so that only the restore's own notification is
        // counted.
        events.kinds.clear();
        handler->RestoreWorklistSelection();
        const CRRisSelection& now = *listCtrl->GetSelection();
        // A kept selection comes back whole, with text "kept" and 2 and 1 entries. Otherwise the
        // later one stays untouched with 1 and 0 entries, and no change is announced.
        EXPECT_EQ(now.text, CString(c.kept ? L"kept" : L"later"));
        EXPECT_EQ(now.first.GetSize(), c.kept ? 2 : 1);
        EXPECT_EQ(now.second.GetSize(), c.kept ? 1 : 0);
        EXPECT_EQ(events.kinds, c.kept ? std::vector<int>{RLE_SELECTION_CHANGED} : std::vector<int>{});
    }
    // Nothing selected keeps nothing either.
    grid->selection.RemoveAll();
    handler->SaveWorklistSelection();
    EXPECT_FALSE(handler->HasSavedWorklistSelection());
    listCtrl->DetachObserver(&events);
    // TearDown clears the active list as well, but runs only after this test's own references to
    // the grid are gone, so it is done here while they still hold.
    CLVListFacade::Config()->SetActive(nullptr);
    grid->SetListCtrl(nullptr);
}


// What automation clients hear: "kind series instance" per StudyChanged.
class CStudyEvents : public ILVComViewEventDispatcher {
public:
    void UserNavigated() override {}
    bool UserClickedNext() override { return false; }
    bool UserClickedPrev() override { return false; }
    bool UserClickedBack() override { return false; }
    // The study is checked on each event and left out of the text, as every object here belongs to
    // 2.25.100. The leading number is the kind of change: in this test 0 comes for an added object
    // and 2 for a replaced one.
    void StudyChanged(SLVComStudyChange change) override {
        EXPECT_EQ(change.study, CGUID(L"2.25.100"));
        heard.push_back(std::to_string(change.type) + " " + change.series.ToString().ToUtf8() + " " +
                        change.instance.ToString().ToUtf8());
    }
    void ComNavigated() override {}
    std::vector<std::string> heard;
};

// A structured report rather than an image, always in series 2.25.130, so two calls with the same
// UID stand for the same report delivered twice.
std::unique_ptr<CDOtherIOD> OtherObject(const wchar_t* sop) {
    return std::make_unique<CDOtherIOD>(NTest::MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.88.11"},
                                                        {NDcm::tagSOPInstanceUID, sop},
                                                        {NDcm::tagStudyInstanceUID, L"2.25.100"},
                                                        {NDcm::tagSeriesInstanceUID, L"2.25.130"}}));
}

std::unique_ptr<CDPatient> KeyPatient(std::unique_ptr<CDStudy> study) {
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(std::move(study));
    return patient;
}

using ViewingServiceAddPatient = ViewerListPane;

TEST_F(ViewingServiceAddPatient, NewObjectsAreAddedReplacingOnesChangedAndViewedImagesSayNothing) {
    CStudyEvents events;
    // The dispatcher is a global pointer to a local object, so it is set back to null at the end
    // of the test.
    NViewEvents::SetDispatcher(&events);
    CViewCommandHandler* service = CViewCommandHandler::Instance();
    EXPECT_FALSE(service->AddPatient(KeyPatient(NTest::KeyStudy()))) << "no viewer desktop";
    EXPECT_TRUE(events.heard.empty());

    auto viewed = NTest::KeyStudy();
    // This report is already viewed when the delivery arrives, which makes its second copy a
    // replacement instead of an addition.
    ASSERT_TRUE(viewed->AddIOD(OtherObject(L"2.25.1301")));
    auto record = std::make_unique<CViewedPatients>();
    ASSERT_TRUE(record->AddPatient(KeyPatient(std::move(viewed))));
    m_desks.push_back(std::make_unique<NTest::CTestDeskTop>());
    CViewModuleInfo::Instance()->AddDeskTop(m_desks.back().get(), std::move(record));

    // The same study again with one image more, the viewed report and a new one.
    auto delivered = NTest::KeyStudy();
    ASSERT_TRUE(delivered->AddIOD(NTest::KeyImage(L"2.25.1022", L"2.25.120", L"2", nullptr)));
    ASSERT_TRUE(delivered->AddIOD(OtherObject(L"2.25.1301")));
    ASSERT_TRUE(delivered->AddIOD(OtherObject(L"2.25.1302")));
    EXPECT_TRUE(service->AddPatient(KeyPatient(std::move(delivered))));
    // Three events for the whole delivery: the new image, the replaced report and the new report.
    // The images that KeyStudy() brings in both times raise none.
    EXPECT_EQ(events.heard, (std::vector<std::string>{"0 2.25.120 2.25.1022", "2 2.25.130 2.25.1301",
                                                      "0 2.25.130 2.25.1302"}));
    CViewedPatients* now = CViewModuleInfo::Instance()->GetViewedPatients();
    ASSERT_EQ(now->GetCount(), 1) << "merged into the viewed study";
    EXPECT_NE(now->GetPatient(0)->GetStudy(0)->FindImage(CGUID(L"2.25.1022"), false), nullptr);
    EXPECT_NE(now->GetPatient(0)->GetStudy(0)->FindNonImageIOD(CGUID(L"2.25.1302")), nullptr);

    // Nothing new: nothing heard.
    events.heard.clear();
    // This delivery lacks the added image and both reports, yet it succeeds silently: objects
    // missing from a delivery are not announced as removed.
    EXPECT_TRUE(service->AddPatient(KeyPatient(NTest::KeyStudy())));
    EXPECT_TRUE(events.heard.empty());
    NViewEvents::SetDispatcher(nullptr);
}

} // namespace
