// One subtraction filter shared by threads that filter frames of a run at
// once, as the display engine prepares frames: a plain mask and a split one
// (which the range mask rebuilds on every request), through the identity and
// through a shifting modality LUT, each thread's frames matching what one
// thread alone makes, without a data race.
#include "common/imagesettings/filterdsa.h"
#include "common/imagesettings/subtractcontext.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "pixelvane/imagecontext.h"

#include "testsupport/filestorebytes.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

CDSASettings FilterThreadsSplit() {
    CDSASettings split;
    split.SetSplit(true);
    split.SetPixelShift1({0.5, 1});
    split.SetPixelShift2({-1, 0.25});
    split.SetSplitLine(CRect(3, 0, 3, 6));
    return split;
}

} // namespace

TEST(FilterDSAThreads, FramesFilteredAtOnceMatchOneThread) {
    NTest::CTempDir dir;
    std::string out;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_DSA_FIXTURE + " " + dir.Path() + " 2>&1", &out), 0)
        << out;
    CDImage image(CString::FromUtf8(dir / "xa20.dcm"));
    const CCodecMetaData& meta = image.GetNormalizedMetaPixelData();
    std::vector<CFileStore> frames;
    for (int i = 0; i < image.GetFrameCount(); ++i) frames.push_back(image.GetFrame(i).GetNormalizedPixelData(0));
    ASSERT_EQ(frames.size(), 20u);

    const CDModalityLUT identity, shifting(5, 1);
    const struct {
        const char* what;
        CDSASettings settings;
        const CDModalityLUT* lut;
        int landscape;
    } cases[] = {
        {"a plain mask", CDSASettings(), &identity, 0},
        {"a split mask", FilterThreadsSplit(), &identity, 30},
        {"a shifting LUT", CDSASettings(), &shifting, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CSubtractContext> context = CSubtractContext::CreateInstance(&image, 0, 1, c.settings);
        ref_ptr<CVImageContext> view(new CVImageContext(&image, 5, static_cast<IVContextLoader*>(nullptr)));
        const CRangeMask* mask = context->FindRangeMask(view.get());
        ASSERT_NE(mask, nullptr);
        ref_ptr<CFilterDSA> filter(new CFilterDSA(*mask, c.landscape, *c.lut));

        std::vector<std::string> alone;
        for (const CFileStore& frame : frames) alone.push_back(NTest::Bytes(filter->Process(frame, meta)));
        ASSERT_FALSE(alone[5].empty());

        constexpr int kThreads = 8;
        std::vector<std::vector<std::string>> together(kThreads, std::vector<std::string>(frames.size()));
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Each thread starts at a frame of its own and goes round.
                for (std::size_t k = 0; k < frames.size(); ++k) {
                    const std::size_t f = (k + static_cast<std::size_t>(t) * 3) % frames.size();
                    together[static_cast<std::size_t>(t)][f] = NTest::Bytes(filter->Process(frames[f], meta));
                }
            });
        for (std::thread& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(together[static_cast<std::size_t>(t)], alone) << "thread " << t;
    }
}
