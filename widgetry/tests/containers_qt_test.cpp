// The tab control with its pages, the splitter and the scroll window over
// Qt (offscreen): pages shown, hidden, released and removed, the bar moved
// by size changes and drags within the panes' minimums, the child scrolled.
#include "qt_dialog_fixture.h"

#include "widgetry/scrollwndex.h"
#include "widgetry/splitterex.h"
#include "widgetry/tabctrlex.h"
#include "widgetry/wndutils.h"

#include "platform/ui/input.h"

#include <memory>

namespace {

// A child window with a minimum size that tells when its object goes.
class CPage : public CUIControl<CWnd> {
public:
    explicit CPage(bool* deleted = nullptr) : m_deleted(deleted) {}
    ~CPage() override {
        if (m_deleted) *m_deleted = true;
    }
    bool Make(CWnd* parent, const wchar_t* text) {
        return CWnd::Create(WC_WND, text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), parent, 0) != FALSE;
    }
    CSize m_min{0, 0};

protected:
    void OnGetMinMaxInfo(MINMAXINFO* info) {
        info->ptMinTrackSize.x = m_min.cx;
        info->ptMinTrackSize.y = m_min.cy;
    }
    bool* m_deleted;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPage, CWnd)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

class ContainersOnQt : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        ASSERT_TRUE(m_parent.CreateEx(0, WC_WND, L"", WS_POPUP | WS_VISIBLE, CRect(100, 100, 1300, 1200), nullptr, 0));
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        NTest::CQtDialogTest::TearDown();
    }
    // Three pages "A", "B", "C" in a tab control; the first current.
    void MakeTabs(CUITabCtrlEx& tabs, CPage* pages[3], bool own) {
        ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 310), &m_parent, 500));
        const wchar_t* names[] = {L"A", L"B", L"C"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(pages[i]->Make(&m_parent, names[i]));
            tabs.InsertAt(names[i], pages[i], -1, own, false);
        }
    }
    CWnd m_parent;
};

TEST_F(ContainersOnQt, TabsShowOnePageOverTheirDisplayArea) {
    CUITabCtrlEx tabs;
    CPage* pages[3] = {new CPage, new CPage, new CPage};
    MakeTabs(tabs, pages, true);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_TRUE(pages[0]->IsWindowVisible());
    EXPECT_FALSE(pages[1]->IsWindowVisible()) << "inserted without activate: hidden";
    CRect area(10, 10, 410, 310);
    tabs.AdjustRect(FALSE, &area);
    EXPECT_EQ(NUIWndUtils::GetCoords(pages[2]), area);
    EXPECT_EQ(m_parent.GetWindow(GW_CHILD), pages[0]) << "the current page is the topmost sibling";

    // A click on the third tab shows its page; the tab control takes the page's text.
    CRect third;
    tabs.GetItemRect(2, &third);
    tabs.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(third.CenterPoint().x, third.CenterPoint().y));
    EXPECT_EQ(tabs.GetCurrentChildWindow(), pages[2]);
    EXPECT_TRUE(pages[2]->IsWindowVisible());
    EXPECT_FALSE(pages[0]->IsWindowVisible());
    CString text;
    tabs.GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "C");

    // Removing the current last tab activates the one before; a tab that is not current, the first.
    EXPECT_TRUE(tabs.RemoveAt(2));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_TRUE(pages[1]->IsWindowVisible());
    EXPECT_TRUE(tabs.Activate(pages[1]));
    EXPECT_TRUE(tabs.RemoveAt(0));
    EXPECT_EQ(tabs.GetCurrentChildWindow(), pages[1]);
    EXPECT_EQ(tabs.GetItemCount(), 1);
    EXPECT_FALSE(tabs.RemoveAt(5));
    EXPECT_EQ(tabs.GetChildWindowAt(5), nullptr);

    // Releasing the only tab leaves the page where it was, behind the tab control.
    CUIWndMove* released = tabs.ReleaseAt(0);
    EXPECT_EQ(released, pages[1]);
    EXPECT_EQ(tabs.GetItemCount(), 0);
    EXPECT_TRUE(pages[1]->IsWindowVisible());
    EXPECT_EQ(NUIWndUtils::GetCoords(pages[1]), area);
    EXPECT_EQ(m_parent.GetWindow(GW_CHILD), &tabs);
    EXPECT_FALSE(tabs.ActivateAt(0, false)) << "no tabs";
    delete pages[1]; // released: the caller's again
}

TEST_F(ContainersOnQt, RemovingAPageTheControlDoesNotOwnLeavesItsObjectAlone) {
    bool deleted[3] = {false, false, false};
    CPage* pages[3] = {new CPage(&deleted[0]), new CPage(&deleted[1]), new CPage(&deleted[2])};
    std::unique_ptr<CPage> kept(pages[1]);
    {
        CUITabCtrlEx tabs;
        ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 310), &m_parent, 500));
        const wchar_t* names[] = {L"A", L"B", L"C"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(pages[i]->Make(&m_parent, names[i]));
            tabs.InsertAt(names[i], pages[i], -1, i != 1, false);
        }
        EXPECT_TRUE(tabs.RemoveAt(1));
        EXPECT_FALSE(deleted[1]) << "a page inserted without ownership stays its caller's";
        EXPECT_EQ(kept->m_hWnd, nullptr) << "its window is destroyed as before";
        EXPECT_TRUE(tabs.RemoveAt(0));
        EXPECT_TRUE(deleted[0]) << "an owned page goes with its tab";
        EXPECT_FALSE(deleted[2]);
    }
    EXPECT_TRUE(deleted[2]) << "the control deletes the pages it still owns";
}

