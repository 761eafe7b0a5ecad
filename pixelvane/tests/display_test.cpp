// The display algorithms, the DIB computer and the bitmap copy on buffer
// surfaces: which formats are refused and why, the edges of the drawn
// image, 16-bit interpolation, decoding failures and the copied rows.
#include "codec/codec.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/pixeldata.h"
#include "pixelvane/algorithm.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/fastcolour.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/linearramp.h"
#include "pixelvane/lut.h"
#include "tagstream/value.h"

#include "buffersurface.h"
#include "doubles.h"
#include "pixeltest.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <set>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace display_test {

std::unique_ptr<CDImage> Image(EPhotoInterp pi, int samples, int allocated, int stored, bool isSigned, CSize size) {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7"));
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.3.4.6"));
    auto image = std::make_unique<CDImage>(std::move(set));
    CDMetaPixelData meta;
    meta.m_ePhotoInterp = pi;
    meta.m_size = size;
    meta.m_nSamplesPerPixel = samples;
    meta.m_nBitsAllocated = allocated;
    meta.m_nBitsStored = stored;
    meta.m_nHighBit = stored - 1;
    meta.m_bSigned = isSigned;
    const long long bytes = static_cast<long long>(size.cx) * size.cy * samples * std::max(allocated / 8, 1);
    image->SetEncodedPixelData(meta, CFileStore::CreateMemory(static_cast<UINT>(std::max(bytes, 1LL))),
                               NDcm::uidTSExplicitLittleEndian);
    return image;
}

ref_ptr<CVImageContext> Context(CDImage* image, double center, double width, double zoom, EVQuality quality,
                                 ref_ptr<NTest::CFakeLoader>* keep) {
    *keep = new NTest::CFakeLoader;
    (*keep)->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(center, width), WF_LINEAR, 1, 0, WT_USER, L"test");
    ref_ptr<CVImageContext> context(new CVImageContext(image, 0, keep->get()));
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, zoom));
    context->SetQuality(quality);
    return context;
}

TEST(DibComputer, RefusesFormatsItCannotShowWithTheirReason) {
    struct CCase {
        const char* name;
        EPhotoInterp pi;
        int samples, allocated, stored;
        bool isSigned;
        CSize size;
        int id; // 0: supported
    } const cases[] = {
        {"12 of 16 bits grey", PI_MONOCHROME2, 1, 16, 12, false, {4, 3}, 0},
        {"8 bits signed MONOCHROME1", PI_MONOCHROME1, 1, 8, 8, true, {2, 2}, 0},
        {"RGB", PI_RGB, 3, 8, 8, false, {3, 2}, 0},
        {"no pixels", PI_MONOCHROME2, 1, 16, 12, false, {0, 5}, 13620},
        // The object model leaves an image whose bits do not add up without
        // a description, and normalises signed RGB to unsigned.
        {"no bits", PI_MONOCHROME2, 1, 16, 0, false, {4, 4}, 13620},
        {"32-bit grey", PI_MONOCHROME2, 1, 32, 32, false, {4, 4}, 13620},
        {"signed RGB", PI_RGB, 3, 8, 8, true, {4, 4}, 0},
        {"CMYK", PI_CMYK, 4, 8, 8, false, {4, 4}, 11556},
        {"one row", PI_MONOCHROME2, 1, 16, 12, false, {40, 1}, 11558},
        {"one column", PI_MONOCHROME2, 1, 8, 8, false, {1, 40}, 11558},
        {"16-bit RGB", PI_RGB, 3, 16, 16, false, {4, 4}, 11560},
    };
    NTest::CTempDir dir;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Image(c.pi, c.samples, c.allocated, c.stored, c.isSigned, c.size);
        NTest::CLogCapture log(dir / (std::string(c.name) + ".txt"));
        EXPECT_EQ(CVDIBComputer::IsImageFormatSupported(image.get()), c.id == 0);
        for (int id : {13620, 11556, 11557, 11558, 11559, 11560, 11561, 11562})
            EXPECT_EQ(log.Logged(id).size(), id == c.id ? 1u : 0u) << id << ": " << log.Text();
        if (c.id == 0) continue;
        // Drawing is refused before a pixel is touched.
        ref_ptr<NTest::CFakeLoader> loader;
        auto context = Context(image.get(), 128, 256, 1, QUALITY_REPLICATION, &loader);
        NTest::CBufferSurface surface(eDisplayStaticGray, CSize(8, 8));
        try {
            surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, 8, 8));
            ADD_FAILURE() << "drawn";
        } catch (const CVDrawingException& e) {
            EXPECT_EQ(e.GetEntry(), LE_FORMAT_NOT_SUPPORTED);
        }
        EXPECT_EQ(surface.Pixel(0, 0), 0xABu);
    }
}

// Draws the image into the whole surface and answers the pixels row by row.
std::vector<std::uint32_t> Draw(CDImage* image, EVDisplayMode mode, CSize surfaceSize, double zoom,
                                EVQuality quality, double center, double width) {
    ref_ptr<NTest::CFakeLoader> loader;
    auto context = Context(image, center, width, zoom, quality, &loader);
    NTest::CBufferSurface surface(mode, surfaceSize);
    surface.SetImageContext(context.get());
    surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(CPoint(0, 0), surfaceSize));
    EXPECT_EQ(surface.m_locks, 0);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < surfaceSize.cy; ++y)
        for (int x = 0; x < surfaceSize.cx; ++x) pixels.push_back(surface.Pixel(x, y));
    return pixels;
}

