// The tree and the owner lists painting through Qt (offscreen): only the
// rows on screen are drawn or asked of the parent, a million owner-data rows
// cost one page, owner-drawn rows take MeasureItem's height and reach
// DrawItem, and keys select ranges in an owner-data list.
#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/headerctrl.h"
#include "platform/ui/input.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/winapp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

// The tests here share one application object and one Qt backend, made before the first test and
// removed after the last, so a test must not leave global state such as the key-state query
// changed behind it.
class QtTree : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Both environment variables must be set before the backend is installed, because Qt reads
        // them while it starts. The final 1 overrides a platform already chosen, so no display is
        // needed.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-ui-tree-qt-runtime";
        std::filesystem::create_directories(runtime);
        // Qt expects a runtime directory that its owner alone can enter.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // The final 0 keeps a runtime directory that the environment already names.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        s_app = new CWinApp(L"ui tree test");
        ASSERT_TRUE(NUi::InstallQtBackend(s_app));
    }
    static void TearDownTestSuite() {
        // The backend was installed on s_app, so it goes before the object it was given.
        NUi::RemoveQtBackend();
        delete s_app;
    }
    static CWinApp* s_app;
};
CWinApp* QtTree::s_app = nullptr;

// Lets Qt show what waits to be shown.
void Settle() {
    CWinApp* app = AfxGetApp();
    // The limit of 20 messages ends the loop even when handling one message keeps posting another.
    for (int i = 0; i < 20 && app->GetMessagePump().PeekMessage(*app); ++i) app->PumpMessage();
}

// Paints the window and its children now, as a first show does.
void PaintNow(CWnd* wnd) {
    // Pending messages run first, so a late show or resize cannot change what is painted below.
    // The recursion then reaches nested children too, such as a header inside a list.
    Settle();
    wnd->Invalidate(FALSE);
    wnd->UpdateWindow();
    for (CWnd* child = wnd->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) PaintNow(child);
}

// The parent of an owner-data list: gives each cell's text and counts what it was asked.
class CDataParent : public CWnd {
public:
    // A set of row indexes: the four cells of a row count once, so its size compares directly with
    // the rows of a page.
    std::set<int> asked;
    int measured = 0;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            asked.insert(info->item.iItem);
            const std::wstring text = L"row " + std::to_wstring(info->item.iItem) + L"." + std::to_wstring(info->item.iSubItem);
            wcsncpy(info->item.pszText, text.c_str(), static_cast<std::size_t>(info->item.cchTextMax));
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

class CDrawnList : public CListCtrl {
public:
    std::set<int> drawn;
    int height = 0;
    void DrawItem(DRAWITEMSTRUCT* item) override {
        // A row drawn twice still counts once, while height keeps the value of the row drawn last.
        drawn.insert(static_cast<int>(item->itemID));
        height = item->rcItem.bottom - item->rcItem.top;
        item->hDC->FillSolidRect(&item->rcItem, (item->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(0, 200, 0));
    }
    // The test reads this 31 back from rcItem in DrawItem, which shows that the measured height
    // reached the row layout.
    void MeasureItem(MEASUREITEMSTRUCT* item) override { item->itemHeight = 31; }
};

TEST_F(QtTree, AMillionOwnerDataRowsCostOnePage) {
    CDataParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 420, 300), nullptr, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 400, 280), &parent, 40));
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, (L"C" + std::to_wstring(c)).c_str(), LVCFMT_LEFT, 90);
    ASSERT_NE(list.GetHeaderCtrl(), nullptr);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 4);
    // An owner-data list is told how many rows there are and nothing more; no row is inserted.
    ASSERT_TRUE(list.SetItemCountEx(1000000));
    EXPECT_EQ(list.GetItemCount(), 1000000);
    parent.ShowWindow(SW_SHOW);
    PaintNow(&parent);
    const int page = list.GetCountPerPage();
    EXPECT_GT(page, 5);
    ASSERT_FALSE(parent.asked.empty()) << "the first page was painted";
    // The extra row allows for one cut off at the bottom edge: rows 0 to page are page + 1 rows,
    // and the highest index is page.
    EXPECT_LE(static_cast<int>(parent.asked.size()), page + 1);
    EXPECT_LE(*parent.asked.rbegin(), page);
    // A row far off screen still has its text, fetched from the parent on demand. The question
    // adds row 999999 to the asked set, so this follows the checks on the set, which is cleared
    // afterwards.
    EXPECT_EQ(list.GetItemText(999999, 2), CString(L"row 999999.2"));

    parent.asked.clear();
    list.EnsureVisible(999999, FALSE);
    PaintNow(&list);
    // The last full page ends at row 999999: with 12 rows a page the top row would be 999988.
    EXPECT_EQ(list.GetTopIndex(), 1000000 - page);
    EXPECT_LE(static_cast<int>(parent.asked.size()), page + 1) << "scrolling to the end asks for the last page only";

    // Keys select ranges over the rows the parent keeps.
    NUi::KeyStateQuery old = NUi::SetKeyStateQuery([](int) { return false; });
    // Row 10 is selected and focused with no key held, which makes it the start of the range.
    list.SetItemState(10, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    CWnd* focus = nullptr;
    list.SetFocus();
    // The keys go to whichever window really took the focus, which need not be the list itself.
    focus = CWnd::GetFocus();
    ASSERT_NE(focus, nullptr);
    NUi::SetKeyStateQuery([](int vk) { return vk == VK_SHIFT; });
    // Two steps down from row 10 with Shift held move the focus to 12 and select 10, 11 and 12.
    focus->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    focus->SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    NUi::SetKeyStateQuery(std::move(old));
    std::vector<int> selected;
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED)) selected.push_back(i);
    EXPECT_EQ(selected, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 12);
}

