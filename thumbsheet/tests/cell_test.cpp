// Thumbnail cells without a window: clicks and the events they raise,
// drags and windowing by distance, the display-mode menu with its mark,
// commands, thumbnail requests and the drop marker's place.
#include "areafake.h"

#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/localisation.h"

#include <gtest/gtest.h>

namespace {

// One study "st" with series "se" of three single-frame images i0 to i2
// side by side in cells of 50 x 40 under a group box, and a multi-frame
// image "mf" of four frames.
class PICell : public testing::Test {
protected:
    // The order in which images enter host.images (i0, i1, i2, mf) fixes the positions in the text
    // that Selected returns. The locale attached here is detached again in TearDown.
    void SetUp() override {
        NPILocale::AttachControl();
        study.AddSeries(L"se", L"");
        series = study.FindSeries(L"se");
        group = root.Add(kAreaFrameGroup, "group", CRect(0, 0, 150, 40));
        for (int i = 0; i < 3; ++i) {
            CPIImageRec* image = series->AddImage(L"i" + CString::FromUtf8(std::to_string(i)), 1, L"", L"");
            host.images.push_back(image);
            auto cell = std::make_unique<CPIAreaFrame>(group, image->GetFrame(0));
            cell->SetRect(CRect(50 * i, 0, 50 * i + 50, 40));
            cells.push_back(static_cast<CPIAreaFrame*>(group->AddChild(std::move(cell))));
        }
        multi = series->AddImage(L"mf", 4, L"", L"");
        host.images.push_back(multi);
    }
    void TearDown() override {
        // The study is declared after root and so would be destroyed before it. Emptying the tree
        // here lets the cells go while their records still exist and the locale is still attached.
        root.RemoveAllChildren();
        NPILocale::DetachControl();
    }
    // One character for each entry of host.images: "x-x-" means that i0 and i2 are selected and i1
    // and mf are not.
    std::string Selected() const {
        std::string out;
        for (CPIImageRec* image : host.images) out += image->IsSelected() ? 'x' : '-';
        return out;
    }
    // Press and release share one point, so no drag distance builds up. The left button's flag
    // goes with the press only, since the button is already up when the release arrives.
    void Click(CPIAreaFrame* cell, UINT flags) {
        cell->OnLButtonDown(flags | kPIMouseLeft, 10, 10);
        cell->OnLButtonUp(flags, 10, 10);
    }

    CFakeHost host;
    std::string log;
    CRootArea root{&host, &log};
    CPIStudyRec study{L"st", L""};
    CPISeriesRec* series = nullptr;
    CPIImageRec* multi = nullptr;
    CBoxArea* group = nullptr;
    std::vector<CPIAreaFrame*> cells;
};

} // namespace

TEST_F(PICell, ClicksSelectByTheirKeysAndAlwaysTellTheHost) {
    // With the option off the click still raises both events; only the selection stays as it was.
    Click(cells[1], 0); // selection by mouse is off
    EXPECT_EQ(Selected(), "----");
    EXPECT_EQ(host.events, "changed select(st;se;i1,0) ");
    host.options.m_bSelection = true;
    const struct {
        int cell;
        UINT flags;
        const char* selected;
        const char* events;
    } steps[] = {
        {0, kPIMouseShift, "x---", "changed "}, // no anchor yet: a plain click that sets it
        {2, 0, "--x-", "changed select(st;se;i2,0) "},
        {0, kPIMouseControl, "x-x-", "changed "},
        {2, kPIMouseShift, "xxx-", "changed "}, // from the anchor i0
        {1, kPIMouseControl, "x-x-", "changed "}, // pressed on a selected one: toggled on release
        {1, 0, "-x--", "changed select(st;se;i1,0) "},
        {1, 0, "-x--", "changed select(st;se;i1,0) "}, // clicked again: still the one selected
    };
    // The rows build on each other, as selection and anchor carry over. The Control click on i0
    // moves the anchor away from i2, which is why the next Shift click on i2 takes i0 to i2 and
    // not i2 alone. The select event is expected only in rows without a key.
    for (const auto& s : steps) {
        host.events.clear();
        Click(cells[static_cast<std::size_t>(s.cell)], s.flags);
        EXPECT_EQ(Selected(), s.selected) << s.cell << " " << s.flags;
        EXPECT_EQ(host.events, s.events) << s.cell << " " << s.flags;
    }
    host.events.clear();
    // Before this i1 alone is selected. A Control click would add i2 and give "-xx-"; the double
    // click ignores the key and leaves i2 alone.
    cells[2]->OnLButtonDblClk(kPIMouseControl, 10, 10);
    EXPECT_EQ(Selected(), "--x-");
    EXPECT_EQ(host.events, "changed select(st;se;i2,0) dblclk(st;se;i2,0) ");
}

