// The multi-resolution transform: every variant restores its input exactly
// over several levels and odd sizes, the bands of small images hold what
// the formulas give (negative sums rounding down), and the 16-bit
// coefficient variants refuse the samples they cannot hold.
#include "finepack/engines/transform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The levels of an image with their band buffers.
template <class Sample, class Coefficient>
struct SPyramid {
    std::vector<CTransformLevel> levels;
    std::vector<std::vector<Sample>> averages;
    std::vector<std::vector<Coefficient>> details;

    SPyramid(int rows, int columns, int count) : levels(count), averages(count), details(3 * count) {
        for (int i = 0; i < count; ++i) {
            CTransformLevel& level = levels[i];
            level.SetSize(rows, columns);
            averages[i].assign(level.BandEntries(), Sample(0x55));
            for (int b = 0; b < 3; ++b) details[3 * i + b].assign(level.BandEntries(), Coefficient(0x55));
            level.average = averages[i].data();
            level.vertical = details[3 * i].data();
            level.horizontal = details[3 * i + 1].data();
            level.diagonal = details[3 * i + 2].data();
            rows = level.halfRows;
            columns = level.halfColumns;
        }
    }

    // The image again, from the coarsest average level by level.
    std::vector<Sample> Restore(const CTransformBase& transform) const {
        std::vector<Sample> image = averages.back();
        for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i) {
            std::vector<Sample> finer(static_cast<std::size_t>(levels[i].rows) * levels[i].columns);
            transform.Inverse(image.data(), levels[i], finer.data());
            image.swap(finer);
        }
        return image;
    }
};

template <class Sample, class Coefficient>
void CheckRoundTrips(int method, int low, int high) {
    const auto transform = CTransformBase::Create(method);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->SampleBytes(), static_cast<int>(sizeof(Sample)));
    EXPECT_EQ(transform->CoefficientBytes(), static_cast<int>(sizeof(Coefficient)));
    std::mt19937 random(static_cast<unsigned>(method) + 7u);
    const int sizes[][3] = {{1, 1, 1}, {1, 5, 1}, {5, 1, 1},   {2, 2, 1},   {3, 3, 1},
                            {7, 6, 2}, {6, 7, 3}, {64, 33, 3}, {33, 64, 4}, {129, 131, 5}};
    for (const auto& s : sizes) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<Sample> image(static_cast<std::size_t>(s[0]) * s[1]);
            for (std::size_t i = 0; i < image.size(); ++i) {
                // Noise over the whole range, the extremes side by side, and
                // a checkerboard of them.
                const int v = pattern == 0   ? std::uniform_int_distribution<int>(low, high)(random)
                              : pattern == 1 ? (i % 3 == 0 ? low : high)
                                             : ((i + i / s[1]) % 2 != 0 ? low : high);
                image[i] = static_cast<Sample>(v);
            }
            SPyramid<Sample, Coefficient> pyramid(s[0], s[1], s[2]);
            ASSERT_EQ(transform->Forward(image.data(), s[2], pyramid.levels.data()), 0)
                << "method " << method << " " << s[0] << "x" << s[1] << " pattern " << pattern;
            EXPECT_EQ(pyramid.Restore(*transform), image)
                << "method " << method << " " << s[0] << "x" << s[1] << " pattern " << pattern;
        }
    }
}

TEST(Transform, EveryVariantRestoresItsInput) {
    CheckRoundTrips<std::uint16_t, std::int16_t>(0, 0, 16383);
    CheckRoundTrips<std::int16_t, std::int16_t>(1, -8192, 8191);
    CheckRoundTrips<std::uint16_t, std::int32_t>(2, 0, 65535);
    CheckRoundTrips<std::int16_t, std::int32_t>(3, -32768, 32767);
    CheckRoundTrips<std::uint8_t, std::int16_t>(4, 0, 255);
    CheckRoundTrips<std::int8_t, std::int16_t>(5, -128, 127);
    EXPECT_EQ(CTransformBase::Create(6), nullptr);
    EXPECT_EQ(CTransformBase::Create(-1), nullptr);
}