TEST(DibComputer, ImageEdgesOnTheSurface) {
    // 512 columns on a surface one column wider sit half a pixel off the
    // grid, and still cover 512 columns: the last one stays black.
    std::vector<int> ramp;
    for (int i = 0; i < 512 * 2; ++i) ramp.push_back(100 + i % 512 % 100);
    auto wide = NTest::GreyImage(ramp, 12, false, PI_MONOCHROME2, nullptr, 512);
    const auto shifted = Draw(wide.get(), eDisplayStaticGray, CSize(513, 2), 1, QUALITY_REPLICATION, 2048, 4096);
    EXPECT_EQ(shifted[512], 0u);
    EXPECT_EQ(shifted[513 + 512], 0u);
    EXPECT_NE(shifted[511], 0u);
    EXPECT_NE(shifted[0], 0xABu);

    // A surface larger than the image shows black around it; the image keeps
    // its pixels, also on a colour surface (grey spread over R, G and B).
    auto small = NTest::GreyImage({0, 255, 255, 0, 255, 0, 0, 255}, 8, false, PI_MONOCHROME2, nullptr, 4);
    for (EVDisplayMode mode : {eDisplayStaticGray, eDisplayGray16, eDisplayColor}) {
        SCOPED_TRACE(mode);
        const auto around = Draw(small.get(), mode, CSize(8, 6), 1, QUALITY_REPLICATION, 127.5, 256);
        const std::uint32_t white = mode == eDisplayColor ? 0xFFFFFFu : mode == eDisplayGray16 ? 0xFFFFu : 0xFFu;
        int drawn = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const std::uint32_t v = around[static_cast<std::size_t>(y * 8 + x)];
                if (x >= 2 && x < 6 && y >= 2 && y < 4) {
                    // The window's half-level offset reaches the 16-bit LUT.
                    EXPECT_TRUE(v <= white / 256 || v >= white - white / 256) << x << "," << y << ": " << v;
                    drawn += v > white / 2;
                } else {
                    EXPECT_EQ(v, 0u) << x << "," << y;
                }
            }
        EXPECT_EQ(drawn, 4);
    }
}

// A whole window goes through a table of the pixel's width, eight 8-bit
// pixels at a time; strips a row high take the LUT pixel by pixel. Both
// must give the same picture, with a row width that leaves a remainder,
// also when the whole window is large enough to be drawn in bands of rows
// on threads of their own.
TEST(DibComputer, AWholeWindowEqualsItsStripsDrawnApart) {
    // 4500 pixels (more than the 12-bit LUT's entries), and 2.2 million, a
    // large monitor's (in one mode: the large window costs its time).
    for (const CSize size : {CSize(75, 60), CSize(1200, 1800)})
        for (bool isSigned : {false, true})
            for (EVDisplayMode mode : {eDisplayStaticGray, eDisplayGray16, eDisplayColor}) {
                if (size.cx > 100 && (isSigned || mode != eDisplayStaticGray)) continue;
                SCOPED_TRACE(testing::Message()
                             << size.cx << " x " << size.cy << ", signed " << isSigned << ", mode " << mode);
                std::vector<int> samples;
                std::uint32_t x = 7;
                for (int i = 0; i < size.cx * size.cy; ++i) {
                    x = x * 1664525u + 1013904223u;
                    samples.push_back(static_cast<int>(x >> 20) - (isSigned ? 2048 : 0));
                }
                auto image = NTest::GreyImage(samples, 12, isSigned, PI_MONOCHROME2, nullptr, size.cx);
                ref_ptr<NTest::CFakeLoader> loader;
                auto context = Context(image.get(), isSigned ? 100 : 2000, 1500, 1, QUALITY_REPLICATION, &loader);
                NTest::CBufferSurface whole(mode, size);
                EXPECT_EQ(NTest::PixelsDifferingFromRows(whole, context.get()), 0);
                int grades = 0;
                for (int y = 0; y < size.cy; ++y)
                    for (int c = 0; c < size.cx; ++c) grades += whole.Pixel(c, y) != whole.Pixel(0, 0);
                EXPECT_GT(grades, size.cx * size.cy / 2);
            }
}

// A palette surface whose grey levels map through a chosen palette.
class CMappedSurface : public NTest::CBufferSurface {
public:
    template <class Map>
    CMappedSurface(CSize size, const Map& map) : CBufferSurface(eDisplayPalette, size) {
        for (int i = 0; i < 256; ++i) LUTToPalette()[static_cast<std::size_t>(i)] = static_cast<BYTE>(map(i));
    }
};

