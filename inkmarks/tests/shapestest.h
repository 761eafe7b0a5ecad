// Test support for the distance, text and cutline-set tests: an image shown
// one to one on a real off-screen colour surface, and a desktop that shows
// the images it is told to.
#pragma once

#include "modelcore/image.h"
#include "pixelvane/desktop.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"

#include "doubles.h"
#include "pixeltest.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

// The image's first frame drawn at zoom 1 on a surface of the given size,
// so that screen and image pixels coincide.
struct CShownContext {
    CShownContext(CDImage* shown, CSize size) : image(shown) {
        loader = new CFakeLoader;
        loader->m_window = CDWindowLevel(CDMinMaxPrime::FromCW(128, 256), WF_LINEAR, 1, 0, WT_USER, L"test");
        context = new CVImageContext(image, 0, loader.get());
        context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        context->SetQuality(QUALITY_REPLICATION);
        context->SetShowImageAnnots(true);
        surface = std::make_unique<CVSurfaceGDI>(nullptr, eDisplayColor);
        surface->DrawImage(context.get(), size, 1.0);
    }
    // The surface's pixel as 0xRRGGBB.
    unsigned Pixel(int x, int y) {
        const auto* data = static_cast<const unsigned char*>(surface->GetData());
        const unsigned char* p = data + y * surface->GetStride() + x * 4;
        const unsigned v = static_cast<unsigned>(p[2]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[0];
        surface->ReleaseData(const_cast<unsigned char*>(data));
        return v;
    }

    CDImage* image;
    ref_ptr<CFakeLoader> loader;
    ref_ptr<CVImageContext> context;
    std::unique_ptr<CVSurfaceGDI> surface;
};

struct CGreyHolder {
    std::unique_ptr<CDImage> grey;
};

// A uniform grey image of size x size pixels, shown; it outlives its context.
struct CShownGrey : CGreyHolder, CShownContext {
    explicit CShownGrey(int size = 200, const wchar_t* sopClass = nullptr)
        : CGreyHolder{GreyImage(std::vector<int>(static_cast<std::size_t>(size * size), 60), 8, false, PI_MONOCHROME2,
                                sopClass, size)},
          CShownContext(grey.get(), CSize(size, size)) {}
};

// The peer's files, made once for a suite: a reference CT image, five
// sagittal slices across it, and pydicom's text objects (textitems_peer.py).
class CPeerFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new CTempDir;
        std::string out;
        const std::string peer = std::string(LV_PYDICOM_PYTHON) + " " + LV_TEXTITEMS_PEER;
        ASSERT_EQ(NTest::Run(peer + " make " + s_dir->Path() + " 2>&1", &out), 0) << "numpy and pydicom are needed: " << out;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static inline CTempDir* s_dir = nullptr;
};

// Shows the images named; one of them may be the active one.
class CTestDesktop : public CVDesktop {
public:
    bool IsImageShown(bool* active, const CGUID& image) const override {
        const auto found = m_shown.find(image.ToString().ToUtf8());
        if (found == m_shown.end()) return false;
        *active = found->second;
        return true;
    }
    void Show(const CGUID& image, bool active = false) { m_shown[image.ToString().ToUtf8()] = active; }
    void Clear() { m_shown.clear(); }

private:
    std::map<std::string, bool> m_shown;
};

} // namespace NTest
