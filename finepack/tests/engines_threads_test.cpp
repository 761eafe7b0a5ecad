// Engines made and used on many threads at once: the manager, the lookup
// and cost tables are built by whichever thread comes first, and every
// thread's streams are the same.
#include "finepack/engines/ceimagedesc.h"
#include "finepack/engines/cemanager.h"
#include "finepack/engines/clarivo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Compresses and expands one 64 by 64 frame on an engine of its own, reports through same whether
// the bytes match, and returns the stream for comparison between threads.
std::vector<std::uint8_t> RoundTrip(int type, const std::vector<std::uint16_t>& image, bool& same) {
    CEImageDesc desc;
    desc.photometric = "MONO";
    desc.rows = 64;
    desc.columns = 64;
    desc.bitsAllocated = type == 21 ? 8 : 16;
    desc.bitsStored = desc.bitsAllocated;
    auto engine = CEManager::GetCEManager()->GetCE(type, &desc);
    // 4096 samples of one or two bytes. Type 21 therefore reads just the first half of the 16-bit
    // image's memory, as bytes.
    const unsigned bytes = type == 21 ? 4096 : 8192;
    std::vector<std::uint32_t> out(4096);
    // Both counts go in as what is available and come back as what was used. The 16000 leaves 384
    // of the buffer's 16384 bytes for the end of the stream.
    unsigned in = bytes, written = 16000;
    engine->InitCompress();
    engine->Compress(image.data(), &in, out.data(), &written);
    unsigned end = 16;
    // The end goes directly behind the compressed bytes, so this call needs the count that
    // Compress left in written.
    engine->EndCompress(reinterpret_cast<std::uint8_t*>(out.data()) + written, &end);
    const auto* stream = reinterpret_cast<const std::uint8_t*>(out.data());
    std::vector<std::uint16_t> back(image.size());
    unsigned size = written + end, room = bytes;
    engine->InitExpand();
    engine->Expand(stream, &size, back.data(), &room);
    // Limited to the frame's bytes: for type 21 the second half of back is never filled.
    same = std::equal(reinterpret_cast<const std::uint8_t*>(back.data()),
                      reinterpret_cast<const std::uint8_t*>(back.data()) + bytes,
                      reinterpret_cast<const std::uint8_t*>(image.data()));
    return std::vector<std::uint8_t>(stream, stream + written + end);
}

TEST(EngineThreads, FirstUseOnManyThreads) {
    std::vector<std::uint16_t> image(64 * 64);
    // The largest value is 1499 + 63 = 1562, so the cast loses nothing.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint16_t>((i * 37) % 1500 + i / 64);
    constexpr int kThreads = 8;
    std::vector<std::vector<std::uint8_t>> streams(kThreads);
    // One int per thread, not vector<bool>, whose packed bits would make threads write to the same
    // memory. The vectors are sized beforehand, so each thread touches its own element without a
    // lock.
    std::vector<int> same(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            bool ok = false;
            streams[t] = RoundTrip(t % 2 != 0 ? 21 : 20, image, ok);
            same[t] = ok ? 1 : 0;
        });
    // The results may be read only after every thread has been joined.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(same[t], 1) << t;
        // Even threads are compared with thread 0 (type 20), odd ones with thread 1 (type 21).
        EXPECT_EQ(streams[t], streams[t % 2]) << t;
    }
}

// The multi-resolution engine on several threads at once, whole levels on
// some and tiles on others: every thread's stream is the same and expands
// back to the image.
TEST(EngineThreads, MultiResolutionOnManyThreads) {
    constexpr int kRows = 160, kColumns = 300;
    std::vector<std::uint16_t> image(kRows * kColumns);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint16_t>((i * 31) % 2000 + i / 300);
    constexpr int kThreads = 6;
    std::vector<std::vector<std::uint8_t>> streams(kThreads);
    std::vector<int> same(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CEImageDesc desc;
            desc.photometric = "MONO";
            desc.rows = kRows;
            desc.columns = kColumns;
            desc.bitsAllocated = desc.bitsStored = 16;
            auto engine = CEManager::GetCEManager()->GetCE(27, &desc);
            engine->SetRegionSwitch(t % 2 != 0);
            // One word per 16-bit sample, twice the size of the input.
            std::vector<std::uint32_t> out(image.size());
            unsigned in = static_cast<unsigned>(image.size() * 2), written = static_cast<unsigned>(out.size() * 4);
            // An early return leaves same[t] at 0, so the failure shows up in the checks after the
            // joins.
            if (!engine->Compress(image.data(), &in, out.data(), &written)) return;
            const auto* stream = reinterpret_cast<const std::uint8_t*>(out.data());
            streams[t].assign(stream, stream + written);
            std::vector<std::uint16_t> back(image.size());
            auto* clarivo = dynamic_cast<Korvex_Clari_Vo*>(engine.get());
            // The && chain fixes the order: each step runs only if the one before it succeeded,
            // and back is compared after level 0 has been written to it.
            same[t] = clarivo != nullptr && clarivo->InitExpand() && clarivo->BeginExpand(stream, written, 0, 0) &&
                              clarivo->RefreshToLevel(0, back.data()) && back == image
                          ? 1
                          : 0;
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(same[t], 1) << t;
        EXPECT_EQ(streams[t], streams[t % 2]) << t;
    }
    // Shows that the region switch really changes the stream; otherwise both groups would test the
    // same path.
    EXPECT_NE(streams[0], streams[1]);
}

} // namespace
