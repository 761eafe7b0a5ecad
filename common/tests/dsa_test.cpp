// Subtraction of range masks from X-ray angiography frames written by
// pydicom: averaging, shifted and split masks, the landscape factor, mask
// frame numbers that the image does not have, and modality LUTs.
#include "common/imagesettings/filterdsa.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"

#include "testsupport/filestorebytes.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

class Subtraction : public ::testing::Test {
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
    void SetUp() override {
        ASSERT_EQ(s_status, 0) << s_output;
        m_xa8 = std::make_unique<CDImage>(CString::FromUtf8(m_dir / "xa8.dcm"));
        m_xa12 = std::make_unique<CDImage>(CString::FromUtf8(m_dir / "xa12.dcm"));
    }

    // The filtered frame, empty when the filter did not subtract.
    static std::string Subtract(CDImage* image, const CRangeMask& mask, int landscape, int frame,
                                const CDModalityLUT& lut = CDModalityLUT()) {
        ref_ptr<CFilterDSA> filter(new CFilterDSA(mask, landscape, lut));
        return NTest::Bytes(
            filter->Process(image->GetFrame(frame).GetNormalizedPixelData(0), image->GetNormalizedMetaPixelData()));
    }

    static inline NTest::CTempDir* s_dir = nullptr;
    static inline int s_status = -1;
    static inline std::string s_output;
    const NTest::CTempDir& m_dir = *s_dir;
    std::unique_ptr<CDImage> m_xa8, m_xa12;
};

// Every sample of a frame (bytes or little-endian words) is value.
bool Uniform(const std::string& bytes, int bitsAllocated, int value) {
    const std::size_t step = bitsAllocated == 8 ? 1 : 2;
    if (bytes.empty()) return false;
    for (std::size_t i = 0; i < bytes.size(); i += step) {
        int v = static_cast<std::uint8_t>(bytes[i]);
        if (step == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (v != value) return false;
    }
    return true;
}

CDSASettings Shift(double x, double y) {
    CDSASettings s;
    s.SetPixelShift({x, y});
    return s;
}

CDSASettings Split(CRect line) {
    CDSASettings s;
    s.SetSplit(true);
    s.SetPixelShift1({0, 1});
    s.SetPixelShift2({1, 0});
    s.SetSplitLine(line);
    return s;
}

} // namespace

TEST_F(Subtraction, WorkedExamples) {
    constexpr int kNone = -1;
    struct CCase {
        const char* what;
        bool twelve;
        RG<int> maskFrames;
        CDSASettings settings;
        int landscape;
        int contrast;
        int expected; // every subtracted sample, or kNone
    };
    const CCase cases[] = {
        {"12 bits at landscape 0: (1000 + 4095 - 1200) / 2", true, {0}, {}, 0, 1, 1947},
        {"landscape 50: w = 192", true, {0}, {}, 50, 1, ((4095 - 1200) * 64 + 192 * 1000) / 256},
        {"landscape 100 gives the contrast frame", true, {0}, {}, 100, 1, 1000},
        {"landscape 100 at the top of the range", true, {0}, {}, 100, 2, 4095},
        {"landscape 0 at the top of the range", true, {0}, {}, 0, 2, (4095 + 4095 - 1200) / 2},
        {"10 and 13 average to 11", false, {1, 0}, {}, 0, 0, (10 + 255 - 11) / 2},
        {"a shift of (0, 0) leaves the mask as it is", false, {0}, Shift(0, 0), 0, 1, (13 + 255 - 10) / 2},
        {"mask frame numbers the image lacks are dropped", true, {-1, 0, 4, 99}, {}, 0, 1, 1947},
        {"no mask frame the image has: no subtraction", true, {4, 99}, {}, 0, 1, kNone},
        {"no mask frame at all: no subtraction", true, {}, {}, 0, 1, kNone},
        {"a slanted split line: no subtraction", false, {2}, Split(CRect(1, 1, 3, 3)), 0, 1, kNone},
        {"a landscape above 100 counts as 100", true, {0}, {}, 150, 1, 1000},
        {"a negative landscape counts as 0", true, {0}, {}, std::numeric_limits<int>::min(), 1, 1947},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDImage* image = c.twelve ? m_xa12.get() : m_xa8.get();
        const std::string result =
            Subtract(image, CRangeMask(0, 3, c.maskFrames, c.settings, image), c.landscape, c.contrast);
        if (c.expected == kNone)
            EXPECT_TRUE(result.empty());
        else
            EXPECT_TRUE(Uniform(result, c.twelve ? 16 : 8, c.expected)) << c.expected;
    }
}

