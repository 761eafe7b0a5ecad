// The multi-column tree without a toolkit: the visible-row index under
// expansion, hiding and deletion; sorted and batch insertion; the keys,
// clicks and ranges of a multiple-selection tree; expansion through the hook.
#include "platform/ui/input.h"
#include "platform/ui/treectrl.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Holds keys down for the tree's key-state questions.
class CHeldKeys {
public:
    // The query reads this set at each question, so a test changes the held keys by assigning to
    // it.
    std::set<int> held;
    CHeldKeys() {
        // The lambda keeps a pointer to this object, so the query must not outlive it; the
        // destructor puts the old one back.
        m_old = NUi::SetKeyStateQuery([this](int vk) { return held.count(vk) > 0; });
    }
    // This also runs when a failed ASSERT leaves the test early, so held keys do not leak into the
    // next test.
    ~CHeldKeys() { NUi::SetKeyStateQuery(std::move(m_old)); }

private:
    NUi::KeyStateQuery m_old;
};

class CTestTree : public SECTreeCtrl {
public:
    // Texts in the order the tree reports them, which lets a test check that children come before
    // their parent.
    std::vector<std::wstring> deleted;
    std::vector<std::wstring> expanding;
    bool refuse = false;
    int compares = 0;

    BOOL NotifyItemExpanding(HTREEITEM item, UINT action) override {
        // The call is recorded before refuse is looked at, so a refused attempt also shows up in
        // the list. TRUE stops the expansion and FALSE lets it go on.
        expanding.push_back(std::wstring(GetItemText(item).Str()) + (action == TVE_EXPAND ? L"+" : L"-"));
        if (refuse) return TRUE;
        // Children come when the item first opens, as a lazy loader gives them.
        if (action == TVE_EXPAND && !GetChildItem(item) && GetItemText(item).Str().rfind(L"lazy", 0) == 0) {
            // The first child is appended and the second inserted sorted, so "loaded a" ends up
            // above "loaded b". Once a child exists this branch is not taken again.
            InsertItem(L"loaded b", item);
            InsertItem(L"loaded a", item, TVI_SORT);
        }
        return FALSE;
    }
    void NotifyParent_DeleteItem(HTREEITEM item, LPARAM) override {
        // The item's text is still readable here, so the notice has to come before the item is
        // freed.
        deleted.push_back(GetItemText(item).Str());
    }
    int CompareItem(HTREEITEM a, HTREEITEM b) override {
        ++compares;
        // The item data decides first and the base class breaks ties. The subtraction needs data
        // small enough for an int, as the keys in these tests are.
        const int byData = static_cast<int>(GetItemData(a)) - static_cast<int>(GetItemData(b));
        return byData != 0 ? byData : SECTreeCtrl::CompareItem(a, b);
    }
};

class TreeFixture : public ::testing::Test {
protected:
    // The parent is declared before the tree, so the tree is destroyed first.
    CWnd parent;
    CTestTree tree;

    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 200),
                                &parent, 231));
        // The third argument removes extended styles and the fourth adds them; a later test uses
        // the third to switch multiple selection off.
        tree.ModifyTreeCtrlStyles(0, 0, 0, TVXS_MULTISEL);
        tree.SetRowHeight(20); // ten rows a page
        tree.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    }

    // The texts of the visible rows, top to bottom.
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> rows;
        for (int i = 0; i < tree.GetItemCount(); ++i) rows.push_back(tree.GetItemText(tree.GetItemAt(i)).Str());
        return rows;
    }
    // The order is the tree's own selection order, not always top to bottom: a range extended
    // upwards from r4 to r1 is expected as r4, r1.
    std::vector<std::wstring> Selected() {
        std::vector<std::wstring> out;
        for (HTREEITEM i = tree.GetFirstSelectedItem(); i; i = tree.GetNextSelectedItem(i))
            out.push_back(tree.GetItemText(i).Str());
        return out;
    }
    // The message carries no Shift or Ctrl; the tree asks the key-state query, so a test that
    // needs them sets CHeldKeys first.
    void Key(UINT vk) { tree.SendMessage(WM_KEYDOWN, vk, 1); }
    // Unlike Key, a click carries Shift and Ctrl in its flags. The default x of 150 lies inside
    // the 200 wide first column, clear of the expand button, and 5 below the top falls inside a 20
    // high row. The item needs a visible row, or the ASSERT ends the click before a message is
    // sent.
    void Click(HTREEITEM item, WPARAM flags = 0, int x = 150) {
        CRect r;
        ASSERT_TRUE(tree.GetItemRect(item, &r, FALSE));
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(r.top + 5)));
        tree.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(r.top + 5)));
    }
};

