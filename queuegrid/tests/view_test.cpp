// Worklist views without storage: filters and their events, fonts for
// items, the return keys of each tree level, copies, and observers that
// detach themselves while they are notified.
#include "queuegrid/control/wlview.h"

#include "orderlink/rispatient.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Each event's kind is stored before the hook runs, so an event counts even when the hook detaches
// the recorder that is receiving it. The hook is optional: an empty onNotify is skipped.
class CRecorder : public TIObserver<CUIWLViewEvent> {
public:
    void OnNotify(const CUIWLViewEvent& event) override {
        kinds.push_back(event.GetKind());
        if (onNotify) onNotify(event);
    }
    std::vector<int> kinds;
    std::function<void(const CUIWLViewEvent&)> onNotify;
};

// The test framework builds a new fixture for each test, so a test starts with its own view and an
// empty record. The recorder is attached in SetUp, after the view has been constructed, so nothing
// from construction is recorded.
class WLView : public ::testing::Test {
protected:
    void SetUp() override { m_view->AttachObserver(&m_events); }
    // m_events is declared after m_view and is therefore destroyed first. Detaching here keeps the
    // view from holding a pointer to a recorder that is gone.
    void TearDown() override { m_view->DetachObserver(&m_events); }

    ref_ptr<CUIWLView> m_view{new CUIWLView()};
    CRecorder m_events;
};

// A tag number holds the group in its upper 16 bits and the element in its lower 16, so 0x00080061
// is (0008,0061).
constexpr unsigned long kModalities = 0x00080061;
constexpr unsigned long kStudyDescription = 0x00081030;

// Builds an item of class T holding just the given tags, so a tag left out is absent rather than
// empty. A backslash separates several strings of one value: L"CT\\MR" is the text CT\MR, two
// strings. T needs a default constructor and must derive from IRisBase.
template <class T>
ref_ptr<IRisBase> Item(std::initializer_list<std::pair<unsigned int, const wchar_t*>> values) {
    ref_ptr<IRisBase> item(new T());
    for (const auto& [tag, value] : values) item->GetDcmSet().InsertValue(NDcm::CTag(tag), CString(value));
    return item;
}

TEST(WLFilter, ValuesPassUntilUncheckedAndNewValuesFollowTheLastSetOrClearAll) {
    CUIWLFilter filter(kModalities, true);
    // Asked before any Add, so the answer comes from the filter's default and not from a stored
    // value.
    EXPECT_TRUE(filter.IsSet(L"CT")) << "a new filter passes every value";
    // Add returns whether the value was new. CT is new, ct is then the same value, and the empty
    // text is new once and stored as [Unknown].
    EXPECT_TRUE(filter.Add(L"CT"));
    EXPECT_FALSE(filter.Add(L"ct")) << "values compare ignoring case";
    EXPECT_TRUE(filter.Add(L""));
    EXPECT_TRUE(filter.Exists(L"[Unknown]"));
    EXPECT_TRUE(filter.Exists(L"")) << "the empty value is [Unknown]";
    EXPECT_FALSE(filter.Exists(L"MR"));
    EXPECT_FALSE(filter.IsFilterApplied());

    // ClearAll does two things: it unchecks the values held so far, here CT and [Unknown], and it
    // makes values added later start unchecked. XA below shows the second effect.
    filter.ClearAll();
    EXPECT_TRUE(filter.IsFilterApplied());
    EXPECT_FALSE(filter.IsSet(L"CT"));
    // Set and Clear both take in a value the filter does not hold yet. MR enters checked in spite
    // of the ClearAll before it, and US enters unchecked; were US not held, IsSet would let it
    // pass.
    filter.Set(L"MR");
    filter.Clear(L"US");
    EXPECT_TRUE(filter.Add(L"XA"));
    EXPECT_TRUE(filter.IsSet(L"MR"));
    EXPECT_FALSE(filter.IsSet(L"US"));
    EXPECT_FALSE(filter.IsSet(L"XA")) << "a value met after ClearAll starts unchecked";
    EXPECT_TRUE(filter.IsSet(L"never named")) << "unknown values still pass";

    // At this point CT, [Unknown], US and XA are unchecked and MR is checked, so the query key
    // gets MR alone.
    NDcm::CSet keys;
    EXPECT_TRUE(filter.AddToQuery(&keys));
    EXPECT_EQ(keys.GetString(NDcm::CTag(kModalities)).ToUtf8(), "MR");
    // CT comes before MR in the key although MR was checked first: the order is not that of
    // checking.
    filter.Set(L"CT");
    NDcm::CSet both;
    EXPECT_TRUE(filter.AddToQuery(&both));
    EXPECT_EQ(both.GetString(NDcm::CTag(kModalities)).ToUtf8(), "CT\\MR");
    // With no value checked there is nothing to ask for: AddToQuery returns false and leaves the
    // caller's set empty instead of inserting an empty key.
    filter.ClearAll();
    NDcm::CSet none;
    EXPECT_FALSE(filter.AddToQuery(&none));
    EXPECT_TRUE(none.IsEmpty());

    // The star is kept as a flag and not as a value, so two strings given leave one initial value,
    // CT. The second SetInitial replaces both the flag and the list.
    filter.SetInitial({L"*", L"CT"});
    EXPECT_TRUE(filter.IsInitialSet());
    ASSERT_EQ(filter.GetInitial().GetSize(), 1);
    EXPECT_EQ(filter.GetInitial()[0], L"CT");
    filter.SetInitial({L"CT"});
    EXPECT_FALSE(filter.IsInitialSet());

    // The source holds five values by now, CT, [Unknown], MR, US and XA. The copy takes none of
    // them, but keeps the saving flag given to the constructor and the initial value.
    const CUIWLFilter copy(filter);
    EXPECT_TRUE(copy.MustBeSaved());
    EXPECT_TRUE(copy.GetFilterElements().IsEmpty()) << "a copy starts without values";
    EXPECT_EQ(copy.GetInitial().GetSize(), 1);
}

