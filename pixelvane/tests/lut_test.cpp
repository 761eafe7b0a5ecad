// The display LUT: each stage on small images whose every entry the test can
// name, the cache's sharing and eviction, and memory that stays flat while a
// user levels through thousands of windows.
#include "modelcore/lookuptable.h"
#include "modelcore/palettecolorlut.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/lut.h"
#include "tagstream/value.h"

#include "doubles.h"
#include "pixeltest.h"
#include "testsupport/resident.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using NTest::CFakeLoader;
using NTest::CFakeSurface;

struct CLutCase {
    ref_ptr<CFakeLoader> loader{new CFakeLoader};
    std::unique_ptr<CDImage> image;
    ref_ptr<CVImageContext> context;

    CLutCase(int bits, bool isSigned, EPhotoInterp pi, const CDWindowLevel& window, bool inverted = false) {
        image = NTest::GreyImage({0}, bits, isSigned, pi);
        loader->m_window = window;
        loader->m_inverted = inverted;
        context = new CVImageContext(image.get(), 0, loader.get());
    }
};

// Restores the default maximum whatever a test set.
class Lut : public ::testing::Test {
protected:
    void TearDown() override {
        CVLUT::SetPreferredMaximumOfLUTs(4);
        (new CVMsgSystemPaletteChanged)->Send();
    }
};

TEST_F(Lut, StagesOnEveryEntry) {
    CFakeSurface grey;
    const CDWindowLevel w0to256(CDMinMaxPrime(0, 256), WT_USER, L"W");
    {
        CLutCase c(8, false, PI_MONOCHROME2, w0to256);
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(c.context.get(), &grey);
        ASSERT_EQ(lut->GetEntryCount(), 256);
        for (int v = 0; v < 256; ++v) ASSERT_EQ((*lut)[v], v) << v;
    }
    {
        // Narrower window: values beyond it saturate.
        CLutCase c(8, false, PI_MONOCHROME2, CDWindowLevel(CDMinMaxPrime(100, 151), WT_USER, L"W"));
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(c.context.get(), &grey);
        EXPECT_EQ((*lut)[0], 0);
        EXPECT_EQ((*lut)[100], 0);
        EXPECT_EQ((*lut)[150], 255);
        EXPECT_EQ((*lut)[255], 255);
    }
    // MONOCHROME1 inverts; inverting it as well gives the ramp again.
    for (bool inverted : {false, true}) {
        CLutCase c(8, false, PI_MONOCHROME1, w0to256, inverted);
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(c.context.get(), &grey);
        EXPECT_EQ((*lut)[0], inverted ? 0 : 255);
        EXPECT_EQ((*lut)[255], inverted ? 255 : 0);
    }
    {
        // Max prime - 1 = min: a threshold.
        CLutCase c(8, false, PI_MONOCHROME2, CDWindowLevel(CDMinMaxPrime(100, 101), WT_USER, L"W"));
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(c.context.get(), &grey);
        EXPECT_EQ((*lut)[100], 0);
        EXPECT_EQ((*lut)[101], 255);
    }
    {
        // Signed 12 bits: entry 0 is -2048.
        CLutCase c(12, true, PI_MONOCHROME2, CDWindowLevel(CDMinMaxPrime(-2048, 2048), WT_USER, L"W"));
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(c.context.get(), &grey);
        EXPECT_EQ(lut->GetEntryCount(), 4096);
        EXPECT_EQ(lut->GetFirstValue(), -2048);
        EXPECT_EQ((*lut)[-2048], 0);
        EXPECT_EQ((*lut)[2047], 255);
        // On a 12-bit surface the full grey range.
        CFakeSurface deep(eDisplayGray12);
        EXPECT_EQ((*CVLUT::ClaimLUT(c.context.get(), &deep))[2047], 4095);
        // A true-colour surface repeats the grey in each channel; a palette
        // surface takes its palette's index.
        CFakeSurface colour(eDisplayColor), palette(eDisplayPalette);
        palette.ReversePalette();
        EXPECT_EQ((*CVLUT::ClaimLUT(c.context.get(), &colour))[2047], 0xFFFFFF);
        EXPECT_EQ((*CVLUT::ClaimLUT(c.context.get(), &palette))[2047], 0);
    }
    {
        // LINEAR_EXACT spans the whole width, not width - 1 as LINEAR does: a
        // narrow window shows the difference on every step.
        const CDWindowLevel exact(CDMinMaxPrime::FromCW(40, 10), WF_LINEAR_EXACT, 0, 0, WT_DICOM, L"");
        CLutCase c(8, false, PI_MONOCHROME2, exact);
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(c.context.get(), &grey);
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ((*lut)[v], static_cast<int>(std::floor(exact.MapValue(v, 0, 255)))) << v;
        EXPECT_EQ((*lut)[36], 25);
        EXPECT_EQ((*lut)[45], 255);
    }
}

