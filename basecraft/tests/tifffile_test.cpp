// TIFF files: our files as libtiff and ImageMagick read them, ImageMagick's
// files as we read them, the directory rules of the reader and refusal of
// what it cannot hand over.
#include "imagefile_test_util.h"

#include "platform/lasterror.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using NTest::Bytes;

// A little TIFF builder: pixel data right after the header, then the
// directory, then the values that do not fit into their entries.
struct CTag {
    // The type is the TIFF number: 2 for ASCII, 3 for SHORT, 4 for LONG, 5 for RATIONAL. A
    // RATIONAL takes two values here, numerator then denominator, so {300, 2} is one value of 150.
    unsigned tag, type;
    std::vector<std::uint32_t> values; // for ASCII: the bytes
};

// Nothing is checked or completed: tags are written in the order given, with whatever type, count
// and offsets the caller chose, so a test can build a broken directory as easily as a sound one.
// GrayPixels() with GrayTags() makes 150 bytes: header 0 to 7, pixels 8 to 19, the directory from
// 20, its nine entries from 22 to 129, the zero link at 130 and the two strip arrays at 134 and
// 142. Tests that patch or cut the file depend on these positions.
class CTiffBuilder {
public:
    explicit CTiffBuilder(bool bigEndian = false) : m_big(bigEndian) {}

    // The pixels must be placed right behind the 8-byte header, since callers write absolute strip
    // offsets counted from 8. The directory offset follows from the pixel count, so it must be
    // worked out before the pixels are appended.
    Bytes Build(const Bytes& pixels, std::vector<CTag> tags) const {
        Bytes f = {BYTE(m_big ? 'M' : 'I'), BYTE(m_big ? 'M' : 'I')};
        Put(f, 42, 2);
        const std::size_t dir = 8 + pixels.size();
        Put(f, static_cast<std::uint32_t>(dir), 4);
        f.insert(f.end(), pixels.begin(), pixels.end());
        Put(f, static_cast<std::uint32_t>(tags.size()), 2);
        Bytes extra;
        // The values outside the entries begin behind the 2-byte entry count, 12 bytes per entry
        // and the 4-byte link to a next directory. With 12 pixel bytes and nine tags that is 20 +
        // 2 + 108 + 4 = 134.
        const std::size_t extraAt = dir + 2 + 12 * tags.size() + 4;
        for (const CTag& t : tags) {
            Put(f, t.tag, 2);
            Put(f, t.type, 2);
            // This is the width of one stored number, not of one TIFF value: a RATIONAL is written
            // as two 4-byte halves, which is why the count below halves the number of values for
            // type 5.
            const std::size_t size = t.type == 3 ? 2 : (t.type == 4 ? 4 : (t.type == 5 ? 4 : 1));
            const std::uint32_t count = static_cast<std::uint32_t>(t.type == 5 ? t.values.size() / 2 : t.values.size());
            Put(f, count, 4);
            Bytes data;
            for (std::uint32_t v : t.values) Put(data, v, size);
            // Up to four bytes stand in the entry itself, at its left end in both byte orders. A
            // big-endian SHORT of 8 becomes 00 08 00 00; padding in front instead would make it
            // read as 0.
            if (data.size() <= 4) {
                data.resize(4, 0);
                f.insert(f.end(), data.begin(), data.end());
            } else {
                // The offset must be taken before the data is appended, while extra.size() is
                // still the place where this value will start.
                Put(f, static_cast<std::uint32_t>(extraAt + extra.size()), 4);
                extra.insert(extra.end(), data.begin(), data.end());
            }
        }
        // A zero link ends the chain of directories.
        Put(f, 0, 4);
        f.insert(f.end(), extra.begin(), extra.end());
        return f;
    }

private:
    void Put(Bytes& b, std::uint32_t v, std::size_t size) const {
        // The low size bytes of the value are written, and higher ones are dropped. For 0x0102 in
        // two bytes, little-endian gives 02 01 and big-endian, with shifts of 8 and then 0, gives
        // 01 02.
        for (std::size_t i = 0; i < size; ++i) b.push_back(BYTE(v >> (8 * (m_big ? size - 1 - i : i))));
    }
    bool m_big;
};