TEST(WLFilter, TheEmptyValueRemovalsAndValuesOfDataSets) {
    CUIWLFilter filter(kStudyDescription, false);
    // Set and Clear both turn the empty text into [Unknown] before they search, so the second call
    // finds the element made by the first and unchecks it.
    filter.Set(L"");
    filter.Clear(L"");
    ASSERT_EQ(filter.GetFilterElements().GetSize(), 1) << "the empty value is made once";
    EXPECT_EQ(filter.GetFilterElements()[0].GetDescription().ToUtf8(), "[Unknown]");
    EXPECT_FALSE(filter.IsSet(L""));
    EXPECT_FALSE(filter.IsSet(nullptr)) << "no value is the empty value";
    EXPECT_FALSE(filter.Add(nullptr));
    // Unlike Set, Clear and Exists, Remove does not turn the empty text into [Unknown], so this
    // call finds nothing. The next one names the stored text and matches in spite of its case.
    filter.Remove(L"");
    EXPECT_EQ(filter.GetFilterElements().GetSize(), 1) << "Remove takes the text as given";
    filter.Remove(L"[unknown]");
    EXPECT_TRUE(filter.GetFilterElements().IsEmpty());

    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(kStudyDescription), L"Head\\Neck");
    const NDcm::CValue* headNeck = set.FindValue(NDcm::CTag(kStudyDescription));
    ASSERT_TRUE(headNeck);
    // One call adds two elements, Head and Neck. The second call returns false because neither
    // string is new.
    EXPECT_TRUE(filter.Add(headNeck)) << "each string of the value";
    EXPECT_FALSE(filter.Add(headNeck));
    EXPECT_TRUE(filter.Exists(L"neck"));
    filter.Clear(L"Head");
    EXPECT_TRUE(filter.IsSet(headNeck)) << "one passing string lets the value pass";
    filter.Clear(L"Neck");
    EXPECT_FALSE(filter.IsSet(headNeck));

    // RemoveAll drops the values met and nothing else. The star was not among the initial values,
    // so IsInitialSet is false before and after.
    filter.SetInitial({L"Head"});
    filter.RemoveAll();
    EXPECT_TRUE(filter.GetFilterElements().IsEmpty());
    EXPECT_FALSE(filter.IsInitialSet()) << "flags and initial values stay";
    EXPECT_EQ(filter.GetInitial(), RG<CString>{L"Head"});
    EXPECT_FALSE(filter.MustBeSaved());
}

