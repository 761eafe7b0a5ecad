// The worklist tree's order: comparing RIS items by a level's keys and the
// identity keys (ties, kinds, missing values, names by the locale's
// collation, values of different VRs), the root level re-sorted in place
// or reversed when the view's keys change, swapping two items, and the
// stored form of a sort key.
#include "treefixture.h"

#include "basecraft/gkey.h"
#include "orderlink/risresults.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "paneforge/viewing/thumbnails/risdataprovider.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/tree/wltreecompare.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace sort_test {

using NTest::CTreeTest;
using NTest::Roots;

constexpr NDcm::CTag kStudyUid(0x0020, 0x000D);
constexpr NDcm::CTag kPatientName(0x0010, 0x0010);
constexpr NDcm::CTag kModality(0x0008, 0x0060);
constexpr NDcm::CTag kStudyDate(0x0008, 0x0020);

// Builds a RIS item of class T whose data set holds the given texts and nothing else put in by the
// test. A tag left out of the list is how a case asks for a missing value.
template <class T>
ref_ptr<IRisBase> Item(std::initializer_list<std::pair<NDcm::CTag, const wchar_t*>> values) {
    ref_ptr<IRisBase> item(new T);
    for (const auto& [tag, value] : values) item->GetDcmSet().InsertValue(tag, value);
    return item;
}

// Reduces a comparer's result to -1, 0 or 1. The order test negates these results and adds them,
// which works only if the size of a difference plays no part.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The collation of a German user for the test's length.
class CGermanCollation {
public:
    // setlocale returns a pointer into storage that a later call may overwrite, so the old name is
    // copied into a string before the locale is changed.
    CGermanCollation() : m_old(std::setlocale(LC_COLLATE, nullptr)) {
        // If the locale is not installed, setlocale returns null and leaves the collation as it
        // was. The tests therefore assert IsSet() before they rely on any order of names.
        m_set = std::setlocale(LC_COLLATE, "de_DE.UTF-8") != nullptr;
    }
    // The locale belongs to the whole process, so without this the German collation would carry
    // over into later tests.
    ~CGermanCollation() { std::setlocale(LC_COLLATE, m_old.c_str()); }
    bool IsSet() const { return m_set; }

private:
    std::string m_old;
    bool m_set = false;
};

// Replaces all sort keys of one kind's header. The rows do not move through this call alone: the
// tree tests follow it with Resort or ResortAndNotify.
void SetKeys(IUIWLView& view, ERisItem kind, std::initializer_list<CWLSortInfo> keys) {
    RG<CWLSortInfo> list;
    for (const CWLSortInfo& key : keys) list.Add(key);
    view.GetHeader(kind)->SetSortKeys(list);
}

