// BMP files: our files as ImageMagick reads them, ImageMagick's files as we
// read them, the byte layout of the writer and refusal of malformed files.
#include "imagefile_test_util.h"
#include "registry_fixture.h"

#include "platform/lasterror.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using NTest::Bytes;

// A test image of w x h pixels in B, G, R order (as bitmaps hold them in
// memory), each pixel different from its neighbours.
Bytes MakeBgr(int w, int h, int bytesPerPixel, int padding) {
    const int stride = (w * bytesPerPixel + padding - 1) / padding * padding;
    Bytes data(static_cast<size_t>(stride * h), 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = &data[static_cast<size_t>(y * stride + x * bytesPerPixel)];
            for (int c = 0; c < bytesPerPixel; ++c) p[c] = static_cast<BYTE>(x * 29 + y * 71 + c * 101);
        }
    return data;
}

// The same image as packed R, G, B rows, top row first.
Bytes ToRgb(const Bytes& bgr, int w, int h, int bytesPerPixel, int padding, bool topDown = true) {
    const int stride = (w * bytesPerPixel + padding - 1) / padding * padding;
    Bytes rgb;
    for (int y = 0; y < h; ++y) {
        const int stored = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const BYTE* p = &bgr[static_cast<size_t>(stored * stride + x * bytesPerPixel)];
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    }
    return rgb;
}

// The gray bytes of an 8-bit image as packed rows, top row first.
Bytes GrayRows(const Bytes& gray, int w, int h, int padding, bool topDown = true) {
    const int stride = (w + padding - 1) / padding * padding;
    Bytes rows;
    for (int y = 0; y < h; ++y) {
        const auto row = gray.begin() + (topDown ? y : h - 1 - y) * stride;
        rows.insert(rows.end(), row, row + w);
    }
    return rows;
}

std::uint32_t Dword(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

class BmpFileTest : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
};

TEST_F(BmpFileTest, WriterLayout) {
    // 24 bits, width 3: rows of 9 bytes and 3 zero bytes, no palette.
    const Bytes image = MakeBgr(3, 2, 3, 4);
    CGFileFormatBmp bmp;
    bmp.SetWidth(3);
    bmp.SetHeight(2);
    bmp.SetBitsPerPixel(24);
    bmp.SetColor(1);
    bmp.SetImageData(image.data(), image.size());
    const std::string path = m_dir / "w3.bmp";
    ASSERT_EQ(bmp.WriteFile(CString(path)), 1) << bmp.GetMsgLastError().ToUtf8();
    const Bytes file = NTest::Load(path);
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(Dword(file, 2), file.size());
    EXPECT_EQ(Dword(file, 10), 54u);
    EXPECT_EQ(Dword(file, 46), 0u); // used colours
    // Bottom row first, each padded with zeros.
    const Bytes bottom(image.begin() + 12, image.begin() + 21);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 63), bottom);
    EXPECT_EQ(Bytes(file.begin() + 63, file.begin() + 66), Bytes(3, 0));

    // 8-bit gray without a table: 256 entries (i, i, i, 0), pixels at 1078.
    const Bytes gray = MakeBgr(5, 3, 1, 4);
    CGFileFormatBmp g;
    g.SetWidth(5);
    g.SetHeight(3);
    g.SetBitsPerPixel(8);
    g.SetImageData(gray.data(), gray.size());
    ASSERT_EQ(g.WriteFile(CString(m_dir / "g.bmp")), 1);
    const Bytes gfile = NTest::Load(m_dir / "g.bmp");
    EXPECT_EQ(Dword(gfile, 10), 1078u);
    EXPECT_EQ(Dword(gfile, 46), 256u);
    EXPECT_EQ(Dword(gfile, 50), 0u); // important colours: the table's size
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(Dword(gfile, 54 + 4 * static_cast<size_t>(i)), std::uint32_t(i * 0x010101)) << i;
    EXPECT_EQ(gfile.size(), 1078u + 3 * 8);
}