// A whole straight window is computed rather than looked up. Over a frame
// that holds every stored value once, every pixel must still be the LUT's
// entry of its sample, for windows that clamp, invert, rescale and lie off
// either end, and the arithmetic must be taken where the test says so.
TEST(DibComputer, AStraightWindowDrawnWholeGivesTheLutsEntries) {
    enum ESurface { Grey8, Grey12, Grey16, Reversed, Scrambled };
    struct CCase {
        const char* name;
        int bits;
        bool isSigned;
        EPhotoInterp pi;
        double slope, intercept, centre, width;
        ESurface surface;
        int computed; // 1: the arithmetic stands in for the table, 0: it cannot, -1: either
    } const cases[] = {
        {"12-bit narrow", 12, false, PI_MONOCHROME2, 1, 0, 2000, 40, Grey8, 1},
        {"12-bit wide", 12, false, PI_MONOCHROME2, 1, 0, 2048, 10000, Grey8, 1},
        {"12-bit width 1", 12, false, PI_MONOCHROME2, 1, 0, 1500, 1, Grey8, 1},
        {"centre below the range", 12, false, PI_MONOCHROME2, 1, 0, -5000, 300, Grey8, 1},
        {"centre above the range", 12, false, PI_MONOCHROME2, 1, 0, 9000, 300, Grey8, 1},
        {"MONOCHROME1", 12, false, PI_MONOCHROME1, 1, 0, 1000, 1500, Grey8, 1},
        {"the CT benchmark's window", 12, false, PI_MONOCHROME2, 2, -1024, 2175, 6398, Grey8, 1},
        {"signed 12-bit rescaled", 12, true, PI_MONOCHROME2, 2, -1024, 40, 400, Grey8, 1},
        {"signed 12-bit MONOCHROME1", 12, true, PI_MONOCHROME1, 0.25, 7, -100, 333, Grey8, 1},
        {"signed 16-bit", 16, true, PI_MONOCHROME2, 1, 0, 0, 4000, Grey8, 1},
        // A ramp of 28,000 entries that meets whole levels exactly asks for
        // more precision than the 32-bit arithmetic has.
        {"16-bit MONOCHROME1 rescaled", 16, false, PI_MONOCHROME1, 0.5, -1000, 3000, 20000, Grey8, -1},
        {"16-bit whole range", 16, false, PI_MONOCHROME2, 1, 0, 32768, 65536, Grey8, 1},
        {"8-bit", 8, false, PI_MONOCHROME2, 1, 0, 100, 50, Grey8, 1},
        {"signed 8-bit MONOCHROME1", 8, true, PI_MONOCHROME1, 3, 10, 0, 200, Grey8, 1},
        {"12 bits on a 12-bit surface", 12, false, PI_MONOCHROME2, 1, 0, 1000, 3001, Grey12, 1},
        {"16 bits on a 16-bit surface", 16, true, PI_MONOCHROME1, 1, 0, 0, 50000, Grey16, -1},
        {"a reversed palette", 12, false, PI_MONOCHROME2, 1, 0, 2000, 1000, Reversed, 1},
        // (Another window: the cache tells LUTs apart by window, not palette.)
        {"a scrambled palette", 12, false, PI_MONOCHROME2, 1, 0, 2001, 1000, Scrambled, 0},
        // A rescale finer than a stored step leaves a 16-bit LUT as runs of
        // one level, which a palette maps like the entries.
        {"16 bits at a sixteenth a step", 16, false, PI_MONOCHROME2, 1.0 / 16, -1024, 8000, 40000, Grey8, 1},
        {"16 bits at a sixteenth a step, reversed", 16, false, PI_MONOCHROME1, 1.0 / 16, -1024, 12800, 48000, Reversed, 1},
        {"16 bits at a sixteenth a step, scrambled", 16, false, PI_MONOCHROME2, 1.0 / 16, -1024, 12801, 48000, Scrambled, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = 1 << c.bits, first = c.isSigned ? -count / 2 : 0;
        const int columns = c.bits == 16 ? 256 : c.bits == 12 ? 64 : 16;
        std::vector<int> samples;
        for (int i = 0; i < count; ++i) samples.push_back(first + (i * 2654435761u) % static_cast<unsigned>(count));
        auto image = NTest::GreyImage(samples, c.bits, c.isSigned, c.pi, nullptr, columns);
        image->InsertValue(NDcm::CTag(0x0028, 0x1053), CString::FromUtf8(std::to_string(c.slope)));
        image->InsertValue(NDcm::CTag(0x0028, 0x1052), CString::FromUtf8(std::to_string(c.intercept)));
        ref_ptr<NTest::CFakeLoader> loader;
        auto context = Context(image.get(), c.centre, c.width, 1, QUALITY_REPLICATION, &loader);
        const CSize size(columns, count / columns);
        std::unique_ptr<NTest::CBufferSurface> surface;
        if (c.surface == Reversed) surface = std::make_unique<CMappedSurface>(size, [](int i) { return 255 - i; });
        else if (c.surface == Scrambled) surface = std::make_unique<CMappedSurface>(size, [](int i) { return i * 7 % 256; });
        else surface = std::make_unique<NTest::CBufferSurface>(
                 c.surface == Grey8 ? eDisplayStaticGray : c.surface == Grey12 ? eDisplayGray12 : eDisplayGray16, size);
        surface->SetImageContext(context.get());
        surface->GetDIBComputer()->ComputeDIBX(context.get(), CRect(CPoint(0, 0), size));
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context.get(), surface.get());
        const auto ramp = CLinearRamp::Fit(lut->GetEntries(), static_cast<std::size_t>(count), first, lut->GetRise());
        if (c.computed >= 0) {
            EXPECT_EQ(ramp.has_value(), c.computed == 1);
        }
        const std::uint32_t pixelMask = c.surface == Grey12 || c.surface == Grey16 ? 0xFFFF : 0xFF;
        // The LUT's own ramp, however it was fitted, is the one of its entries.
        const CLinearRamp* own = lut->GetRamp();
        if (lut->GetRise() != 0) {
            EXPECT_EQ(own != nullptr, ramp.has_value());
        }
        int differ = 0, computedDiffer = 0, ownDiffer = 0;
        std::set<std::uint32_t> levels;
        for (int i = 0; i < count; ++i) {
            const std::int32_t entry = (*lut)[samples[static_cast<std::size_t>(i)]];
            const std::uint32_t pixel = surface->Pixel(i % columns, i / columns);
            differ += pixel != (static_cast<std::uint32_t>(entry) & pixelMask);
            if (ramp) computedDiffer += (*ramp)(samples[static_cast<std::size_t>(i)]) != entry;
            if (own) ownDiffer += (*own)(samples[static_cast<std::size_t>(i)]) != entry;
            levels.insert(pixel);
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(computedDiffer, 0);
        EXPECT_EQ(ownDiffer, 0);
        // Not one flat grey: the window's ramp is in the picture (a window
        // off the range shows one level, of the end it lies beyond).
        const bool offRange = c.centre < -count || c.centre > 2 * count;
        EXPECT_EQ(levels.size() > 1, !offRange) << levels.size();
    }
}

// Levelling by the mouse moves a window a little at a time, and each window
// gets the arithmetic that fits it: over a 16-bit frame that holds every
// stored value once, each of a run of windows as levelling makes them
// (narrow ones between whole values at slope 1, wide ones at slopes 2 and
// 1/16, turned over by MONOCHROME1 and signed, onto 8- and 16-bit pixels)
// draws every pixel as the LUT's entry of its sample.
TEST(DibComputer, EveryWindowOfALevellingDrawsTheLutsEntries) {
    struct CCase {
        const char* name;
        bool isSigned;
        EPhotoInterp pi;
        double slope;
        bool narrow; // a width of 80 whose centre moves by 0.08, else a wide window whose low end moves by 1
        EVDisplayMode mode;
    } const cases[] = {
        {"narrow at slope 1", false, PI_MONOCHROME2, 1, true, eDisplayStaticGray},
        {"narrow, signed, turned over", true, PI_MONOCHROME1, 1, true, eDisplayStaticGray},
        {"wide at slope 2", false, PI_MONOCHROME2, 2, false, eDisplayStaticGray},
        {"wide at slope 1/16", false, PI_MONOCHROME2, 1.0 / 16, false, eDisplayStaticGray},
        {"wide at slope 1/16, turned over", false, PI_MONOCHROME1, 1.0 / 16, false, eDisplayStaticGray},
        {"wide at slope 1/16, signed", true, PI_MONOCHROME2, 1.0 / 16, false, eDisplayStaticGray},
        {"wide at slope 1/16 onto 16-bit pixels", false, PI_MONOCHROME2, 1.0 / 16, false, eDisplayGray16},
        {"narrow onto 16-bit pixels, turned over", false, PI_MONOCHROME1, 1, true, eDisplayGray16},
    };
    constexpr int kSide = 256, kCount = kSide * kSide;
    constexpr double kIntercept = -1024;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = c.isSigned ? -kCount / 2 : 0;
        std::vector<int> samples;
        for (int i = 0; i < kCount; ++i) samples.push_back(first + static_cast<int>((i * 40503u) % kCount));
        auto image = NTest::GreyImage(samples, 16, c.isSigned, c.pi, nullptr, kSide);
        image->InsertValue(NDcm::CTag(0x0028, 0x1053), CString::FromUtf8(std::to_string(c.slope)));
        image->InsertValue(NDcm::CTag(0x0028, 0x1052), CString::FromUtf8(std::to_string(kIntercept)));
        ref_ptr<NTest::CFakeLoader> loader;
        auto context = Context(image.get(), 40, 80, 1, QUALITY_REPLICATION, &loader);
        NTest::CBufferSurface surface(c.mode, CSize(kSide, kSide));
        surface.SetImageContext(context.get());
        const std::uint32_t pixelMask = c.mode == eDisplayGray16 ? 0xFFFF : 0xFF;
        const double lowest = first * c.slope + kIntercept, top = (first + kCount - 1) * c.slope + kIntercept;
        int windows = 0, computed = 0, differ = 0;
        for (int step = 0; step < 1000; step += 13, ++windows) {
            CDMinMaxPrime bounds = CDMinMaxPrime::FromCW(40 + 0.08 * step, 80);
            if (!c.narrow) bounds = CDMinMaxPrime(lowest + step, lowest + (top - lowest) * 0.75);
            context->SetWindowLevel(CDWindowLevel(bounds, WF_LINEAR, 1, 0, WT_USER, L"W"));
            surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, kSide, kSide));
            const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context.get(), &surface);
            computed += lut->GetRamp() != nullptr;
            for (int i = 0; i < kCount; ++i) {
                const std::uint32_t entry = static_cast<std::uint32_t>((*lut)[samples[static_cast<std::size_t>(i)]]);
                differ += surface.Pixel(i % kSide, i / kSide) != (entry & pixelMask);
            }
        }
        EXPECT_EQ(differ, 0);
        // Most windows are drawn by their arithmetic.
        EXPECT_GT(computed, windows / 2);
    }
}

