// libFuzzer target over key-image notes and text reports: any bytes, as a
// Part 10 file, become a note in a study that holds an image for each
// instance its content references (of one to four frames); its references
// are read, queried, edited and removed. The same data set as a report
// gives its text, template and renderability, and takes a new text. Built
// with -DLV_FUZZ=ON by clang (scripts/fuzz.sh keynote_fuzz); the corpus
// lives outside the repository.
#include "modelcore/fileutil.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/series.h"
#include "modelcore/srcontent.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

const std::string& DiskPath() {
    static const std::string path = "/dev/shm/lv_keynote_fuzz." + std::to_string(::getpid()) + ".dcm";
    return path;
}

// Enough images to reach every path, few enough to stay fast.
constexpr int kMaxImages = 8;

// An image of the study for each instance the content names.
void AddReferencedImages(const NDcm::CSet& set, CDStudy* study) {
    const NDcm::CSequence* content = set.GetSequence(NSrContent::tagContentSequence);
    int made = 0;
    for (int i = 0; content && i < content->GetSize() && made < kMaxImages; ++i) {
        const NDcm::CSequence* refs = content->GetAt(i).GetSequence(NSrContent::tagReferencedSOPSequence);
        for (int r = 0; refs && r < refs->GetSize() && made < kMaxImages; ++r) {
            const CGUID uid = refs->GetAt(r).GetUID(NDcm::tagReferencedSOPInstanceUID);
            if (!uid.IsValid() || study->FindImage(uid, false)) continue;
            auto image = std::make_unique<NDcm::CSet>();
            image->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7.2"));
            image->InsertValue(NDcm::tagSOPInstanceUID, uid);
            image->InsertValue(NDcm::tagStudyInstanceUID, CString(L"2.25.8"));
            image->InsertValue(NDcm::tagSeriesInstanceUID, CString(made % 2 ? L"2.25.91" : L"2.25.92"));
            image->InsertValue(NDcm::CTag(0x0028, 0x0008), made % 4 + 1);
            study->AddIOD(std::make_unique<CDImage>(std::move(image)));
            ++made;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        CFile file;
        if (!file.Open(CString::FromUtf8(DiskPath()), CFile::modeCreate | CFile::modeWrite)) return 0;
        file.Write(data, static_cast<UINT>(size));
    }
    auto set = std::make_unique<NDcm::CSet>();
    if (!NDFileUtil::LoadFile(nullptr, set.get(), CString::FromUtf8(DiskPath()), NDcm::CTag(0xFFFE, 0xFFFF))) return 0;

    auto reportSet = std::make_unique<NDcm::CSet>();
    reportSet->Copy(*set);
    CDStructuredReport report(std::move(reportSet));
    CString text;
    report.GetSimpleReport(&text);
    report.GetContentTemplate();
    report.IsRenderable();
    report.IsVerified();
    report.SetSimpleReport(text + L"\n");
    report.GetSimpleReport(&text);

    CDStudy study;
    AddReferencedImages(*set, &study);
    auto note = std::make_unique<CDKeyNote>(std::move(set));
    CDKeyNote* keyNote = note.get();
    study.AddKeyNote(std::move(note));
    keyNote->GetLabel();
    keyNote->GetDescription();
    keyNote->GetCreator();
    keyNote->IsEmpty();
    keyNote->GetKeyFrameCount();
    RG<CDImageFrame> frames;
    keyNote->GetReferencedFrames(&frames);
    if (CDSeries* series = keyNote->GetVirtualSeries()) series->GetImageCount();
    for (int s = 0; s < study.GetSeriesCount(); ++s) {
        CDSeries* series = study.GetSeries(s);
        for (int i = 0; i < series->GetImageCount(); ++i) {
            const CDImage* image = series->GetImage(i);
            keyNote->IsImageReferenced(image);
            keyNote->IsFrameReferenced(image, 1);
            keyNote->InsertFrameRef(image, 1);
            keyNote->RemoveFrameRef(image, 0);
            keyNote->RemoveFrameRef(image, 1);
        }
    }
    keyNote->SetDescription(L"fuzz");
    keyNote->RemoveAllRefs();
    keyNote->IsEmpty();
    return 0;
}
