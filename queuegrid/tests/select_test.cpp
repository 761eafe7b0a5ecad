// The worklist tree's selection: the rule that a selected item has no
// selected relative, what each operation records in the selection state the
// list controller shares, the studies of a selection, selecting by UIDs and
// by keys, the failure values while another thread holds the lock, and two
// controls on one controller, of which only the active one records.
#include "treefixture.h"

#include "files_fixture.h"

#include "basecraft/guid.h"
#include "basecraft/locks.h"
#include "orderlink/rispatient.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "platform/ui/input.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace NSelectTest {

using NTest::CTreeTest;
using NTest::Roots;
using Texts = std::vector<std::string>;

constexpr NDcm::CTag kStudyUid(0x0020, 0x000D);
constexpr NDcm::CTag kSeriesUid(0x0020, 0x000E);
constexpr NDcm::CTag kSopInstanceUid(0x0008, 0x0018);
constexpr NDcm::CTag kModality(0x0008, 0x0060);

template <class T>
ref_ptr<IRisBase> Item(NDcm::CTag tag, const wchar_t* uid) {
    ref_ptr<IRisBase> item(new T);
    item->GetDcmSet().InsertValue(tag, uid);
    return item;
}

std::string Id(CUIWLTreeCtrl& tree, HTREEITEM item) {
    return CUIWLTreeCtrl::GetItemIdentifier(tree.GetItemRef(item).get()).ToUtf8();
}

HTREEITEM Find(CUIWLTreeCtrl& tree, const char* identifier) {
    return tree.FindItemByIdentifier(CString::FromUtf8(identifier), TVI_ROOT);
}

// The selected items' identifiers in the platform's selection order.
Texts SelectedIds(CUIWLTreeCtrl& tree) {
    Texts out;
    for (HTREEITEM s = tree.GetFirstSelectedItem(); s; s = tree.GetNextSelectedItem(s)) out.push_back(Id(tree, s));
    return out;
}

Texts ExpandedIds(CUIWLTreeCtrl& tree) {
    Texts out;
    const std::function<void(HTREEITEM)> walk = [&](HTREEITEM parent) {
        for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child)) {
            if (tree.IsExpanded(child)) out.push_back(Id(tree, child));
            walk(child);
        }
    };
    walk(TVI_ROOT);
    std::sort(out.begin(), out.end());
    return out;
}

Texts Sorted(const RG<CString>& list) {
    Texts out;
    for (const CString& text : list) out.push_back(text.ToUtf8());
    std::sort(out.begin(), out.end());
    return out;
}

Texts Sorted(Texts list) {
    std::sort(list.begin(), list.end());
    return list;
}

// The identifiers of RIS items as a list gives them.
Texts Ids(const RGR<IRisBase>& items) {
    Texts out;
    for (const ref_ptr<IRisBase>& item : items) out.push_back(CUIWLTreeCtrl::GetItemIdentifier(item.get()).ToUtf8());
    return out;
}

