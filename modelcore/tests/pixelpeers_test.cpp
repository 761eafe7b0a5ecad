// Normalised frames of files that DCMTK's dump2dcm and dcmconv make,
// against pydicom's pixel_array shifted and masked by numpy (grey) and
// against dcm2pnm's PPM output (colour).
#include "filetest.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/pixeldata.h"
#include "testsupport/filestorebytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>

// Named: the unity build joins the tests' anonymous namespaces.
namespace pixelpeers_test {

using NTest::Bytes;

const std::string kPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_PIXEL_PEER;

std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

std::string MakeFixture(const NTest::CTempDir& dir, const std::string& name, const std::string& module,
                        const std::string& pixels, const std::string& vr = "OW") {
    const std::string path = NTest::Dump2dcm(dir, name, module, pixels, vr);
    EXPECT_FALSE(path.empty()) << module;
    return path;
}

std::string GreyModule(int columns, int rows, int allocated, int stored, int high, bool sign) {
    std::ostringstream m;
    m << "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US " << rows << "\n(0028,0011) US " << columns
      << "\n(0028,0100) US " << allocated << "\n(0028,0101) US " << stored << "\n(0028,0102) US " << high
      << "\n(0028,0103) US " << (sign ? 1 : 0) << "\n";
    return m.str();
}

std::string Normalised(const std::string& path) {
    CDImage image{CString::FromUtf8(path)};
    return Bytes(image.GetFrame(0).GetNormalizedPixelData(0));
}

// The first frame as its read-ahead normalised it, taken once; "none"
// when it did not.
std::string NormalisedAhead(const std::string& path) {
    CDImage image{CString::FromUtf8(path)};
    image.PrefetchFrame(0);
    const std::unique_ptr<CDPixelData> pixels = image.GetFrame(0).TakeNormalizedAhead();
    return pixels ? Bytes(pixels->GetFileStore()) : "none";
}

// The RGB bytes of dcm2pnm's PPM of the file.
std::string Dcm2pnmRgb(const NTest::CTempDir& dir, const std::string& path) {
    const std::string ppm = dir / "out.ppm";
    EXPECT_EQ(NTest::Run("dcm2pnm --write-raw-pnm '" + path + "' '" + ppm + "' 2>&1"), 0) << path;
    const std::string text = NTest::ReadFile(ppm);
    // "P6", width, height and maximum, each ended by white space.
    std::size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        while (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == '#')) {
            if (text[at] == '#')
                at = text.find('\n', at);
            else
                ++at;
        }
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    return text.substr(at + 1);
}

// The largest difference between two byte strings of one length.
int MaxDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
    return most;
}

TEST(PixelPeers, GreyFixturesNormaliseLikePydicomAndNumpy) {
    struct SCase {
        int allocated, stored, high;
        bool sign;
        const char* convert; // dcmconv's syntax option, or null
    };
    const SCase cases[] = {
        {16, 12, 11, false, nullptr}, {16, 12, 11, true, "+ti"}, {16, 12, 15, false, "+tb"},
        {16, 12, 15, true, nullptr},  {16, 8, 7, false, "+ti"},  {16, 8, 7, true, "+tb"},
    };
    NTest::CTempDir dir;
    unsigned seed = 1;
    for (const SCase& c : cases) {
        const std::string name = std::to_string(c.stored) + "in" + std::to_string(c.allocated) + "h" +
                                 std::to_string(c.high) + (c.sign ? "s" : "u");
        SCOPED_TRACE(name);
        const int columns = 13, rows = 5;
        std::string path = MakeFixture(dir, name, GreyModule(columns, rows, c.allocated, c.stored, c.high, c.sign),
                                       RandomBytes(static_cast<std::size_t>(columns) * rows * 2, seed++));
        if (c.convert) {
            const std::string converted = dir / (name + "_conv.dcm");
            ASSERT_EQ(NTest::Run(std::string("dcmconv ") + c.convert + " '" + path + "' '" + converted + "' 2>&1"), 0);
            path = converted;
        }
        ASSERT_EQ(NTest::Run(kPeer + " frames '" + path + "' " + dir / "pixels.raw 2>&1"), 0);
        const std::string command = kPeer + " norm " + dir / "pixels.raw" + " " + std::to_string(c.allocated) + " " +
                                    std::to_string(c.stored) + " " + std::to_string(c.high) + " " +
                                    (c.sign ? "1" : "0") + " " + dir / "expected.raw";
        ASSERT_EQ(NTest::Run(command + " 2>&1"), 0);
        const std::string expected = NTest::ReadFile(dir / "expected.raw");
        EXPECT_TRUE(Normalised(path) == expected);
        // The read-ahead's thread makes the same, but not of words it would have to swap first.
        const std::string ahead = NormalisedAhead(path);
        if (c.convert && std::string(c.convert) == "+tb")
            EXPECT_EQ(ahead, "none");
        else
            EXPECT_TRUE(ahead == expected);
    }
}

