// The common controls without a toolkit: tab items, selection and the
// click notification, owner-drawn tabs through the parent, image lists,
// progress ranges, report-list columns, check boxes and state changes, and
// scroll bars.
#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/hovertip.h"
#include "platform/ui/resources.h"
#include "platform/ui/tooltipctrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records the codes of the notifications that reach it, in order, so that a test can compare the
// whole sequence and also notice one too many.
class CParent : public CWnd {
public:
    std::vector<UINT> notes;
    std::vector<DRAWITEMSTRUCT> drawn;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        // The base class goes first; a notification that it handles itself is not recorded.
        if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
        if (message == WM_NOTIFY) notes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        // Recording does not count as handling, so the sender sees an unanswered notification.
        return FALSE;
    }
};

// Notes which tabs it is asked to draw, and in which order, instead of painting them.
class COwnerTab : public CTabCtrl {
public:
    std::vector<UINT> items;
    void DrawItem(DRAWITEMSTRUCT* item) override { items.push_back(item->itemID); }
};

// Vertical tabs stand in one column down the left or the right edge, the
// display area beside them; a click on a tab of the column selects it.
TEST(CommonControls, VerticalTabsStandInAColumnAtTheirSide) {
    const struct {
        DWORD style;
        // Repeats what the style says, so that the expectations below can pick their side.
        bool right;
    } cases[] = {{TCS_VERTICAL, false}, {TCS_VERTICAL | TCS_RIGHT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right ? "right" : "left");
        CParent parent;
        ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
        CTabCtrl tab;
        ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(10, 10, 310, 210), &parent, 77));
        // Inserting at the current count appends, so the tabs keep the order of this list.
        for (const wchar_t* text : {L"Images", L"Series", L"Layouts"}) tab.InsertItem(tab.GetItemCount(), text);
        CRect first, second;
        ASSERT_TRUE(tab.GetItemRect(0, &first));
        ASSERT_TRUE(tab.GetItemRect(1, &second));
        EXPECT_EQ(second.left, first.left);
        // The second tab begins exactly where the first ends, with no gap or overlap.
        EXPECT_EQ(second.top, first.bottom);
        // Item rectangles are in the control's own coordinates. The control is 310 - 10 = 300
        // wide, so the column touches 300 on the right or 0 on the left.
        EXPECT_EQ(c.right ? first.right : first.left, c.right ? 300 : 0);
        CRect area(0, 0, 300, 200);
        // FALSE turns the window's rectangle into the display area; TRUE below goes the other way.
        tab.AdjustRect(FALSE, &area);
        // The display area leaves the column free and keeps the other three sides.
        if (c.right) {
            EXPECT_LE(area.right, first.left);
            EXPECT_EQ(area.left, 4);
        } else {
            EXPECT_GE(area.left, first.right);
            // The margin is 4 on the sides without tabs, so the far edge is 300 - 4 = 296.
            EXPECT_EQ(area.right, 296);
        }
        EXPECT_EQ(area.top, 4);
        tab.AdjustRect(TRUE, &area);
        // The two directions must cancel out exactly, otherwise a dialog that sizes itself from
        // its pages would drift.
        EXPECT_EQ(area, CRect(0, 0, 300, 200));
        const CPoint centre = second.CenterPoint();
        tab.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(centre.x, centre.y));
        tab.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
        EXPECT_EQ(tab.GetCurSel(), 1);
        // Both windows are locals of the loop body; the child goes before its parent, and the next
        // case starts with new ones.
        tab.DestroyWindow();
        parent.DestroyWindow();
    }
}

