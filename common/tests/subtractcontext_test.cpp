// The subtraction context over XA runs that pydicom writes: range masks from
// the image's mask subtraction description or from parameters, the filters
// it installs compared with numpy, the mask frames the cine skips, and the
// window of a subtracted image.
#include "common/imagesettings/filterdsa.h"
#include "common/imagesettings/subtractcontext.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"

#include "cinetest.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/filestorebytes.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SubtractContext : public ::testing::Test {
protected:
    // The fixture's files are written once for the suite; the tests only read them.
    static void SetUpTestSuite() {
        s_dir = new NTest::CTempDir;
        s_status = NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_DSA_FIXTURE + " " + s_dir->Path() + " 2>&1",
                              &s_output);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_status, 0) << s_output; }
    std::unique_ptr<CDImage> Image(const char* name) const {
        return std::make_unique<CDImage>(CString::FromUtf8(m_dir / name));
    }
    static ref_ptr<CVImageContext> Context(CDImage* image, int frame) {
        return new CVImageContext(image, frame, static_cast<IVContextLoader*>(nullptr));
    }

    static inline NTest::CTempDir* s_dir = nullptr;
    static inline int s_status = -1;
    static inline std::string s_output;
    const NTest::CTempDir& m_dir = *s_dir;
};

std::vector<int> Frames(const CRangeMask& mask) {
    const RG<int>& frames = mask.GetMaskFrames();
    return std::vector<int>(frames.GetData(), frames.GetData() + frames.GetSize());
}

} // namespace

// Frames 3 to 20 subtracted as numpy subtracts the average of frames 1 and 2.
TEST_F(SubtractContext, TheImagesDescriptionSubtractsAsNumpy) {
    auto image = Image("xa20.dcm");
    std::unique_ptr<CSubtractContext> context = CSubtractContext::CreateInstance(image.get());
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->HasMultipleMasks());
    const std::string reference = NTest::ReadFile(m_dir / "xa20_sub.raw");
    const std::size_t frameBytes = 6 * 8 * 2;
    ASSERT_EQ(reference.size(), 18 * frameBytes);

    for (int frame = 0; frame < 20; ++frame) {
        SCOPED_TRACE(frame);
        ref_ptr<CVImageContext> view = Context(image.get(), frame);
        context->SetFilter(view.get());
        if (frame < 2) {
            EXPECT_EQ(context->FindRangeMask(view.get()), nullptr);
            EXPECT_FALSE(view->GetFilter()) << "a mask frame is shown as it is";
            continue;
        }
        const CRangeMask* mask = context->FindRangeMask(view.get());
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(Frames(*mask), (std::vector<int>{0, 1}));
        ASSERT_TRUE(view->GetFilter());
        const std::string ours = NTest::Bytes(view->GetFilter()->Process(
            image->GetFrame(frame).GetNormalizedPixelData(0), image->GetNormalizedMetaPixelData()));
        EXPECT_EQ(ours, reference.substr(static_cast<std::size_t>(frame - 2) * frameBytes, frameBytes));
    }

    // One filter serves the frames of one range until the landscape changes.
    ref_ptr<CVImageContext> a = Context(image.get(), 3), b = Context(image.get(), 4);
    context->SetFilter(a.get());
    context->SetFilter(b.get());
    EXPECT_EQ(a->GetFilter().get(), b->GetFilter().get());
    context->SetLandscapeFactor(50);
    context->SetFilter(b.get());
    EXPECT_NE(a->GetFilter().get(), b->GetFilter().get());

    // Another image's context gets no subtraction.
    auto other = Image("xa20.dcm");
    ref_ptr<CVImageContext> foreign = Context(other.get(), 5);
    context->SetFilter(foreign.get());
    EXPECT_FALSE(foreign->GetFilter());
}