TEST_F(TreeFixture, RowIndexFollowsExpansionHidingAndDeletion) {
    HTREEITEM a = tree.InsertItem(L"a");
    HTREEITEM b = tree.InsertItem(L"b");
    HTREEITEM c = tree.InsertItem(L"c");
    HTREEITEM a1 = tree.InsertItem(L"a1", a);
    HTREEITEM a2 = tree.InsertItem(L"a2", a);
    tree.InsertItem(L"a2x", a2);
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(tree.GetItemIndex(a1), -1) << "a child of a collapsed item has no row";

    ASSERT_TRUE(tree.Expand(a, TVE_EXPAND));
    ASSERT_TRUE(tree.Expand(a2, TVE_EXPAND));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"a", L"a1", L"a2", L"a2x", L"b", L"c"}));
    // The rows count a 0, a1 1, a2 2, a2x 3, b 4 and c 5.
    EXPECT_EQ(tree.GetItemIndex(c), 5);
    EXPECT_EQ(tree.GetNextVisibleItem(a2), tree.GetChildItem(a2));

    ASSERT_TRUE(tree.HideItem(a2));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"a", L"a1", L"b", L"c"})) << "a hidden item hides its children";
    EXPECT_EQ(tree.GetItemIndex(a2), -1);
    // Both a2 and its child a2x are passed over, although a2 is still expanded.
    EXPECT_EQ(tree.GetNextVisibleItem(a1), b);
    EXPECT_EQ(tree.GetNextSiblingItem(a1), a2) << "siblings still include hidden items";
    ASSERT_TRUE(tree.HideItem(b));
    // With a2, a2x and b gone from view, the rows are a, a1 and c.
    EXPECT_EQ(tree.GetItemIndex(c), 2);

    // FALSE shows the item again. The item b stays hidden for the rest of the test.
    ASSERT_TRUE(tree.HideItem(a2, FALSE));
    ASSERT_TRUE(tree.Expand(a, TVE_COLLAPSE));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"a", L"c"}));
    ASSERT_TRUE(tree.Expand(a, TVE_EXPAND));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"a", L"a1", L"a2", L"a2x", L"c"})) << "a2 kept its expansion";

    ASSERT_TRUE(tree.DeleteItem(a2));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"a", L"a1", L"c"}));
    // GetCount takes in hidden items: a, a1, b and c remain, though only three of them have rows.
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.deleted, (std::vector<std::wstring>{L"a2x", L"a2"})) << "children are reported before their parent";
}