TEST(CommonControls, TabItemsSelectionAndClicks) {
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 210), &parent, 77));
    // An empty control has no current tab.
    EXPECT_EQ(tab.GetCurSel(), -1);
    EXPECT_EQ(tab.InsertItem(0, L"Images"), 0);
    EXPECT_EQ(tab.GetCurSel(), 0) << "the first tab becomes current";
    TCITEMW item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    // The field is not const because the same structure also receives text; inserting only reads
    // it here.
    item.pszText = const_cast<wchar_t*>(L"Series");
    item.lParam = 1234;
    // Inserted in front of the current tab, which moves from index 0 to 1 while staying the
    // current one.
    EXPECT_EQ(tab.InsertItem(0, &item), 0);
    EXPECT_EQ(tab.GetCurSel(), 1) << "the current tab moves with its index";
    EXPECT_EQ(tab.InsertItem(99, L"Report"), 2) << "beyond the end appends";

    wchar_t text[32] = {};
    TCITEMW back;
    back.mask = TCIF_TEXT | TCIF_PARAM;
    back.pszText = text;
    // The size of the buffer in characters, which limits what GetItem writes into it.
    back.cchTextMax = 32;
    ASSERT_TRUE(tab.GetItem(0, &back));
    EXPECT_STREQ(text, L"Series");
    EXPECT_EQ(back.lParam, 1234);
    // Three tabs have the indices 0 to 2.
    EXPECT_FALSE(tab.GetItem(3, &back));

    // The display area lies below the row of tabs, inside the frame; the reverse gives the window back.
    CRect area(0, 0, 300, 200);
    tab.AdjustRect(FALSE, &area);
    // Measured from the control's real row height, since that depends on the font.
    EXPECT_EQ(area.top, NUi::TabRowHeight(&tab) + 2);
    EXPECT_EQ(area.left, 4);
    tab.AdjustRect(TRUE, &area);
    EXPECT_EQ(area, CRect(0, 0, 300, 200));

    // A click on another tab selects it and tells the parent; on the current one nothing.
    CRect third;
    ASSERT_TRUE(tab.GetItemRect(2, &third));
    CRect first;
    ASSERT_TRUE(tab.GetItemRect(0, &first));
    EXPECT_EQ(third.top, first.top);
    // The right edge is exclusive, so the third tab may start at first.right at the earliest.
    EXPECT_GT(third.left, first.right - 1);
    const CPoint at = third.CenterPoint();
    // The press alone selects; no button-up is sent in this test.
    tab.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(tab.GetCurSel(), 2);
    tab.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
    // Two presses give one notification. The insertions above changed the current index too, yet
    // they were not announced.
    EXPECT_EQ(parent.notes, std::vector<UINT>{TCN_SELCHANGE});

    // Tab 2 is the one the click made current.
    EXPECT_TRUE(tab.DeleteItem(2));
    EXPECT_EQ(tab.GetCurSel(), -1) << "deleting the current tab leaves none current";
    EXPECT_EQ(tab.GetItemCount(), 2);
    parent.DestroyWindow();
}

TEST(CommonControls, OwnerDrawnTabsAreDrawnThroughTheirParent) {
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    COwnerTab tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 300, 200), &parent, 5));
    tab.InsertItem(0, L"A");
    // Captions of very different length, so that equal widths cannot come about by chance.
    tab.InsertItem(1, L"A much longer caption");
    CRect a, b;
    tab.GetItemRect(0, &a);
    tab.GetItemRect(1, &b);
    EXPECT_EQ(a.Width(), b.Width()) << "owner-drawn tabs are all as wide as the widest";
    // Sent rather than posted, so the drawing is finished when the call returns and each tab must
    // have been drawn once, in index order.
    tab.SendMessage(WM_PAINT);
    EXPECT_EQ(tab.items, (std::vector<UINT>{0, 1}));
    parent.DestroyWindow();
}

TEST(CommonControls, ProgressListAndAnimation) {
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD, CRect(0, 0, 100, 10), &parent, 1));
    progress.SetRange32(0, 700);
    // Returns the position from before the call, which is 0 for a new control.
    EXPECT_EQ(progress.SetPos(350), 0);
    EXPECT_EQ(progress.GetPos(), 350);
    progress.SetPos(900);
    EXPECT_EQ(progress.GetPos(), 700) << "kept within the range";
    // Start at -1, so that a call that wrote nothing would fail the checks.
    int lower = -1, upper = -1;
    progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 700);

    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 300, 100), &parent, 2));
    EXPECT_EQ(list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, L"Date", LVCFMT_LEFT, 80), 1);
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    EXPECT_EQ(list.GetColumnWidth(2), 0) << "no third column";
    // A width can be set only for a column that exists; index 5 is refused below.
    EXPECT_TRUE(list.SetColumnWidth(0, 200));
    EXPECT_FALSE(list.SetColumnWidth(5, 10));
    EXPECT_EQ(list.InsertItem(0, L"Doe^John"), 0);
    // Column 0 got its text with InsertItem; the other columns are filled afterwards, by row and
    // column.
    EXPECT_TRUE(list.SetItemText(0, 1, L"20240102"));
    EXPECT_EQ(list.GetItemText(0, 1), CString(L"20240102"));

    CAnimateCtrl animation;
    // ACS_AUTOPLAY would start a clip as soon as it opens; as opening fails, nothing may be
    // playing and Play has nothing to start.
    ASSERT_TRUE(animation.Create(WS_CHILD | ACS_AUTOPLAY, CRect(0, 0, 32, 32), &parent, 3));
    EXPECT_FALSE(animation.Open(0xFFFFFF0)) << "an id no bundle has";
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_FALSE(animation.Play());
    parent.DestroyWindow();
}

