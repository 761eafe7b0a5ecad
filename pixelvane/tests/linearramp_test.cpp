// The arithmetic that stands in for a straight window's LUT: it is made only
// when it gives every entry, and its rows give what it answers per value.
#include "pixelvane/linearramp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// A window over count entries from start to start + width, rising to 255
// (falling from it when turned over).
std::vector<std::int32_t> Window(std::size_t count, double start, double width, bool turned) {
    std::vector<std::int32_t> e(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto y = static_cast<std::int32_t>(std::clamp(std::floor((i - start) * 255 / width), 0.0, 255.0));
        e[i] = turned ? 255 - y : y;
    }
    return e;
}

TEST(LinearRamp, IsMadeOnlyWhenItGivesEveryEntry) {
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        const std::vector<std::int32_t> window = Window(4096, 1000, 1999, turned);
        const double rise = (turned ? -255 : 255) / 1999.0;
        const auto ramp = CLinearRamp::Fit(window.data(), window.size(), 0, rise);
        ASSERT_TRUE(ramp);
        for (std::size_t i = 0; i < window.size(); ++i) ASSERT_EQ((*ramp)(static_cast<std::int64_t>(i)), window[i]) << i;
        // A seed far off finds no ramp rather than a wrong one.
        EXPECT_FALSE(CLinearRamp::Fit(window.data(), window.size(), 0, rise * 1.5));

        // One entry off by one inside a level, on the ramp or on a flat
        // end, and none fits, also where the seed fits the rest.
        for (const std::size_t at : {0u, 999u, 1000u, 1500u, 2500u, 3500u, 4095u}) {
            SCOPED_TRACE(at);
            std::vector<std::int32_t> off = window;
            off[at] += off[at] == 255 ? -1 : 1;
            EXPECT_FALSE(CLinearRamp::Fit(off.data(), off.size(), 0, rise));
        }
        // At the ends of the ramp an entry off by one may still lie on a
        // line: a ramp, if one is made, must give that entry too.
        for (const std::size_t at : {1001u, 2998u, 2999u}) {
            SCOPED_TRACE(at);
            std::vector<std::int32_t> off = window;
            off[at] += turned == (at > 2000) ? 1 : -1;
            if (const auto moved = CLinearRamp::Fit(off.data(), off.size(), 0, rise)) {
                for (std::size_t i = 0; i < off.size(); ++i) ASSERT_EQ((*moved)(static_cast<std::int64_t>(i)), off[i]) << i;
            }
        }
        // An entry beyond the ends of the ramp, also by a power of two that
        // a 32-bit product would lose.
        for (const std::int32_t by : {1 << 11, 1 << 12, 1 << 16, 100000}) {
            SCOPED_TRACE(by);
            std::vector<std::int32_t> spike = window;
            spike[2000] += by;
            EXPECT_FALSE(CLinearRamp::Fit(spike.data(), spike.size(), 0, rise));
        }
    }
    // Not a power of two, or more than 16 bits of entries.
    const std::vector<std::int32_t> odd = Window(3000, 100, 500, false);
    EXPECT_FALSE(CLinearRamp::Fit(odd.data(), odd.size(), 0, 255 / 500.0));
    const std::vector<std::int32_t> wide = Window(1 << 17, 100, 500, false);
    EXPECT_FALSE(CLinearRamp::Fit(wide.data(), wide.size(), 0, 255 / 500.0));
    // One level throughout needs no seed.
    const std::vector<std::int32_t> flat(256, 77);
    const auto level = CLinearRamp::Fit(flat.data(), flat.size(), -128, 0);
    ASSERT_TRUE(level);
    EXPECT_EQ((*level)(-128), 77);
    EXPECT_EQ((*level)(127), 77);
}