TEST_F(TreeFixture, SortedInsertBatchAndSortKeepEqualItemsInOrder) {
    // The keys 10 and 30 appear twice, which shows where a sorted insert puts an item whose data
    // equals that of one already there.
    const int keys[] = {50, 10, 30, 10, 70, 30};
    const wchar_t* names[] = {L"k50", L"k10a", L"k30a", L"k10b", L"k70", L"k30b"};
    for (int i = 0; i < 6; ++i) {
        TVINSERTSTRUCTW ins;
        ins.hInsertAfter = TVI_SORT;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        ins.item.pszText = const_cast<wchar_t*>(names[i]);
        ins.item.lParam = keys[i];
        ASSERT_NE(tree.InsertItem(&ins), nullptr);
    }
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"k10a", L"k10b", L"k30a", L"k30b", L"k50", L"k70"}));
    TVINSERTSTRUCTW same;
    same.hInsertAfter = TVI_SORT;
    same.item.mask = TVIF_TEXT | TVIF_PARAM;
    same.item.pszText = const_cast<wchar_t*>(L"k10a");
    same.item.lParam = 10;
    // The counter is reset here so that it measures this one insertion among six siblings.
    tree.compares = 0;
    HTREEITEM again = tree.InsertItem(&same);
    // The data 10 ties with k10a and k10b, so the text decides: equal to k10a and before k10b,
    // which gives row 1.
    EXPECT_EQ(tree.GetItemIndex(again), 1) << "an item equal to others goes after them";
    tree.DeleteItem(again);
    // Six siblings leave seven possible places, and three halvings are enough to tell them apart.
    EXPECT_LE(tree.compares, 3) << "the place is found by halving, not by walking the siblings";

    HTREEITEM first = tree.GetRootItem();
    TVITEMW records[3];
    const wchar_t* batch[] = {L"x", L"y", L"z"};
    for (int i = 0; i < 3; ++i) {
        records[i].mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
        records[i].pszText = const_cast<wchar_t*>(batch[i]);
        // The data runs 3, 2, 1 against the order of the batch. Appending therefore leaves x
        // first, and sorting afterwards brings z to the front.
        records[i].lParam = 3 - i;
        // The state image index sits in bits 12 to 15 of the state, so index 2 becomes 0x2000. The
        // mask below names those bits as the ones to set.
        records[i].state = INDEXTOSTATEIMAGEMASK(2);
        records[i].stateMask = TVIS_STATEIMAGEMASK;
    }
    ASSERT_TRUE(tree.InsertBatch(first, TVI_LAST, records, 3));
    ASSERT_TRUE(tree.Expand(first, TVE_EXPAND));
    // Row 0 is the parent itself, so its three children fill rows 1 to 3.
    EXPECT_EQ(Rows()[1], L"x");
    EXPECT_EQ(Rows()[3], L"z");
    EXPECT_EQ(tree.GetItemState(tree.GetChildItem(first), TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    ASSERT_TRUE(tree.SortChildren(first));
    EXPECT_EQ(Rows()[1], L"z");
    EXPECT_FALSE(tree.InsertBatch(nullptr, TVI_LAST, nullptr, 2)) << "records missing";
}

TEST_F(TreeFixture, KeysMoveAndExtendOverVisibleRowsOnly) {
    CHeldKeys keys;
    std::vector<HTREEITEM> items;
    // Thirty items less the two hidden below leave 28 rows, with indexes 0 to 27.
    for (int i = 0; i < 30; ++i) items.push_back(tree.InsertItem((L"r" + std::to_wstring(i)).c_str()));
    tree.HideItem(items[2]);
    tree.HideItem(items[3]);
    // Selecting r1 also puts the caret there, which is where the first Down starts.
    tree.SelectItem(items[1]);

    Key(VK_DOWN);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"r4"}) << "Down skips hidden rows";
    keys.held = {VK_SHIFT};
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"r4", L"r5", L"r6"})) << "Shift+Down extends from the anchor";
    Key(VK_UP);
    EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"r4", L"r5"})) << "the range shrinks back";
    keys.held = {VK_SHIFT};
    // The caret goes from r5 to r4 and then over the hidden r3 and r2 to r1. The anchor stays on
    // r4, so the range now runs upwards from it.
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"r4", L"r1"})) << "above the anchor, hidden rows left out";

    keys.held = {VK_CONTROL};
    // The caret steps from r1 back to r4 while both stay selected. Space then takes r4 out and
    // leaves r1.
    Key(VK_DOWN);
    EXPECT_EQ(tree.GetItemText(tree.GetCaretItem()), CString(L"r4")) << "Ctrl moves the caret only";
    EXPECT_EQ(tree.GetSelectedCount(), 2u);
    Key(VK_SPACE);
    EXPECT_EQ(tree.GetSelectedCount(), 1u) << "Ctrl+Space toggles the caret row";

    keys.held.clear();
    Key(VK_END);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"r29"});
    // The last row has index 27 and a page holds ten, so the top row becomes 18.
    EXPECT_EQ(tree.GetFirstVisibleIndex(), 27 - 10 + 1) << "the caret row is scrolled into view";
    Key(VK_HOME);
    EXPECT_EQ(tree.GetFirstVisibleIndex(), 0);
    Key(VK_NEXT);
    EXPECT_EQ(tree.GetFocusIndex(), 9) << "Page Down first goes to the page's last row";
    Key(VK_NEXT);
    // A page step moves nine rows, one less than the page, so the old bottom row 9 becomes the new
    // top row and 18 the new bottom one.
    EXPECT_EQ(tree.GetFocusIndex(), 18);
    EXPECT_EQ(tree.GetFirstVisibleIndex(), 9);
    // The caret stands on the bottom row 18 of a page that starts at 9, so the first Page Up stays
    // within the page.
    Key(VK_PRIOR);
    EXPECT_EQ(tree.GetFocusIndex(), 9) << "Page Up first goes to the page's top row";
}

