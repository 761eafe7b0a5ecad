// The display algorithms beside DCMTK: pydicom images (8 to 16 bits, signed,
// MONOCHROME1 with rescale, RGB, palette colour, a second frame, an overlay
// plane, a computed radiograph, an ultrasound frame, a 512 x 512 frame of 16
// stored bits) and pydicom's CT and MR files drawn onto surfaces, every pixel
// within one grey level of dcm2pnm's rendering of the same window, also
// turned, mirrored and zoomed.
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/fastcolour.h"
#include "pixelvane/lut.h"
#include "pixelvane/imagecontext.h"

#include "buffersurface.h"
#include "doubles.h"
#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace displaypeer_test {

struct CPeerCase {
    const char* name;
    const char* file;      // in the fixture folder, or a path
    int frame;
    double center, width;  // 0 width: a colour image, shown as stored
    CVOrient orient;
    double zoom;
    bool pixelRep;
    const char* peer;      // dcm2pnm options besides window and frame
    int shift;             // ours is the peer's picture moved right and down by this
    bool overlays;
};

std::string PydicomFile(const char* name) {
    std::string out;
    NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                   " -c 'import pydicom.data as d, os; print(os.path.dirname(d.__file__))' 2>/dev/null",
               &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out + "/test_files/" + name;
}

class DisplayPeer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!s_dir) s_dir = std::make_unique<NTest::CTempDir>();
        std::string out;
        ASSERT_EQ(NTest::Run("command -v dcm2pnm >/dev/null"), 0) << "DCMTK's dcm2pnm is needed";
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_DISPLAY_PEER + " " + s_dir->Path() + " 2>&1",
                             &out),
                  0)
            << out;
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static inline std::unique_ptr<NTest::CTempDir> s_dir = std::make_unique<NTest::CTempDir>();
};

// Draws the case on a surface of the turned image's size times the zoom and
// compares it with the peer's picture, of the case's file or of another
// (in the fixture folder) that holds the picture's samples at 1:1.
void Compare(const CPeerCase& c, const std::string& dir, const char* peerFile = nullptr) {
    SCOPED_TRACE(c.name);
    const std::string path = c.file[0] == '/' ? c.file : dir + "/" + c.file + ".dcm";
    const std::string peerPath = peerFile ? dir + "/" + peerFile + ".dcm" : path;
    CDImage image{CString::FromUtf8(path)};
    const bool colour = c.width == 0;
    ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
    loader->m_modality = image.GetModalityLUT();
    loader->m_window = colour ? CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"peer")
                              : CDWindowLevel(CDMinMaxPrime::FromCW(c.center, c.width), WF_LINEAR, 1, 0, WT_USER,
                                              L"peer");
    loader->m_orient = c.orient;
    ref_ptr<CVImageContext> context(new CVImageContext(&image, c.frame, loader.get()));
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, c.zoom));
    context->SetQuality(c.pixelRep ? QUALITY_REPLICATION : QUALITY_INTERPOLATION);
    context->SetShowOverlays(c.overlays);
    const CSize size = image.GetSize();
    const int w = static_cast<int>((c.orient.IsQuarterTurned() ? size.cy : size.cx) * c.zoom);
    const int h = static_cast<int>((c.orient.IsQuarterTurned() ? size.cx : size.cy) * c.zoom);
    NTest::CBufferSurface surface(colour ? eDisplayColor : eDisplayStaticGray, CSize(w, h));
    surface.SetImageContext(context.get());
    surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(0, 0, w, h));
    if (c.overlays) surface.GetDIBComputer()->ComputeOverlayX(CRect(0, 0, w, h));
    EXPECT_EQ(surface.m_locks, 0);

    const std::string pnm = dir + "/peer.pnm";
    std::string out;
    const std::string window =
        colour ? "" : "+Ww " + std::to_string(c.center) + " " + std::to_string(c.width) + " ";
    ASSERT_EQ(NTest::Run("dcm2pnm +op +F " + std::to_string(c.frame + 1) + " " + window + c.peer + " " + peerPath + " " +
                             pnm + " 2>&1",
                         &out),
              0)
        << out;
    const std::string peer = NTest::PnmSamples(pnm);

    const int channels = colour ? 3 : 1;
    const int pw = static_cast<int>(peer.size()) / (h * channels);
    ASSERT_EQ(pw, w) << "peer picture of " << peer.size() << " bytes";
    const int from = std::max(c.shift, 0), to = std::min(w, w + c.shift), toY = std::min(h, h + c.shift);
    int worst = 0, wx = 0, wy = 0, wk = 0;
    for (int y = from; y < toY; ++y)
        for (int x = from; x < to; ++x)
            for (int k = 0; k < channels; ++k) {
                const std::uint32_t px = surface.Pixel(x, y);
                const int ours = colour ? static_cast<int>((px >> (8 * (2 - k))) & 0xFF) : static_cast<int>(px);
                const int theirs = static_cast<unsigned char>(
                    peer[static_cast<std::size_t>(((y - c.shift) * pw + (x - c.shift)) * channels + k)]);
                if (std::abs(ours - theirs) > worst) {
                    worst = std::abs(ours - theirs);
                    wx = x, wy = y, wk = k;
                }
            }
    EXPECT_LE(worst, 1) << "at (" << wx << ", " << wy << ") channel " << wk << ": differs by " << worst;
}

