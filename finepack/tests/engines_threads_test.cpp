// Engines made and used on many threads at once: the manager, the lookup
// and cost tables are built by whichever thread comes first, and every
// thread's streams are the same.
#include "finepack/engines/ceimagedesc.h"
#include "finepack/engines/cemanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> RoundTrip(int type, const std::vector<std::uint16_t>& image, bool& same) {
    CEImageDesc desc;
    desc.photometric = "MONO";
    desc.rows = 64;
    desc.columns = 64;
    desc.bitsAllocated = type == 21 ? 8 : 16;
    desc.bitsStored = desc.bitsAllocated;
    auto engine = CEManager::GetCEManager()->GetCE(type, &desc);
    const unsigned bytes = type == 21 ? 4096 : 8192;
    std::vector<std::uint32_t> out(4096);
    unsigned in = bytes, written = 16000;
    engine->InitCompress();
    engine->Compress(image.data(), &in, out.data(), &written);
    unsigned end = 16;
    engine->EndCompress(reinterpret_cast<std::uint8_t*>(out.data()) + written, &end);
    const auto* stream = reinterpret_cast<const std::uint8_t*>(out.data());
    std::vector<std::uint16_t> back(image.size());
    unsigned size = written + end, room = bytes;
    engine->InitExpand();
    engine->Expand(stream, &size, back.data(), &room);
    same = std::equal(reinterpret_cast<const std::uint8_t*>(back.data()),
                      reinterpret_cast<const std::uint8_t*>(back.data()) + bytes,
                      reinterpret_cast<const std::uint8_t*>(image.data()));
    return std::vector<std::uint8_t>(stream, stream + written + end);
}

TEST(EngineThreads, FirstUseOnManyThreads) {
    std::vector<std::uint16_t> image(64 * 64);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint16_t>((i * 37) % 1500 + i / 64);
    constexpr int kThreads = 8;
    std::vector<std::vector<std::uint8_t>> streams(kThreads);
    std::vector<int> same(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            bool ok = false;
            streams[t] = RoundTrip(t % 2 != 0 ? 21 : 20, image, ok);
            same[t] = ok ? 1 : 0;
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(same[t], 1) << t;
        EXPECT_EQ(streams[t], streams[t % 2]) << t;
    }
}

} // namespace