// Orders by the rows' item data, not by their indices. The word is passed through from SortItems,
// and any value but 0 reverses the order: 30 against 10 gives 20, or -20 with the word 1. The
// plain subtraction needs values small enough not to overflow, as they are here.
int CompareData(LPARAM first, LPARAM second, LPARAM word) {
    const int result = static_cast<int>(first) - static_cast<int>(second);
    return word ? -result : result;
}

// Rows keep their data and states through a sort; the column order is a
// permutation or refused; auto widths follow the widest text, and with the
// header the last column shown fills the list.
TEST(CommonControls, ListRowsSortWithTheirDataAndStates) {
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 300, 100), &parent, 2));
    list.InsertColumn(0, L"Name");
    list.InsertColumn(1, L"A much longer heading");
    const int values[] = {30, 10, 20};
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, CString(std::to_wstring(values[i]).c_str()));
        // The same number as in the text, so that after a sort the two can be checked against each
        // other.
        list.SetItemData(i, static_cast<DWORD_PTR>(values[i]));
    }
    list.SetItemText(1, 1, L"x");
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    // Row 2 holds the value 20, by which it is found again after each sort.
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // First ascending, then descending; the second sort starts from the result of the first, not
    // from the original order.
    for (LPARAM word : {0, 1}) {
        ASSERT_TRUE(list.SortItems(&CompareData, static_cast<DWORD_PTR>(word)));
        std::vector<DWORD_PTR> data;
        for (int i = 0; i < 3; ++i) {
            data.push_back(list.GetItemData(i));
            EXPECT_EQ(list.GetItemText(i, 0), CString(std::to_wstring(data.back()).c_str())) << "texts move with data";
        }
        EXPECT_EQ(data, word ? std::vector<DWORD_PTR>({30, 20, 10}) : std::vector<DWORD_PTR>({10, 20, 30}));
        const int selected = list.GetNextItem(-1, LVNI_SELECTED);
        ASSERT_GE(selected, 0);
        EXPECT_EQ(list.GetItemData(selected), 20u) << "the state travels with its row";
        // Searching on from the selected row finds nothing, so the selection was not copied to
        // another row.
        EXPECT_EQ(list.GetNextItem(selected, LVNI_SELECTED), -1);
        EXPECT_EQ(list.GetItemState(selected, LVIS_FOCUSED), LVIS_FOCUSED);
    }

    // Column 0 twice and column 1 missing.
    int order[2] = {0, 0};
    EXPECT_FALSE(list.SetColumnOrderArray(2, order)) << "not a permutation";
    ASSERT_TRUE(list.GetColumnOrderArray(order, 2));
    EXPECT_EQ(order[0], 0);
    // The entries are column indices in display order: column 1 is shown first and column 0 last.
    const int swapped[2] = {1, 0};
    ASSERT_TRUE(list.SetColumnOrderArray(2, swapped));
    ASSERT_TRUE(list.GetColumnOrderArray(order, 2));
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 0);

    // Fits the column to its cells alone, where the only text is "x".
    ASSERT_TRUE(list.SetColumnWidth(1, LVSCW_AUTOSIZE));
    const int contents = list.GetColumnWidth(1);
    EXPECT_GT(contents, 0);
    list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GT(list.GetColumnWidth(1), contents) << "the heading is wider than \"x\"";
    // Column 0 is the last one shown since the swap, so it gets what column 1 leaves of the client
    // width. The rule goes by display order, not by index.
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER));
    CRect client;
    list.GetClientRect(&client);
    EXPECT_EQ(list.GetColumnWidth(0) + list.GetColumnWidth(1), client.Width()) << "the last column shown fills";

    // Returns the previous extended style, which is empty on a new list.
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
    EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_FULLROWSELECT);
    // These messages are what the list's peer sends for the user's actions, so no toolkit is
    // needed to test them.
    list.SendMessage(NUi::kListPeerColumnClick, 1);
    list.SendMessage(NUi::kListPeerDoubleClick, static_cast<WPARAM>(-1));
    // Selecting and focusing row 2 was one change and gave one notification. The sorts, the new
    // column order and the new widths gave none.
    EXPECT_EQ(parent.notes, std::vector<UINT>({LVN_ITEMCHANGED, LVN_COLUMNCLICK, NM_DBLCLK}))
        << "the row selected before the sort was announced";
    parent.DestroyWindow();
}

