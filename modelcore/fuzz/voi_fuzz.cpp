// libFuzzer target over the readers of presentation values: any bytes, as a
// Part 10 file, become an image whose modality transform, window settings
// and palette are read, and a presentation state whose LUTs, rotation and
// VOI items are read and written again; as a text file, a palette. Built
// with -DLV_FUZZ=ON by clang (scripts/fuzz.sh voi_fuzz); the corpus lives
// outside the repository.
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/modalitylut.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/presentationstate.h"
#include "modelcore/windowlevel.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

const std::string& DiskPath() {
    static const std::string path = "/dev/shm/lv_voi_fuzz." + std::to_string(::getpid()) + ".dcm";
    return path;
}

void Use(const CDWindowLevel& setting) {
    NDcm::CSet written;
    setting.WriteTo(&written);
    CDWindowLevel::ReadFrom(written, false);
    setting.GetDisplayName();
    if (const CDLookupTable* table = setting.GetTable()) {
        table->CreateRescaledCopy(CDMinMaxPrime(-10, 300))->GetVOILUTEntry(0.5);
        table->CreateInvertedCopy();
    }
    if (const CDPaletteColorLUT* palette = setting.GetPaletteColorLUT()) palette->GetVOILUTEntry(0.3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        CFile file;
        if (!file.Open(CString::FromUtf8(DiskPath()), CFile::modeCreate | CFile::modeWrite)) return 0;
        file.Write(data, static_cast<UINT>(size));
    }
    CDImage image{CString::FromUtf8(DiskPath())};
    const CDModalityLUT& lut = image.GetModalityLUT();
    lut[0];
    lut[-1000];
    image.MapPixelValue(7);
    for (int i = 0; i < image.GetWindowLevelCount(); ++i) Use(image.GetWindowLevel(i));
    ref_ptr<CDPaletteColorLUT> palette(new CDPaletteColorLUT());
    palette->ReadFrom(&image);
    palette->GetVOILUTEntry(0.5);

    CDPresentationState state{CString::FromUtf8(DiskPath())};
    if (const ref_ptr<const CDLookupTable> table = state.GetPresentationTable()) table->GetVOILUTEntry(0.9);
    state.GetInverted();
    unsigned rotation = 0;
    bool flip = false;
    state.GetSpatialTransformation(&rotation, &flip);
    state.GetModalityLUT(&image);
    state.GetGraphicLayerOrderMac();
    RG<const NDcm::CSet*> items;
    state.FindAllImageItems(&items, NDcm::CTag(0x0028, 0x3110), &image, 0);
    for (const NDcm::CSet* item : items) Use(CDWindowLevel::ReadFrom(*item, lut.IsOutputSigned()));
    state.RefersImage(image.GetUID(NDcm::tagSeriesInstanceUID), image.GetInstanceUID(), -1);

    if (auto fromText = CDPaletteColorLUT::CreateFromFile(CString::FromUtf8(DiskPath()))) fromText->GetVOILUTEntry(0.7);
    return 0;
}
