// Images whose pixel data are shorter than their size needs, as pydicom
// writes them (shortpixels_peer.py): each drawn again and again is refused
// with one log line, touching no memory beyond its data, while a sound
// single-frame and multi-frame image beside them are drawn.
#include "modelcore/image.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/lut.h"

#include "buffersurface.h"
#include "doubles.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace shortpixels_test {

// Draws the frame into a surface of 64 x 64 three times, in both
// qualities: the number of draws refused, the last one's entry in *entry.
int DrawThrice(CDImage* image, int frame, EVDisplayMode mode, bool autoWindow, int* entry, std::uint32_t* centre) {
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    if (!autoWindow) loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"test");
    ref_ptr<CVImageContext> context(new CVImageContext(image, frame, loader.get()));
    const CSize size = image->GetSize();
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 64.0 / std::max<double>(size.cx, size.cy)));
    NTest::CBufferSurface surface(mode, CSize(64, 64));
    surface.SetImageContext(context.get());
    int refused = 0;
    for (EVQuality quality : {QUALITY_REPLICATION, QUALITY_INTERPOLATION, QUALITY_REPLICATION}) {
        context->SetQuality(quality);
        try {
            surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, 64, 64));
        } catch (const CVDrawingException& e) {
            ++refused;
            *entry = e.GetEntry();
        }
        EXPECT_EQ(surface.m_locks, 0);
    }
    *centre = surface.Pixel(32, 32);
    return refused;
}

TEST(ShortPixelData, IsRefusedOnceWithOneLineAndTheSoundFramesAreDrawn) {
    NTest::CTempDir dir;
    ASSERT_EQ(std::system((std::string(LV_PYDICOM_PYTHON) + " " + LV_SHORTPIXELS_PEER + " " + dir.Path()).c_str()), 0);
    struct SCase {
        const char* file;
        int frame;
        EVDisplayMode mode;
        bool autoWindow; // the window read from the samples
        bool drawn;
    } const cases[] = {
        {"huge8", 0, eDisplayStaticGray, false, false},
        {"huge8", 0, eDisplayColor, true, false},
        {"huge16", 0, eDisplayGray16, true, false},
        {"hugergb", 0, eDisplayColor, false, false},
        {"rowshort", 0, eDisplayStaticGray, true, false},
        // Native frames are cut evenly from the data: each one is short.
        {"framesshort", 0, eDisplayStaticGray, false, false},
        {"framesshort", 2, eDisplayColor, true, false},
        {"sound", 0, eDisplayStaticGray, true, true},
        {"sound3", 1, eDisplayColor, true, true},
    };
    for (const SCase& c : cases) {
        const std::string name = std::string(c.file) + "." + std::to_string(c.frame) + "." + std::to_string(c.mode);
        SCOPED_TRACE(name);
        CDImage image{CString::FromUtf8(dir.Path() + "/" + c.file + ".dcm")};
        NTest::CLogCapture log(dir.Path() + "/" + name + ".log");
        int entry = -1;
        std::uint32_t centre = 0xAB;
        const int refused = DrawThrice(&image, c.frame, c.mode, c.autoWindow, &entry, &centre);
        // The registry's note of a missing key comes with the first image.
        const int errors = log.Count({"<E>"}) - log.Count({"<E>", ":10591]"});
        const int shortLines = log.Count({"<E>", "Image file smaller than calculated image size"});
        if (c.drawn) {
            EXPECT_EQ(refused, 0);
            EXPECT_NE(centre, 0xABu) << "the frame is drawn";
            EXPECT_EQ(errors, 0) << log.Text();
        } else {
            EXPECT_EQ(refused, 3);
            EXPECT_EQ(entry, LE_DECOMPRESSION_FAILED);
            // One line for the frame, whatever the number of draws, and
            // it says what the image needs.
            EXPECT_EQ(shortLines, 1) << log.Text();
            EXPECT_EQ(errors, 1) << log.Text();
            EXPECT_EQ(log.Count({"bytes needed"}), 1) << log.Text();
        }
    }
}

} // namespace shortpixels_test