// A VOI LUT item of 16-bit entries over the stored values from first on.
ref_ptr<const CDLookupTable> VoiTable(int first, const std::vector<unsigned>& entries) {
    NDcm::CSet item;
    NDcm::CValue descriptor(NDcm::EVR_US);
    descriptor.Set(RG<int>{static_cast<int>(entries.size()), first, 16});
    item.InsertValueImpl(NDcm::CTag(0x0028, 0x3002), &descriptor);
    RG<unsigned int> data;
    for (unsigned e : entries) data.Add(e);
    item.InsertValue(NDcm::CTag(0x0028, 0x3006), data);
    return CDLookupTable::ReadFrom(item, false, false, false);
}

// A LUT keeps what whole windows derive from it, the table of pixels and
// the arithmetic, for its next draw. A draw after any change of what the LUT
// stands for (window, even by one value, width 1 or huge, polarity, window
// function, VOI LUT, presentation LUT, rescale slope or intercept, bits
// stored, signedness) shows the entries of a LUT built afresh, not one the
// cache kept, upright (the arithmetic where it fits) and mirrored (the
// table), as does the same window drawn again.
TEST(DibComputer, ADrawAfterAnyChangeShowsTheNewLutsEntries) {
    constexpr int kSide = 256; // as many pixels as 16 bits have values
    std::vector<int> noise;
    std::uint32_t x = 99;
    for (int i = 0; i < kSide * kSide; ++i) {
        x = x * 1664525u + 1013904223u;
        noise.push_back(static_cast<int>(x >> 16));
    }
    std::vector<int> twelve(noise), centred(noise);
    for (int& v : twelve) v >>= 4;
    for (int& v : centred) v -= 32768;
    auto unsigned16 = NTest::GreyImage(noise, 16, false, PI_MONOCHROME2, nullptr, kSide);
    auto unsigned12 = NTest::GreyImage(twelve, 12, false, PI_MONOCHROME2, nullptr, kSide);
    auto signed16 = NTest::GreyImage(centred, 16, true, PI_MONOCHROME2, nullptr, kSide);
    auto monochrome1 = NTest::GreyImage(noise, 16, false, PI_MONOCHROME1, nullptr, kSide);
    const auto linear = [](double c, double w) {
        return CDWindowLevel(CDMinMaxPrime::FromCW(c, w), WF_LINEAR, 1, 0, WT_USER, L"test");
    };
    // Two VOI LUTs over the same values, one the other turned over.
    std::vector<unsigned> up;
    for (unsigned i = 0; i < 4096; ++i) up.push_back(i * i / 256);
    const std::vector<unsigned> down(up.rbegin(), up.rend());
    const ref_ptr<const CDLookupTable> rising = VoiTable(10000, up), falling = VoiTable(10000, down);
    ASSERT_TRUE(rising && falling);
    struct CStep {
        const char* name;
        CDImage* image;
        std::vector<int>* samples;
        CDWindowLevel window;
        bool inverted;
        ref_ptr<const CDLookupTable> presentation;
        CDModalityLUT modality;
    } const steps[] = {
        {"a window", unsigned16.get(), &noise, linear(30000, 20000), false, nullptr, {}},
        {"the same window again", unsigned16.get(), &noise, linear(30000, 20000), false, nullptr, {}},
        {"a new window", unsigned16.get(), &noise, linear(20000, 50000), false, nullptr, {}},
        {"inverted", unsigned16.get(), &noise, linear(20000, 50000), true, nullptr, {}},
        {"a curved window", unsigned16.get(), &noise,
         CDWindowLevel(CDMinMaxPrime::FromCW(20000, 50000), WF_SIGMOID1, 6, 0, WT_USER, L"test"), false, nullptr, {}},
        {"a presentation LUT", unsigned16.get(), &noise, linear(20000, 50000), false,
         NTest::PresentationTable({4095, 3000, 1000, 0}), {}},
        {"rescaled", unsigned16.get(), &noise, linear(20000, 50000), false, nullptr, CDModalityLUT(-1024, 2)},
        {"another intercept", unsigned16.get(), &noise, linear(20000, 50000), false, nullptr, CDModalityLUT(-1000, 2)},
        {"another slope", unsigned16.get(), &noise, linear(20000, 50000), false, nullptr, CDModalityLUT(-1000, 2.5)},
        {"12 bits stored", unsigned12.get(), &twelve, linear(20000, 50000), false, nullptr, {}},
        {"signed", signed16.get(), &centred, linear(20000, 50000), false, nullptr, {}},
        {"MONOCHROME1", monochrome1.get(), &noise, linear(20000, 50000), false, nullptr, {}},
        {"a window one value wider", monochrome1.get(), &noise, linear(20000, 50001), false, nullptr, {}},
        {"a window moved by half a value", monochrome1.get(), &noise, linear(20000.5, 50001), false, nullptr, {}},
        {"a window 1 wide", unsigned16.get(), &noise, linear(30000.5, 1), false, nullptr, {}},
        {"a narrow window between whole values", unsigned16.get(), &noise, linear(30000.3, 61.7), false, nullptr, {}},
        {"a huge window", unsigned16.get(), &noise, linear(30000, 1e7), false, nullptr, {}},
        {"a VOI LUT", unsigned16.get(), &noise, CDWindowLevel(rising.get()), false, nullptr, {}},
        {"another VOI LUT", unsigned16.get(), &noise, CDWindowLevel(falling.get()), false, nullptr, {}},
    };
    NTest::CBufferSurface surface(eDisplayStaticGray, CSize(kSide, kSide));
    std::vector<std::uint8_t> before, mirroredBefore;
    for (const CStep& step : steps)
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << step.name << (mirrored ? ", mirrored" : ""));
            ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
            loader->m_window = step.window;
            loader->m_inverted = step.inverted;
            loader->m_presentation = step.presentation;
            loader->m_modality = step.modality;
            loader->m_orient = CVOrient(0, mirrored);
            ref_ptr<CVImageContext> context(new CVImageContext(step.image, 0, loader.get()));
            context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
            surface.SetImageContext(context.get());
            surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, kSide, kSide));
            // Built afresh, past the cache: a LUT the cache kept for an
            // earlier step would show that step's picture.
            const ref_ptr<const CVLUT> lut = CVLUT::Make(context.get(), &surface, {});
            int differ = 0;
            std::set<std::uint32_t> levels;
            std::vector<std::uint8_t> picture;
            for (int py = 0; py < kSide; ++py)
                for (int px = 0; px < kSide; ++px) {
                    const int sample = (*step.samples)[static_cast<std::size_t>(py * kSide + (mirrored ? kSide - 1 - px : px))];
                    differ += surface.Pixel(px, py) != (static_cast<std::uint32_t>((*lut)[sample]) & 0xFF);
                    levels.insert(surface.Pixel(px, py));
                    picture.push_back(static_cast<std::uint8_t>(surface.Pixel(px, py)));
                }
            EXPECT_EQ(differ, 0);
            // (A huge window shows a single grey.)
            EXPECT_GT(levels.size(), std::strcmp(step.name, "a huge window") == 0 ? 0u : 1u);
            // Each step but the repeat changes the picture, so that a LUT
            // kept for the step before would be seen.
            if (&step != &steps[1]) {
                EXPECT_NE(picture, (mirrored ? mirroredBefore : before));
            }
            (mirrored ? mirroredBefore : before) = std::move(picture);
            surface.SetImageContext(nullptr);
        }
}