// A straight window over 16 stored bits is the exact level of every entry,
// floor((v slope + intercept - min) n / (max prime - 1 - min)) within 0..n:
// the ramp runs in modality values from min to max prime - 1 whatever the
// slope (the standard's (x - (c - 1/2)) / (w - 1) + 1/2), also where most
// entries lie on its flat ends (found apart from the ramp), off either end,
// turned over, under a falling rescale and under one finer than a stored
// step. The windows and rescales are whole sixteenths, so that the level is
// worked out here in integers.
TEST_F(Lut, AStraightSixteenBitWindowIsTheExactLevelOfEveryEntry) {
    struct CCase {
        const char* name;
        bool isSigned;
        double slope, intercept, min, maxPrime;
        bool inverted;
        EVDisplayMode mode;
    } const cases[] = {
        {"narrow", false, 1, -1024, 40 - 40, 40 + 40, false, eDisplayStaticGray},
        {"narrow between whole values", false, 1, -1024, 0.375, 80.625, false, eDisplayStaticGray},
        {"narrow, signed, turned over", true, 1, 0, -100.25, -20.5, true, eDisplayStaticGray},
        {"1 wide", false, 1, 0, 30000.5, 30002.5, false, eDisplayStaticGray},
        {"at slope 2", false, 2, -1024, 1000.125, 1400.875, false, eDisplayStaticGray},
        {"at slope one half", true, 0.5, 3, -10.25, 90.75, false, eDisplayStaticGray},
        {"a falling rescale", false, -1, 1000, -200.5, 600.25, false, eDisplayStaticGray},
        {"at slope one sixteenth", false, 1.0 / 16, -1024, -1000.375, 2303.9375, false, eDisplayStaticGray},
        {"at slope one sixteenth, signed, onto 16-bit pixels", true, 1.0 / 16, 0, -1500.5, 1800.0625, false,
         eDisplayGray16},
        {"wide", false, 2, -1024, -1024, 97000, false, eDisplayStaticGray},
        {"the lower end only", false, 1, 0, 65000.5, 70000, false, eDisplayStaticGray},
        {"the upper end only", true, 1, 0, -40000, -32000.25, false, eDisplayStaticGray},
        {"beyond the range", false, 1, 0, 70000, 70100, false, eDisplayStaticGray},
        {"onto 16-bit pixels", false, 1, 0, 2000.5, 2300.125, true, eDisplayGray16},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = NTest::GreyImage({0}, 16, c.isSigned, PI_MONOCHROME2);
        ref_ptr<CFakeLoader> loader(new CFakeLoader);
        loader->m_window = CDWindowLevel(CDMinMaxPrime(c.min, c.maxPrime), WT_USER, L"W");
        loader->m_inverted = c.inverted;
        loader->m_modality = CDModalityLUT(c.intercept, c.slope);
        ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
        CFakeSurface surface(c.mode);
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context.get(), &surface);
        ASSERT_EQ(lut->GetEntryCount(), 65536);
        const std::int64_t n = c.mode == eDisplayGray16 ? 65535 : 255;
        // In sixteenths: level = floor(16 (v slope + intercept - min) n / 16 span).
        const auto sixteenths = [](double v) { return static_cast<std::int64_t>(std::llround(v * 16)); };
        const std::int64_t q = sixteenths(c.maxPrime - 1 - c.min);
        ASSERT_GT(q, 0);
        int differ = 0;
        for (int v = lut->GetFirstValue(); v < lut->GetFirstValue() + 65536; ++v) {
            const std::int64_t p = (sixteenths(c.slope) * v + sixteenths(c.intercept) - sixteenths(c.min)) * n;
            const std::int64_t floor = p >= 0 ? p / q : -((-p + q - 1) / q);
            const std::int64_t level = std::clamp<std::int64_t>(floor, 0, n);
            differ += (*lut)[v] != (c.inverted ? n - level : level);
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(Lut, PresentationTableAndPaletteStages) {
    // The window picks one of the table's four entries; the table's 12-bit
    // outputs are spread over the surface's 8 bits.
    CLutCase c(8, false, PI_MONOCHROME2, CDWindowLevel(CDMinMaxPrime(0, 256), WT_USER, L"W"));
    c.loader->m_presentation = NTest::PresentationTable({0, 4095, 0, 4095});
    ASSERT_TRUE(c.loader->m_presentation);
    c.context->SetContextLoader(c.loader.get());
    CFakeSurface grey, colour(eDisplayColor);
    const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(c.context.get(), &grey);
    EXPECT_EQ((*lut)[0], 0);
    EXPECT_EQ((*lut)[100], 255);
    EXPECT_EQ((*lut)[200], 0);
    EXPECT_EQ((*lut)[255], 255);

    // A palette window: red rises, blue falls; RGB on a colour surface, the
    // luminance on a grey one. Without its palette: linear (and logged).
    RG<RGB_VAL> colours;
    for (int i = 0; i < 256; ++i) colours.Add(RGB_VAL{static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i)});
    ref_ptr<const CDPaletteColorLUT> palette(new CDPaletteColorLUT(CGUID(CString()), L"ramp", true, colours));
    CLutCase p(8, false, PI_MONOCHROME2, CDWindowLevel(CDMinMaxPrime(0, 256), palette.get()));
    EXPECT_TRUE(p.context->IsColorImage());
    const ref_ptr<const CVLUT> rgb = CVLUT::ClaimLUT(p.context.get(), &colour);
    EXPECT_EQ((*rgb)[0], 0x0000FF);
    EXPECT_EQ((*rgb)[255], 0xFF0000);
    EXPECT_EQ((*CVLUT::ClaimLUT(p.context.get(), &grey))[0], (117 * 255) >> 10);
}

TEST_F(Lut, CacheSharesAndEvictsTheLeastRecentlyUsed) {
    CFakeSurface a, b, windowed(eDisplayStaticGray, reinterpret_cast<CWnd*>(&a));
    const CDWindowLevel w(CDMinMaxPrime(0, 256), WT_USER, L"W");
    CLutCase one(8, false, PI_MONOCHROME2, w), two(8, false, PI_MONOCHROME2, w);
    const ref_ptr<const CVLUT> shared = CVLUT::ClaimLUT(one.context.get(), &a);
    EXPECT_EQ(CVLUT::ClaimLUT(two.context.get(), &b), shared) << "same window, mode and window presence";
    EXPECT_NE(CVLUT::ClaimLUT(two.context.get(), &windowed), shared);
    (new CVMsgSystemPaletteChanged)->Send();
    EXPECT_EQ(CVLUT::GetCachedCount(), 0u);
    EXPECT_NE(CVLUT::ClaimLUT(one.context.get(), &a), shared) << "built anew after a palette change";
    EXPECT_EQ((*shared)[255], 255) << "a holder's LUT stays valid";

    // Five LUTs with a maximum of 4: the first leaves the cache.
    (new CVMsgSystemPaletteChanged)->Send();
    ref_ptr<const CVLUT> first;
    for (int i = 0; i < 5; ++i) {
        one.context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(i, 256), WT_USER, L"W"));
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(one.context.get(), &a);
        if (i == 0) first = lut;
        if (i == 1) CVLUT::ClaimLUT(one.context.get(), &a); // a hit keeps it in front
    }
    EXPECT_EQ(CVLUT::GetCachedCount(), 4u);
    EXPECT_EQ(first->GetRefCount(), 1) << "only the test holds the first";

    // A maximum lowered below the count, and a maximum of 0, still bound the cache.
    const struct {
        unsigned maximum, kept;
    } bounds[] = {{2, 2}, {0, 1}, {1, 1}};
    for (const auto& bound : bounds) {
        CVLUT::SetPreferredMaximumOfLUTs(bound.maximum);
        for (int i = 0; i < 3; ++i) {
            one.context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(10 + i, 300), WT_USER, L"W"));
            CVLUT::ClaimLUT(one.context.get(), &a);
        }
        EXPECT_EQ(CVLUT::GetCachedCount(), bound.kept) << bound.maximum;
    }
}