TEST_F(PICell, DragsStartBeyondThreePixelsAndCarryTheSelectionAsUtf8) {
    host.options.m_bDragDrop = true;
    host.selectedText = CString::FromUtf8("1.2.3,Ürün-画像");
    cells[0]->OnLButtonDown(kPIMouseLeft, 20, 20);
    // Each point lies exactly 3 pixels from the press at (20, 20) on one axis or both, which is
    // not yet a drag. Successive points are up to 6 pixels apart, so the distance must be taken
    // from the press and not from the previous move.
    for (auto [x, y] : {std::pair{23, 20}, {17, 23}, {20, 17}}) cells[0]->OnMouseMove(kPIMouseLeft, x, y);
    EXPECT_EQ(host.payload, "");
    cells[0]->OnMouseMove(kPIMouseLeft, 24, 20);
    // The length counts UTF-8 bytes, not characters, plus one for the closing zero that is part of
    // the payload.
    ASSERT_EQ(host.payload.size(), std::string("1.2.3,Ürün-画像").size() + 1);
    EXPECT_EQ(host.payload, std::string("1.2.3,Ürün-画像") + '\0');
    EXPECT_EQ(CString::FromUtf8(host.payload.c_str()), host.selectedText);
    host.payload.clear();
    host.options.m_bDragDrop = false;
    cells[0]->OnMouseMove(kPIMouseLeft, 40, 40);
    EXPECT_EQ(host.payload, "");
}

TEST_F(PICell, ARightDragWindowsTheSeriesAndARightClickOpensTheMenu) {
    cells[1]->OnRButtonDown(kPIMouseRight, 60, 10);
    // Three pixels on both axes stay within the threshold, so this move raises nothing. The next
    // one reports 10:-5, measured from the press at (60, 10), and the one after it 2:-1, measured
    // from (70, 5). The release then restores the cursor and opens no menu.
    cells[1]->OnMouseMove(kPIMouseRight, 63, 13);
    cells[1]->OnMouseMove(kPIMouseRight, 70, 5);
    cells[1]->OnMouseMove(kPIMouseRight, 72, 4);
    cells[1]->OnRButtonUp(0, 72, 4);
    EXPECT_EQ(host.events, "cursor+ window(se,10:-5) update window(se,2:-1) update cursor- ");
    EXPECT_EQ(host.mouse.windowingCell, nullptr);

    host.events.clear();
    cells[1]->OnRButtonDown(kPIMouseRight | kPIMouseShift, 60, 10); // the zoom window instead
    cells[1]->OnMouseMove(kPIMouseRight, 90, 10);
    cells[1]->OnRButtonUp(0, 90, 10);
    EXPECT_EQ(host.events, "zoom@60:10 zoom>90:10 unzoom ");

    host.events.clear();
    // Without windowing, 20 pixels of movement do not matter: the release counts as a click, and
    // the menu opens where the button came up.
    host.options.m_bRightDragWindowing = false;
    cells[1]->OnRButtonDown(kPIMouseRight, 60, 10);
    cells[1]->OnMouseMove(kPIMouseRight, 80, 10);
    cells[1]->OnRButtonUp(0, 80, 10);
    EXPECT_EQ(host.events, "initmenu(st;se;i1) menu@80:10 ");
}

