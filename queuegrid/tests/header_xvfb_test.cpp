// The worklist control's column header on a real X display (Xvfb), driven
// by xdotool over a study list whose view is stored in the user's registry:
// dividers dragged and double-clicked, columns moved, the leading item held
// in place, clicks that sort with the mark (against a committed picture),
// the context menus with and without the customisation switch, and the
// strip without its query row.
#include "xvfb_fixture.h"

#include "basecraft/keyenum.h"
#include "paneforge/framework/uiwinapp.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wlheaderdata.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kViewUid = L"1.2.999.100.1";

class HeaderOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        NTest::CQueueGridOnXTest::SetUp();
        MachineKey(L"Worklists");
        CGKey worklists;
        ASSERT_TRUE(worklists.OpenUser(L"Worklists"));
        ASSERT_TRUE(m_views.SetKey(worklists, L"Views"));
    }
    void TearDown() override {
        CUIWinApp::SetPermissionCustomizeUI(false);
        NTest::CQueueGridOnXTest::TearDown();
    }

    // A control showing the study list through a view stored below the
    // user's views key; keep the view's first columns only when given.
    CUIQueueGrid* ShowStoredStudies(int keepColumns = -1) {
        const auto ctrl = MakeController();
        CUIQueueGrid* grid = MakeGrid();
        const ref_ptr<IRisMetaListItem> item = MetaItem(NTest::kStudyListUid);
        if (!grid || !item) return nullptr;
        const ref_ptr<IUIWLView> model = CUIWLView::NewDefault(item.get());
        const ref_ptr<CUIWLView> view(new CUIWLView());
        if (!model || !view->InitEx(&m_views, L"Studies", CGUID(kViewUid), CGUID(NTest::kStudyListUid), model.get()))
            return nullptr;
        m_viewName = view->GetKey()->GetEnumName();
        NDcm::CSet everything;
        view->SetInitialQuery(everything);
        const ref_ptr<CUIWLHeaderData> studies = view->GetHeader(RIS_ITEM_STUDY);
        while (keepColumns >= 0 && studies->GetColumnCount() > keepColumns) studies->RemoveColumn(keepColumns);
        view->Store();
        grid->SetListCtrl(ctrl.get());
        grid->SetView(view.get());
        if (!Pump([&] { return Roots(grid).size() == 2 && !grid->GetTree()->IsProcessingCommand(); })) return nullptr;
        return grid;
    }
    // The study columns as a fresh view reads them back from the registry.
    ref_ptr<CUIWLHeaderData> StoredStudyHeader() {
        const ref_ptr<CUIWLView> read(new CUIWLView());
        EXPECT_TRUE(read->Init(&m_views, m_viewName));
        return read->GetHeader(RIS_ITEM_STUDY);
    }
    static CUIWLHeader* Shown(CUIQueueGrid* grid) {
        CUIWLHeader* header = grid->GetHeader()->GetShownHeader();
        EXPECT_NE(header, nullptr);
        if (header) EXPECT_EQ(header->GetKind(), RIS_ITEM_STUDY);
        return header;
    }
    // A point of the header's title row on screen: dx right of the item's left edge, or of its divider.
    static CPoint OnItem(CUIWLHeader* header, int item, int dx, bool fromDivider = false) {
        CRect r;
        header->GetItemRect(item, &r);
        CPoint p((fromDivider ? r.right : r.left) + dx, header->GetTitleHeight() / 2);
        header->ClientToScreen(&p);
        return p;
    }
    static bool Xdo(const std::string& command) { return NTest::Run("xdotool " + command + " 2>&1") == 0; }
    static std::string At(CPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    // Presses at from, moves in steps to to and releases, the control seeing each step.
    void Drag(CPoint from, CPoint to) {
        ASSERT_TRUE(Xdo("mousemove --sync " + At(from) + " mousedown 1"));
        Settle();
        for (int step = 1; step <= 3; ++step) {
            ASSERT_TRUE(Xdo("mousemove --sync " + At(CPoint(from.x + (to.x - from.x) * step / 3, to.y))));
            Settle();
        }
        ASSERT_TRUE(Xdo("mouseup 1"));
        Settle();
    }
    void Settle() { Pump([] { return false; }, 0.15); }
    static std::vector<unsigned long> Tags(const CUIWLHeaderData& header) {
        std::vector<unsigned long> tags;
        for (int i = 0; i < header.GetColumnCount(); ++i) tags.push_back(header.GetColumn(i)->GetTag());
        return tags;
    }
    static int ItemWidth(CUIWLHeader* header, int item) {
        HDITEMW data;
        data.mask = HDI_WIDTH;
        header->GetItem(item, &data);
        return data.cxy;
    }

    // The texts of the popup menus shown after a right click at the point (none: no popup showed).
    std::vector<std::string> PopupAfterRightClick(CPoint at) {
        std::vector<std::string> texts;
        bool seen = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    if (!action->isSeparator()) texts.push_back(action->text().toStdString());
                seen = true;
                menu->close();
            }
        });
        closer.start(50);
        EXPECT_TRUE(Xdo("mousemove --sync " + At(at) + " click 3"));
        Pump([&] { return seen; }, 2);
        closer.stop();
        return texts;
    }

    CGKeyEnumParent m_views;
    CString m_viewName;
};

