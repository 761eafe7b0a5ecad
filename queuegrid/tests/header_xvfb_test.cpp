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

constexpr const wchar_t* kHeaderViewUid = L"1.2.999.100.1";

class HeaderOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        NTest::CQueueGridOnXTest::SetUp();
        MachineKey(L"Worklists");
        CGKey worklists;
        ASSERT_TRUE(worklists.OpenUser(L"Worklists"));
        ASSERT_TRUE(m_views.SetKey(worklists, L"Views"));
        // Out of every window, where no test points.
        ASSERT_TRUE(Xdo("mousemove 1275 1020"));
        m_pointer = CPoint(1275, 1020);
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
        if (!model || !view->InitEx(&m_views, L"Studies", CGUID(kHeaderViewUid), CGUID(NTest::kStudyListUid), model.get()))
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
        m_header = Shown(grid);
        return m_header ? grid : nullptr;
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
        if (header) {
            EXPECT_EQ(header->GetKind(), RIS_ITEM_STUDY);
        }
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
    // Moves the pointer there, then runs the rest (a synchronous move to where the pointer is would wait for ever).
    bool At(CPoint p, const std::string& then = std::string()) {
        const std::string move = m_pointer == p ? std::string()
                                                : "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " ";
        m_pointer = p;
        return move.empty() && then.empty() ? true : Xdo(move + then);
    }
    // Presses at from, moves in steps to to and releases, the control seeing each step.
    void Drag(CPoint from, CPoint to) {
        ASSERT_TRUE(At(from, "mousedown 1"));
        Settle();
        for (int step = 1; step <= 3; ++step) {
            ASSERT_TRUE(At(CPoint(from.x + (to.x - from.x) * step / 3, to.y)));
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
    // The right end of an item's title (where a sort mark shows) in the strip's coordinates.
    static CRect TitleEnd(CUIQueueGrid* grid, CUIWLHeader* header, int item) {
        CRect r;
        header->GetItemRect(item, &r);
        header->ClientToScreen(&r);
        grid->GetHeader()->ScreenToClient(&r);
        return CRect(r.right - 20, 2, r.right - 2, header->GetTitleHeight() - 2);
    }
    // The pixels of the picture's rectangle darker than middle grey (the header's text is not there).
    static int DarkPixels(const std::string& picture, const CRect& r) {
        std::string out;
        NTest::Run("convert '" + picture + "' -crop " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) +
                       "+" + std::to_string(r.left) + "+" + std::to_string(r.top) +
                       " +repage -colorspace Gray -threshold 50% -format '%[fx:round(w*h*(1-mean))]' info: 2>&1",
                   &out);
        return std::atoi(out.c_str());
    }
    static int ItemWidth(CUIWLHeader* header, int item) {
        HDITEMW data;
        data.mask = HDI_WIDTH;
        header->GetItem(item, &data);
        return data.cxy;
    }

    // The texts of the popup menu shown after a right click at the point (none: no popup showed); the
    // item of the text choose is clicked, else the menu is closed. A message box shown then is answered
    // with Yes, its text kept in asked.
    // expected false: no menu should come, and a short wait shows that none does.
    std::vector<std::string> PopupAfterRightClick(CPoint at, bool expected, const std::string& choose = std::string(),
                                                  std::string* asked = nullptr) {
        std::vector<std::string> texts;
        bool seen = false, answered = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && !seen) {
                seen = true;
                QAction* chosen = nullptr;
                for (QAction* action : menu->actions()) {
                    if (action->isSeparator()) continue;
                    texts.push_back(action->text().toStdString());
                    if (texts.back() == choose) chosen = action;
                }
                if (!chosen) {
                    menu->close();
                    return;
                }
                const QRect item = menu->actionGeometry(chosen);
                const QPoint centre = menu->mapToGlobal(item.center());
                EXPECT_TRUE(At(CPoint(centre.x(), centre.y()), "click 1"));
                return;
            }
            if (!asked || answered) return;
            const std::vector<CWnd*> boxes = ShownWith(1001);
            CWnd* yes = boxes.empty() ? nullptr : boxes.front()->GetDlgItem(IDYES);
            if (!yes || !yes->IsWindowVisible()) return;
            answered = true;
            boxes.front()->GetDlgItem(1001)->GetWindowText(m_text);
            *asked = m_text.ToUtf8();
            CRect r;
            yes->GetWindowRect(&r);
            EXPECT_TRUE(At(r.CenterPoint(), "click 1"));
        });
        watch.start(50);
        EXPECT_TRUE(At(at, "click 3"));
        Pump([&] { return seen && (!asked || answered) && !QApplication::activePopupWidget() && ShownWith(1001).empty(); },
             expected ? 20 : 1.5);
        watch.stop();
        return texts;
    }

    CGKeyEnumParent m_views;
    CString m_viewName;
    CPoint m_pointer{-1, -1};
    // The study header of the last control shown.
    CUIWLHeader* m_header = nullptr;
    CString m_text;
};