// Runs each case through a comparer and through the tree's own sort. The expected order is settled
// in steps: the kind of item first, whatever the key or its direction, then the level's key, then
// the identity keys, which ascend even under a descending key.
TEST_F(CTreeTest, ItemsCompareByTheirLevelsKeysThenByWhatIdentifiesThem) {
    CGermanCollation german;
    ASSERT_TRUE(german.IsSet()) << "scripts/deps.sh generates de_DE.UTF-8";
    const ref_ptr<IUIWLView> view = m_grid->GetView();
    // The name cases tell collation from plain code order. By code, the u umlaut (00FC) comes
    // after every ASCII letter and would put Müller behind Mustermann; by collation it counts as a
    // u, and l before s decides, giving -1. The modality case shows the opposite: E acute (00C9)
    // stands after F (0046) by code, so the result is 1, where collation would put it before F.
    const struct {
        const char* name;
        CWLSortInfo key; // the study level's only key
        ref_ptr<IRisBase> a, b;
        int expected; // CompareItems (a, b)
    } cases[] = {
        {"equal values: the study UIDs decide", {0x00080060, true},
         Item<CRRisStudy>({{kModality, L"MR"}, {kStudyUid, L"1.2.3.1"}}),
         Item<CRRisStudy>({{kModality, L"MR"}, {kStudyUid, L"1.2.3.2"}}), -1},
        {"equal values under a descending key: the UIDs still ascend", {0x00080060, false},
         Item<CRRisStudy>({{kModality, L"MR"}, {kStudyUid, L"1.2.3.2"}}),
         Item<CRRisStudy>({{kModality, L"MR"}, {kStudyUid, L"1.2.3.1"}}), 1},
        {"the key before the UIDs", {0x00080060, true},
         Item<CRRisStudy>({{kModality, L"MR"}, {kStudyUid, L"1.2.3.1"}}),
         Item<CRRisStudy>({{kModality, L"CT"}, {kStudyUid, L"1.2.3.2"}}), 1},
        {"series before results whatever their values", {0x00080060, true},
         Item<CRRisSeries>({{kModality, L"ZZ"}, {NDcm::CTag(0x0020, 0x000E), L"9"}}),
         Item<CRRisResult>({{kModality, L"AA"}, {NDcm::CTag(0x4008, 0x0040), L"1"}}), -1},
        {"results after series", {0x00080060, false},
         Item<CRRisResult>({{kModality, L"AA"}}), Item<CRRisSeries>({{kModality, L"ZZ"}}), 1},
        {"ascending: no value first", {0x00080020, true},
         Item<CRRisStudy>({{kStudyUid, L"1.2.3.1"}}),
         Item<CRRisStudy>({{kStudyDate, L"20200101"}, {kStudyUid, L"1.2.3.2"}}), -1},
        {"descending: no value last", {0x00080020, false},
         Item<CRRisStudy>({{kStudyUid, L"1.2.3.1"}}),
         Item<CRRisStudy>({{kStudyDate, L"20200101"}, {kStudyUid, L"1.2.3.2"}}), 1},
        {"dates by their value", {0x00080020, true},
         Item<CRRisStudy>({{kStudyDate, L"20191231"}}), Item<CRRisStudy>({{kStudyDate, L"20200101"}}), -1},
        {"names ignore case", {0x00100010, true},
         Item<CRRisStudy>({{kPatientName, L"meier^anna"}}), Item<CRRisStudy>({{kPatientName, L"MEYER^ANNA"}}), -1},
        {"umlauts sort with their letter", {0x00100010, true},
         Item<CRRisStudy>({{kPatientName, L"M\u00fcller^Hans"}}), Item<CRRisStudy>({{kPatientName, L"Mustermann^Erika"}}),
         -1},
        {"names equal but for case: the UIDs decide", {0x00100010, false},
         Item<CRRisStudy>({{kPatientName, L"M\u00dcLLER^HANS"}, {kStudyUid, L"1.2.3.2"}}),
         Item<CRRisStudy>({{kPatientName, L"m\u00fcller^hans"}, {kStudyUid, L"1.2.3.1"}}), 1},
        {"codes compare ordinally without case", {0x00080060, true},
         Item<CRRisStudy>({{kModality, L"mr"}}), Item<CRRisStudy>({{kModality, L"CT"}}), 1},
        {"codes compare ordinally, accents after letters", {0x00080060, true},
         Item<CRRisStudy>({{kModality, L"\u00c9X"}}), Item<CRRisStudy>({{kModality, L"FX"}}), 1},
    };
    // A sort's comparer makes each value's display text and collation key
    // once; it must answer as the comparer of a single comparison does.
    for (const bool remember : {false, true})
        for (const auto& c : cases) {
            // All three levels get the key because the cases compare studies, series and results.
            // The comparer is created after the keys are set, and anew for each case, so nothing
            // it remembers can come from another case's key.
            SetKeys(*view, RIS_ITEM_STUDY, {c.key});
            SetKeys(*view, RIS_ITEM_SERIES, {c.key});
            SetKeys(*view, RIS_ITEM_RESULT, {c.key});
            CMapComparer comparer(view, remember);
            EXPECT_EQ(comparer.CompareItems(*c.a, *c.b), c.expected) << c.name << " " << remember;
            // Swapping the arguments must turn the sign round exactly, and an item must equal
            // itself. A sort relies on both.
            EXPECT_EQ(comparer.CompareItems(*c.b, *c.a), -c.expected) << c.name << " " << remember;
            EXPECT_EQ(comparer.CompareItems(*c.a, *c.a), 0) << c.name << " " << remember;
            // The tree's sort, which makes each item's first key ready once, agrees.
            std::vector<ref_ptr<IRisBase>> items{remember ? c.b : c.a, remember ? c.a : c.b};
            // The first pass hands over a before b and the second b before a. Each case is thus
            // sorted once from the right order and once from the wrong one, and a sort that moved
            // nothing would fail in one of the passes.
            m_tree->Sort(items);
            EXPECT_EQ(items.front(), c.expected < 0 ? c.a : c.b) << c.name << " " << remember;
        }
}