namespace {

// The rows' state changes a list announces: row, old state, new state.
class CStateParent : public CWnd {
public:
    struct CChange {
        int row;
        UINT before, after;
        // Lets whole vectors of changes be compared with ==.
        bool operator==(const CChange&) const = default;
    };
    std::vector<CChange> changes;
    // Optional; called from within the announcement, so that a test can change the list while it
    // is still notifying.
    std::function<void(const NMLISTVIEW&)> onChange;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
        // The cast alone reads nothing. For other messages lParam need not point to a
        // notification, so the message is checked before note is used.
        const auto* note = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (message == WM_NOTIFY && note->hdr.code == LVN_ITEMCHANGED) {
            EXPECT_EQ(note->uChanged, LVIF_STATE);
            // Stored before the callback runs, so a change made by the callback is listed after
            // the one that caused it.
            changes.push_back({note->iItem, note->uOldState, note->uNewState});
            if (onChange) onChange(*note);
        }
        return FALSE;
    }
};

} // namespace

// Check boxes are state images (1 unchecked, 2 and up checked); every row
// whose state changes, by a call or by the user through the peer, is
// announced once with its old and new state, and the parent may change the
// list again from the announcement.
TEST(CommonControls, ListCheckBoxesAndStateChangesAreAnnounced) {
    CStateParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 300, 100), &parent, 2));
    list.InsertColumn(0, L"Name");
    list.InsertItem(0, L"before the boxes");
    // Turned on with one row already present: that row must get the unchecked image too, like
    // those inserted later.
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    list.InsertItem(1, L"after");
    list.InsertItem(2, L"third");
    // The macro shifts the image index left by 12 bits, giving 0x1000 for unchecked and 0x2000 for
    // checked. An item state of 0 would mean no image at all.
    const UINT unchecked = INDEXTOSTATEIMAGEMASK(1), checked = INDEXTOSTATEIMAGEMASK(2);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(list.GetItemState(r, LVIS_STATEIMAGEMASK), unchecked) << "row " << r << " starts unchecked";
        EXPECT_FALSE(list.GetCheck(r));
    }
    EXPECT_TRUE(parent.changes.empty()) << "rows made are not changes";

    using C = CStateParent::CChange;
    using V = std::vector<C>;
    // The cases share one list and build on each other: the old states expected in one are the
    // states left by the case before, so their order cannot be changed.
    const struct {
        const char* what;
        std::function<void()> act;
        V expected;
    } cases[] = {
        {"a check", [&] { list.SetCheck(1); }, V{{1, unchecked, checked}}},
        {"the same check again", [&] { list.SetCheck(1); }, V{}},
        {"state image 3 counts as checked", [&] { list.SetItemState(2, INDEXTOSTATEIMAGEMASK(3), LVIS_STATEIMAGEMASK); },
         V{{2, unchecked, INDEXTOSTATEIMAGEMASK(3)}}},
        {"selecting all rows", [&] { list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED); },
         V{{0, unchecked, unchecked | LVIS_SELECTED},
           {1, checked, checked | LVIS_SELECTED},
           {2, INDEXTOSTATEIMAGEMASK(3), INDEXTOSTATEIMAGEMASK(3) | LVIS_SELECTED}}},
        {"the user selects row 0 with the focus",
         [&] {
             // The message carries only the address of the selected rows, so the vector has to
             // live until SendMessage returns. Row 0 was selected already and just gains the
             // focus, while rows 1 and 2 lose their selection.
             const std::vector<int> rows{0};
             list.SendMessage(NUi::kListPeerSelection, 0, reinterpret_cast<LPARAM>(&rows));
         },
         V{{0, unchecked | LVIS_SELECTED, unchecked | LVIS_SELECTED | LVIS_FOCUSED},
           {1, checked | LVIS_SELECTED, checked},
           {2, INDEXTOSTATEIMAGEMASK(3) | LVIS_SELECTED, INDEXTOSTATEIMAGEMASK(3)}}},
        {"the user ticks row 0", [&] { list.SendMessage(NUi::kListPeerCheck, 0, 1); },
         V{{0, unchecked | LVIS_SELECTED | LVIS_FOCUSED, checked | LVIS_SELECTED | LVIS_FOCUSED}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what earlier cases announced, so that each case sees its own changes.
        parent.changes.clear();
        c.act();
        // Compared first because a differing count says more in a failure than two unequal
        // vectors.
        EXPECT_EQ(parent.changes.size(), c.expected.size());
        EXPECT_TRUE(parent.changes == c.expected);
    }
    EXPECT_TRUE(list.GetCheck(0));
    // Row 2 still has image 3, which GetCheck also reports as checked.
    EXPECT_TRUE(list.GetCheck(2));

    // Unchecking one row unchecks the next from within the announcement.
    parent.changes.clear();
    // Refers to the list and to checked by reference; both outlive the last announcement of this
    // test.
    parent.onChange = [&](const NMLISTVIEW& note) {
        // Tests the 0x2000 bit, which is set in image 2 but not in image 1. The inner SetCheck
        // announces row 1, which fails the test for row 0, so the nesting ends there.
        if (note.iItem == 0 && !(note.uNewState & checked)) list.SetCheck(1, FALSE);
    };
    list.SetCheck(0, FALSE);
    // The outer change comes first and the nested one second, each with its own states. Row 0
    // keeps its selection and focus, as only the image bits change.
    EXPECT_TRUE(parent.changes == V({{0, checked | LVIS_SELECTED | LVIS_FOCUSED, unchecked | LVIS_SELECTED | LVIS_FOCUSED},
                                     {1, checked, unchecked}}));
    EXPECT_FALSE(list.GetCheck(1));
    parent.DestroyWindow();
}

