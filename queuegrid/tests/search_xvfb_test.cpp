// The worklist tree's type-ahead search on a real X display (Xvfb): letters
// typed by xdotool into the shown control over the patient list of
// pydicom's samples select the first patient whose name starts with them,
// and the search tip shows them; the Escape key hides it.
#include "xvfb_fixture.h"

#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/header/wltooltip.h"

namespace {

class SearchOnX : public NTest::CQueueGridOnXTest {
protected:
    // The parent window holds the keyboard, the tree the focus.
    void FocusTree(CUIWLTreeCtrl* tree) {
        ASSERT_NO_FATAL_FAILURE(FocusParent());
        // Below the rows: a click there selects nothing.
        CRect r;
        tree->GetWindowRect(&r);
        ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.bottom - 20) +
                        " click 1"));
        ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == tree; })) << "the tree never got the keyboard";
    }
    static CString TipText(CUIWLToolTip* tip) {
        CString text;
        if (CWnd* label = tip->GetDlgItem(IDC_UI_WL_TOOLTIP_TEXT)) label->GetWindowText(text);
        return text;
    }
};

TEST_F(SearchOnX, TypedLettersSelectTheFirstMatchingPatientAndTheTipShowsThem) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid(CRect(0, 0, 800, 300));
    ASSERT_TRUE(grid);
    ASSERT_TRUE(ShowList(grid, ctrl.get(), NTest::kPatientListUid, 2, [](IUIWLView* view) {
        RG<CWLSortInfo> keys;
        keys.Add(CWLSortInfo{0x00100010, true});
        view->GetHeader(RIS_ITEM_PATIENT)->SetSortKeys(keys);
    }));
    CUIWLTreeCtrl* tree = grid->GetTree();
    FocusTree(tree);
    ASSERT_EQ(tree->GetSelectedCount(), 0u);

    // MR_small's patient DOE^JOHN, shown as "DOE, JOHN", in lower case.
    ASSERT_TRUE(Xdo("type --delay 60 do"));
    ASSERT_TRUE(Pump([&] { return tree->GetSearchText() == CString(L"do"); })) << tree->GetSearchText().ToUtf8();
    const HTREEITEM caret = tree->GetCaretItem();
    ASSERT_TRUE(caret);
    EXPECT_EQ(tree->GetItemIdentifier(caret).ToUtf8(), "123DOE^JOHN");
    EXPECT_TRUE(tree->IsSelected(caret));
    EXPECT_EQ(tree->GetSelectedCount(), 1u);
    CUIWLToolTip* tip = tree->GetSearchTip();
    ASSERT_TRUE(tip && tip->GetSafeHwnd());
    EXPECT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(TipText(tip).ToUtf8(), "do...");
    // Under the found row.
    CRect row, shown;
    ASSERT_TRUE(tree->GetItemRect(caret, &row, FALSE));
    tip->GetWindowRect(&shown);
    tree->ScreenToClient(&shown);
    EXPECT_EQ(shown.top, row.bottom);

    ASSERT_TRUE(Xdo("key Escape"));
    EXPECT_TRUE(Pump([&] { return !tip->IsWindowVisible(); }));
    EXPECT_TRUE(tree->GetSearchText().IsEmpty());
    EXPECT_EQ(tree->GetCaretItem(), caret);
}

} // namespace
