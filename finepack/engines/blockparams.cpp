/*
 * Chooses the block length and the four candidate tables for coding an image or a band.
 * SampleStatistics looks at differences between neighbouring samples and BandStatistics at the
 * coefficients themselves; both let ScanWindow find the median magnitude and whether runs of zeros
 * are frequent. ParamsFromStatistics turns that result into parameters, while
 * ParamsWithoutStatistics and Params8 do without a scan.
 */
#include "finepack/engines/blockparams.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace NCeCoder {

namespace {

// The last bin collects all magnitudes from 399 up. This loses nothing for the choice, as
// MedianClass treats every median above 319 alike.
constexpr int kHistogramSize = 400;

struct CWindow {
    int rows; // rows scanned before any extension
    int maxValues; // cap of the first window
    int targetRows; // rows' worth of counted values the window grows to
};

// Scans rows [first, first + window) of `available` rows, growing four rows
// at a time while fewer values than the target count: a histogram of the
// magnitudes and the runs of blockLength / 2 zeros. In zero-run mode (more
// runs than rows scanned) the values inside the runs do not count.
template <class ValueAt>
CStatistics ScanWindow(const ValueAt& valueAt, int available, int columns, int first, const CWindow& window,
                       int blockLength) {
    CStatistics stats;
    if (columns <= 0 || first >= available) return stats;
    const int half = std::max(1, blockLength / 2);
    std::array<std::int64_t, kHistogramSize> histogram{};
    std::int64_t scanned = 0, runs = 0;
    int zeros = 0;
    int row = first;
    // Continues at the row where the last call stopped. A run of zeros may therefore cross row
    // ends and extensions of the window.
    auto scan = [&](int end) {
        for (; row < end; ++row) {
            const std::size_t base = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
            for (int c = 0; c < columns; ++c) {
                const std::int32_t v = valueAt(base + static_cast<std::size_t>(c));
                // Widened before std::abs, because the magnitude of the smallest 32-bit value does
                // not fit in 32 bits.
                ++histogram[std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(v)), kHistogramSize - 1)];
                if (v != 0) {
                    zeros = 0;
                } else if (++zeros == half) {
                    // Long runs count several times: with half 8, 20 zeros in a row make 2 runs
                    // and leave 4 zeros as ordinary values.
                    ++runs;
                    zeros = 0;
                }
            }
            scanned += columns;
        }
    };
    // Evaluated anew at each use, so the mode can change while the window grows.
    auto inRuns = [&] { return runs > row - first; };
    auto counted = [&] { return inRuns() ? scanned - runs * half : scanned; };

    scan(std::min(available, first + window.rows));
    // At least one row and otherwise at most maxValues: for 24 rows and a cap of 24576, 512
    // columns give 12288 and 2048 columns give 24576.
    const std::int64_t target = std::min<std::int64_t>(static_cast<std::int64_t>(window.targetRows) * columns,
                                                       std::max(window.maxValues, columns));
    while (counted() < target && row < available) scan(std::min(available, row + 4));

    stats.zeroRun = inRuns();
    // Keeps the histogram's total equal to counted(); each run put half zeros into bin 0, so it
    // cannot go negative.
    if (stats.zeroRun) histogram[0] -= runs * half;
    const std::int64_t count = counted();
    // Too few values for a median: it keeps its default, but the zero-run flag stands.
    if (count <= blockLength) return stats;
    std::int64_t cumulative = 0;
    for (int m = 0; m < kHistogramSize; ++m) {
        cumulative += histogram[m];
        // The first magnitude that takes in more than half of the values: 51 of 100.
        if (cumulative * 2 > count) {
            stats.median = m;
            break;
        }
    }
    return stats;
}

// The first window's rows: its own count, at most maxValues values.
int WindowRows(int wanted, int columns, int maxValues) { return std::min(wanted, std::max(1, maxValues / columns)); }

// The length of rows up to 128, 256, 512, 640, 1024, 1500 columns and longer.
int ByRowLength(int columns, const std::array<int, 7>& lengths) {
    // Limits are inclusive: 512 columns take the third length, 513 the fourth.
    constexpr int kLimits[] = {128, 256, 512, 640, 1024, 1500};
    int i = 0;
    while (i < 6 && columns > kLimits[i]) ++i;
    return lengths[i];
}

} // namespace