TEST(DibComputer, InterpolatesTheWholeSixteenBitRange) {
    // 256 x 256 x 65535 does not fit an int: the brightest samples must
    // stay brightest between them, and a step must mix in between. Enlarged
    // 4 times, the centres of the first two rows lie above the first
    // sample's and those of the last two below the second's; the four
    // between mix.
    auto image = NTest::GreyImage({65535, 65535, 65535, 65535, 0, 0, 0, 0}, 16, false, PI_MONOCHROME2, nullptr, 4);
    const auto pixels = Draw(image.get(), eDisplayStaticGray, CSize(16, 8), 4, QUALITY_INTERPOLATION, 32768, 65536);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const std::uint32_t v = pixels[static_cast<std::size_t>(y * 16 + x)];
            if (y <= 1) EXPECT_EQ(v, 255u);
            else if (y >= 6) EXPECT_EQ(v, 0u);
            else EXPECT_TRUE(v > 0 && v < 255) << v;
        }
}

TEST(DibComputer, InterpolationThroughTheTurnedTableEqualsThePerPixelLookUp) {
    // A surface of at least as many pixels as the LUT has entries goes
    // through the turned table, a smaller one looks each pixel up: the same
    // samples stored in 12 bits (4096 entries) and in 16 (65536) give a
    // 250 x 250 surface one way and the other, and must give the same
    // picture, enlarged or reduced, turned and mirrored (a row then walks
    // the image's columns, or backwards).
    std::vector<int> noise;
    std::uint32_t x = 88;
    for (int i = 0; i < 40 * 30; ++i) {
        x = x * 1664525u + 1013904223u;
        noise.push_back(static_cast<int>(x >> 20)); // 12 bits
    }
    auto twelve = NTest::GreyImage(noise, 12, false, PI_MONOCHROME2, nullptr, 40);
    auto sixteen = NTest::GreyImage(noise, 16, false, PI_MONOCHROME2, nullptr, 40);
    struct CCase {
        const char* name;
        double zoom;
        void (CVImageContext::*turn)();
    } const cases[] = {{"enlarged", 5.3, nullptr},
                       {"reduced", 0.61, nullptr},
                       {"turned right", 5.3, &CVImageContext::Rotate_90_Right},
                       {"mirrored", 2.5, &CVImageContext::FlipHorizontal},
                       {"upside down", 2.5, &CVImageContext::FlipVertical}};
    const CSize size(250, 250);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> pictures[2];
        for (int k = 0; k < 2; ++k) {
            ref_ptr<NTest::CFakeLoader> loader;
            auto context = Context((k ? sixteen : twelve).get(), 1800, 3000, c.zoom, QUALITY_INTERPOLATION, &loader);
            if (c.turn) (context.get()->*c.turn)();
            NTest::CBufferSurface surface(eDisplayStaticGray, size);
            surface.SetImageContext(context.get());
            surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(CPoint(0, 0), size));
            for (int py = 0; py < size.cy; ++py)
                for (int px = 0; px < size.cx; ++px) pictures[k].push_back(surface.Pixel(px, py));
        }
        int differ = 0;
        for (std::size_t i = 0; i < pictures[0].size(); ++i) differ += pictures[0][i] != pictures[1][i];
        EXPECT_EQ(differ, 0);
        EXPECT_GT(std::set<std::uint32_t>(pictures[0].begin(), pictures[0].end()).size(), 10u)
            << "the noise is in the picture";
    }
}