TEST(Transform, BandsOfSmallImages) {
    const auto transform = CTransformBase::Create(1);
    // 3 x 3: the 2 x 2 bands; top row 1 -4 | 7, middle 2 -9 | 0, bottom -3 5 | 6.
    const std::vector<std::int16_t> image = {1, -4, 7, 2, -9, 0, -3, 5, 6};
    SPyramid<std::int16_t, std::int16_t> p(3, 3, 1);
    ASSERT_EQ(transform->Forward(image.data(), 1, p.levels.data()), 0);
    // Block (1 -4 / 2 -9): means floor(-3/2) = -2 and floor(-7/2) = -4;
    // differences 5 and 11.
    // Last column (7 / 0): average floor(7/2), vertical 7.
    // Last row (-3 5): average 1, horizontal -8 unhalved.
    // Corner 6: copied, no details.
    EXPECT_EQ(p.averages[0], (std::vector<std::int16_t>{-3, 3, 1, 6}));
    EXPECT_EQ(p.details[0], (std::vector<std::int16_t>{2, 7, 0, 0}));
    EXPECT_EQ(p.details[1], (std::vector<std::int16_t>{8, 0, -8, 0}));
    EXPECT_EQ(p.details[2], (std::vector<std::int16_t>{-6, 0, 0, 0}));
    EXPECT_EQ(p.Restore(*transform), image);
}

TEST(Transform, SixteenBitCoefficientsRefuseWhatTheyCannotHold) {
    // Method 0 takes samples up to 16383; 16384 anywhere, at any level,
    // answers 2, and method 2 takes it.
    std::vector<std::uint16_t> image(5 * 5, 100);
    for (std::size_t at : {0u, 4u, 20u, 24u, 12u}) {
        std::vector<std::uint16_t> bad = image;
        bad[at] = 16384;
        SPyramid<std::uint16_t, std::int16_t> p0(5, 5, 2);
        EXPECT_EQ(CTransformBase::Create(0)->Forward(bad.data(), 2, p0.levels.data()), CTransformBase::kOutOfRange)
            << at;
        SPyramid<std::uint16_t, std::int32_t> p2(5, 5, 2);
        const auto wide = CTransformBase::Create(2);
        ASSERT_EQ(wide->Forward(bad.data(), 2, p2.levels.data()), 0);
        EXPECT_EQ(p2.Restore(*wide), bad);
        bad[at] = 16383;
        EXPECT_EQ(CTransformBase::Create(0)->Forward(bad.data(), 2, p0.levels.data()), 0);
    }
    // Method 1 takes -16384 and refuses -16385 (and 16384).
    for (int v : {-16384, -16385, 16383, 16384}) {
        std::vector<std::int16_t> image1(4 * 3, 0);
        image1[5] = static_cast<std::int16_t>(v);
        SPyramid<std::int16_t, std::int16_t> p1(4, 3, 1);
        const bool fits = v >= -16384 && v <= 16383;
        EXPECT_EQ(CTransformBase::Create(1)->Forward(image1.data(), 1, p1.levels.data()),
                  fits ? 0 : CTransformBase::kOutOfRange)
            << v;
    }
    // In range, a checkerboard of the extremes makes a diagonal of 65534,
    // which no 16-bit coefficient holds: method 1 refuses it too, and
    // method 3 restores it.
    const std::vector<std::int16_t> board = {16383, -16384, -16384, 16383};
    SPyramid<std::int16_t, std::int16_t> p1(2, 2, 1);
    EXPECT_EQ(CTransformBase::Create(1)->Forward(board.data(), 1, p1.levels.data()), CTransformBase::kOutOfRange);
    SPyramid<std::int16_t, std::int32_t> p3(2, 2, 1);
    const auto wide = CTransformBase::Create(3);
    ASSERT_EQ(wide->Forward(board.data(), 1, p3.levels.data()), 0);
    EXPECT_EQ(p3.details[2][0], 65534);
    EXPECT_EQ(p3.Restore(*wide), board);
}

} // namespace