TEST_F(SubtractContext, MaskFramesLeaveTheCine) {
    NTest::CTempDir logDir;
    NTest::CLogCapture log(logDir / "log.txt");
    auto image = Image("xa20.dcm");
    std::unique_ptr<CSubtractContext> context = CSubtractContext::CreateInstance(image.get());
    ASSERT_TRUE(context);
    NTest::CBufferViewport viewport;
    ref_ptr<CVCineContext> cine(new CVCineContext(&viewport));
    RGR<CVImageContext> frames;
    for (int i = 0; i < 20; ++i) frames.Add(Context(image.get(), i).get());
    cine->Init(frames, nullptr);
    context->DeselectMaskFramesFromCine(cine);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(cine->IsFrameSelected(i), i >= 2) << i;
    EXPECT_EQ(log.Count({"32220", "DSA: Removed maskframe 0 from cine"}), 1) << log.Text();
    EXPECT_EQ(log.Count({"32220", "DSA: Removed maskframe 1 from cine"}), 1);
    EXPECT_EQ(log.Count({"32220"}), 2);

    // A context from parameters covers every frame.
    CSubtractContext::CreateInstance(image.get(), 4, 6, CDSASettings())->DeselectMaskFramesFromCine(cine);
    EXPECT_EQ(log.Count({"32220"}), 2);
}

// Mask frame numbers the run lacks are dropped; an item left without any
// is skipped, and a description of such items alone gives no context.
TEST_F(SubtractContext, MaskFramesTheRunLacksAreDropped) {
    auto bad = Image("xa20_bad.dcm");
    std::unique_ptr<CSubtractContext> context = CSubtractContext::CreateInstance(bad.get());
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->HasMultipleMasks()) << "the item with frames 0 and 25 is skipped";
    ref_ptr<CVImageContext> view = Context(bad.get(), 7);
    const CRangeMask* mask = context->FindRangeMask(view.get());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(Frames(*mask), (std::vector<int>{1}));
    EXPECT_EQ(mask->GetDSASettings().GetPixelShift(), (NVTransform::CSizeImg{-1.5, -0.5}));
    context->SetFilter(view.get());
    EXPECT_TRUE(view->GetFilter());

    auto none = Image("xa20_none.dcm");
    EXPECT_FALSE(CSubtractContext::CreateInstance(none.get()));
    std::unique_ptr<CSubtractContext> fallback = CSubtractContext::CreateInstance(none.get(), 4, -1, CDSASettings());
    ASSERT_TRUE(fallback);
    ref_ptr<CVImageContext> first = Context(none.get(), 0);
    ASSERT_NE(fallback->FindRangeMask(first.get()), nullptr);
    EXPECT_EQ(Frames(*fallback->FindRangeMask(first.get())), (std::vector<int>{4}));
}

TEST_F(SubtractContext, ParametersAndWindows) {
    auto ten = Image("wl10.dcm");
    std::unique_ptr<CSubtractContext> swapped = CSubtractContext::CreateInstance(ten.get(), 12, 3, CDSASettings());
    ref_ptr<CVImageContext> last = Context(ten.get(), 9);
    ASSERT_NE(swapped->FindRangeMask(last.get()), nullptr);
    EXPECT_EQ(Frames(*swapped->FindRangeMask(last.get())), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));

    auto twelve = Image("xa20.dcm");
    auto signed8 = Image("wl8s.dcm");
    const struct {
        const char* what;
        CDImage* image;
        int landscape;
        double centre, width;
    } cases[] = {
        {"12 bits at landscape 0", twelve.get(), 0, 2048, 512},
        {"12 bits at landscape 50", twelve.get(), 50, 2048, 2304},
        {"12 bits at landscape 100", twelve.get(), 100, 2048, 4096},
        {"10 bits at landscape 0", ten.get(), 0, 512, 256},
        {"signed 8 bits at landscape 0", signed8.get(), 0, 0, 256},
        {"signed 8 bits at landscape 100", signed8.get(), 100, 0, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = CSubtractContext::CreateInstance(c.image, 0, 0, CDSASettings());
        context->SetLandscapeFactor(c.landscape);
        const CDWindowLevel window = context->GetWindowLevel();
        EXPECT_EQ(window.GetType(), WT_DERIVED);
        EXPECT_DOUBLE_EQ(window.GetCenter(), c.centre);
        EXPECT_DOUBLE_EQ(window.GetWidth(), c.width);
    }
}

// The 20-frame run the tests read is an X-ray angiography multi-frame that
// dciodvfy finds nothing wrong with.
TEST_F(SubtractContext, TheRunIsAValidAngiographyMultiFrame) {
    const NTest::SIodVerdict verdict = NTest::Dciodvfy(m_dir / "xa20.dcm");
    EXPECT_TRUE(verdict.errors.empty()) << verdict.ErrorText();
    EXPECT_NE(verdict.output.find("XAImage"), std::string::npos) << verdict.output;
}

