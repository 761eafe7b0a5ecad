// Device contexts over Qt's raster painting (offscreen): raster operations,
// stretching, device-independent bitmaps, grey surfaces, clipping, saved
// states, mixing modes and polygons, read back pixel by pixel; what a
// context tells its pixel watcher.
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/scanfill.h"
#include "platform/ui/winapp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class QtDc : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-ui-dc-qt-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        s_app = new CWinApp(L"ui dc test");
        ASSERT_TRUE(NUi::InstallQtBackend(s_app));
    }
    static void TearDownTestSuite() {
        NUi::RemoveQtBackend();
        delete s_app;
    }
    static CWinApp* s_app;
};
CWinApp* QtDc::s_app = nullptr;

// Fontconfig's files read on a thread at the start: the toolkit's first use,
// from any thread, waits for it, and fonts resolve as without it.
TEST_F(QtDc, FontCachesReadOnAThreadAreAwaitedByTheFirstUse) {
    NUi::StartFontCaches();
    CString fromOther;
    std::thread other([&] { fromOther = NUi::ResolvedFontFamily(NUi::MakeLogFont(L"Arial", 10)); });
    const CString family = NUi::ResolvedFontFamily(NUi::MakeLogFont(L"Arial", 10));
    other.join();
    EXPECT_EQ(family, L"Liberation Sans");
    EXPECT_EQ(fromOther, family);
    NUi::StartFontCaches(); // once a process: a second start does nothing
    EXPECT_EQ(NUi::ResolvedFontFamily(NUi::MakeLogFont(L"Courier", 10)), L"Liberation Mono");
}

// Decimal texts go through the C run time: whatever locale the desktop has,
// a backend keeps their point.
TEST_F(QtDc, TheBackendKeepsTheDecimalPointOfTheCRunTime) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/deps.sh generates de_DE.UTF-8";
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.0) << "a decimal comma is in force";
    NUi::RemoveQtBackend();
    ASSERT_TRUE(NUi::InstallQtBackend(s_app));
    EXPECT_EQ(std::strtod("-12.5", nullptr), -12.5);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

// A memory context with its own bitmap.
struct CSurface {
    CDC dc;
    CBitmap bitmap;
    CSurface(int width, int height, UINT bits = 32) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(width, height, 1, bits, nullptr);
        dc.SelectObject(&bitmap);
    }
    void Fill(COLORREF c) { dc.FillSolidRect(0, 0, bitmap.GetSize().cx, bitmap.GetSize().cy, c); }
    // Rows of '#' (the colour) and '.' (anything else), in device pixels.
    std::string Mask(COLORREF c) {
        const CPoint origin = dc.SetViewportOrg(0, 0);
        std::string out;
        for (int y = 0; y < bitmap.GetSize().cy; ++y) {
            for (int x = 0; x < bitmap.GetSize().cx; ++x) out += dc.GetPixel(x, y) == c ? '#' : '.';
            out += '\n';
        }
        dc.SetViewportOrg(origin.x, origin.y);
        return out;
    }
};

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

COLORREF Op(COLORREF s, COLORREF d, int (*f)(int, int)) {
    return RGB(f(GetRValue(s), GetRValue(d)) & 0xFF, f(GetGValue(s), GetGValue(d)) & 0xFF,
               f(GetBValue(s), GetBValue(d)) & 0xFF);
}

TEST_F(QtDc, BlitRasterOperationsCombineSourceBrushAndDestinationAsTheirTruthTablesSay) {
    const COLORREF src = RGB(0xF0, 0x3C, 0x5A), dst = RGB(0xAA, 0x0F, 0x66), brush = RGB(0x12, 0x34, 0xC8);
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, src},
        {"SRCPAINT", SRCPAINT, Op(src, dst, [](int s, int d) { return s | d; })},
        {"SRCAND", SRCAND, Op(src, dst, [](int s, int d) { return s & d; })},
        {"SRCINVERT", SRCINVERT, Op(src, dst, [](int s, int d) { return s ^ d; })},
        {"SRCERASE", SRCERASE, Op(src, dst, [](int s, int d) { return s & ~d; })},
        {"NOTSRCCOPY", NOTSRCCOPY, Op(src, dst, [](int s, int) { return ~s; })},
        {"NOTSRCERASE", NOTSRCERASE, Op(src, dst, [](int s, int d) { return ~(s | d); })},
        {"MERGEPAINT", MERGEPAINT, Op(src, dst, [](int s, int d) { return ~s | d; })},
        {"PATCOPY", PATCOPY, brush},
        {"PATINVERT", PATINVERT, Op(brush, dst, [](int p, int d) { return p ^ d; })},
        {"DSTINVERT", DSTINVERT, Op(src, dst, [](int, int d) { return ~d; })},
        {"BLACKNESS", BLACKNESS, kBlack},
        {"WHITENESS", WHITENESS, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface source(4, 4), target(8, 8);
        source.Fill(src);
        target.Fill(dst);
        CBrush b(brush);
        target.dc.SelectObject(&b);
        ASSERT_TRUE(target.dc.BitBlt(2, 2, 4, 4, &source.dc, 0, 0, c.rop));
        EXPECT_EQ(target.dc.GetPixel(3, 3), c.expected);
        // Only the rectangle asked changes.
        EXPECT_EQ(target.dc.GetPixel(1, 3), dst);
        EXPECT_EQ(target.dc.GetPixel(6, 3), dst);
        EXPECT_EQ(target.dc.GetPixel(3, 6), dst);
    }
    CSurface source(2, 2), target(2, 2);
    EXPECT_FALSE(target.dc.BitBlt(0, 0, 2, 2, &source.dc, 0, 0, 0x00FF00FF)) << "an operation that is not drawn";
}

TEST_F(QtDc, BlitCopiesOnlyTheSourceRectangleAskedAndScrollsWithinOneSurface) {
    const COLORREF colours[] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0),
                                RGB(40, 0, 0), RGB(50, 0, 0), RGB(60, 0, 0)};
    const COLORREF moved[] = {colours[0], colours[0], colours[1], colours[2], colours[3], colours[4]};
    // Overlapping areas: five pixels move on by one, reading what was there before.
    for (const bool across : {true, false}) {
        SCOPED_TRACE(across ? "across" : "down");
        CSurface s(across ? 6 : 1, across ? 1 : 6);
        for (int i = 0; i < 6; ++i) s.dc.SetPixel(across ? i : 0, across ? 0 : i, colours[i]);
        ASSERT_TRUE(across ? s.dc.BitBlt(1, 0, 5, 1, &s.dc, 0, 0, SRCCOPY)
                           : s.dc.BitBlt(0, 1, 1, 5, &s.dc, 0, 0, SRCCOPY));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(s.dc.GetPixel(across ? i : 0, across ? 0 : i), moved[i]) << i;
    }

    CSurface source(3, 3), target(3, 3);
    source.Fill(kWhite);
    source.dc.SetPixel(2, 2, RGB(1, 2, 3));
    target.Fill(kBlack);
    source.dc.SetViewportOrg(1, 1); // the source's origin moves its rectangle
    ASSERT_TRUE(target.dc.BitBlt(0, 0, 1, 1, &source.dc, 1, 1, SRCCOPY));
    EXPECT_EQ(target.Mask(RGB(1, 2, 3)), "#..\n...\n...\n");
}

