// JPEG coding from several threads at once: the imaging layer is loaded on
// first use from whichever thread comes first, and the clip tables of
// decompression are built once while other threads read them.
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "jfif_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(JfifThreads, FirstUseFromManyThreads) {
    constexpr int kThreads = 6;
    // 10 bits stored: decoding clips with a table.
    const CCodecMetaData meta = NJfifTest::Grey(16, 10, 64, 64);
    std::string plain;
    for (int i = 0; i < 64 * 64; ++i) plain += {char(i & 0xFF), char((i >> 8) & 0x03)};
    std::atomic<int> waiting{kThreads};
    std::vector<std::string> decoded(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            const std::unique_ptr<CCodec> codec = CCodec::CreateInstanceX(NDcm::uidTSJPEG12BitDefault);
            const CFileStore encoded = codec->EncodeX(NJfifTest::Store(plain), meta, CPixelPadding(), L"90");
            CFileStore out;
            codec->DecodeX(&out, encoded, meta, nullptr);
            decoded[t] = NJfifTest::Bytes(out);
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(decoded[t], decoded[0]);
        EXPECT_LE(NJfifTest::MaxDifference(decoded[t], plain, 16), 16);
    }
}

} // namespace
