// Cells painted with the Qt backend offscreen: the picture fitted into the
// image box by its aspect, the caption's label, the border and the marks.
#include "areafake.h"
#include "picturefake.h"
#include "qtfixture.h"

#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/framegroup.h"

#include <cstdint>
#include <vector>

namespace {

class PICellQt : public PIQt {
protected:
    CPIAreaFrame* Cell(CPIImageRec* image, const RECT& r) {
        auto cell = std::make_unique<CPIAreaFrame>(&root, image->GetFrame(0));
        cell->SetRect(r);
        return static_cast<CPIAreaFrame*>(root.AddChild(std::move(cell)));
    }
    void TearDown() override { root.RemoveAllChildren(); }
    CFakeHost host;
    std::string log;
    CRootArea root{&host, &log};
    CPIStudyRec study{L"st", L"Study"};
};

} // namespace

TEST_F(PICellQt, PicturesAreFittedByTheirAspectAndCentredInTheImageBox) {
    study.AddSeries(L"se", L"Series");
    CPISeriesRec* series = study.FindSeries(L"se");
    const struct {
        int width, height; // of the picture
        CRect drawn; // inside a cell of 60 x 50 at (0, 0): the box is (1, 1)-(59, 49)
    } cases[] = {
        {2, 1, CRect(1, 10, 59, 39)}, // wider: 58 x 29, y = 1 + (48 - 29) / 2
        {2, 8, CRect(24, 1, 36, 49)}, // taller: 12 x 48, x = 1 + (58 - 12) / 2
        {58, 48, CRect(1, 1, 59, 49)}, // the box's own aspect
    };
    for (const auto& c : cases) {
        CPIImageRec* image = series->AddImage(L"im", 1, L"", L"");
        image->GetFrame(0)->SetThumbnail(Picture(c.width, c.height));
        CPIAreaFrame* cell = Cell(image, CRect(0, 0, 60, 50));
        CPISurface s(60, 50, RGB(0, 255, 0));
        cell->Paint(&s.dc);
        EXPECT_EQ(s.InkBounds(CRect(1, 1, 59, 49), RGB(0, 0, 0)), c.drawn) << c.width << "x" << c.height;
        EXPECT_EQ(s.dc.GetPixel(c.drawn.left, c.drawn.top), RGB(255, 0, 0));
        EXPECT_EQ(s.dc.GetPixel(c.drawn.right - 1, c.drawn.bottom - 1), RGB(0, 0, 255));
        EXPECT_EQ(s.dc.GetPixel(0, 0), host.colors.GetColor(13)); // the border
        root.RemoveAllChildren();
    }
}

TEST_F(PICellQt, CaptionsTakeTheirHeightFromTheBoxAndMarksFollowTheState) {
    study.AddSeries(L"se", L"Series");
    CPISeriesRec* series = study.FindSeries(L"se");
    CPIImageRec* image = series->AddImage(L"im", 1, L"", L"Chest");
    CPIAreaFrame* cell = Cell(image, CRect(0, 0, 80, 60));
    CPISurface plain(80, 60, RGB(0, 255, 0));
    cell->Paint(&plain.dc);
    CDC& dc = plain.dc;
    const int caption = cell->GetCaptionHeight(&dc);
    ASSERT_GT(caption, 5);
    // The label: colour 6 behind the text at the bottom, centred, black beside it.
    EXPECT_EQ(dc.GetPixel(1, 59 - caption / 2), RGB(0, 0, 0));
    const CRect label = plain.InkBounds(CRect(1, 60 - caption, 79, 60), RGB(0, 0, 0));
    EXPECT_NEAR(label.left + label.right, 80, 2);
    EXPECT_EQ(label.bottom, 60);
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 0, 0)); // no mark

    image->GetFrame(0)->SetHighlighted(true);
    CPISurface marked(80, 60, RGB(0, 255, 0));
    cell->Paint(&marked.dc);
    const COLORREF mark = host.colors.GetColor(0);
    EXPECT_EQ(marked.dc.GetPixel(3, 20), mark);
    EXPECT_EQ(marked.dc.GetPixel(20, 3), mark);
    host.options.m_bHighlightColor1 = true;
    CPISurface white(80, 60, RGB(0, 255, 0));
    cell->Paint(&white.dc);
    EXPECT_EQ(white.dc.GetPixel(3, 20), host.colors.GetColor(1));
}