// Our files read by ImageMagick with their size, depth and pixels; and read
// back by us.
TEST_F(BmpFileTest, OurFilesReadByImageMagick) {
    struct Case {
        int bits, width, height, padding, topDown;
    } cases[] = {{24, 13, 7, 4, 1}, {24, 1, 1, 1, 0}, {32, 6, 5, 4, 1},
                 {32, 3, 4, 8, 0},  {8, 13, 7, 4, 1}, {8, 2, 9, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height << " top-down "
                                        << c.topDown);
        const int bpp = c.bits / 8;
        const Bytes image = MakeBgr(c.width, c.height, bpp, c.padding);
        CGFileFormatBmp bmp;
        bmp.SetWidth(c.width);
        bmp.SetHeight(c.height);
        bmp.SetBitsPerPixel(c.bits);
        bmp.SetColor(c.bits != 8);
        bmp.SetPadding(c.padding);
        bmp.SetTopDown(c.topDown);
        bmp.SetImageData(image.data(), image.size());
        const std::string path = m_dir / "ours.bmp";
        ASSERT_EQ(bmp.WriteFile(CString(path)), 1) << bmp.GetMsgLastError().ToUtf8();
        EXPECT_EQ(NTest::Output("identify -format '%w %h %z %[bit-depth]' '" + path + "'"),
                  std::to_string(c.width) + " " + std::to_string(c.height) + " 8 8");
        EXPECT_NE(
            NTest::Output("file '" + path + "'")
                .find(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bits)),
            std::string::npos);

        Bytes expected;
        if (c.bits == 8) {
            // A gray image: every channel carries the byte.
            for (BYTE g : GrayRows(image, c.width, c.height, c.padding, c.topDown))
                expected.insert(expected.end(), 3, g);
        } else {
            expected = ToRgb(image, c.width, c.height, bpp, c.padding, c.topDown);
        }
        EXPECT_EQ(NTest::MagickPixels(path, "rgb"), expected);

        CGFileFormatBmp reader;
        Bytes pixels;
        ASSERT_EQ(NTest::ReadBmp(reader, NTest::Load(path), &pixels), 1) << reader.GetMsgLastError().ToUtf8();
        EXPECT_EQ(pixels, expected);
        EXPECT_EQ(reader.GetBitsPerPixelOrg(), c.bits);
        EXPECT_EQ(reader.GetBitsPerPixel(), 24);
    }
}

// ImageMagick's files (core, information and V5 headers; 1, 4, 8 and 24
// bits) read pixel-identical to ImageMagick's own decoding.
TEST_F(BmpFileTest, ImageMagickFilesReadPixelIdentical) {
    // Many colours for 24 bits; 40 colours for an 8-bit palette; 12 for 4 bits.
    Bytes rich, forty, twelve;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            rich.insert(rich.end(), {BYTE(x * 19), BYTE(y * 37), BYTE((x + y) * 11)});
            const int i = (x * 3 + y * 5) % 40, j = (x + 2 * y) % 12;
            forty.insert(forty.end(), {BYTE(i * 6), BYTE(255 - i * 6), BYTE(i * 37)});
            twelve.insert(twelve.end(), {BYTE(j * 20), BYTE(j * 3), BYTE(200 - j * 9)});
        }
    NTest::Save(m_dir / "rich.raw", rich);
    NTest::Save(m_dir / "forty.raw", forty);
    NTest::Save(m_dir / "twelve.raw", twelve);
    const std::string in = "convert -size 13x7 -depth 8 rgb:'" + m_dir.Path() + "/";
    struct Case {
        std::string command;
        int bits;
    } cases[] = {
        {in + "rich.raw' BMP3:OUT", 24},
        {in + "rich.raw' BMP:OUT", 24}, // V5 header
        {in + "rich.raw' BMP2:OUT", 24}, // 12-byte core header
        {in + "forty.raw' -type palette -compress none BMP3:OUT", 8},
        {in + "forty.raw' -type palette -compress none BMP2:OUT", 8},
        {in + "twelve.raw' -type palette -compress none BMP3:OUT", 4},
        {"convert -size 10x3 xc:white -fill black -draw 'point 1,0' -draw 'point 9,2' -type bilevel BMP3:OUT", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string path = m_dir / "magick.bmp";
        std::string command = c.command;
        command.replace(command.find("OUT"), 3, "'" + path + "'");
        NTest::Output(command);
        CGFileFormatBmp bmp;
        bmp.SetFileName(CString(path));
        Bytes pixels;
        ASSERT_EQ(NTest::ReadBmp(bmp, NTest::Load(path), &pixels), 1) << bmp.GetMsgLastError().ToUtf8();
        EXPECT_EQ(bmp.GetBitsPerPixelOrg(), c.bits);
        EXPECT_EQ(pixels, NTest::MagickPixels(path, c.bits == 1 ? "gray" : "rgb"));
    }
}

