// The LUT cache claimed from eight threads at once while the palette
// changes and the maximum moves: every thread gets its own context's LUT,
// and ThreadSanitizer sees no race.
#include "pixelvane/imagecontext.h"
#include "pixelvane/lut.h"

#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(LutThreads, EightClaimingThreads) {
    constexpr int kThreads = 8, kRounds = 300;
    NTest::CFakeSurface surface;
    std::vector<std::unique_ptr<CDImage>> images;
    std::vector<ref_ptr<CVImageContext>> contexts;
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    for (int t = 0; t < kThreads; ++t) {
        images.push_back(NTest::GreyImage({0, 1}, 12));
        contexts.push_back(new CVImageContext(images.back().get(), 0, loader.get()));
        // Pairs of threads level through the same windows, so that they
        // share LUTs as well as evict each other's.
        contexts.back()->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(0, 4096), WT_USER, L"W"));
        contexts.back()->GetWindowLevel(true);
        contexts.back()->GetModalityLUT();
        contexts.back()->GetPresentationTable();
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CVImageContext* context = contexts[static_cast<std::size_t>(t)].get();
            for (int r = 0; r < kRounds; ++r) {
                const int low = (t / 2) * 500 + r % 7;
                context->SetWindowLevel(CDWindowLevel(CDMinMaxPrime(low, low + 2048), WT_USER, L"W"));
                const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context, &surface);
                // Just below the window's minimum is black, its top white.
                if ((*lut)[low] != 0 || (*lut)[low + 2047] != 255) ++wrong;
            }
        });
    }
    for (int r = 0; r < 50; ++r) {
        (new CVMsgSystemPaletteChanged)->Send();
        CVLUT::SetPreferredMaximumOfLUTs(static_cast<unsigned>(r % 5));
        std::this_thread::yield();
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(CVLUT::GetCachedCount(), 4u);
    CVLUT::SetPreferredMaximumOfLUTs(4);
}

} // namespace