TEST_F(QtDc, StretchModesPickOrBlendAndNegativeExtentsMirror) {
    CSurface source(2, 2);
    source.dc.SetPixel(0, 0, kWhite);
    source.dc.SetPixel(1, 0, kBlack);
    source.dc.SetPixel(0, 1, kBlack);
    source.dc.SetPixel(1, 1, kBlack);

    CSurface grown(4, 4);
    grown.dc.SetStretchBltMode(COLORONCOLOR);
    ASSERT_TRUE(grown.dc.StretchBlt(0, 0, 4, 4, &source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(grown.Mask(kWhite), "##..\n##..\n....\n....\n");

    CSurface mirrored(4, 4);
    mirrored.dc.SetStretchBltMode(COLORONCOLOR);
    ASSERT_TRUE(mirrored.dc.StretchBlt(3, 0, -4, 4, &source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(mirrored.Mask(kWhite), "..##\n..##\n....\n....\n");
    CSurface flipped(4, 4);
    ASSERT_TRUE(flipped.dc.StretchBlt(0, 0, 4, 4, &source.dc, 0, 1, 2, -2, SRCCOPY));
    EXPECT_EQ(flipped.Mask(kWhite), "....\n....\n##..\n##..\n");

    // Shrinking 2 x 2 to one pixel: a pick keeps one source pixel, halftone mixes them.
    CSurface picked(1, 1), blended(1, 1);
    picked.dc.SetStretchBltMode(COLORONCOLOR);
    blended.dc.SetStretchBltMode(HALFTONE);
    EXPECT_EQ(blended.dc.GetStretchBltMode(), HALFTONE);
    picked.dc.StretchBlt(0, 0, 1, 1, &source.dc, 0, 0, 2, 2, SRCCOPY);
    blended.dc.StretchBlt(0, 0, 1, 1, &source.dc, 0, 0, 2, 2, SRCCOPY);
    const COLORREF pick = picked.dc.GetPixel(0, 0);
    EXPECT_TRUE(pick == kWhite || pick == kBlack) << std::hex << pick;
    const int mixed = GetRValue(blended.dc.GetPixel(0, 0));
    EXPECT_GT(mixed, 20);
    EXPECT_LT(mixed, 235);
}

// A device-independent bitmap of 2 x 2 pixels.
struct CDib {
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
    std::vector<BYTE> bits;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
    CDib(int bitCount, int height) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = 2;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bitCount);
        bits.assign(8, 0);
    }
};

TEST_F(QtDc, StretchDIBitsDrawsEachDepthAndRowOrderAndRefusesBadHeaders) {
    const COLORREF red = RGB(255, 0, 0);
    struct Case {
        const char* name;
        int bitCount;
        int height; // negative: top row first
        std::vector<BYTE> row0, row1; // rows as stored, 4 bytes each
        const char* mask; // where red lands
    };
    const Case cases[] = {
        // 8 bits: index 1 is red in the table.
        {"8 bits bottom-up", 8, 2, {1, 0, 0, 0}, {0, 0, 0, 0}, ".\n#\n"},
        {"8 bits top-down", 8, -2, {1, 0, 0, 0}, {0, 0, 0, 0}, "#\n.\n"},
        // 16 bits 5-5-5: red in bits 10 to 14.
        {"16 bits", 16, -2, {0x00, 0x7C, 0, 0}, {0, 0, 0, 0}, "#\n.\n"},
        {"24 bits", 24, -2, {0, 0, 255, 0}, {0, 0, 0, 0}, "#\n.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDib dib(c.bitCount, c.height);
        dib.header.biClrUsed = c.bitCount == 8 ? 2 : 0;
        dib.colours[1] = RGBQUAD{0, 0, 255, 0};
        std::copy(c.row0.begin(), c.row0.end(), dib.bits.begin());
        std::copy(c.row1.begin(), c.row1.end(), dib.bits.begin() + 4);
        CSurface target(1, 2);
        target.Fill(kWhite);
        EXPECT_EQ(target.dc.StretchDIBits(0, 0, 1, 2, 0, 0, 1, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
                  2);
        EXPECT_EQ(target.Mask(red), c.mask);
    }
    // A grey table draws its levels.
    CDib grey(8, -2);
    for (int i = 0; i < 256; ++i) grey.colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    grey.bits[0] = 77;
    CSurface target(1, 1);
    target.dc.StretchDIBits(0, 0, 1, 1, 0, 0, 1, 1, grey.bits.data(), grey.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(target.dc.GetPixel(0, 0), RGB(77, 77, 77));

    struct Bad {
        const char* name;
        void (*spoil)(BITMAPINFOHEADER&);
        UINT usage;
    };
    const Bad bad[] = {
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }, DIB_RGB_COLORS},
        {"4 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 4; }, DIB_RGB_COLORS},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, DIB_RGB_COLORS},
        {"no height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }, DIB_RGB_COLORS},
        {"too many colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 257; }, DIB_RGB_COLORS},
        {"palette indexes", [](BITMAPINFOHEADER&) {}, 1},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        CDib dib(8, -2);
        b.spoil(dib.header);
        CSurface s(2, 2);
        s.Fill(kWhite);
        EXPECT_EQ(s.dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.Info(), b.usage, SRCCOPY), 0);
        EXPECT_EQ(s.Mask(kWhite), "##\n##\n");
    }
}

// An 8-bit bitmap copied without stretching goes to the pixels through its
// colour table by a road of its own; Qt's painter, given the same picture
// the right way up, is its peer, pixel for pixel.
TEST_F(QtDc, UnstretchedEightBitBitmapsLandAsQtPaintsThem) {
    constexpr int kWidth = 5, kHeight = 4, kStride = 8, kColours = 200;
    std::vector<BYTE> memory(kStride * kHeight);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<BYTE>((i * 67 + 13) % 256);
    struct {
        BITMAPINFOHEADER header{};
        RGBQUAD colours[256]{};
    } dib;
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = kWidth;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 8;
    dib.header.biClrUsed = kColours; // indexes past the table are black
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < kColours; ++i) {
        dib.colours[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
        table[i] = qRgb(i * 7 % 256, 255 - i, i);
    }
    struct Case {
        const char* name;
        CRect dest; // the source rectangle has its size
        CPoint source;
        CPoint origin;
        bool clipped;
    };
    const Case cases[] = {
        {"whole", CRect(1, 2, 6, 6), CPoint(0, 0), CPoint(0, 0), false},
        {"part of the bitmap", CRect(0, 0, 3, 2), CPoint(2, 1), CPoint(0, 0), false},
        {"source past the bitmap's edges", CRect(1, 1, 8, 7), CPoint(-1, -2), CPoint(0, 0), false},
        {"target past the surface's edges", CRect(-2, 4, 3, 8), CPoint(0, 1), CPoint(0, 0), false},
        {"moved origin, clipped to a ring", CRect(0, 0, 5, 4), CPoint(0, 0), CPoint(2, 1), true},
        {"clipped away", CRect(0, 0, 5, 4), CPoint(0, 0), CPoint(20, 20), true},
    };
    constexpr int kTargetWidth = 8, kTargetHeight = 7;
    for (const bool topDown : {true, false}) {
        dib.header.biHeight = topDown ? -kHeight : kHeight;
        // The picture as it is seen: a bottom-up bitmap's first row in memory is its bottom row.
        QImage picture(kWidth, kHeight, QImage::Format_Indexed8);
        picture.setColorTable(table);
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&memory[static_cast<std::size_t>(topDown ? y : kHeight - 1 - y) * kStride], kWidth,
                        picture.scanLine(y));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (topDown ? ", top-down" : ", bottom-up"));
            const int w = c.dest.Width(), h = c.dest.Height();
            CSurface target(kTargetWidth, kTargetHeight);
            target.Fill(RGB(9, 8, 7));
            QImage expected(kTargetWidth, kTargetHeight, QImage::Format_RGB32);
            expected.fill(qRgb(9, 8, 7));
            QPainter peer(&expected);
            if (c.clipped) {
                target.dc.IntersectClipRect(1, 1, 7, 6);
                target.dc.ExcludeClipRect(3, 2, 5, 4);
                peer.setClipRegion(QRegion(1, 1, 6, 5) - QRegion(3, 2, 2, 2));
            }
            target.dc.SetViewportOrg(c.origin.x, c.origin.y);
            peer.translate(c.origin.x, c.origin.y);
            EXPECT_EQ(target.dc.StretchDIBits(c.dest.left, c.dest.top, w, h, c.source.x, c.source.y, w, h,
                                              memory.data(), reinterpret_cast<const BITMAPINFO*>(&dib),
                                              DIB_RGB_COLORS, SRCCOPY),
                      h);
            // A bottom-up bitmap's source rows count from its bottom.
            const int top = topDown ? c.source.y : kHeight - c.source.y - h;
            peer.drawImage(QPoint(c.dest.left, c.dest.top), picture, QRect(c.source.x, top, w, h));
            peer.end();
            target.dc.SetViewportOrg(0, 0);
            for (int y = 0; y < kTargetHeight; ++y)
                for (int x = 0; x < kTargetWidth; ++x) {
                    const QRgb want = expected.pixel(x, y);
                    ASSERT_EQ(target.dc.GetPixel(x, y), RGB(qRed(want), qGreen(want), qBlue(want))) << x << "," << y;
                }
        }
    }
}

TEST_F(QtDc, GreySurfacesOfEightAndSixteenBitsDrawAndBlitWithTheirLevels) {
    for (UINT bits : {8u, 16u}) {
        SCOPED_TRACE(bits);
        CSurface grey(4, 2, bits);
        EXPECT_EQ(grey.bitmap.GetPixels()->bitsPerPixel, static_cast<int>(bits));
        grey.Fill(RGB(100, 100, 100));
        grey.dc.FillSolidRect(2, 0, 2, 2, RGB(255, 255, 255));
        EXPECT_EQ(grey.dc.GetPixel(0, 0), RGB(100, 100, 100));
        EXPECT_EQ(grey.dc.GetPixel(3, 1), kWhite);
        grey.dc.SetPixel(1, 1, RGB(30, 30, 30));
        EXPECT_EQ(grey.dc.GetPixel(1, 1), RGB(30, 30, 30));
        // Onto colour, and back from colour.
        CSurface colour(4, 2);
        ASSERT_TRUE(colour.dc.BitBlt(0, 0, 4, 2, &grey.dc, 0, 0, SRCCOPY));
        EXPECT_EQ(colour.dc.GetPixel(0, 0), RGB(100, 100, 100));
        EXPECT_EQ(colour.dc.GetPixel(1, 1), RGB(30, 30, 30));
        EXPECT_EQ(colour.dc.GetPixel(3, 0), kWhite);
        colour.Fill(RGB(60, 60, 60));
        ASSERT_TRUE(grey.dc.BitBlt(0, 0, 1, 1, &colour.dc, 0, 0, SRCCOPY));
        EXPECT_EQ(grey.dc.GetPixel(0, 0), RGB(60, 60, 60));
    }
    // Rows of a grey bitmap's bits are padded to four bytes.
    const BYTE rows[] = {1, 2, 3, 0, 4, 5, 6, 0};
    CBitmap b;
    ASSERT_TRUE(b.CreateBitmap(3, 2, 1, 8, rows));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&b);
    EXPECT_EQ(dc.GetPixel(2, 1), RGB(6, 6, 6));
    CBitmap wrong;
    EXPECT_FALSE(wrong.CreateBitmap(3, 2, 1, 4, nullptr));
}

TEST_F(QtDc, ClippingRegionsLimitDrawingAndSavedStatesComeBack) {
    CSurface s(6, 4);
    s.Fill(kBlack);
    CRgn outer, hole, ring;
    outer.CreateRectRgn(0, 0, 5, 4);
    hole.CreateRectRgn(1, 1, 4, 3);
    ring.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(ring.CombineRgn(&outer, &hole, RGN_DIFF), COMPLEXREGION);
    EXPECT_EQ(s.dc.SelectClipRgn(&ring), COMPLEXREGION);

    const int saved = s.dc.SaveDC();
    EXPECT_EQ(saved, 1);
    s.dc.SetViewportOrg(1, 0);
    // Logical coordinates: device column 5 is left out by the clip rectangle.
    EXPECT_NE(s.dc.IntersectClipRect(-1, 0, 3, 4), RGN_ERROR);
    s.dc.FillSolidRect(-1, 0, 6, 4, kWhite);
    EXPECT_EQ(s.Mask(kWhite), "####..\n#.....\n#.....\n####..\n");
    CRect box;
    EXPECT_EQ(s.dc.GetClipBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, CRect(-1, 0, 3, 4));

    ASSERT_TRUE(s.dc.RestoreDC(-1));
    EXPECT_EQ(s.dc.GetViewportOrg(), CPoint(0, 0));
    s.Fill(kBlack);
    s.dc.FillSolidRect(0, 0, 6, 4, kWhite); // the ring again, without the rectangle
    EXPECT_EQ(s.Mask(kWhite), "#####.\n#...#.\n#...#.\n#####.\n");
    const RECT inside{2, 1, 3, 2}, onRing{0, 0, 1, 1};
    EXPECT_FALSE(s.dc.RectVisible(&inside));
    EXPECT_TRUE(s.dc.RectVisible(&onRing));
    EXPECT_EQ(s.dc.SetPixel(2, 1, kWhite), static_cast<COLORREF>(-1)) << "pixels obey the clipping too";
    EXPECT_FALSE(s.dc.RestoreDC(1)) << "the level is gone";

    EXPECT_EQ(s.dc.SelectClipRgn(nullptr), SIMPLEREGION);
    s.dc.FillSolidRect(0, 0, 6, 4, kWhite);
    EXPECT_EQ(s.Mask(kWhite), "######\n######\n######\n######\n");
}

TEST_F(QtDc, XorAndNotMixesUndoThemselvesAndNopDrawsNothing) {
    CSurface s(12, 10);
    s.Fill(RGB(30, 90, 150));
    s.dc.SetPixel(5, 5, RGB(250, 1, 77));
    std::vector<COLORREF> before;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) before.push_back(s.dc.GetPixel(x, y));
    const auto same = [&] {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                if (s.dc.GetPixel(x, y) != before[static_cast<std::size_t>(y * 12 + x)]) return false;
        return true;
    };
    struct Case {
        int rop2;
        bool changes;
    };
    for (const Case c : {Case{R2_XORPEN, true}, Case{R2_NOT, true}, Case{R2_NOP, false}}) {
        SCOPED_TRACE(c.rop2);
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        s.dc.SelectObject(&pen);
        s.dc.SelectNullBrush();
        EXPECT_EQ(s.dc.SetROP2(c.rop2), R2_COPYPEN);
        const POINT band[] = {{1, 1}, {10, 1}, {10, 8}, {1, 8}, {1, 1}};
        const auto draw = [&] {
            s.dc.Rectangle(2, 2, 9, 7);
            s.dc.Polyline(band, 5);
            s.dc.MoveTo(0, 0);
            s.dc.LineTo(11, 9);
        };
        draw();
        EXPECT_EQ(!same(), c.changes);
        if (c.rop2 == R2_NOT) {
            EXPECT_EQ(s.dc.GetPixel(1, 4), RGB(225, 165, 105));
        }
        draw();
        EXPECT_TRUE(same());
        s.dc.SetROP2(R2_COPYPEN);
    }
}

