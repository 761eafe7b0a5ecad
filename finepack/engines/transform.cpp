/*
 * Splits images into average and detail bands and joins them again, for six pairs of sample and
 * coefficient types. Create picks the pair from the method code. Forward runs ForwardLevel once
 * per level, feeding each average band to the next, and stops at the first nonzero result. Inverse
 * rebuilds a single level, so a caller works from the coarsest level to the finest. The range
 * tests take effect only where 16-bit samples meet 16-bit coefficients. The objects hold no data
 * of their own and work in the caller's buffers.
 */
#include "finepack/engines/transform.h"

#include <type_traits>

namespace {

// Methods 0 and 1 keep 16-bit samples in 16-bit coefficients: their samples
// must leave room for the differences.
template <class Sample, class Coefficient>
constexpr bool kChecked = sizeof(Sample) == 2 && sizeof(Coefficient) == 2;

template <class Sample, class Coefficient>
bool OutOfRange(int sample) {
    if constexpr (!kChecked<Sample, Coefficient>) {
        return false;
    } else if constexpr (std::is_signed_v<Sample>) {
        // Two samples in this range differ by at most 16383 + 16384 = 32767, which is the largest
        // 16-bit coefficient.
        return sample < -16384 || sample > 16383;
    } else {
        // Differences stay within 16383 and diagonals within 2 * 16383 = 32766, so unsigned
        // samples need no diagonal test of their own.
        return sample > 16383;
    }
}

// Signed samples of -16384 .. 16383 still make diagonals up to +-65534,
// which 16-bit coefficients would wrap: such an image takes the 32-bit
// variant too.
template <class Sample, class Coefficient>
bool DiagonalOutOfRange(int diagonal) {
    if constexpr (kChecked<Sample, Coefficient> && std::is_signed_v<Sample>) {
        return diagonal < -32768 || diagonal > 32767;
    } else {
        return false;
    }
}

} // namespace

std::unique_ptr<CTransformBase> CTransformBase::Create(int method) {
    switch (method) {
    case 0: return std::make_unique<CTransform<std::uint16_t, std::int16_t>>();
    case 1: return std::make_unique<CTransform<std::int16_t, std::int16_t>>();
    case 2: return std::make_unique<CTransform<std::uint16_t, std::int32_t>>();
    case 3: return std::make_unique<CTransform<std::int16_t, std::int32_t>>();
    // 8-bit samples go without range tests: their largest diagonal is 2 * 255 = 510.
    case 4: return std::make_unique<CTransform<std::uint8_t, std::int16_t>>();
    case 5: return std::make_unique<CTransform<std::int8_t, std::int16_t>>();
    default: return nullptr;
    }
}

// Handles the whole 2x2 blocks first, then an odd last column within each row pair, then an odd
// last row. When it answers kOutOfRange the bands are partly written and must not be used.
template <class Sample, class Coefficient>
int CTransform<Sample, Coefficient>::ForwardLevel(const Sample* in, const CTransformLevel& level) const {
    const int rows = level.rows, columns = level.columns, half = level.halfColumns;
    auto* average = static_cast<Sample*>(level.average);
    auto* vertical = static_cast<Coefficient*>(level.vertical);
    auto* horizontal = static_cast<Coefficient*>(level.horizontal);
    auto* diagonal = static_cast<Coefficient*>(level.diagonal);
    auto bad = [](int s) { return OutOfRange<Sample, Coefficient>(s); };

    for (int j = 0; j < rows / 2; ++j) {
        const Sample* top = in + static_cast<std::size_t>(2 * j) * static_cast<std::size_t>(columns);
        const Sample* bottom = top + columns;
        const std::size_t base = static_cast<std::size_t>(j) * static_cast<std::size_t>(half);
        for (int k = 0; k < columns / 2; ++k) {
            const int a = top[2 * k], b = top[2 * k + 1], c = bottom[2 * k], d = bottom[2 * k + 1];
            if constexpr (kChecked<Sample, Coefficient>)
                if (bad(a) || bad(b) || bad(c) || bad(d)) return kOutOfRange;
            // The shift rounds toward minus infinity, where / 2 would round toward zero: (-3 + 0)
            // >> 1 is -2. Inverse relies on exactly this rounding.
            const int topMean = (a + b) >> 1, bottomMean = (c + d) >> 1;
            const int topDiff = a - b, bottomDiff = c - d;
            if (DiagonalOutOfRange<Sample, Coefficient>(topDiff - bottomDiff)) return kOutOfRange;
            average[base + k] = static_cast<Sample>((topMean + bottomMean) >> 1);
            vertical[base + k] = static_cast<Coefficient>(topMean - bottomMean);
            horizontal[base + k] = static_cast<Coefficient>((topDiff + bottomDiff) >> 1);
            diagonal[base + k] = static_cast<Coefficient>(topDiff - bottomDiff);
        }
        // Without a right neighbour the samples stand in for the row means. The zero horizontal
        // and diagonal entries are needed, because Inverse reads them for this column too and must
        // get a row difference of 0.
        if (columns % 2 != 0) {
            const int a = top[columns - 1], c = bottom[columns - 1];
            if (bad(a) || bad(c)) return kOutOfRange;
            const std::size_t at = base + static_cast<std::size_t>(half - 1);
            average[at] = static_cast<Sample>((a + c) >> 1);
            vertical[at] = static_cast<Coefficient>(a - c);
            horizontal[at] = 0;
            diagonal[at] = 0;
        }
    }
    // Without a bottom row, a zero vertical entry makes Inverse take the average as the top mean,
    // and a zero diagonal makes it take the horizontal entry as the top difference.
    if (rows % 2 != 0) {
        const Sample* last = in + static_cast<std::size_t>(rows - 1) * static_cast<std::size_t>(columns);
        const std::size_t base = static_cast<std::size_t>(level.halfRows - 1) * static_cast<std::size_t>(half);
        for (int k = 0; k < columns / 2; ++k) {
            const int a = last[2 * k], b = last[2 * k + 1];
            if (bad(a) || bad(b)) return kOutOfRange;
            average[base + k] = static_cast<Sample>((a + b) >> 1);
            vertical[base + k] = 0;
            horizontal[base + k] = static_cast<Coefficient>(a - b);
            diagonal[base + k] = 0;
        }
        if (columns % 2 != 0) {
            const int a = last[columns - 1];
            if (bad(a)) return kOutOfRange;
            const std::size_t at = base + static_cast<std::size_t>(half - 1);
            average[at] = static_cast<Sample>(a);
            vertical[at] = horizontal[at] = diagonal[at] = 0;
        }
    }
    return 0;
}

