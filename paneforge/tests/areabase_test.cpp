// The area tree over test nodes: activation keeps one active path from the
// root, hooks run root-first, and the tree answers viewport questions.
#include "paneforge/viewing/areabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by all nodes, in the order things happen. SetUp empties it, and tests clear it again just
// before a step so that it holds that step alone.
std::vector<std::string> g_trail;

// A node that records its hooks and destruction. A leaf stands in for a
// viewport: its answers are its own address, never dereferenced.
class CNode : public CUIAreaBase {
public:
    CNode(std::string name, bool leaf = false) : m_name(std::move(name)), m_leaf(leaf) {}
    // This body runs before the base class's destructor, so a node deleted with its children still
    // attached records its own name before theirs.
    ~CNode() override { g_trail.push_back("~" + m_name); }

    CNode* Add(CNode* child) {
        AddUntypedAreaChild(child);
        return child;
    }
    // The cast holds because the tests put only CNode objects into the tree.
    CNode* Child(int i) const { return static_cast<CNode*>(GetUntypedAreaChild(i)); }
    CUIAreaBase* Parent() const { return GetUntypedAreaParent(); }
    std::unique_ptr<CUIAreaBase> Replace(int i, CNode* child) { return SetUntypedAreaChild(i, child); }
    void DestroyChildren() { DestroyAreaChildren(); }

    CUIViewport* Self() const { return reinterpret_cast<CUIViewport*>(const_cast<CNode*>(this)); }
    CUIViewport* GetActiveViewport() const override {
        if (!m_leaf) return CUIAreaBase::GetActiveViewport();
        return IsActive() ? Self() : nullptr;
    }
    void GetViewports(RG<CUIViewport*>* out, bool selectedOnly) override {
        if (!m_leaf) return CUIAreaBase::GetViewports(out, selectedOnly);
        if (!selectedOnly || selected) out->Add(Self());
    }
    bool SelectFirstViewport() override {
        if (!m_leaf) return CUIAreaBase::SelectFirstViewport();
        // A leaf selects itself by becoming active, which also activates its ancestors.
        Activate(true);
        return true;
    }

    // Set by hand in a test and read only by GetViewports; activation does not change it.
    bool selected = false;

protected:
    // On and off are recorded here, the notification apart from them, so a trail shows that it
    // follows "on" and that "off" has none.
    void OnActivate(bool active) override { g_trail.push_back(m_name + (active ? ":on" : ":off")); }
    void SendActivationNotification() override { g_trail.push_back(m_name + ":notify"); }

private:
    std::string m_name;
    bool m_leaf;
};

// desk / area / sub0 (s0 (v0 v1), s1 (v2)) sub1 (s2 (v3))
class AreaTree : public ::testing::Test {
protected:
    void SetUp() override {
        g_trail.clear();
        area = desk.Add(new CNode("area"));
        sub0 = area->Add(new CNode("sub0"));
        sub1 = area->Add(new CNode("sub1"));
        s0 = sub0->Add(new CNode("s0"));
        s1 = sub0->Add(new CNode("s1"));
        s2 = sub1->Add(new CNode("s2"));
        v0 = s0->Add(new CNode("v0", true));
        v1 = s0->Add(new CNode("v1", true));
        v2 = s1->Add(new CNode("v2", true));
        v3 = s2->Add(new CNode("v3", true));
    }
    // The names of the active nodes, root first.
    std::vector<std::string> ActivePath() const {
        std::vector<std::string> path;
        // Both arrays must keep the same order and length (11). They go level by level, so the
        // active path comes out root first.
        const CNode* all[] = {&desk, area, sub0, sub1, s0, s1, s2, v0, v1, v2, v3};
        const char* names[] = {"desk", "area", "sub0", "sub1", "s0", "s1", "s2", "v0", "v1", "v2", "v3"};
        for (int i = 0; i < 11; ++i)
            if (all[i]->IsActive()) path.push_back(names[i]);
        return path;
    }

    CNode desk{"desk"};
    CNode *area, *sub0, *sub1, *s0, *s1, *s2, *v0, *v1, *v2, *v3;
};

using Trail = std::vector<std::string>;

TEST_F(AreaTree, ActivatingAViewportActivatesItsAncestorsFirstAndDeactivatesTheOldBranch) {
    v0->Activate(true);
    // Five nodes from desk to v0, each with its hook and then its notification, make ten entries.
    EXPECT_EQ(g_trail, (Trail{"desk:on", "desk:notify", "area:on", "area:notify", "sub0:on", "sub0:notify", "s0:on",
                              "s0:notify", "v0:on", "v0:notify"}));
    EXPECT_EQ(ActivePath(), (Trail{"desk", "area", "sub0", "s0", "v0"}));
    EXPECT_EQ(desk.GetActiveViewport(), v0->Self());

    struct Case {
        CNode* viewport;
        Trail trail;
        Trail path;
    } cases[] = {
        // Same series area: only the sibling viewport goes.
        {v1, {"v0:off", "v1:on", "v1:notify"}, {"desk", "area", "sub0", "s0", "v1"}},
        // Another series area of the same sub-area.
        {v2, {"v1:off", "s0:off", "s1:on", "s1:notify", "v2:on", "v2:notify"}, {"desk", "area", "sub0", "s1", "v2"}},
        // Another sub-area: the whole old branch below the viewing area goes first, deepest first.
        {v3,
         {"v2:off", "s1:off", "sub0:off", "sub1:on", "sub1:notify", "s2:on", "s2:notify", "v3:on", "v3:notify"},
         {"desk", "area", "sub1", "s2", "v3"}},
        // Already active: no hook, no notification.
        {v3, {}, {"desk", "area", "sub1", "s2", "v3"}},
    };
    // The cases run in order on one tree, each starting from the path the last one left: v1 starts
    // with v0 active, v2 with v1. Reordering them changes the expected trails.
    for (const Case& c : cases) {
        g_trail.clear();
        c.viewport->Activate(true);
        EXPECT_EQ(g_trail, c.trail);
        EXPECT_EQ(ActivePath(), c.path);
        EXPECT_EQ(desk.GetActiveViewport(), c.viewport->Self());
    }
}