TEST_F(QtDc, PolygonsFillByTheirModeAndPolylinesStayOpen) {
    // A five-pointed star: its centre is inside by winding, outside by alternation.
    const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (int mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        CSurface s(21, 21);
        s.Fill(kBlack);
        CBrush brush(kWhite);
        s.dc.SelectObject(&brush);
        CPen none(PS_NULL, 1, 0);
        s.dc.SelectObject(&none);
        s.dc.SetPolyFillMode(mode);
        ASSERT_TRUE(s.dc.Polygon(star, 5));
        EXPECT_EQ(s.dc.GetPixel(10, 11), mode == WINDING ? kWhite : kBlack);
        EXPECT_EQ(s.dc.GetPixel(10, 3), kWhite) << "a point of the star";
    }
    CSurface s(10, 10);
    s.Fill(kBlack);
    CPen pen(PS_SOLID, 1, kWhite);
    s.dc.SelectObject(&pen);
    const POINT corner[] = {{1, 1}, {8, 1}, {8, 8}};
    ASSERT_TRUE(s.dc.Polyline(corner, 3));
    EXPECT_EQ(s.dc.GetPixel(5, 1), kWhite);
    EXPECT_EQ(s.dc.GetPixel(8, 5), kWhite);
    EXPECT_EQ(s.dc.GetPixel(4, 4), kBlack) << "no closing edge";
    EXPECT_FALSE(s.dc.Polyline(corner, 1));
}

// A caller may let messages through while it holds a client context (a
// drag loop); a resize meanwhile makes the window's pixels anew.
TEST_F(QtDc, ClientContextDrawsOnAfterTheWindowIsResizedMeanwhile) {
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, L"resized", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 80, 60)));
    {
        CClientDC dc(frame);
        dc.FillSolidRect(0, 0, 10, 10, RGB(1, 2, 3));
        frame->MoveWindow(0, 0, 400, 300);
        {
            CClientDC other(frame); // takes the pixels at the new size
            other.FillSolidRect(0, 0, 1, 1, RGB(7, 8, 9));
        }
        dc.FillSolidRect(300, 200, 10, 10, RGB(4, 5, 6));
        EXPECT_EQ(dc.GetPixel(305, 205), RGB(4, 5, 6));
    }
    frame->DestroyWindow();
}

