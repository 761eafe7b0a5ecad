// libFuzzer target over images: any bytes, as a Part 10 file, become an
// image whose frames are decoded and normalised one by one with their
// merged overlay planes and their pixel padding worked out and changed for
// lossy compression, whose pixel descriptions, ultrasound regions, geometry
// and timing are read and whose overlay groups are removed. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh image_fuzz);
// the corpus lives outside the repository.
#include "basecraft/vecmath.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/pixeldata.h"
#include "modelcore/regionus.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

// A file of the process's own in shared memory, rewritten for each input.
const std::string& DiskPath() {
    static const std::string path = "/dev/shm/lv_image_fuzz." + std::to_string(::getpid()) + ".dcm";
    return path;
}

// Enough frames to reach every path, few enough to stay fast.
constexpr int kMaxFrames = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        CFile file;
        if (!file.Open(CString::FromUtf8(DiskPath()), CFile::modeCreate | CFile::modeWrite)) return 0;
        file.Write(data, static_cast<UINT>(size));
    }
    CDImage image{CString::FromUtf8(DiskPath())};
    image.GetNormalizedMetaPixelData();
    image.GetDecodedMetaPixelData();
    const int frames = image.GetFrameCount();
    for (int i = 0; i < frames && i < kMaxFrames; ++i) {
        const CDFrame& frame = image.GetFrame(i);
        frame.GetNormalizedPixelData(0);
        CFileStore decoded;
        CDMetaPixelData meta;
        frame.DecodeToLevel(&decoded, &meta, 1);
        frame.GetOverlayData();
        CDPixelData pixels(&image, i);
        pixels.SetCalculatePixelpadding(true);
        pixels.GetPixelPadding();
        if (pixels.Decode(0)) {
            pixels.ChangePixelPaddingForLossyCompression();
            pixels.Normalize();
        }
    }
    CQuantity dx, dy;
    image.GetRegionsUS().GetLength(&dx, &dy, CVector(10, 10, 0), CVector(100, 50, 0));
    image.GetRepresentativeFrame();
    double x = 0, y = 0;
    image.GetPixelSpacing(&x, &y);
    CVector row, column;
    image.GetImageOrientation(&row, &column);
    image.GetRecommendedFrameRate(&x);
    image.GetOverlayCount();
    if (image.HasOverlays()) image.RemoveAllOverlays();
    return 0;
}