// The acquisition system's landscape factor, in text or binary, is the
// context's, limited to 0..100 percent; without it the factor is 0.
TEST_F(SubtractContext, TheLandscapeFactorComesFromTheImage) {
    const struct {
        const char* file;
        int landscape;
    } cases[] = {
        {"xa20.dcm", 0}, {"xa20_l40.dcm", 40}, {"xa20_l75.dcm", 75}, {"xa20_l150.dcm", 100}, {"xa20_lneg.dcm", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = Image(c.file);
        std::unique_ptr<CSubtractContext> context = CSubtractContext::CreateInstance(image.get());
        ASSERT_TRUE(context);
        EXPECT_EQ(context->GetLandscapeFactor(), c.landscape);
        // A context from parameters does not read it.
        EXPECT_EQ(CSubtractContext::CreateInstance(image.get(), 0, 1, CDSASettings())->GetLandscapeFactor(), 0);
    }
}

// A 12-bit run that the Tamrix system subtracted itself is subtracted the
// standard way with a warning; the viewing modes tell whether it did.
TEST_F(SubtractContext, TamrixSubtractedRunsAreWarnedOf) {
    const struct {
        const char* file; // maker, bits stored, recommended and the system's own viewing mode
        bool warned;
    } cases[] = {
        {"tamrix-12-NAT-NAT.dcm", true},    {"tamrix-12-NAT-BOTH.dcm", true}, {"tamrix-12-NAT-SUB.dcm", false},
        {"tamrix-12-SUB-SUB.dcm", true},    {"tamrix-12-SUB-NAT.dcm", false}, {"tamrix-12-SUB--.dcm", false},
        {"tamrix-12-none-BOTH.dcm", true},  {"tamrix-10-NAT-NAT.dcm", false}, {"tamrix-10-SUB-SUB.dcm", false},
        {"tamrix-10-none-BOTH.dcm", false}, {"other-12-NAT-NAT.dcm", false},  {"other-12-SUB-SUB.dcm", false},
        {"other-12-none-BOTH.dcm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        NTest::CTempDir logDir;
        NTest::CLogCapture log(logDir / "log.txt");
        auto image = Image(c.file);
        std::unique_ptr<CSubtractContext> context = CSubtractContext::CreateInstance(image.get());
        ASSERT_TRUE(context);
        EXPECT_EQ(log.Count({"32219", "using standard subtraction instead of the Tamrix subtraction operator"}),
                  c.warned ? 1 : 0)
            << log.Text();
        // The subtraction is the standard one either way.
        ref_ptr<CVImageContext> view = Context(image.get(), 1);
        context->SetFilter(view.get());
        EXPECT_TRUE(view->GetFilter());
    }
}

// Runs of random samples subtracted at landscape factors across the range
// come out as numpy subtracts them, 8, 12, 14 and 16 bits, and signed 12 bits
// whose negative samples read as words above the range.
TEST_F(SubtractContext, SubtractsAsNumpyAtEveryLandscape) {
    const struct {
        const char* run;
        std::size_t frameBytes;
    } runs[] = {
        {"run12", 5 * 7 * 2}, {"run8", 5 * 7}, {"run12s", 5 * 7 * 2}, {"run14", 5 * 7 * 2}, {"run16", 5 * 7 * 2}};
    for (const auto& r : runs)
        for (int landscape : {0, 1, 50, 99, 100}) {
            const std::string name = std::string(r.run) + "_sub" + std::to_string(landscape);
            SCOPED_TRACE(name);
            auto image = Image((std::string(r.run) + ".dcm").c_str());
            std::unique_ptr<CSubtractContext> context = CSubtractContext::CreateInstance(image.get());
            ASSERT_TRUE(context);
            context->SetLandscapeFactor(landscape);
            const std::string reference = NTest::ReadFile(m_dir / (name + ".raw"));
            ASSERT_EQ(reference.size(), 4 * r.frameBytes);
            for (int frame = 2; frame < 6; ++frame) {
                ref_ptr<CVImageContext> view = Context(image.get(), frame);
                context->SetFilter(view.get());
                ASSERT_TRUE(view->GetFilter());
                const std::string ours = NTest::Bytes(view->GetFilter()->Process(
                    image->GetFrame(frame).GetNormalizedPixelData(0), image->GetNormalizedMetaPixelData()));
                EXPECT_EQ(ours, reference.substr(static_cast<std::size_t>(frame - 2) * r.frameBytes, r.frameBytes))
                    << "frame " << frame;
            }
        }
}
