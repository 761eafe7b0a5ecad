// The reversible integer two-dimensional S-transform (the integer Haar
// transform with floor rounding) of the multi-resolution engine. Each level
// turns an image into a quarter-size average image and three detail bands;
// the next level transforms that average again. For a 2x2 block with top
// row A B and bottom row C D:
//   average     floor((floor((A + B) / 2) + floor((C + D) / 2)) / 2)
//   vertical    floor((A + B) / 2) - floor((C + D) / 2)
//   horizontal  floor(((A - B) + (C - D)) / 2)
//   diagonal    (A - B) - (C - D)
// An odd last column pairs A with C only, an odd last row A with B only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// One level: its input size and its four bands of ceil(rows / 2) x
// ceil(columns / 2) entries in raster order, the average band in the sample
// type and the details in the coefficient type. The buffers belong to the
// caller.
struct CTransformLevel {
    int rows = 0;
    int columns = 0;
    int halfRows = 0;
    int halfColumns = 0;
    void* average = nullptr;
    void* vertical = nullptr;
    void* horizontal = nullptr;
    void* diagonal = nullptr;

    void SetSize(int levelRows, int levelColumns) {
        rows = levelRows;
        columns = levelColumns;
        halfRows = (levelRows + 1) / 2;
        halfColumns = (levelColumns + 1) / 2;
    }
    std::size_t BandEntries() const {
        return static_cast<std::size_t>(halfRows) * static_cast<std::size_t>(halfColumns);
    }
};

class CTransformBase {
public:
    // Forward answers this when the image does not fit the variant's 16-bit
    // coefficients; the variant with 32-bit coefficients takes it.
    static constexpr int kOutOfRange = 2;

    // The variant of a stream's method code (0 to 5), or none.
    static std::unique_ptr<CTransformBase> Create(int method);

    // Writes level i's input image (rows x columns samples) from the average
    // band of level i (the image one level coarser) and its detail bands.
    virtual void Inverse(const void* average, const CTransformLevel& level, void* output) const = 0;
    // Fills the bands of levels 0 .. levelCount - 1, level 0 from the source
    // image and each further level from the average band before it; 0, or
    // kOutOfRange at the first sample or coefficient outside the range.
    virtual int Forward(const void* source, int levelCount, CTransformLevel* levels) const = 0;
    virtual ~CTransformBase() = default;

    virtual int SampleBytes() const = 0;
    virtual int CoefficientBytes() const = 0;
};

// The six variants: <uint16_t, int16_t> (method 0, samples at most 16383),
// <int16_t, int16_t> (1, samples -16384 .. 16383), <uint16_t, int32_t> (2),
// <int16_t, int32_t> (3), <uint8_t, int16_t> (4), <int8_t, int16_t> (5).
template <class Sample, class Coefficient>
class CTransform final : public CTransformBase {
public:
    void Inverse(const void* average, const CTransformLevel& level, void* output) const override;
    int Forward(const void* source, int levelCount, CTransformLevel* levels) const override;
    int SampleBytes() const override { return sizeof(Sample); }
    int CoefficientBytes() const override { return sizeof(Coefficient); }

private:
    int ForwardLevel(const Sample* in, const CTransformLevel& level) const;
};

extern template class CTransform<std::uint16_t, std::int16_t>;
extern template class CTransform<std::int16_t, std::int16_t>;
extern template class CTransform<std::uint16_t, std::int32_t>;
extern template class CTransform<std::int16_t, std::int32_t>;
extern template class CTransform<std::uint8_t, std::int16_t>;
extern template class CTransform<std::int8_t, std::int16_t>;
