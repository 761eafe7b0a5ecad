// Series and study areas without a window: what a rebuild makes of the
// records under each option, how the boxes measure and lay out in both
// orientations, and what the header and display-mode commands change.
#include "areafake.h"
#include "recordsfake.h"

#include "thumbsheet/areas/button.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/series.h"
#include "thumbsheet/areas/summary.h"

#include <gtest/gtest.h>

namespace {

// The children of an area as their type numbers, with the cell count of
// each frame group in brackets: "5 7 1[2] 1[3]".
std::string Shape(const CPIArea& area) {
    std::string out;
    for (const auto& child : area.GetChildren()) {
        // The blank goes before every child but the first, so an area without children gives an
        // empty string.
        if (!out.empty()) out += ' ';
        out += std::to_string(child->GetType());
        if (child->GetType() == kAreaFrameGroup) {
            std::vector<CPIArea*> cells;
            child->GetChildren(kAreaFrame, &cells);
            out += "[" + std::to_string(cells.size()) + "]";
        }
    }
    return out;
}

class PIStudyAreas : public testing::Test {
protected:
    // The study is declared after the root and so is destroyed before it. Removing the areas here
    // lets them go while their records still exist.
    void TearDown() override { root.RemoveAllChildren(); }
    CPISeriesRec* Series(const wchar_t* uid) {
        // The uid serves as the description too. A uid already in the study is not added again,
        // and the series found is then the old one with its images.
        study.AddSeries(uid, uid);
        return study.FindSeries(uid);
    }
    // A single-frame image, or one of that many frames.
    CPIImageRec* Image(CPISeriesRec* series, const wchar_t* uid, int frames = 1) {
        return series->AddImage(uid, frames, L"", L"");
    }
    CPIAreaStudy* Build() {
        // The root owns the new area, so the pointer is good until the root's children are
        // removed.
        auto* area = static_cast<CPIAreaStudy*>(root.AddChild(std::make_unique<CPIAreaStudy>(&root, &study)));
        area->Rebuild();
        return area;
    }
    CPIAreaSeries* SeriesArea(CPIAreaStudy* area, int index) {
        std::vector<CPIArea*> children;
        area->GetChildren(kAreaSeries, &children);
        // Counts only the series among the children, so a study header does not shift the index. A
        // missing one throws from at() and fails the test.
        return static_cast<CPIAreaSeries*>(children.at(static_cast<std::size_t>(index)));
    }
    int SeriesHeader() {
        // Measured on a throwaway header, so the expected sizes follow the host's fonts instead of
        // fixed numbers.
        CPIHeader header(&root, L"x", CPIHeader::kSeries);
        return header.GetHeight();
    }
    int StudyHeader() {
        CPIHeader header(&root, L"x", CPIHeader::kStudy);
        return header.GetHeight();
    }

    CFakeHost host;
    std::string log;
    // Holds pointers to host and log, so it must be declared after both.
    CRootArea root{&host, &log};
    CPIStudyRec study{L"st", L"Study"};
};

} // namespace

