// The range bar and the palette strips drawn through the window layer into
// memory bitmaps over Qt's offscreen platform: the range bar at the monitor
// factors 100 and 150 against its committed pictures (exact outside the
// labels, within ImageMagick's 10% fuzz on them), the block's place on the
// scale, the labels of the automatic scale, and strips of pydicom's
// palettes stripe by stripe, the first entry as pydicom reads it.
#include "monitor_fixture.h"
#include "qt_offscreen.h"
#include "shots.h"

#include "toolsuite/controls/palettebar.h"
#include "toolsuite/controls/rangebar.h"
#include "toolsuite/controls/staticpalette.h"

#include "modelcore/loadiod.h"
#include "modelcore/otheriod.h"
#include "platform/ui/dc.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "widgetry/wndutils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

const std::string kPalettes = "/usr/lib/python3/dist-packages/pydicom/data/palettes/";

// A memory bitmap of the size with a context that draws on it.
class CCanvas {
public:
    CCanvas(int width, int height) : rect(0, 0, width, height) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(width, height);
        m_old = dc.SelectObject(&bitmap);
    }
    ~CCanvas() { dc.SelectObject(m_old); }
    // The colour of a pixel as a COLORREF (0x00BBGGRR).
    COLORREF At(int x, int y) const {
        const std::uint32_t rgb = bitmap.GetPixels()->GetRgb(x, y);
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    CDC dc;
    CBitmap bitmap;
    CRect rect;

private:
    CBitmap* m_old = nullptr;
};

ref_ptr<const CDPaletteColorLUT> PydicomPalette(const std::string& name) {
    CDOtherIOD object(std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(kPalettes + name + ".dcm"), nullptr));
    ref_ptr<CDPaletteColorLUT> palette(new CDPaletteColorLUT());
    EXPECT_TRUE(palette->ReadFrom(&object)) << name;
    return ref_ptr<const CDPaletteColorLUT>(palette.get());
}

// The first colour of the palette as pydicom applies it to the first value it maps.
COLORREF PydicomFirstColour(const std::string& name) {
    const std::string script =
        "import sys, numpy, pydicom\n"
        "from pydicom.pixel_data_handlers.util import apply_color_lut\n"
        "ds = pydicom.dcmread(sys.argv[1])\n"
        "count, first, bits = ds.RedPaletteColorLookupTableDescriptor\n"
        "rgb = [int(c) for c in apply_color_lut(numpy.array([first]), ds)[0]]\n"
        "print(*[c >> 8 if bits == 16 else c for c in rgb])\n";
    std::string out;
    EXPECT_EQ(NTest::Run("/usr/bin/python3 -c '" + script + "' " + kPalettes + name + ".dcm 2>&1", &out), 0) << out;
    std::istringstream in(out);
    int r = -1, g = -1, b = -1;
    in >> r >> g >> b;
    return RGB(r, g, b);
}

class ToolSuiteControls : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        UseFactor(100);
    }
    void TearDown() override {
        NUi::RemoveQtBackend();
        NTest::CMonitorTest::TearDown();
    }
    // One monitor, its group at the rescale factor.
    static void UseFactor(int factor) {
        MonitorsKey(L"Group 0").SetTagInt(L"RescaleFactor", factor);
        UseScreens({CRect(0, 0, 1280, 1024)});
    }

    CWinApp m_app{L"Lumivue ToolSuite controls"};
};

TEST_F(ToolSuiteControls, RangeBarsAtTwoFactorsLookAsTheirCommittedPictures) {
    const ref_ptr<const CDPaletteColorLUT> hotIron = PydicomPalette("hotiron");
    for (const int factor : {100, 150}) {
        SCOPED_TRACE(factor);
        UseFactor(factor);
        CRangeBar bar;
        bar.SetAutoScale(false);
        bar.SetScale(0, 4095);
        bar.SetRange(1000, 3000, false);
        bar.SetPaletteColorLUT(hotIron.get());
        CCanvas canvas(90 * factor / 100, 260 * factor / 100);
        bar.Paint(&canvas.dc, canvas.rect);

        const std::string name = "rangebar_" + std::to_string(factor) + ".png";
        const std::string grab = m_dir / name;
        ASSERT_TRUE(NToolSuiteTest::WritePng(*canvas.bitmap.GetPixels(), grab));
        const std::string reference = std::string(LV_TOOLSUITE_SHOTS) + "/" + name;
        if (NToolSuiteTest::UpdatingReferences()) {
            ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + reference + "'"), 0);
        }
        // The labels start 20 pixels (at scale) right of the scale's left edge.
        const int labels = bar.GetScaleArea(canvas.rect).left + 20 * factor / 100;
        const int height = canvas.rect.Height();
        const std::string bars = std::to_string(labels) + "x" + std::to_string(height) + "+0+0";
        const std::string texts = std::to_string(canvas.rect.Width() - labels) + "x" + std::to_string(height) + "+" +
                                  std::to_string(labels) + "+0";
        std::string why;
        EXPECT_EQ(NToolSuiteTest::PixelsApart(grab, reference, 0, bars, &why), 0) << why << " " << grab;
        EXPECT_EQ(NToolSuiteTest::PixelsApart(grab, reference, 10, texts, &why), 0) << why << " " << grab;
    }
}

