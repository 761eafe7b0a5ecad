// Summaries and frame groups without a window: sizes from the header font,
// squares coloured by the display mode, clicks by square, the small
// button's cycle, and the cell grid with its edges and drop marker.
#include "areafake.h"

#include "platform/ui/dc.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/summary.h"

#include <gtest/gtest.h>

namespace {

// The fixture's areas, records and host live as long as one test. The root keeps pointers to host
// and log, so both are declared before it.
class PISummary : public testing::Test {
protected:
    void SetUp() override {
        study.AddSeries(L"se", L"");
        series = study.FindSeries(L"se");
    }
    // The study is declared after the root and so destroyed before it. Emptying the tree here
    // makes the areas go while the records they were built on still exist.
    void TearDown() override { root.RemoveAllChildren(); }
    // A series summary of n images in a 100-pixel wide vertical strip at (0, 0).
    CPISummarySeries* SeriesSummary(int n) {
        // The images get the UIDs i0, i1 and so on, with one frame each, so a click on square k is
        // expected as "ik,0" in the host's events.
        std::vector<CPIImageRec*> images;
        for (int i = 0; i < n; ++i)
            images.push_back(series->AddImage(L"i" + CString::FromUtf8(std::to_string(i)), 1, L"", L""));
        auto summary = std::make_unique<CPISummarySeries>(&root, series->GetDisplayMode());
        summary->SetItems(images);
        auto* s = static_cast<CPISummarySeries*>(root.AddChild(std::move(summary)));
        s->LayoutVertical(CRect(0, 0, 100, 500));
        return s;
    }
    // A multi-frame group of n frames.
    CPIAreaFrameGroup* Group(int n, bool withSummary) {
        // The summary, if wanted, is added ahead of the frame cells. Each cell takes its frame
        // from the one image by position.
        CPIImageRec* image = series->AddImage(L"mf", n, L"", L"");
        auto* group = static_cast<CPIAreaFrameGroup*>(root.AddChild(std::make_unique<CPIAreaFrameGroup>(&root, image)));
        if (withSummary) group->AddSummary();
        for (int i = 0; i < n; ++i) group->AddFrameCell(image->GetFrame(i));
        return group;
    }

    CFakeHost host; // headless: the default study font is 13 pixels high
    std::string log;
    CRootArea root{&host, &log};
    CPIStudyRec study{L"st", L""};
    CPISeriesRec* series = nullptr;
};

} // namespace

TEST_F(PISummary, SquaresAreClickedWhereTheyArePaintedGapsIncluded) {
    // The width leaves (100 - 14 - 1) / 6 = 14 squares per line, so i14 to i19 form the second
    // line. The button keeps a pixel to the right edge: 100 - 1 - 10 = 89.
    CPISummarySeries* summary = SeriesSummary(20); // 14 per line: two lines
    ASSERT_EQ(summary->GetCellSize(), 5);
    EXPECT_EQ(summary->GetRect(), CRect(0, 0, 100, 14));
    EXPECT_EQ(summary->GetButton()->GetRect(), CRect(89, 1, 99, 11));
    // Squares of 5 every 6 pixels from x = 1; rows from offset (14 - 12) / 2 + 1 = 2.
    const struct {
        // The column is x / 6, so the gap before a square counts as that square: x = 5 gives
        // column 0, x = 6 already column 1. In the second line x = 7 gives 14 + 1 = 15, and x = 40
        // gives 14 + 6 = 20, one past the last image.
        int x, y;
        const char* event; // null: nothing
    } clicks[] = {
        {1, 2, "select(st;se;i0,0) "},
        {5, 6, "select(st;se;i0,0) "},
        {6, 3, "select(st;se;i1,0) "},
        {7, 9, "select(st;se;i15,0) "},
        {79, 3, "select(st;se;i13,0) "},
        {40, 10, nullptr}, // past i19
        {86, 3, nullptr}, // column 14: no such column
    };
    for (const auto& c : clicks) {
        // Cleared for each click, so that a row expecting nothing doesn't see the selection of the
        // row before.
        host.events.clear();
        summary->OnLButtonDown(kPIMouseLeft, c.x, c.y);
        EXPECT_EQ(host.events, c.event ? c.event : "") << c.x << "," << c.y;
    }
    RECT r;
    // Area 6 answers with the button's own rectangle; area 9 isn't one of the summary's, and the
    // call returns false.
    ASSERT_TRUE(summary->GetAreaRect(6, &r));
    EXPECT_EQ(CRect(r), CRect(89, 1, 99, 11));
    EXPECT_FALSE(summary->GetAreaRect(9, &r));
}