// What a series rebuild makes, and the height it then measures at width
// 100 for cells of 50 (a 100-pixel wide group holds 2 cells a row).
TEST_F(PIStudyAreas, SeriesRebuildsItsPartsFromTheRecordsAndOptions) {
    const int header = SeriesHeader();
    struct SCase {
        const char* what;
        int headerMode; // option 106
        bool summaries; // options 111 and 112
        const char* images; // per image: "1" one frame, "3" three frames, "-" one frame hidden, "0" no frames
        bool collapsed;
        const char* shape;
        int height; // -1: header + the parts
    };
    // Height 4 is the box of a series without a header. In "113-1" the two single images share a
    // group of one row (50), the three frames need two rows at 2 a row (100), the hidden image is
    // skipped and the last one makes a row of its own (50): 4 + 200 = 204. A hidden image
    // therefore differs from no image, which still gets one empty group.
    const SCase cases[] = {
        {"collapsed, no header: only a thin box", 2, true, "11", true, "", 4},
        {"collapsed with header: the header alone", 0, true, "11", true, "5", -1},
        {"no images: one empty group", 2, false, "", false, "1[0]", 4 + 50},
        {"every image hidden: no group at all", 2, false, "--", false, "", 4},
        {"runs of single frames split by a multi-frame image", 2, false, "113-1", false, "1[2] 1[3] 1[1]",
         4 + 50 + 100 + 50},
        // A multi-frame image's summary sits inside its group.
        {"summaries before the cells", 0, true, "13", false, "5 7 1[1] 1[3]", -1},
        {"an image without frames takes no cell", 2, false, "01", false, "1[1]", 4 + 50},
        {"header mode 1 beside no sibling: none", 1, false, "1", false, "1[1]", 4 + 50},
    };
    for (const SCase& c : cases) {
        host.options.m_nSeriesHeader = c.headerMode;
        host.options.m_bSeriesSummary = host.options.m_bMultiFrameSummary = c.summaries;
        CPISeriesRec* series = Series(L"se");
        int n = 0;
        for (const char* p = c.images; *p; ++p) {
            // The digit is the frame count, so "0" makes an image without frames. A "-" makes one
            // frame, and the image is hidden below.
            CPIImageRec* image =
                Image(series, (L"i" + CString::FromUtf8(std::to_string(n++))).GetString(), *p == '-' ? 1 : *p - '0');
            if (*p == '-') image->SetVisible(false);
        }
        series->SetCollapsed(c.collapsed);
        // Has the root as parent but is not among its children, so it lives on the stack and ends
        // with each round.
        CPIAreaSeries area(&root, series);
        area.Rebuild();
        EXPECT_EQ(Shape(area), c.shape) << c.what;
        int expected = c.height;
        // For -1 the parts are measured one by one and added to the header, so the check is that a
        // headed series adds no border of its own.
        if (expected < 0) {
            expected = header;
            for (const auto& child : area.GetChildren()) {
                if (child->GetType() == kAreaSummary)
                    expected += static_cast<CPISummary*>(child.get())->MeasureVertical(100);
                if (child->GetType() == kAreaFrameGroup)
                    expected += static_cast<CPIAreaFrameGroup*>(child.get())->MeasureHeight(100, 50);
            }
        }
        // Without a header the box takes 1 pixel at each side, so the width is 102 to leave the
        // groups the same 100.
        EXPECT_EQ(area.MeasureHeight(100 + (area.GetHeader() ? 0 : 2), 50), expected) << c.what;
        EXPECT_EQ(series->GetArea(), &area);
        // The cells go before the records they show.
        area.RemoveAllChildren();
        // The next round asks for "se" again. Were the old series still there, its images would be
        // counted with the new ones.
        study.RemoveAllSeries();
    }
}

TEST_F(PIStudyAreas, SeriesHeaderCountsItsImagesAndRebuildDeselectsThem) {
    CPISeriesRec* series = Series(L"se");
    CPIImageRec* image = Image(series, L"a");
    Image(series, L"b", 4);
    image->SetSelected(true);
    {
        CPIAreaSeries area(&root, series);
        // Rebuilding attaches the area to the record and clears the selection made above.
        area.Rebuild();
        ASSERT_NE(area.GetHeader(), nullptr);
        // Images are counted, not frames: the four frames of "b" count once.
        EXPECT_EQ(area.GetHeader()->GetCount(), 2);
        EXPECT_FALSE(image->IsSelected());
        // The record passes the new text to the header through its area, with no rebuild. The pair
        // \r\n is one line break, so there are two lines.
        series->SetDescription(L"New\r\nname");
        EXPECT_EQ(area.GetHeader()->GetLines().size(), 2u);
        // Collapsing keeps the same header.
        CPIHeader* header = area.GetHeader();
        series->SetCollapsed(true);
        // Summaries and cells go, and the header alone remains.
        area.Rebuild();
        EXPECT_EQ(area.GetHeader(), header);
        EXPECT_EQ(Shape(area), "5");
    }
    EXPECT_EQ(series->GetArea(), nullptr) << "the record forgets its area when it goes";
}