TEST(DibComputer, AnEnlargementDrawnWholeEqualsItsRowsLookedUpOneByOne) {
    // A whole window of at least as many pixels as the LUT has entries mixes
    // each source line across once and then two lines down, in vectors; one
    // row at a time mixes every pixel of its own. Both must give the same
    // picture over samples that span the whole stored range (products
    // beyond 32 bits), through a straight window (which may be computed)
    // and a curved one (looked up), on every pixel width, mirrored upside
    // down (the lines met in reverse) and turned (lines along the columns).
    // Zoom 2 puts every row's start on the grid, as the whole window's. The
    // whole window is large enough to be drawn in bands of rows on threads
    // of their own, each band mixing its first lines anew.
    const CSize image(256, 256), size(512, 512);
    struct CCase {
        const char* name;
        int bits;
        bool isSigned;
        bool curved;
        void (CVImageContext::*turn)();
    } const cases[] = {{"16 bits", 16, false, false, nullptr},
                       {"16 bits signed, curved", 16, true, true, nullptr},
                       {"16 bits signed, upside down", 16, true, false, &CVImageContext::FlipVertical},
                       {"16 bits, turned, curved", 16, false, true, &CVImageContext::Rotate_90_Right},
                       {"12 bits signed", 12, true, false, nullptr},
                       {"8 bits signed, mirrored", 8, true, false, &CVImageContext::FlipHorizontal}};
    for (const CCase& c : cases)
        for (EVDisplayMode mode : {eDisplayStaticGray, eDisplayGray16, eDisplayColor}) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            const int count = 1 << c.bits, first = c.isSigned ? -count / 2 : 0;
            std::vector<int> samples;
            std::uint32_t x = 5;
            for (int i = 0; i < image.cx * image.cy; ++i) {
                x = x * 1664525u + 1013904223u;
                // Every fourth sample at an end of the range, the others anywhere.
                const int v = static_cast<int>(x >> (32 - c.bits));
                samples.push_back(first + (i % 4 == 0 ? (x >> 31 ? count - 1 : 0) : v));
            }
            auto grey = NTest::GreyImage(samples, c.bits, c.isSigned, PI_MONOCHROME2, nullptr, image.cx);
            ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
            loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(first + count / 2.0, count),
                                             c.curved ? WF_SIGMOID1 : WF_LINEAR, c.curved ? 6 : 1, 0, WT_USER, L"test");
            ref_ptr<CVImageContext> context(new CVImageContext(grey.get(), 0, loader.get()));
            context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 2));
            context->SetQuality(QUALITY_INTERPOLATION);
            if (c.turn) (context.get()->*c.turn)();
            NTest::CBufferSurface whole(mode, size), rows(mode, size);
            whole.SetImageContext(context.get());
            whole.GetDIBComputer()->ComputeDIBX(context.get(), CRect(CPoint(0, 0), size));
            rows.SetImageContext(context.get());
            for (int y = 0; y < size.cy; ++y) rows.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, y, size.cx, y + 1));
            int differ = 0;
            std::set<std::uint32_t> levels;
            for (int y = 0; y < size.cy; ++y)
                for (int px = 0; px < size.cx; ++px) {
                    differ += whole.Pixel(px, y) != rows.Pixel(px, y);
                    levels.insert(whole.Pixel(px, y));
                }
            EXPECT_EQ(differ, 0);
            EXPECT_GT(levels.size(), 50u) << "the samples are in the picture";
        }
}