// Each level must already have its sizes and buffers, and its input size must equal the half size
// of the level before. Averages of samples in range stay in range, so past level 0 only the
// diagonal test can still fail.
template <class Sample, class Coefficient>
int CTransform<Sample, Coefficient>::Forward(const void* source, int levelCount, CTransformLevel* levels) const {
    const auto* in = static_cast<const Sample*>(source);
    for (int i = 0; i < levelCount; ++i) {
        if (const int result = ForwardLevel(in, levels[i])) return result;
        in = static_cast<const Sample*>(levels[i].average);
    }
    return 0;
}

// The average band comes in separately and level.average is not read. The output must not overlap
// it, since writing the first block would overwrite averages still to be read.
template <class Sample, class Coefficient>
void CTransform<Sample, Coefficient>::Inverse(const void* averageBand, const CTransformLevel& level,
                                              void* output) const {
    // 32-bit coefficients are summed in 64 bits, so that no stream, however
    // damaged, can overflow the sums.
    using Wide = std::conditional_t<sizeof(Coefficient) == 4, std::int64_t, std::int32_t>;
    const int rows = level.rows, columns = level.columns, half = level.halfColumns;
    const auto* average = static_cast<const Sample*>(averageBand);
    const auto* vertical = static_cast<const Coefficient*>(level.vertical);
    const auto* horizontal = static_cast<const Coefficient*>(level.horizontal);
    const auto* diagonal = static_cast<const Coefficient*>(level.diagonal);
    auto* out = static_cast<Sample*>(output);

    for (int j = 0; j < level.halfRows; ++j) {
        Sample* top = out + static_cast<std::size_t>(2 * j) * static_cast<std::size_t>(columns);
        Sample* bottom = 2 * j + 1 < rows ? top + columns : nullptr;
        const std::size_t base = static_cast<std::size_t>(j) * static_cast<std::size_t>(half);
        for (int k = 0; k < half; ++k) {
            const Wide v = vertical[base + k], d = diagonal[base + k];
            // The average lost the low bit of the sum of the two row means, but their difference v
            // has the same parity, so adding v / 2 rounded up restores the top mean. For A B C D =
            // 7 2 4 3 the bands hold average 3, vertical 1, horizontal 3, diagonal 4. Here mean =
            // 3 + 1 = 4, diff = 3 + 2 = 5, a = 4 + 3 = 7 and b = 2; below, bottomDiff = 1, c = 4 -
            // 1 + 1 = 4 and d = 3.
            const Wide mean = average[base + k] + ((v + 1) >> 1);
            const Wide diff = horizontal[base + k] + ((d + 1) >> 1);
            const Wide a = mean + ((diff + 1) >> 1);
            const bool right = 2 * k + 1 < columns;
            top[2 * k] = static_cast<Sample>(a);
            if (right) top[2 * k + 1] = static_cast<Sample>(a - diff);
            if (bottom != nullptr) {
                const Wide bottomDiff = diff - d;
                const Wide c = mean - v + ((bottomDiff + 1) >> 1);
                bottom[2 * k] = static_cast<Sample>(c);
                if (right) bottom[2 * k + 1] = static_cast<Sample>(c - bottomDiff);
            }
        }
    }
}

// The template bodies exist only in this source file and the header declares these instantiations
// extern, so a new pair needs a line here, one in the header and a case in Create.
template class CTransform<std::uint16_t, std::int16_t>;
template class CTransform<std::int16_t, std::int16_t>;
template class CTransform<std::uint16_t, std::int32_t>;
template class CTransform<std::int16_t, std::int32_t>;
template class CTransform<std::uint8_t, std::int16_t>;
template class CTransform<std::int8_t, std::int16_t>;
