// The codec factory is made on first use, from whichever thread comes
// first: threads that ask at once all get codecs of the one factory.
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecfactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(CodecFactoryThreads, FirstUseFromManyThreads) {
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<CCodecFactory*> factories(kThreads);
    std::vector<int> identities(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            for (int i = 0; i < 50; ++i) {
                identities[t] += CCodec::CreateInstance(NDcm::uidTSExplicitBigEndian)->IsIdentity() ? 1 : 0;
                identities[t] += CCodec::CreateInstance(NDcm::uidTSRLELossless)->IsIdentity() ? 1 : 0;
            }
            factories[t] = CCodecFactory::Instance();
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(factories[t], factories[0]);
        EXPECT_EQ(identities[t], 50);
    }
}

} // namespace