// A frame normalised ahead is taken once, and not at all once the image's
// description changed or where nothing needed moving.
TEST(PixelPeers, ReadAheadNormalisesForTheDescriptionItWasStartedFor) {
    NTest::CTempDir dir;
    const std::string pixels = RandomBytes(13 * 5 * 2, 7);
    const std::string twelve = MakeFixture(dir, "twelve", GreyModule(13, 5, 16, 12, 11, false), pixels);
    const std::string sixteen = MakeFixture(dir, "sixteen", GreyModule(13, 5, 16, 16, 15, false), pixels);
    {
        CDImage image{CString::FromUtf8(twelve)};
        image.PrefetchFrame(0);
        image.PrefetchFrame(0); // a second request while the first is under way changes nothing
        const std::unique_ptr<CDPixelData> ahead = image.GetFrame(0).TakeNormalizedAhead();
        ASSERT_TRUE(ahead);
        EXPECT_TRUE(Bytes(ahead->GetFileStore()) == Bytes(image.GetFrame(0).GetNormalizedPixelData(0)));
        EXPECT_EQ(ahead->GetCodecMetaData(), CCodecMetaData(image.GetNormalizedMetaPixelData()));
        EXPECT_FALSE(image.GetFrame(0).TakeNormalizedAhead()) << "taken twice";
    }
    {
        CDImage image{CString::FromUtf8(twelve)};
        image.PrefetchFrame(0);
        image.InsertValue(NDcm::CTag(0x0028, 0x0101), 10); // Bits Stored
        EXPECT_FALSE(image.GetFrame(0).TakeNormalizedAhead()) << "made for the old description";
        EXPECT_EQ(image.GetNormalizedMetaPixelData().m_nBitsStored, 10);
    }
    {
        CDImage image{CString::FromUtf8(sixteen)};
        image.PrefetchFrame(0);
        EXPECT_FALSE(image.GetFrame(0).TakeNormalizedAhead()) << "nothing to move";
        EXPECT_TRUE(Bytes(image.GetFrame(0).GetNormalizedPixelData(0)) == pixels);
    }
}

// A palette of count entries of the given bits: a ramp in red, its inverse
// in green, a zig-zag in blue.
std::string PaletteLines(const NTest::CTempDir& dir, int count, int bits) {
    std::string red, green, blue;
    auto put = [bits](std::string* to, int value) {
        if (bits == 16) {
            to->push_back(static_cast<char>(value & 0xFF));
            to->push_back(static_cast<char>(value >> 8));
        } else {
            to->push_back(static_cast<char>(value & 0xFF));
        }
    };
    const int top = bits == 16 ? 65535 : 255;
    for (int i = 0; i < count; ++i) {
        put(&red, static_cast<int>(static_cast<long long>(i) * top / (count - 1)));
        put(&green, top - static_cast<int>(static_cast<long long>(i) * top / (count - 1)));
        put(&blue, (i * 37) % (top + 1));
    }
    std::string lines;
    const char* names[] = {"red", "green", "blue"};
    const std::string* data[] = {&red, &green, &blue};
    for (int c = 0; c < 3; ++c) {
        const std::string file = dir / (std::string(names[c]) + std::to_string(bits) + ".lut");
        NTest::WriteFile(file, *data[c]);
        lines += "(0028,110" + std::to_string(c + 1) + ") US " + std::to_string(count) + "\\0\\" +
                 std::to_string(bits) + "\n";
        lines += "(0028,120" + std::to_string(c + 1) + ") OW =" + file + "\n";
    }
    return lines;
}

std::string ColourModule(const char* photo, int columns, int rows, int samples, int bits, int planar) {
    std::ostringstream m;
    m << "(0028,0002) US " << samples << "\n(0028,0004) CS [" << photo << "]\n(0028,0010) US " << rows
      << "\n(0028,0011) US " << columns << "\n(0028,0100) US " << bits << "\n(0028,0101) US " << bits
      << "\n(0028,0102) US " << bits - 1 << "\n(0028,0103) US 0\n";
    if (samples > 1) m << "(0028,0006) US " << planar << "\n";
    return m.str();
}