TEST(CommonControls, ScrollBarsTakeTheirPlaceFromTheClientArea) {
    CParent wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 500, 400), nullptr, 0));
    NUi::ShowScrollBar(&wnd, SB_HORZ, true);
    CRect client;
    wnd.GetClientRect(&client);
    // A horizontal bar lies along the bottom edge, so it takes height and leaves the width alone.
    EXPECT_EQ(client, CRect(0, 0, 500, 400 - GetSystemMetrics(SM_CYHSCROLL)));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // With a maximum of 599 and a page of 500 the last position is 599 - 500 + 1 = 100, so the 250
    // asked for below becomes 100.
    info.nMax = 599;
    info.nPage = 500;
    info.nPos = 250;
    EXPECT_EQ(NUi::SetScrollInfo(&wnd, SB_HORZ, info, false), 100) << "the position stays within max - page + 1";
    // Read back separately, to show that the limited position was stored and not merely returned.
    SCROLLINFO back;
    back.fMask = SIF_ALL;
    ASSERT_TRUE(NUi::GetScrollInfo(&wnd, SB_HORZ, &back));
    EXPECT_EQ(back.nPos, 100);
    EXPECT_EQ(back.nPage, 500u);
    // Hiding the bars gives the client area its full size again.
    NUi::ShowScrollBar(&wnd, SB_BOTH, false);
    wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 500, 400));
    wnd.DestroyWindow();
}

} // namespace