TEST_F(QtTree, OwnerDrawnRowsTakeTheMeasuredHeightAndOnlyShownOnesAreDrawn) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 420, 300), nullptr, 0));
    CDrawnList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 400, 280), &parent, 41));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    for (int i = 0; i < 200; ++i) list.InsertItem(i, (L"item " + std::to_wstring(i)).c_str());
    parent.ShowWindow(SW_SHOW);
    PaintNow(&parent);
    EXPECT_EQ(list.height, 31);
    ASSERT_FALSE(list.drawn.empty());
    EXPECT_LE(static_cast<int>(list.drawn.size()), list.GetCountPerPage() + 1);
    EXPECT_EQ(list.GetItemText(150, 0), CString(L"item 150"));
    // A row inserted above the focused one leaves the focus on its row.
    list.SetItemState(150, LVIS_FOCUSED, LVIS_FOCUSED);
    list.InsertItem(3, L"new");
    // Inserting at index 3 pushes the later rows down by one, so the focused row 150 is now 151
    // with the same text.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 151);
    EXPECT_EQ(list.GetItemText(151, 0), CString(L"item 150"));
}

TEST_F(QtTree, TreePaintsOnlyTheRowsInItsArea) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 420, 300), nullptr, 0));
    SECTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 400, 280), &parent, 42));
    tree.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    tree.InsertColumn(1, L"ID", LVCFMT_LEFT, 100);
    for (int i = 0; i < 5000; ++i) {
        HTREEITEM item = tree.InsertItem((L"patient " + std::to_wstring(i)).c_str());
        tree.SetItemString(item, 1, std::to_wstring(i).c_str());
    }
    parent.ShowWindow(SW_SHOW);
    PaintNow(&parent);
    const int page = tree.GetCountPerPage();
    EXPECT_GT(tree.GetLastPaintedRowCount(), 0);
    EXPECT_LE(tree.GetLastPaintedRowCount(), page + 1);

    // One row invalidated: one row painted.
    tree.InvalidateRow(3);
    // PaintNow would invalidate the whole window and repaint a page, so the pending one-row area
    // is painted directly.
    tree.UpdateWindow();
    EXPECT_EQ(tree.GetLastPaintedRowCount(), 1);
    tree.SendMessage(WM_VSCROLL, SB_BOTTOM);
    PaintNow(&tree);
    EXPECT_EQ(tree.GetFirstVisibleIndex(), 5000 - page);
    EXPECT_LE(tree.GetLastPaintedRowCount(), page + 1);
}

} // namespace