int BlockLength16(int columns) { return ByRowLength(columns, {16, 20, 24, 32, 44, 52, 64}); }

int BlockLength8(int columns) { return ByRowLength(columns, {20, 24, 32, 48, 64, 80, 96}); }

int MedianClass(int median) {
    if (median <= 7) return 0;
    if (median <= 17) return 1;
    if (median <= 44) return 2;
    if (median <= 89) return 3;
    if (median <= 179) return 4;
    if (median <= 319) return 5;
    return 6;
}

CBlockParams ParamsFromStatistics(int columns, const CStatistics& stats) {
    CBlockParams params;
    params.length = BlockLength16(columns);
    // Half as long again for small values: 256 columns give 20, then 30, which the mask below cuts
    // to 28, a multiple of 4.
    if ((stats.median < 3 && !stats.zeroRun) || stats.median == 1) params.length = params.length * 3 / 2;
    params.length &= ~3;
    const int c = MedianClass(stats.median);
    // Four neighbouring tables from the class up: median 50 is class 3 and gives 3, 4, 5, 6. With
    // zero runs the first is replaced, giving 0, 4, 5, 6.
    for (int i = 0; i < 4; ++i) params.tables[i] = static_cast<std::uint8_t>(c + i);
    if (stats.zeroRun && c > 0) params.tables[0] = 0;
    return params;
}

CBlockParams ParamsWithoutStatistics(int columns, bool ctOrMr, int bitsStored) {
    CBlockParams params;
    params.length = BlockLength16(columns);
    // In other cases the default tables of CBlockParams stay.
    if (ctOrMr || bitsStored >= 14) params.tables = {0, 3, 4, 5};
    return params;
}

CBlockParams Params8(int columns) {
    CBlockParams params;
    params.length = BlockLength8(columns);
    params.tables = {0, 10, 1, 2};
    return params;
}

bool SampleStatistics(const std::uint16_t* samples, std::size_t count, int rows, int columns, std::size_t frameSamples,
                      bool asSigned, CStatistics& stats) {
    if (columns <= 0) return false;
    // Only complete rows count; the cap keeps the number within an int.
    const int available = static_cast<int>(std::min<std::size_t>(count / static_cast<std::size_t>(columns), 1 << 30));
    // Below 12 rows there is no result, and stats is left untouched.
    if (available <= 11) return false;
    auto sample = [samples, asSigned](std::size_t i) -> std::int32_t {
        return asSigned ? static_cast<std::int16_t>(samples[i]) : samples[i];
    };
    // Runs on across rows: a row's first sample is compared with the last of the row above, the
    // very first with 0.
    auto difference = [&sample](std::size_t i) { return sample(i) - (i != 0 ? sample(i - 1) : 0); };
    const int blockLength = BlockLength16(columns);
    const CWindow window{WindowRows(std::max(rows / 64, 24), columns, 24576), 24576, 24};
    // Passes over up to 5 top rows if the window still fits: 26 rows and a window of 24 skip 2.
    const int skip = available > window.rows ? std::min(5, available - window.rows) : 0;
    stats = ScanWindow(difference, available, columns, skip, window, blockLength);
    // With most of the image at hand, a second look a third of the way down.
    if (count * 2 >= frameSamples && rows / 3 < available) {
        const CStatistics second = ScanWindow(difference, available, columns, rows / 3, window, blockLength);
        // The larger median wins, and zero runs in either window are enough.
        stats.median = std::max(stats.median, second.median);
        stats.zeroRun = stats.zeroRun || second.zeroRun;
    }
    return true;
}

template <class Coefficient>
CStatistics BandStatistics(const Coefficient* band, int rows, int columns) {
    if (rows <= 0 || columns <= 0) return {};
    const CWindow window{WindowRows(50, columns, 51200), 51200, 50};
    // Centres the window: 512 rows and columns give 50 rows from row 231. Any extension goes
    // downwards only.
    const int first = rows > window.rows ? (rows - window.rows) / 2 : 0;
    auto value = [band](std::size_t i) { return static_cast<std::int32_t>(band[i]); };
    return ScanWindow(value, rows, columns, first, window, BlockLength16(columns));
}

template CStatistics BandStatistics<std::int16_t>(const std::int16_t*, int, int);
template CStatistics BandStatistics<std::int32_t>(const std::int32_t*, int, int);

} // namespace NCeCoder