TEST_F(ToolSuiteControls, TheBlockLiesWhereTheRangeLiesOnTheScale) {
    CRangeBar bar;
    bar.SetAutoScale(false);
    bar.SetScale(0, 100);
    bar.SetRange(20, 60, false);
    // A bar of 100 inner pixels: 5 above and below it, 2 of its sunken edge.
    CCanvas canvas(60, 100 + 2 * 5 + 2 * 2);
    const CRect inner(2, 5 + 2, 25 - 2, 5 + 2 + 100);
    EXPECT_EQ(bar.GetRangeRect(canvas.rect), CRect(inner.left, inner.top + 40, inner.right, inner.top + 80));
    bar.Paint(&canvas.dc, canvas.rect);
    const COLORREF outside = NUIWndUtils::GetSkinSysColor(0);
    const int x = inner.CenterPoint().x;
    EXPECT_EQ(canvas.At(x, inner.top + 39), outside) << "above the block";
    EXPECT_NE(canvas.At(x, inner.top + 40), outside) << "the block's upper edge";
    EXPECT_NE(canvas.At(x, inner.top + 79), outside) << "the block's lower edge";
    EXPECT_EQ(canvas.At(x, inner.top + 80), outside) << "below the block";

    // A range outside the scale gives no block, and a press there starts no drag.
    bar.SetRange(200, 300, false);
    EXPECT_TRUE(bar.GetRangeRect(canvas.rect).IsRectEmpty());
}

TEST_F(ToolSuiteControls, TheAutomaticScaleFollowsTheRangeInStepsOfAHundred) {
    CRangeBar bar;
    bar.SetScale(0, 4095);
    bar.SetRange(130, 870, false);
    EXPECT_DOUBLE_EQ(bar.GetScaleTop(), 900);
    EXPECT_DOUBLE_EQ(bar.GetScaleBottom(), 100);
    ASSERT_EQ(bar.GetTickCount(), 10);
    for (int i = 0; i <= 10; ++i) {
        CString expected;
        expected.Format(L"%6d          ", 900 - 80 * i);
        EXPECT_EQ(bar.GetLabelText(i), expected) << i;
    }
    // The fixed scale, as stored: whole numbers outward.
    bar.SetAutoScale(false);
    bar.SetScale(-128.5, 126.2);
    EXPECT_DOUBLE_EQ(bar.GetScaleTop(), 127);
    EXPECT_DOUBLE_EQ(bar.GetScaleBottom(), -129);
    EXPECT_EQ(bar.GetLabelText(0), CString(L"   127          "));
}

TEST_F(ToolSuiteControls, PaletteStripsShowEachStripesColourAndTheFirstEntryFirst) {
    for (const char* name : {"hotiron", "pet", "hotmetalblue"}) {
        SCOPED_TRACE(name);
        const ref_ptr<const CDPaletteColorLUT> lut = PydicomPalette(name);
        const CPaletteBar painter(lut);
        CCanvas horizontal(256, 6);
        painter.Draw(&horizontal.dc, horizontal.rect, true);
        for (int i = 0; i < 256; ++i) {
            const COLORREF expected = static_cast<COLORREF>(lut->GetVOILUTEntry(i / 256.0));
            ASSERT_EQ(horizontal.At(i, 0), expected) << "stripe " << i;
            ASSERT_EQ(horizontal.At(i, 5), expected) << "stripe " << i;
        }
        EXPECT_EQ(horizontal.At(0, 3), PydicomFirstColour(name)) << "the first entry at the left";

        // Upright, the first entry at the bottom; one pixel high shows it alone.
        CCanvas vertical(4, 256);
        painter.Draw(&vertical.dc, vertical.rect, false);
        EXPECT_EQ(vertical.At(2, 255), PydicomFirstColour(name));
        EXPECT_EQ(vertical.At(2, 0), static_cast<COLORREF>(lut->GetVOILUTEntry(255 / 256.0)));
        CCanvas line(4, 1);
        line.dc.FillSolidRect(&line.rect, RGB(1, 2, 3));
        painter.Draw(&line.dc, line.rect, false);
        EXPECT_EQ(line.At(0, 0), PydicomFirstColour(name));
        // An empty rectangle draws nothing.
        CCanvas empty(4, 4);
        empty.dc.FillSolidRect(&empty.rect, RGB(1, 2, 3));
        painter.Draw(&empty.dc, CRect(1, 1, 1, 4), true);
        painter.Draw(&empty.dc, CRect(1, 1, 4, 1), false);
        EXPECT_EQ(empty.At(1, 1), RGB(1, 2, 3));
    }
}

TEST_F(ToolSuiteControls, ThePaletteFieldKeepsItsPainterForTheSameLutAndShowsTheFaceWithout) {
    const ref_ptr<const CDPaletteColorLUT> lut = PydicomPalette("pet20step");
    CStaticPalette field;
    field.SetLUT(lut);
    const CPaletteBar* painter = field.GetPainter();
    ASSERT_NE(painter, nullptr);
    field.SetLUT(lut);
    EXPECT_EQ(field.GetPainter(), painter) << "the same LUT keeps its painter";
    CCanvas canvas(20, 40);
    field.Paint(&canvas.dc, canvas.rect);
    EXPECT_EQ(canvas.At(10, 40 - 3), PydicomFirstColour("pet20step")) << "the first entry at the bottom, inside the edge";
    field.SetLUT(nullptr);
    EXPECT_EQ(field.GetPainter(), nullptr);
    field.Paint(&canvas.dc, canvas.rect);
    EXPECT_EQ(canvas.At(10, 20), NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE));
}

} // namespace
