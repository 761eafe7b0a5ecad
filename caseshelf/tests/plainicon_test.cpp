// The headless icon maker beside the display engine's: real images (pydicom's
// CT and MR slices, pydicom-made MONOCHROME1, RGB, YBR, palette and
// multi-frame images, a tiny 12-bit CT, a window set by dcmodify) give icons
// of the same size and form whose pixels agree.
#include "caseshelf/plainicon.h"

#include "caseshelf/tests/iconcompare.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelops/pixelops.h"
#include "tagstream/set.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace plainicon_test {

class PlainIcon : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string dir = s_dir->Path();
        std::string out;
        ASSERT_EQ(NTest::Run("mkdir -p " + dir + "/ops && " + LV_PYDICOM_PYTHON + " " + LV_DISPLAY_PEER + " " + dir +
                                 " 2>&1 && " + LV_PYDICOM_PYTHON + " " + LV_PIXELOPS_PEER + " fixtures " + dir +
                                 "/ops 2>&1",
                             &out),
                  0)
            << out;
        // pydicom's CT slice with a soft-tissue window of its own.
        ASSERT_EQ(NTest::Run("cp " + dir + "/ct_x2.dcm " + dir + "/ct_window.dcm && dcmodify -nb -q -i "
                             "'(0028,1050)=40' -i '(0028,1051)=400' " + dir + "/ct_window.dcm 2>&1",
                             &out),
                  0)
            << out;
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                                 " -c 'import pydicom.data as d, os; print(os.path.dirname(d.__file__))' 2>/dev/null",
                             &s_pydicom),
                  0);
        while (!s_pydicom.empty() && (s_pydicom.back() == '\n' || s_pydicom.back() == ' ')) s_pydicom.pop_back();
        s_pydicom += "/test_files/";
    }
    static inline std::unique_ptr<NTest::CTempDir> s_dir = std::make_unique<NTest::CTempDir>();
    static inline std::string s_pydicom;
};

TEST_F(PlainIcon, AgreesWithTheDisplayEnginesIcon) {
    struct CCase {
        const char* file; // in pydicom's test files, else in the fixtures
        bool pydicom;
        CSize icon;
    } const cases[] = {
        {"CT_small.dcm", true, CSize(128, 128)},    // CT, 16 signed bits, rescaled, padded, no window
        {"MR_small.dcm", true, CSize(128, 128)},    // its own window
        {"ct_window.dcm", false, CSize(128, 128)},  // a window set by dcmodify
        {"ops/grey16.dcm", false, CSize(102, 128)}, // CT of 12 bits, 7 x 5, rows 0.7 and columns 0.4 apart
        {"grey12m1.dcm", false, CSize(128, 90)},    // MONOCHROME1, rescaled
        {"cr.dcm", false, CSize(128, 90)},          // a computed radiograph, MONOCHROME1
        {"frames.dcm", false, CSize(128, 90)},      // three frames of 12 signed bits
        {"rgb.dcm", false, CSize(128, 90)},
        {"SC_rgb_small_odd.dcm", true, CSize(128, 128)},
        {"us.dcm", false, CSize(128, 90)},          // an RGB ultrasound frame
        {"palette.dcm", false, CSize(128, 90)},     // PALETTE COLOR
        {"ops/ybr.dcm", false, CSize(128, 92)},     // YBR_FULL, 7 x 5
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = c.pydicom ? s_pydicom + c.file : s_dir->Path() + "/" + c.file;
        // Each maker over an image of its own: neither sees what the other loaded.
        CDImage image{CString::FromUtf8(path)}, again{CString::FromUtf8(path)};
        const std::unique_ptr<NDcm::CSet> ours = NCaseShelf::MakePlainIcon(&image, CSize(128, 128));
        const std::unique_ptr<NDcm::CSet> theirs = NPixelOps::CreateIconImageSet(&again, CSize(128, 128));
        ASSERT_TRUE(ours);
        ASSERT_TRUE(theirs);
        EXPECT_EQ(NTest::IconAsImage(*ours)->GetEncodedMetaPixelData().m_size, c.icon);
        EXPECT_TRUE(NTest::IconsAgree(*ours, *theirs));
    }
}

} // namespace plainicon_test