TEST_F(PISummary, HorizontalSquaresFillColumnsFromTheBottom) {
    host.vertical = false;
    // Only the empty summary is wanted from the helper. Its vertical layout is replaced once the
    // five images are set and LayoutHorizontal has run.
    CPISummarySeries* summary = SeriesSummary(0);
    std::vector<CPIImageRec*> images;
    for (int i = 0; i < 5; ++i)
        images.push_back(series->AddImage(L"h" + CString::FromUtf8(std::to_string(i)), 1, L"", L""));
    summary->SetItems(images);
    summary->LayoutHorizontal(CRect(0, 0, 300, 30)); // per line (30 - 14 - 1) / 6 = 2: three columns
    // Three columns of 6 pixels and 2 more make the width of 20, while the height given is kept.
    EXPECT_EQ(summary->GetRect(), CRect(0, 0, 20, 30));
    EXPECT_EQ(summary->GetButton()->GetRect(), CRect(1, 1, 11, 11));
    // Each column holds two squares, the lower one first: h0 and h1, then h2 and h3, then h4
    // alone. The click at (14, 22) meets column 2, second from the bottom, which is index 2 * 2 +
    // 1 = 5 and past the last image.
    const struct {
        int x, y;
        const char* event;
    } clicks[] = {{2, 28, "select(st;se;h0,0) "},
                  {2, 22, "select(st;se;h1,0) "},
                  {8, 28, "select(st;se;h2,0) "},
                  {14, 28, "select(st;se;h4,0) "},
                  {14, 22, nullptr}};
    for (const auto& c : clicks) {
        host.events.clear();
        summary->OnLButtonDown(kPIMouseLeft, c.x, c.y);
        EXPECT_EQ(host.events, c.event ? c.event : "") << c.x << "," << c.y;
    }
}

TEST_F(PISummary, SquareColoursFollowTheModeAndTheButtonCyclesIt) {
    CPIAreaFrameGroup* group = Group(4, true);
    group->LayoutVertical(CRect(0, 0, 200, 300), 50);
    auto* summary = static_cast<CPISummaryMFImage*>(group->FindChild(kAreaSummary));
    CPIImageRec* image = group->GetImage();
    image->SetDisplayMode(kModeFirstMiddleLast);
    image->GetFrame(1)->SetHighlighted(true);
    // The colours are asked for anew on each call, so the same lambda shows the effect of a
    // changed mode or option without another layout.
    const auto colours = [&] {
        std::string out;
        for (int i = 0; i < summary->GetItemCount(); ++i) out += std::to_string(summary->GetCellColor(i)) + " ";
        return out;
    };
    // Of four frames this mode shows 0, 2 and 3, which get 9. Frame 1 is left out but highlighted,
    // and gets 0.
    EXPECT_EQ(colours(), "9 0 9 9 ");
    image->SetDisplayMode(kModeOne);
    host.options.m_bHighlightColor1 = true;
    // Now just frame 0 is shown and keeps 9, while 2 and 3 fall to 10. The highlighted frame gives
    // 1 once m_bHighlightColor1 is set.
    EXPECT_EQ(colours(), "9 1 10 10 ");
    host.events.clear();
    // x = 8 lies in column 8 / 6 = 1, the second frame. The event names the frame by its position,
    // counted from 0.
    summary->OnLButtonDown(kPIMouseLeft, 8, 3);
    EXPECT_EQ(host.events, "select(st;se;mf,1) ");

    CPISmallButton* button = summary->GetButton();
    const CRect b = button->GetScrolledRect();
    // A click is a press and a release, both inside the button. Together they change the mode
    // once, as the single rebuild in the log shows.
    button->OnLButtonDown(kPIMouseLeft, b.left + 1, b.top + 1);
    button->OnLButtonUp(0, b.left + 1, b.top + 1);
    EXPECT_EQ(image->GetDisplayMode(), kModeFirstMiddleLast); // one cycles to first, middle and last
    EXPECT_EQ(log, "rebuild:root ");
}