// The common controls' drawing: image lists and 3-D edges.
TEST_F(QtDc, ImageListsKeepImagesAndLeaveTheMaskOut) {
    CImageList images;
    ASSERT_TRUE(images.Create(4, 2, ILC_MASK | ILC_COLOR32, 0, 1));
    CBitmap strip;
    ASSERT_TRUE(strip.CreateBitmap(8, 2));
    strip.GetPixels()->SetRgb(0, 0, 0xFF008080u); // the mask colour 0x808000 (olive in BGR order)
    strip.GetPixels()->SetRgb(1, 0, 0xFFFF0000u);
    EXPECT_EQ(images.Add(&strip, RGB(0, 128, 128)), 0);
    EXPECT_EQ(images.GetImageCount(), 2) << "a strip of two images adds both";

    CBitmap target;
    ASSERT_TRUE(target.CreateBitmap(4, 2));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&target);
    dc.FillSolidRect(0, 0, 4, 2, RGB(1, 2, 3));
    ASSERT_TRUE(images.Draw(&dc, 0, POINT{0, 0}, ILD_TRANSPARENT));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(1, 2, 3)) << "the mask colour is left out";
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(2, 0), RGB(0, 0, 0));
    dc.SelectObject(old);
    EXPECT_FALSE(images.Draw(&dc, 2, POINT{0, 0}, ILD_NORMAL));
}