// A wide window over 16 stored bits rises by 255 levels over tens of
// thousands of entries: a step finer than 32 bits hold. The ramp is still
// made, rising and falling, unsigned and signed, and gives every entry, by
// value and in rows; an entry off by one still finds none.
TEST(LinearRamp, LongRampsOfSixteenBitsAreMadeInSixtyFourBits) {
    for (const bool turned : {false, true})
        for (const int first : {0, -32768}) {
            SCOPED_TRACE(testing::Message() << (turned ? "falling" : "rising") << ", first " << first);
            const std::vector<std::int32_t> window = Window(65536, 1000, 49000, turned);
            const double rise = (turned ? -255 : 255) / 49000.0;
            const auto ramp = CLinearRamp::Fit(window.data(), window.size(), first, rise);
            ASSERT_TRUE(ramp);
            int differ = 0;
            for (int i = 0; i < 65536; ++i) differ += (*ramp)(first + i) != window[static_cast<std::size_t>(i)];
            EXPECT_EQ(differ, 0);
            std::vector<std::uint16_t> samples(65536 + 5);
            for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>(i * 40503u);
            std::vector<unsigned char> out(samples.size() + 1, 0xAB);
            ramp->Row<std::uint16_t, std::uint8_t>(samples.data(), static_cast<int>(samples.size()), out.data());
            differ = 0;
            for (std::size_t i = 0; i < samples.size(); ++i)
                differ += out[i] != static_cast<unsigned char>((*ramp)(samples[i]));
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(out.back(), 0xAB);
            std::vector<std::int32_t> off = window;
            off[30000] += turned ? 1 : -1;
            EXPECT_FALSE(CLinearRamp::Fit(off.data(), off.size(), first, rise));
        }
}

// Rows of every sample and pixel width give the entry of each sample, the
// samples wrapped into the entries as the LUT's indexing does, with row
// lengths that leave a remainder after the vector steps.
TEST(LinearRamp, RowsGiveTheEntryOfEachSample) {
    const std::vector<std::int32_t> window12 = Window(4096, 300, 3000, true);
    const auto ramp12 = CLinearRamp::Fit(window12.data(), window12.size(), -2048, -255 / 3000.0);
    const std::vector<std::int32_t> window8 = Window(256, 40, 100, false);
    const auto ramp8 = CLinearRamp::Fit(window8.data(), window8.size(), 0, 255 / 100.0);
    ASSERT_TRUE(ramp12 && ramp8);
    const auto check = [](const CLinearRamp& ramp, const auto* samples, int count, auto pixel) {
        using P = decltype(pixel);
        std::vector<unsigned char> out(static_cast<std::size_t>(count) * sizeof(P) + 1, 0xAB);
        ramp.Row<std::remove_cv_t<std::remove_pointer_t<decltype(samples)>>, P>(samples, count, out.data());
        int differ = 0;
        for (int c = 0; c < count; ++c) {
            P p;
            std::memcpy(&p, out.data() + static_cast<std::size_t>(c) * sizeof(P), sizeof p);
            differ += p != static_cast<P>(ramp(samples[c]));
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(out.back(), 0xAB); // nothing written past the row
    };
    std::vector<std::int16_t> signed16;
    std::vector<std::uint16_t> unsigned16;
    std::vector<std::int8_t> signed8;
    std::vector<std::uint8_t> unsigned8;
    for (int v = -40000; v < 70000; v += 7) {
        signed16.push_back(static_cast<std::int16_t>(v));
        unsigned16.push_back(static_cast<std::uint16_t>(v));
    }
    for (int v = 0; v < 1000; ++v) {
        signed8.push_back(static_cast<std::int8_t>(v));
        unsigned8.push_back(static_cast<std::uint8_t>(v));
    }
    for (const int count : {1, 15, 16, 17, 333}) {
        SCOPED_TRACE(count);
        check(*ramp12, signed16.data(), count, std::uint8_t{});
        check(*ramp12, unsigned16.data() + 3, count, std::uint16_t{});
        check(*ramp8, signed8.data() + 5, count, std::uint8_t{});
        check(*ramp8, unsigned8.data(), count, std::uint16_t{});
    }
    check(*ramp12, signed16.data(), static_cast<int>(signed16.size()), std::uint8_t{});
    check(*ramp8, unsigned8.data(), static_cast<int>(unsigned8.size()), std::uint8_t{});
}

} // namespace
