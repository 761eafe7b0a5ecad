// Region statistics and line profiles beside numpy: rectangles and random
// masks, inside and cut by the image edge, over pydicom's signed and
// rescaled CT (also with its most frequent value as padding), its RGB
// images (interleaved, and planar big-endian), a uniform region and a
// nearly uniform one with a mean far above its deviation.
#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/statistics.h"

#include "buffersurface.h"
#include "doubles.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An image shown on a surface of its own size, as a viewport holds it.
struct CShown {
    // Takes the modality LUT from the image itself, so the values measured are in the image's
    // rescaled units. It goes into the loader before the context is built, and so holds whenever
    // the context asks for it.
    explicit CShown(const std::string& path) : image(CString::FromUtf8(path)) {
        loader->m_modality = image.GetModalityLUT();
        context = new CVImageContext(&image, 0, loader.get());
        surface = std::make_unique<NTest::CBufferSurface>(context->IsColorImage() ? eDisplayColor : eDisplayStaticGray,
                                                          image.GetSize());
        surface->SetImageContext(context.get());
    }
    // The order of these members matters: the context is given the addresses of the image and the
    // loader, and the surface that of the context. Destruction runs in reverse, so the surface
    // goes first and the image last.
    CDImage image;
    ref_ptr<NTest::CFakeLoader> loader{new NTest::CFakeLoader};
    ref_ptr<CVImageContext> context;
    std::unique_ptr<NTest::CBufferSurface> surface;
};

// The tolerance is relative, with an absolute floor for magnitudes below 1: an expected 5000
// allows 5e-6, an expected 0.1 allows 1e-9.
void ExpectClose(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

// Reads two digits for each byte, so "0100" gives {1, 0}. An odd last digit is dropped, and an
// empty string gives no bytes.
std::vector<BYTE> FromHex(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The peer script runs once for the suite and writes its images and cases into s_dir, which the
// tests then read. Its error output is merged into the text shown if it fails.
class StatisticsPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string out;
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_STATS_PEER + " " + s_dir->Path() + " 2>&1", &out),
                  0)
            << out;
    }
    // Built during static initialisation, so the directory exists before SetUpTestSuite passes its
    // path to the peer.
    static inline std::unique_ptr<NTest::CTempDir> s_dir = std::make_unique<NTest::CTempDir>();
};

