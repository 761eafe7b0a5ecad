// The worklist tree's item model and lock: identifiers and state icons per
// kind, records without an expand button for images and interpretations,
// the splitting of batched changes, the root level built from the list and
// kept equal to it by single changes, and a lock another thread holds.
#include "treefixture.h"

#include "basecraft/locks.h"
#include "orderlink/risitems.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rispatient.h"
#include "orderlink/risresults.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "queuegrid/control/wlview.h"
#include "orderlink/listctrl/riscmd.h"
#include "queuegrid/header/wlfilter.h"
#include "queuegrid/header/wlheaderdata.h"
#include "tagstream/set.h"
#include "tagwidgets/displayconv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace {

using NTest::CTreeTest;
using NTest::Roots;

// Builds an item of class T and fills its tag set from the list. An empty list gives an item with
// no values, which the last case of the first test uses to get an empty identifier.
template <class T>
ref_ptr<IRisBase> Item(std::initializer_list<std::pair<NDcm::CTag, const wchar_t*>> values) {
    ref_ptr<IRisBase> item(new T);
    for (const auto& [tag, value] : values) item->GetDcmSet().InsertValue(tag, value);
    return item;
}

TEST(TreeItems, IdentifierStateIconsAndRecordPerKind) {
    // Each row gives the item, its expected identifier and the state icons for the expanded and
    // collapsed form. The first two rows show that a patient's identifier is the ID followed by
    // the name, "123" and "DOE^JOHN" giving "123DOE^JOHN", and that a missing ID leaves just the
    // name.
    const struct {
        ref_ptr<IRisBase> item;
        const wchar_t* identifier;
        int expanded, collapsed;
        bool button;
    } cases[] = {
        {Item<CRRisPatient>({{NDcm::CTag(0x0010, 0x0020), L"123"}, {NDcm::CTag(0x0010, 0x0010), L"DOE^JOHN"}}),
         L"123DOE^JOHN", 1, 1, true},
        {Item<CRRisPatient>({{NDcm::CTag(0x0010, 0x0010), L"DOE^JOHN"}}), L"DOE^JOHN", 1, 1, true},
        {Item<CRRisStudy>({{NDcm::CTag(0x0020, 0x000D), L"1.2.3"}}), L"1.2.3", 2, 3, true},
        {Item<CRRisSeries>({{NDcm::CTag(0x0020, 0x000E), L"1.2.4"}}), L"1.2.4", 4, 5, true},
        {Item<CRRisImage>({{NDcm::CTag(0x0008, 0x0018), L"1.2.5"}}), L"1.2.5", 6, 7, false},
        {Item<CRRisResult>({{NDcm::CTag(0x4008, 0x0040), L"R7"}}), L"R7", 8, 9, true},
        {Item<CRRisInterpretation>({{NDcm::CTag(0x4008, 0x0200), L"I8"}}), L"I8", 10, 11, false},
        {Item<CRRisWorkListItem>({{NDcm::CTag(0x3109, 0x1020), L"1.9.9"}}), L"1.9.9", 12, 13, true},
        {Item<CRRisSeries>({}), L"", 4, 5, true},
    };
    for (const auto& c : cases) {
        const ERisItem kind = c.item->GetItemType();
        SCOPED_TRACE(kind);
        EXPECT_EQ(CUIWLTreeCtrl::GetItemIdentifier(c.item.get()), CString(c.identifier));
        EXPECT_EQ(CUIWLTreeCtrl::GetStateIcon(kind, true), c.expanded);
        EXPECT_EQ(CUIWLTreeCtrl::GetStateIcon(kind, false), c.collapsed);
        TVITEMW record = CUIWLTreeCtrl::MakeItemRecord(c.item);
        // TVIF_CHILDREN in the mask is what makes the control read cChildren, so a kind without a
        // button must leave the bit out and keep the field at 0.
        EXPECT_EQ((record.mask & TVIF_CHILDREN) != 0, c.button);
        EXPECT_EQ(record.cChildren, c.button ? I_CHILDRENUNKNOWN : 0);
        // A tree view keeps the state image index in bits 12 to 15 of the state, hence the shift.
        // A new record starts collapsed: a series has icon 5 and so state 0x5000. Four bits end at
        // 15, and the highest icon here is 13.
        EXPECT_EQ(record.state, static_cast<UINT>(c.collapsed) << 12);
        // The record carries the item as a raw pointer in lParam. Each MakeItemRecord is paired
        // with a ReleaseItemRecord, which comes after the last look at the record.
        EXPECT_EQ(reinterpret_cast<IRisBase*>(record.lParam), c.item.get());
        CUIWLTreeCtrl::ReleaseItemRecord(record);
    }
    // A null item yields an empty identifier. The cast selects the overload for items, because a
    // bare nullptr would also fit the one that takes a tree handle.
    EXPECT_EQ(CUIWLTreeCtrl::GetItemIdentifier(static_cast<const IRisBase*>(nullptr)), CString());
}