TEST_F(DisplayPeer, ReplicatedPixelsMatchDcm2pnm) {
    const std::string ct = PydicomFile("CT_small.dcm"), mr = PydicomFile("MR_small.dcm");
    const CPeerCase cases[] = {
        {"8 bits", "grey8", 0, 128, 200, {}, 1, true, "", 0, false},
        {"8 bits signed", "grey8s", 0, 0, 180, {}, 1, true, "", 0, false},
        {"12 bits MONOCHROME1 rescaled", "grey12m1", 0, 2000, 6000, {}, 1, true, "", 0, false},
        {"16 bits", "grey16", 0, 30000, 50000, {}, 1, true, "", 0, false},
        {"second frame", "frames", 1, 0, 3000, {}, 1, true, "", 0, false},
        {"RGB", "rgb", 0, 0, 0, {}, 1, true, "", 0, false},
        {"palette colour", "palette", 0, 0, 0, {}, 1, true, "", 0, false},
        {"CT", ct.c_str(), 0, 40, 400, {}, 1, true, "", 0, false},
        {"MR", mr.c_str(), 0, 600, 1200, {}, 1, true, "", 0, false},
        {"turned right", mr.c_str(), 0, 600, 1200, {1, false}, 1, true, "+Rr", 0, false},
        {"turned over", "grey8", 0, 128, 200, {2, false}, 1, true, "+Rtd", 0, false},
        {"turned left", "rgb", 0, 0, 0, {3, false}, 1, true, "+Rl", 0, false},
        {"mirrored", ct.c_str(), 0, 40, 400, {0, true}, 1, true, "+Lh", 0, false},
        {"mirrored and turned", "grey16", 0, 30000, 50000, {1, true}, 1, true, "+Lh +Rr", 0, false},
        {"overlay", "overlay", 0, 128, 200, {}, 1, true, "+O 0", 0, true},
        // DCMTK's replicated picture is ours moved one pixel left and up;
        // ours gives each source pixel exactly its 2 x 2 target pixels.
        {"zoom 2 replicated", "grey12m1", 0, 2000, 6000, {}, 2, true, "-i +Sxf 2", -1, false},
    };
    for (const CPeerCase& c : cases) Compare(c, s_dir->Path());
}

// At 1:1 the default interpolation looks at pixel centres, which fall on
// sample centres in every one of the eight orientations: each pixel is its
// sample alone, as DCMTK's own flips and turns of dcm2pnm's picture show.
TEST_F(DisplayPeer, EveryOrientationAtOneToOneIsTheSampleItself) {
    const std::string ct = PydicomFile("CT_small.dcm"), mr = PydicomFile("MR_small.dcm");
    const struct {
        const char* name;
        std::string file;
        double center, width;
    } images[] = {{"CT", ct, 40, 400}, {"MR", mr, 600, 1200}, {"MONOCHROME1 CR", "cr", 2000, 3000}, {"RGB US", "us", 0, 0}};
    const struct {
        CVOrient orient;
        const char* peer;
    } orients[] = {{{0, false}, ""},    {{1, false}, "+Rr"},     {{2, false}, "+Rtd"},     {{3, false}, "+Rl"},
                   {{0, true}, "+Lh"}, {{1, true}, "+Lh +Rr"}, {{2, true}, "+Lh +Rtd"}, {{3, true}, "+Lh +Rl"}};
    for (const auto& image : images)
        for (const auto& o : orients) {
            const std::string name = std::string(image.name) + " " + (o.peer[0] ? o.peer : "upright");
            Compare({name.c_str(), image.file.c_str(), 0, image.center, image.width, o.orient, 1, false, o.peer, 0,
                     false},
                    s_dir->Path());
        }
}

