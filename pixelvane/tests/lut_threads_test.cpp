// The LUT cache claimed from eight threads at once while the palette
// changes and the maximum moves: every thread gets its own context's LUT,
// and ThreadSanitizer sees no race. Frames drawn on several threads through
// one LUT share what it derives for drawing, made by whichever comes first,
// and so do the bands of rows of one large frame.
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/lut.h"

#include "buffersurface.h"
#include "doubles.h"
#include "pixeltest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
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

TEST(LutThreads, FramesDrawnAtOnceThroughOneLut) {
    // Each thread has its own 16-bit frame of the same samples on its own
    // surface; the windows are the same for all in each round, so that
    // they claim one LUT and ask it for its table (mirrored) or arithmetic
    // (upright) at the same moment.
    constexpr int kThreads = 6, kSide = 256;
    std::vector<int> noise;
    std::uint32_t x = 3;
    for (int i = 0; i < kSide * kSide; ++i) {
        x = x * 1664525u + 1013904223u;
        noise.push_back(static_cast<int>(x >> 16));
    }
    const double windows[][2] = {{30000, 20000}, {20000, 50000}, {40000, 9000}, {30000, 20000}};
    // The contexts are made, and their display settings' filter looked up,
    // on this thread, as the viewer does before it hands frames out.
    std::vector<std::unique_ptr<CDImage>> images;
    std::vector<ref_ptr<NTest::CFakeLoader>> loaders;
    std::vector<ref_ptr<CVImageContext>> contexts;
    for (int t = 0; t < kThreads; ++t) {
        images.push_back(NTest::GreyImage(noise, 16, false, PI_MONOCHROME2, nullptr, kSide));
        loaders.push_back(new NTest::CFakeLoader);
        loaders.back()->m_orient = CVOrient(0, t % 2 == 1);
        contexts.push_back(new CVImageContext(images.back().get(), 0, loaders.back().get()));
        contexts.back()->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        contexts.back()->GetFilter();
    }
    std::barrier start(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CVImageContext* context = contexts[static_cast<std::size_t>(t)].get();
            NTest::CBufferSurface surface(eDisplayStaticGray, CSize(kSide, kSide));
            surface.SetImageContext(context);
            for (const auto& w : windows) {
                context->SetWindowLevel(
                    CDWindowLevel(CDMinMaxPrime::FromCW(w[0], w[1]), WF_LINEAR, 1, 0, WT_USER, L"W"));
                start.arrive_and_wait();
                surface.GetDIBComputer()->ComputeDIBX(context, CRect(0, 0, kSide, kSide));
                const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context, &surface);
                for (int py = 0; py < kSide; ++py)
                    for (int px = 0; px < kSide; ++px) {
                        const int sample = noise[static_cast<std::size_t>(py * kSide + (t % 2 ? kSide - 1 - px : px))];
                        if (surface.Pixel(px, py) != static_cast<std::uint32_t>((*lut)[sample] & 0xFF)) ++wrong;
                    }
            }
            surface.SetImageContext(nullptr);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A frame of a monitor's size is drawn in bands of rows on threads of their
// own, through the LUT's arithmetic (upright) or its table (mirrored), at
// every pixel width: the bands share the LUT, the templates and the
// samples, and each writes only its rows, the picture a row at a time gives.
TEST(LutThreads, ALargeFrameDrawnInBandsOfRows) {
    constexpr int kSide = 256;
    std::vector<int> noise;
    std::uint32_t x = 11;
    for (int i = 0; i < kSide * kSide; ++i) {
        x = x * 1664525u + 1013904223u;
        noise.push_back(static_cast<int>(x >> 16));
    }
    for (const bool mirrored : {false, true})
        for (const EVDisplayMode mode : {eDisplayStaticGray, eDisplayGray16, eDisplayColor}) {
            SCOPED_TRACE(testing::Message() << (mirrored ? "mirrored" : "upright") << ", mode " << mode);
            auto image = NTest::GreyImage(noise, 16, false, PI_MONOCHROME2, nullptr, kSide);
            ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
            loader->m_orient = CVOrient(0, mirrored);
            loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(30000, 20000), WF_LINEAR, 1, 0, WT_USER, L"W");
            ref_ptr<CVImageContext> context(new CVImageContext(image.get(), 0, loader.get()));
            context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 2));
            context->SetQuality(QUALITY_INTERPOLATION);
            const CSize size(2 * kSide, 2 * kSide);
            NTest::CBufferSurface whole(mode, size);
            EXPECT_EQ(NTest::PixelsDifferingFromRows(whole, context.get()), 0);
            whole.SetImageContext(nullptr);
        }
}

} // namespace