TEST(TreeItems, SplitChangesKeepsWhatTheBatchLeaves) {
    // These four references own the items for the whole test. The table below stores plain
    // pointers, and the results are compared by identity, so four empty studies are still four
    // different items.
    const ref_ptr<IRisBase> a(new CRRisStudy), b(new CRRisStudy), c(new CRRisStudy), d(new CRRisStudy);
    using V = std::vector<IRisBase*>;
    const auto raw = [](const std::vector<ref_ptr<IRisBase>>& list) {
        V out;
        for (const auto& r : list) out.push_back(r.get());
        return out;
    };
    const struct {
        const char* name;
        // A record is kind, item, previous item. Kind 8 adds, 7 removes and 9 replaces the
        // previous item by the new one. In the second case b replaces a and is then removed, so
        // the tree, which still shows a, has to remove a and never hears of b. In the third case a
        // was never shown, so what remains is a plain addition of b.
        std::vector<std::tuple<int, IRisBase*, IRisBase*>> records;
        V added, removed, oldChanged, newChanged;
    } cases[] = {
        {"add then remove", {{8, a.get(), nullptr}, {7, a.get(), nullptr}}, {}, {}, {}, {}},
        {"change then remove the new", {{9, b.get(), a.get()}, {7, b.get(), nullptr}}, {}, {a.get()}, {}, {}},
        {"add then change", {{8, a.get(), nullptr}, {9, b.get(), a.get()}}, {b.get()}, {}, {}, {}},
        {"plain", {{8, a.get(), nullptr}, {7, c.get(), nullptr}, {9, d.get(), b.get()}}, {a.get()}, {c.get()},
         {b.get()}, {d.get()}},
    };
    for (const auto& k : cases) {
        CRRisListEvent event(RLE_BATCH);
        for (const auto& [kind, item, previous] : k.records)
            event.AddBatch(kind, ref_ptr<IRisBase>(item), ref_ptr<IRisBase>(previous));
        const CUIWLChanges split = CUIWLTreeCtrl::SplitChanges(event);
        EXPECT_EQ(raw(split.added), k.added) << k.name;
        EXPECT_EQ(raw(split.removed), k.removed) << k.name;
        EXPECT_EQ(raw(split.oldChanged), k.oldChanged) << k.name;
        EXPECT_EQ(raw(split.newChanged), k.newChanged) << k.name;
    }
}