TEST_F(PICellQt, GroupsPaintTheirEmptyPlacesAsOutlinedBlackCells) {
    study.AddSeries(L"se", L"Series");
    CPIImageRec* image = study.FindSeries(L"se")->AddImage(L"mf", 7, L"", L"");
    for (const bool vertical : {true, false}) {
        host.vertical = vertical;
        auto* group = static_cast<CPIAreaFrameGroup*>(root.AddChild(std::make_unique<CPIAreaFrameGroup>(&root, image)));
        for (int i = 0; i < 7; ++i) group->AddFrameCell(image->GetFrame(i));
        const CRect g = vertical ? CRect(0, 0, 160, 150) : CRect(0, 0, 150, 170);
        if (vertical)
            group->LayoutVertical(g, 50);
        else
            group->LayoutHorizontal(g, 50);
        CPISurface s(g.right, g.bottom, RGB(0, 255, 0));
        group->Paint(&s.dc);
        const COLORREF line = host.colors.GetColor(13), face = host.colors.GetColor(6);
        if (vertical) {
            // Cells share the width: 53 wide, the strip right of them 1 pixel.
            EXPECT_EQ(s.dc.GetPixel(159, 10), face);
            EXPECT_EQ(s.dc.GetPixel(53, 100), line); // the empty places' top-left corner
            EXPECT_EQ(s.dc.GetPixel(80, 125), RGB(0, 0, 0));
            EXPECT_EQ(s.dc.GetPixel(25, 125), RGB(0, 255, 0)); // the one cell of the last row paints itself
        } else {
            // Rows share the height: 56 high, the strip below them 2 pixels; the last row's right end is empty.
            EXPECT_EQ(s.dc.GetPixel(10, 169), face);
            EXPECT_EQ(s.dc.GetPixel(50, 112), line);
            EXPECT_EQ(s.dc.GetPixel(100, 140), RGB(0, 0, 0));
            EXPECT_EQ(s.dc.GetPixel(25, 140), RGB(0, 255, 0));
        }
        root.RemoveAllChildren();
    }
}

// A cell keeps its picture scaled between paints: a new picture, or a new
// size of the cell, shows at the next paint.
TEST_F(PICellQt, NewPicturesAndSizesShowAtTheNextPaint) {
    study.AddSeries(L"se", L"Series");
    CPIImageRec* image = study.FindSeries(L"se")->AddImage(L"im", 1, L"", L"");
    image->GetFrame(0)->SetThumbnail(Picture(2, 1));
    CPIAreaFrame* cell = Cell(image, CRect(0, 0, 60, 50));
    CPISurface s(60, 50, RGB(0, 255, 0));
    cell->Paint(&s.dc);
    ASSERT_EQ(s.dc.GetPixel(1, 10), RGB(255, 0, 0));
    // The same shape all green: the same place, another picture.
    auto green = Picture(2, 1);
    for (std::size_t i = 40; i + 2 < green->size(); i += 3)
        (*green)[i] = 0, (*green)[i + 1] = 255, (*green)[i + 2] = 0;
    image->GetFrame(0)->SetThumbnail(std::move(green));
    CPISurface again(60, 50, RGB(0, 0, 0));
    cell->Paint(&again.dc);
    EXPECT_EQ(again.dc.GetPixel(1, 10), RGB(0, 255, 0)) << "the new picture";
    cell->SetRect(CRect(0, 0, 30, 50));
    CPISurface smaller(60, 50, RGB(0, 0, 255));
    cell->Paint(&smaller.dc);
    EXPECT_EQ(smaller.InkBounds(CRect(1, 1, 29, 49), RGB(0, 0, 0)), CRect(1, 18, 29, 32)) << "fitted to the new size";
}