// Values of one tag in different VRs are never equal and their order is
// an order: sorting them stays within the list and gives every pair in
// sequence.
TEST(TreeOrder, ValuesOfDifferentVRsFormAStrictOrder) {
    const NDcm::EVR vrs[] = {NDcm::EVR_PN, NDcm::EVR_LO, NDcm::EVR_LT, NDcm::EVR_SH, NDcm::EVR_CS, NDcm::EVR_DA,
                             NDcm::EVR_IS, NDcm::EVR_DS, NDcm::EVR_UI, NDcm::EVR_AE, NDcm::EVR_ST, NDcm::EVR_TM};
    const wchar_t* texts[] = {L"20200101", L"7", L"ABC", L"1.2"};
    std::vector<NDcm::CValue> values;
    for (NDcm::EVR vr : vrs)
        for (const wchar_t* text : texts) {
            // Set may refuse a text for a VR, and such a value is left out. Twelve VRs with four
            // texts give at most 48 values; the assertion below makes sure that more than 32
            // remain.
            NDcm::CValue value(vr);
            if (value.Set(CString(text))) values.push_back(value);
        }
    ASSERT_GT(values.size(), 32u);
    CWLComparer comparer(CUIWLTreeCtrl::GetIdentityKeys());
    CWLComparer remembering(CUIWLTreeCtrl::GetIdentityKeys(), true);
    const std::size_t n = values.size();
    // A table of all results: the pair (i, j) stands at i * n + j, so with n = 48 the pair (2, 5)
    // is at 101. The checks over triples below read it instead of comparing n * n * n times.
    std::vector<int> signs(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            signs[i * n + j] = Sign(comparer.CompareValues(values[i], values[j]));
            // The remembering comparer meets the same values again in every row and column, so an
            // answer that changed once a value was known would show up here.
            ASSERT_EQ(Sign(remembering.CompareValues(values[i], values[j])), signs[i * n + j]) << i << " " << j;
        }
    const auto cmp = [&](std::size_t i, std::size_t j) { return signs[i * n + j]; };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            // With i equal to j this also demands 0, since no other sign equals its own negation.
            ASSERT_EQ(cmp(i, j), -cmp(j, i)) << i << " " << j;
            if (values[i].GetVR() != values[j].GetVR()) {
                ASSERT_NE(cmp(i, j), 0) << i << " " << j;
            }
        }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < n; ++k)
                if (cmp(i, j) <= 0 && cmp(j, k) <= 0) {
                    // Transitivity, including ties. Signs -1 and 0 add up to -1, so i must be
                    // strictly before k; 0 and 0 allow at most 0. The mirrored triple (k, j, i) is
                    // checked too, so two ties together force a third.
                    ASSERT_LE(cmp(i, k), cmp(i, j) + cmp(j, k) < 0 ? -1 : 0) << i << " " << j << " " << k;
                }
    std::vector<std::size_t> order(values.size());
    // Starts from the reversed sequence, for four values 3, 2, 1, 0.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    // std::sort has undefined behaviour with a comparison that is not a strict weak order and may
    // run out of the range. The assertions above end the test before it gets here with such a
    // comparison.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cmp(a, b) < 0; });
    std::vector<std::size_t> seen(order);
    std::sort(seen.begin(), seen.end());
    // Sorted by number, the indices must be 0 to n - 1 again: none lost and none doubled.
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
    for (std::size_t i = 1; i < order.size(); ++i) EXPECT_LE(cmp(order[i - 1], order[i]), 0);
}