// The list starts with three studies. Two are added, one is removed, and the removal of 5.9, which
// was never there, must change nothing, which leaves four roots. The tree is compared with the
// list after each step, so a failure points to the step that caused it.
TEST_F(CTreeTest, RootLevelShowsTheListsStudiesSortedAndFollowsSingleChanges) {
    EXPECT_EQ(m_tree->GetRootKind(), RIS_ITEM_STUDY);
    EXPECT_TRUE(m_check->Matches());
    EXPECT_EQ(RootUids(), (std::set<std::string>{"1.2.3.1", "1.2.3.2", "1.2.3.3"}));
    EXPECT_TRUE(m_tree->IsUpToDate());
    // Single updates arrive as events of kinds 8 and 7.
    const struct {
        const wchar_t* action;
        const wchar_t* study;
    } steps[] = {{L"ADD", L"5.1"}, {L"ADD", L"5.2"}, {L"REMOVE", L"1.2.3.2"}, {L"REMOVE", L"5.9"}};
    for (const auto& s : steps) {
        m_ctrl->DoUpdate(*Update(s.action, s.study));
        EXPECT_TRUE(m_check->Matches()) << CString(s.study).ToUtf8();
    }
    EXPECT_EQ(RootUids(), (std::set<std::string>{"1.2.3.1", "1.2.3.3", "5.1", "5.2"}));
    EXPECT_EQ(m_check->m_mismatches, 0);
    // A changed item with the same sort values keeps its row and takes the new item.
    const HTREEITEM first = m_tree->GetRootItem();
    // The reference keeps the old item alive after its row has let go of it.
    const ref_ptr<IRisBase> old = m_tree->GetItemRef(first);
    ref_ptr<IRisBase> copy(new CRRisStudy);
    copy->GetDcmSet().Copy(old->GetDcmSet());
    EXPECT_TRUE(m_tree->ChangeChildItem(old, copy, TVI_ROOT));
    EXPECT_EQ(m_tree->GetRootItem(), first);
    // The copy holds the same values as the old item, so only the comparison of pointers shows
    // that the row really took the new one.
    EXPECT_EQ(m_tree->GetItemRef(first), copy);
    EXPECT_EQ(Roots(*m_tree).size(), 4u);
    // Removing what the tree does not show succeeds from the root.
    EXPECT_TRUE(m_tree->RemoveRisItem(ref_ptr<IRisBase>(new CRRisStudy), TVI_ROOT, false));
    // Below an actual row the same request fails, unlike at the root: an item that is not found
    // there is reported to the caller.
    EXPECT_FALSE(m_tree->RemoveRisItem(ref_ptr<IRisBase>(new CRRisStudy), m_tree->GetRootItem(), false));
}

TEST_F(CTreeTest, RootAFilterRefusesIsPresentButHidden) {
    const ref_ptr<IUIWLView> view = m_grid->GetView();
    // Modality: the plug-in's studies ending in 7 are CT, the others MR.
    const unsigned long modality = 0x00080060;
    // The filter is addressed by the tag packed into one number, group in the upper and element in
    // the lower 16 bits, so 0x00080060 is the tag (0008,0060).
    ASSERT_TRUE(view->GetFilter(modality, true));
    view->FilterSetAll(modality);
    m_tree->Rebuild(true);
    // The filter learns CT from the first CT study, then refuses CT.
    m_ctrl->DoUpdate(*Update(L"ADD", L"5.7"));
    // The filter is given the display string of the value, not the raw "CT". Study 5.7 is already
    // in the tree at this point and stays visible; the refusal takes effect for 5.17, which
    // arrives afterwards, while 5.8 is MR and passes.
    view->FilterClear(modality, NVevavAzo::GetDisplayString(NDcm::CTag(0x0008, 0x0060), L"CT"));
    m_ctrl->DoUpdate(*Update(L"ADD", L"5.17"));
    m_ctrl->DoUpdate(*Update(L"ADD", L"5.8"));
    int hidden = 0;
    // This walk uses the plain sibling call, which also returns hidden rows; the walk at the end
    // of the test uses the visible one.
    for (HTREEITEM item = m_tree->GetRootItem(); item; item = m_tree->GetNextSiblingItem(item))
        if (m_tree->IsHidden(item)) {
            ++hidden;
            EXPECT_EQ(m_tree->GetItemRef(item)->GetDcmSet().GetString(NDcm::CTag(0x0020, 0x000D)), CString(L"5.17"));
        }
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(RootUids().count("5.17"), 1u) << ::testing::PrintToString(RootUids());
    // Walks over the root level skip it.
    for (HTREEITEM item = m_tree->GetRootItem(); item; item = m_tree->GetNextVisibleSibling(item))
        EXPECT_FALSE(m_tree->IsHidden(item));
}