TEST_F(TreeFixture, ClicksSelectThePlatformRanges) {
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 8; ++i) items.push_back(tree.InsertItem((L"r" + std::to_wstring(i)).c_str()));
    // The visible rows are now r0 to r3 and r5 to r7, and the ranges below must leave r4 out.
    tree.HideItem(items[4]);
    Click(items[2]);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"r2"});
    // The range runs from the anchor r2, set by the plain click, to r6.
    Click(items[6], MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"r2", L"r3", L"r5", L"r6"}));
    Click(items[3], MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"r2", L"r5", L"r6"})) << "Ctrl+click takes a row out";
    // This click adds r0 to r2, r5 and r6. The next Shift+click drops those three, because without
    // Ctrl the new range replaces the selection.
    Click(items[0], MK_CONTROL);
    EXPECT_EQ(tree.GetAnchorItem(), items[0]) << "Ctrl+click moves the anchor";
    Click(items[1], MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"r0", L"r1"})) << "Shift+click ranges from the new anchor alone";
    // The Shift+click before this did not move the anchor, so the range starts at r0 again.
    Click(items[5], MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<std::wstring>{L"r0", L"r1", L"r2", L"r3", L"r5"}))
        << "Ctrl+Shift+click adds the range";

    // Without multiple selection every click and key selects one row.
    tree.ModifyTreeCtrlStyles(0, 0, TVXS_MULTISEL, 0);
    // Five rows were selected; removing the style itself cuts them down to one, before another
    // click.
    EXPECT_EQ(tree.GetSelectedCount(), 1u);
    Click(items[7], MK_SHIFT);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"r7"});
}

