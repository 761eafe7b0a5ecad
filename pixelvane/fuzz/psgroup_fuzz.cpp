// libFuzzer target over presentation-state groups: any bytes, as a Part 10
// file, become a presentation state that a group is made from and holds;
// image contexts of the frames of a fixed three-frame MONOCHROME1 image take
// their whole initial state from the group, and are saved back into it.
// The image has the UIDs of psgroup_peer.py's mf.dcm, so that states that
// dcmpsmk made for that file (the seeds) refer to it. Built with -DLV_FUZZ=ON
// by clang (scripts/fuzz.sh psgroup_fuzz); the corpus lives outside the
// repository.
#include "basecraft/filestore.h"
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::string& DiskPath() {
    static const std::string path = "/dev/shm/lv_psgroup_fuzz." + std::to_string(::getpid()) + ".dcm";
    return path;
}

CDSeries& Series() {
    static CDSeries* series = [] {
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"67");
        auto* s = new CDSeries;
        s->SetInstanceUID(CGUID(CString(L"1.2.826.0.1.3680043.67.1.2")));
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7.3"));
        set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.826.0.1.3680043.67.1.2.1"));
        set->InsertValue(NDcm::tagSeriesInstanceUID, CString(L"1.2.826.0.1.3680043.67.1.2"));
        set->InsertValue(NDcm::tagModality, CString(L"OT"));
        set->InsertValue(NDcm::CTag(0x0028, 0x0008), CString(L"3"));
        auto image = std::make_unique<CDImage>(std::move(set));
        CDMetaPixelData meta;
        meta.m_ePhotoInterp = PI_MONOCHROME1;
        meta.m_size = CSize(24, 16);
        meta.m_nSamplesPerPixel = 1;
        meta.m_nBitsAllocated = 16;
        meta.m_nBitsStored = 12;
        meta.m_nHighBit = 11;
        RG<CFileStore> frames;
        for (int f = 0; f < 3; ++f) {
            CFileStore store = CFileStore::CreateMemory(24 * 16 * 2);
            for (int i = 0; i < 24 * 16; ++i) store.GetData()[2 * i] = static_cast<BYTE>(i + f);
            frames.Add(store);
        }
        image->SetEncodedPixelData(meta, frames, NDcm::uidTSExplicitLittleEndian);
        s->AddImage(std::move(image));
        return s;
    }();
    return *series;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        CFile file;
        if (!file.Open(CString::FromUtf8(DiskPath()), CFile::modeCreate | CFile::modeWrite)) return 0;
        file.Write(data, static_cast<UINT>(size));
    }
    CDImage* image = Series().GetImage(0);
    CDPresentationState state{CString::FromUtf8(DiskPath())};
    if (!state.Load()) return 0;
    ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(&state));
    group->AddPresentationState(&state);
    group->IsMemberOfGroup(&state);
    group->IsValid();
    RGR<CVImageContext> contexts;
    for (int f = 0; f < 3; ++f) {
        ref_ptr<CVImageContext> context(new CVImageContext(image, f, group.get()));
        context->GetWindowLevel(true);
        context->GetPresentationTable();
        context->GetInverted();
        double x = 0, y = 0;
        context->GetPixelSpacing(&x, &y);
        CSize ratio;
        context->GetPixelAspectRatio(&ratio);
        group->GetUserPixelSpacing(image, f);
        group->GetPixelAspectRatio(image, f);
        group->LoadModalityLUT(image, f);
        contexts.Add(context.get());
    }
    group->ForceSaveAllImageContexts(contexts, true);
    group->InvalidateCache();
    for (int f = 0; f < 3; ++f) group->LoadWindowLevel(image, f);
    ::unlink(DiskPath().c_str());
    return 0;
}
