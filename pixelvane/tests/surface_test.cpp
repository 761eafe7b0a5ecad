// The GDI surface off screen: drawing an image context into its own pixel
// buffer in each depth, what stops a draw, failures turned into a black
// area with their text, colours of annotations, a drawing context over the
// buffer, and pixel values read back.
#include "modelcore/image.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surfacegdi.h"

#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

ref_ptr<CVImageContext> Context(CDImage* image, ref_ptr<NTest::CFakeLoader>* keep) {
    *keep = new NTest::CFakeLoader;
    (*keep)->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"test");
    ref_ptr<CVImageContext> context(new CVImageContext(image, 0, keep->get()));
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
    context->SetQuality(QUALITY_REPLICATION);
    return context;
}

std::uint32_t PixelAt(CVSurface& s, int x, int y) {
    std::uint32_t v = 0;
    const BYTE* data = static_cast<const BYTE*>(s.GetData());
    std::memcpy(&v, data + y * s.GetStride() + x * s.GetBitCount() / 8, static_cast<std::size_t>(s.GetBitCount() / 8));
    s.ReleaseData(const_cast<BYTE*>(data));
    return v;
}

TEST(SurfaceGDI, DrawsTheDirtyPartOnceInEachDepth) {
    auto image = NTest::GreyImage({0, 255, 255, 0, 255, 0, 0, 255}, 8, false, PI_MONOCHROME2, nullptr, 4);
    struct CCase {
        EVDisplayMode mode;
        int bits;
        std::uint32_t white;
    } const cases[] = {{eDisplayStaticGray, 8, 255}, {eDisplayGray16, 16, 65535}, {eDisplayColor, 32, 0xFFFFFF}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ref_ptr<NTest::CFakeLoader> loader;
        auto context = Context(image.get(), &loader);
        CVSurfaceGDI surface(nullptr, c.mode);
        EXPECT_FALSE(surface.DrawImageAndAnnotsX(1.0)); // nothing bound
        ASSERT_TRUE(surface.DrawImage(context.get(), CSize(6, 4), 1.0)) << surface.GetDrawingErrorText().ToUtf8();
        EXPECT_TRUE(surface.GetDrawingErrorText().IsEmpty());
        EXPECT_EQ(surface.GetBitCount(), c.bits);
        EXPECT_EQ(surface.GetStride() % 4, 0);
        EXPECT_TRUE(surface.IsValid());
        // The 4 x 2 image in the middle of 6 x 4, black around.
        EXPECT_EQ(PixelAt(surface, 0, 0), 0u);
        EXPECT_EQ(PixelAt(surface, 1, 1) & 0xFFFFFF, 0u);
        EXPECT_GE(PixelAt(surface, 2, 1) & 0xFFFFFF, c.white - c.white / 128);
        EXPECT_GE(PixelAt(surface, 1, 2) & 0xFFFFFF, c.white - c.white / 128);
        EXPECT_EQ(PixelAt(surface, 5, 3), 0u);
        // Nothing dirty, or a weight of 0: nothing drawn.
        EXPECT_FALSE(surface.DrawImageAndAnnotsX(1.0));
        surface.Invalidate();
        EXPECT_FALSE(surface.DrawImageAndAnnotsX(0.0));
        EXPECT_TRUE(surface.DrawImageAndAnnotsX(0.5));
    }
}

TEST(SurfaceGDI, AFailedDrawLeavesItsTextAndABlackArea) {
    auto flat = NTest::GreyImage({1, 2, 3, 4}, 8, false, PI_MONOCHROME2, nullptr, 4); // one row
    ref_ptr<NTest::CFakeLoader> loader;
    auto context = Context(flat.get(), &loader);
    CVSurfaceGDI surface(nullptr, eDisplayColor);
    EXPECT_TRUE(surface.DrawImage(context.get(), CSize(5, 3), 1.0));
    EXPECT_NE(surface.GetDrawingErrorText().Find(L"Image format not supported"), -1)
        << surface.GetDrawingErrorText().ToUtf8();
    EXPECT_EQ(PixelAt(surface, 4, 2), 0u);

    CVSurfaceGDI none(nullptr, eDisplayStaticGray);
    EXPECT_THROW(none.PrepareOffScreenDCX(CSize(0, 4)), CVDrawingException);
    EXPECT_THROW(none.GetData(), CVDrawingException);
    EXPECT_FALSE(CVSurfaceDirectDraw::Create(nullptr, true));
}