TEST_F(PISummary, GroupsLayTheirCellsOutRowByRowWithTheLastRowMarked) {
    // Columns are width / size, but at least one: a width of 30 with cells of 50 still gives one
    // column. Seven cells in three columns need three rows, hence 150. A group without cells keeps
    // the height of one row. Edge style 2 marks the cells of the last row, full or not, and 1 the
    // others.
    const struct {
        int cells, width, size;
        int columns, height; // of the grid, the summary left out
        const char* edges;
    } cases[] = {
        {7, 150, 50, 3, 150, "1111112"}, {6, 150, 50, 3, 100, "111222"}, {0, 150, 50, 3, 50, ""},
        {3, 30, 50, 1, 150, "112"},      {2, 170, 50, 3, 50, "22"},
    };
    for (const auto& c : cases) {
        CPIAreaFrameGroup* group = Group(c.cells, false);
        EXPECT_EQ(group->MeasureHeight(c.width, c.size), c.height) << c.cells;
        // The group starts at (10, 20) rather than at the origin, so cells placed without its
        // offset would fail.
        group->LayoutVertical(CRect(10, 20, 10 + c.width, 20 + c.height), c.size);
        std::vector<CPIArea*> cells;
        group->GetChildren(kAreaFrame, &cells);
        std::string edges;
        // Cells share the width in whole pixels: 170 / 3 = 56, and the 2 pixels left over stay
        // free at the right.
        const int cw = c.width / c.columns;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            auto* cell = static_cast<CPIAreaFrame*>(cells[i]);
            edges += std::to_string(cell->GetEdgeStyle());
            const int col = static_cast<int>(i) % c.columns, row = static_cast<int>(i) / c.columns;
            EXPECT_EQ(cell->GetRect(),
                      CRect(10 + col * cw, 20 + row * c.size, 10 + (col + 1) * cw, 20 + (row + 1) * c.size));
        }
        EXPECT_EQ(edges, c.edges) << c.cells;
        root.RemoveAllChildren();
    }
}

TEST_F(PISummary, GroupCommandsSetTheImageModeAndOthersGoToTheSeries) {
    CPIAreaFrameGroup* group = Group(9, true);
    group->LayoutVertical(CRect(0, 0, 300, 300), 50);
    // The order of the rows matters for 102, which cycles from the mode before it: 12 goes to 3,
    // and 3 to 1. The other ids set a fixed mode, whatever the image had.
    const struct {
        UINT id;
        int mode;
    } cases[] = {{50012, 1}, {50013, 2}, {50014, 3}, {50015, 4}, {50023, 12}, {102, 3}, {102, 1}};
    for (const auto& c : cases) {
        group->OnCommand(c.id);
        EXPECT_EQ(group->GetImage()->GetDisplayMode(), c.mode) << c.id;
    }
    // One relayout for each of the seven commands above.
    EXPECT_EQ(host.relayouts, 7);
    // Commands the group doesn't handle reach the root unchanged and in order.
    group->OnCommand(50001);
    group->OnCommand(100);
    EXPECT_EQ(root.commands, (std::vector<UINT>{50001, 100}));
    RECT r;
    EXPECT_TRUE(group->GetAreaRect(7, &r));
    EXPECT_TRUE(group->GetAreaRect(8, &r));
    EXPECT_FALSE(group->GetAreaRect(5, &r));
}

TEST_F(PISummary, DropMarkersOfMultiFrameGroupsSitAtTheirEdges) {
    CPIAreaFrameGroup* group = Group(4, true);
    group->LayoutVertical(CRect(100, 0, 300, 200), 50);
    // The markers start below the summary and run to the group's bottom.
    const int top = group->FindChild(kAreaSummary)->GetRect().bottom;
    auto* cell = static_cast<CPIAreaFrame*>(group->GetLastCell());
    // Asked of the last cell, the marker still belongs to the whole group. Left of the middle, x =
    // 200, it sits at 100 - 2 = 98; from the middle on it ends at 300 + 2 = 302, which puts its
    // left side at 292.
    EXPECT_EQ(cell->GetDropMarkerRect(120, 50, 10), CRect(98, top, 108, 200));
    EXPECT_EQ(cell->GetDropMarkerRect(250, 50, 10), CRect(292, top, 302, 200));
    EXPECT_FALSE(cell->IsDropAfter(199, 50));
    EXPECT_TRUE(cell->IsDropAfter(200, 50));
    // An empty group of a series without images: the marker at its left.
    auto* empty = static_cast<CPIAreaFrameGroup*>(root.AddChild(std::make_unique<CPIAreaFrameGroup>(&root, nullptr)));
    empty->LayoutVertical(CRect(0, 300, 100, 350), 50);
    // x = 90 is past the middle of the group, yet with no cells there is nothing to drop after, so
    // the marker stays at 0 - 2.
    EXPECT_EQ(empty->GetDropMarkerRect(90, 320, 10), CRect(-2, 300, 8, 350));
}