TEST_F(QtDc, RaisedEdgeIsLightTopLeftAndDarkBottomRight) {
    CBitmap target;
    ASSERT_TRUE(target.CreateBitmap(10, 10));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&target);
    CRect r(0, 0, 10, 10);
    ASSERT_TRUE(DrawEdge(&dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
    EXPECT_EQ(r, CRect(2, 2, 8, 8));
    EXPECT_EQ(dc.GetPixel(0, 5), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(dc.GetPixel(1, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(dc.GetPixel(9, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(dc.GetPixel(5, 8), GetSysColor(COLOR_BTNSHADOW));
    dc.SelectObject(old);
}

} // namespace

namespace {

TEST_F(QtDc, HatchBrushesDrawLinesEightPixelsApartOnTheDevicesGrid) {
    CSurface s(10, 10);
    s.Fill(kBlack);
    CBrush hatch;
    ASSERT_TRUE(hatch.CreateHatchBrush(HS_BDIAGONAL, kWhite));
    EXPECT_FALSE(CBrush().CreateHatchBrush(6, kWhite));
    // Transparent: the gaps keep what was there.
    s.dc.SetBkMode(TRANSPARENT);
    const CRect all(1, 1, 9, 9);
    s.dc.FillRect(&all, &hatch);
    EXPECT_EQ(s.Mask(kWhite), "..........\n"
                              "......#...\n"
                              ".....#....\n"
                              "....#.....\n"
                              "...#......\n"
                              "..#.......\n"
                              ".#........\n"
                              "........#.\n"
                              ".......#..\n"
                              "..........\n");
    // Opaque: the gaps take the background colour; a moved origin keeps
    // the pattern where the device has it.
    s.Fill(kBlack);
    s.dc.SetBkMode(OPAQUE);
    s.dc.SetBkColor(RGB(0, 0, 255));
    s.dc.SetViewportOrg(1, 0);
    const CRect moved(0, 0, 8, 2);
    s.dc.FillRect(&moved, &hatch);
    EXPECT_EQ(s.Mask(kWhite).substr(0, 22), ".......#..\n......#...\n");
    EXPECT_EQ(s.Mask(RGB(0, 0, 255)).substr(0, 22), ".######.#.\n.#####.##.\n");
}

} // namespace

// Opaque text is its cell, as wide as the text's extent and as high as the
// font's height, in the background colour with the text drawn over it, in
// every face, size, weight and slant, spaces and marks included.
TEST_F(QtDc, OpaqueTextIsItsCellInTheBackgroundWithTheTextOverIt) {
    const struct {
        const wchar_t* face;
        int points;
        int weight;
        bool italic;
    } fonts[] = {
        {L"MS Sans Serif", 8, FW_NORMAL, false}, {L"DejaVu Sans", 9, FW_NORMAL, false},
        {L"DejaVu Sans", 11, FW_BOLD, false},    {L"Arial", 10, FW_NORMAL, true},
        {L"Arial", 17, FW_BOLD, true},           {L"Courier New", 13, FW_NORMAL, false},
    };
    const wchar_t* const texts[] = {L"W 400 L 40  Im 12/240  1.25:1", L"  lead and trail  ", L"j\u00c5g\u00e9q", L"i"};
    for (const auto& f : fonts)
        for (const wchar_t* text : texts) {
            SCOPED_TRACE(CString(f.face).ToUtf8() + " " + std::to_string(f.points) + ": " + CString(text).ToUtf8());
            LOGFONTW lf = NUi::MakeLogFont(f.face, f.points);
            lf.lfWeight = f.weight;
            lf.lfItalic = f.italic ? 1 : 0;
            CFont font;
            font.CreateFontIndirect(&lf);
            CSurface opaque(260, 40), composed(260, 40);
            for (CSurface* s : {&opaque, &composed}) {
                s->Fill(kWhite);
                s->dc.SelectObject(&font);
                s->dc.SetTextColor(RGB(255, 255, 0));
                s->dc.SetBkColor(RGB(0, 0, 96));
            }
            opaque.dc.SetBkMode(OPAQUE);
            opaque.dc.TextOut(7, 5, text);
            TEXTMETRICW tm;
            ASSERT_TRUE(composed.dc.GetTextMetrics(&tm));
            composed.dc.FillSolidRect(7, 5, composed.dc.GetTextExtent(text).cx, tm.tmHeight, RGB(0, 0, 96));
            composed.dc.SetBkMode(TRANSPARENT);
            composed.dc.TextOut(7, 5, text);
            int differ = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 260; ++x) differ += opaque.dc.GetPixel(x, y) != composed.dc.GetPixel(x, y);
            EXPECT_EQ(differ, 0) << "pixels differ; the cell drawn:\n"
                                 << opaque.Mask(RGB(0, 0, 96)) << "the cell it is:\n" << composed.Mask(RGB(0, 0, 96));
        }
}

TEST_F(QtDc, EscapementOf900RunsTextUpwardWithItsCellRightOfThePoint) {
    // The bounds of the text's pixels for each escapement, drawn at (60, 60).
    const auto inkBounds = [](LONG escapement) {
        CSurface s(120, 120);
        s.Fill(RGB(255, 255, 255));
        LOGFONTW lf = NUi::MakeLogFont(L"DejaVu Sans", 12);
        lf.lfEscapement = escapement;
        CFont font;
        font.CreateFontIndirect(&lf);
        s.dc.SelectObject(&font);
        s.dc.SetBkMode(TRANSPARENT);
        s.dc.SetTextColor(RGB(0, 0, 0));
        s.dc.TextOut(60, 60, L"HHHHHH");
        CRect ink(1000, 1000, -1, -1);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (s.dc.GetPixel(x, y) != RGB(255, 255, 255)) {
                    ink.left = std::min<LONG>(ink.left, x), ink.top = std::min<LONG>(ink.top, y);
                    ink.right = std::max<LONG>(ink.right, x + 1), ink.bottom = std::max<LONG>(ink.bottom, y + 1);
                }
        return ink;
    };
    const CRect level = inkBounds(0);
    ASSERT_GE(level.left, 60);
    ASSERT_GE(level.top, 60);
    ASSERT_GT(level.Width(), 2 * level.Height());
    const CRect upward = inkBounds(900);
    EXPECT_GE(upward.left, 60); // the cell lies right of the point
    EXPECT_LE(upward.bottom, 61); // and above it
    EXPECT_GT(upward.Height(), 2 * upward.Width());
    EXPECT_NEAR(upward.Height(), level.Width(), 2);
}

// Without font merging a text keeps to its face (Arial: Liberation Sans),
// whose box for a missing glyph stands for each character it lacks, whatever
// text the font laid out first: two Japanese texts of two characters each
// then look alike, where a CJK face draws them apart. Each font is of a size
// no other text of the program uses, so that its first use is the one asked.
TEST_F(QtDc, WithoutFontMergingCharactersTheFaceLacksShowItsBoxesWhicheverTextCameFirst) {
    // The pixels of both texts (white where no ink), each drawn in a
    // surface of its own after the first use on the first.
    const auto draw = [](int points, bool merging, const std::function<void(CDC&)>& first) {
        NUi::SetFontMerging(merging);
        LOGFONTW lf = NUi::MakeLogFont(L"Arial", points);
        std::vector<std::string> masks;
        for (const wchar_t* text : {L"\u80f8\u90e8", L"\u30ec\u30f3"}) {
            CSurface s(80, 40);
            s.Fill(kWhite);
            CFont font;
            font.CreateFontIndirect(&lf);
            s.dc.SelectObject(&font);
            s.dc.SetBkMode(TRANSPARENT);
            s.dc.SetTextColor(kBlack);
            if (masks.empty()) first(s.dc);
            s.dc.TextOut(4, 4, text);
            masks.push_back(s.Mask(kWhite));
        }
        NUi::SetFontMerging(true);
        EXPECT_NE(masks[0].find('.'), std::string::npos) << "no ink";
        return masks;
    };
    const auto nothing = [](CDC&) {};
    // With merging the CJK face draws the characters: the texts differ.
    const std::vector<std::string> merged = draw(15, true, nothing);
    EXPECT_NE(merged[0], merged[1]);
    // Without: drawn first (to be cut with an ellipsis if too wide),
    // measured first, or after its metrics.
    std::vector<std::string> unmerged = draw(16, false, [](CDC& dc) {
        CRect r(4, 4, 80, 40);
        dc.DrawText(L"\u80f8\u90e8", &r, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    });
    EXPECT_EQ(unmerged[0], unmerged[1]) << "drawn first";
    unmerged = draw(17, false, [](CDC& dc) { dc.GetTextExtent(L"\u80f8\u90e8"); });
    EXPECT_EQ(unmerged[0], unmerged[1]) << "measured first";
    unmerged = draw(18, false, [](CDC& dc) {
        TEXTMETRICW tm;
        dc.GetTextMetrics(&tm);
    });
    EXPECT_EQ(unmerged[0], unmerged[1]) << "after its metrics";
}

namespace {

TEST_F(QtDc, FocusRectangleDotsItsOutlineAndTheSecondOneTakesItAway) {
    CSurface s(6, 4);
    s.Fill(RGB(255, 255, 255));
    const CRect r(0, 0, 6, 4);
    s.dc.DrawFocusRect(&r);
    // Every other pixel round the outline, clockwise from the top-left corner.
    EXPECT_EQ(s.Mask(RGB(0, 0, 0)), "#.#.#.\n"
                                    ".....#\n"
                                    "#.....\n"
                                    ".#.#.#\n");
    s.dc.DrawFocusRect(&r);
    EXPECT_EQ(s.Mask(RGB(255, 255, 255)), "######\n######\n######\n######\n");
}

TEST_F(QtDc, BrokenLinesFillTheirGapsWithAnOpaqueBackgroundOnly) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode);
        CSurface s(40, 3);
        s.Fill(RGB(255, 255, 255));
        CPen pen(PS_DASHDOT, 0, RGB(0, 0, 255));
        s.dc.SelectObject(&pen);
        s.dc.SetBkMode(mode);
        s.dc.SetBkColor(RGB(255, 0, 0));
        s.dc.MoveTo(0, 1);
        s.dc.LineTo(40, 1);
        const std::string blue = s.Mask(RGB(0, 0, 255)), red = s.Mask(RGB(255, 0, 0));
        const auto middle = [](const std::string& mask) { return mask.substr(41, 40); };
        EXPECT_NE(middle(blue).find("#."), std::string::npos) << "not a broken line: " << middle(blue);
        for (std::size_t x = 0; x < 40; ++x) {
            const bool gap = middle(blue)[x] == '.';
            EXPECT_EQ(middle(red)[x] == '#', gap && mode == OPAQUE) << "at " << x;
        }
    }
}

} // namespace

namespace {

TEST_F(QtDc, DisabledStateEmbossesTheDarkPixelsAndLeavesTheLightOnesOut) {
    CBitmap shape;
    ASSERT_TRUE(shape.CreateBitmap(4, 3, 1, 8, nullptr)); // black
    CDC shapeDc;
    shapeDc.CreateCompatibleDC(nullptr);
    shapeDc.SelectObject(&shape);
    shapeDc.FillSolidRect(0, 0, 4, 3, kWhite);
    shapeDc.SetPixel(1, 1, kBlack);
    CSurface s(6, 5);
    s.Fill(RGB(0, 128, 128));
    ASSERT_TRUE(s.dc.DrawState(CPoint(1, 1), CSize(4, 3), &shape, DST_BITMAP | DSS_DISABLED));
    EXPECT_EQ(s.Mask(GetSysColor(COLOR_BTNSHADOW)), "......\n......\n..#...\n......\n......\n");
    EXPECT_EQ(s.Mask(GetSysColor(COLOR_BTNHIGHLIGHT)), "......\n......\n......\n...#..\n......\n");
    EXPECT_EQ(s.Mask(RGB(0, 128, 128)), "######\n######\n##.###\n###.##\n######\n");
    EXPECT_FALSE(s.dc.DrawState(CPoint(0, 0), CSize(4, 3), &shape, 0x0001)) << "only bitmaps";
}


// What a brush covers is what the scan filler gives (the pixels masks and
// statistics count), on colour and on 8-bit grey pixels, with or without an outline over it.
TEST_F(QtDc, BrushFillsCoverTheScanFillersPixels) {
    const POINT triangle[] = {{1, 1}, {2, 4}, {14, 9}, {13, 2}};
    const CRect ellipse(2, 1, 17, 10);
    for (UINT bits : {32u, 8u}) {
        for (bool outline : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, outline " << outline);
            for (int shape = 0; shape < 2; ++shape) {
                CSurface s(20, 12, bits);
                s.Fill(kBlack);
                CBrush brush(kWhite);
                s.dc.SelectObject(&brush);
                CPen pen(outline ? PS_SOLID : PS_NULL, 1, RGB(128, 128, 128));
                s.dc.SelectObject(&pen);
                const std::vector<NUi::CSpan> spans =
                    shape == 0 ? NUi::EllipseSpans(ellipse) : NUi::PolygonSpans(triangle, std::data({4}), 1, ALTERNATE);
                if (shape == 0)
                    s.dc.Ellipse(ellipse.left, ellipse.top, ellipse.right, ellipse.bottom);
                else
                    s.dc.Polygon(triangle, 4);
                std::string expected(20 * 12 + 12, '.');
                for (int y = 0; y < 12; ++y) expected[static_cast<std::size_t>(y * 21 + 20)] = '\n';
                for (const NUi::CSpan& span : spans)
                    for (int x = span.left; x < span.right; ++x) expected[static_cast<std::size_t>(span.y * 21 + x)] = '#';
                const std::string white = s.Mask(kWhite);
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    if (expected[i] == '\n') continue;
                    if (outline) {
                        // The outline covers the fill's border only, and lies inside the fill's bounds.
                        if (expected[i] == '.') {
                            EXPECT_EQ(white[i], '.') << "brush outside the shape at " << i;
                        }
                    } else {
                        EXPECT_EQ(white[i], expected[i]) << "at " << i << "\n" << white;
                    }
                }
                if (outline) {
                    EXPECT_NE(s.Mask(RGB(128, 128, 128)).find('#'), std::string::npos) << "no outline";
                    // The outline closes the inside off: no brush pixel meets the background.
                    const std::string background = s.Mask(kBlack);
                    for (int y = 0; y < 12; ++y)
                        for (int x = 0; x < 20; ++x) {
                            if (white[static_cast<std::size_t>(y * 21 + x)] != '#') continue;
                            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                                const int nx = x + dx, ny = y + dy;
                                if (nx < 0 || ny < 0 || nx >= 20 || ny >= 12) continue;
                                EXPECT_NE(background[static_cast<std::size_t>(ny * 21 + nx)], '#')
                                    << "brush at " << x << "," << y << " open to the background\n" << white;
                            }
                        }
                    if (shape == 0) {
                        // Nothing outside the ellipse's rectangle (right and bottom exclusive).
                        for (int y = 0; y < 12; ++y)
                            for (int x = 0; x < 20; ++x)
                                if (!ellipse.PtInRect(CPoint(x, y))) {
                                    EXPECT_EQ(background[static_cast<std::size_t>(y * 21 + x)], '#') << x << "," << y;
                                }
                    }
                }
            }
        }
    }
}

// Between BeginPath and EndPath shapes are only recorded; the path calls
// draw them with the pen and brush of their call.
TEST_F(QtDc, PathsRecordShapesAndDrawThemWhenAsked) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    struct Case {
        const char* name;
        BOOL (CDC::*draw)();
        const char* mask; // '#' red outline, 'o' blue inside, '.' untouched
    };
    // An open figure: three sides of a square from (1, 1) to (6, 6).
    const Case cases[] = {
        {"stroke and fill", &CDC::StrokeAndFillPath,
         "........\n"
         ".######.\n"
         ".#oooo#.\n"
         ".#oooo#.\n"
         ".#oooo#.\n"
         ".#oooo#.\n"
         ".######.\n"
         "........\n"},
        {"stroke only", &CDC::StrokePath,
         "........\n"
         ".######.\n"
         "......#.\n"
         "......#.\n"
         "......#.\n"
         "......#.\n"
         ".######.\n"
         "........\n"},
        {"fill only", &CDC::FillPath,
         "........\n"
         ".ooooo..\n"
         ".ooooo..\n"
         ".ooooo..\n"
         ".ooooo..\n"
         ".ooooo..\n"
         "........\n"
         "........\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface s(8, 8);
        s.Fill(kWhite);
        CPen pen(PS_SOLID, 1, red);
        CBrush brush(blue);
        s.dc.SelectObject(&pen);
        s.dc.SelectObject(&brush);
        ASSERT_TRUE(s.dc.BeginPath());
        s.dc.MoveTo(1, 1);
        s.dc.LineTo(6, 1);
        s.dc.LineTo(6, 6);
        s.dc.LineTo(1, 6);
        EXPECT_EQ(s.Mask(kWhite), std::string(8, '#') + "\n" + std::string(8, '#') + "\n" + std::string(8, '#') + "\n" +
                                      std::string(8, '#') + "\n" + std::string(8, '#') + "\n" + std::string(8, '#') +
                                      "\n" + std::string(8, '#') + "\n" + std::string(8, '#') + "\n")
            << "drawn inside the bracket";
        EXPECT_FALSE((s.dc.*c.draw)()) << "drawn before the bracket closed";
        ASSERT_TRUE(s.dc.EndPath());
        ASSERT_TRUE((s.dc.*c.draw)());
        std::string got = s.Mask(red);
        const std::string inside = s.Mask(blue);
        for (std::size_t i = 0; i < got.size(); ++i)
            if (inside[i] == '#') got[i] = 'o';
        EXPECT_EQ(got, c.mask);
        EXPECT_FALSE((s.dc.*c.draw)()) << "the path is used up";
    }
    // A filled ellipse and rectangle in one path: the brush and outline as the shapes draw them.
    CSurface direct(24, 12), path(24, 12);
    for (CSurface* s : {&direct, &path}) {
        s->Fill(kWhite);
        CPen pen(PS_SOLID, 1, red);
        CBrush brush(blue);
        s->dc.SelectObject(&pen);
        s->dc.SelectObject(&brush);
        if (s == &path) s->dc.BeginPath();
        s->dc.Rectangle(1, 1, 8, 9);
        s->dc.Ellipse(10, 1, 23, 11);
        if (s == &path) {
            s->dc.EndPath();
            s->dc.StrokeAndFillPath();
        }
    }
    EXPECT_EQ(path.Mask(red), direct.Mask(red)) << "outlines";
    EXPECT_EQ(path.Mask(blue), direct.Mask(blue)) << "insides";
    // One ellipse alone fills the scan filler's pixels, as Ellipse does.
    for (CSurface* s : {&direct, &path}) {
        s->Fill(kWhite);
        CBrush brush(blue);
        s->dc.SelectObject(&brush);
        CPen none(PS_NULL, 1, 0);
        s->dc.SelectObject(&none);
        if (s == &path) s->dc.BeginPath();
        s->dc.Ellipse(3, 1, 22, 11);
        if (s == &path) {
            s->dc.EndPath();
            s->dc.FillPath();
        }
    }
    EXPECT_EQ(path.Mask(blue), direct.Mask(blue)) << "ellipse";
    EXPECT_FALSE(direct.dc.EndPath()) << "no bracket open";
    EXPECT_FALSE(direct.dc.FillPath()) << "no path";
}

// One-pixel broken pens repeat their runs in pixels; a wider pen draws solid.
TEST_F(QtDc, BrokenPensDrawTheirRunsAndWidePensDrawSolid) {
    struct Case {
        int style;
        int width;
        const char* row; // 48 pixels from x = 0, the line from (0, 1) to (48, 1)
    };
    const Case cases[] = {
        {PS_DASH, 1, "##################......##################......"},
        {PS_DOT, 1, "###...###...###...###...###...###...###...###..."},
        {PS_DASHDOT, 0, "#########......###......#########......###......"},
        {PS_DASHDOTDOT, 1, "#########...###...###...#########...###...###..."},
        {PS_DASH, 2, "################################################"},
        {PS_SOLID, 1, "################################################"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " width " << c.width);
        for (bool polyline : {false, true}) {
            CSurface s(50, 3);
            s.Fill(kWhite);
            CPen pen(c.style, c.width, kBlack);
            s.dc.SelectObject(&pen);
            s.dc.SetBkMode(TRANSPARENT);
            if (polyline) {
                const POINT points[] = {{0, 1}, {20, 1}, {48, 1}};
                s.dc.Polyline(points, 3);
            } else {
                s.dc.MoveTo(0, 1);
                s.dc.LineTo(48, 1);
            }
            EXPECT_EQ(s.Mask(kBlack).substr(51, 48), c.row) << (polyline ? "polyline" : "line");
            EXPECT_EQ(s.dc.GetPixel(48, 1), kWhite) << "the end point is not drawn";
        }
    }
}

// An escapement turns text about its reference point counter-clockwise:
// at 900 it runs upward from the point with its cell to the right of it.
TEST_F(QtDc, TextWithAnEscapementIsTurnedAboutItsReferencePoint) {
    struct Case {
        LONG escapement;
        CRect area; // where the ink must lie, relative to the point (40, 40)
    };
    const Case cases[] = {
        {0, {0, 0, 60, 30}},
        {900, {0, -60, 30, 0}},
        {1800, {-60, -30, 0, 0}},
        {2700, {-30, 0, 0, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        CSurface s(80, 80);
        s.Fill(kWhite);
        LOGFONTW lf = NUi::MakeLogFont(L"DejaVu Sans", 10);
        lf.lfEscapement = c.escapement;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        CFont font;
        font.CreateFontIndirect(&lf);
        s.dc.SelectObject(&font);
        s.dc.SetBkMode(TRANSPARENT);
        s.dc.SetTextColor(kBlack);
        s.dc.TextOut(40, 40, L"WWWW");
        int ink = 0;
        CRect inked(80, 80, 0, 0);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (s.dc.GetPixel(x, y) == kBlack) {
                    ++ink;
                    inked = CRect(std::min<int>(inked.left, x), std::min<int>(inked.top, y),
                                  std::max<int>(inked.right, x + 1), std::max<int>(inked.bottom, y + 1));
                }
        ASSERT_GT(ink, 20);
        CRect expected = c.area;
        expected.OffsetRect(40, 40);
        EXPECT_GE(inked.left, expected.left);
        EXPECT_GE(inked.top, expected.top);
        EXPECT_LE(inked.right, expected.right);
        EXPECT_LE(inked.bottom, expected.bottom);
        // Longer along the direction of writing than across it.
        const bool upright = c.escapement % 1800 == 0;
        EXPECT_EQ(inked.Width() > inked.Height(), upright) << inked.Width() << "x" << inked.Height();
    }
}

// As GDI draws a line of a one-pixel pen: its first point is drawn and
// its last is not, in every direction, so that a closed outline of
// LineTo calls has each corner once.
TEST_F(QtDc, OnePixelLinesDrawTheirStartAndLeaveTheirEndInEveryDirection) {
    const CPoint centre(4, 4);
    const CPoint ends[] = {{8, 4}, {0, 4}, {4, 8}, {4, 0}, {8, 8}, {0, 0}, {8, 0}, {0, 8}};
    for (const CPoint& end : ends) {
        SCOPED_TRACE(std::to_string(end.x) + "," + std::to_string(end.y));
        CSurface s(9, 9);
        s.Fill(kWhite);
        CPen pen(PS_SOLID, 1, kBlack);
        s.dc.SelectObject(&pen);
        s.dc.MoveTo(centre.x, centre.y);
        s.dc.LineTo(end.x, end.y);
        EXPECT_EQ(s.dc.GetPixel(centre.x, centre.y), kBlack) << "the start";
        EXPECT_EQ(s.dc.GetPixel(end.x, end.y), kWhite) << "the end";
        const CPoint before(end.x + (centre.x > end.x) - (centre.x < end.x), end.y + (centre.y > end.y) - (centre.y < end.y));
        EXPECT_EQ(s.dc.GetPixel(before.x, before.y), kBlack) << "the pixel before the end";
        const std::string mask = s.Mask(kBlack);
        EXPECT_EQ(std::count(mask.begin(), mask.end(), '#'), 4) << mask;
    }
}

} // namespace

namespace {

// A parent that colours its static 1 (red, blue text) while m_colour holds,
// leaves the others to their default, and notes whom it was asked for.
class CColouringParent : public CFrameWnd {
public:
    CBrush m_red{RGB(255, 0, 0)};
    bool m_colour = true;
    std::vector<int> m_asked;

    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
        EXPECT_EQ(kind, CTLCOLOR_STATIC);
        m_asked.push_back(control->GetDlgCtrlID());
        if (!m_colour || control->GetDlgCtrlID() != 1) return nullptr;
        dc->SetTextColor(RGB(0, 0, 255));
        dc->SetBkMode(TRANSPARENT);
        return &m_red;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColouringParent, CFrameWnd)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// A static that chooses its own colours (green, white text): its parent is not asked.
class CSelfColouredStatic : public CStatic {
public:
    CBrush m_green{RGB(0, 160, 0)};
    HBRUSH CtlColor(CDC* dc, UINT) {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkMode(TRANSPARENT);
        return &m_green;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfColouredStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// What the screen shows of a window once Qt has painted.
QImage Shown(CWnd* wnd) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    CRect r;
    wnd->GetWindowRect(&r);
    return QGuiApplication::primaryScreen()->grabWindow(0, r.left, r.top, r.Width(), r.Height()).toImage();
}

int CountPixels(const QImage& image, bool (*match)(QColor)) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}
bool IsRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool IsBlue(QColor c) { return c.blue() > 150 && c.red() < 90 && c.green() < 90; }
bool IsDark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
bool IsWhite(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }

TEST_F(QtDc, StaticsShowTheColoursTheirParentOrThemselvesAnswerAndTheirOwnLookOtherwise) {
    auto* parent = new CColouringParent;
    ASSERT_TRUE(parent->Create(nullptr, L"colours", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
    CStatic coloured, plain;
    CSelfColouredStatic self;
    ASSERT_TRUE(coloured.Create(L"MMMMMM", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), parent, 1));
    ASSERT_TRUE(plain.Create(L"MMMMMM", WS_CHILD | WS_VISIBLE, CRect(10, 50, 110, 80), parent, 2));
    ASSERT_TRUE(self.Create(L"MMMMMM", WS_CHILD | WS_VISIBLE, CRect(10, 90, 110, 120), parent, 3));

    // What the parent answers, as the control's peer takes it.
    NUi::CStaticColors colors;
    ASSERT_TRUE(NUi::GetStaticColors(&coloured, &colors));
    EXPECT_EQ(colors.textColor, RGB(0, 0, 255));
    EXPECT_EQ(colors.bkMode, TRANSPARENT);
    ASSERT_EQ(colors.background.width, 100);
    EXPECT_EQ(colors.background.GetRgb(50, 15), 0xFFFF0000u);
    EXPECT_FALSE(NUi::GetStaticColors(&plain, &colors)) << "an answer of 0 leaves the control's own look";

    const QImage red = Shown(&coloured);
    EXPECT_TRUE(IsRed(red.pixelColor(red.width() - 2, red.height() - 2))) << "the background is the answered brush";
    EXPECT_GT(CountPixels(red, IsBlue), 20) << "the text is in the colour the handler set";
    EXPECT_EQ(CountPixels(red, IsDark), 0);

    const QImage own = Shown(&plain);
    EXPECT_EQ(CountPixels(own, IsRed), 0);
    EXPECT_GT(CountPixels(own, IsDark), 20) << "the style's text colour";

    const QImage green = Shown(&self);
    EXPECT_EQ(green.pixelColor(green.width() - 2, green.height() - 2), QColor(0, 160, 0)) << "the control's own answer comes first";
    EXPECT_GT(CountPixels(green, IsWhite), 20);
    EXPECT_EQ(std::count(parent->m_asked.begin(), parent->m_asked.end(), 3), 0);
    EXPECT_GT(std::count(parent->m_asked.begin(), parent->m_asked.end(), 2), 0);

    // Once the parent answers 0, the static takes its own look again.
    parent->m_colour = false;
    coloured.Invalidate();
    const QImage back = Shown(&coloured);
    EXPECT_EQ(CountPixels(back, IsRed), 0);
    EXPECT_EQ(CountPixels(back, IsBlue), 0);
    EXPECT_GT(CountPixels(back, IsDark), 20);
    parent->DestroyWindow();
}

// A window that fills its client area with one colour at each paint.
class CFilledWindow : public CWnd {
public:
    COLORREF m_colour = RGB(255, 0, 0);
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, m_colour);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFilledWindow, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

// A window that says it erased its background without drawing it, then
// draws one dark square: the rest shows what the layer put there.
class CSquareWindow : public CWnd {
public:
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint() {
        CPaintDC dc(this);
        dc.FillSolidRect(10, 10, 10, 10, RGB(0, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSquareWindow, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

// What the screen shows of a window's client area once Qt has painted.
QImage ShownClient(CWnd* wnd) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    CRect r;
    wnd->GetClientRect(&r);
    wnd->ClientToScreen(&r);
    // (Less a frame of two pixels, which the offscreen screen may draw around a window.)
    r.DeflateRect(2, 2);
    return QGuiApplication::primaryScreen()->grabWindow(0, r.left, r.top, r.Width(), r.Height()).toImage();
}

// Windows that keep no pixels paint one after the other on shared pixels:
// what one window of another size left there never shows in the next, not
// even where that one draws nothing after claiming to have erased.
TEST_F(QtDc, AWindowPaintedAfterAnotherOfOtherSizeShowsNothingOfIt) {
    auto red = std::make_unique<CFilledWindow>();
    ASSERT_TRUE(red->CreateEx(0, WC_WND, L"red", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    const QImage first = ShownClient(red.get());
    EXPECT_TRUE(IsRed(first.pixelColor(first.width() / 2, first.height() / 2)));
    for (const CSize size : {CSize(150, 100), CSize(320, 220), CSize(60, 40)}) {
        red->Invalidate();
        ShownClient(red.get());
        CSquareWindow square;
        ASSERT_TRUE(square.CreateEx(0, WC_WND, L"square", WS_POPUP | WS_VISIBLE, CRect(CPoint(400, 0), size), nullptr, 0));
        const QImage shown = ShownClient(&square);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(CountPixels(shown, IsRed), 0) << size.cx << " x " << size.cy;
        EXPECT_EQ(CountPixels(shown, IsDark), 100) << size.cx << " x " << size.cy;
        // All else is one colour, the window's background.
        const QColor background = shown.pixelColor(shown.width() - 1, shown.height() - 1);
        EXPECT_EQ(CountPixels(shown, [](QColor) { return true; }) - 100,
                  [&] {
                      int n = 0;
                      for (int y = 0; y < shown.height(); ++y)
                          for (int x = 0; x < shown.width(); ++x) n += shown.pixelColor(x, y) == background;
                      return n;
                  }())
            << size.cx << " x " << size.cy;
        square.DestroyWindow();
    }
    red->DestroyWindow();
}

// A window that paints blue, then, once told to, fills its whole client
// area red through a client context made during its paint.
class CClientFillWindow : public CWnd {
public:
    bool m_red = false;
    void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        if (!m_red) {
            dc.FillSolidRect(&r, RGB(0, 0, 255));
            return;
        }
        CClientDC client(this);
        client.FillSolidRect(&r, RGB(255, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CClientFillWindow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// A paint shows only its area, whatever the window draws beyond it, also
// through a client context it makes meanwhile (the paint may draw straight
// onto the backing store, which keeps the rest of the window's picture).
TEST_F(QtDc, APaintShowsOnlyItsAreaWhateverAClientContextDrawsMeanwhile) {
    CClientFillWindow window;
    ASSERT_TRUE(window.CreateEx(0, WC_WND, L"fill", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    const QImage blue = ShownClient(&window);
    ASSERT_FALSE(blue.isNull());
    EXPECT_EQ(CountPixels(blue, IsBlue), blue.width() * blue.height());
    window.m_red = true;
    const CRect part(50, 20, 70, 40);
    window.InvalidateRect(&part);
    window.UpdateWindow();
    const QImage shown = ShownClient(&window);
    // Red is one square of the area's size; all else stays blue.
    QRect red;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (IsRed(shown.pixelColor(x, y))) red |= QRect(x, y, 1, 1);
    EXPECT_EQ(red.size(), QSize(20, 20));
    EXPECT_EQ(CountPixels(shown, IsRed), 20 * 20);
    EXPECT_EQ(CountPixels(shown, IsBlue), shown.width() * shown.height() - 20 * 20);
    window.DestroyWindow();
}

// A context's watcher hears of every pixel a call may change before the
// call draws (a surface that makes its pixels only where drawing reaches
// relies on it), inside the clipping's bounds: each call of the table,
// shifted by a viewport origin, changes no pixel outside what it told. A
// blit tells its source's watcher of what it reads.
class CTouchLog : public NUi::IPixelWatcher {
public:
    void OnTouch(const CRect& area) override {
        EXPECT_FALSE(area.IsRectEmpty());
        areas.push_back(area);
    }
    bool Covers(int x, int y) const {
        for (const CRect& a : areas)
            if (a.PtInRect(CPoint(x, y))) return true;
        return false;
    }
    std::vector<CRect> areas;
};

TEST_F(QtDc, AWatcherHearsOfEveryPixelACallChangesBeforeItDraws) {
    CSurface source(20, 20);
    source.Fill(RGB(0, 0, 255));
    struct CBitmapInfo {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } dib{};
    dib.header.biSize = sizeof(dib.header);
    dib.header.biWidth = 4;
    dib.header.biHeight = -4;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 8;
    dib.colours[1] = RGBQUAD{0, 255, 0, 0};
    const std::vector<BYTE> bits(16, 1);
    CBitmap glyph;
    glyph.CreateBitmap(6, 6, 1, 32, nullptr);
    CPen wide(PS_SOLID, 7, RGB(255, 0, 0));
    CBrush hatch;
    hatch.CreateHatchBrush(HS_DIAGCROSS, RGB(255, 0, 0));
    CImageList icons;
    icons.Create(5, 5, ILC_COLOR32, 1, 1);
    icons.Add(&glyph, RGB(255, 0, 255));
    LOGFONTW turned = NUi::MakeLogFont(L"DejaVu Sans", 12);
    turned.lfEscapement = 900;
    CFont turnedFont;
    turnedFont.CreateFontIndirect(&turned);
    CFont bigFont;
    bigFont.CreatePointFont(240, L"DejaVu Sans");

    struct CCall {
        const char* name;
        std::function<void(CDC&)> draw;
        bool reads = false; // reads pixels, which no clipping bounds
    };
    const POINT star[] = {{10, 10}, {60, 15}, {30, 50}, {5, 40}};
    const int counts[] = {2, 2};
    const std::vector<CCall> calls = {
        {"wide line", [&](CDC& dc) { dc.SelectObject(&wide); dc.MoveTo(10, 10); dc.LineTo(70, 30); }},
        {"rectangle", [&](CDC& dc) { dc.SelectObject(&wide); dc.Rectangle(70, 60, 20, 30); }},
        {"ellipse", [&](CDC& dc) { dc.Ellipse(5, 5, 60, 40); }},
        {"polyline", [&](CDC& dc) { dc.SelectObject(&wide); dc.Polyline(star, 4); }},
        {"polygon", [&](CDC& dc) { dc.Polygon(star, 4); }},
        {"polypolygon", [&](CDC& dc) { dc.PolyPolygon(star, counts, 2); }},
        {"path", [&](CDC& dc) {
             dc.SelectObject(&wide);
             dc.BeginPath();
             dc.MoveTo(12, 12);
             dc.LineTo(50, 20);
             dc.Ellipse(30, 30, 60, 55);
             dc.EndPath();
             dc.StrokeAndFillPath();
         }},
        {"solid fill", [&](CDC& dc) { dc.FillSolidRect(15, 15, 30, 20, RGB(255, 0, 0)); }},
        {"hatched fill", [&](CDC& dc) { CRect r(5, 5, 50, 30); dc.FillRect(&r, &hatch); }},
        {"text", [&](CDC& dc) { dc.SelectObject(&bigFont); dc.TextOut(3, 20, L"Wjg\u00c5q"); }},
        {"opaque text", [&](CDC& dc) { dc.SetBkMode(OPAQUE); dc.TextOut(10, 50, L"xyz"); }},
        {"turned text", [&](CDC& dc) { dc.SelectObject(&turnedFont); dc.TextOut(40, 60, L"Turned"); }},
        {"clipped text", [&](CDC& dc) {
             dc.SelectObject(&bigFont);
             CRect r(10, 10, 40, 30);
             dc.DrawText(L"Wide text\nof lines", &r, DT_WORDBREAK);
         }},
        {"unclipped text", [&](CDC& dc) {
             dc.SelectObject(&bigFont);
             CRect r(18, 10, 40, 40);
             dc.DrawText(L"Wide text", &r, DT_NOCLIP | DT_SINGLELINE);
         }},
        {"pixel", [&](CDC& dc) { dc.SetPixel(33, 44, RGB(255, 0, 0)); }},
        {"icon", [&](CDC& dc) { icons.Draw(&dc, 0, CPoint(20, 20), ILD_NORMAL); }},
        {"disabled bitmap", [&](CDC& dc) { dc.DrawState(CPoint(30, 30), CSize(6, 6), &glyph, DST_BITMAP | DSS_DISABLED); }},
        {"edge", [&](CDC& dc) { CRect r(10, 10, 50, 40); dc.DrawEdge(&r, EDGE_RAISED, BF_RECT); }},
        {"focus", [&](CDC& dc) { CRect r(10, 10, 50, 40); dc.DrawFocusRect(&r); }, true},
        {"mirrored stretch", [&](CDC& dc) { dc.StretchBlt(60, 10, -40, 30, &source.dc, 0, 0, 20, 20, SRCCOPY); }},
        {"pattern", [&](CDC& dc) { dc.PatBlt(10, 40, 30, 10, DSTINVERT); }},
        {"bitmap bits", [&](CDC& dc) {
             dc.StretchDIBits(20, 20, 16, 16, 0, 0, 4, 4, bits.data(), reinterpret_cast<const BITMAPINFO*>(&dib),
                              DIB_RGB_COLORS, SRCCOPY);
         }},
    };
    for (const bool clipped : {false, true}) {
        for (const CCall& call : calls) {
            SCOPED_TRACE(std::string(call.name) + (clipped ? ", clipped" : ""));
            CSurface s(90, 80);
            s.Fill(kWhite);
            const NUi::CPixels before = *s.bitmap.GetPixels();
            CTouchLog log;
            s.dc.SetPixelWatcher(&log);
            s.dc.SetViewportOrg(7, 5);
            if (clipped) s.dc.IntersectClipRect(20, 0, 45, 80);
            call.draw(s.dc);
            s.dc.SetPixelWatcher(nullptr);
            const NUi::CPixels& after = *s.bitmap.GetPixels();
            int changed = 0, untold = 0;
            for (int y = 0; y < after.height; ++y)
                for (int x = 0; x < after.width; ++x) {
                    if (after.GetRgb(x, y) == before.GetRgb(x, y)) continue;
                    ++changed;
                    if (!log.Covers(x, y)) ++untold;
                }
            EXPECT_GT(changed, 0) << "the call drew nothing";
            EXPECT_EQ(untold, 0) << "changed pixels the watcher never heard of";
            if (clipped && !call.reads) {
                for (const CRect& area : log.areas) {
                    EXPECT_TRUE(area.left >= 27 && area.right <= 52) << "outside the clipping";
                }
            }
        }
    }

    // The source of a blit: what is read of it, in its own device pixels.
    CTouchLog read;
    source.dc.SetPixelWatcher(&read);
    source.dc.SetViewportOrg(2, 3);
    CSurface target(40, 40);
    target.dc.BitBlt(0, 0, 5, 6, &source.dc, 1, 1, SRCCOPY);
    source.dc.SetPixelWatcher(nullptr);
    ASSERT_EQ(read.areas.size(), 1u);
    EXPECT_EQ(read.areas[0], CRect(3, 4, 8, 10));
}

} // namespace