TEST_F(Lut, LevellingKeepsTheResidentSizeFlat) {
    // 10,000 windows over a 16-bit image: half with a maximum of 0, half
    // with one lowered below the count the cache held.
    CFakeSurface surface;
    CLutCase c(16, false, PI_MONOCHROME2, CDWindowLevel(WT_AUTO));
    CVLUT::SetPreferredMaximumOfLUTs(0);
    long before = 0;
    for (int i = 0; i < 10000; ++i) {
        if (i == 5000) {
            CVLUT::SetPreferredMaximumOfLUTs(8);
            for (int k = 0; k < 8; ++k) {
                c.context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(-k - 1, 4096), WT_USER, L"W"));
                CVLUT::ClaimLUT(c.context.get(), &surface);
            }
            CVLUT::SetPreferredMaximumOfLUTs(3);
        }
        // (The first windows fill the sanitizer's quarantine of freed memory.)
        if (i == 1500) before = NTest::ResidentKiB();
        c.context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(i, 4096 + i), WT_USER, L"W"));
        CVLUT::ClaimLUT(c.context.get(), &surface);
        ASSERT_LE(CVLUT::GetCachedCount(), i < 5000 ? 1u : 8u) << i;
    }
    EXPECT_EQ(CVLUT::GetCachedCount(), 3u);
    EXPECT_LT(NTest::ResidentKiB() - before, 64 * 1024) << "8,500 LUTs of 256 KiB would be 2 GiB";
}

} // namespace