TEST_F(HeaderOnX, DividersSizeColumnsToAtLeastFortyAndFitTheirContentAndAreStored) {
    CUIQueueGrid* grid = ShowStoredStudies();
    ASSERT_NE(grid, nullptr);
    CUIWLHeader* header = Shown(grid);
    ASSERT_NE(header, nullptr);
    const ref_ptr<CUIWLHeaderData> studies = grid->GetView()->GetHeader(RIS_ITEM_STUDY);
    ASSERT_GE(studies->GetColumnCount(), 3);

    // The study date's divider dragged far left (below 40 pixels) leaves the column at 40.
    const int before = studies->GetColumn(1)->m_width;
    ASSERT_GT(before, 60);
    Drag(OnItem(header, 2, 0, true), OnItem(header, 2, -(before - 10), true));
    EXPECT_TRUE(Pump([&] { return studies->GetColumn(1)->m_width == 40; }, 5)) << studies->GetColumn(1)->m_width;
    EXPECT_EQ(ItemWidth(header, 2), 40);
    EXPECT_EQ(StoredStudyHeader()->GetColumn(1)->m_width, 40);
    // The tree is as wide as the header's columns.
    EXPECT_EQ(grid->GetHeader()->GetContentWidth(), studies->GetTotalWidth() + 50);

    // A double click on the patient name's divider fits the widest name shown plus 20.
    const unsigned long name = studies->GetColumn(2)->GetTag();
    ASSERT_EQ(name, 0x00100010ul);
    const int fit = grid->GetTree()->GetColumnContentWidth(RIS_ITEM_STUDY, name);
    ASSERT_GT(fit, 40) << "the names' width";
    ASSERT_NE(fit, studies->GetColumn(2)->m_width);
    ASSERT_TRUE(Xdo("mousemove --sync " + At(OnItem(header, 3, 0, true)) + " click --repeat 2 --delay 80 1"));
    EXPECT_TRUE(Pump([&] { return studies->GetColumn(2)->m_width == fit; }, 5)) << studies->GetColumn(2)->m_width;
    EXPECT_EQ(ItemWidth(header, 3), fit);
    EXPECT_EQ(StoredStudyHeader()->GetColumn(2)->m_width, fit);
}

