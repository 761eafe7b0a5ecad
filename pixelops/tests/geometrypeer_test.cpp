// Turns and mirrors against DCMTK's dcm2pnm, the turned geometry against
// pydicom's patient points of the original pixels, and dciodvfy's verdict
// on the turned files; formats the rotation cannot move fail whole.
#include "pixelops/rotateimage.h"

#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"

#include "opsfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// Rotates fixture images in place, saves them and holds the files against independent tools, so
// that pixels, patient geometry and DICOM conformance are checked apart from the code under test.
// The second test takes the opposite path: layouts that the rotation refuses must come back with
// their pixels and size untouched. Both load a new image for each case, since processing
// overwrites it.
TEST(RotatePeer, TurnsAndMirrorsAsDcm2pnmAndKeepPatientPoints) {
    // Turns count clockwise, so three of them match a single turn to the left.
    struct CTurn {
        int turns;
        bool mirror;
        const char* option;
    } const turnCases[] = {{1, false, "+Rr"}, {3, false, "+Rl"}, {2, false, "+Rtd"}, {0, true, "+Lh"}};
    NTest::CTempDir out;
    for (const char* name : {"grey8", "grey16", "rgb", "rgbplanar"}) {
        const std::string original = NOpsTest::Fixture(name);
        const std::set<std::string> originalErrors = NTest::DciodvfyErrorSet(original);
        for (const CTurn& t : turnCases) {
            SCOPED_TRACE(std::string(name) + " " + t.option);
            auto image = NOpsTest::Load(original);
            CRotateImage rotate(t.turns, t.mirror, image.get());
            ASSERT_TRUE(rotate.Process(image.get(), image.get()));
            const std::string turned = out / (std::string(name) + t.option + ".dcm");
            ASSERT_TRUE(NOpsTest::Save(image.get(), turned));
            // The peer turns the original while it renders; the turned file is rendered without
            // options, so both outputs must agree byte for byte.
            ASSERT_EQ(NTest::Run("dcm2pnm " + std::string(t.option) + " '" + original + "' '" + out / "peer.pnm" + "'"), 0);
            ASSERT_EQ(NTest::Run("dcm2pnm '" + turned + "' '" + out / "ours.pnm" + "'"), 0);
            EXPECT_EQ(NTest::ReadFile(out / "ours.pnm"), NTest::ReadFile(out / "peer.pnm"));
            std::string said;
            if (std::string(name) == "grey16") {
                EXPECT_EQ(NOpsTest::Peer("points '" + original + "' '" + turned + "'", &said), 0) << said;
            }
            // Only errors that the original did not already have count against the rotation. The
            // difference needs sorted input, which std::set gives.
            std::set<std::string> added;
            const std::set<std::string> errors = NTest::DciodvfyErrorSet(turned);
            std::set_difference(errors.begin(), errors.end(), originalErrors.begin(), originalErrors.end(),
                                std::inserter(added, added.end()));
            // The message is evaluated only on failure, when the set has a first element.
            EXPECT_TRUE(added.empty()) << *added.begin();
        }
    }
}

TEST(RotatePeer, FormatsItCannotMoveFailAndKeepThePixels) {
    NTest::CTempDir dir;
    for (const char* name : {"ybr", "palette"}) {
        SCOPED_TRACE(name);
        NTest::CLogCapture log(dir / (std::string(name) + ".log"));
        auto image = NOpsTest::Load(NOpsTest::Fixture(name));
        const std::string before = NOpsTest::PixelBytes(*image);
        CRotateImage rotate(1, false, image.get());
        EXPECT_FALSE(rotate.Process(image.get(), image.get()));
        EXPECT_EQ(NOpsTest::PixelBytes(*image), before);
        // One quarter turn would have made this 5 x 7.
        EXPECT_EQ(image->GetSize(), CSize(7, 5));
        EXPECT_EQ(log.Logged(10755).size(), 1u);
        // Asserted rather than expected, because the next line reads the first entry. Frames are
        // numbered from 1 in the message.
        ASSERT_EQ(log.Logged(10753).size(), 1u);
        EXPECT_EQ(log.Logged(10753)[0], "error processing frame #1");
    }
}

} // namespace