TEST_F(PICell, TheMenuMarksTheModeShownAndItsCommandsGoUp) {
    auto multiCell = std::make_unique<CPIAreaFrame>(group, multi->GetFrame(2));
    multiCell->SetRect(CRect(150, 0, 200, 40));
    CPIAreaFrame* frameCell = static_cast<CPIAreaFrame*>(group->AddChild(std::move(multiCell)));
    // The item carrying the radio mark in the menu a right click shows; 0 when none.
    const auto marked = [&](CPIAreaFrame* cell) -> UINT {
        // A value that no row expects, so a menu that never reaches the host cannot pass with the
        // mark left by the row before.
        host.marked = 99999;
        cell->ShowContextMenu(CPoint(5, 5));
        return host.marked;
    };
    // The items run on from the mode: 50000 + mode - 1 for the series and 50012 + mode - 1 for the
    // frames. Series mode 5 gives 50004, frame mode 12 gives 50023.
    const struct {
        bool frames;
        int mode;
        UINT item;
    } cases[] = {{false, 3, 50002}, {false, 1, 50000}, {false, 2, 50001}, {false, 5, 50004}, {false, 12, 50011},
                 {false, 0, 0},     {true, 3, 50014},  {true, 1, 50012},  {true, 4, 50015},  {true, 12, 50023}};
    for (const auto& c : cases) {
        if (c.frames) {
            if (c.mode <= 3)
                multi->SetDisplayMode(c.mode);
            else
                multi->SetOneOfN(c.mode - 2);
        } else if (c.mode == 0) {
            series->SetDisplayMode(0); // collapsed: the mode is no menu item
        } else if (c.mode <= 3) {
            series->SetCollapsed(false), series->SetDisplayMode(c.mode);
        } else {
            // Modes above 3 stand for one of n with n = mode - 2, so mode 5 is set as one of 3 and
            // mode 12 as one of 10.
            series->SetOneOfN(c.mode - 2);
        }
        EXPECT_EQ(marked(c.frames ? frameCell : cells[0]), c.item) << c.frames << " " << c.mode;
    }
    host.chooseCommand = 51007;
    host.events.clear();
    cells[2]->ShowContextMenu(CPoint(5, 5));
    EXPECT_EQ(host.events, "initmenu(st;se;i2) menu@5:5 command(st;se;i2,51007) ");
    root.commands.clear();
    // Unlike 51007, which went to the host with the image's UIDs, a display-mode item goes up the
    // tree and ends in the root's commands.
    host.chooseCommand = 50001;
    cells[2]->ShowContextMenu(CPoint(5, 5));
    EXPECT_EQ(root.commands, (std::vector<UINT>{50001}));
}

TEST_F(PICell, PaintingAsksForThePictureOfTheImageBoxOnce) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    cells[1]->Paint(&dc);
    cells[1]->Paint(&dc);
    // The size asked for is the 50 x 40 cell less one pixel of border on each side. The second
    // paint asks nothing, even though no picture has arrived in between.
    EXPECT_EQ(host.events, "request(st;se;i1,0,48:38,0) ");
    host.options.m_bRequestThumbnails = false;
    host.events.clear();
    cells[0]->Paint(&dc);
    EXPECT_EQ(host.events, "");
    RECT r;
    EXPECT_TRUE(cells[0]->GetAreaRect(9, &r));
    EXPECT_EQ(CRect(r), CRect(0, 0, 50, 40));
    EXPECT_FALSE(cells[0]->GetAreaRect(7, &r));
}

TEST_F(PICell, TheDropMarkerSitsOnTheNearerEdgeInsideItsGroup) {
    host.scroll = 0;
    const struct {
        int cell, x;
        CRect marker;
        bool after;
    } cases[] = {
        {1, 60, CRect(45, 0, 55, 40), false},
        {1, 75, CRect(95, 0, 105, 40), true},
        {0, 2, CRect(-2, 0, 8, 40), false},
        {2, 149, CRect(142, 0, 152, 40), true},
    };
    // The marker is 10 wide and centred on an edge: x = 60 is nearer to 50, giving 45 to 55, while
    // x = 75, the exact middle of cell 1, already counts as after. At the group's ends it is
    // pushed inwards until it sticks out by 2 pixels, so -5 to 5 becomes -2 to 8.
    for (const auto& c : cases) {
        EXPECT_EQ(cells[static_cast<std::size_t>(c.cell)]->GetDropMarkerRect(c.x, 10, 10), c.marker) << c.x;
        EXPECT_EQ(cells[static_cast<std::size_t>(c.cell)]->IsDropAfter(c.x, 10), c.after) << c.x;
    }
}

TEST_F(PICell, ACellForgetsItsFrameWhenTheRecordGoes) {
    series->RemoveAllImages();
    // The host's list holds plain pointers to the records just removed, so it has to be emptied
    // along with them.
    host.images.clear();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    cells[0]->Paint(&dc);
    cells[0]->OnLButtonDown(kPIMouseLeft, 1, 1);
    cells[0]->OnRButtonUp(0, 1, 1);
    EXPECT_EQ(cells[0]->GetFrame(), nullptr);
    EXPECT_EQ(host.events, "");
}