// Five studies in a window, each with a patient's name; two names differ
// only in case, so a full sort and a reversal differ.
class TreeSorting : public CTreeTest {
protected:
    bool Windowed() const override { return true; }
    void SetUp() override {
        CTreeTest::SetUp();
        m_script->queryItems = 5;
        Query();
        // The answer to the query arrives while messages are pumped, so the names can be set only
        // once all five roots are there.
        ASSERT_TRUE(PumpAll([&] { return Roots(*m_tree).size() == 5; }));
        const wchar_t* names[] = {L"Schulz^Eva", L"m\u00fcller^hans", L"Meier^Anna", L"M\u00fcller^Hans", L"Adler^Ute"};
        for (IRisBase* ris : Roots(*m_tree)) {
            const CString uid = ris->GetDcmSet().GetString(kStudyUid);
            // The name is chosen by the last digit of the study UID, not by the row: a UID ending
            // in 3 gives index 2, Meier^Anna. This needs the digits 1 to 5 and makes the expected
            // orders independent of how the rows came in.
            ris->GetDcmSet().InsertValue(kPatientName, names[uid.Right(1)[0] - L'1']);
        }
        // Attached last, so the events of the query above are not recorded.
        m_grid->CRisDataProvider::AttachObserver(&m_events);
    }
    void TearDown() override {
        // Detached before the base class takes down the grid, while both the grid and the observer
        // still exist.
        m_grid->CRisDataProvider::DetachObserver(&m_events);
        CTreeTest::TearDown();
    }
    // The last digit of each root's study UID, in row order.
    std::string Order() {
        std::string out;
        for (IRisBase* ris : Roots(*m_tree)) out += ris->GetDcmSet().GetString(kStudyUid).Right(1).ToUtf8();
        return out;
    }
    // The tree's root handles in row order. Compared before and after a sort, they tell rows that
    // stayed in place from rows built anew, which Order() cannot.
    std::vector<HTREEITEM> Items() {
        std::vector<HTREEITEM> out;
        for (HTREEITEM item = m_tree->GetRootItem(); item; item = m_tree->GetNextSiblingItem(item)) out.push_back(item);
        return out;
    }
    struct CEvents : TIObserver<CRisDataProviderEvent> {
        void OnNotify(const CRisDataProviderEvent& event) override { kinds.push_back(event.m_kind); }
        std::vector<int> kinds;
    } m_events;
};