// The halves of a split mask are the masks shifted by their own shifts,
// joined at the line: a vertical line at 0 takes all from the second, a
// horizontal one at the last row all from the first.
TEST_F(Subtraction, SplitLinesJoinTheShiftedHalves) {
    const RG<int> ramp{2};
    const std::string first = NTest::Bytes(CRangeMask(0, 3, ramp, Shift(0, 1), m_xa8.get()).GetMask());
    const std::string second = NTest::Bytes(CRangeMask(0, 3, ramp, Shift(1, 0), m_xa8.get()).GetMask());
    const std::string raw = NTest::Bytes(CRangeMask(0, 3, ramp, {}, m_xa8.get()).GetRawMask());
    ASSERT_EQ(first.size(), 20u);
    ASSERT_NE(first, raw) << "the shifted halves must differ for the joins to show";
    ASSERT_NE(second, raw);
    ASSERT_NE(first, second);

    std::string columns = second;
    for (int r = 0; r < 4; ++r)
        columns.replace(static_cast<std::size_t>(r) * 5, 2, first, static_cast<std::size_t>(r) * 5, 2);
    std::string rows = second;
    rows.replace(0, 15, first, 0, 15);
    const struct {
        const char* what;
        CRect line;
        std::string expected;
    } cases[] = {
        {"vertical at 0", CRect(0, 0, 0, 4), second},
        {"horizontal at the row count", CRect(0, 4, 5, 4), first},
        {"vertical at 2", CRect(2, 0, 2, 4), columns},
        {"horizontal at 3", CRect(0, 3, 5, 3), rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRangeMask mask(0, 3, ramp, Split(c.line), m_xa8.get());
        EXPECT_EQ(NTest::Bytes(mask.GetMask()), c.expected);
    }
}

// A shifted mask is the averaged mask read at each pixel plus the shift:
// whole shifts move the ramp frame (7 per column, 35 per row) by whole
// pixels, its edge repeated, with no neighbour mixed in; half a column mixes
// the two it falls between.
TEST_F(Subtraction, ShiftedMasksReadThePixelAtTheShift) {
    const std::string raw = NTest::Bytes(CRangeMask(0, 3, {2}, {}, m_xa8.get()).GetRawMask());
    ASSERT_EQ(raw.size(), 20u);
    const auto at = [&raw](int x, int y) {
        return static_cast<int>(static_cast<std::uint8_t>(raw[static_cast<std::size_t>(std::clamp(y, 0, 3) * 5 + std::clamp(x, 0, 4))]));
    };
    const struct {
        double x, y;
    } shifts[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {2, -1}, {0.5, 0}, {0, 0.5}};
    for (const auto& shift : shifts) {
        SCOPED_TRACE(testing::Message() << "shift (" << shift.x << ", " << shift.y << ")");
        const std::string mask = NTest::Bytes(CRangeMask(0, 3, {2}, Shift(shift.x, shift.y), m_xa8.get()).GetMask());
        ASSERT_EQ(mask.size(), 20u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const int fx = static_cast<int>(std::floor(shift.x)), fy = static_cast<int>(std::floor(shift.y));
                int expected = at(x + fx, y + fy);
                if (shift.x != fx) expected = (at(x + fx, y + fy) + at(x + fx + 1, y + fy)) / 2;
                if (shift.y != fy) expected = (at(x + fx, y + fy) + at(x + fx, y + fy + 1)) / 2;
                EXPECT_EQ(static_cast<std::uint8_t>(mask[static_cast<std::size_t>(y * 5 + x)]), expected)
                    << "at (" << x << ", " << y << ")";
            }
    }
}

TEST_F(Subtraction, RangesFramesAndKeptFilters) {
    CRangeMask mask(2, 5, {3, 1, 2}, {}, m_xa12.get());
    EXPECT_EQ(mask.GetFirstMaskFrameIndex(), 1);
    EXPECT_EQ(mask.GetLastMaskFrameIndex(), 3);
    EXPECT_FALSE(mask.IsInRange(1));
    EXPECT_TRUE(mask.IsInRange(2));
    EXPECT_TRUE(mask.IsInRange(5));
    EXPECT_FALSE(mask.IsInRange(6));
    RG<int> flags{1, 1, 1, 1, 1, 1, 1};
    mask.MarkFrames(&flags);
    EXPECT_EQ(std::vector<int>(flags.GetData(), flags.GetData() + flags.GetSize()),
              (std::vector<int>{1, 1, 0, 0, 0, 0, 1}));

    // One mask frame is that frame's own data.
    CRangeMask single(0, 3, {0}, {}, m_xa12.get());
    EXPECT_EQ(NTest::Bytes(single.GetRawMask()), NTest::Bytes(m_xa12->GetFrame(0).GetNormalizedPixelData(0)));

    // The mask computed before the filter copies the range mask is the one it keeps.
    const CFileStore computed = mask.GetMask();
    const CDModalityLUT identity;
    ref_ptr<CFilterDSA> filter(new CFilterDSA(mask, 30, identity));
    EXPECT_EQ(filter->GetFilterName(), CString(L"DSA"));
    EXPECT_TRUE(filter->IsDigitalSubtraction());
    EXPECT_TRUE(filter->HasParams(computed, 30));
    EXPECT_FALSE(filter->HasParams(computed, 31));
    EXPECT_FALSE(filter->HasParams(CRangeMask(2, 5, {3, 1, 2}, {}, m_xa12.get()).GetMask(), 30));
    EXPECT_EQ(CFilterDSA::GetRange(nullptr), 0);
}

// A modality LUT may map samples far outside any range, to infinity or to
// NaN: the subtraction still gives samples of the range, without undefined
// arithmetic (which the sanitizer build traps).
TEST_F(Subtraction, LutsFarOutsideAnyRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double intercept, slope;
    } cases[] = {
        {"a huge slope", 0, 1e300},       {"a huge negative intercept", -1e300, 1},
        {"an infinite slope", 0, inf},    {"a negative infinite intercept", -inf, 1},
        {"a NaN slope", 0, std::nan("")},
    };
    CRangeMask mask(0, 3, {0}, {}, m_xa12.get());
    for (const auto& c : cases)
        for (int landscape : {0, 50}) {
            SCOPED_TRACE(std::string(c.what) + " at landscape " + std::to_string(landscape));
            const std::string result = Subtract(m_xa12.get(), mask, landscape, 3, CDModalityLUT(c.intercept, c.slope));
            ASSERT_EQ(result.size(), 40u);
            for (std::size_t i = 0; i < result.size(); i += 2)
                EXPECT_LE(static_cast<std::uint8_t>(result[i]) | static_cast<std::uint8_t>(result[i + 1]) << 8, 4095);
        }
}