TEST_F(TreeFixture, PlusExpandsThroughTheHookAndButtonsDoNotSelect) {
    TVINSERTSTRUCTW ins;
    ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    ins.item.pszText = const_cast<wchar_t*>(L"lazy");
    // The tree is told that children may exist without being given one, so it shows a button and
    // must ask the hook when the item opens.
    ins.item.cChildren = I_CHILDRENUNKNOWN;
    HTREEITEM lazy = tree.InsertItem(&ins);
    HTREEITEM leaf = tree.InsertItem(L"leaf");
    EXPECT_TRUE(tree.ItemHasChildren(lazy)) << "the button shows before the children are known";
    EXPECT_FALSE(tree.ItemHasChildren(leaf));

    tree.SelectItem(lazy);
    tree.refuse = true;
    // The refused attempt is recorded as the first "lazy+" in the list checked below.
    Key(VK_ADD);
    EXPECT_FALSE(tree.IsExpanded(lazy)) << "the hook refused";
    tree.refuse = false;
    Key(VK_ADD);
    EXPECT_TRUE(tree.IsExpanded(lazy));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"lazy", L"loaded a", L"loaded b", L"leaf"}));
    // Down moves the caret to "loaded a". Minus on that leaf never reaches the hook, so it adds
    // nothing to the recorded list.
    Key(VK_DOWN);
    Key(VK_SUBTRACT);
    EXPECT_TRUE(tree.IsExpanded(lazy)) << "minus on a leaf changes nothing";
    Key(VK_LEFT);
    EXPECT_EQ(tree.GetCaretItem(), lazy) << "Left goes to the parent";
    Key(VK_SUBTRACT);
    EXPECT_FALSE(tree.IsExpanded(lazy));
    // The three entries are the refused plus, the accepted plus and the minus on the parent.
    EXPECT_EQ(tree.expanding, (std::vector<std::wstring>{L"lazy+", L"lazy+", L"lazy-"}));
    Key(VK_ADD);
    // The hook runs again but finds a child already there and inserts nothing: lazy, its two
    // children and leaf make four rows.
    EXPECT_EQ(tree.GetItemCount(), 4) << "known children are not loaded again";

    // Selecting another row first lets the checks below tell a toggled button from a selected
    // item.
    Click(leaf);
    const int before = tree.GetSelectedCount();
    CRect r;
    tree.GetItemRect(lazy, &r, FALSE);
    // Half the indent falls on the button of a root item. The press alone toggles it, without a
    // release, and lazy was open, so it closes.
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(tree.GetIndent() / 2), static_cast<WORD>(r.top + 5)));
    EXPECT_FALSE(tree.IsExpanded(lazy)) << "the button toggles";
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"leaf"});
    EXPECT_EQ(static_cast<int>(tree.GetSelectedCount()), before);
}

TEST_F(TreeFixture, DeletingAnExpandedItemWithSelectedChildrenLeavesNoDanglingState) {
    HTREEITEM top = tree.InsertItem(L"top");
    HTREEITEM next = tree.InsertItem(L"next");
    std::vector<HTREEITEM> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(tree.InsertItem((L"kid" + std::to_wstring(i)).c_str(), top));
    tree.InsertItem(L"grandchild", kids[1]);
    tree.Expand(top, TVE_EXPAND);
    tree.Expand(kids[1], TVE_EXPAND);
    Click(kids[1]);
    Click(kids[3], MK_SHIFT);
    // The range covers kid1, its visible grandchild, kid2 and kid3.
    EXPECT_EQ(tree.GetSelectedCount(), 4u);
    ASSERT_EQ(tree.GetAnchorItem(), kids[1]);

    // Caret, anchor and the selected rows all lie inside the deleted branch, so each has to be
    // cleared or moved before the items are freed.
    ASSERT_TRUE(tree.DeleteItem(top));
    EXPECT_EQ(tree.GetSelectedCount(), 0u);
    EXPECT_EQ(tree.GetAnchorItem(), nullptr);
    EXPECT_EQ(tree.GetCaretItem(), next) << "the caret moves to the next sibling";
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"next"});
    EXPECT_EQ(tree.GetFirstSelectedItem(), nullptr);
    // One notice each for top, five kids and the grandchild.
    EXPECT_EQ(tree.deleted.size(), 7u);
    // Keys and clicks after the deletion touch only living items (AddressSanitizer checks).
    CHeldKeys keys;
    // The anchor is gone, so a Shift range has no start of its own. With one row left, both keys
    // must end with just that row selected.
    keys.held = {VK_SHIFT};
    Key(VK_UP);
    Key(VK_DOWN);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"next"});

    ASSERT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCaretItem(), nullptr);
    EXPECT_EQ(tree.GetItemCount(), 0);
    // An empty tree has no row to move to and no caret; the key passes if nothing is touched that
    // no longer exists.
    Key(VK_DOWN);
}

