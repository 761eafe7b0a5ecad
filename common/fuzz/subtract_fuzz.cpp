// libFuzzer target over digital subtraction: any bytes after a short head,
// read through TagStream as a Part 10 file or a bare data set, become an
// image whose subtraction context is made from its own mask subtraction
// description or from the head's parameters; the context's filter is set on
// one frame, which is then subtracted, and the window of the subtracted image
// is worked out. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh
// subtract_fuzz); the corpus lives outside the repository.
#include "basecraft/memfile.h"
#include "common/imagesettings/subtractcontext.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/filter.h"
#include "pixelvane/imagecontext.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <cstdint>
#include <memory>

namespace {

// The head: landscape factor, choices, first and last mask frame, the
// shifts in quarter pixels, the frame shown.
struct CSubtractFuzzHead {
    int landscape = 0;
    bool fromParams = false;
    // The image's own landscape factor stays.
    bool ownLandscape = false;
    int first = 0;
    int last = -1;
    CDSASettings settings;
    int frame = 0;
};

constexpr size_t kSubtractFuzzHeadSize = 8;

CSubtractFuzzHead SubtractFuzzReadHead(const uint8_t* data) {
    CSubtractFuzzHead head;
    head.landscape = data[0] % 101;
    const uint8_t choices = data[1];
    head.fromParams = choices & 1;
    head.ownLandscape = choices & 0x40;
    head.first = data[2];
    head.last = data[3] == 0xFF ? -1 : data[3];
    const NVTransform::CSizeImg shift{static_cast<int8_t>(data[4]) / 4.0, static_cast<int8_t>(data[5]) / 4.0};
    head.settings.SetPixelShift(shift);
    if (choices & 2) {
        head.settings.SetSplit(true);
        head.settings.SetPixelShift1(shift);
        head.settings.SetPixelShift2({shift.cy, shift.cx});
        // Vertical, horizontal or slanted, at the last byte's column or row.
        const int at = data[7] % 16;
        const int kind = (choices >> 2) % 3;
        head.settings.SetSplitLine(kind == 0   ? CRect(at, 0, at, 8)
                                   : kind == 1 ? CRect(0, at, 8, at)
                                               : CRect(0, 0, at + 1, at + 2));
    }
    head.frame = data[6];
    return head;
}

std::unique_ptr<NDcm::CSet> SubtractFuzzReadSet(const uint8_t* data, size_t size) {
    auto memory = std::make_shared<CMemFile2>();
    memory->Write(data, static_cast<UINT>(size));
    memory->SeekToBegin();
    NDcm::CStrm strm(NDcm::CStrm::modeRead, memory);
    NDcm::PART10INFO info;
    const bool started = strm.IsPart10File() ? strm.ReadPart10Header(&info, nullptr) : strm.GuessTransfer();
    if (!started) return nullptr;
    auto set = std::make_unique<NDcm::CSet>();
    strm.ReadSet(set.get(), 0xFFFFFFFF);
    return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSubtractFuzzHeadSize) return 0;
    const CSubtractFuzzHead head = SubtractFuzzReadHead(data);
    std::unique_ptr<NDcm::CSet> set = SubtractFuzzReadSet(data + kSubtractFuzzHeadSize, size - kSubtractFuzzHeadSize);
    if (!set) return 0;
    CDImage image(std::move(set));
    std::unique_ptr<CSubtractContext> context =
        head.fromParams ? CSubtractContext::CreateInstance(&image, head.first, head.last, head.settings)
                        : CSubtractContext::CreateInstance(&image);
    if (!context) return 0;
    if (!head.ownLandscape) context->SetLandscapeFactor(head.landscape);
    context->GetWindowLevel();

    const int frames = image.GetFrameCount();
    const int frame = frames > 0 ? head.frame % frames : 0;
    ref_ptr<CVImageContext> view(new CVImageContext(&image, frame, static_cast<IVContextLoader*>(nullptr)));
    context->SetFilter(view.get());
    if (ref_ptr<const CVFilter> filter = view->GetFilter())
        filter->Process(image.GetFrame(frame).GetNormalizedPixelData(0), image.GetNormalizedMetaPixelData());
    return 0;
}