// No terminator is added; a caller that wants one puts '\0' into the text. The cast to BYTE keeps
// characters above 127 from being sign-extended to 32 bits.
CTag Ascii(unsigned tag, const std::string& text) {
    CTag t{tag, 2, {}};
    for (char c : text) t.values.push_back(static_cast<BYTE>(c));
    return t;
}

// A 4 x 3 gray image, 2 rows per strip, with its strips at 8 and 16.
std::vector<CTag> GrayTags() {
    // The tags must agree with each other: 3 rows at 2 per strip need two strips, the first of 2 *
    // 4 = 8 bytes at 8 and the second of 1 * 4 = 4 bytes at 16. Changing the size or the rows per
    // strip means changing 273 and 279 too, unless a refusal is wanted.
    return {{256, 3, {4}},     {257, 3, {3}}, {258, 3, {8}}, {259, 3, {1}},   {262, 3, {1}},
            {273, 4, {8, 16}}, {277, 3, {1}}, {278, 3, {2}}, {279, 4, {8, 4}}};
}

// The samples run 1, 11, 21 up to 111. No two are equal and none is zero, so a misplaced byte and
// a zero left in the output both show up in a comparison.
Bytes GrayPixels() {
    Bytes p;
    for (int i = 0; i < 12; ++i) p.push_back(BYTE(10 * i + 1));
    return p;
}

// The list is taken by value, so calls can be nested without changing the list they start from. An
// existing tag is replaced where it stands; a new one is added and the list sorted, because TIFF
// wants directory entries in ascending order of tag.
std::vector<CTag> With(std::vector<CTag> tags, const CTag& tag) {
    for (CTag& t : tags)
        if (t.tag == tag.tag) {
            t = tag;
            return tags;
        }
    tags.push_back(tag);
    std::sort(tags.begin(), tags.end(), [](const CTag& a, const CTag& b) { return a.tag < b.tag; });
    return tags;
}

// Removing a tag lets a test see what the reader assumes in its place, or that it refuses the
// file.
std::vector<CTag> Without(std::vector<CTag> tags, unsigned tag) {
    std::erase_if(tags, [&](const CTag& t) { return t.tag == tag; });
    return tags;
}

class TiffFileTest : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
};

