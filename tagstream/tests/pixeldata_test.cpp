/*
 * Exercises the pixel data container in memory, with no stream or file involved. Two helpers build
 * frames of constant filler bytes, so the checks rest on counts, lengths and flags rather than on
 * image content. Frames pass from a local vector into the container together with a transfer
 * syntax, which then decides how compression and total length are reported.
 */
#include "basecraft/guidts.h"
#include "tagstream/pixeldata.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using NDcm::CFragment;
using NDcm::CFrame;
using NDcm::CPixelData;

CFrame FrameOf(std::initializer_list<unsigned> fragmentLengths) {
    CFrame frame;
    for (unsigned length : fragmentLengths) frame.AddFragment(CFragment(std::vector<BYTE>(length, 0x5A)));
    return frame;
}

// Builds every frame separately, since each needs its own owner: a count of 2 with {100, 7, 30}
// gives two frames of three fragments.
std::vector<std::unique_ptr<CFrame>> Frames(int count, std::initializer_list<unsigned> fragmentLengths) {
    std::vector<std::unique_ptr<CFrame>> frames;
    for (int i = 0; i < count; ++i) frames.push_back(std::make_unique<CFrame>(FrameOf(fragmentLengths)));
    return frames;
}

TEST(PixelData, NewPixelDataIsEmptyAndCountsAsCompressed) {
    const CPixelData pixels;
    EXPECT_TRUE(pixels.IsEmpty());
    EXPECT_EQ(pixels.GetFrameCount(), 0);
    EXPECT_FALSE(pixels.GetTransferSyntax().IsValid());
    // Without a valid transfer syntax the answer is still true, so it does not imply that frames
    // exist.
    EXPECT_TRUE(pixels.IsCompressed());
    EXPECT_THROW(pixels.GetFrame(0), std::out_of_range);
}

TEST(PixelData, TransferSyntaxLeavesTheFrames) {
    CPixelData pixels;
    auto frames = Frames(3, {512});
    ASSERT_TRUE(pixels.SetFrames(&frames, NDcm::uidTSJPEG2000));
    // SetFrames takes the frames over and leaves the caller's vector empty.
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(pixels.GetFrameCount(), 3);
    EXPECT_TRUE(pixels.IsCompressed());
    // The undefined length of encapsulated pixel data; under the native syntax below it becomes
    // the sum, 1536.
    EXPECT_EQ(pixels.GetLength(), 0xFFFFFFFFu);

    pixels.SetTransferSyntax(NDcm::uidTSExplicitLittleEndian);
    EXPECT_FALSE(pixels.IsCompressed());
    EXPECT_EQ(pixels.GetFrameCount(), 3);
    EXPECT_EQ(pixels.GetLength(), 3u * 512u);
    EXPECT_TRUE(pixels.GetTransferSyntax() == NDcm::uidTSExplicitLittleEndian);
}

TEST(PixelData, FramesAndFragmentsByIndex) {
    CPixelData pixels;
    auto frames = Frames(2, {100, 7, 30});
    pixels.SetFrames(&frames, NDcm::uidTSRLELossless);
    const CPixelData& read = pixels;
    ASSERT_EQ(read.GetFrame(1).GetFragmentCount(), 3);
    // 100 + 7 + 30: the odd fragment is counted without padding.
    EXPECT_EQ(read.GetFrame(1).GetLength(), 137u);
    EXPECT_EQ(read.GetFrame(1).GetFragment(1).GetLength(), 7u);
    EXPECT_THROW(read.GetFrame(1).GetFragment(3), std::out_of_range);
    EXPECT_THROW(pixels.GetFrame(-1), std::out_of_range);
    pixels.GetFrame(0).AddFragment(CFragment(std::vector<BYTE>{1, 2}, false));
    EXPECT_EQ(read.GetFrame(0).GetFragmentCount(), 4);
    EXPECT_FALSE(read.GetFrame(0).GetFragment(3).IsLittleEndian());
}

TEST(PixelData, CopyAndEmpty) {
    CPixelData source;
    auto frames = Frames(2, {16});
    source.SetFrames(&frames, NDcm::uidTSImplicitLittleEndian);

    CPixelData copy;
    auto old = Frames(5, {1});
    // Older frames make sure that Copy replaces: 2 frames remain, not 7.
    copy.SetFrames(&old, NDcm::uidTSJPEG8BitDefault);
    copy.Copy(source);
    EXPECT_EQ(copy.GetFrameCount(), 2);
    EXPECT_TRUE(copy.GetTransferSyntax() == NDcm::uidTSImplicitLittleEndian);
    EXPECT_NE(&copy.GetFrame(0).GetFragment(0), &source.GetFrame(0).GetFragment(0)); // a deep copy
    EXPECT_EQ(copy.GetLength(), 32u);

    copy.Empty();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_FALSE(copy.GetTransferSyntax().IsValid());
    EXPECT_EQ(source.GetFrameCount(), 2);
}

} // namespace