// A frame of 16 of 16 bits stored, larger than its LUT: a new window, the
// same window drawn again (its LUT's kept table and arithmetic) and the
// first one back, upright and mirrored.
TEST_F(DisplayPeer, SixteenBitWindowsMatchDcm2pnm) {
    const CPeerCase cases[] = {
        {"a window", "grey16big", 0, 48255, 98558, {}, 1, false, "", 0, false},
        {"the same window again", "grey16big", 0, 48255, 98558, {}, 1, false, "", 0, false},
        {"a new window", "grey16big", 0, 48755, 97558, {}, 1, false, "", 0, false},
        {"a narrow one", "grey16big", 0, 60000, 4000, {}, 1, false, "", 0, false},
        {"the first one back", "grey16big", 0, 48255, 98558, {}, 1, false, "", 0, false},
        {"the first one mirrored", "grey16big", 0, 48255, 98558, {0, true}, 1, false, "+Lh", 0, false},
    };
    for (const CPeerCase& c : cases) Compare(c, s_dir->Path());
}

// One viewport's context drawn again and again onto one surface while its
// window changes, 16 of 16 bits stored, unsigned (rescaled) and signed: each
// draw within one grey level of dcm2pnm's picture of that window. A table
// or arithmetic kept for the window before would show here.
TEST_F(DisplayPeer, SixteenBitDrawsFollowEachWindowChange) {
    const struct {
        const char* file;
        std::vector<std::pair<double, double>> windows; // centre, width (rescaled)
    } images[] = {
        {"grey16big", {{48255, 98558}, {48255, 98558}, {48755, 97558}, {60000, 4000}, {48255, 98558}}},
        {"grey16sbig", {{0, 65536}, {-100, 30000}, {-100, 30000}, {20000, 800}, {0, 65536}}},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.file);
        const std::string path = s_dir->Path() + "/" + image.file + ".dcm";
        CDImage dicom{CString::FromUtf8(path)};
        ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
        loader->m_modality = dicom.GetModalityLUT();
        ref_ptr<CVImageContext> context(new CVImageContext(&dicom, 0, loader.get()));
        context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        const CSize size = dicom.GetSize();
        NTest::CBufferSurface surface(eDisplayStaticGray, size);
        surface.SetImageContext(context.get());
        for (const auto& [centre, width] : image.windows) {
            SCOPED_TRACE(std::to_string(centre) + " " + std::to_string(width));
            context->SetWindowLevel(
                CDWindowLevel(CDMinMaxPrime::FromCW(centre, width), WF_LINEAR, 1, 0, WT_USER, L"peer"));
            surface.GetDIBComputer()->ComputeDIBX(context.get(), CRect(CPoint(0, 0), size));
            const std::string pgm = s_dir->Path() + "/peer16.pgm";
            std::string out;
            ASSERT_EQ(NTest::Run("dcm2pnm +op +Ww " + std::to_string(centre) + " " + std::to_string(width) + " " +
                                     path + " " + pgm + " 2>&1",
                                 &out),
                      0)
                << out;
            const std::string peer = NTest::PnmSamples(pgm);
            ASSERT_EQ(peer.size(), static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
            int worst = 0, wx = 0, wy = 0;
            for (int y = 0; y < size.cy; ++y)
                for (int x = 0; x < size.cx; ++x) {
                    const int d = std::abs(static_cast<int>(surface.Pixel(x, y)) -
                                           static_cast<unsigned char>(peer[static_cast<std::size_t>(y * size.cx + x)]));
                    if (d > worst) worst = d, wx = x, wy = y;
                }
            EXPECT_LE(worst, 1) << "at (" << wx << ", " << wy << ")";
        }
    }
}