TEST(DibComputer, FramesThatCannotBeHadAreReportedNotDrawn) {
    // A filter has no decoding levels: level 1 is null, and an algorithm
    // asked for it reports the decoding failure with the surface unlocked.
    auto image = NTest::GreyImage({1, 2, 3, 4, 5, 6}, 12, false, PI_MONOCHROME2, nullptr, 3);
    ref_ptr<NTest::CFakeLoader> loader;
    auto context = Context(image.get(), 2048, 4096, 1, QUALITY_REPLICATION, &loader);
    context->SetFilter(CVFilterFactory::Instance()->CreateFilter(L"MEDIAN", L"median"));
    ASSERT_TRUE(context->GetFilter());
    NTest::CBufferSurface surface(eDisplayStaticGray, CSize(3, 2));
    surface.SetImageContext(context.get());
    EXPECT_TRUE(surface.GetFilteredPixelData(0));
    EXPECT_FALSE(surface.GetFilteredPixelData(1));
    IAlgorithm::CParams params(false, 1);
    params.Init(CRect(0, 0, 3, 2), CSize(3, 2), surface.GetTransform());
    params.ComputeTemplates(true);
    const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context.get(), &surface);
    try {
        IAlgorithm::GetInstance(image->GetNormalizedMetaPixelData(), eDisplayStaticGray)
            ->ComputeImageRect(&surface, lut.get(), params);
        ADD_FAILURE() << "drawn";
    } catch (const CVDrawingException& e) {
        EXPECT_EQ(e.GetEntry(), LE_DECOMPRESSION_FAILED);
    }
    EXPECT_EQ(surface.m_locks, 0);

    // Minimum and maximum of a frame; (0, -1) for one that is not there.
    const IAlgorithm* grey = IAlgorithm::GetInstance(image->GetNormalizedMetaPixelData(), eDisplayStaticGray);
    EXPECT_EQ(grey->ComputeMinMax(image.get(), 0), std::make_pair(1, 6));
    EXPECT_EQ(grey->ComputeMinMax(image.get(), 1), std::make_pair(0, -1));
    auto negative = NTest::GreyImage({-2048, 5, 2047, -7}, 12, true, PI_MONOCHROME2, nullptr, 2);
    EXPECT_EQ(IAlgorithm::GetInstance(negative->GetNormalizedMetaPixelData(), eDisplayColor)
                  ->ComputeMinMax(negative.get(), 0),
              std::make_pair(-2048, 2047));
}

TEST(Algorithm, MinimumAndMaximumSkipPaddingInVectorsAndInTheTail) {
    // 100 samples: whole vectors of any lane count, and a tail after them.
    // The extremes lie at the start, inside or in the tail; padding takes
    // the place of an extreme, which the next one then stands for.
    struct CCase {
        const char* name;
        int bits;
        bool isSigned;
        int low, high;  // where the smallest and largest sample lie
        int padding;    // -1: none; else the index of the sample that is padding
    } const cases[] = {
        {"16 bits, extremes in the tail", 16, false, 99, 98, -1},
        {"16 bits, the largest is padding", 16, false, 0, 40, 40},
        {"16 bits signed, the smallest is padding", 16, true, 97, 5, 97},
        {"12 bits signed, extremes in vectors", 12, true, 17, 3, -1},
        {"8 bits, the largest is padding in the tail", 8, false, 1, 99, 99},
        {"8 bits signed", 8, true, 64, 31, 2},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = 1 << c.bits, first = c.isSigned ? -count / 2 : 0;
        std::vector<int> samples;
        std::uint32_t x = 3;
        for (int i = 0; i < 100; ++i) {
            x = x * 1664525u + 1013904223u;
            samples.push_back(first + 1 + static_cast<int>((x >> 8) % static_cast<std::uint32_t>(count - 2)));
        }
        samples[static_cast<std::size_t>(c.low)] = first;
        samples[static_cast<std::size_t>(c.high)] = first + count - 1;
        auto image = NTest::GreyImage(samples, c.bits, c.isSigned, PI_MONOCHROME2, nullptr, 10);
        std::pair<int, int> expected{INT_MAX, INT_MIN};
        if (c.padding >= 0) {
            const int pad = samples[static_cast<std::size_t>(c.padding)];
            image->InsertValue(NDcm::CTag(0x0028, 0x0120), pad & (count - 1));
            for (int& v : samples)
                if (v == pad) v = samples[0] == pad ? samples[1] : samples[0];
        }
        for (int v : samples) expected = {std::min(expected.first, v), std::max(expected.second, v)};
        const IAlgorithm* grey = IAlgorithm::GetInstance(image->GetNormalizedMetaPixelData(), eDisplayStaticGray);
        EXPECT_EQ(grey->ComputeMinMax(image.get(), 0), expected);
    }

    // Padding only: nothing counts. Fewer bytes than described: no frame.
    auto allPadding = NTest::GreyImage(std::vector<int>(100, 9), 12, false, PI_MONOCHROME2, nullptr, 10);
    allPadding->InsertValue(NDcm::CTag(0x0028, 0x0120), 9);
    const IAlgorithm* grey = IAlgorithm::GetInstance(allPadding->GetNormalizedMetaPixelData(), eDisplayStaticGray);
    const std::pair<int, int> none = grey->ComputeMinMax(allPadding.get(), 0);
    EXPECT_GT(none.first, none.second);
    CCodecMetaData meta = allPadding->GetNormalizedMetaPixelData();
    const CDPixelData shorter(meta, CFileStore::CreateMemory(199), CPixelPadding(), CDPixelData::CreateIdentityCodec());
    EXPECT_EQ(grey->ComputeMinMax(shorter), std::make_pair(0, -1));
}