TEST_F(AreaTree, DeactivatingANodeDeactivatesItsBranchFirstAndAnInactiveNodeHasNoActiveViewport) {
    v2->Activate(true);
    g_trail.clear();
    sub0->Activate(false);
    // Deepest first and without notifications. The path now ends at area, so the desk is active
    // but has no active viewport.
    EXPECT_EQ(g_trail, (Trail{"v2:off", "s1:off", "sub0:off"}));
    EXPECT_EQ(ActivePath(), (Trail{"desk", "area"}));
    EXPECT_EQ(desk.GetActiveViewport(), nullptr);

    // A branch still flagged active, hung below an inactive node, does not count.
    v3->Activate(true);
    CNode holder("holder");
    // Replace hands back s2 as an owning pointer, and release passes it on to holder, so it keeps
    // a single owner. The move leaves the active flags of s2 and v3 set.
    holder.Add(static_cast<CNode*>(sub1->Replace(0, new CNode("fresh")).release()));
    EXPECT_TRUE(s2->IsActive());
    EXPECT_EQ(s2->GetActiveViewport(), v3->Self());
    EXPECT_FALSE(holder.IsActive());
    // The inactive holder answers null although the branch below it still names v3.
    EXPECT_EQ(holder.GetActiveViewport(), nullptr);
}

TEST_F(AreaTree, ViewportsAreCollectedInDisplayOrderAndTheFirstOneIsSelected) {
    // Only the flags are set, with no activation, so the collected viewports depend on selection
    // and not on the active path.
    v1->selected = true;
    v3->selected = true;
    struct Case {
        CUIAreaBase* from;
        bool selectedOnly;
        std::vector<CUIViewport*> expected;
    } cases[] = {
        {&desk, false, {v0->Self(), v1->Self(), v2->Self(), v3->Self()}},
        {&desk, true, {v1->Self(), v3->Self()}},
        {sub0, false, {v0->Self(), v1->Self(), v2->Self()}},
        {s2, true, {v3->Self()}},
    };
    for (const Case& c : cases) {
        CUIViewportIterator it(c.from, c.selectedOnly);
        // An assertion that ends the test, so the loop below cannot read past the expected list.
        ASSERT_EQ(it.GetCount(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < it.GetCount(); ++i) EXPECT_EQ(it.GetAt(i), c.expected[static_cast<std::size_t>(i)]);
        // Valid positions run from 0 to the count less one: with four viewports, -1 and 4 are both
        // refused.
        EXPECT_FALSE(it.IsValid(-1));
        EXPECT_FALSE(it.IsValid(it.GetCount()));
    }

    // The request goes down through s2 to v3, whose activation turns on the path from the desk.
    EXPECT_TRUE(sub1->SelectFirstViewport());
    EXPECT_EQ(ActivePath(), (Trail{"desk", "area", "sub1", "s2", "v3"}));
    CNode empty("empty");
    EXPECT_FALSE(empty.SelectFirstViewport());
    // No node here supplies a viewing manager or a scope, so a lone root and a leaf four levels
    // down both give the empty answers.
    EXPECT_EQ(empty.GetViewingMgr(), nullptr);
    EXPECT_EQ(v3->GetViewingMgr(), nullptr);
    EXPECT_EQ(v3->GetScope(), SCOPE_NOT_GIVEN);
}

TEST_F(AreaTree, AReplacedChildComesBackWithItsOldParentAndDestroyedChildrenGoLastFirstDeepestFirst) {
    auto* fresh = new CNode("fresh");
    // The new child takes the same slot, so the count stays 1. The old one comes back owned by the
    // caller and still names sub1 as its parent.
    std::unique_ptr<CUIAreaBase> old = sub1->Replace(0, fresh);
    EXPECT_EQ(old.get(), s2);
    EXPECT_EQ(s2->Parent(), sub1);
    EXPECT_EQ(fresh->Parent(), sub1);
    EXPECT_EQ(sub1->Child(0), fresh);
    EXPECT_EQ(sub1->GetAreaChildCount(), 1);
    old.reset();
    // Deleting s2 directly records it before its child v3.
    EXPECT_EQ(g_trail, (Trail{"~s2", "~v3"}));

    g_trail.clear();
    sub0->DestroyChildren();
    // Here each node's children go before the node itself, and siblings go from last to first: s1
    // with v2, then s0 with v1 before v0.
    EXPECT_EQ(g_trail, (Trail{"~v2", "~s1", "~v1", "~v0", "~s0"}));
    EXPECT_EQ(sub0->GetAreaChildCount(), 0);
}

} // namespace