TEST_F(HeaderOnX, DividersSizeColumnsToAtLeastFortyAndFitTheirContentAndAreStored) {
    CUIQueueGrid* grid = ShowStoredStudies();
    ASSERT_NE(grid, nullptr);
    CUIWLHeader* header = m_header;
    const ref_ptr<CUIWLHeaderData> studies = grid->GetView()->GetHeader(RIS_ITEM_STUDY);
    ASSERT_GE(studies->GetColumnCount(), 3);

    // The study date's divider dragged far left (below 40 pixels) leaves the column at 40.
    const int before = studies->GetColumn(1)->m_width;
    ASSERT_GT(before, 60);
    Drag(OnItem(header, 2, 0, true), OnItem(header, 2, -(before - 10), true));
    EXPECT_TRUE(Pump([&] { return studies->GetColumn(1)->m_width == 40; }, 10)) << studies->GetColumn(1)->m_width;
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
    ASSERT_TRUE(At(OnItem(header, 3, 0, true), "click --repeat 2 --delay 80 1"));
    EXPECT_TRUE(Pump([&] { return studies->GetColumn(2)->m_width == fit; }, 10)) << studies->GetColumn(2)->m_width;
    EXPECT_EQ(ItemWidth(header, 3), fit);
    EXPECT_EQ(StoredStudyHeader()->GetColumn(2)->m_width, fit);
}

TEST_F(HeaderOnX, AColumnDraggedMovesAndIsStoredAndTheLeadingItemNeitherSizesNorMoves) {
    CUIQueueGrid* grid = ShowStoredStudies();
    ASSERT_NE(grid, nullptr);
    CUIWLHeader* header = m_header;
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
    EXPECT_TRUE(Pump([&] { return Tags(*studies) == moved; }, 10));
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
    CUIWLHeader* header = m_header;
    IUIWLView* view = grid->GetView().get();
    const ref_ptr<CUIWLHeaderData> studies = view->GetHeader(RIS_ITEM_STUDY);
    ASSERT_TRUE(view->IsSortAllowed());
    const unsigned long date = studies->GetColumn(1)->GetTag();
    const unsigned long name = studies->GetColumn(2)->GetTag();
    const unsigned long id = studies->GetColumn(3)->GetTag();
    // Every click here changes the keys: wait for that.
    auto click = [&](int item) {
        const RG<CWLSortInfo> before = studies->GetSortKeys();
        ASSERT_TRUE(At(OnItem(header, item, 20), "click 1"));
        Pump([&] { return !(studies->GetSortKeys() == before); }, 10);
    };
    using Keys = RG<CWLSortInfo>;

    click(2);
    EXPECT_EQ(studies->GetSortKeys(), (Keys{CWLSortInfo{date, true}}));
    EXPECT_EQ(header->GetSortMarkColumn(), 1);
    EXPECT_EQ(StoredStudyHeader()->GetSortKeys(), (Keys{CWLSortInfo{date, true}}));
    // What the user sees: the ascending mark at the right of the study date only.
    EXPECT_LT(DiffersFromShot(grid->GetHeader(), "header_sort_ascending"), 300);
    // The mark is small beside the picture's allowance: it must be there, dark, at the right end of the
    // study date's title and nowhere else.
    const std::string grab = std::string(std::getenv("LV_XVFB_OUT")) + "/header_sort_ascending.png";
    EXPECT_GE(DarkPixels(grab, TitleEnd(grid, header, 2)), 15);
    EXPECT_EQ(DarkPixels(grab, TitleEnd(grid, header, 3)), 0);
    EXPECT_EQ(DarkPixels(grab, TitleEnd(grid, header, 4)), 0);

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
    CUIWLHeader* header = m_header;
    const CPoint beyond = OnItem(header, 3, 60, true);

    CUIWinApp::SetPermissionCustomizeUI(false);
    EXPECT_TRUE(PopupAfterRightClick(beyond, false).empty());
    EXPECT_EQ(header->GetContextIndex(), -1);
    EXPECT_EQ(PopupAfterRightClick(OnItem(header, 2, 10), true), std::vector<std::string>{"Extended Sort..."});
    EXPECT_EQ(header->GetContextIndex(), 1);
    EXPECT_EQ(header->GetContextColumn()->GetTag(), grid->GetView()->GetHeader(RIS_ITEM_STUDY)->GetColumn(1)->GetTag());

    CUIWinApp::SetPermissionCustomizeUI(true);
    EXPECT_EQ(PopupAfterRightClick(beyond, true), std::vector<std::string>{"Add Column..."});
    EXPECT_EQ(header->GetContextIndex(), 3);
    EXPECT_EQ(header->GetContextColumn(), ref_ptr<CUIWLColumn>());
    EXPECT_EQ(PopupAfterRightClick(OnItem(header, 1, 10), true),
              (std::vector<std::string>{"Edit Column...", "Add Column...", "Remove Column", "Extended Sort..."}));
    EXPECT_EQ(header->GetContextIndex(), 0);
    // Left of the columns (the leading item) no menu shows.
    EXPECT_TRUE(PopupAfterRightClick(OnItem(header, 0, 5), false).empty());
}

TEST_F(HeaderOnX, RemoveColumnFromTheMenuAsksFirstAndStoresTheRest) {
    CUIQueueGrid* grid = ShowStoredStudies(3);
    ASSERT_NE(grid, nullptr);
    CUIWLHeader* header = m_header;
    const ref_ptr<CUIWLHeaderData> studies = grid->GetView()->GetHeader(RIS_ITEM_STUDY);
    std::vector<unsigned long> rest = Tags(*studies);
    rest.erase(rest.begin() + 1);
    CUIWinApp::SetPermissionCustomizeUI(true);

    std::string asked;
    PopupAfterRightClick(OnItem(header, 2, 10), true, "Remove Column", &asked);
    EXPECT_EQ(asked, "Remove this column from the view?");
    EXPECT_EQ(Tags(*studies), rest);
    EXPECT_EQ(Tags(*StoredStudyHeader()), rest);
    EXPECT_EQ(header->GetItemCount(), 3) << "the leading item and two columns";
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