TEST_F(StatisticsPeer, AreasAndLinesEqualNumpy) {
    std::ifstream cases(s_dir->Path() + "/cases.txt");
    ASSERT_TRUE(cases) << "the peer wrote no cases";
    std::map<std::string, std::unique_ptr<CShown>> shown;
    int areas = 0, lines = 0;
    std::string text;
    // Each line starts with a kind and an image name: F loads an image under that name, A is an
    // area and L a line on it. An F line has to come before the lines that use its name, or at()
    // below throws. Fields are split at white space, so a path must hold none.
    while (std::getline(cases, text)) {
        std::istringstream in(text);
        std::string kind, name;
        in >> kind >> name;
        SCOPED_TRACE(text.substr(0, 120));
        if (kind == "F") {
            std::string path;
            in >> path;
            shown[name] = std::make_unique<CShown>(path);
            continue;
        }
        const CVSurface* surface = shown.at(name)->surface.get();
        CVStatistics s;
        if (kind == "A") {
            CRect rect;
            std::string mask;
            int inside = 0;
            unsigned count = 0;
            double sum, mn, mx, mean, sd;
            in >> rect.left >> rect.top >> rect.right >> rect.bottom >> mask >> inside >> count >> sum >> mn >> mx >>
                mean >> sd;
            // A "-" stands for no mask and is passed on as a null pointer.
            const std::vector<BYTE> bytes = mask == "-" ? std::vector<BYTE>() : FromHex(mask);
            // The return value is checked apart from the count, as the peer lists them as two
            // separate fields.
            EXPECT_EQ(s.ComputeArea(surface, rect, bytes.empty() ? nullptr : bytes.data()), inside != 0);
            EXPECT_EQ(s.m_count, count);
            ExpectClose(s.m_sum, sum, "sum");
            if (count) {
                ExpectClose(s.m_min, mn, "minimum");
                ExpectClose(s.m_max, mx, "maximum");
                ExpectClose(s.m_sum / s.m_count, mean, "mean");
            } else {
                EXPECT_EQ(s.m_min, DBL_MAX) << "nothing accumulated";
            }
            // numpy's own deviation of a region of one value that the
            // binary doubles do not hold (0.1, 5000.1) is rounding, a few
            // ulps of the mean, where ours is 0: only there an absolute
            // floor at that level applies.
            const double rounding = 8 * DBL_EPSILON * std::fabs(mean);
            // Variance is a small difference of large squares, so its tolerance scales with the
            // mean square: values near 5000 allow about 2.5e-5. With no values the tolerance is 0
            // and both sides must be equal.
            const double meanSquare = count ? s.m_sumSquares / count : 0.0;
            EXPECT_NEAR(s.GetStdDev() * s.GetStdDev(), sd * sd, 1e-12 * meanSquare) << "variance";
            EXPECT_NEAR(s.GetStdDev(), sd, 1e-9 * sd + rounding) << "standard deviation";
            ++areas;
        } else if (kind == "L") {
            CPoint a, b;
            unsigned count = 0;
            std::string samples;
            in >> a.x >> a.y >> b.x >> b.y >> count >> samples;
            ASSERT_TRUE(s.ComputeLine(surface, a, b));
            std::vector<double> expected;
            std::istringstream list(samples);
            for (std::string v; std::getline(list, v, ',');) expected.push_back(std::stod(v));
            // Stops here on a different length, since the loop below indexes the expected values
            // by the profile's size.
            ASSERT_EQ(s.m_profile.GetSize(), static_cast<int>(expected.size()));
            for (int i = 0; i < s.m_profile.GetSize(); ++i) ExpectClose(s.m_profile[i], expected[i], "sample");
            EXPECT_EQ(s.m_count, count) << "samples off the image or on padding are not counted";
            ++lines;
        }
    }
    // A truncated case file would pass the loop without testing much; these floors make it fail.
    EXPECT_GT(areas, 100);
    EXPECT_GT(lines, 30);
}

// A region whose every value is 0.1: the rounded radicand of three of
// them is below zero, and the deviation must still read 0.
TEST_F(StatisticsPeer, UniformRegionHasNoDeviation) {
    CShown uniform(s_dir->Path() + "/uniform.dcm");
    CVStatistics s;
    ASSERT_TRUE(s.ComputeArea(uniform.surface.get(), CRect(0, 0, 3, 1), nullptr));
    ASSERT_EQ(s.m_count, 3u);
    // Checks the premise of the test: the plain formula must go below zero here, where a bare
    // square root would give NaN and not 0.
    ASSERT_LT(s.m_sumSquares - s.m_sum * (s.m_sum / s.m_count), 0) << "the case no longer shows the rounding";
    EXPECT_EQ(s.GetStdDev(), 0.0);
    EXPECT_NE(s.GetFormattedValue().Find(L"Std.Dev.: 0.0\r\n"), -1) << s.GetFormattedValue().ToUtf8();
    // Has the same sums, and so the same negative radicand, but no call to ComputeArea behind
    // them.
    CVStatistics written;
    written.m_count = s.m_count;
    written.m_sum = s.m_sum;
    written.m_sumSquares = s.m_sumSquares;
    EXPECT_EQ(written.GetStdDev(), 0.0) << "sums written directly, without the shifted ones";
}

