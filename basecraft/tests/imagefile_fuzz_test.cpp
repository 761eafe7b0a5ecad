// Thousands of mutated BMP and TIFF files, made from valid ones with a fixed
// seed: each is refused with a message or read within its bounds, never
// past a buffer (the sanitizers watch every read and write).
#include "imagefile_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using NTest::Bytes;

// Valid files of every layout the readers take.
std::vector<Bytes> Seeds(const NTest::CTempDir& dir, const std::vector<std::string>& commands) {
    std::vector<Bytes> seeds;
    for (const std::string& c : commands) {
        const std::string path = dir / "seed";
        NTest::Output("convert -size 11x5 gradient:red-blue -depth 8 " + c + "'" + path + "'");
        seeds.push_back(NTest::Load(path));
    }
    return seeds;
}

Bytes Mutate(const Bytes& seed, std::mt19937& rng) {
    Bytes f = seed;
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const int changes = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < changes && !f.empty(); ++i) {
        // Header and directory bytes matter most; aim there more often.
        const std::size_t at = pick(2) ? pick(std::min<std::size_t>(f.size(), 160)) : pick(f.size());
        switch (pick(5)) {
        case 0: f[at] = static_cast<BYTE>(rng()); break;
        case 1: f[at] ^= static_cast<BYTE>(1u << pick(8)); break;
        case 2: {
            static const std::uint32_t edges[] = {0,       1,          2,          3,          0x7F,
                                                  0x80,    0xFF,       0x7FFF,     0x8000,     0xFFFF,
                                                  0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};
            const std::uint32_t v = edges[pick(std::size(edges))];
            for (std::size_t k = 0; k < 4 && at + k < f.size(); ++k) f[at + k] = static_cast<BYTE>(v >> (8 * k));
            break;
        }
        case 3: f.resize(pick(f.size() + 1)); break;
        default: {
            // A copy of another stretch of the file, such as an offset.
            const std::size_t from = pick(f.size());
            for (std::size_t k = 0; k < 4 && at + k < f.size() && from + k < f.size(); ++k) f[at + k] = f[from + k];
            break;
        }
        }
    }
    return f;
}

template <class TFormat, class TRead>
void Fuzz(const std::vector<Bytes>& seeds, unsigned seed, int rounds, TRead read) {
    std::mt19937 rng(seed);
    int accepted = 0;
    for (int round = 0; round < rounds; ++round) {
        // Exactly sized, so that a read one byte too far is a sanitizer report.
        const Bytes file = Mutate(seeds[static_cast<std::size_t>(round) % seeds.size()], rng);
        TFormat format;
        Bytes pixels;
        const int result = read(format, file, &pixels);
        if (result == 0) {
            EXPECT_FALSE(format.GetMsgLastError().IsEmpty()) << "round " << round;
        } else {
            ++accepted;
            EXPECT_EQ(result, 1);
            // The output never exceeds what the file can describe.
            EXPECT_LE(pixels.size(), 24 * file.size()) << "round " << round;
        }
    }
    // Many mutations hit pixel bytes only: those files still read.
    EXPECT_GT(accepted, rounds / 20);
}

TEST(ImageFileFuzzTest, MutatedBmpFiles) {
    NTest::CTempDir dir;
    const auto seeds =
        Seeds(dir, {"BMP3:", "BMP2:", "BMP:", "-type palette -compress none BMP3:", "-colors 12 -compress none BMP3:",
                    "-monochrome BMP3:", "-alpha set -define bmp:format=bmp3 -define bmp3:alpha=true BMP3:"});
    Fuzz<CGFileFormatBmp>(seeds, 20240611, 3000, [](CGFileFormatBmp& f, const Bytes& file, Bytes* pixels) {
        return NTest::ReadBmp(f, file, pixels);
    });
}

TEST(ImageFileFuzzTest, MutatedTiffFiles) {
    NTest::CTempDir dir;
    const auto seeds = Seeds(
        dir, {"-compress none TIFF:", "-compress none -define tiff:endian=msb -define tiff:rows-per-strip=2 TIFF:",
              "-compress none -interlace plane -define tiff:rows-per-strip=2 TIFF:",
              "-compress none -colorspace gray -define tiff:rows-per-strip=3 TIFF:"});
    Fuzz<CGFileFormatTiff>(seeds, 19700101, 3000, [](CGFileFormatTiff& f, const Bytes& file, Bytes* pixels) {
        return NTest::ReadTiff(f, file, pixels);
    });
}

} // namespace