TEST_F(HeaderOnX, AColumnDraggedMovesAndIsStoredAndTheLeadingItemNeitherSizesNorMoves) {
    CUIQueueGrid* grid = ShowStoredStudies();
    ASSERT_NE(grid, nullptr);
    CUIWLHeader* header = Shown(grid);
    ASSERT_NE(header, nullptr);
    const ref_ptr<CUIWLHeaderData> studies = grid->GetView()->GetHeader(RIS_ITEM_STUDY);
    const std::vector<unsigned long> tags = Tags(*studies);
    ASSERT_GE(tags.size(), 3u);
    const int lead = ItemWidth(header, 0);

    // The leading item's divider and the item itself stay put.
    Drag(OnItem(header, 0, 0, true), OnItem(header, 0, 80, true));
    EXPECT_EQ(ItemWidth(header, 0), lead);
    Drag(OnItem(header, 0, lead / 2), OnItem(header, 2, 20));
    EXPECT_EQ(Tags(*studies), tags);
    EXPECT_EQ(header->OrderToIndex(0), 0);

    // The study date dragged onto the status column takes its place.
    Drag(OnItem(header, 2, 30), OnItem(header, 1, 10));
    std::vector<unsigned long> moved = tags;
    std::swap(moved[0], moved[1]);
    EXPECT_TRUE(Pump([&] { return Tags(*studies) == moved; }, 5));
    EXPECT_EQ(Tags(*StoredStudyHeader()), moved);
    // The items follow the columns, in their own order.
    HDITEMW first;
    wchar_t text[64] = {};
    first.mask = HDI_TEXT | HDI_ORDER;
    first.pszText = text;
    first.cchTextMax = 64;
    ASSERT_TRUE(header->GetItem(1, &first));
    EXPECT_EQ(CString(text), studies->GetColumn(0)->GetCaption());
    EXPECT_EQ(first.iOrder, 1);
}

TEST_F(HeaderOnX, ClicksFlipALoneKeyOrMakeANewAscendingOneWithTheMark) {
    CUIQueueGrid* grid = ShowStoredStudies();
    ASSERT_NE(grid, nullptr);
    CUIWLHeader* header = Shown(grid);
    ASSERT_NE(header, nullptr);
    IUIWLView* view = grid->GetView().get();
    const ref_ptr<CUIWLHeaderData> studies = view->GetHeader(RIS_ITEM_STUDY);
    ASSERT_TRUE(view->IsSortAllowed());
    const unsigned long date = studies->GetColumn(1)->GetTag();
    const unsigned long name = studies->GetColumn(2)->GetTag();
    const unsigned long id = studies->GetColumn(3)->GetTag();
    auto click = [&](int item) {
        ASSERT_TRUE(Xdo("mousemove --sync " + At(OnItem(header, item, 20)) + " click 1"));
        Settle();
    };
    using Keys = RG<CWLSortInfo>;

    click(2);
    EXPECT_EQ(studies->GetSortKeys(), (Keys{CWLSortInfo{date, true}}));
    EXPECT_EQ(header->GetSortMarkColumn(), 1);
    EXPECT_EQ(StoredStudyHeader()->GetSortKeys(), (Keys{CWLSortInfo{date, true}}));
    // What the user sees: the ascending mark at the right of the study date only.
    EXPECT_LT(DiffersFromShot(header, "header_sort_ascending"), 300);

    click(2);
    EXPECT_EQ(studies->GetSortKeys(), (Keys{CWLSortInfo{date, false}}));
    EXPECT_EQ(header->GetSortMarkColumn(), 1);
    HDITEMW mark;
    mark.mask = HDI_FORMAT | HDI_BITMAP;
    ASSERT_TRUE(header->GetItem(2, &mark));
    EXPECT_TRUE(mark.fmt & HDF_BITMAP);
    EXPECT_EQ(mark.hbm, CUIWLHeader::GetSortMarkBitmaps()[0]) << "the descending mark";

    click(3);
    EXPECT_EQ(studies->GetSortKeys(), (Keys{CWLSortInfo{name, true}}));
    EXPECT_EQ(header->GetSortMarkColumn(), 2);
    mark.mask = HDI_FORMAT;
    ASSERT_TRUE(header->GetItem(2, &mark));
    EXPECT_FALSE(mark.fmt & HDF_BITMAP) << "the old mark goes";
    EXPECT_EQ(StoredStudyHeader()->GetSortKeys(), (Keys{CWLSortInfo{name, true}}));

    // With locked items the last of several keys follows the clicks; the first keeps the mark.
    view->EnableLockItems(true);
    studies->SetSortKeys(Keys{CWLSortInfo{name, true}, CWLSortInfo{date, true}});
    click(4);
    EXPECT_EQ(studies->GetSortKeys(), (Keys{CWLSortInfo{name, true}, CWLSortInfo{id, true}}));
    click(4);
    EXPECT_EQ(studies->GetSortKeys(), (Keys{CWLSortInfo{name, true}, CWLSortInfo{id, false}}));
    click(4);
    EXPECT_EQ(studies->GetSortKeys(), (Keys{CWLSortInfo{name, true}, CWLSortInfo{id, true}}));
    EXPECT_EQ(header->GetSortMarkColumn(), 2);
}