TEST(PixelPeers, ColourFixturesNormaliseLikeDcm2pnm) {
    NTest::CTempDir dir;
    // DCMTK rounds its YBR conversion its own way: it strays up to 2 from
    // the standard's equations on saturated colours, where pydicom's
    // conversion stays within 1 of ours.
    struct SCase {
        std::string name, path;
        int tolerance;
        bool ybr = false;
    };
    std::vector<SCase> cases;
    {
        std::string pixels = RandomBytes(11 * 7, 3);
        cases.push_back(
            {"palette 8",
             MakeFixture(dir, "pal8", ColourModule("PALETTE COLOR", 11, 7, 1, 8, 0) + PaletteLines(dir, 256, 8), pixels,
                         "OB"),
             0});
    }
    {
        // Samples past the palette's last entry take its colour.
        std::string pixels = RandomBytes(9 * 6 * 2, 4);
        for (std::size_t i = 1; i < pixels.size(); i += 2) pixels[i] = static_cast<char>(pixels[i] & 0x13);
        cases.push_back(
            {"palette 16",
             MakeFixture(dir, "pal16", ColourModule("PALETTE COLOR", 9, 6, 1, 16, 0) + PaletteLines(dir, 4096, 16),
                         pixels),
             1});
    }
    cases.push_back({"planar RGB",
                     MakeFixture(dir, "rgbplanar", ColourModule("RGB", 10, 4, 3, 8, 1), RandomBytes(120, 5), "OB"), 0});
    cases.push_back({"YBR_FULL by pixel",
                     MakeFixture(dir, "ybr", ColourModule("YBR_FULL", 10, 4, 3, 8, 0), RandomBytes(120, 6), "OB"), 2,
                     true});
    cases.push_back({"YBR_FULL by plane",
                     MakeFixture(dir, "ybrplanar", ColourModule("YBR_FULL", 10, 4, 3, 8, 1), RandomBytes(120, 7), "OB"),
                     2, true});
    cases.push_back({"pydicom's YBR_FULL_422", NTest::kPydicomFiles + "SC_ybr_full_422_uncompressed.dcm", 1, true});
    cases.push_back({"YBR_FULL_422 even",
                     MakeFixture(dir, "ybr422", ColourModule("YBR_FULL_422", 6, 3, 3, 8, 0), RandomBytes(36, 8), "OB"),
                     2, true});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ours = Normalised(c.path);
        ASSERT_FALSE(ours.empty());
        EXPECT_LE(MaxDifference(ours, Dcm2pnmRgb(dir, c.path)), c.tolerance);
        if (c.ybr) {
            ASSERT_EQ(NTest::Run(kPeer + " rgb '" + c.path + "' " + dir / "rgb.raw 2>&1"), 0);
            EXPECT_LE(MaxDifference(ours, NTest::ReadFile(dir / "rgb.raw")), 1);
        }
    }
}

// A 4:2:2 row of odd width ends in a half-used group and the next row starts
// at a new group: each row of a 5-column image equals the first five pixels
// of the same groups in a 6-column image. (dcm2pnm itself runs odd rows on
// without a gap, which would put every later row off by half a group.)
TEST(PixelPeers, OddWidthYbr422RowsStartAtNewGroups) {
    NTest::CTempDir dir;
    const std::string bytes = RandomBytes(36, 9);
    const std::string odd = MakeFixture(dir, "odd422", ColourModule("YBR_FULL_422", 5, 3, 3, 8, 0), bytes, "OB");
    const std::string even = MakeFixture(dir, "even422", ColourModule("YBR_FULL_422", 6, 3, 3, 8, 0), bytes, "OB");
    const std::string ours = Normalised(odd);
    const std::string peer = Dcm2pnmRgb(dir, even);
    ASSERT_EQ(ours.size(), 5u * 3u * 3u);
    ASSERT_EQ(peer.size(), 6u * 3u * 3u);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_LE(MaxDifference(ours.substr(row * 15, 15), peer.substr(row * 18, 15)), 2);
    }
    // Row 0 of the odd image as dcm2pnm reads it, where the layouts agree.
    EXPECT_LE(MaxDifference(ours.substr(0, 15), Dcm2pnmRgb(dir, odd).substr(0, 15)), 2);
}

} // namespace pixelpeers_test