// The steps share one view, and each one starts from what the earlier steps left, so their order
// is part of the test. Kind 2 comes when a filter is created by GetFilter or FilterIsSet, kind 3
// when checks are set or cleared. FilterSet reports 3 alone, even for a value that was not there,
// and FilterSetAll reports 3 even if nothing changes.
TEST_F(WLView, FilterEventsFollowWhatChanged) {
    const struct {
        const char* step;
        std::function<void(CUIWLView&)> run;
        std::vector<int> events;
    } steps[] = {
        {"GetFilter without create", [](CUIWLView& v) { EXPECT_FALSE(v.GetFilter(kStudyDescription, false)); }, {}},
        {"GetFilter creates", [](CUIWLView& v) { EXPECT_TRUE(v.GetFilter(kStudyDescription, true)); }, {2}},
        {"FilterSet of a new value", [](CUIWLView& v) { v.FilterSet(kModalities, CString(L"CT")); }, {3}},
        {"FilterSet of a checked value", [](CUIWLView& v) { v.FilterSet(kModalities, CString(L"CT")); }, {}},
        {"FilterClear", [](CUIWLView& v) { v.FilterClear(kModalities, L"CT"); }, {3}},
        {"FilterClear again", [](CUIWLView& v) { v.FilterClear(kModalities, L"CT"); }, {}},
        {"FilterSetAll", [](CUIWLView& v) { v.FilterSetAll(kModalities); }, {3}},
        {"FilterSetAll again", [](CUIWLView& v) { v.FilterSetAll(kModalities); }, {3}},
        {"FilterClearAll", [](CUIWLView& v) { v.FilterClearAll(kModalities); }, {3}},
        {"FilterIsSet on an unknown tag", [](CUIWLView& v) { EXPECT_TRUE(v.FilterIsSet(0x00200010, L"x")); }, {2}},
        {"ResetAllFilters", [](CUIWLView& v) { v.ResetAllFilters(); }, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Emptied before each step, so the comparison covers that step's events only. Comparing
        // whole vectors also catches an extra event or a wrong order.
        m_events.kinds.clear();
        s.run(*m_view);
        EXPECT_EQ(m_events.kinds, s.events);
    }
    // This runs after ResetAllFilters, so it also shows that resetting keeps the filter object in
    // the view.
    EXPECT_TRUE(m_view->GetFilter(0x00200010, false)) << "FilterIsSet added an empty filter";
    EXPECT_FALSE(m_view->GetFilter(0x00200010, false)->MustBeSaved());
}

TEST_F(WLView, FilterUpdateItemReportsOnlyNewValues) {
    // One item brings new values to several filters, two of them to the modalities filter alone,
    // yet a single event of kind 2 is sent for the whole item.
    const ref_ptr<IRisBase> ct = Item<CRRisStudy>({{kModalities, L"CT\\MR"}});
    m_view->FilterUpdateItem(ct);
    EXPECT_EQ(m_events.kinds, std::vector<int>{2});
    const ref_ptr<CUIWLFilter> modalities = m_view->GetFilter(kModalities, false);
    ASSERT_TRUE(modalities);
    EXPECT_TRUE(modalities->Exists(L"CT"));
    EXPECT_TRUE(modalities->Exists(L"MR"));
    EXPECT_TRUE(m_view->GetFilter(0x31091008, false)->Exists(L"[Unknown]")) << "an absent value is [Unknown]";

    m_events.kinds.clear();
    // This item lacks the same other tags as the first one, so they give [Unknown] again, which is
    // already known, and MR is known too. Nothing is new and no event is sent.
    m_view->FilterUpdateItem(Item<CRRisStudy>({{kModalities, L"MR"}}));
    EXPECT_TRUE(m_events.kinds.empty()) << "every value of the item was known";
    // An empty reference is ignored: no filter changes and no event is sent.
    m_view->FilterUpdateItem(ref_ptr<IRisBase>());
    EXPECT_TRUE(m_events.kinds.empty());
}

// Choosing values on a cleared filter keeps those values shown, also when
// they were never met before: they are the values the caller asked for.
TEST_F(WLView, ChosenValuesPassEvenWhenNotMetYet) {
    // The array form unchecks what is not named and makes later values start unchecked, while CT
    // and MR themselves are held as checked.
    m_view->FilterSet(kModalities, RG<CString>{L"CT", L"MR"});
    const ref_ptr<CUIWLFilter> filter = m_view->GetFilter(kModalities, false);
    ASSERT_TRUE(filter);
    // CT is already held, so adding it leaves its check alone. US is new and follows the cleared
    // default, so it is refused.
    filter->Add(L"CT");
    filter->Add(L"US");
    EXPECT_TRUE(filter->IsSet(L"CT"));
    EXPECT_TRUE(filter->IsSet(L"MR"));
    EXPECT_FALSE(filter->IsSet(L"US"));
    EXPECT_TRUE(m_view->IsFilterApplied());
}

TEST(WLViewTags, ReturnKeysOfEachLevel) {
    const ref_ptr<CUIWLView> view(new CUIWLView());
    RG<unsigned long> image;
    ASSERT_TRUE(view->GetTagItemType(&image, RIS_ITEM_IMAGE));
    // The comparison includes the order: the level's own tags come first, then those added for the
    // query.
    const RG<unsigned long> expected = {0x00200013, 0x00280010, 0x00280011, 0x00280008, 0x00080054, 0x00080018,
                                        0x00080016, 0x00080008, 0x0020000E, 0x31091001, 0x0020000D, 0x0032000A,
                                        0x31091003, 0x3109102C};
    EXPECT_EQ(image, expected);

    // A tag that a column already shows is not added again.
    RG<unsigned long> patient;
    ASSERT_TRUE(view->GetTagItemType(&patient, RIS_ITEM_PATIENT));
    // Compared with the image level, the patient level asks for far fewer tags: four of its own
    // and one more, without the series or study UIDs.
    EXPECT_EQ(patient, (RG<unsigned long>{0x00100010, 0x00100020, 0x00100030, 0x00100040, 0x00080054}));

    RG<unsigned long> study;
    ASSERT_TRUE(view->GetTagItemType(&study, RIS_ITEM_STUDY));
    // Each comparison adds 0 or 1, so the sum is the number of times the tag occurs. Two would
    // mean that it was added again after the column had supplied it.
    int studyStatus = 0;
    for (unsigned long tag : study) studyStatus += tag == 0x0032000A;
    EXPECT_EQ(studyStatus, 1) << "the status column is the level's own";
    EXPECT_EQ(study[study.GetSize() - 1], 0x3109102Cul);

    // Seeded with 7 to show that a refused kind leaves the caller's array as it was and does not
    // empty it.
    RG<unsigned long> untouched = {7};
    EXPECT_FALSE(view->GetTagItemType(&untouched, RIS_ITEM_SAFERESULT));
    EXPECT_EQ(untouched, RG<unsigned long>{7});
}

TEST(WLViewFonts, FirstUnconditionalMatchElseTheLastFailedConditionElseTheFirstFont) {
    const ref_ptr<CUIWLView> view(new CUIWLView());
    RGR<CUIWLFont>& fonts = view->GetFonts();
    // The fonts a new view brings would take part in the search, so they go first and the list
    // holds the test's fonts only.
    fonts.RemoveAll();
    // Returns a plain pointer for comparing identities. The list holds the font, so the pointer
    // may be used until the RemoveAll at the end.
    auto add = [&](int kind, unsigned long tag, const wchar_t* value) {
        CUIWLFont* font = new CUIWLFont(kind, CString(), 0);
        font->m_conditionTag = tag;
        font->m_conditionValue = value;
        fonts.Add(font);
        return font;
    };
    CUIWLFont* first = add(RIS_ITEM_PATIENT, 0, L"");
    CUIWLFont* urgent = add(RIS_ITEM_STUDY, kStudyDescription, L"URGENT");
    CUIWLFont* head = add(RIS_ITEM_STUDY, kStudyDescription, L"Head");
    CUIWLFont* seriesAny = add(RIS_ITEM_SERIES, CUIWLFont::kNoTag, L"");
    // A second series font, which must not win: the search has to stop at seriesAny.
    add(RIS_ITEM_SERIES, 0, L"");

    // For the text urgent neither URGENT nor Head is equal, so the search ends with the last study
    // font whose condition failed, head. An image has no font of its kind and gets the first font
    // of the whole list, although that one is for patients.
    const struct {
        const char* name;
        ref_ptr<IRisBase> item;
        CUIWLFont* font;
    } cases[] = {
        {"condition holds", Item<CRRisStudy>({{kStudyDescription, L"URGENT"}}), urgent},
        {"second condition holds", Item<CRRisStudy>({{kStudyDescription, L"Head"}}), head},
        {"values compare case-sensitively", Item<CRRisStudy>({{kStudyDescription, L"urgent"}}), head},
        {"no condition holds", Item<CRRisStudy>({}), head},
        {"a font without condition wins at once", Item<CRRisSeries>({}), seriesAny},
        {"a kind without fonts", Item<CRRisImage>({}), first},
        {"no item", ref_ptr<IRisBase>(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->GetFont(c.item).get(), c.font);
    }
    // Without fonts there is no first font to fall back on, so the result is empty even for a
    // valid item.
    fonts.RemoveAll();
    EXPECT_FALSE(view->GetFont(Item<CRRisStudy>({})));
}

TEST(WLViewFonts, StoredLineSurvivesReadingAndWriting) {
    CUIWLFont font(RIS_ITEM_STUDY, L"Arial", 0x0000FF);
    font.m_conditionTag = 0x00081030;
    // The value contains blanks and a bar, so the stored line must not lose or split it at either.
    font.m_conditionValue = L"Head | Neck";
    const CString text = font.ToText();
    // Starts with another kind, no face name and another colour, so what is compared below must
    // have come from the text.
    CUIWLFont read(0, CString(), 0);
    EXPECT_TRUE(read.FromText(text));
    EXPECT_EQ(read.m_kind, RIS_ITEM_STUDY);
    EXPECT_EQ(read.m_conditionTag, 0x00081030ul);
    EXPECT_EQ(read.m_conditionValue.ToUtf8(), "Head | Neck");
    EXPECT_EQ(read.m_font.GetColor(), 0x0000FFul);
    // Writing again also covers what is not compared one by one, such as the face name.
    EXPECT_EQ(read.ToText().ToUtf8(), text.ToUtf8());
}

TEST(WLViewFonts, OlderStreamFormIsRead) {
    // The fields are the kind, the colour in hex, the font record with height and width first and
    // the quoted face name last, the tag in hex, and the value, quoted or not. Sizes beyond 1000
    // are divided by 1000: -13000 gives -13, while -1000 and 1000 stay. In "12 ff" the kind is
    // taken, but the colour stays 0x123 because no font record follows.
    const struct {
        const char* name;
        const wchar_t* text;
        int kind;
        unsigned long color;
        LONG height, width;
        unsigned long tag;
        const char* value;
    } cases[] = {
        {"whole", L"9 ff -13000 -7000 0 0 700 0 0 0 0 0 0 0 0 \"Arial\" 81030 \"Head Neck\"", 9, 0xFF, -13, -7, 0x00081030,
         "Head Neck"},
        {"1000 and less stay", L"8 0 -1000 1000 0 0 400 0 0 0 0 0 0 0 0 \"Arial\" 0 x", 8, 0, -1000, 1000, 0, "x"},
        {"(3109,00xx) is (3109,10xx)", L"10 0 -16 0 0 0 400 0 0 0 0 0 0 0 0 \"Arial\" 31090001 y", 10, 0, -16, 0,
         0x31091001, "y"},
        // Reading stops at the first field that does not read: the rest stays.
        {"no font record", L"12 ff", 12, 0x123, -16, 0, CUIWLFont::kNoTag, "old"},
        {"no tag", L"9 ff -20 0 0 0 400 0 0 0 0 0 0 0 0 \"Arial\"", 9, 0xFF, -20, 0, CUIWLFont::kNoTag, "old"},
        {"nothing", L"", 5, 0x123, -16, 0, CUIWLFont::kNoTag, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same recognizable values, so a field the text does not reach
        // can be told from one that was read.
        CUIWLFont font(RIS_ITEM_WORKLISTITEM, L"Arial", 0x123);
        font.m_conditionValue = L"old";
        // FromText returns true even for an empty or cut-off text, so callers cannot tell from the
        // result how much was read.
        EXPECT_TRUE(font.FromText(c.text));
        EXPECT_EQ(font.m_kind, c.kind);
        EXPECT_EQ(font.m_font.GetColor(), c.color);
        LOGFONTW logFont;
        ASSERT_TRUE(font.m_font.GetLogFont(&logFont));
        EXPECT_EQ(logFont.lfHeight, c.height);
        EXPECT_EQ(logFont.lfWidth, c.width);
        EXPECT_EQ(font.m_conditionTag, c.tag);
        EXPECT_EQ(font.m_conditionValue.ToUtf8(), c.value);
    }
}

TEST(WLViewCopy, CopiesSettingsAsNewObjectsButNotKeyObserveOrLock) {
    const ref_ptr<CUIWLView> source(new CUIWLView());
    source->SetPatientRoot(true);
    source->SetPollTime(5000);
    // The lock and the observed tag are set on the source so that their absence in the copy shows
    // they were left out, and not merely unset on both.
    source->EnableLockItems(true);
    source->SetObserveTag(0x00100010, L"Doe");
    source->FilterSet(kModalities, CString(L"CT"));
    NDcm::CSet query;
    query.InsertValue(NDcm::CTag(0x00100010), L"Doe*");
    source->SetInitialQuery(query);

    const ref_ptr<CUIWLView> copy(new CUIWLView());
    ASSERT_TRUE(copy->Copy(source.get()));
    EXPECT_TRUE(copy->IsPatientRoot());
    EXPECT_EQ(copy->GetPollTime(), 5000);
    EXPECT_FALSE(copy->IsItemsLocked());
    // Zero means that no tag is observed. The null argument says that the caller does not want the
    // value.
    EXPECT_EQ(copy->GetObserveTag(nullptr), 0ul);
    NDcm::CSet read;
    ASSERT_TRUE(copy->GetInitialQuery(&read));
    EXPECT_EQ(read.GetString(NDcm::CTag(0x00100010)).ToUtf8(), "Doe*");
    // Equal counts come first as an ASSERT, because the next lines index the arrays. These compare
    // addresses: an equal address would mean that a change to the copy also changes the source.
    ASSERT_EQ(copy->GetAllFilters().GetSize(), source->GetAllFilters().GetSize());
    EXPECT_NE(copy->GetAllFilters()[0], source->GetAllFilters()[0]);
    EXPECT_NE(copy->GetHeader(RIS_ITEM_STUDY).get(), source->GetHeader(RIS_ITEM_STUDY).get());
    EXPECT_NE(copy->GetFonts()[0], source->GetFonts()[0]);
    RGR<CUIWLTagDescription> a, b;
    source->GetQueryFields(&a);
    copy->GetQueryFields(&b);
    EXPECT_EQ(a[0], b[0]) << "query fields are shared";
}

TEST(WLViewCopy, CopyFromSomethingElseChangesNothing) {
    const ref_ptr<CUIWLView> view(new CUIWLView());
    // A recognizable value, so that a failed copy which still reset the settings would be noticed.
    view->SetPollTime(1234);
    EXPECT_FALSE(view->Copy(nullptr));
    EXPECT_FALSE(view->CopyFont(nullptr));
    EXPECT_EQ(view->GetPollTime(), 1234);
}

TEST(WLViewObservers, ObserverDetachingItselfDoesNotCutTheNotification) {
    const ref_ptr<CUIWLView> view(new CUIWLView());
    CRecorder first, second, third;
    // Runs inside the first delivery and removes both the running observer and one whose turn has
    // not come. The second is still told this once, so an observer must stay alive until the
    // notification in progress has ended, even after it was detached.
    first.onNotify = [&](const CUIWLViewEvent&) {
        view->DetachObserver(&first);
        view->DetachObserver(&second);
    };
    view->AttachObserver(&first);
    view->AttachObserver(&second);
    view->AttachObserver(&third);
    // FilterSetAll notifies on each call, even with nothing to change, so two calls give two
    // notifications. The counts go from 1, 1, 1 to 1, 1, 2.
    view->FilterSetAll(kModalities);
    EXPECT_EQ(first.kinds.size(), 1u);
    EXPECT_EQ(second.kinds.size(), 1u) << "attached when the notification began";
    EXPECT_EQ(third.kinds.size(), 1u);
    view->FilterSetAll(kModalities);
    EXPECT_EQ(first.kinds.size(), 1u);
    EXPECT_EQ(second.kinds.size(), 1u);
    EXPECT_EQ(third.kinds.size(), 2u);
    view->DetachObserver(&third);
    // Detaching an observer that is no longer attached has no effect.
    view->DetachObserver(&third);
    EXPECT_FALSE(view->HasObservers());
}

// An event keeps its view alive while observers hold it, and does not
// destroy a view that nobody held yet.
TEST(WLViewObservers, EventsCountTheirView) {
    // Nobody holds the view yet: its count is zero while the first event is made, copied and kept.
    // An event that counted here would destroy the view when it released it.
    CUIWLView* bare = new CUIWLView();
    CRecorder recorder;
    std::vector<CUIWLViewEvent> kept;
    kept.reserve(4);
    recorder.onNotify = [&](const CUIWLViewEvent& event) { kept.push_back(event); };
    bare->AttachObserver(&recorder);
    bare->FilterSetAll(kModalities);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].GetView(), bare);
    // From here the count is 1, and the second event adds one to make 2. The first event, made at
    // zero, adds nothing, and clearing both events brings the count back to 1 and not to 0.
    const ref_ptr<IUIWLView> held(bare);
    bare->FilterSetAll(kModalities);
    EXPECT_EQ(bare->GetRefCount(), 2) << "the second event holds a reference";
    bare->DetachObserver(&recorder);
    kept.clear();
    EXPECT_EQ(bare->GetRefCount(), 1);
}

} // namespace