namespace {

// A parent that measures, draws nothing and orders by item data through its box.
class COrderedBox : public CComboBox {
public:
    // The item ids in the order in which the box asked for their heights.
    std::vector<UINT> measured;
    int compared = 0;
    void MeasureItem(MEASUREITEMSTRUCT* item) override {
        measured.push_back(item->itemID);
        // The id -1 asks for the selection field and any other id for a list item. The two heights
        // differ so that a mix-up would show.
        item->itemHeight = item->itemID == static_cast<UINT>(-1) ? 24 : 30;
    }
    int CompareItem(COMPAREITEMSTRUCT* item) override {
        ++compared;
        // Negative puts the first item before the second, and 0 treats them as equal.
        return static_cast<int>(item->itemData1) - static_cast<int>(item->itemData2);
    }
};

TEST(OwnerDrawnCombos, AreMeasuredAtCreationAndKeepValuesAsDataOrderedByTheirClass) {
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    COrderedBox sorted;
    ASSERT_TRUE(sorted.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, CRect(0, 0, 100, 20),
                              &parent, 5));
    // With CBS_OWNERDRAWFIXED one item height serves all, so creation asks twice, for the field
    // and for item 0, before any item exists.
    EXPECT_EQ(sorted.measured, (std::vector<UINT>{static_cast<UINT>(-1), 0}));
    EXPECT_EQ(sorted.GetItemHeight(-1), 24);
    EXPECT_EQ(sorted.GetItemHeight(0), 30);
    // Without CBS_HASSTRINGS the pointer argument is itself the item's value and is never read as
    // text, so plain integers can be passed through it. The repeated 10 checks that equal items
    // are both kept.
    for (std::intptr_t value : {30, 10, 20, 10})
        sorted.AddString(reinterpret_cast<const wchar_t*>(value));
    std::vector<DWORD_PTR> order;
    for (int i = 0; i < sorted.GetCount(); ++i) order.push_back(sorted.GetItemData(i));
    EXPECT_EQ(order, (std::vector<DWORD_PTR>{10, 10, 20, 30}));
    // The order came from CompareItem and not from a comparison inside the box.
    EXPECT_GT(sorted.compared, 0);

    // With texts the box keeps them and sorts them itself.
    COrderedBox texts;
    // The same class and styles plus CBS_HASSTRINGS: now the argument is read as text.
    ASSERT_TRUE(texts.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_SORT,
                             CRect(0, 30, 100, 50), &parent, 6));
    texts.AddString(L"b");
    texts.AddString(L"a");
    CString first;
    texts.GetLBText(0, first);
    EXPECT_EQ(first, CString(L"a"));
    // The item data is no longer filled from the argument of AddString and stays 0.
    EXPECT_EQ(texts.GetItemData(0), 0u);
    EXPECT_EQ(texts.compared, 0);
}

TEST(CheckListBoxes, KeepACheckAndAnEnabledStatePerItemThatMoveWithTheItems) {
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CCheckListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD, CRect(0, 0, 100, 100), &parent, 7));
    list.AddString(L"one");
    list.AddString(L"two");
    list.SetCheck(1, BST_INDETERMINATE);
    list.Enable(1, FALSE);
    // Pushes "two" from index 1 to 2; its check and its disabled state must go with it, while the
    // new item starts unchecked and enabled.
    list.InsertString(0, L"zero");
    EXPECT_EQ(list.GetCheck(0), BST_UNCHECKED);
    EXPECT_TRUE(list.IsEnabled(0));
    EXPECT_EQ(list.GetCheck(2), BST_INDETERMINATE);
    EXPECT_FALSE(list.IsEnabled(2));
    // Moves "two" back to index 1 and leaves two items, so index 2 is now outside.
    list.DeleteString(0);
    EXPECT_EQ(list.GetCheck(1), BST_INDETERMINATE);
    EXPECT_EQ(list.GetCheck(2), -1) << "an index outside the items";
    // The states are 0 to 2, so 3 is not taken over.
    list.SetCheck(0, 3);
    EXPECT_EQ(list.GetCheck(0), BST_UNCHECKED) << "no such state";
}

