// The GDI surface off screen: drawing an image context into its own pixel
// buffer in each depth, what stops a draw, failures turned into a black
// area with their text, colours of annotations, a drawing context over the
// buffer that writes back only what it drew on, pixel values read back, blends, masks and inversion on 8- and
// 32-bit pictures, the icon row and what the permanent text line says.
#include "modelcore/image.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surfacegdi.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/gdi.h"

#include "buffersurface.h"
#include "doubles.h"
#include "pixeltest.h"
#include "testsupport/resident.h"

#include <gtest/gtest.h>

#include <cstring>

// Named: the unity build joins the tests' anonymous namespaces.
namespace surface_test {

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

// A surface whose colour table can hold a colour twice.
class CTwinSurface : public CVSurfaceGDI {
public:
    explicit CTwinSurface(EVDisplayMode mode) : CVSurfaceGDI(nullptr, mode) {}
    void Twin(int entry, int copy) { ColorTable()[static_cast<std::size_t>(copy)] = ColorTable()[static_cast<std::size_t>(entry)]; }
};

void SetPixelAt(CVSurface& s, int x, int y, std::uint32_t v) {
    BYTE* data = static_cast<BYTE*>(s.GetData());
    std::memcpy(data + y * s.GetStride() + x * s.GetBitCount() / 8, &v, static_cast<std::size_t>(s.GetBitCount() / 8));
    s.ReleaseData(data);
}

// A context writes back the pixels drawn on and only those: the others
// keep their values, also where the colour table holds their colour twice
// (the nearest entry would be the first) and where a 12- or 16-bit grey is
// finer than its 32-bit copy (which would round it to 8 bits).
TEST(SurfaceGDI, AContextWritesBackOnlyThePixelsDrawnOn) {
    struct CCase {
        EVDisplayMode mode;
        std::uint32_t kept; // the value of a pixel not drawn on
        std::uint32_t white; // a white pixel drawn
        COLORREF read; // the kept pixel read through the context
    } const cases[] = {{eDisplayStaticGray, 11, 255, RGB(10, 10, 10)},
                       {eDisplayGray16, 0x1234, 0xFFFF, RGB(0x12, 0x12, 0x12)},
                       {eDisplayGray12, 16, 4095, RGB(0, 0, 0)}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CTwinSurface surface(c.mode);
        surface.PrepareOffScreenDCX(CSize(300, 40));
        if (c.mode == eDisplayStaticGray) surface.Twin(10, 11);
        for (int y : {0, 20, 39})
            for (int x : {0, 150, 299}) SetPixelAt(surface, x, y, c.kept);
        CDC* dc = surface.GetDC();
        ASSERT_TRUE(dc);
        dc->SetPixel(150, 20, RGB(255, 255, 255));
        // Read, not drawn on: the copy shows the picture there.
        EXPECT_EQ(dc->GetPixel(299, 39), c.read);
        surface.ReleaseDC(dc);
        EXPECT_EQ(PixelAt(surface, 150, 20), c.white);
        for (int y : {0, 20, 39})
            for (int x : {0, 150, 299})
                if (x != 150 || y != 20) {
                    EXPECT_EQ(PixelAt(surface, x, y), c.kept) << x << "," << y;
                }
    }
}

// Corner texts drawn on a grey picture of a monitor's size reach a few of
// its rows: its 32-bit copy for drawing takes memory for those alone, not
// four bytes for each pixel of the picture.
TEST(SurfaceGDI, AContextDrawnOnInACornerTakesMemoryForWhatItTouchedOnly) {
    constexpr int kWidth = 1920, kHeight = 1200;
    constexpr long kWholeCopyKiB = kWidth * kHeight * 4 / 1024;
    for (const EVDisplayMode mode : {eDisplayStaticGray, eDisplayGray16}) {
        SCOPED_TRACE(mode);
        CVSurfaceGDI surface(nullptr, mode);
        surface.PrepareOffScreenDCX(CSize(kWidth, kHeight));
        SetPixelAt(surface, 5, 5, 1);
        const long before = NTest::ResidentKiB();
        CDC* dc = surface.GetDC();
        ASSERT_TRUE(dc);
        dc->TextOut(4, 2, L"Corner text, top left");
        dc->TextOut(kWidth - 200, kHeight - 20, L"Corner text, bottom right");
        dc->SetPixel(5, 5, RGB(255, 255, 255));
        EXPECT_EQ(dc->GetPixel(kWidth / 2, kHeight / 2), RGB(0, 0, 0)) << "read through the context: the picture";
        surface.ReleaseDC(dc);
        EXPECT_LT(NTest::ResidentKiB() - before, kWholeCopyKiB / 4);
        EXPECT_EQ(PixelAt(surface, 5, 5), mode == eDisplayStaticGray ? 255u : 0xFFFFu) << "drawn on";
        EXPECT_EQ(PixelAt(surface, kWidth / 2, kHeight / 2), 0u) << "not drawn on";
        // Drawn on again, elsewhere: still the picture's pixels where it reads.
        dc = surface.GetDC();
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc->GetPixel(300, 300), RGB(0, 0, 0));
        dc->SetPixel(300, 300, RGB(255, 255, 255));
        surface.ReleaseDC(dc);
        EXPECT_EQ(PixelAt(surface, 300, 300), mode == eDisplayStaticGray ? 255u : 0xFFFFu);
        EXPECT_EQ(PixelAt(surface, 5, 5), mode == eDisplayStaticGray ? 255u : 0xFFFFu);
    }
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

// A picture of one row whose pixels are given, in a palette whose entries
// 0, 1 and 2 are black, white and grey 128 and all others red: grey levels
// up to 63 map to 0, 64 to 191 to 2 and 192 up to 1.
class CRowSurface : public NTest::CBufferSurface {
public:
    CRowSurface(EVDisplayMode mode, const std::vector<std::uint32_t>& pixels, bool palette = false)
        : CBufferSurface(mode, CSize(static_cast<int>(pixels.size()), 1)) {
        BYTE* data = static_cast<BYTE*>(GetData());
        for (std::size_t x = 0; x < pixels.size(); ++x) std::memcpy(data + x * GetBitCount() / 8, &pixels[x], GetBitCount() / 8);
        ReleaseData(data);
        if (!palette) return;
        std::array<RGBQUAD, 256> entries;
        entries.fill(RGBQUAD{0, 0, 255, 0});
        entries[0] = RGBQUAD{0, 0, 0, 0};
        entries[1] = RGBQUAD{255, 255, 255, 0};
        entries[2] = RGBQUAD{128, 128, 128, 0};
        CreateLUT(&entries);
    }
    std::vector<std::uint32_t> Row() const {
        std::vector<std::uint32_t> row;
        for (int x = 0; x < GetSizeDIB().cx; ++x) row.push_back(Pixel(x, 0));
        return row;
    }
};

TEST(SurfacePixels, BlendsWeighPictureAAgainstBOrItsInverse) {
    struct CCase {
        const char* name;
        double factor;
        EVDisplayMode modeA, modeB;
        std::uint32_t a, b, expected;
    } const cases[] = {
        {"factor 1 copies a", 1, eDisplayStaticGray, eDisplayStaticGray, 200, 100, 200},
        {"factor 0 copies b", 0, eDisplayStaticGray, eDisplayStaticGray, 200, 100, 100},
        {"a quarter of a", 0.25, eDisplayStaticGray, eDisplayStaticGray, 200, 100, 125},
        {"factor -1 copies a", -1, eDisplayStaticGray, eDisplayStaticGray, 200, 100, 200},
        {"-0.5 halves a and the inverted b", -0.5, eDisplayStaticGray, eDisplayStaticGray, 200, 100, 177},
        {"colour halves, fourth byte kept", 0.5, eDisplayColor, eDisplayColor, 0x0A6400C8, 0x0B3214FF, 0xAB4B0AE3},
        {"grey a into colour b", 0.5, eDisplayStaticGray, eDisplayColor, 200, 0x001E140A, 0xAB736E69},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool colour = c.modeA == eDisplayColor || c.modeB == eDisplayColor;
        CRowSurface a(c.modeA, {c.a, c.a}), b(c.modeB, {c.b, c.b});
        NTest::CBufferSurface out(colour ? eDisplayColor : eDisplayStaticGray, CSize(3, 1));
        // Wider than every picture: only the pixels all three share change.
        out.Blend(c.factor, &a, &b, CRect(1, -1, 5, 2));
        EXPECT_EQ(out.Pixel(1, 0), c.expected);
        EXPECT_EQ(out.Pixel(0, 0), colour ? 0xABABABABu : 0xABu);
        EXPECT_EQ(out.Pixel(2, 0), colour ? 0xABABABABu : 0xABu);
        EXPECT_EQ(out.m_locks + a.m_locks + b.m_locks, 0);
    }
}

TEST(SurfacePixels, MasksPaintTheClearPixelsAndInversionFlipsTheMarkedOnes) {
    // A 2 x 2 mask at column 1 of a 3-pixel row that it overhangs: its
    // first row (bytes 0, 1) meets the row.
    CBitmap mask;
    const BYTE bytes[8] = {0, 1, 0, 0, 1, 1, 0, 0};
    ASSERT_TRUE(mask.CreateBitmap(2, 2, 1, 8, bytes));
    const COLORREF red = RGB(255, 0, 0); // grey 76
    const std::vector<std::uint32_t> grey = {10, 200, 64}, colour = {0xFF102030, 0x01020304, 0x00FFFFFF};
    struct CCase {
        const char* name;
        EVDisplayMode mode;
        bool palette;
        std::vector<std::uint32_t> pixels;
        bool invert;
        CBitmap* mask;
        std::vector<std::uint32_t> expected;
    } const cases[] = {
        {"no mask paints nothing", eDisplayStaticGray, false, grey, false, nullptr, grey},
        {"grey under a clear byte", eDisplayStaticGray, false, grey, false, &mask, {10, 76, 64}},
        {"colour under a clear byte", eDisplayColor, false, colour, false, &mask, {0xFF102030, 0x4C4C4C, 0x00FFFFFF}},
        {"palette index of the grey", eDisplayPalette, true, {5, 5, 5}, false, &mask, {5, 2, 5}},
        {"grey inverted", eDisplayStaticGray, false, grey, true, nullptr, {245, 55, 191}},
        {"colour inverted, fourth byte 0", eDisplayColor, false, colour, true, nullptr,
         {0x00EFDFCF, 0x00FDFCFB, 0x00000000}},
        {"palette through its grey levels", eDisplayPalette, true, {0, 1, 2}, true, nullptr, {2, 0, 0}},
        {"only where the mask is set", eDisplayStaticGray, false, grey, true, &mask, {10, 200, 191}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRowSurface surface(c.mode, c.pixels, c.palette);
        if (c.invert)
            surface.InvertPixels(CRect(c.mask ? 1 : 0, 0, 3, 2), c.mask);
        else
            surface.ApplyMask(CRect(1, 0, 3, 2), red, c.mask);
        EXPECT_EQ(surface.Row(), c.expected);
        EXPECT_EQ(surface.m_locks, 0);
    }
}

TEST(SurfaceViewport, IconsStandInARowAndThePermanentLineSaysWhatMatters) {
    CImageList icons;
    ASSERT_TRUE(icons.Create(16, 12, ILC_COLOR32, 3, 0));
    for (int i = 0; i < 3; ++i) {
        CBitmap image;
        ASSERT_TRUE(image.CreateBitmap(16, 12, 1, 32, nullptr));
        ASSERT_EQ(icons.Add(&image, CLR_NONE), i);
    }
    CVSurfaceGDI surface(nullptr, eDisplayColor);
    surface.PrepareOffScreenDCX(CSize(40, 30));
    surface.Validate();
    surface.SetViewportIcons(&icons, {2, 0});
    EXPECT_FALSE(surface.IsValid());
    EXPECT_EQ(surface.GetIconRect(2), CRect(4, 4, 20, 16));
    EXPECT_EQ(surface.GetIconRect(0), CRect(20, 4, 36, 16));
    EXPECT_EQ(surface.GetIconRect(1), CRect(4, 4, 4, 4));
    surface.Validate();
    surface.SetViewportIcons(&icons, {2, 0});
    surface.SetShowPermanentAnnot(true);
    EXPECT_TRUE(surface.IsValid()); // nothing changed

    const CString mammography = NVLanguageTable::GetString(LE_NOT_FOR_MAMMOGRAPHY);
    const CString lossy = NVLanguageTable::GetString(LE_LOSSY), derived = NVLanguageTable::GetString(LE_DERIVED);
    const COLORREF none = 0xFFFFFFFF, green = RGB(0, 200, 0);
    struct CCase {
        const char* name;
        std::vector<std::pair<NDcm::CTag, const wchar_t*>> values;
        const wchar_t* caption;
        bool filter;
        CString text;
        COLORREF colour;
    } const cases[] = {
        {"a plain image says nothing", {}, nullptr, false, L"", none},
        {"derivation and kind", {{{0x0008, 0x2111}, L" Resampled "}, {{0x0008, 0x0008}, L"DERIVED\\SECONDARY"}},
         nullptr, false, L"Resampled (" + derived + L")", none},
        {"lossy without a description", {{{0x0028, 0x2110}, L"01"}}, nullptr, false, lossy, none},
        {"mammography first", {{{0x0008, 0x0060}, L"mg"}, {{0x0008, 0x2111}, L"Resampled"}}, nullptr, false,
         mammography, none},
        {"the caption in its colour", {{{0x0008, 0x2111}, L"Resampled"}}, L"Prior", false, L"Prior", green},
        {"the filter after it", {}, L"Prior", true, L"Prior, Filter: Smooth", green},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = NTest::GreyImage({1, 2, 3, 4}, 8, false, PI_MONOCHROME2, nullptr, 2);
        for (const auto& [tag, value] : c.values) image->InsertValue(tag, CString(value));
        ref_ptr<NTest::CFakeLoader> loader;
        auto context = Context(image.get(), &loader);
        if (c.filter) context->SetFilter(CVFilterFactory::Instance()->CreateFilter(L"MEDIAN", L"Smooth"));
        CVSurfaceGDI view(nullptr, eDisplayColor);
        view.SetCaption(c.caption ? CString(c.caption) : CString(), c.caption ? green : none);
        const auto [text, colour] = view.GetPermanentAnnotText(context.get());
        EXPECT_EQ(text.ToUtf8(), c.text.ToUtf8());
        EXPECT_EQ(colour, c.colour);
    }

    // A failed draw puts its text in place of the caption.
    auto flat = NTest::GreyImage({1, 2, 3, 4}, 8, false, PI_MONOCHROME2, nullptr, 4);
    ref_ptr<NTest::CFakeLoader> loader;
    auto context = Context(flat.get(), &loader);
    CVSurfaceGDI failed(nullptr, eDisplayColor);
    failed.SetCaption(L"Prior", green);
    EXPECT_TRUE(failed.DrawImage(context.get(), CSize(5, 3), 1.0));
    const auto [text, colour] = failed.GetPermanentAnnotText(context.get());
    EXPECT_EQ(text, failed.GetDrawingErrorText());
    EXPECT_EQ(colour, none);
}

} // namespace surface_test