TEST_F(TreeFixture, TypingSearchesTheFirstColumn) {
    for (const wchar_t* name : {L"Anna", L"Bert", L"bob", L"Carl", L"Boris"}) tree.InsertItem(name);
    // Hiding Carl leaves the rows Anna, Bert, bob and Boris for the search.
    tree.HideItem(tree.GetItemAt(3)); // Carl
    tree.SendMessage(WM_CHAR, 'b', 1);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"Bert"});
    // The letters collect into "bo", which Bert no longer matches, so the selection moves on to
    // bob. With "bor" it reaches Boris, and "borx" matches nothing.
    tree.SendMessage(WM_CHAR, 'o', 1);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"bob"}) << "the typed text grows; case is ignored";
    tree.SendMessage(WM_CHAR, 'r', 1);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"Boris"});
    tree.SendMessage(WM_CHAR, 'x', 1);
    EXPECT_EQ(Selected(), std::vector<std::wstring>{L"Boris"}) << "no match keeps the selection";
}

TEST_F(TreeFixture, RedrawOffDefersScrollingAndFirstVisibleStaysInRange) {
    tree.SendMessage(WM_SETREDRAW, FALSE);
    // A hundred insertions happen with redraw off, so the scroll range is read after it is
    // switched on again.
    for (int i = 0; i < 100; ++i) tree.InsertItem(std::to_wstring(i).c_str());
    tree.SendMessage(WM_SETREDRAW, TRUE);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(NUi::GetScrollInfo(&tree, SB_VERT, &info));
    // nMax is the index of the last row, not the number of rows.
    EXPECT_EQ(info.nMax, 99);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_TRUE(tree.SetFirstVisible(1000));
    // A top row past the end is pulled back to 100 - 10 = 90, so the last page stays full.
    EXPECT_EQ(tree.GetFirstVisibleIndex(), 90);
    tree.SendMessage(WM_VSCROLL, SB_PAGEUP);
    // The scroll bar moves a whole page of ten rows, one more than the Page Up key moves the
    // caret.
    EXPECT_EQ(tree.GetFirstVisibleIndex(), 80);
    // Five rows are left, fewer than a page holds, so the only valid top row is 0.
    for (int i = 0; i < 95; ++i) tree.DeleteItem(tree.GetRootItem());
    EXPECT_EQ(tree.GetFirstVisibleIndex(), 0) << "the top row follows the shrinking rows";
}

TEST(TreeControl, SubclassTreeCtrlIdTakesThePlaceholdersPlaceStyleAndId) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    // The three are created in tab order; the tree has to take the middle place, not the end of
    // the chain.
    CWnd before, placeholder, after;
    ASSERT_TRUE(before.Create(WC_STATIC, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 230));
    ASSERT_TRUE(placeholder.Create(WC_STATIC, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(20, 30, 220, 230), &parent, 231));
    ASSERT_TRUE(after.Create(WC_STATIC, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 232));
    SECTreeCtrl tree;
    // A failed call must leave the tree without a window, because the same object is used again
    // for the real id.
    EXPECT_FALSE(tree.SubclassTreeCtrlId(999, &parent)) << "no window of that id";
    ASSERT_TRUE(tree.SubclassTreeCtrlId(231, &parent));
    EXPECT_EQ(parent.GetDlgItem(231), &tree);
    // The placeholder's window is destroyed while its C++ object lives on until the end of the
    // test.
    EXPECT_EQ(placeholder.m_hWnd, nullptr) << "the placeholder went";
    CRect rect;
    // Window rectangles are in screen coordinates, so this one is turned back into the parent's
    // before comparing.
    tree.GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(20, 30, 220, 230));
    EXPECT_TRUE(tree.GetStyle() & WS_TABSTOP);
    EXPECT_EQ(before.GetWindow(GW_HWNDNEXT), &tree) << "the tab order is kept";
    EXPECT_EQ(tree.GetWindow(GW_HWNDNEXT), &after);
}

} // namespace