// A batch that changes root items, applied to the tree directly.
TEST_F(CTreeTest, ChangedRootsMoveByTheirSortValuesOrKeepTheirRow) {
    const ref_ptr<IUIWLView> view = m_grid->GetView();
    const NDcm::CTag modality(0x0008, 0x0060);
    RG<CWLSortInfo> keys;
    keys.Add(CWLSortInfo{0x00080060, true});
    // The keys are set before the rebuild so that the rows already follow the modality when the
    // changes arrive.
    view->GetHeader(RIS_ITEM_STUDY)->SetSortKeys(keys);
    m_tree->Rebuild(true);
    // Finds a root row by its study UID and returns null if there is none. It also finds hidden
    // rows, which the last part of the test needs.
    const auto rowOf = [&](const char* uid) -> HTREEITEM {
        for (HTREEITEM item = m_tree->GetRootItem(); item; item = m_tree->GetNextSiblingItem(item))
            if (m_tree->GetItemRef(item)->GetDcmSet().GetString(NDcm::CTag(0x0020, 0x000D)) == CString::FromUtf8(uid))
                return item;
        return nullptr;
    };
    // Replaces the item of a row by a copy that differs only in its modality, and sends the pair
    // as a batch of one record. The new item is returned so that the caller can check by pointer
    // where it ended up.
    const auto changed = [&](HTREEITEM row, const wchar_t* value) {
        ref_ptr<IRisBase> copy(new CRRisStudy);
        copy->GetDcmSet().Copy(m_tree->GetItemRef(row)->GetDcmSet());
        copy->GetDcmSet().InsertValue(modality, value);
        CRRisListEvent event(RLE_BATCH);
        event.AddBatch(RLE_ITEM_CHANGED, copy, m_tree->GetItemRef(row));
        EXPECT_TRUE(m_tree->ProcessItems(event));
        return copy;
    };
    // A new sort value: the row moves to its sorted place, selected as before.
    HTREEITEM second = rowOf("1.2.3.2");
    ASSERT_NE(second, nullptr);
    // The active tree records its selection in the controller's shared state.
    m_tree->Activate();
    m_tree->SetItemState(second, TVIS_SELECTED, TVIS_SELECTED);
    m_tree->SaveSelectionState(nullptr, 0);
    ASSERT_EQ(m_ctrl->GetSelection()->second.GetSize(), 1);
    // "AA" sorts before the "MR" of the other studies, so the row must become the first root.
    const ref_ptr<IRisBase> moved = changed(second, L"AA");
    EXPECT_EQ(m_tree->GetItemRef(m_tree->GetRootItem()), moved);
    EXPECT_TRUE(m_tree->IsSelected(m_tree->GetRootItem()));
    // The same sort values: the row stays and loses its loaded children.
    HTREEITEM third = rowOf("1.2.3.3");
    // Gives the row a child first; otherwise the check for lost children below would hold without
    // any work by the tree.
    ASSERT_NE(m_tree->InsertRisItem(third, Item<CRRisSeries>({{NDcm::CTag(0x0020, 0x000E), L"1.2.9"}})), nullptr);
    const ref_ptr<IRisBase> kept = changed(third, L"MR");
    EXPECT_EQ(m_tree->GetItemRef(third), kept);
    EXPECT_EQ(m_tree->GetChildItem(third), nullptr);
    // A value the view's filter refuses: the row stays, hidden.
    ASSERT_TRUE(view->GetFilter(0x00080060, true));
    // The filter has to know MR from an item before MR can be cleared, so it is shown one first.
    view->FilterUpdateItem(m_tree->GetItemRef(third));
    view->FilterClear(0x00080060, NVevavAzo::GetDisplayString(modality, L"MR"));
    HTREEITEM first = rowOf("1.2.3.1");
    changed(first, L"MR");
    EXPECT_EQ(rowOf("1.2.3.1"), first);
    EXPECT_TRUE(m_tree->IsHidden(first));
    // The hidden row still counts as a root, so all three studies are there.
    EXPECT_EQ(Roots(*m_tree).size(), 3u);
}

// An update outside a command is logged once and does not start one. Between CommandStart and
// CommandEnd the same call logs nothing, so the count of the message is still 1 at the end.
TEST_F(CTreeTest, CommandsOnlyUpdateWhileOneRuns) {
    CRCmdState state(1, COstrelTick(0), L"Query", 0, 0);
    m_tree->CommandUpdate(7, &state);
    EXPECT_EQ(m_log->Count({"11445", "CommandUpdate received while not processing a command"}), 1);
    EXPECT_FALSE(m_tree->IsProcessingCommand());
    m_tree->CommandStart(7, &state);
    EXPECT_TRUE(m_tree->IsProcessingCommand());
    EXPECT_EQ(m_tree->GetWaitDlg(), nullptr);
    m_tree->CommandUpdate(7, &state);
    state.SetFinished(true);
    m_tree->CommandEnd(&state);
    EXPECT_FALSE(m_tree->IsProcessingCommand());
    EXPECT_EQ(m_log->Count({"11445"}), 1);
}