// Runs of more than one block of the vector code, subtracted through
// modality LUTs that are not the identity, come out as numpy subtracts them
// at landscape factors across the range: rescales of 8, 12 and 16 bits whose
// values need rounding (with ties), a negative slope, a slope whose values
// leave the narrow range, and a Modality LUT Sequence, the image's own.
TEST_F(Subtraction, LutsAsNumpy) {
    // The fixture's rescales, "r0" to "r4", as intercept and slope.
    const std::pair<double, double> rescales[] = {{-1024, 1}, {-1024, 0.7}, {3.25, -0.3}, {0.5, 2.5}, {0, 1000}};
    constexpr std::size_t kSamples = 2 * 9 * 13; // two contrast frames
    for (const auto& [run, bytes] : {std::pair{"lut12", 2}, std::pair{"lut8", 1}, std::pair{"lut16", 2}}) {
        CDImage image{CString::FromUtf8(m_dir / (std::string(run) + ".dcm"))};
        CRangeMask mask(2, 3, {0, 1}, {}, &image);
        std::vector<std::pair<std::string, CDModalityLUT>> luts;
        for (std::size_t k = 0; k < std::size(rescales); ++k)
            luts.emplace_back("r" + std::to_string(k), CDModalityLUT(rescales[k].first, rescales[k].second));
        if (image.GetModalityLUT().GetTable()) luts.emplace_back("own", image.GetModalityLUT());
        if (std::string(run) == "lut12") {
            ASSERT_EQ(luts.size(), std::size(rescales) + 1) << "no table read";
        }
        for (const auto& [name, lut] : luts)
            for (int landscape : {0, 1, 50, 99, 100}) {
                const std::string file = std::string(run) + "_" + name + "_sub" + std::to_string(landscape) + ".raw";
                SCOPED_TRACE(file);
                const std::string reference = NTest::ReadFile(m_dir / file);
                ASSERT_EQ(reference.size(), kSamples * bytes);
                const std::size_t frameBytes = reference.size() / 2;
                for (int frame = 2; frame < 4; ++frame)
                    EXPECT_EQ(Subtract(&image, mask, landscape, frame, lut),
                              reference.substr(static_cast<std::size_t>(frame - 2) * frameBytes, frameBytes))
                        << "frame " << frame;
            }
    }
}
