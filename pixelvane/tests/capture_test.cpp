// Secondary capture off screen: the sizes and zooms of captures, a capture
// leaves the shown context as it was, a viewport's blend is captured as
// shown, and a picture that failed to draw gives neither JPEG bytes nor a
// series.
#include "basecraft/guidgen.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/secondarycapture.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/viewports.h"
#include "tagstream/tags.h"

#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The samples run row by row through the whole 12 bit range and start again at 0 after 4095: at
// 1024 columns that is every four rows, while 64 x 32 ends at 2047 without a restart. The cast
// comes before the product so that it is computed in std::size_t.
std::unique_ptr<CDImage> Image(int columns, int rows) {
    std::vector<int> samples(static_cast<std::size_t>(columns) * rows);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int>(i % 4096);
    return NTest::GreyImage(samples, 12, false, PI_MONOCHROME2, nullptr, columns);
}

class Capture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"73"); }
    void SetUp() override {
        m_loader = new NTest::CFakeLoader;
        // Centre 2048 and width 4096 span 0 to 4096, so no sample of Image() falls outside the
        // window.
        m_loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(2048, 4096), WT_USER, L"W");
    }
    // The context is given a bare pointer to the image. The tests declare the image first, so the
    // context is destroyed before it. All contexts of a test share m_loader, and with it the
    // window and spacing set there.
    ref_ptr<CVImageContext> Context(CDImage* image) { return new CVImageContext(image, 0, m_loader.get()); }
    ref_ptr<NTest::CFakeLoader> m_loader;
};

TEST_F(Capture, SizesFollowTheImageAndTheSmallFlag) {
    // The last two rows: 512 x 256 with the small flag is scaled by 0.25 to 128 x 64; 100 x 600 is
    // scaled by 512 / 600, and 85.33 columns become 85.
    const struct {
        int columns, rows;
        bool small;
        CSize want;
    } cases[] = {
        {256, 256, false, CSize(512, 512)}, // zoom 2
        {1024, 300, false, CSize(512, 150)}, // zoom 0.5
        {1024, 1024, false, CSize(1024, 1024)}, // zoom 1
        {512, 256, true, CSize(128, 64)},
        {100, 600, false, CSize(85, 512)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        auto image = Image(c.columns, c.rows);
        ref_ptr<CVImageContext> context = Context(image.get());
        // A zoom and an offset that the capture would not choose itself, so that a changed or
        // reset view shows in the checks below.
        context->SetZoom(CVZoom(CVZoom::RELATIVE, 3));
        context->SetImageOffset({5, 7});
        const std::unique_ptr<CVSurfaceGDI> surface = NVSecondaryCapture::CreateColorSurface(context.get(), nullptr, c.small);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->GetSizeDIB(), c.want);
        EXPECT_EQ(surface->GetDisplayMode(), eDisplayColor);
        // A surface comes back even when drawing failed, so the pointer alone does not prove a
        // picture.
        EXPECT_TRUE(surface->GetDrawingErrorText().IsEmpty()) << surface->GetDrawingErrorText().ToUtf8();
        // The shown context keeps its own view.
        EXPECT_EQ(context->GetZoom().GetType(), CVZoom::RELATIVE);
        EXPECT_EQ(context->GetZoom().GetFactor(), 3.0);
        EXPECT_EQ(context->GetImageOffset().cx, 5.0);
        EXPECT_EQ(context->GetImageOffset().cy, 7.0);
        // The context was never given a surface here; one found now would be left over from the
        // capture.
        EXPECT_EQ(context->GetSurface(), nullptr);
    }
    // The cast names the overload, as a viewport can be captured too.
    EXPECT_FALSE(NVSecondaryCapture::CreateColorSurface(static_cast<CVImageContext*>(nullptr), nullptr, false));
}

TEST_F(Capture, AspectRatioAndQuarterTurnsShapeThePicture) {
    // Pixels twice as wide as high: the capture is twice as wide.
    auto wide = Image(64, 64);
    // The height of 64 is scaled by 8 to 512, and the width by 8 and again by 2 to 1024: the
    // longer side is not held to 512 here.
    m_loader->m_spacing = {2.0, 1.0};
    ref_ptr<CVImageContext> context = Context(wide.get());
    auto surface = NVSecondaryCapture::CreateColorSurface(context.get(), nullptr, false);
    EXPECT_EQ(surface->GetSizeDIB(), CSize(1024, 512));

    auto oblong = Image(1024, 300);
    ref_ptr<CVImageContext> turned = Context(oblong.get());
    turned->SetOrient(CVOrient(1, false));
    // The loader still has the 2:1 spacing of the first half, which must be gone before this
    // capture. Without it 1024 x 300 gives 512 x 150, and the quarter turn swaps the sides.
    m_loader->m_spacing = {};
    surface = NVSecondaryCapture::CreateColorSurface(turned.get(), nullptr, false);
    EXPECT_EQ(surface->GetSizeDIB(), CSize(150, 512));
}