// Another thread holds the tree's lock until the test has seen what it waits for.
class CLockHolder {
public:
    // The constructor returns only once the thread has the lock, so whatever follows it in the
    // test is sure to meet a held lock.
    explicit CLockHolder(CUIWLTreeCtrl& tree) : m_thread([this, &tree] {
        CGVestralSingleLock lock(&tree.m_mutex, false);
        lock.Lock(INFINITE_TICK, false);
        m_held = true;
        while (!m_release.load()) std::this_thread::yield();
    }) {
        while (!m_held.load()) std::this_thread::yield();
    }
    // Joining here is required, since destroying a std::thread that is still joinable ends the
    // program.
    ~CLockHolder() { Release(); }
    void Release() {
        m_release = true;
        // The joinable check lets Release be called by hand and then again by the destructor.
        if (m_thread.joinable()) m_thread.join();
    }

private:
    // Both flags must stay declared before the thread. Members are initialised in this order, and
    // the thread reads the flags as soon as it starts.
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

TEST_F(CTreeTest, ALockHeldElsewhereLogsAndLeavesTheTreeAlone) {
    // Short waits for both kinds of access, so that each refused call below gives up quickly.
    m_tree->SetLockWaitForTest(COstrelTick(30), COstrelTick(30));
    const auto before = Roots(*m_tree);
    {
        // The holder lives in its own block: the lock is free again at the closing brace, before
        // the roots are read for the comparison.
        CLockHolder holder(*m_tree);
        // The root row exists, yet without the lock its identifier comes back empty.
        EXPECT_EQ(m_tree->GetItemIdentifier(m_tree->GetRootItem()), CString());
        m_tree->Rebuild(true);
        EXPECT_FALSE(m_tree->IsProcessingCommand());
        EXPECT_FALSE(m_tree->AddRisItem(ref_ptr<IRisBase>(new CRRisStudy), TVI_ROOT, nullptr));
        EXPECT_FALSE(m_tree->RemoveRisItem(ref_ptr<IRisBase>(new CRRisStudy), TVI_ROOT, true));
    }
    EXPECT_EQ(Roots(*m_tree), before);
    EXPECT_EQ(m_log->Count({"10756", "failed to obtain lock in .\\wltreectrl("}), 3);
    EXPECT_EQ(m_log->Count({"11449", "failed to obtain lock"}), 1);
    EXPECT_EQ(m_log->Count({"11450", "failed to obtain lock"}), 1);
}

TEST_F(CTreeTest, ARefusedSingleChangeLogsAndRebuilds) {
    // The item updates give up at once; the rebuild waits for the holder.
    m_tree->SetLockWaitForTest(COstrelTick(120000), COstrelTick(1));
    std::atomic<bool> refused{false};
    std::thread holder([&] {
        CGVestralSingleLock lock(&m_tree->m_mutex, false);
        lock.Lock(INFINITE_TICK, false);
        // Set once the lock is held, so the update below cannot start early and succeed.
        refused = true;
        while (m_log->Count({"11474"}) == 0) std::this_thread::yield();
    });
    while (!refused.load()) std::this_thread::yield();
    // The add fails after its short wait, which logs 11449 and then 11474. The second message
    // makes the holder let go, and the rebuild, still within its long wait, gets the lock and
    // reads 5.5 from the list. 11474 must be logged before the rebuild waits, or the holder and
    // the rebuild would wait for each other.
    m_ctrl->DoUpdate(*Update(L"ADD", L"5.5"));
    holder.join();
    EXPECT_EQ(m_log->Count({"11449", "failed to obtain lock"}), 1);
    EXPECT_EQ(m_log->Count({"11474"}), 1);
    EXPECT_TRUE(m_check->Matches());
    EXPECT_EQ(RootUids().count("5.5"), 1u);
}

} // namespace
