#include "fieldkit/pixelfield.h"

#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "fieldkit/dcmtags.h"
#include "fieldkit/dcmtags_private.h"
#include "fieldkit/littleendian.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <vector>

using namespace NFieldKit;

namespace {

constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFF;

} // namespace

CD_OSTREL_PIXELDATA::CD_OSTREL_PIXELDATA() : m_pixelData(std::make_unique<NDcm::CPixelData>()) {}
CD_OSTREL_PIXELDATA::CD_OSTREL_PIXELDATA(bool) : CD_OSTREL_PIXELDATA() {}
CD_OSTREL_PIXELDATA::CD_OSTREL_PIXELDATA(const CD_OSTREL_PIXELDATA& other)
    : CD_OSTREL_BASE(other), m_pixelData(std::make_unique<NDcm::CPixelData>()), m_kind(other.m_kind) {
    m_pixelData->Copy(*other.m_pixelData);
}
CD_OSTREL_PIXELDATA& CD_OSTREL_PIXELDATA::operator=(const CD_OSTREL_PIXELDATA& other) {
    if (this != &other) {
        m_pixelData->Copy(*other.m_pixelData);
        m_kind = other.m_kind;
    }
    return *this;
}
CD_OSTREL_PIXELDATA::~CD_OSTREL_PIXELDATA() = default;

void CD_OSTREL_PIXELDATA::SetKindFrom(const NDcm::CPixelData& pixelData) {
    if (pixelData.GetFrameCount() == 0)
        m_kind = kindNoPixelData;
    else if (pixelData.IsCompressed())
        m_kind = pixelData.GetFrameCount() == 1 ? kindOneFrameCompressed : kindFramesCompressed;
    else
        m_kind = pixelData.GetFrameCount() == 1 ? kindOneFrame : kindFrames;
}

void CD_OSTREL_PIXELDATA::SetPixelData(const NDcm::CPixelData& pixelData) {
    m_pixelData->Copy(pixelData);
    SetKindFrom(*m_pixelData);
}

void CD_OSTREL_PIXELDATA::Empty() { m_pixelData->Empty(); }

unsigned long CD_OSTREL_PIXELDATA::GetBufferSize() const {
    if (m_pixelData->IsEmpty()) return 0;
    std::uint64_t length = 0;
    if (m_kind == kindFramesCompressed) {
        length = m_pixelData->GetStrmLength();
    } else {
        for (int i = 0; i < m_pixelData->GetFrameCount(); ++i) length += m_pixelData->GetFrame(i).GetLength();
    }
    return static_cast<unsigned long>(Align8(length));
}

bool CD_OSTREL_PIXELDATA::CanRead(const void* slot, const CDVariableArea& area) const {
    const auto* words = static_cast<const unsigned char*>(slot);
    const std::uint32_t offset = GetU32(words + 4);
    const std::uint32_t count = GetU32(words + 8);
    if (count == 0) return true;
    // An encapsulated stream ends with its delimiter, or with the block.
    if (count == kUndefinedLength) return area.Holds(offset, 0);
    return area.Holds(offset, static_cast<std::uint64_t>(count) * (GetU32(words) ? 1 : 2));
}

int CD_OSTREL_PIXELDATA::Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag) {
    if (!set || !CanRead(slot, area)) return 0;
    const auto* words = static_cast<const unsigned char*>(slot);
    const bool bytes = GetU32(words) != 0;
    const std::uint32_t offset = GetU32(words + 4);
    const std::uint32_t count = GetU32(words + 8);
    int frames = 1;
    if (!set->GetValue(DCM_IMGNUMBEROFFRAMES, &frames)) frames = 1;

    auto read = std::make_unique<NDcm::CPixelData>();
    int kind = kindNoPixelData;
    if (count == kUndefinedLength) {
        // Several frames in one stream; a single frame never comes this way.
        if (frames <= 1) return 0;
        // The stream is read in place, no further than the block goes.
        auto file = std::make_shared<CMemFile2>(reinterpret_cast<BYTE*>(const_cast<char*>(area.base + offset)),
                                                static_cast<UINT>(area.length - offset));
        NDcm::CStrm strm(NDcm::CStrm::modeRead);
        strm.SetTransferSyntax(NDcm::uidTSJPEG8BitDefault);
        strm.Attach(file);
        if (!strm.ReadPixelData(read.get(), kUndefinedLength, NDcm::EVR_OB, *set)) return 0;
        kind = kindFramesCompressed;
    } else if (count != 0) {
        const std::uint64_t length = static_cast<std::uint64_t>(count) * (bytes ? 1 : 2);
        if (length >= kUndefinedLength) return 0;
        auto file = std::make_shared<CMemFile2>(reinterpret_cast<BYTE*>(const_cast<char*>(area.base + offset)),
                                                static_cast<UINT>(length));
        NDcm::CStrm strm(NDcm::CStrm::modeRead);
        strm.SetTransferSyntax(NDcm::uidTSExplicitLittleEndian);
        strm.Attach(file);
        if (!strm.ReadPixelData(read.get(), static_cast<unsigned int>(length), NDcm::EVR_OB, *set)) return 0;
        // The private attribute marks a single frame that is JPEG data already.
        RG<CString> marks;
        const bool marked = set->GetValue(DCM_TAG_3111_1102, &marks) && marks.GetSize() > 0;
        if (marked && read->GetFrameCount() == 1) {
            std::vector<std::unique_ptr<NDcm::CFrame>> list;
            list.push_back(std::make_unique<NDcm::CFrame>(read->GetFrame(0)));
            read->SetFrames(&list, NDcm::uidTSJPEG8BitDefault);
        }
        kind = marked ? kindOneFrameCompressed : read->GetFrameCount() <= 1 ? kindOneFrame : kindFrames;
    }
    m_pixelData = std::move(read);
    m_kind = kind;
    auto copy = std::make_unique<NDcm::CPixelData>();
    copy->Copy(*m_pixelData);
    set->InsertPixelData(std::move(copy));
    return 1;
}

int CD_OSTREL_PIXELDATA::Write(void*, char*, unsigned long*) const { return 0; }

int CD_OSTREL_PIXELDATA::ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) {
    *empty = 1;
    if (tag != DCM_PIXELDATA) return 0;
    if (const NDcm::CPixelData* pixels = set.GetPixelData())
        m_pixelData->Copy(*pixels);
    else
        m_pixelData->Empty();
    for (int i = 0; i < m_pixelData->GetFrameCount(); ++i)
        if (m_pixelData->GetFrame(i).GetLength() != 0) *empty = 0;
    if (*empty)
        m_kind = kindNoPixelData;
    else
        SetKindFrom(*m_pixelData);
    return 1;
}