TEST_F(Capture, APictureThatFailedToDrawGivesNoJpegAndNoSeries) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    // One row cannot be drawn: the surface turns black and says why.
    auto row = NTest::GreyImage({0, 10, 20, 30, 40, 50, 60, 70}, 8, false, PI_MONOCHROME2, nullptr, 8);
    ref_ptr<CVImageContext> context = Context(row.get());
    auto surface = NVSecondaryCapture::CreateColorSurface(context.get(), nullptr, false);
    ASSERT_TRUE(surface);
    ASSERT_FALSE(surface->GetDrawingErrorText().IsEmpty());
    EXPECT_FALSE(NVSecondaryCapture::CreateSeriesFromSurface(surface.get(), row.get()));
    EXPECT_FALSE(NVSecondaryCapture::CreateFileStoreJPEG(surface.get(), 90).HasFile());
    // This overload draws the picture itself, so it has to notice the failure without a caller
    // looking at the surface.
    EXPECT_FALSE(NVSecondaryCapture::CreateFileStoreJPEG(context.get(), 90, nullptr, false).HasFile());
    // One entry for each of the three refusals, counted before the good picture is drawn.
    EXPECT_EQ(log.Logged(13280).size(), 3u);

    // A picture that drew gives both.
    auto good = Image(32, 16);
    // Set on the source before the capture, to be found again in the new series.
    good->InsertValue(NDcm::CTag(0x0008, 0x0050), CString(L"ACC7"));
    ref_ptr<CVImageContext> shown = Context(good.get());
    auto drawn = NVSecondaryCapture::CreateColorSurface(shown.get(), nullptr, false);
    const std::unique_ptr<CDSeries> series = NVSecondaryCapture::CreateSeriesFromSurface(drawn.get(), good.get());
    ASSERT_TRUE(series);
    ASSERT_EQ(series->GetImageCount(), 1);
    const CDImage* capture = series->GetImage(0);
    EXPECT_EQ(capture->GetString(NDcm::tagSOPClassUID), L"1.2.840.10008.5.1.4.1.1.7");
    EXPECT_EQ(capture->GetString(NDcm::CTag(0x0008, 0x0050)), L"ACC7");
    EXPECT_EQ(capture->GetString(NDcm::CTag(0x0008, 0x0008)), L"DERIVED\\SECONDARY\\SINGLE PLANE");
    // The size of the captured picture, 32 x 16 scaled by 16, not that of the source.
    EXPECT_EQ(capture->GetSize(), CSize(512, 256));
    EXPECT_EQ(series->GetModality(), L"SC");
}

// A viewport without a window: the capture needs only its contexts.
class CWindowless : public CVViewport {
public:
    // A fixed rectangle stands in for a window's area. The captures below still have the size of a
    // context's capture, 512 x 256, not 300 x 200.
    CRect GetDisplayRect() const override { return CRect(0, 0, 300, 200); }
};

// The colour channels of a surface's pixels, row by row.
std::vector<int> Pixels(CVSurface* surface) {
    std::vector<int> out;
    const BYTE* data = static_cast<const BYTE*>(surface->GetData());
    const CSize size = surface->GetSizeDIB();
    // Rows are found by the stride, not by the width. A pixel takes four bytes, of which the
    // fourth is skipped, so the surface must be a 32 bit colour one.
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            for (int c = 0; c < 3; ++c) out.push_back(data[y * surface->GetStride() + x * 4 + c]);
    return out;
}

TEST_F(Capture, AViewportsBlendIsCapturedAsItIsShown) {
    auto ramp = Image(64, 32);
    // The ramp of 64 x 32 ends at 2047, so a flat 3000 is brighter than all of it.
    std::vector<int> flat(64 * 32, 3000);
    auto plain = NTest::GreyImage(flat, 12, false, PI_MONOCHROME2, nullptr, 64);
    ref_ptr<CVImageContext> main = Context(ramp.get());
    ref_ptr<CVImageContext> blend = Context(plain.get());
    const std::vector<int> mainAlone = Pixels(NVSecondaryCapture::CreateColorSurface(main.get(), nullptr, false).get());
    const std::vector<int> blendAlone = Pixels(NVSecondaryCapture::CreateColorSurface(blend.get(), nullptr, false).get());
    // Were both pictures equal, the checks of the blend factor would pass whichever context was
    // drawn.
    ASSERT_NE(mainAlone, blendAlone);

    CWindowless viewport;
    viewport.SetImageContext(main.get());
    viewport.SetBlendContext(blend.get());
    // The factor is the share of the main picture: 1 shows it alone, 0 only the blend.
    viewport.SetBlendFactor(1);
    EXPECT_EQ(Pixels(NVSecondaryCapture::CreateColorSurface(&viewport, false, false).get()), mainAlone);
    viewport.SetBlendFactor(0);
    EXPECT_EQ(Pixels(NVSecondaryCapture::CreateColorSurface(&viewport, false, false).get()), blendAlone);
    viewport.SetBlendFactor(0.5);
    const std::vector<int> mixed = Pixels(NVSecondaryCapture::CreateColorSurface(&viewport, false, false).get());
    // Fatal, because the loop below indexes the single pictures by the length of the mixed one.
    ASSERT_EQ(mixed.size(), mainAlone.size());
    int bad = 0;
    // One step of rounding is allowed: for 100 and 103 the halved sum is 101, so 100 to 102 pass
    // and 103 counts as bad. Counting gives one failure message instead of one per channel value.
    for (std::size_t i = 0; i < mixed.size(); ++i) bad += std::abs(mixed[i] - (mainAlone[i] + blendAlone[i]) / 2) > 1;
    EXPECT_EQ(bad, 0) << "half of each picture";
}

} // namespace
