// libFuzzer target over the annotation factory: any bytes, as a Part 10
// file, are read as a presentation state whose graphic and text objects and
// display shutter become annotations (written back into an item and read
// again), and as an image whose legacy marks of frames 0 and 1 become
// annotations. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh
// annotfactory_fuzz, seeded with the factory tests' presentation states,
// shutters and legacy images); the corpus lives outside the repository.
#include "basecraft/rgr.h"
#include "inkmarks/annotfactory.h"
#include "modelcore/image.h"
#include "modelcore/presentationstate.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/orient.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

const std::string& DiskPath() {
    static const std::string path = "/dev/shm/lv_annotfactory_fuzz." + std::to_string(::getpid()) + ".dcm";
    return path;
}

void Exercise(CVAnnot* annot) {
    if (!annot) return;
    NDcm::CSet item;
    annot->WriteTo(&item, CVOrient(), true);
    annot->GetRectImgROI();
    annot->GetSizeImg();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterAnnotFactory();
    {
        CFile file;
        if (!file.Open(CString::FromUtf8(DiskPath()), CFile::modeCreate | CFile::modeWrite)) return 0;
        file.Write(data, static_cast<UINT>(size));
    }
    {
        CDPresentationState state{CString::FromUtf8(DiskPath())};
        if (state.Load()) {
            const CVDisplayedArea area;
            if (const NDcm::CSequence* annotations = state.GetSet()->GetSequence(NDcm::CTag(0x0070, 0x0001))) {
                for (int i = 0; i < annotations->GetSize(); ++i) {
                    for (WORD element : {WORD(0x0008), WORD(0x0009)}) {
                        const NDcm::CSequence* items = annotations->GetAt(i).GetSequence(NDcm::CTag(0x0070, element));
                        for (int j = 0; items && j < items->GetSize(); ++j)
                            Exercise(CVAnnot::CreateAnnotFrom(items->GetAt(j), area).get());
                    }
                }
            }
            const ref_ptr<CVAnnot> shutter = CVAnnot::CreateShutterFrom(&state);
            Exercise(shutter.get());
        }
    }
    {
        CDImage image{CString::FromUtf8(DiskPath())};
        for (int frame : {0, 1}) {
            RGR<CVAnnot> annots;
            NVAnnot::CFactory::CreateAnnotsFromLegacy(&image, frame, &annots);
            for (int i = 0; i < annots.GetSize(); ++i) Exercise(annots[i]);
        }
    }
    ::unlink(DiskPath().c_str());
    return 0;
}