// The study box: framed when the study or any series has a header; a
// study header alone sits over unframed series.
TEST_F(PIStudyAreas, StudiesFrameAndStackTheirSeriesInBothOrientations) {
    // Taken once, ahead of the cases, and used in all their expected sizes.
    const int sh = SeriesHeader(), st = StudyHeader();
    struct SCase {
        const char* what;
        int studyMode, seriesMode, studies, series;
        bool vertical;
        int extent; // measured height (vertical) or width (horizontal)
        CRect firstSeries;
    };
    // One single-frame image per series: a group of 50; an unheaded series adds 4.
    const SCase cases[] = {
        {"no headers: no box", 1, 1, 1, 1, true, 4 + 50 + 8, CRect(0, 0, 200, 54)},
        {"study header alone: series not inset", 0, 2, 1, 1, true, st + 54 + 8, CRect(0, st, 200, st + 54)},
        {"both headers: series inset by 1", 0, 0, 1, 2, true, 2 + st + 2 * (sh + 50) + 8,
         CRect(1, 1 + st, 199, 1 + st + sh + 50)},
        {"series headers only (mode 1, two series)", 1, 1, 1, 2, true, 2 + 2 * (sh + 50) + 8,
         CRect(1, 1, 199, 1 + sh + 50)},
        {"study header mode 1 with two studies", 1, 2, 2, 1, true, st + 54 + 8, CRect(0, st, 200, st + 54)},
        {"horizontal: the study header a strip at the left", 0, 2, 1, 1, false, st + 54 + 8,
         CRect(st, 0, st + 54, 200)},
    };
    // Mode 1 gives a header only where there is more than one: of studies by host.studies, of
    // series by those in the study. The first case has one of each and so no header, while two
    // series turn on both of theirs. Each extent ends with 8 pixels that lie beyond the series.
    // For two series with all headers that is 2 for the frame, st, twice sh + 50, and 8.
    for (const SCase& c : cases) {
        host.options.m_nStudyHeader = c.studyMode;
        host.options.m_nSeriesHeader = c.seriesMode;
        host.options.m_bSeriesSummary = false;
        // Only the number the host reports; a single study is built even when it says 2.
        host.studies = c.studies;
        host.vertical = c.vertical;
        host.MakeFonts();
        for (int i = 0; i < c.series; ++i) {
            const CString uid = L"se" + CString::FromUtf8(std::to_string(i));
            Image(Series(uid.GetString()), L"i");
        }
        CPIAreaStudy* area = Build();
        // The 200 is the fixed side: the width when vertical, the height when horizontal. The
        // extent measured is then used for the layout, so the two must agree.
        const int extent = c.vertical ? area->MeasureHeight(200, 50) : area->MeasureWidth(200, 50);
        EXPECT_EQ(extent, c.extent) << c.what;
        if (c.vertical)
            area->LayoutVertical(CRect(0, 0, 200, extent), 50);
        else
            area->LayoutHorizontal(CRect(0, 0, extent, 200), 50);
        EXPECT_EQ(SeriesArea(area, 0)->GetRect(), c.firstSeries) << c.what;
        if (area->GetHeader()) {
            // The header is inset by 1 even in the cases where the series start at the edge.
            EXPECT_EQ(area->GetHeader()->GetRect(), c.vertical ? CRect(1, 1, 199, 1 + st) : CRect(1, 1, 1 + st, 199))
                << c.what;
        }
        // Areas go first, then their records, and the next case starts from an empty study.
        root.RemoveAllChildren();
        study.RemoveAllSeries();
    }
}

