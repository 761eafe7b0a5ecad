// The arithmetic that stands in for a straight window's LUT: it is made only
// when it gives every entry, and its rows give what it answers per value.
#include "pixelvane/cpu.h"
#include "pixelvane/linearramp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// The vector paths of processors with AVX2 and without, whichever this one
// is, for as long as it lives.
class CPaths {
public:
    explicit CPaths(bool avx2) { NPixelVane::AllowAvx2(avx2); }
    ~CPaths() { NPixelVane::AllowAvx2(true); }
    CPaths(const CPaths&) = delete;
    CPaths& operator=(const CPaths&) = delete;
};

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
// value and in rows (with AVX2 and without); an entry off by one still finds
// none.
TEST(LinearRamp, LongRampsOfSixteenBitsAreMadeInSixtyFourBits) {
    for (const bool avx2 : {true, false})
        for (const bool turned : {false, true})
            for (const int first : {0, -32768}) {
                const CPaths paths(avx2);
                SCOPED_TRACE(testing::Message() << (turned ? "falling" : "rising") << ", first " << first
                                                << (avx2 ? "" : ", without AVX2"));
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

// The entries as runs of one value each, neighbours of the same value
// kept apart every so often (split), as a maker of runs may leave them.
std::vector<CLinearRamp::CRun> RunsOf(const std::vector<std::int32_t>& e, std::size_t split) {
    std::vector<CLinearRamp::CRun> runs;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (i == 0 || e[i] != e[i - 1] || (split > 0 && i % split == 0))
            runs.push_back({static_cast<std::uint32_t>(i), e[i]});
    return runs;
}

// Fitted to the runs the entries are made of, the ramp is the one fitted to
// the entries themselves, made where that one is and giving every entry,
// for short and long ramps, rising and falling, and entries off by one.
TEST(LinearRamp, IsFittedToRunsAsToTheirEntries) {
    struct CCase {
        const char* name;
        std::size_t count;
        double start, width;
        bool turned;
        std::size_t offAt; // an entry moved by one, or none (0)
        int first;
    } const cases[] = {
        {"12 bits", 4096, 1000, 1999, false, 0, 0},
        {"12 bits falling", 4096, 1000, 1999, true, 0, -2048},
        {"16 bits long", 65536, 1000, 49000, false, 0, 0},
        {"16 bits long falling", 65536, 1000, 49000, true, 0, -32768},
        {"16 bits short", 65536, 30000, 300, false, 0, 0},
        {"off inside a level", 65536, 1000, 49000, false, 30000, 0},
        {"off on a flat end", 65536, 1000, 49000, true, 60000, 0},
        {"off at the ramp's first entry", 4096, 1000, 1999, false, 1001, 0},
        {"off at the ramp's last entry", 4096, 1000, 1999, false, 2999, 0},
        {"past the top", 4096, -5000, 1000, false, 0, 0},
    };
    for (const CCase& c : cases)
        for (const std::size_t split : {std::size_t{0}, std::size_t{1000}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", split " << split);
            std::vector<std::int32_t> e = Window(c.count, c.start, c.width, c.turned);
            if (c.offAt > 0) e[c.offAt] += e[c.offAt] == 255 ? -1 : 1;
            const double rise = (c.turned ? -255 : 255) / c.width;
            const auto runs = RunsOf(e, split);
            const auto fromTable = CLinearRamp::Fit(e.data(), e.size(), c.first, rise);
            const auto fromRuns = CLinearRamp::Fit(runs.data(), runs.size(), e.size(), c.first, rise);
            ASSERT_EQ(fromRuns.has_value(), fromTable.has_value());
            if (!fromRuns) continue;
            int differ = 0;
            for (std::size_t i = 0; i < e.size(); ++i)
                differ += (*fromRuns)(c.first + static_cast<std::int64_t>(i)) != e[i];
            EXPECT_EQ(differ, 0);
        }
    // Runs that do not make the entries from the first on, in order, make
    // no ramp.
    const std::vector<CLinearRamp::CRun> late = {{1, 0}, {100, 255}}, backwards = {{0, 0}, {200, 100}, {100, 255}},
                                         beyond = {{0, 0}, {4096, 255}};
    for (const auto* runs : {&late, &backwards, &beyond})
        EXPECT_FALSE(CLinearRamp::Fit(runs->data(), runs->size(), 4096, 0, 255 / 100.0));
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

// A window as the LUT makes it: entry i = floor((first + i - low) * top /
// span) clamped to 0..top, turned over when asked, over 2^bits entries.
std::vector<std::int32_t> LutWindow(int bits, int first, double low, double span, int top, bool turned) {
    std::vector<std::int32_t> e(std::size_t{1} << bits);
    for (std::size_t i = 0; i < e.size(); ++i) {
        const double x = (first + static_cast<double>(i) - low) * top / span;
        const auto y = static_cast<std::int32_t>(std::clamp(std::floor(x), 0.0, static_cast<double>(top)));
        e[i] = turned ? top - y : y;
    }
    return e;
}

// A window whose line meets neither flat end's level where that end begins
// (narrow windows between whole values, as levelling by the mouse makes
// them, and the long ramps of 16 stored bits) is still computed, its value
// clamped to the ends' levels. The rows, in vectors, give the entry of every
// sample, the edge values of both signednesses among them, onto 8- and
// 16-bit pixels, as the scalar arithmetic and the table do, with AVX2 and
// without.
TEST(LinearRamp, WindowsOvershootingTheirEndsAreComputedAndClamped) {
    struct CCase {
        const char* name;
        int bits, first;
        double low, span;
        int top;
        bool computed; // else the arithmetic may decline, never be wrong
    } const cases[] = {
        {"narrow between whole values", 16, 0, 5245.7, 61.6, 255, true},
        {"narrow, signed", 16, -32768, -40.3, 79, 255, true},
        {"a CT window of 12 bits", 12, -2048, 0.4, 399, 255, true},
        {"width 1", 16, 0, 30000.5, 1, 255, true},
        {"width 1 at the top value", 16, 0, 65534.5, 1, 255, true},
        {"width 1 at the lowest signed value", 16, -32768, -32768.5, 1, 255, true},
        // Narrower than a stored step (a rescale slope above the width):
        // one step from end to end, far steeper than a level per entry.
        {"narrower than a stored step", 16, 0, 30000.2, 0.3, 255, true},
        {"narrower than a stored step, onto 16-bit pixels", 16, -32768, 7.6, 0.01, 65535, true},
        {"a step wider than a level", 16, 0, 100.25, 2.5, 255, true},
        {"long, between whole values", 16, 0, 1000.37, 49000.3, 255, true},
        {"long, signed", 16, -32768, -30000.61, 62000.9, 255, true},
        {"the whole range and more", 16, -32768, -40000.5, 80001, 255, true},
        {"a huge width", 16, 0, -1e9, 3e9, 255, true},
        {"onto 12-bit pixels", 16, 0, 2000.3, 300.7, 4095, true},
        {"onto 16-bit pixels, long", 16, 0, 1000.5, 60000.25, 65535, true},
        {"onto 16-bit pixels, narrow", 16, -32768, 10.5, 80.5, 65535, true},
        // Steps of more than a level over tens of thousands of entries: the
        // 64-bit form, its line past 0 and 65535 at the ends.
        {"onto 16-bit pixels, long and steep", 16, 0, 1000.3, 30000.4, 65535, true},
        {"onto 16-bit pixels, long and steep, signed", 16, -32768, -20000.7, 25000.3, 65535, true},
    };
    // The edge values of both signednesses and of the window, then every
    // value in a scrambled order, so that each vector mixes both ends.
    std::vector<int> values = {0, 1, 65535, 65534, 32767, 32768, -32768, -32767, -1};
    for (int i = 0; i < 65536; ++i) values.push_back(static_cast<int>((static_cast<unsigned>(i) * 40503u) & 0xffff));
    for (const bool avx2 : {true, false})
        for (const CCase& c : cases)
            for (const bool turned : {false, true}) {
                const CPaths paths(avx2);
                SCOPED_TRACE(testing::Message()
                             << c.name << (turned ? ", turned" : "") << (avx2 ? "" : ", without AVX2"));
                const std::vector<std::int32_t> e = LutWindow(c.bits, c.first, c.low, c.span, c.top, turned);
                const double rise = (turned ? -1 : 1) * c.top / c.span;
                const auto ramp = CLinearRamp::Fit(e.data(), e.size(), c.first, rise);
                if (c.computed) {
                    ASSERT_TRUE(ramp);
                } else if (!ramp) {
                    continue;
                }
                const int mask = (1 << c.bits) - 1;
                const auto entry = [&](int stored) { return e[static_cast<std::size_t>((stored - c.first) & mask)]; };
                int differ = 0;
                for (int i = 0; i < (1 << c.bits); ++i) differ += (*ramp)(c.first + i) != entry(c.first + i);
                EXPECT_EQ(differ, 0);
                // 16-bit samples as stored: unsigned, or signed from the same bits.
                std::vector<std::uint16_t> asUnsigned;
                std::vector<std::int16_t> asSigned;
                for (const int v : values) {
                    asUnsigned.push_back(static_cast<std::uint16_t>(v));
                    asSigned.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
                }
                const int count = static_cast<int>(values.size());
                std::vector<std::uint8_t> out8(values.size() + 1, 0xAB);
                std::vector<std::uint8_t> out16(values.size() * 2 + 1, 0xAB);
                int differ8 = 0, differ16 = 0;
                if (c.first < 0) {
                    ramp->Row<std::int16_t, std::uint8_t>(asSigned.data(), count, out8.data());
                    ramp->Row<std::int16_t, std::uint16_t>(asSigned.data(), count, out16.data());
                } else {
                    ramp->Row<std::uint16_t, std::uint8_t>(asUnsigned.data(), count, out8.data());
                    ramp->Row<std::uint16_t, std::uint16_t>(asUnsigned.data(), count, out16.data());
                }
                for (std::size_t k = 0; k < values.size(); ++k) {
                    const int stored = c.first < 0 ? asSigned[k] : asUnsigned[k];
                    std::uint16_t p16;
                    std::memcpy(&p16, out16.data() + 2 * k, 2);
                    differ8 += out8[k] != static_cast<std::uint8_t>(entry(stored));
                    differ16 += p16 != static_cast<std::uint16_t>(entry(stored));
                }
                EXPECT_EQ(differ8, 0);
                EXPECT_EQ(differ16, 0);
                EXPECT_EQ(out8.back(), 0xAB);
                EXPECT_EQ(out16.back(), 0xAB);
            }
}

} // namespace