TEST(CopyBitmap, RowsHeaderAndColourTable) {
    NTest::CBufferSurface colour(eDisplayColor, CSize(101, 3));
    colour.FillSolidRect(CRect(0, 0, 101, 3), 0);
    auto* px = static_cast<BYTE*>(colour.GetData());
    px[0] = 1, px[1] = 2, px[2] = 3, px[3] = 4;               // top-left: B, G, R, X
    px[2 * colour.GetStride()] = 9;                            // bottom-left blue
    colour.ReleaseData(px);

    CVCopyBitmap packed(&colour, false);
    EXPECT_EQ(packed.GetBitCount(), 24);
    EXPECT_EQ(packed.GetPixelDataLength(), 303 * 3);
    std::vector<BYTE> rows(static_cast<std::size_t>(packed.GetPixelDataLength()));
    ASSERT_TRUE(packed.WritePixelData(rows.data(), true));
    EXPECT_EQ((std::vector<BYTE>{rows[0], rows[1], rows[2], rows[3]}), (std::vector<BYTE>{3, 2, 1, 0}));
    EXPECT_EQ(rows[606 + 2], 9);
    packed.SetReverseScanLines(true);
    ASSERT_TRUE(packed.WritePixelData(rows.data(), false));
    EXPECT_EQ(rows[0], 9);
    EXPECT_EQ((std::vector<BYTE>{rows[606], rows[607], rows[608]}), (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(colour.m_locks, 0);

    CVCopyBitmap aligned(&colour, true);
    EXPECT_EQ(aligned.GetSizeDIB(), CSize(101, 3));
    EXPECT_EQ(aligned.GetBitCount(), 32);
    EXPECT_EQ(aligned.GetHeaderSize(), 40);

    // 8 bits: the width grows to whole 4-byte rows, the colour table follows
    // the header, and the rows run top-down unless reversed.
    NTest::CBufferSurface grey(eDisplayStaticGray, CSize(101, 2));
    CVCopyBitmap dib(&grey, true);
    EXPECT_EQ(dib.GetSizeDIB(), CSize(104, 2));
    EXPECT_EQ(dib.GetDibLength(), 1064 + 208);
    std::vector<BYTE> file(static_cast<std::size_t>(dib.GetDibLength()));
    ASSERT_TRUE(dib.WriteDib(file.data()));
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                         static_cast<std::uint32_t>(file[at + 3]) << 24);
    };
    EXPECT_EQ(le32(0), 40);
    EXPECT_EQ(le32(4), 104);
    EXPECT_EQ(le32(8), -2);
    EXPECT_EQ(file[14], 8);
    EXPECT_EQ(le32(20), 208);
    EXPECT_EQ(le32(32), 256);
    EXPECT_EQ((std::vector<BYTE>{file[40 + 4 * 200], file[41 + 4 * 200], file[42 + 4 * 200], file[43 + 4 * 200]}),
              (std::vector<BYTE>{200, 200, 200, 0}));
    EXPECT_EQ(file[1064], 0xAB);
    EXPECT_EQ(file[1064 + 101], 0); // widened columns are not the surface's
}

TEST(DibComputer, EnlargedColourTakesTheFastPathWithTheSamePicture) {
    // A colour image whose neighbours differ a lot, enlarged 3 times (also
    // mirrored) and shrunk: the fast path draws only enlargements, and draws
    // them as the per-channel algorithm does, within rounding.
    auto image = Image(PI_RGB, 3, 8, 8, false, CSize(5, 4));
    {
        const CFileStore store = image->GetFrame(0).ReadEncodedData();
        ASSERT_GE(store.GetLength(), 60u);
        for (UINT i = 0; i < 60; ++i) store.GetData()[i] = static_cast<BYTE>((i * 97 + 13) % 256);
        image->SetEncodedPixelData(store, 0);
    }
    struct CCase {
        double zoom;
        bool mirror;
        bool fast;
    } const cases[] = {{3, false, true}, {3, true, true}, {0.5, false, false}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << (c.mirror ? " mirrored" : ""));
        ref_ptr<NTest::CFakeLoader> loader;
        auto context = Context(image.get(), 127.5, 256, c.zoom, QUALITY_INTERPOLATION, &loader);
        context->SetOrient(CVOrient(0, c.mirror));
        const CSize size(15, 12);
        NTest::CBufferSurface fast(eDisplayColor, size), plain(eDisplayColor, size);
        plain.SetImageContext(context.get());
        IAlgorithm::CParams params(false, 0);
        params.Init(CRect(CPoint(0, 0), size), image->GetNormalizedMetaPixelData().m_size, plain.GetTransform());
        params.ComputeTemplates(false);
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context.get(), &plain);
        IAlgorithm::GetInstance(image->GetNormalizedMetaPixelData(), eDisplayColor)
            ->ComputeImageRect(&plain, lut.get(), params);
        fast.SetImageContext(context.get());
        CFileStore buffer;
        EXPECT_EQ(NVFastColour::TryInterpolated(&fast, lut.get(), params, &buffer), c.fast);
        EXPECT_EQ(fast.m_locks, 0);
        if (!c.fast) {
            EXPECT_EQ(fast.Pixel(7, 6), 0xABABABABu); // untouched
            continue;
        }
        int worst = 0;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int((fast.Pixel(x, y) >> (8 * k)) & 0xFF) -
                                                     int((plain.Pixel(x, y) >> (8 * k)) & 0xFF)));
        EXPECT_LE(worst, 2);
        std::set<std::uint32_t> colours;
        for (int x = 0; x < size.cx; ++x) colours.insert(fast.Pixel(x, 5) & 0xFFFFFF);
        EXPECT_GT(colours.size(), 8u) << "the picture has neighbours that differ";
        // Drawn by the DIB computer, the picture is the fast path's.
        NTest::CBufferSurface viaComputer(eDisplayColor, size);
        viaComputer.SetImageContext(context.get());
        viaComputer.GetDIBComputer()->ComputeDIBX(context.get(), CRect(CPoint(0, 0), size));
        EXPECT_EQ(viaComputer.Bytes(), fast.Bytes());
    }
}

} // namespace display_test
