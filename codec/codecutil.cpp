#include "codec/codecutil.h"

#include "codec/codecmetadata.h"

#include <cstdint>
#include <cstring>

namespace NCodecUtil {
namespace {

struct SSampleBits {
    int width; // bits per sample: 8 or 16
    std::uint32_t mask; // the stored bits at their position
    std::uint32_t sign; // the sign bit of the stored value
};

// Worked out in 64 bits and cut to the sample width, so that a description
// that failed validation gives a harmless mask instead of an undefined shift.
SSampleBits SampleBits(const CCodecMetaData& meta) {
    SSampleBits bits{meta.m_nBitsAllocated == 8 ? 8 : 16, 0, 0};
    const std::uint64_t widthMask = (std::uint64_t{1} << bits.width) - 1;
    const int stored = meta.m_nBitsStored;
    const int low = meta.m_nHighBit - stored + 1;
    if (stored > 0) {
        std::uint64_t ones = stored >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << stored) - 1;
        if (low < 0)
            ones = -low >= 64 ? 0 : ones >> -low;
        else
            ones = low >= bits.width ? 0 : ones << low;
        bits.mask = static_cast<std::uint32_t>(ones & widthMask);
    }
    if (meta.m_nHighBit >= 0 && meta.m_nHighBit < bits.width) bits.sign = std::uint32_t{1} << meta.m_nHighBit;
    return bits;
}

template <class Op>
void ForEachSample(void* dst, const void* src, int width, LONGLONG count, Op op) {
    auto* out = static_cast<unsigned char*>(dst);
    const auto* in = static_cast<const unsigned char*>(src);
    if (width == 8) {
        for (LONGLONG i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(op(in[i]));
        return;
    }
    // Byte copies: a store's offset may leave 16-bit samples unaligned.
    for (LONGLONG i = 0; i < count; ++i) {
        std::uint16_t v;
        std::memcpy(&v, in + 2 * i, 2);
        v = static_cast<std::uint16_t>(op(v));
        std::memcpy(out + 2 * i, &v, 2);
    }
}

} // namespace

void MaskBits(void* dst, const void* src, const CCodecMetaData& meta) {
    const SSampleBits bits = SampleBits(meta);
    // A 4:2:2 frame holds fewer samples than width x height x 3, and a frame
    // of 1-bit samples none of a full byte: the byte size bounds the count.
    const LONGLONG samples = static_cast<LONGLONG>(meta.m_size.cx) * meta.m_size.cy * meta.m_nSamplesPerPixel;
    const LONGLONG held = meta.GetByteSize() / (bits.width / 8);
    ForEachSample(dst, src, bits.width, samples < held ? samples : held,
                  [&](std::uint32_t v) { return v & bits.mask; });
}

void MakeUnsigned(void* dst, const void* src, const CCodecMetaData& meta, int count) {
    const SSampleBits bits = SampleBits(meta);
    ForEachSample(dst, src, bits.width, count, [&](std::uint32_t v) { return (v ^ bits.sign) & bits.mask; });
}

void MakeSigned(void* dst, const void* src, const CCodecMetaData& meta, int count) {
    const SSampleBits bits = SampleBits(meta);
    ForEachSample(dst, src, bits.width, count, [&](std::uint32_t v) { return (v & bits.mask) ^ bits.sign; });
}

unsigned short* ByteToWordBuffer(const unsigned char* bytes, unsigned int count) {
    auto* words = new unsigned short[count];
    for (unsigned int i = 0; i < count; ++i) words[i] = bytes[i];
    return words;
}

} // namespace NCodecUtil