TEST_F(PIStudyAreas, HeaderAndModeCommandsChangeTheRecordsAndRebuild) {
    CPISeriesRec* a = Series(L"a");
    CPISeriesRec* b = Series(L"b");
    for (CPISeriesRec* s : {a, b})
        for (const wchar_t* uid : {L"1", L"2", L"3", L"4", L"5", L"6"}) Image(s, uid);
    // Collapsed before any area exists, so the host gets no event for it.
    a->SetCollapsed(true);
    CPIAreaStudy* area = Build();
    // SeriesArea looks the area up again for each command, so no pointer from before a rebuild is
    // used.
    SeriesArea(area, 0)->OnCommand(kPICmdSolo);
    EXPECT_FALSE(a->IsCollapsed()) << "Shift-click expands a collapsed series";
    EXPECT_TRUE(b->IsCollapsed());
    EXPECT_EQ(Shape(*SeriesArea(area, 0)), "5 7 1[6]");
    EXPECT_EQ(Shape(*SeriesArea(area, 1)), "5");

    struct SCase {
        UINT id;
        int mode;
        const char* shown;
    } modes[] = {{50000, 1, "x-----"},  {50001, 2, "x--x-x"},           {50004, 5, "x--x--"},
                 {50011, 12, "x-----"}, {kPICmdCycleMode, 1, "x-----"}, {50002, 3, "xxxxxx"}};
    // The mode is the command less 49999: 50004 gives 5. Modes from 4 up show one of every mode -
    // 2, so 5 shows positions 0 and 3, and 12, one in ten, only the first of six. The order
    // matters, as cycling starts from the mode before it: from 12 it goes to 1.
    for (const auto& m : modes) {
        SeriesArea(area, 0)->OnCommand(m.id);
        EXPECT_EQ(a->GetDisplayMode(), m.mode) << m.id;
        EXPECT_EQ(Shown(*a), m.shown) << m.id;
    }
    SeriesArea(area, 0)->OnCommand(kPICmdToggle);
    EXPECT_TRUE(a->IsCollapsed());
    EXPECT_EQ(Shape(*SeriesArea(area, 0)), "5");
    // Taken after the toggle, so that only relayouts caused by the unknown command would show.
    const int before = host.relayouts;
    SeriesArea(area, 0)->OnCommand(51000);
    area->OnCommand(51000);
    EXPECT_EQ(host.relayouts, before) << "other commands stop at the study";
    EXPECT_TRUE(root.commands.empty());
    // Collapsing reaches the host as mode 0 of series "a", though the series keeps its own display
    // mode.
    EXPECT_NE(host.events.find("mode(a,0)"), std::string::npos) << host.events;

    // A collapsed study keeps its header and drops all its series areas.
    area->OnCommand(kPICmdToggle);
    EXPECT_TRUE(study.IsCollapsed());
    EXPECT_EQ(Shape(*area), "5");
}

TEST_F(PIStudyAreas, ShiftClickOnAStudyHeaderShowsThatStudyAlone) {
    // Local to the test and gone before TearDown runs, which is why the root's children are
    // removed at the end of the body.
    CPIStudyRec other(L"st2", L"");
    // Starts collapsed, so the command has to expand this study as well as collapse the other.
    study.SetCollapsed(true);
    CPIAreaStudy* first = Build();
    root.AddChild(std::make_unique<CPIAreaStudy>(&root, &other))->Rebuild();
    first->OnCommand(kPICmdSolo);
    EXPECT_FALSE(study.IsCollapsed());
    EXPECT_TRUE(other.IsCollapsed());
    EXPECT_NE(log.find("rebuild:root"), std::string::npos) << "the whole index is rebuilt";
    root.RemoveAllChildren();
}

TEST_F(PIStudyAreas, AreaRectanglesAnswerOnlyForPartsThatExist) {
    host.options.m_nSeriesHeader = 2;
    Image(Series(L"se"), L"i");
    CPIAreaStudy* area = Build();
    // Rectangles are set by the layout, so it comes before the questions.
    area->LayoutVertical(CRect(0, 0, 200, area->MeasureHeight(200, 50)), 50);
    RECT r{};
    // The numbers name parts: the study answers for 1 and 2 but not for 3, which is the series'
    // own rectangle and is asked of the series.
    EXPECT_TRUE(area->GetAreaRect(1, &r));
    EXPECT_TRUE(area->GetAreaRect(2, &r));
    EXPECT_FALSE(area->GetAreaRect(3, &r));
    CPIAreaSeries* series = SeriesArea(area, 0);
    EXPECT_TRUE(series->GetAreaRect(3, &r));
    EXPECT_EQ(CRect(r), series->GetRect());
    EXPECT_FALSE(series->GetAreaRect(4, &r)) << "no series header";
    EXPECT_TRUE(series->GetAreaRect(5, &r));
    EXPECT_TRUE(series->GetAreaRect(6, &r));
    host.options.m_bSeriesSummary = false;
    // The option takes effect at the rebuild: the summary is gone, and part 5 with it.
    series->Rebuild();
    EXPECT_FALSE(series->GetAreaRect(5, &r));
    // Part 1 is the study's, and a series does not pass the question up to it.
    EXPECT_FALSE(series->GetAreaRect(1, &r));
}
