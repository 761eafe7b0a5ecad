// The display LUT beside DCMTK's rendering: pydicom ramp images that hold
// every stored value, drawn by dcm2pnm with the same window, VOI LUT function,
// VOI LUT, modality LUT or presentation shape; our 8-bit grey LUT must give
// each pixel within one grey level of dcm2pnm's.
#include "modelcore/image.h"
#include "modelcore/modalitylut.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/lut.h"

#include "doubles.h"
#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string kRamp = std::string(LV_PYDICOM_PYTHON) + " " + LV_RAMP_PEER;

struct CPeerCase {
    const char* name;
    int bits;
    bool isSigned;
    const char* photometric;
    const char* rescale; // "slope intercept" or "none none"
    const char* lut;     // dcmmklut arguments, or none
    double center, width;
    const char* peer;    // dcm2pnm options besides the window
    EDWindowFunction function;
    bool inverse;        // a presentation shape INVERSE
};

TEST(LutPeer, GreyLevelsMatchDcm2pnm) {
    ASSERT_EQ(NTest::Run("command -v dcm2pnm dcmmklut >/dev/null"), 0) << "DCMTK's dcm2pnm and dcmmklut are needed";
    const CPeerCase cases[] = {
        {"8 bits", 8, false, "MONOCHROME2", "none none", nullptr, 128, 256, "", WF_LINEAR, false},
        {"8 bits narrow", 8, false, "MONOCHROME2", "none none", nullptr, 100, 51, "", WF_LINEAR, false},
        {"12 bits", 12, false, "MONOCHROME2", "none none", nullptr, 1000, 700, "", WF_LINEAR, false},
        {"16 bits", 16, false, "MONOCHROME2", "none none", nullptr, 30000, 20000, "", WF_LINEAR, false},
        {"12 bits signed", 12, true, "MONOCHROME2", "none none", nullptr, -100, 3000, "", WF_LINEAR, false},
        {"16 bits signed", 16, true, "MONOCHROME2", "none none", nullptr, -1000, 40000, "", WF_LINEAR, false},
        {"MONOCHROME1", 12, false, "MONOCHROME1", "none none", nullptr, 2048, 4096, "", WF_LINEAR, false},
        {"rescaled", 12, false, "MONOCHROME2", "2 -1024", nullptr, 1500, 5000, "", WF_LINEAR, false},
        {"modality LUT", 12, false, "MONOCHROME2", "none none", "+Tm -b 16 -e 4096 +Cg 2.2", 30000, 50000, "",
         WF_LINEAR, false},
        {"sigmoid", 12, false, "MONOCHROME2", "none none", nullptr, 2048, 1000, "+Wfs", WF_SIGMOID1, false},
        {"VOI LUT", 12, false, "MONOCHROME2", "none none", "+Tv -b 12 -e 4096 +Cg 0.6", 0, 0, "+Wl 1", WF_VOILUT,
         false},
        {"inverse shape", 12, false, "MONOCHROME2", "none none", nullptr, 1000, 1500, "+Piv", WF_LINEAR, true},
        // A presentation state with an INVERSE shape on MONOCHROME1 shows the
        // image as MONOCHROME1 without it: the photometric interpretation
        // does not flip it a second time.
        {"MONOCHROME1 inverse shape", 12, false, "MONOCHROME1", "none none", nullptr, 1000, 1500, "", WF_LINEAR,
         true},
    };
    NTest::CTempDir dir;
    std::string ramps = kRamp, out;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ramps += " " + dir / ("ramp" + std::to_string(i) + ".dcm") + " " + std::to_string(cases[i].bits) +
                 (cases[i].isSigned ? " 1 " : " 0 ") + cases[i].photometric + " " + cases[i].rescale;
    ASSERT_EQ(NTest::Run(ramps + " 2>&1", &out), 0) << out;
    NTest::CFakeSurface surface(eDisplayStaticGray);
    for (const CPeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / ("ramp" + std::to_string(&c - cases) + ".dcm");
        if (c.lut) {
            const std::string with = dir / "lut.dcm";
            ASSERT_EQ(NTest::Run(std::string("dcmmklut -q ") + c.lut + " +Fi " + path + " " + with + " 2>&1", &out), 0)
                << out;
            path = with;
        }
        const std::string pgm = dir / "peer.pgm";
        std::string window = c.function == WF_VOILUT ? "" : "+Ww " + std::to_string(c.center) + " " +
                                                               std::to_string(c.width) + " ";
        ASSERT_EQ(NTest::Run("dcm2pnm " + window + c.peer + " " + path + " " + pgm + " 2>&1", &out), 0) << out;
        const std::string peer = NTest::PnmSamples(pgm);

        CDImage image{CString::FromUtf8(path)};
        ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
        loader->m_modality = image.GetModalityLUT();
        if (c.function == WF_VOILUT) {
            ASSERT_GT(image.GetWindowLevelCount(), 0);
            loader->m_window = image.GetWindowLevel(0);
            ASSERT_EQ(loader->m_window.GetWindowFunction(), WF_VOILUT);
        } else {
            loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(c.center, c.width), c.function,
                                             c.function == WF_SIGMOID1 ? CDWindowLevel::kStandardSigmoidSlope : 1, 0,
                                             WT_USER, L"peer");
        }
        // As a presentation-state group hands its shape over: relative to
        // the image's own polarity (INVERSE exclusive-or MONOCHROME1).
        loader->m_inverted = c.inverse && std::string(c.photometric) != "MONOCHROME1";
        ref_ptr<CVImageContext> context(new CVImageContext(&image, 0, loader.get()));
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context.get(), &surface);

        const int count = 1 << c.bits;
        ASSERT_EQ(lut->GetEntryCount(), count);
        ASSERT_GE(peer.size(), static_cast<std::size_t>(count));
        int worst = 0, at = 0;
        for (int i = 0; i < count; ++i) {
            const int ours = (*lut)[lut->GetFirstValue() + i];
            const int theirs = static_cast<unsigned char>(peer[static_cast<std::size_t>(i)]);
            if (std::abs(ours - theirs) > worst) {
                worst = std::abs(ours - theirs);
                at = i;
            }
        }
        EXPECT_LE(worst, 1) << "stored value " << lut->GetFirstValue() + at << ": ours "
                            << (*lut)[lut->GetFirstValue() + at] << ", dcm2pnm "
                            << static_cast<int>(static_cast<unsigned char>(peer[static_cast<std::size_t>(at)]));
    }
}

} // namespace