TEST_F(HeaderOnX, TheAddItemBeyondTheLastColumnShowsOnlyWhenCustomisingIsAllowed) {
    CUIQueueGrid* grid = ShowStoredStudies(3);
    ASSERT_NE(grid, nullptr);
    CUIWLHeader* header = Shown(grid);
    ASSERT_NE(header, nullptr);
    const CPoint beyond = OnItem(header, 3, 60, true);

    CUIWinApp::SetPermissionCustomizeUI(false);
    EXPECT_TRUE(PopupAfterRightClick(beyond).empty());
    EXPECT_EQ(header->GetContextIndex(), -1);
    EXPECT_EQ(PopupAfterRightClick(OnItem(header, 2, 10)), std::vector<std::string>{"Extended Sort..."});
    EXPECT_EQ(header->GetContextIndex(), 1);
    EXPECT_EQ(header->GetContextColumn()->GetTag(), grid->GetView()->GetHeader(RIS_ITEM_STUDY)->GetColumn(1)->GetTag());

    CUIWinApp::SetPermissionCustomizeUI(true);
    EXPECT_EQ(PopupAfterRightClick(beyond), std::vector<std::string>{"Add Column..."});
    EXPECT_EQ(header->GetContextIndex(), 3);
    EXPECT_EQ(header->GetContextColumn(), ref_ptr<CUIWLColumn>());
    EXPECT_EQ(PopupAfterRightClick(OnItem(header, 1, 10)),
              (std::vector<std::string>{"Edit Column...", "Add Column...", "Remove Column", "Extended Sort..."}));
    EXPECT_EQ(header->GetContextIndex(), 0);
    // Left of the columns (the leading item) no menu shows.
    EXPECT_TRUE(PopupAfterRightClick(OnItem(header, 0, 5)).empty());
}

TEST_F(HeaderOnX, WithoutTheQueryRowNoHeaderHasAFilterBarAndTheStripIsHalfAsHigh) {
    // The default shows the query row and is written for the user to find.
    CUIQueueGrid* shown = ShowStoredStudies();
    ASSERT_NE(shown, nullptr);
    CGKey worklists;
    ASSERT_TRUE(worklists.OpenVestral(L"Worklists"));
    bool stored = false;
    ASSERT_TRUE(worklists.GetTagBool(&stored, L"ColumnHeaderQueryShow"));
    EXPECT_TRUE(stored);
    EXPECT_TRUE(shown->GetHeader()->IsQueryRowShown());
    EXPECT_TRUE(Shown(shown)->GetStyle() & HDS_FILTERBAR) << "the root kind's header queries";
    EXPECT_TRUE(Shown(shown)->GetResetButton()->IsWindowVisible()) << "the query row's reset";
    CRect full;
    shown->GetHeader()->GetClientRect(&full);

    ASSERT_TRUE(worklists.SetTagBool(L"ColumnHeaderQueryShow", false));
    m_grids.clear();
    CUIQueueGrid* plain = ShowStoredStudies();
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->GetHeader()->IsQueryRowShown());
    ASSERT_EQ(plain->GetHeader()->GetHeaders().size(), 7u);
    for (const auto& header : plain->GetHeader()->GetHeaders())
        EXPECT_FALSE(header->GetStyle() & HDS_FILTERBAR) << header->GetKind();
    CRect half;
    plain->GetHeader()->GetClientRect(&half);
    EXPECT_EQ(half.Height(), full.Height() / 2);
    // The tree begins right below the lower strip.
    CRect strip, tree;
    plain->GetHeader()->GetWindowRect(&strip);
    plain->GetTree()->GetWindowRect(&tree);
    EXPECT_EQ(tree.top, strip.bottom);
    EXPECT_FALSE(Shown(plain)->GetResetButton()->IsWindowVisible());
}

} // namespace