TEST(CheckListBoxes, KeepTheirFirstVisibleItemUntilEmptied) {
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CCheckListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD, CRect(0, 0, 100, 100), &parent, 7));
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.SetTopIndex(0), 0) << "the top of an empty list";
    for (int i = 0; i < 30; ++i) list.AddString(L"line");
    // Returns the previous top index, not the new one.
    EXPECT_EQ(list.SetTopIndex(12), 0);
    list.AddString(L"more");
    EXPECT_EQ(list.GetTopIndex(), 12) << "adding keeps it";
    // There are 31 items now, so 30 is the last valid index.
    EXPECT_EQ(list.SetTopIndex(31), LB_ERR);
    EXPECT_EQ(list.SetTopIndex(-1), LB_ERR);
    // The two refused calls left the top where it was.
    EXPECT_EQ(list.GetTopIndex(), 12);
    list.ResetContent();
    // Emptying the list resets the top; otherwise 12 would point beyond the items.
    EXPECT_EQ(list.GetTopIndex(), 0);
}

// A window that answers its tools' tips by the asking tool.
class CHoverTipOwner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // lParam is checked for null before it is read as a notification header.
        if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            // A string literal, which still exists when the asker reads the text after this call
            // has returned.
            info->lpszText = const_cast<wchar_t*>(L"Child tip");
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(ToolTips, TheToolUnderThePointerGivesItsTextAndArea) {
    CHoverTipOwner owner;
    // Its corner lies at (100, 100) on the screen, so a point inside the window is 100 further
    // right and down in screen coordinates.
    ASSERT_TRUE(owner.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(100, 100, 500, 400), nullptr, 0));
    CWnd child;
    ASSERT_TRUE(child.Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 60), &owner, 5));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&owner));
    TOOLINFOW window;
    // With TTF_IDISHWND the id is a window handle, and the tool's area is that whole window.
    window.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    window.hwnd = owner.m_hWnd;
    window.uId = reinterpret_cast<UINT_PTR>(child.m_hWnd);
    // Gives no text of its own; the owner is asked with TTN_NEEDTEXTW when the tip is needed.
    window.lpszText = LPSTR_TEXTCALLBACKW;
    ASSERT_TRUE(tip.AddTool(window));
    TOOLINFOW area;
    area.uFlags = TTF_SUBCLASS;
    area.hwnd = owner.m_hWnd;
    area.uId = 1;
    // In the owner's client coordinates: on the screen this is (300, 200) to (400, 300), the place
    // the cases below expect.
    area.rect = CRect(200, 100, 300, 200);
    area.lpszText = const_cast<wchar_t*>(L"Area tip");
    ASSERT_TRUE(tip.AddTool(area));

    const struct {
        CWnd* wnd; // under the pointer
        CPoint at; // on the screen
        const wchar_t* text; // null: no tip
        CRect place;
    } cases[] = {
        {&child, CPoint(160, 135), L"Child tip", CRect(110, 110, 210, 160)},
        {&owner, CPoint(350, 250), L"Area tip", CRect(300, 200, 400, 300)},
        {&owner, CPoint(399, 299), L"Area tip", CRect(300, 200, 400, 300)}, // the area's last pixel
        {&owner, CPoint(400, 250), nullptr, CRect()}, // just right of it
        {&owner, CPoint(150, 300), nullptr, CRect()},
        {&child, CPoint(350, 250), nullptr, CRect()}, // the area is the owner's, not the child's
    };
    for (const auto& c : cases) {
        CString text;
        CRect place;
        const bool found = NUi::FindHoverTip(c.wnd, c.at, &text, &place);
        EXPECT_EQ(found, c.text != nullptr) << c.at.x << "," << c.at.y;
        // Text and place are meaningful only when a tip was found.
        if (!c.text || !found) continue;
        EXPECT_EQ(text, CString(c.text));
        EXPECT_EQ(place, c.place);
    }
    // An inactive control shows nothing; a destroyed one neither.
    tip.Activate(FALSE);
    // Both outputs may be null when only the answer matters.
    EXPECT_FALSE(NUi::FindHoverTip(&child, CPoint(160, 135), nullptr, nullptr));
    tip.Activate(TRUE);
    // Deactivating kept the tools, so the same point gives a tip again without another AddTool.
    EXPECT_TRUE(NUi::FindHoverTip(&child, CPoint(160, 135), nullptr, nullptr));
    tip.DestroyWindow();
    EXPECT_FALSE(NUi::FindHoverTip(&child, CPoint(160, 135), nullptr, nullptr));
}

} // namespace