TEST_F(TreeSorting, NewKeysSortTheRowsInPlaceAndANewDirectionReversesThem) {
    CGermanCollation german;
    ASSERT_TRUE(german.IsSet());
    const ref_ptr<IUIWLView> view = m_grid->GetView();
    SetKeys(*view, RIS_ITEM_STUDY, {{0x00080060, true}});
    m_tree->ResortAndNotify();
    ASSERT_EQ(Order(), "12345");
    ASSERT_EQ(m_tree->GetRootSortKeys(), (std::vector<CWLSortInfo>{{0x00080060, true}}));
    // Each step starts from the rows the one before it left. The first key gives 53241: Adler,
    // Meier, the two Müllers by UID, Schulz. Reversing gives 14235, where a full descending sort
    // would give 12435, because the UIDs still ascend. Caret and anchor follow their study: in the
    // second step the caret is on row 1 of 53241, study 3, which then stands in row 3.
    const struct {
        const char* name;
        CWLSortInfo key;
        const char* order;
        bool sameItems;           // the tree items stay, only their RIS items move
        int caretBefore, caretAfter; // rows
        int anchorBefore, anchorAfter;
    } steps[] = {
        // Ties by case are settled by the UIDs.
        {"a new key sorts", {0x00100010, true}, "53241", true, 0, 4, 2, 1},
        // Reversed without comparing: the tied names swap as well.
        {"a new direction reverses", {0x00100010, false}, "14235", true, 1, 3, 0, 4},
        {"back again", {0x00100010, true}, "53241", true, 4, 0, 2, 2},
        {"the same keys rebuild", {0x00100010, true}, "53241", false, -1, -1, -1, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // A loaded child of the caret's row, expanded.
        const HTREEITEM caret = s.caretBefore >= 0 ? m_tree->GetItemAt(s.caretBefore) : nullptr;
        if (caret) {
            m_tree->SetFocusItem(s.caretBefore);
            m_tree->SECTreeCtrl::SetAnchorItem(m_tree->GetItemAt(s.anchorBefore));
            ASSERT_NE(m_tree->InsertRisItem(caret, Item<CRRisSeries>({{NDcm::CTag(0x0020, 0x000E), L"1.2.9"}})), nullptr);
            m_tree->Expand(caret, TVE_EXPAND);
            ASSERT_TRUE(m_tree->IsExpanded(caret));
        }
        const std::vector<HTREEITEM> before = Items();
        // Counted after the child has been inserted and expanded, so the difference below belongs
        // to the re-sort alone.
        const std::size_t events = m_events.kinds.size();
        SetKeys(*view, RIS_ITEM_STUDY, {s.key});
        m_tree->ResortAndNotify();
        EXPECT_EQ(Order(), s.order);
        EXPECT_EQ(m_tree->GetRootSortKeys(), (std::vector<CWLSortInfo>{s.key}));
        EXPECT_EQ(m_events.kinds.size(), events + 1);
        // EXPECT_EQ does not end the test, and back() on an empty vector is undefined.
        if (m_events.kinds.size() > events) {
            EXPECT_EQ(m_events.kinds.back(), CRisDataProviderEvent::rebuild);
        }
        // After a rebuild nothing is claimed about handles, children, caret or anchor.
        if (!s.sameItems) continue;
        EXPECT_EQ(Items(), before);
        // The handles stay while the studies move between them, so loaded children must go. In the
        // first step the series was loaded under study 1 in row 0, where study 5 stands
        // afterwards.
        for (HTREEITEM item : Items()) {
            EXPECT_FALSE(m_tree->IsExpanded(item));
            EXPECT_EQ(m_tree->GetChildItem(item), nullptr);
        }
        EXPECT_EQ(m_tree->GetItemIndex(m_tree->GetCaretItem()), s.caretAfter);
        EXPECT_EQ(m_tree->GetItemIndex(m_tree->SECTreeCtrl::GetAnchorItem()), s.anchorAfter);
    }
}

// The active tree records its selection by identifiers: after a re-sort
// it is applied again, after a reversal it went with the swapped items.
TEST_F(TreeSorting, TheSelectionStaysWithItsStudy) {
    const ref_ptr<IUIWLView> view = m_grid->GetView();
    SetKeys(*view, RIS_ITEM_STUDY, {{0x00080060, true}});
    m_tree->Resort();
    ASSERT_EQ(Order(), "12345");
    m_tree->Activate();
    const HTREEITEM third = m_tree->GetItemAt(2);
    // The mask limits the change to the selected bit, and a state of 0 clears it, so exactly the
    // third row ends up selected.
    for (HTREEITEM item : Items()) m_tree->SetItemState(item, item == third ? TVIS_SELECTED : 0, TVIS_SELECTED);
    m_tree->SetFocusItem(2);
    m_tree->SetAnchorItem(third);
    // Recorded after the states are set and the tree is active; the re-sorts below depend on this
    // record.
    m_tree->SaveSelectionState(nullptr, 0);
    ASSERT_EQ(m_ctrl->GetSelection()->second.GetSize(), 1);
    // Reads the selection from the rows as shown, not from the recorded identifiers, so it would
    // notice a record that was not applied again.
    const auto selected = [&] {
        std::string out;
        for (HTREEITEM item : Items())
            if (m_tree->IsSelected(item)) out += m_tree->GetItemRef(item)->GetDcmSet().GetString(kStudyUid).Right(1).ToUtf8();
        return out;
    };
    // The first and last steps change the key's tag and so sort anew; the middle one changes only
    // the direction and so reverses. Both ways of keeping the selection are covered.
    const struct {
        CWLSortInfo key;
        const char* order;
        int row; // of study 3
    } steps[] = {{{0x00100010, true}, "53241", 1}, {{0x00100010, false}, "14235", 3}, {{0x00080060, true}, "12345", 2}};
    for (const auto& s : steps) {
        SetKeys(*view, RIS_ITEM_STUDY, {s.key});
        m_tree->Resort();
        ASSERT_EQ(Order(), s.order);
        EXPECT_EQ(selected(), "3") << s.order;
        EXPECT_EQ(m_tree->GetItemIndex(m_tree->GetCaretItem()), s.row) << s.order;
    }
}

TEST_F(TreeSorting, SwappingExchangesRisItemsAndSelectionAndClearsLoadedChildren) {
    const std::vector<HTREEITEM> items = Items();
    const HTREEITEM first = items[0], second = items[3];
    // Holds references of its own, so both RIS items can still be compared after the tree has
    // exchanged them.
    const ref_ptr<IRisBase> a = m_tree->GetItemRef(first), b = m_tree->GetItemRef(second);
    // Selected by the user of the active tree: recorded by its identifier.
    m_tree->Activate();
    for (HTREEITEM item : items) m_tree->SetItemState(item, item == first ? TVIS_SELECTED : 0, TVIS_SELECTED);
    m_tree->SaveSelectionState(nullptr, 0);
    ASSERT_NE(m_tree->InsertRisItem(first, Item<CRRisSeries>({{NDcm::CTag(0x0020, 0x000E), L"1.2.9"}})), nullptr);
    m_tree->Expand(first, TVE_EXPAND);
    m_tree->SwapItems(first, second);
    EXPECT_EQ(m_tree->GetItemRef(first), b);
    EXPECT_EQ(m_tree->GetItemRef(second), a);
    EXPECT_FALSE(m_tree->IsSelected(first));
    EXPECT_TRUE(m_tree->IsSelected(second));
    // The series belonged to the first RIS item: not shown under the other.
    EXPECT_FALSE(m_tree->IsExpanded(first));
    EXPECT_EQ(m_tree->GetChildItem(first), nullptr);
    // The handles keep their rows; what changed places is what they refer to.
    EXPECT_EQ(Items(), items);
}

TEST_F(CTreeTest, SortKeysAreStoredAsTagAndDirectionTexts) {
    CGKey key;
    ASSERT_TRUE(key.Open(m_base, L"SortKeys", true));
    // What the cases fix: any direction other than 0 reads as ascending, as 7 does, and a text
    // without a direction fails instead of taking a default. In the odd group 3109 the elements
    // 0020 and 00FF gain 1000, so 31090020 becomes 31091020; element 0120, an element already at
    // 1020 and the even group 3108 stay as they are.
    const struct {
        const wchar_t* stored; // null: no value
        bool read;
        CWLSortInfo expected;
    } reads[] = {
        {L"0x00080020 1", true, {0x00080020, true}},
        {L"0x31090020 0", true, {0x31091020, false}},
        {L"0x31091020 1", true, {0x31091020, true}},
        {L"0x310900FF 1", true, {0x310910FF, true}},
        {L"0x31090120 1", true, {0x31090120, true}},
        {L"0x31080020 1", true, {0x31080020, true}},
        {L"0x00100010 7", true, {0x00100010, true}},
        {L"0x00100010", false, {}},
        {L"ascending", false, {}},
        {nullptr, false, {}},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.stored ? CString(r.stored).ToUtf8() : "missing");
        // All cases share one entry, so the text of the case before must go, or the case without a
        // value would read it.
        key.DeleteTag(L"Sort3");
        if (r.stored) {
            ASSERT_TRUE(key.SetTagCString(L"Sort3", r.stored));
        }
        // Filled with a key that no case expects, so that a failed read which still wrote to its
        // output would be noticed.
        CWLSortInfo info{0x12345678, false};
        EXPECT_EQ(CUIWLTreeCtrl::ReadSortKey(key, 3, &info), r.read);
        const CWLSortInfo untouched{0x12345678, false};
        EXPECT_EQ(info, r.read ? r.expected : untouched);
    }
    // The last entry has a two-digit index, stored as Sort12, and a tag with the top bit set,
    // which must come back unchanged from its eight hex digits.
    const struct {
        int index;
        CWLSortInfo info;
        const wchar_t* text;
    } writes[] = {
        {0, {0x00100010, false}, L"0x00100010 0"},
        {1, {0x31091020, true}, L"0x31091020 1"},
        {12, {0xFFFEFFFF, true}, L"0xFFFEFFFF 1"},
    };
    for (const auto& w : writes) {
        ASSERT_TRUE(CUIWLTreeCtrl::WriteSortKey(key, w.index, w.info));
        CString text;
        // Reads the raw text under its name first. A round trip alone would not notice if writer
        // and reader agreed on a different name or format.
        ASSERT_TRUE(key.GetTagCString(&text, FormatString(L"Sort%d", w.index)));
        EXPECT_EQ(text, CString(w.text));
        CWLSortInfo back;
        ASSERT_TRUE(CUIWLTreeCtrl::ReadSortKey(key, w.index, &back));
        EXPECT_EQ(back, w.info);
    }
}

} // namespace sort_test