// Regions measured in parts into one object keep the first value as their
// reference: the halves of the nearly uniform image give the whole's deviation.
TEST_F(StatisticsPeer, PartsAddUpToTheWhole) {
    CShown flat(s_dir->Path() + "/nearflat.dcm");
    CVStatistics whole, parts;
    ASSERT_TRUE(whole.ComputeArea(flat.surface.get(), CRect(0, 0, 32, 32), nullptr));
    ASSERT_TRUE(parts.ComputeArea(flat.surface.get(), CRect(0, 0, 32, 16), nullptr));
    // Row 16 is measured as a line between the two areas, both end points included: 512 + 32 + 480
    // values make the 1024 of the whole.
    ASSERT_TRUE(parts.ComputeLine(flat.surface.get(), CPoint(0, 16), CPoint(31, 16)));
    ASSERT_TRUE(parts.ComputeArea(flat.surface.get(), CRect(0, 17, 32, 32), nullptr));
    ASSERT_EQ(parts.m_count, whole.m_count);
    // A deviation of 0 would make the comparison below trivial, with a tolerance of 0.
    ASSERT_GT(whole.GetStdDev(), 0.0);
    EXPECT_NEAR(parts.GetStdDev(), whole.GetStdDev(), 1e-9 * whole.GetStdDev());
}

TEST_F(StatisticsPeer, NothingToMeasureLeavesTheObjectAlone) {
    CShown ct(s_dir->Path() + "/ctpad.dcm");
    NTest::CBufferSurface unbound(eDisplayStaticGray, CSize(8, 8));
    const BYTE mask[4] = {1, 1, 1, 1};
    // One object goes through all the refused calls, so the checks at the end show that none of
    // them left a trace.
    CVStatistics s;
    EXPECT_FALSE(s.ComputeArea(nullptr, CRect(0, 0, 4, 4), nullptr));
    EXPECT_FALSE(s.ComputeArea(&unbound, CRect(0, 0, 4, 4), nullptr));
    EXPECT_FALSE(s.ComputeLine(&unbound, CPoint(0, 0), CPoint(3, 3)));
    // The right edge is exclusive: columns -4 to -1 are covered, four pixels to match the four
    // mask bytes, and column 0 is not touched.
    EXPECT_FALSE(s.ComputeArea(ct.surface.get(), CRect(-4, 0, 0, 1), mask)) << "left of the image";
    EXPECT_FALSE(s.ComputeArea(ct.surface.get(), CRect(2, 2, 2, 9), nullptr)) << "an empty rectangle";
    EXPECT_EQ(s.m_count, 0u);
    EXPECT_TRUE(s.m_profile.IsEmpty());
}

TEST(Statistics, TextBlock) {
    CVStatistics s;
    s.m_perimeter = 31.4159;
    s.m_area = 78.5398;
    s.m_areaCalibrated = true;
    s.m_imagerCalibration = true;
    // The two calibration flags act separately: the perimeter still reads "units" while the area
    // has its unit and the imager note.
    EXPECT_EQ(s.GetFormattedValue().ToUtf8(), "Perimeter: 31.42 units\r\nArea: 78.54 mm\u00b2 (imager)\r\nPixel Statistics\r\n"
                                              "----------------\r\n    Count: 0\r\n    Min: 0.0\r\n    Max: 0.0\r\n"
                                              "    Average: 0.0\r\n    Std.Dev.: 0.0\r\n")
        << "no values show as 0";
    s.m_perimeterCalibrated = true;
    s.m_imagerCalibration = false;
    s.m_areaCalibrated = false;
    s.m_area = 1250;
    s.m_count = 2;
    s.m_sum = -2000;
    // The sums of the two values -1020 and -980: the mean is -1000 and the squares add up to
    // 2000800. The variance is 2000800 / 2 - 1000000 = 400, which gives the 20.0 below; dividing
    // by count - 1 would give 28.3.
    s.m_sumSquares = 2000000.0 + 2 * 400;
    s.m_min = -1020;
    s.m_max = -980;
    EXPECT_EQ(s.GetFormattedValue().ToUtf8(), "Perimeter: 31.42 mm\r\nArea: 1250.00 pixels\r\nPixel Statistics\r\n"
                                              "----------------\r\n    Count: 2\r\n    Min: -1020.0\r\n    Max: -980.0\r\n"
                                              "    Average: -1000.0\r\n    Std.Dev.: 20.0\r\n");
}

} // namespace