TEST_F(ContainersOnQt, SplitterBarFollowsSizeChangesAndStaysWithinThePanes) {
    const struct {
        CUISplitterEx::enumSizeMode mode;
        double bar;
    } cases[] = {{CUISplitterEx::SIZE_PROPORTIONAL, 300}, {CUISplitterEx::SIZE_FIRST, 651},
                 {CUISplitterEx::SIZE_FIXED, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CUISplitterEx splitter;
        ASSERT_TRUE(splitter.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 501), &m_parent, true, 30, c.mode));
        EXPECT_EQ(splitter.GetBarPosition(), 150);
        CPage first, second;
        ASSERT_TRUE(first.Make(&splitter, L"first"));
        ASSERT_TRUE(second.Make(&splitter, L"second"));
        splitter.SetChildren(&first, &second, false);
        EXPECT_EQ(NUIWndUtils::GetCoords(&first), CRect(0, 0, 400, 147));
        EXPECT_EQ(NUIWndUtils::GetCoords(&second), CRect(0, 153, 400, 501));
        splitter.MoveWindow(0, 0, 400, 1002);
        EXPECT_EQ(splitter.GetBarPosition(), c.bar);
        splitter.DestroyWindow();
    }

    // Dragging: beyond the second pane's minimum the bar stops; the first pane's minimum wins when both do not fit.
    CUISplitterEx splitter;
    ASSERT_TRUE(splitter.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &m_parent, false, 50,
                                CUISplitterEx::SIZE_PROPORTIONAL));
    CPage left, right;
    ASSERT_TRUE(left.Make(&splitter, L"left"));
    ASSERT_TRUE(right.Make(&splitter, L"right"));
    left.m_min = CSize(100, 0);
    right.m_min = CSize(150, 0);
    splitter.SetChildren(&left, &right, false);
    EXPECT_EQ(splitter.GetSplitterPercentage(), 50);
    auto drag = [&](int from, int to) {
        splitter.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(from, 200));
        splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 200));
        splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 200));
    };
    drag(300, 590);
    EXPECT_EQ(splitter.GetBarPosition(), 450);
    drag(450, 5);
    EXPECT_EQ(splitter.GetBarPosition(), 100);
    EXPECT_EQ(NUIWndUtils::GetCoords(&left).right, 97);
    drag(10, 300); // not on the bar: nothing
    EXPECT_EQ(splitter.GetBarPosition(), 100);
    drag(100, 300);
    EXPECT_EQ(splitter.GetBarPosition(), 300);
    right.m_min = CSize(550, 0);
    drag(300, 60);
    EXPECT_EQ(splitter.GetBarPosition(), 100) << "the first pane's minimum wins over the second's";
    MINMAXINFO limits{};
    NUIWndUtils::GetMinMaxInfo(&splitter, &limits);
    EXPECT_EQ(limits.ptMinTrackSize.x, 100 + 550 + 6);
    splitter.SetShowMode(CUISplitterEx::SHOW_SECOND);
    EXPECT_FALSE(left.IsWindowVisible());
    EXPECT_EQ(NUIWndUtils::GetCoords(&right), CRect(0, 0, 600, 400));
    splitter.DestroyWindow();
}

TEST_F(ContainersOnQt, ScrollWindowShowsTheBarsItsChildNeeds) {
    CUIScrollWndEx scroller;
    ASSERT_TRUE(scroller.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 500), &m_parent));
    CPage child;
    ASSERT_TRUE(child.Make(&scroller, L"child"));
    child.m_min = CSize(600, 400);
    scroller.SetChild(&child, false);
    EXPECT_TRUE(scroller.GetStyle() & WS_HSCROLL);
    EXPECT_FALSE(scroller.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(NUIWndUtils::GetCoords(&child), CRect(0, 0, 600, 500 - GetSystemMetrics(SM_CYHSCROLL)));
    scroller.SendMessage(WM_HSCROLL, SB_BOTTOM);
    EXPECT_EQ(NUIWndUtils::GetCoords(&child).left, -100);
    scroller.SendMessage(WM_HSCROLL, SB_LINEUP);
    EXPECT_EQ(NUIWndUtils::GetCoords(&child).left, -50);
    scroller.SendMessage(WM_HSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(NUIWndUtils::GetCoords(&child).left, -100) << "kept within the child";

    // Less than the child's height once the horizontal bar is there: the vertical one as well.
    child.m_min = CSize(600, 490);
    scroller.UpdateSizing();
    EXPECT_TRUE(scroller.GetStyle() & WS_VSCROLL);
    child.m_min = CSize(100, 100);
    scroller.UpdateSizing();
    EXPECT_FALSE(scroller.GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(NUIWndUtils::GetCoords(&child), CRect(0, 0, 500, 500));
    scroller.DestroyWindow();
}

} // namespace
