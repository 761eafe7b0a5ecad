// Sample utilities: keeping the stored bits, two's complement and offset
// binary, widening bytes.
#include "codec/codecutil.h"

#include "codec/codecmetadata.h"
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

CCodecMetaData Layout(int allocated, int stored, int high, int width = 1, int height = 1,
                      EPhotoInterp photo = PI_MONOCHROME2, int spp = 1) {
    return NCodecTest::Describe(photo, spp, allocated, stored, high, width, height);
}

// One sample through each of the three functions.
template <class T>
void ExpectSample(const CCodecMetaData& meta, T in, T masked, T unsignedValue, T signedValue) {
    T out = 0;
    NCodecUtil::MaskBits(&out, &in, meta);
    EXPECT_EQ(out, masked) << std::hex << in;
    NCodecUtil::MakeUnsigned(&out, &in, meta, 1);
    EXPECT_EQ(out, unsignedValue) << std::hex << in;
    NCodecUtil::MakeSigned(&out, &in, meta, 1);
    EXPECT_EQ(out, signedValue) << std::hex << in;
}

TEST(CodecUtil, StoredBitsAndSignBitTable) {
    // 12 bits at the bottom of 16: -1 (0xFFFF) becomes 0x07FF, and 0x07FF
    // becomes 0x0FFF when made signed.
    ExpectSample<std::uint16_t>(Layout(16, 12, 11), 0xFFFF, 0x0FFF, 0x07FF, 0x07FF);
    ExpectSample<std::uint16_t>(Layout(16, 12, 11), 0x07FF, 0x07FF, 0x0FFF, 0x0FFF);
    // 12 bits at the top of 16.
    ExpectSample<std::uint16_t>(Layout(16, 12, 15), 0x1234, 0x1230, 0x9230, 0x9230);
    ExpectSample<std::uint16_t>(Layout(16, 16, 15), 0xFFFF, 0xFFFF, 0x7FFF, 0x7FFF);
    ExpectSample<std::uint8_t>(Layout(8, 8, 7), 0x80, 0x80, 0x00, 0x00);
    ExpectSample<std::uint8_t>(Layout(8, 8, 7), 0x7F, 0x7F, 0xFF, 0xFF);
    ExpectSample<std::uint8_t>(Layout(8, 6, 5), 0xFF, 0x3F, 0x1F, 0x1F);
    // A layout that failed validation gives some mask, never an undefined shift.
    ExpectSample<std::uint16_t>(Layout(16, 0, 20), 0xFFFF, 0x0000, 0x0000, 0x0000);
    ExpectSample<std::uint16_t>(Layout(16, 12, 3), 0xFFFF, 0x000F, 0x0007, 0x0007);
}

TEST(CodecUtil, OffsetBinaryIsTwosComplementPlusHalfTheRange) {
    const CCodecMetaData meta = Layout(16, 12, 11);
    std::vector<std::uint16_t> stored;
    for (int v = -2048; v < 2048; ++v) stored.push_back(static_cast<std::uint16_t>(v) & 0x0FFF);
    std::vector<std::uint16_t> offset(stored.size());
    NCodecUtil::MakeUnsigned(offset.data(), stored.data(), meta, static_cast<int>(stored.size()));
    for (std::size_t i = 0; i < stored.size(); ++i) ASSERT_EQ(offset[i], i) << i;
    // Back again, in place.
    NCodecUtil::MakeSigned(offset.data(), offset.data(), meta, static_cast<int>(offset.size()));
    EXPECT_EQ(offset, stored);
}

TEST(CodecUtil, MaskingCoversTheWholeFrameAndNoMore) {
    // 3 x 2 samples of 16 bits, on an odd address as a store's offset may give.
    std::vector<std::uint8_t> buffer(1 + 12, 0xFF);
    NCodecUtil::MaskBits(buffer.data() + 1, buffer.data() + 1, Layout(16, 10, 9, 3, 2));
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x03, 0xFF, 0x03, 0xFF, 0x03, 0xFF, 0x03, 0xFF, 0x03, 0xFF,
                                                 0x03}));

    // A 5 x 4 frame of 4:2:2 holds 48 bytes, not 5 x 4 x 3.
    const CCodecMetaData ybr = Layout(8, 7, 6, 5, 4, PI_YBR_FULL_422, 3);
    auto frame = std::make_unique<std::uint8_t[]>(48);
    std::fill(frame.get(), frame.get() + 48, 0xFF);
    NCodecUtil::MaskBits(frame.get(), frame.get(), ybr);
    for (int i = 0; i < 48; ++i) ASSERT_EQ(frame[i], 0x7F) << i;

    // 1-bit samples: no whole byte to mask.
    auto bits = std::make_unique<std::uint8_t[]>(1);
    bits[0] = 0xFF;
    NCodecUtil::MaskBits(bits.get(), bits.get(), Layout(1, 1, 0, 4, 2));
    EXPECT_EQ(bits[0], 0xFF);
}

TEST(CodecUtil, ByteToWordBufferZeroExtends) {
    const unsigned char bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    std::unique_ptr<unsigned short[]> words(NCodecUtil::ByteToWordBuffer(bytes, 5));
    EXPECT_EQ(std::vector<unsigned short>(words.get(), words.get() + 5),
              (std::vector<unsigned short>{0x0000, 0x0001, 0x007F, 0x0080, 0x00FF}));
    std::unique_ptr<unsigned short[]> none(NCodecUtil::ByteToWordBuffer(bytes, 0));
}

} // namespace