// Enlarged twice with interpolation, each pixel mixes the samples around
// its centre: pydicom's CT and MR slices enlarged by PIL's bilinear filter
// (which looks at centres too), windowed by dcm2pnm at 1:1. (DCMTK's own
// magnifier maps corners to corners instead: no peer for centres.)
TEST_F(DisplayPeer, InterpolatedZoomMatchesABilinearEnlargementWindowedByDcm2pnm) {
    const std::string ct = PydicomFile("CT_small.dcm"), mr = PydicomFile("MR_small.dcm");
    Compare({"CT", ct.c_str(), 0, 40, 400, {}, 2, false, "", 0, false}, s_dir->Path(), "ct_x2");
    Compare({"MR", mr.c_str(), 0, 600, 1200, {}, 2, false, "", 0, false}, s_dir->Path(), "mr_x2");
}

// A baseline JPEG made by dcmcjpeg, at 1:1 on a true-colour surface: the
// codec decodes it straight into the surface; uncompressed or rescaled it
// takes the normal algorithm, with the same picture within rounding. A strip
// one column wide at the surface's left edge, panned into the image, is left
// to the normal algorithm instead of being decoded a column before the row.
TEST_F(DisplayPeer, BaselineJpegAtOneToOneTakesTheCodecPath) {
    std::string out;
    ASSERT_EQ(NTest::Run("command -v dcmcjpeg >/dev/null"), 0) << "DCMTK's dcmcjpeg is needed";
    const std::string plain = s_dir->Path() + "/rgb.dcm", jpeg = s_dir->Path() + "/rgb_jpeg.dcm";
    ASSERT_EQ(NTest::Run("dcmcjpeg +eb +un " + plain + " " + jpeg + " 2>&1", &out), 0) << out;
    struct CCase {
        const char* name;
        std::string path;
        const char* rescale; // a Rescale Slope put in, or null
        bool codec;
    } const cases[] = {{"JPEG", jpeg, nullptr, true}, {"uncompressed", plain, nullptr, false},
                       {"JPEG rescaled", jpeg, "2", false}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDImage image{CString::FromUtf8(c.path)};
        if (c.rescale) {
            image.InsertValue(NDcm::CTag(0x0028, 0x1053), CString::FromUtf8(c.rescale));
            image.InsertValue(NDcm::CTag(0x0028, 0x1052), CString(L"0"));
        }
        ref_ptr<NTest::CFakeLoader> loader(new NTest::CFakeLoader);
        loader->m_modality = image.GetModalityLUT();
        loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"peer");
        ref_ptr<CVImageContext> context(new CVImageContext(&image, 0, loader.get()));
        context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        const CSize size = image.GetSize();
        NTest::CBufferSurface fast(eDisplayColor, size);
        fast.SetImageContext(context.get());
        IAlgorithm::CParams params(false, 0);
        params.Init(CRect(CPoint(0, 0), size), size, fast.GetTransform());
        EXPECT_EQ(NVFastColour::TryOneToOne(&fast, params), c.codec);
        EXPECT_EQ(fast.m_locks, 0);
        if (!c.codec) continue;
        // The normal algorithm's picture of the same decoded frame.
        NTest::CBufferSurface normal(eDisplayColor, size);
        normal.SetImageContext(context.get());
        params.ComputeTemplates(true);
        const ref_ptr<const CVLUT> lut = CVLUT::ClaimLUT(context.get(), &normal);
        IAlgorithm::GetInstance(image.GetNormalizedMetaPixelData(), eDisplayColor)->ComputeImageRect(&normal, lut.get(), params);
        int worst = 0;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int((fast.Pixel(x, y) >> (8 * k)) & 0xFF) -
                                                     int((normal.Pixel(x, y) >> (8 * k)) & 0xFF)));
        EXPECT_LE(worst, 1);

        // Panned so that surface column 0 shows image column 5: a strip one
        // column wide there declines; one column further right it widens
        // the strip to the left and decodes.
        const CVTransform panned({1, 1, false}, {0, 0}, {0, 0}, {5, 0});
        for (int left : {0, 1}) {
            SCOPED_TRACE(left);
            NTest::CBufferSurface strip(eDisplayColor, size);
            strip.SetImageContext(context.get());
            IAlgorithm::CParams one(false, 0);
            one.Init(CRect(left, 0, left + 1, size.cy), size, panned);
            EXPECT_EQ(NVFastColour::TryOneToOne(&strip, one), left > 0);
            if (left == 0) EXPECT_EQ(strip.Pixel(0, 0), 0xABABABABu);
            else EXPECT_EQ(strip.Pixel(1, 3) & 0xFFFFFF, normal.Pixel(6, 3) & 0xFFFFFF);
        }
    }
}

} // namespace displaypeer_test
