// How a coded-block stream chooses its block length and candidate tables:
// by row length, and for 16-bit samples and transform bands from the median
// magnitude of the values in a window of rows and whether long runs of
// zeros dominate it ("zero-run mode").
#pragma once

#include "finepack/engines/blockstream.h"

#include <cstddef>
#include <cstdint>

namespace NCeCoder {

// Block length of 16-bit samples and bands by row length: 16 .. 64.
int BlockLength16(int columns);
// Block length of the 8-bit engines by row length: 20 .. 96.
int BlockLength8(int columns);
// Class 0 .. 6 of a median magnitude.
int MedianClass(int median);

struct CStatistics {
    int median = 0;
    bool zeroRun = false;
};

// Block length (the row length's, times 1.5 for small medians, a multiple of
// 4) and candidates c .. c + 3 of the median's class c, table 0 first in
// zero-run mode.
CBlockParams ParamsFromStatistics(int columns, const CStatistics& stats);
// 16-bit samples with too few rows for statistics: candidates 0, 1, 2, 3,
// or 0, 3, 4, 5 for CT and MR images and for 14 bits stored and more.
CBlockParams ParamsWithoutStatistics(int columns, bool ctOrMr, int bitsStored);
// The 8-bit engines: candidates 0, 10, 1, 2.
CBlockParams Params8(int columns);

// The statistics of the first `count` samples of a stream of 16-bit samples
// of an image of `rows` x `columns` (differences to the previous sample, on
// signed or unsigned samples); `frameSamples` is the whole image's count.
// false when the samples hold 11 rows or fewer.
bool SampleStatistics(const std::uint16_t* samples, std::size_t count, int rows, int columns, std::size_t frameSamples,
                      bool asSigned, CStatistics& stats);

// The statistics of a band of coefficients (rows x columns, raster order).
template <class Coefficient>
CStatistics BandStatistics(const Coefficient* band, int rows, int columns);

} // namespace NCeCoder