// Hand-made files for what ImageMagick does not write: 1 bit of width 10
// with its own palette, 16 bits, and bottom-up row order.
TEST_F(BmpFileTest, HandMadeFiles) {
    const auto header = [](int w, int h, int bits, int colors, Bytes pixels, Bytes palette) {
        Bytes f = {'B', 'M'};
        const auto dw = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) f.push_back(BYTE(v >> (8 * i)));
        };
        const auto wd = [&](unsigned v) {
            f.push_back(BYTE(v));
            f.push_back(BYTE(v >> 8));
        };
        dw(54 + static_cast<std::uint32_t>(palette.size() + pixels.size()));
        dw(0);
        dw(54 + static_cast<std::uint32_t>(palette.size()));
        dw(40);
        dw(static_cast<std::uint32_t>(w));
        dw(static_cast<std::uint32_t>(h));
        wd(1);
        wd(static_cast<unsigned>(bits));
        dw(0);
        dw(0);
        dw(0);
        dw(0);
        dw(static_cast<std::uint32_t>(colors));
        dw(0);
        f.insert(f.end(), palette.begin(), palette.end());
        f.insert(f.end(), pixels.begin(), pixels.end());
        return f;
    };
    // 1 bit, width 10, two rows bottom-up; every source row takes 4 bytes.
    // The output byte is the palette entry's green component.
    const Bytes palette1 = {0, 30, 0, 0, 0, 200, 0, 0};
    const Bytes rows1 = {0b10000000, 0b01000000, 0, 0, 0b00000000, 0b01000000, 0, 0};
    CGFileFormatBmp bmp;
    Bytes pixels;
    ASSERT_EQ(NTest::ReadBmp(bmp, header(10, 2, 1, 0, rows1, palette1), &pixels), 1) << bmp.GetMsgLastError().ToUtf8();
    const Bytes top = {30, 30, 30, 30, 30, 30, 30, 30, 30, 200};
    const Bytes bottom = {200, 30, 30, 30, 30, 30, 30, 30, 30, 200};
    Bytes expected = top;
    expected.insert(expected.end(), bottom.begin(), bottom.end());
    EXPECT_EQ(pixels, expected);
    EXPECT_EQ(bmp.GetBitsPerPixel(), 8);
    EXPECT_FALSE(bmp.IsColor());

    // 16 bits (5-5-5): white, pure red, pure green, pure blue, then black.
    const Bytes rows16 = {0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0, 0, 0};
    ASSERT_EQ(NTest::ReadBmp(bmp, header(5, 1, 16, 0, rows16, {}), &pixels), 1) << bmp.GetMsgLastError().ToUtf8();
    EXPECT_EQ(pixels, (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}));

    // A bottom-up 24-bit file yields its last file row first.
    const Bytes rows24 = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_EQ(NTest::ReadBmp(bmp, header(1, 2, 24, 0, rows24, {}), &pixels), 1);
    EXPECT_EQ(pixels, (Bytes{6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(bmp.IsTopDown());
    // A negative height marks a top-down file.
    ASSERT_EQ(NTest::ReadBmp(bmp, header(1, -2, 24, 0, rows24, {}), &pixels), 1);
    EXPECT_EQ(pixels, (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_TRUE(bmp.IsTopDown());
    EXPECT_EQ(bmp.GetHeight(), 2);
}

// Malformed headers, offsets, sizes and palette indexes are refused with a
// message, never read past the file.
TEST_F(BmpFileTest, MalformedFilesAreRefused) {
    const Bytes image = MakeBgr(4, 3, 1, 4);
    CGFileFormatBmp writer;
    writer.SetWidth(4);
    writer.SetHeight(3);
    writer.SetBitsPerPixel(8);
    RGBQUAD two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    writer.SetColorTable(two, 2);
    writer.SetImageData(image.data(), image.size());
    ASSERT_EQ(writer.WriteFile(CString(m_dir / "p.bmp")), 1);
    const Bytes good = NTest::Load(m_dir / "p.bmp");

    const auto patch = [&](size_t at, std::uint32_t value, int bytes) {
        Bytes b = good;
        for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = BYTE(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        DWORD error;
        const wchar_t* text;
    } cases[] = {
        {"not BM", patch(0, 'B' | 'A' << 8, 2), CGFileFormat::kErrNotBitmap, L"Not a valid bitmap file x.bmp"},
        {"truncated file header", Bytes(good.begin(), good.begin() + 13), CGFileFormat::kErrNotBitmap, nullptr},
        {"truncated pixels", Bytes(good.begin(), good.end() - 1), CGFileFormat::kErrNotBitmap, nullptr},
        {"pixel offset past the end", patch(10, 0x7FFFFFF0, 4), CGFileFormat::kErrNotBitmap, nullptr},
        {"pixel offset inside the file header", patch(10, 3, 4), CGFileFormat::kErrNotBitmap, nullptr},
        {"huge width", patch(18, 0x7FFFFFFF, 4), CGFileFormat::kErrNotBitmap, nullptr},
        {"zero width", patch(18, 0, 4), CGFileFormat::kErrNotBitmap, nullptr},
        {"most negative height", patch(22, 0x80000000, 4), CGFileFormat::kErrNotBitmap, nullptr},
        {"header size 20", patch(14, 20, 4), CGFileFormat::kErrNotBitmap, nullptr},
        {"header size past the end", patch(14, 0x10000, 4), CGFileFormat::kErrNotBitmap, nullptr},
        {"palette past the end", patch(46, 0x40000000, 4), CGFileFormat::kErrNotBitmap, nullptr},
        // Pixels hold indexes 0..255, but the palette has two entries.
        {"index past the palette", patch(46, 2, 4), CGFileFormat::kErrNotBitmap, nullptr},
        {"RLE compression", patch(30, 1, 4), CGFileFormat::kErrCompression, L"Compression not supported"},
        {"2 bits", patch(28, 2, 2), CGFileFormat::kErrBitCount, L"Bitmaps with 4 colors not supported"},
        {"64 bits", patch(28, 64, 2), CGFileFormat::kErrBitCount, L"Bitmaps with 64 colors not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGFileFormatBmp bmp;
        bmp.SetFileName(L"x.bmp");
        Bytes pixels;
        NPlat::SetLastError(0);
        EXPECT_EQ(NTest::ReadBmp(bmp, c.file, &pixels), 0);
        EXPECT_EQ(NPlat::GetLastError(), c.error);
        EXPECT_FALSE(bmp.GetMsgLastError().IsEmpty());
        if (c.text) {
            EXPECT_EQ(bmp.GetMsgLastError(), c.text);
        }
    }

    // A buffer smaller than the image is refused, not overrun.
    CGFileFormatBmp bmp;
    ASSERT_EQ(bmp.CheckFile(good.data(), good.size()), 1);
    ASSERT_EQ(bmp.SetImageInfo(good.data() + 14, good.size() - 14), 1);
    Bytes small(bmp.GetImageDataSize() - 1);
    EXPECT_EQ(bmp.GetImageData(good.data() + 14, good.size() - 14, small.data(), small.size()), 0);
    EXPECT_EQ(bmp.SetImageInfo(nullptr, 100), 0);
}

TEST_F(BmpFileTest, WriterRefusals) {
    const Bytes image = MakeBgr(4, 4, 3, 4);
    CGFileFormatBmp bmp;
    bmp.SetWidth(4);
    bmp.SetHeight(4);
    bmp.SetBitsPerPixel(16);
    bmp.SetImageData(image.data(), image.size());
    EXPECT_EQ(bmp.WriteFile(CString(m_dir / "a.bmp")), 0);
    EXPECT_EQ(bmp.GetMsgLastError(), L"Can only write 8, 24 or 32 bit BMP files");
    // Image data shorter than its rows.
    bmp.SetBitsPerPixel(24);
    bmp.SetImageData(image.data(), image.size() - 1);
    EXPECT_EQ(bmp.WriteFile(CString(m_dir / "a.bmp")), 0);
    // No file of either name is left behind.
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), std::vector<std::string>{});

    // A failed write leaves an older file of the same name untouched.
    NTest::WriteFile(m_dir / "old.bmp", "old");
    EXPECT_EQ(bmp.WriteFile(CString(m_dir / "old.bmp")), 0);
    EXPECT_EQ(NTest::ReadFile(m_dir / "old.bmp"), "old");
    EXPECT_EQ(NTest::ListDir(m_dir.Path()), std::vector<std::string>{"old.bmp"});
}

TEST_F(BmpFileTest, WritingIntoMissingFolders) {
    NTest::CLogCapture log(m_dir / "log.txt");
    const Bytes image = MakeBgr(2, 2, 3, 4);
    CGFileFormatBmp bmp;
    bmp.SetWidth(2);
    bmp.SetHeight(2);
    bmp.SetBitsPerPixel(24);
    bmp.SetColor(1);
    bmp.SetImageData(image.data(), image.size());
    // One missing level is created; backslashes separate folders as well.
    EXPECT_EQ(bmp.WriteFile(CString(m_dir.Path() + "\\new\\x.bmp")), 1);
    EXPECT_TRUE(NTest::Exists(m_dir / "new/x.bmp"));
    EXPECT_EQ(NTest::ListDir(m_dir / "new"), std::vector<std::string>{"x.bmp"});
    EXPECT_EQ(log.Count({"10569", "Created directory \"" + m_dir.Path() + "\\new\""}), 1) << log.Text();
    // Two missing levels are not.
    EXPECT_EQ(bmp.WriteFile(CString(m_dir / "a/b/x.bmp")), 0);
    EXPECT_FALSE(NTest::Exists(m_dir / "a"));
    EXPECT_EQ(log.Count({"10570", "Could not create \"" + m_dir.Path() + "/a/b/x.bmp\""}), 1) << log.Text();
}

} // namespace