// Each case fills a bitmap, derives the file samples expected from it independently of the writer,
// writes the file and then has three readers judge it: tiffinfo, ImageMagick and our own.
TEST_F(TiffFileTest, OurFilesReadByLibtiffAndImageMagick) {
    struct Case {
        int bits, width, height, padding, topDown;
    } cases[] = {{8, 13, 7, 4, 1}, {8, 3, 3, 1, 0}, {24, 13, 7, 4, 1}, {24, 1, 2, 4, 0}, {32, 6, 5, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << "x" << c.height << " top-down "
                                        << c.topDown);
        const int bpp = c.bits / 8;
        // Rows are rounded up to a multiple of the padding: 13 pixels of 24 bits take 39 bytes and
        // become 40, while 3 gray pixels with padding 1 stay at 3.
        const int stride = (c.width * bpp + c.padding - 1) / c.padding * c.padding;
        // Row padding keeps the value 0xEE, so padding bytes written as samples would upset the
        // comparison with the expected pixels.
        Bytes image(static_cast<size_t>(stride * c.height), 0xEE);
        // Expected file samples: R, G, B from B, G, R in memory; gray as is.
        Bytes expected;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < bpp; ++k)
                    image[static_cast<size_t>(y * stride + x * bpp + k)] = BYTE(x * 31 + y * 57 + k * 90);
        for (int y = 0; y < c.height; ++y) {
            // The expected samples start with the top row, which a bottom-up bitmap keeps last in
            // memory. For the 3 x 3 case, y = 0 takes the row at offset 6.
            const BYTE* row = &image[static_cast<size_t>((c.topDown ? y : c.height - 1 - y) * stride)];
            for (int x = 0; x < c.width; ++x) {
                // With 32 bits the fourth byte of a pixel is left out, so that case also expects
                // three samples per pixel.
                if (bpp == 1)
                    expected.push_back(row[x]);
                else
                    expected.insert(expected.end(), {row[x * bpp + 2], row[x * bpp + 1], row[x * bpp]});
            }
        }
        CGFileFormatTiff tiff;
        tiff.SetWidth(c.width);
        tiff.SetHeight(c.height);
        tiff.SetBitsPerPixel(c.bits);
        tiff.SetColor(c.bits != 8);
        tiff.SetPadding(c.padding);
        tiff.SetTopDown(c.topDown);
        tiff.SetImageData(image.data(), image.size());
        const std::string path = m_dir / "ours.tif";
        ASSERT_EQ(tiff.WriteFile(CString(path)), 1) << tiff.GetMsgLastError().ToUtf8();

        std::string info;
        // The redirection brings stderr, where libtiff prints its warnings, into info. Without it
        // the searches for "Warning" and "Error" below would pass without having seen them.
        ASSERT_EQ(NTest::Run("tiffinfo '" + path + "' 2>&1", &info), 0);
        EXPECT_NE(info.find("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
        EXPECT_NE(info.find("Samples/Pixel: " + std::string(bpp == 1 ? "1" : "3")), std::string::npos) << info;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
        EXPECT_EQ(NTest::Output("identify -format '%w %h %z' '" + path + "'"),
                  std::to_string(c.width) + " " + std::to_string(c.height) + " 8");
        EXPECT_EQ(NTest::MagickPixels(path, bpp == 1 ? "gray" : "rgb"), expected);

        // Read back: Orientation is no tag of the reader's table, so it is
        // noted and the image loads.
        CGFileFormatTiff reader;
        Bytes pixels;
        ASSERT_EQ(NTest::ReadTiff(reader, NTest::Load(path), &pixels), 1) << reader.GetMsgLastError().ToUtf8();
        EXPECT_EQ(pixels, expected);
        // The numbers are the tag in hexadecimal, its type and its value: 0x112 is 274,
        // Orientation, a SHORT of 1. The reader returns 1 and still leaves this message and the
        // error code behind, so neither of them alone means that a file was refused.
        EXPECT_EQ(reader.GetMsgLastError(), L"Unsupported tag 112,3,1");
        EXPECT_EQ(NPlat::GetLastError(), CGFileFormat::kErrUnsupportedTag);
        // A 32-bit bitmap comes back with 24 bits, as its fourth byte is not in the file.
        EXPECT_EQ(reader.GetBitsPerPixel(), bpp == 1 ? 8 : 24);
        EXPECT_EQ(reader.IsColor(), bpp != 1);
    }
}

// A gray image with a palette is written with a colour map that libtiff
// and ImageMagick apply; our reader refuses palette images.
TEST_F(TiffFileTest, PaletteBecomesColorMap) {
    // Rows are 4 bytes apart here, so the 3 at the end of the first row and the last 0 are
    // padding. The pixels are 0, 1, 2 and then 200, 255, 0; reading the 3 as a pixel would shift
    // the second row.
    Bytes image = {0, 1, 2, 3, 200, 255, 0, 0};
    // RGBQUAD holds blue, green, red, so the first entry {10, 20, 30} is expected from ImageMagick
    // as 30, 20, 10.
    RGBQUAD table[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {255, 0, 128, 0}};
    CGFileFormatTiff tiff;
    tiff.SetWidth(3);
    tiff.SetHeight(2);
    tiff.SetBitsPerPixel(8);
    tiff.SetColorTable(table, 3);
    tiff.SetImageData(image.data(), image.size());
    const std::string path = m_dir / "pal.tif";
    ASSERT_EQ(tiff.WriteFile(CString(path)), 1);
    std::string info;
    ASSERT_EQ(NTest::Run("tiffinfo '" + path + "' 2>&1", &info), 0);
    EXPECT_NE(info.find("palette color"), std::string::npos) << info;
    // Indexes past the table take the gray ramp.
    EXPECT_EQ(NTest::MagickPixels(path, "rgb"),
              (Bytes{30, 20, 10, 60, 50, 40, 128, 0, 255, 200, 200, 200, 255, 255, 255, 30, 20, 10}));
    CGFileFormatTiff reader;
    Bytes pixels;
    EXPECT_EQ(NTest::ReadTiff(reader, NTest::Load(path), &pixels), 0);
    EXPECT_EQ(reader.GetMsgLastError().ToUtf8(), "Unknown or unsupported PhotometricInterpretation");
    EXPECT_EQ(NPlat::GetLastError(), CGFileFormat::kErrPhotometric);
}

// ImageMagick's strip TIFFs in both byte orders, in several strips and in
// planes, read pixel-identical to ImageMagick's own decoding.
TEST_F(TiffFileTest, ImageMagickFilesReadPixelIdentical) {
    // The channels follow different formulas and none exceeds 255 (at most 228, 222 and 198), so
    // swapped channels, rows or planes change the result.
    Bytes rgb;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) rgb.insert(rgb.end(), {BYTE(x * 19), BYTE(y * 37), BYTE((x + y) * 11)});
    NTest::Save(m_dir / "in.raw", rgb);
    // The raw file has no header, so its size and depth must be given on the command line.
    // Compression is turned off because the reader refuses compressed files.
    const std::string in = "convert -size 13x7 -depth 8 rgb:'" + m_dir.Path() + "/in.raw' -compress none ";
    // Seven rows do not divide evenly by 2, 3 or 4 rows per strip, so those cases include a last
    // strip with fewer rows than the others.
    struct Case {
        std::string options, format;
        bool bigEndian, planar;
    } cases[] = {
        {"-define tiff:endian=lsb", "rgb", false, false},
        {"-define tiff:endian=msb", "rgb", true, false},
        {"-define tiff:endian=lsb -define tiff:rows-per-strip=2", "rgb", false, false},
        {"-define tiff:endian=msb -define tiff:rows-per-strip=3", "rgb", true, false},
        {"-define tiff:endian=msb -interlace plane -define tiff:rows-per-strip=3", "rgb", true, true},
        {"-define tiff:endian=lsb -interlace plane", "rgb", false, true},
        {"-colorspace gray -define tiff:endian=lsb -define tiff:rows-per-strip=4", "gray", false, false},
        {"-colorspace gray -define tiff:endian=msb", "gray", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = m_dir / "magick.tif";
        NTest::Output(in + c.options + " '" + path + "'");
        const Bytes file = NTest::Load(path);
        // This makes sure that convert followed the endian option; otherwise a case could pass
        // without testing its byte order.
        ASSERT_EQ(file[0], c.bigEndian ? 'M' : 'I');
        CGFileFormatTiff tiff;
        Bytes pixels;
        ASSERT_EQ(NTest::ReadTiff(tiff, file, &pixels), 1) << tiff.GetMsgLastError().ToUtf8();
        EXPECT_EQ(tiff.GetPlanConf(), c.planar ? CGFileFormat::PlanConfSeparate : CGFileFormat::PlanConfContig);
        // The reader hands over separate planes as they are stored, all red, then all green, then
        // all blue, 91 bytes each. ImageMagick must therefore write its raw data in planes too, or
        // the two would differ in order only.
        const std::string planes = c.planar ? " -interlace plane" : "";
        const std::string raw = NTest::Output("convert '" + path + "' -depth 8" + planes + " " + c.format + ":-");
        EXPECT_EQ(pixels, Bytes(raw.begin(), raw.end()));
    }
}

TEST_F(TiffFileTest, ImageMagickFilesRefused) {
    const std::string in = "convert -size 5x4 gradient:red-blue ";
    // Cases about something other than compression ask for "-compress none", so that the property
    // under test is what the reader stumbles over. Alpha and CMYK bring four samples per pixel and
    // end in the same refusal.
    struct Case {
        std::string options;
        DWORD error;
        const char* text;
    } cases[] = {
        {"-depth 8 -compress lzw", CGFileFormat::kErrCompression, "Compression not supported"},
        {"-depth 8 -compress zip", CGFileFormat::kErrCompression, "Compression not supported"},
        {"-compress none -depth 16", CGFileFormat::kErrBitCount, "16 bits per sample not supported"},
        {"-compress none -monochrome -depth 1", CGFileFormat::kErrBitCount, "1 bits per sample not supported"},
        {"-depth 8 -compress none -alpha set", CGFileFormat::kErrNotRgbOrGray, "Non-RGB and non-grayscale image"},
        {"-depth 8 -compress none -type palette", CGFileFormat::kErrPhotometric,
         "Unknown or unsupported PhotometricInterpretation"},
        {"-depth 8 -compress none -colorspace cmyk", CGFileFormat::kErrNotRgbOrGray, "Non-RGB and non-grayscale image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = m_dir / "refused.tif";
        NTest::Output(in + c.options + " '" + path + "'");
        CGFileFormatTiff tiff;
        Bytes pixels;
        // Clearing the code first keeps the one left by the previous case from satisfying the
        // check below.
        NPlat::SetLastError(0);
        EXPECT_EQ(NTest::ReadTiff(tiff, NTest::Load(path), &pixels), 0);
        EXPECT_EQ(tiff.GetMsgLastError().ToUtf8(), c.text);
        EXPECT_EQ(NPlat::GetLastError(), c.error);
    }
}

// The directory rules, on files built tag by tag.
TEST_F(TiffFileTest, DirectoryRules) {
    const Bytes gray = GrayPixels();
    const auto read = [](const Bytes& file, Bytes* pixels, CGFileFormatTiff* tiff) {
        NPlat::SetLastError(0);
        return NTest::ReadTiff(*tiff, file, pixels);
    };
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const CTiffBuilder b(big);
        // One reader takes all the files of this round in turn, so the checks also show that
        // messages and texts of an earlier file do not survive into the next.
        CGFileFormatTiff tiff;
        Bytes pixels;
        ASSERT_EQ(read(b.Build(gray, GrayTags()), &pixels, &tiff), 1) << tiff.GetMsgLastError().ToUtf8();
        EXPECT_EQ(pixels, gray);
        EXPECT_EQ(NPlat::GetLastError(), 0u);
        // Without RowsPerStrip: one strip of all rows.
        auto one = With(Without(GrayTags(), 278), {273, 4, {8}});
        // The single strip has to hold the whole image, 4 * 3 = 12 bytes.
        ASSERT_EQ(read(b.Build(gray, With(one, {279, 4, {12}})), &pixels, &tiff), 1) << tiff.GetMsgLastError().ToUtf8();
        EXPECT_EQ(pixels, gray);
        // Texts, resolutions and ignored tags are kept or passed over.
        auto rich = With(With(With(With(GrayTags(), Ascii(270, std::string("chest PA") + '\0')), Ascii(305, "abcd")),
                              {282, 5, {300, 2}}),
                         {296, 3, {2}});
        rich = With(With(With(rich, {283, 5, {72, 1}}), {254, 4, {0}}), {33432, 2, {'x', 0}});
        ASSERT_EQ(read(b.Build(gray, rich), &pixels, &tiff), 1) << tiff.GetMsgLastError().ToUtf8();
        EXPECT_EQ(pixels, gray);
        EXPECT_EQ(tiff.GetImageDescription(), L"chest PA");
        // "abcd" fills the four bytes of its entry and has no terminator, yet it is read whole and
        // without a message. The eight-byte text without a terminator further down is treated as
        // corrupt.
        EXPECT_EQ(tiff.GetSoftware(), L"abcd");
        EXPECT_EQ(tiff.GetXResolution(), 150.0f);
        EXPECT_EQ(tiff.GetYResolution(), 72.0f);
        EXPECT_EQ(tiff.GetResolutionUnit(), 2);
        EXPECT_TRUE(tiff.GetMsgLastError().IsEmpty());
        // A text without its terminator is noted as corrupt; the image loads.
        ASSERT_EQ(read(b.Build(gray, With(GrayTags(), Ascii(270, "chest PA"))), &pixels, &tiff), 1);
        EXPECT_EQ(tiff.GetMsgLastError(), L"TIFF data is corrupt");
        // The description of the previous file, "chest PA", must be gone and not stand in for the
        // text that could not be read.
        EXPECT_EQ(tiff.GetImageDescription(), L"");
        // A tag the table does not name is noted; the image loads.
        ASSERT_EQ(read(b.Build(gray, With(GrayTags(), {700, 4, {0xABCDEF}})), &pixels, &tiff), 1);
        // Tag and value are shown in hexadecimal: 700 is 2bc.
        EXPECT_EQ(tiff.GetMsgLastError(), L"Unsupported tag 2bc,4,abcdef");
        EXPECT_EQ(NPlat::GetLastError(), CGFileFormat::kErrUnsupportedTag);
        EXPECT_EQ(pixels, gray);
    }

    const CTiffBuilder b;
    struct Case {
        const char* what;
        // Each list departs from GrayTags() in one tag. Some refusals depend on presence alone,
        // such as the fax tag with value 0. A missing BitsPerSample counts as TIFF's default of 1
        // bit. The strip count 0xFFFFFFF0 at offset 16 adds up to exactly 2^32, which is 0 in 32
        // bits, so a bounds check on a 32-bit sum would let it through.
        std::vector<CTag> tags;
        DWORD error;
        const wchar_t* text;
    } cases[] = {
        {"LZW", With(GrayTags(), {259, 3, {5}}), CGFileFormat::kErrCompression, L"Compression not supported"},
        {"predictor", With(GrayTags(), {317, 3, {2}}), CGFileFormat::kErrLzw, L"LZW Compression not supported"},
        {"response curve", With(GrayTags(), {291, 3, {1, 2, 3}}), CGFileFormat::kErrResponseCurves,
         L"Response curves not supported"},
        {"fax", With(GrayTags(), {292, 4, {0}}), CGFileFormat::kErrFaxCompression, L"Fax compression not supported"},
        {"second page", With(GrayTags(), {297, 3, {0, 2}}), CGFileFormat::kErrMultiPage,
         L"Multi-page file not supported"},
        {"different sizes", With(GrayTags(), {258, 3, {8, 8, 16}}), CGFileFormat::kErrDifferentSizes,
         L"Different sizes for R,G,B"},
        {"two sizes", With(GrayTags(), {258, 3, {8, 8}}), CGFileFormat::kErrNotRgbOrGray,
         L"Non-RGB and non-grayscale image"},
        {"4 bits", With(GrayTags(), {258, 3, {4}}), CGFileFormat::kErrBitCount, L"4 bits per sample not supported"},
        {"no BitsPerSample", Without(GrayTags(), 258), CGFileFormat::kErrBitCount, L"1 bits per sample not supported"},
        {"WhiteIsZero", With(GrayTags(), {262, 3, {0}}), CGFileFormat::kErrPhotometric,
         L"Unknown or unsupported PhotometricInterpretation"},
        {"RGB photometric, one sample", With(GrayTags(), {262, 3, {2}}), CGFileFormat::kErrPhotometric,
         L"Unknown or unsupported PhotometricInterpretation"},
        {"YCbCr", With(GrayTags(), {262, 3, {6}}), CGFileFormat::kErrPhotometric,
         L"Unknown or unsupported PhotometricInterpretation"},
        {"zero denominator", With(GrayTags(), {282, 5, {72, 0}}), CGFileFormat::kErrTiffCorrupt,
         L"TIFF data is corrupt"},
        {"two samples", With(GrayTags(), {277, 3, {2}}), CGFileFormat::kErrSamplesPerPixel,
         L"SamplesPerPixel not 1 or 3"},
        {"color map", With(GrayTags(), {320, 3, std::vector<std::uint32_t>(768, 0)}), CGFileFormat::kErrColorMap,
         L"Color maps not supported"},
        {"last strip short", With(GrayTags(), {279, 4, {8, 3}}), CGFileFormat::kErrTiffCorrupt,
         L"TIFF data is corrupt"},
        {"strip past the end", With(GrayTags(), {273, 4, {8, 60000}}), CGFileFormat::kErrTiffCorrupt,
         L"TIFF data is corrupt"},
        {"strip count past the end", With(GrayTags(), {279, 4, {8, 0xFFFFFFF0}}), CGFileFormat::kErrTiffCorrupt,
         L"TIFF data is corrupt"},
        {"one offset for two strips", With(GrayTags(), {273, 4, {8}}), CGFileFormat::kErrTiffCorrupt,
         L"TIFF data is corrupt"},
        {"no StripOffsets", Without(GrayTags(), 273), CGFileFormat::kErrTiffCorrupt, L"TIFF data is corrupt"},
        {"no width", Without(GrayTags(), 256), CGFileFormat::kErrTiffCorrupt, L"TIFF data is corrupt"},
        {"zero rows per strip", With(GrayTags(), {278, 3, {0}}), CGFileFormat::kErrTiffCorrupt,
         L"TIFF data is corrupt"},
        {"more pixels than bytes", With(GrayTags(), {257, 4, {100000}}), CGFileFormat::kErrTiffCorrupt,
         L"TIFF data is corrupt"},
        {"width as text", With(GrayTags(), Ascii(256, "abc")), CGFileFormat::kErrTiffCorrupt, L"TIFF data is corrupt"},
        {"offsets past the end", With(GrayTags(), {273, 4, std::vector<std::uint32_t>(0, 0)}),
         CGFileFormat::kErrTiffCorrupt, L"TIFF data is corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGFileFormatTiff tiff;
        Bytes pixels;
        // The pixel data is the same sound block for every case, so the refusal comes from the
        // directory.
        EXPECT_EQ(read(b.Build(gray, c.tags), &pixels, &tiff), 0);
        EXPECT_EQ(tiff.GetMsgLastError(), c.text);
        EXPECT_EQ(NPlat::GetLastError(), c.error);
    }

    // Headers and directories that do not hold together.
    Bytes good = b.Build(gray, GrayTags());
    // The copy leaves the good file intact for the next patch. The bytes overwrite and never
    // extend, so the position plus their number must stay within the file.
    const auto patched = [&](std::size_t at, std::initializer_list<BYTE> bytes) {
        Bytes f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
        return f;
    };
    // In order: mixed byte-order marks, a wrong magic number, a directory offset past the 150
    // bytes, one that overflows 32 bits when anything is added, and 65535 entries. The cut to 7
    // bytes leaves the header incomplete. The cut by 20 leaves 130, where the entries are whole
    // but the link and both strip arrays are gone.
    const Bytes bad[] = {
        patched(0, {'I', 'M'}),
        patched(2, {43, 0}),
        patched(4, {0xFF, 0xFF, 0, 0}),
        patched(4, {0xFF, 0xFF, 0xFF, 0xFF}),
        patched(20, {0xFF, 0xFF}), // entry count
        Bytes(good.begin(), good.begin() + 7),
        Bytes(good.begin(), good.end() - 20),
        Bytes(),
    };
    for (const Bytes& f : bad) {
        CGFileFormatTiff tiff;
        Bytes pixels;
        EXPECT_EQ(read(f, &pixels, &tiff), 0);
        EXPECT_EQ(tiff.GetMsgLastError(), L"TIFF data is corrupt");
    }
    // The output buffer bounds the copy.
    CGFileFormatTiff tiff;
    // The directory must be read first, since GetImageDataSize() takes its answer from it. The
    // image needs 12 bytes, so the buffer gets 11 and the copy must be refused.
    ASSERT_EQ(tiff.SetImageInfo(good.data(), good.size()), 1);
    Bytes small(tiff.GetImageDataSize() - 1);
    EXPECT_EQ(tiff.GetImageData(good.data(), good.size(), small.data(), small.size()), 0);
}

// Strips of other lengths than their rows: inner ones are accepted and
// never copied past their share of the output.
TEST_F(TiffFileTest, StripLengths) {
    const CTiffBuilder b;
    Bytes gray = GrayPixels();
    CGFileFormatTiff tiff;
    Bytes pixels;
    // A long first strip stops at the end of the output.
    auto tags = With(With(GrayTags(), {279, 4, {12, 4}}), {273, 4, {8, 16}});
    // The first strip claims bytes 8 to 19, the whole image, and the second names 16 to 19 again.
    // The result must still be 12 bytes long.
    ASSERT_EQ(NTest::ReadTiff(tiff, b.Build(gray, tags), &pixels), 1) << tiff.GetMsgLastError().ToUtf8();
    Bytes expected(gray.begin(), gray.begin() + 12);
    EXPECT_EQ(pixels, expected);
    // A short first strip leaves zeros at the end.
    tags = With(GrayTags(), {279, 4, {6, 4}});
    // Strips are packed one behind the other, not placed at the row where they belong: six bytes
    // of the first, then four of the second at position 6, then two zeros. The result is 1, 11,
    // 21, 31, 41, 51, 81, 91, 101, 111, 0, 0.
    ASSERT_EQ(NTest::ReadTiff(tiff, b.Build(gray, tags), &pixels), 1);
    expected = Bytes(gray.begin(), gray.begin() + 6);
    // The second strip lies at file offset 16, which is index 8 of the pixels behind the 8-byte
    // header. Samples 6 and 7 belong to no strip and are skipped.
    expected.insert(expected.end(), gray.begin() + 8, gray.begin() + 12);
    expected.resize(12, 0);
    EXPECT_EQ(pixels, expected);
}

} // namespace