TEST(SurfaceGDI, ColoursPaletteAndTheDrawingContext) {
    struct CCase {
        EVDisplayMode mode;
        COLORREF in, out;
    } const colours[] = {{eDisplayGray12, RGB(255, 255, 255), 0xF8FC08}, {eDisplayGray16, RGB(255, 255, 255), 0xF8FCF8},
                         {eDisplayGray12, RGB(0, 0, 0), 0},           {eDisplayPalette, RGB(1, 2, 3), RGB(1, 2, 3)},
                         {eDisplayStaticGray, RGB(9, 8, 7), RGB(9, 8, 7)}, {eDisplayColor, RGB(200, 0, 5), RGB(200, 0, 5)}};
    for (const CCase& c : colours) {
        CVSurfaceGDI surface(nullptr, c.mode);
        EXPECT_EQ(surface.TransformColor(c.in), c.out) << c.mode;
    }

    // A grey surface: the identity from grey level to pixel, a grey colour
    // table; a context drawn on writes back to the nearest entry.
    CVSurfaceGDI grey(nullptr, eDisplayStaticGray);
    grey.PrepareOffScreenDCX(CSize(7, 3));
    EXPECT_EQ(grey.GetLUTToPalette()[77], 77);
    EXPECT_EQ(grey.GetColorTable()[200].rgbGreen, 200);
    EXPECT_EQ(grey.GetIndexedColorCount(), 256);
    CDC* dc = grey.GetDC();
    ASSERT_TRUE(dc);
    dc->SetPixel(6, 2, RGB(130, 130, 130));
    dc->SetPixel(0, 0, RGB(255, 255, 255));
    grey.ReleaseDC(dc);
    EXPECT_EQ(PixelAt(grey, 6, 2), 130u);
    EXPECT_EQ(PixelAt(grey, 0, 0), 255u);
    EXPECT_EQ(PixelAt(grey, 1, 0), 0u);

    // A colour surface: the context draws on the buffer itself.
    CVSurfaceGDI colour(nullptr, eDisplayColor);
    colour.PrepareOffScreenDCX(CSize(3, 3));
    dc = colour.GetDC();
    dc->SetPixel(2, 1, RGB(10, 20, 30));
    EXPECT_EQ(PixelAt(colour, 2, 1) & 0xFFFFFF, 0x0A141Eu);
    colour.ReleaseDC(dc);
    EXPECT_EQ(colour.GetIndexedColorCount(), 3);
}

TEST(SurfaceGDI, PixelValuesThroughTheModalityLut) {
    auto image = NTest::GreyImage({-5, 100, 2047, -2048, 0, 7}, 12, true, PI_MONOCHROME2, nullptr, 3);
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    loader->m_modality = CDModalityLUT(-1000, 2);
    ref_ptr<CVImageContext> rescaled(new CVImageContext(image.get(), 0, loader.get()));
    CVSurfaceGDI surface(nullptr, eDisplayStaticGray);
    surface.PrepareOffScreenDCX(CSize(3, 2));
    surface.SetImageContext(rescaled.get());
    double value = 0;
    bool colour = true;
    ASSERT_TRUE(surface.GetPixelValue(&value, &colour, 0, 0));
    EXPECT_FALSE(colour);
    EXPECT_EQ(value, -1010);
    ASSERT_TRUE(surface.GetPixelValue(&value, &colour, 0, 1));
    EXPECT_EQ(value, -2048 * 2 - 1000);
    EXPECT_FALSE(surface.GetPixelValue(&value, &colour, 3, 0));
    EXPECT_FALSE(surface.GetPixelValue(&value, &colour, 0, -1));
}

} // namespace