// Another thread holds the tree's lock for the holder's life.
class CLockHolder {
public:
    explicit CLockHolder(CUIWLTreeCtrl& tree)
        : m_thread([this, &tree] {
              CGVestralSingleLock lock(&tree.m_mutex, false);
              lock.Lock(INFINITE_TICK, false);
              m_held = true;
              while (!m_release.load()) std::this_thread::yield();
          }) {
        while (!m_held.load()) std::this_thread::yield();
    }
    ~CLockHolder() {
        m_release = true;
        m_thread.join();
    }
    CLockHolder(const CLockHolder&) = delete;
    CLockHolder& operator=(const CLockHolder&) = delete;

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

// The three studies 1.2.3.1 .. 1.2.3.3 of the scripted list; the first gets
// two series with an image each and the third one series, inserted as
// loaded children.
class TreeSelection : public CTreeTest {
protected:
    void SetUp() override {
        CTreeTest::SetUp();
        ASSERT_EQ(Roots(*m_tree).size(), 3u);
        const HTREEITEM study = Find(*m_tree, "1.2.3.1");
        ASSERT_NE(study, nullptr);
        for (const wchar_t* series : {L"1.2.3.1.1", L"1.2.3.1.2"}) {
            const HTREEITEM item = m_tree->InsertRisItem(study, Item<CRRisSeries>(kSeriesUid, series));
            ASSERT_NE(item, nullptr);
            const CString image = CString(series) + L".1";
            ASSERT_NE(m_tree->InsertRisItem(item, Item<CRRisImage>(kSopInstanceUid, image.GetString())), nullptr);
        }
        ASSERT_NE(m_tree->InsertRisItem(Find(*m_tree, "1.2.3.3"), Item<CRRisSeries>(kSeriesUid, L"1.2.3.3.1")),
                  nullptr);
    }
    HTREEITEM At(const char* identifier) { return Find(*m_tree, identifier); }
    void Mark(const std::vector<const char*>& identifiers) {
        m_tree->ClearSelection();
        for (const char* id : identifiers) m_tree->SetItemState(At(id), TVIS_SELECTED, TVIS_SELECTED);
    }
    CRRisSelection& Shared() { return *m_ctrl->GetSelection(); }
    int ListEvents() { return m_events.Count(RLE_SELECTION_CHANGED); }
};

TEST_F(TreeSelection, EachOperationRecordsWhatItChangedAndAnnouncesOnlyRealChanges) {
    m_tree->Activate();
    const struct {
        const char* name;
        std::function<bool()> act;
        Texts expanded, selected;
        const char* anchor;
        int listEvents;
    } steps[] = {
        // Expanding is kept quietly; the next announced change carries it.
        {"expand",
         [&] { return m_tree->Expand(At("1.2.3.1"), TVE_EXPAND) && m_tree->Expand(At("1.2.3.3"), TVE_EXPAND); },
         {"1.2.3.1", "1.2.3.3"},
         {},
         "",
         0},
        {"click a study",
         [&] { return m_tree->SelectItem(At("1.2.3.2")) != FALSE; },
         {"1.2.3.1", "1.2.3.3"},
         {"1.2.3.2"},
         "1.2.3.2",
         1},
        {"collapse",
         [&] { return m_tree->Expand(At("1.2.3.3"), TVE_COLLAPSE) != FALSE; },
         {"1.2.3.1"},
         {"1.2.3.2"},
         "1.2.3.2",
         1},
        // The anchor gives way to the active item.
        {"active item",
         [&] { return m_tree->SetActiveItem(m_tree->GetItemRef(At("1.2.3.1.2.1")).get()); },
         {"1.2.3.1", "1.2.3.1.2"},
         {"1.2.3.1.2.1"},
         "1.2.3.1.2.1",
         1},
        {"active item again",
         [&] { return m_tree->SetActiveItem(m_tree->GetItemRef(At("1.2.3.1.2.1")).get()); },
         {"1.2.3.1", "1.2.3.1.2"},
         {"1.2.3.1.2.1"},
         "1.2.3.1.2.1",
         1},
        {"an unknown active item",
         [&] { return !m_tree->SetActiveItem(Item<CRRisStudy>(kStudyUid, L"7.7").get()); },
         {"1.2.3.1", "1.2.3.1.2"},
         {"1.2.3.1.2.1"},
         "1.2.3.1.2.1",
         0},
        // Every root alone, and nothing below them; one announcement per root.
        {"select all", [&] { return m_grid->SelectAll(); }, {}, {"1.2.3.1", "1.2.3.2", "1.2.3.3"}, "", 3},
        {"unselect all", [&] { return m_grid->UnselectAll(); }, {}, {}, "", 3},
        // The caret stayed on the image.
        {"select the caret", [&] { return m_grid->Select(); }, {}, {"1.2.3.1.2.1"}, "", 1},
        {"select the selected caret", [&] { return m_grid->Select(); }, {}, {"1.2.3.1.2.1"}, "", 0},
        {"click and expand",
         [&] { return m_tree->SelectItem(At("1.2.3.3")) && m_tree->Expand(At("1.2.3.3"), TVE_EXPAND); },
         {"1.2.3.1", "1.2.3.1.2", "1.2.3.3"},
         {"1.2.3.3"},
         "1.2.3.3",
         1},
        // Unselecting the caret forgets the expansion too.
        {"unselect", [&] { return m_grid->Unselect(); }, {}, {}, "", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = ListEvents();
        EXPECT_TRUE(s.act());
        EXPECT_EQ(Sorted(Shared().first), s.expanded);
        EXPECT_EQ(Sorted(Shared().second), s.selected);
        EXPECT_EQ(Sorted(SelectedIds(*m_tree)), s.selected);
        EXPECT_EQ(Shared().text.ToUtf8(), s.anchor);
        EXPECT_EQ(ListEvents() - before, s.listEvents);
    }
    // The tree still shows what it recorded last, but for the expansion it forgot.
    EXPECT_EQ(SelectedIds(*m_tree), Texts{});
    EXPECT_EQ(ExpandedIds(*m_tree), (Texts{"1.2.3.1", "1.2.3.1.2", "1.2.3.3"}));
}

TEST_F(TreeSelection, TheStudiesOfASelectionEachOnceInSelectionOrder) {
    const struct {
        std::vector<const char*> selected;
        Texts studies;
    } cases[] = {
        {{"1.2.3.1.2.1"}, {"1.2.3.1"}},
        // Two series of one study give it once.
        {{"1.2.3.1.1", "1.2.3.1.2.1"}, {"1.2.3.1"}},
        {{"1.2.3.3", "1.2.3.1.1.1", "1.2.3.2"}, {"1.2.3.3", "1.2.3.1", "1.2.3.2"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Mark(c.selected);
        RGR<IRisBase> studies;
        EXPECT_EQ(m_tree->GetStudySelection(&studies), !c.studies.empty());
        EXPECT_EQ(Ids(studies), c.studies) << ::testing::PrintToString(c.selected);
    }
    // A patient's studies load as on expansion: the patient (a root beside
    // the studies here) shows no children before.
    ref_ptr<CRRisPatient> patient(new CRRisPatient);
    patient->GetDcmSet().InsertValue(NDcm::CTag(0x0010, 0x0020), L"P9");
    for (const wchar_t* uid : {L"9.1", L"9.2"})
        patient->StudyAdd(ref_ptr<IRisStudy>(dynamic_cast<IRisStudy*>(Item<CRRisStudy>(kStudyUid, uid).get())));
    const HTREEITEM root = m_tree->InsertRisItem(TVI_ROOT, ref_ptr<IRisBase>(patient.get()));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(m_tree->GetChildItem(root), nullptr);
    const struct {
        std::vector<const char*> selected;
        Texts studies;
    } patients[] = {
        {{"P9", "1.2.3.2"}, {"9.1", "9.2", "1.2.3.2"}},
        // Its studies are in the tree now; one selected beside it is listed once.
        {{"9.2", "P9"}, {"9.2", "9.1"}},
    };
    for (const auto& c : patients) {
        Mark(c.selected);
        RGR<IRisBase> studies;
        EXPECT_TRUE(m_tree->GetStudySelection(&studies));
        EXPECT_EQ(Ids(studies), c.studies) << ::testing::PrintToString(c.selected);
    }
    EXPECT_FALSE(m_tree->IsExpanded(root));
    // A study already in the list is not appended again.
    Mark({"1.2.3.1.1", "1.2.3.2"});
    RGR<IRisBase> studies;
    studies.Add(m_tree->GetItemRef(At("1.2.3.2")).get());
    EXPECT_TRUE(m_tree->GetStudySelection(&studies));
    EXPECT_EQ(Ids(studies), (Texts{"1.2.3.2", "1.2.3.1"}));
}

TEST_F(TreeSelection, SelectingByUidsExpandsTheWayAndSelectsOnlyTheImage) {
    m_tree->Activate();
    const struct {
        const wchar_t *study, *series, *image;
        Texts expanded, selected;
    } cases[] = {
        {L"1.2.3.1", L"1.2.3.1.2", L"1.2.3.1.2.1", {"1.2.3.1", "1.2.3.1.2"}, {"1.2.3.1.2.1"}},
        // A series the study does not have: the study opens, nothing is selected.
        {L"1.2.3.1", L"9.9", L"1.2.3.1.2.1", {"1.2.3.1"}, {}},
        {L"1.2.3.1", L"1.2.3.1.1", L"9.9", {"1.2.3.1", "1.2.3.1.1"}, {}},
        {L"9.9", L"1.2.3.1.1", L"1.2.3.1.1.1", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.series).ToUtf8() + " " + CString(c.image).ToUtf8());
        const std::function<void(HTREEITEM)> collapse = [&](HTREEITEM parent) {
            for (HTREEITEM child = m_tree->GetChildItem(parent); child; child = m_tree->GetNextSiblingItem(child)) {
                collapse(child);
                m_tree->Expand(child, TVE_COLLAPSE);
            }
        };
        collapse(TVI_ROOT);
        Mark({"1.2.3.2", "1.2.3.3"});
        m_tree->SaveSelectionState(nullptr, 0);
        m_tree->SetSelection(CGUID(c.study), CGUID(c.series), CGUID(c.image));
        EXPECT_EQ(ExpandedIds(*m_tree), c.expanded);
        EXPECT_EQ(SelectedIds(*m_tree), c.selected);
        // What the tree shows is what a rebuild brings back.
        EXPECT_EQ(Sorted(Shared().second), c.selected);
    }
}

TEST_F(TreeSelection, SelectingByKeysTakesTheVisibleRootsWhoseValuesAllMatchIgnoringCase) {
    m_tree->Activate();
    m_ctrl->DoUpdate(*Update(L"ADD", L"5.7"));
    ASSERT_EQ(Roots(*m_tree).size(), 4u);
    using Keys = std::vector<std::pair<NDcm::CTag, const wchar_t*>>;
    const auto select = [&](const Keys& values) {
        NDcm::CSet keys;
        for (const auto& [tag, value] : values) keys.InsertValue(tag, value);
        m_tree->SetSelection(keys);
    };
    const struct {
        const char* name;
        Keys keys;
        Texts selected;
    } cases[] = {
        {"case", {{kModality, L"ct"}}, {"5.7"}},
        {"all keys", {{kModality, L"MR"}, {kStudyUid, L"1.2.3.2"}}, {"1.2.3.2"}},
        {"one key differs", {{kModality, L"CT"}, {kStudyUid, L"1.2.3.2"}}, {}},
        {"a value no item has", {{NDcm::CTag(0x0008, 0x0050), L""}}, {}},
        {"no keys", {}, {"1.2.3.1", "1.2.3.2", "1.2.3.3", "5.7"}},
    };
    for (const auto& c : cases) {
        Mark({"1.2.3.1.1"});
        select(c.keys);
        EXPECT_EQ(Sorted(SelectedIds(*m_tree)), c.selected) << c.name;
        EXPECT_EQ(Sorted(Shared().second), c.selected) << c.name;
    }
    // A hidden root never matches.
    m_tree->HideItem(At("5.7"));
    select({{kModality, L"CT"}});
    EXPECT_EQ(SelectedIds(*m_tree), Texts{});
    EXPECT_EQ(Sorted(Shared().second), Texts{});
}

TEST_F(TreeSelection, NeighboursAmongVisibleSiblingsAndAmongSelectedItems) {
    const std::vector<IRisBase*> roots = Roots(*m_tree);
    const auto id = [](IRisBase* r) { return CUIWLTreeCtrl::GetItemIdentifier(r).ToUtf8(); };
    Mark({id(roots[2]).c_str(), "1.2.3.1.2", id(roots[0]).c_str()});
    const struct {
        const char* name;
        std::function<bool(ref_ptr<IRisBase>*)> ask;
        std::string answer; // empty: none
    } cases[] = {
        {"next root", [&](auto* out) { return m_tree->GetItem(out, roots[0], true); }, id(roots[1])},
        {"previous root", [&](auto* out) { return m_tree->GetItem(out, roots[1], false); }, id(roots[0])},
        {"before the first", [&](auto* out) { return m_tree->GetItem(out, roots[0], false); }, ""},
        {"next series",
         [&](auto* out) { return m_tree->GetItem(out, m_tree->GetItemRef(At("1.2.3.1.1")).get(), true); }, "1.2.3.1.2"},
        {"next selected", [&](auto* out) { return m_tree->GetSelectedItem(out, roots[2], true); }, "1.2.3.1.2"},
        {"previous selected", [&](auto* out) { return m_tree->GetSelectedItem(out, roots[0], false); }, "1.2.3.1.2"},
        {"after the last selected", [&](auto* out) { return m_tree->GetSelectedItem(out, roots[0], true); }, ""},
        {"from an unselected item", [&](auto* out) { return m_tree->GetSelectedItem(out, roots[1], true); }, ""},
        {"an unknown item",
         [&](auto* out) { return m_tree->GetItem(out, Item<CRRisStudy>(kStudyUid, L"7.7").get(), true); }, ""},
    };
    for (const auto& c : cases) {
        ref_ptr<IRisBase> out(roots[1]);
        EXPECT_EQ(c.ask(&out), !c.answer.empty()) << c.name;
        EXPECT_EQ(out ? CUIWLTreeCtrl::GetItemIdentifier(out.get()).ToUtf8() : std::string(), c.answer) << c.name;
    }
}

TEST_F(TreeSelection, WhileAnotherThreadHoldsTheLockTheOperationsGiveTheirFailureValues) {
    m_tree->SetLockWaitForTest(COstrelTick(30), COstrelTick(30));
    m_tree->Activate();
    const std::vector<IRisBase*> roots = Roots(*m_tree);
    const auto id = [](IRisBase* r) { return CUIWLTreeCtrl::GetItemIdentifier(r).ToUtf8(); };
    Mark({id(roots.front()).c_str(), id(roots.back()).c_str()});
    m_tree->SaveSelectionState(nullptr, 0);
    const struct {
        const char* name;
        std::function<int()> ask;
        int free, held;
    } cases[] = {
        {"count", [&] { return m_grid->GetSelectionCount(); }, 2, -1},
        {"first", [&] { return int(m_grid->IsFirstSelected()); }, 1, 0},
        {"last", [&] { return int(m_grid->IsLastSelected()); }, 1, 0},
        {"several", [&] { return int(m_grid->IsMultipleSelection()); }, 1, 0},
        {"items",
         [&] {
             RGR<IRisBase> items;
             return int(m_grid->GetSelection(&items)) * items.GetSize();
         },
         2, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ask(), c.free) << c.name;
    {
        CLockHolder holder(*m_tree);
        for (const auto& c : cases) EXPECT_EQ(c.ask(), c.held) << c.name;
        EXPECT_FALSE(m_tree->SelectAll());
        EXPECT_FALSE(m_tree->UnselectAll());
        EXPECT_FALSE(m_tree->Unselect());
    }
    // Nothing changed meanwhile.
    for (const auto& c : cases) EXPECT_EQ(c.ask(), c.free) << c.name;
    EXPECT_EQ(Sorted(Shared().second), Sorted(Texts{id(roots.front()), id(roots.back())}));
    EXPECT_GE(m_log->Count({"10756", "failed to obtain lock in .\\wltreectrl("}), 8);
}

// How often a control said that its tree became the active one.
class CActivations : public TIObserver<CUIWLEvent> {
public:
    void OnNotify(const CUIWLEvent& event) override { count += event.m_kind == CUIWLEvent::activated; }
    int count = 0;
};

// Controls in a window (Qt's offscreen platform) that receive their
// controller's events themselves.
class TreeSelectionWindowed : public CTreeTest {
protected:
    bool Windowed() const override { return true; }
    void SetUp() override {
        CTreeTest::SetUp();
        ASSERT_TRUE(PumpAll([&] { return Roots(*m_tree).size() == 3; }));
        // Loaded series: expanding a study queries nothing.
        for (const char* uid : {"1.2.3.1", "1.2.3.3"}) {
            auto* study = dynamic_cast<IRisStudy*>(m_tree->GetItemRef(Find(*m_tree, uid)).get());
            ASSERT_NE(study, nullptr);
            const CString series = CString::FromUtf8(uid) + L".1";
            study->SeriesAdd(ref_ptr<IRisSeries>(
                dynamic_cast<IRisSeries*>(Item<CRRisSeries>(kSeriesUid, series.GetString()).get())));
        }
    }
    static void Activate(CUIWLTreeCtrl& tree) { tree.SendMessage(WM_ACTIVATE, 1, 0); }
    void Click(HTREEITEM item, WPARAM keys) {
        CRect row;
        ASSERT_TRUE(m_tree->GetItemRect(item, &row, TRUE));
        const LPARAM at = MAKELPARAM(static_cast<WORD>(row.left + 20), static_cast<WORD>(row.CenterPoint().y));
        m_tree->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        m_tree->SendMessage(WM_LBUTTONUP, keys, at);
    }
    CRRisSelection& Shared() { return *m_ctrl->GetSelection(); }
};

TEST_F(TreeSelectionWindowed, ASelectedItemKeepsNoSelectedAncestorOrDescendant) {
    const HTREEITEM study = Find(*m_tree, "1.2.3.1");
    ASSERT_NE(m_tree->InsertRisItem(study, Item<CRRisSeries>(kSeriesUid, L"1.2.3.1.9")), nullptr);
    ASSERT_TRUE(m_tree->Expand(study, TVE_EXPAND));
    Activate(*m_tree);
    ASSERT_TRUE(m_tree->IsActiveTree());
    const struct {
        const char* item;
        WPARAM keys;
        Texts selected;
    } clicks[] = {
        {"1.2.3.1", 0, {"1.2.3.1"}},
        // Ctrl on a series of the selected study leaves only the series.
        {"1.2.3.1.9", MK_CONTROL, {"1.2.3.1.9"}},
        {"1.2.3.2", MK_CONTROL, {"1.2.3.1.9", "1.2.3.2"}},
        // The study in turn pushes its series out.
        {"1.2.3.1", MK_CONTROL, {"1.2.3.1", "1.2.3.2"}},
        {"1.2.3.1", MK_CONTROL, {"1.2.3.2"}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(std::string(c.item) + (c.keys ? " with Ctrl" : ""));
        Click(Find(*m_tree, c.item), c.keys);
        EXPECT_EQ(Sorted(SelectedIds(*m_tree)), c.selected);
        EXPECT_EQ(Sorted(Shared().second), c.selected);
    }
}

TEST_F(TreeSelectionWindowed, TwoControlsOnOneControllerShowWhatTheActiveOneRecorded) {
    auto second = std::make_unique<CUIQueueGrid>();
    ASSERT_TRUE(second->Create(0, &m_parent, nullptr));
    const CRect place(0, 0, 800, 600);
    second->MoveWindow(&place);
    second->SetListCtrl(m_ctrl.get());
    CUIWLTreeCtrl& other = *second->GetTree();
    ASSERT_TRUE(PumpAll([&] { return Roots(other).size() == 3; }));
    const auto shows = [](CUIWLTreeCtrl& tree, const Texts& expanded, const Texts& selected) {
        EXPECT_EQ(ExpandedIds(tree), expanded);
        EXPECT_EQ(Sorted(SelectedIds(tree)), selected);
    };

    CActivations firstActivations, secondActivations;
    m_grid->AttachObserver(&firstActivations);
    second->AttachObserver(&secondActivations);
    Activate(*m_tree);
    Activate(*m_tree);
    ASSERT_TRUE(m_tree->IsActiveTree());
    EXPECT_EQ(firstActivations.count, 1);
    // The series comes from the study's RIS item, as the other control's will.
    ASSERT_TRUE(m_tree->Expand(Find(*m_tree, "1.2.3.1"), TVE_EXPAND));
    ASSERT_TRUE(m_tree->SelectItem(Find(*m_tree, "1.2.3.1.1")));
    {
        SCOPED_TRACE("the other control follows the announcement");
        shows(other, {"1.2.3.1"}, {"1.2.3.1.1"});
    }
    other.Rebuild(true);
    {
        SCOPED_TRACE("and shows the same after its rebuild");
        shows(other, {"1.2.3.1"}, {"1.2.3.1.1"});
    }

    // The inactive control changes only itself.
    ASSERT_TRUE(other.SelectItem(Find(other, "1.2.3.3")));
    ASSERT_TRUE(other.Expand(Find(other, "1.2.3.3"), TVE_EXPAND));
    EXPECT_EQ(Sorted(Shared().first), Texts{"1.2.3.1"});
    EXPECT_EQ(Sorted(Shared().second), Texts{"1.2.3.1.1"});
    {
        SCOPED_TRACE("the active control is untouched");
        shows(*m_tree, {"1.2.3.1"}, {"1.2.3.1.1"});
    }
    other.Rebuild(true);
    {
        SCOPED_TRACE("the inactive control's rebuild brings back the recorded state");
        shows(other, {"1.2.3.1"}, {"1.2.3.1.1"});
    }

    // Activating the other control turns the roles round.
    Activate(other);
    EXPECT_TRUE(other.IsActiveTree());
    EXPECT_FALSE(m_tree->IsActiveTree());
    EXPECT_EQ(firstActivations.count, 1);
    EXPECT_EQ(secondActivations.count, 1);
    ASSERT_TRUE(other.SelectItem(Find(other, "1.2.3.3")));
    ASSERT_TRUE(m_tree->SelectItem(Find(*m_tree, "1.2.3.1")));
    m_tree->Rebuild(true);
    {
        SCOPED_TRACE("the first control after its rebuild");
        shows(*m_tree, {"1.2.3.1"}, {"1.2.3.3"});
    }
    m_grid->DetachObserver(&firstActivations);
    second->DetachObserver(&secondActivations);
    second.reset();
}

// Lists of the scripted RIS plug-in whose items and children come from
// pydicom's CT_small and MR_small (a second series and a second image of
// the MR study among them).
class TreeSelectionOverFiles : public NTest::CQueueGridFilesTest {};

TEST_F(TreeSelectionOverFiles, TheStudiesOfPatientsWorkListItemsAndImages) {
    const std::string series2 = FileValue("mr-series2.dcm", kSeriesUid);
    const struct {
        const char* what;
        const wchar_t* list;
        std::vector<std::vector<std::string>> selected;
        Texts studies;
    } cases[] = {
        {"a patient's studies are queried", NTest::kPatientListUid, {{"123DOE^JOHN"}}, {kMrStudy}},
        {"a work-list item's patient and studies are queried", NTest::kWorkListUid, {{kMrStudy}}, {kMrStudy}},
        {"two images of one study",
         NTest::kStudyListUid,
         {{kMrStudy, FileValue("mr.dcm", kSeriesUid), FileValue("mr.dcm", kSopInstanceUid)},
          {kMrStudy, FileValue("mr.dcm", kSeriesUid), FileValue("mr-image2.dcm", kSopInstanceUid)}},
         {kMrStudy}},
        {"a study and a series of another",
         NTest::kStudyListUid,
         {{kCtStudy}, {kMrStudy, series2}},
         {kCtStudy, kMrStudy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CUIWLTreeCtrl* tree = ShowTree(c.list);
        ASSERT_NE(tree, nullptr);
        std::vector<HTREEITEM> items;
        for (const auto& path : c.selected) {
            items.push_back(Reach(tree, path));
            ASSERT_NE(items.back(), nullptr);
        }
        for (HTREEITEM item : items) tree->SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
        RGR<IRisBase> studies;
        EXPECT_TRUE(tree->GetStudySelection(&studies));
        Texts ids;
        for (const ref_ptr<IRisBase>& study : studies) ids.push_back(study->GetDcmSet().GetString(kStudyUid).ToUtf8());
        EXPECT_EQ(ids, c.studies);
    }
}

TEST_F(TreeSelectionOverFiles, SelectingByUidsLoadsTheWayDownAndAnUnknownSeriesSelectsNothing) {
    const std::string series1 = FileValue("mr.dcm", kSeriesUid), image2 = FileValue("mr-image2.dcm", kSopInstanceUid);
    const struct {
        std::string series, image;
        bool seriesOpen;
        Texts selected;
    } cases[] = {
        {series1, image2, true, {image2}},
        {"9.9", image2, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        CUIWLTreeCtrl* tree = ShowTree(NTest::kStudyListUid);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->SelectItem(Reach(tree, {kCtStudy})));
        tree->SetSelection(CGUID(CString::FromUtf8(kMrStudy)), CGUID(CString::FromUtf8(c.series)),
                           CGUID(CString::FromUtf8(c.image)));
        const HTREEITEM study = Reach(tree, {kMrStudy});
        EXPECT_TRUE(tree->IsExpanded(study));
        // The study's two series came from the plug-in.
        EXPECT_EQ(ExpandedIds(*tree), c.seriesOpen ? Sorted(Texts{kMrStudy, series1}) : Texts{kMrStudy});
        EXPECT_EQ(SelectedIds(*tree), c.selected);
        int series = 0;
        for (HTREEITEM child = tree->GetChildItem(study); child; child = tree->GetNextSiblingItem(child))
            series += tree->GetItemRef(child)->GetItemType() == RIS_ITEM_SERIES;
        EXPECT_EQ(series, 2);
    }
}

} // namespace NSelectTest
