// CDImage: its pixel data, frame list and pixel descriptions.
#include "codec/codecstate.h"
#include "modelcore/imageimpl.h"
#include "modelcore/loadiod.h"
#include "modelcore/modellog.h"
#include "modelcore/pixeldata.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/transfersyntax.h"
#include "tagstream/value.h"

namespace {

// Gives access to the image's pixel data, its frames and the descriptions of their format, and
// replaces them. The frame list and the encoded and normalized descriptions are made on first use
// and kept in the image's private part, even by const methods. Once the list exists, its length is
// the frame count; until then the Number of Frames attribute decides. The setters for encoded data
// all end in ReplacePixelData, which keeps frame count, transfer syntax, caches and description in
// step with the new data.
constexpr NDcm::CTag tagNumberOfFrames{0x0028, 0x0008};
constexpr NDcm::CTag tagRepresentativeFrameNumber{0x0028, 0x6010};

// The frame handed out where none can be: of an image without data.
CDFrame& FallbackFrame() {
    // Both are made on the first call and shared by all callers. The image comes first because the
    // frame refers to it, and as statics they are destroyed in reverse order.
    static CDImage image{std::unique_ptr<CDLoadIOD>()};
    static CDFrame frame(&image, 0);
    return frame;
}

void LogWithUID(int id, const wchar_t* text, const CDImage* image) {
    NModelLog::Log(NGEventLog::Error, id,
                   [&] { return NGEventLog::CMessage(text) << image->GetInstanceUID().ToString(); });
}

} // namespace

int CDImage::GetFrameCount() const {
    // A built list wins over the attribute, so a changed Number of Frames has no effect here until
    // the list is dropped.
    if (!m_impl->m_frames.empty()) return static_cast<int>(m_impl->m_frames.size());
    const NDcm::CValue* value = FindValueDown(tagNumberOfFrames);
    int count = 0;
    // A missing or unreadable value means a single frame, without a log entry.
    if (!value || !value->Get(&count)) return 1;
    // Below 1 no image can be: taken as one frame, like 0.
    if (count < 1) {
        NModelLog::Log(NGEventLog::Error, 13344, [] {
            return NGEventLog::CMessage(L"Invalid value for tag %1: a framecount of 0 is not allowed, resetting to 1")
                   << tagNumberOfFrames.ToString();
        });
        return 1;
    }
    return count;
}

bool CDImage::GetFrameCountAtHand(int* count) const {
    // Lets a caller learn the count only if it is already there; on false, count is left
    // untouched.
    if (m_impl->m_frames.empty() && !IsValueAtHand(tagNumberOfFrames)) return false;
    *count = GetFrameCount();
    return true;
}

bool CDImage::MakeFrames() const {
    if (!m_impl->m_frames.empty()) return true;
    const NDcm::CPixelData* pixels = GetPixelData();
    if (!pixels) {
        LogWithUID(10192, L"%1: pixel data not found", this);
        return false;
    }
    const int count = GetFrameCount();
    // Every frame in the list needs its counterpart in the pixel data, so a mismatch yields no
    // list at all instead of a partial one.
    if (count != pixels->GetFrameCount()) {
        LogWithUID(10193, L"%1: pixel data and frame count mismatch", this);
        return false;
    }
    auto* self = const_cast<CDImage*>(this);
    m_impl->m_frames.reserve(count);
    // Uses the count read before the loop: from the first push_back on, GetFrameCount would answer
    // with the length of the growing list.
    for (int i = 0; i < count; ++i) m_impl->m_frames.push_back(std::make_unique<CDFrame>(self, i));
    return true;
}

bool CDImage::IsColor() const { return GetEncodedMetaPixelData().IsColor(); }

int CDImage::GetRepresentativeFrame() const {
    const int count = GetFrameCount();
    unsigned int number = 0;
    if (GetValue(tagRepresentativeFrameNumber, &number)) {
        // The attribute counts from 1 and the result from 0: of 10 frames, 3 gives index 2, and 12
        // is cut to the last index, 9. A 0 is caught first, as subtracting 1 from it would wrap
        // around to a huge unsigned number.
        if (number < 1) return 0;
        return number - 1 >= static_cast<unsigned int>(count - 1) ? count - 1 : static_cast<int>(number - 1);
    }
    if (count < 2) return 0;
    // Without the attribute a frame about a third of the way in is taken, by integer division: 10
    // frames give index 2, 5 give 1, and 2 give 0, so the result is never negative.
    return (count + 1) / 3 - 1;
}

const CDFrame& CDImage::GetFrame(int index) const { return const_cast<CDImage*>(this)->GetFrame(index); }

CDFrame& CDImage::GetFrame(int index) {
    // Failure is not reported to the caller, who gets the shared fallback frame instead of a null.
    // The frame list is built here on demand, so any access by index may be the first to read the
    // pixel data element.
    if (!MakeFrames() || index < 0 || index >= static_cast<int>(m_impl->m_frames.size())) return FallbackFrame();
    return *m_impl->m_frames[index];
}

void CDImage::PrefetchFrame(int index) const { GetFrame(index).PrefetchData(nullptr); }

const CDMetaPixelData& CDImage::GetEncodedMetaPixelData() const {
    // Only a valid description counts as cached; an invalid one is read again on each call. The
    // returned reference is to the cache itself, which DropDerived resets, so code that changes
    // the image must take a copy first.
    if (!m_impl->m_encoded.IsValid()) m_impl->m_encoded.ReadFrom(this);
    return m_impl->m_encoded;
}

CDMetaPixelData CDImage::GetDecodedMetaPixelData() const {
    const CDMetaPixelData& encoded = GetEncodedMetaPixelData();
    // Checked before the codec is asked, so an image without a usable description gives an invalid
    // result.
    if (!encoded.IsValid()) return CDMetaPixelData();
    return CDMetaPixelData(GetCodec()->GetDecodedMetaData(encoded));
}

const CDMetaPixelData& CDImage::GetNormalizedMetaPixelData() const {
    // Built from the encoded description and the codec, and dropped together with both in
    // DropDerived, since it would be wrong once either changes.
    if (!m_impl->m_normalized.IsValid())
        m_impl->m_normalized = CDFrame::NormalizeMetaPixelData(GetCodec(), GetEncodedMetaPixelData());
    return m_impl->m_normalized;
}

const NDcm::CPixelData* CDImage::GetPixelData() const {
    const NDcm::CValue* value = FindValueDown(NDcm::tagPixelData);
    // Null both for an image without the element and for a value that holds no pixel data; callers
    // test for it.
    return value ? value->GetPixelData() : nullptr;
}

std::unique_ptr<CDPixelData> CDImage::GetPixelData(int frame) const {
    return std::make_unique<CDPixelData>(this, frame);
}

void CDImage::SetPixelData(std::unique_ptr<NDcm::CPixelData> pixelData) {
    // Frames and descriptions made from the old data must not outlive it, so the cache goes before
    // the element is changed. A null argument removes the element.
    InvalidateCache();
    if (pixelData)
        InsertPixelData(std::move(pixelData));
    else
        RemoveValue(NDcm::tagPixelData);
}

CFileStore CDImage::GetEncodedPixelData(int frame) const { return GetFrame(frame).ReadEncodedData(); }

bool CDImage::GetDecodedPixelData(CFileStore* out, int frame) const {
    return GetFrame(frame).DecodeToLevel(out, nullptr, 0);
}

void CDImage::GetNormalizedPixelData(RG<CFileStore>* out) const {
    out->RemoveAll();
    // Without a frame list (logged) no frame would give pixels.
    if (!MakeFrames()) return;
    const int count = GetFrameCount();
    for (int i = 0; i < count; ++i) out->Add(GetFrame(i).GetNormalizedPixelData(0));
}

void CDImage::ReplacePixelData(std::unique_ptr<NDcm::CPixelData> pixelData, const CDMetaPixelData& meta) {
    // The old count has to be read from the present pixel data before anything below replaces it.
    const NDcm::CPixelData* current = GetPixelData();
    const int oldCount = current ? current->GetFrameCount() : 0;
    const int newCount = pixelData ? pixelData->GetFrameCount() : 0;
    if (newCount != oldCount) {
        // Number of Frames is required of multi-frame images only; a
        // single frame keeps a value that was there.
        if (newCount > 1 || FindValueDown(tagNumberOfFrames)) InsertValue(tagNumberOfFrames, newCount);
    }
    // The syntax is read from the new object while pixelData still owns it; it is moved away
    // further down. Null data leaves the image with an empty syntax.
    SetTransferSyntax(pixelData ? pixelData->GetTransferSyntax() : CGUID());
    InvalidateCache();
    MarkChanged(true);
    // Written before the pixel data, which drops the description again.
    const CDMetaPixelData description(meta);
    // The description is a local copy and is written after this call, so dropping the cached one
    // here does not affect it.
    SetPixelData(std::move(pixelData));
    description.WriteTo(this);
}

void CDImage::SetEncodedPixelData(const CDMetaPixelData& meta, const RG<CFileStore>& frames, const CGUID& ts) {
    // One syntax holds for the whole image, so all frames share its byte order.
    const bool littleEndian = NDcm::IsLittleEndianTS(ts);
    std::vector<std::unique_ptr<NDcm::CFrame>> list;
    for (const CFileStore& store : frames) list.push_back(std::make_unique<NDcm::CFrame>(store, littleEndian));
    auto pixelData = std::make_unique<NDcm::CPixelData>();
    pixelData->SetFrames(&list, ts);
    ReplacePixelData(std::move(pixelData), meta);
}

void CDImage::SetEncodedPixelData(const CDMetaPixelData& meta, const CFileStore& frame, const CGUID& ts) {
    SetEncodedPixelData(meta, RG<CFileStore>{frame}, ts);
}

// Replaces one frame and keeps the rest. The bytes must already be encoded in the image's present
// syntax, because that syntax is kept and nothing is converted. An index out of range, or an image
// without pixel data, returns false with nothing changed.
bool CDImage::SetEncodedPixelData(const CFileStore& frame, int index) {
    const NDcm::CPixelData* current = GetPixelData();
    if (!current || index < 0 || index >= current->GetFrameCount()) return false;
    const CGUID ts = current->GetTransferSyntax();
    std::vector<std::unique_ptr<NDcm::CFrame>> list;
    // The other frames are copied, since the object that owns them is replaced below. The count
    // stays the same, so Number of Frames is not rewritten.
    for (int i = 0; i < current->GetFrameCount(); ++i)
        list.push_back(i == index ? std::make_unique<NDcm::CFrame>(frame, NDcm::IsLittleEndianTS(ts))
                                  : std::make_unique<NDcm::CFrame>(current->GetFrame(i)));
    auto pixelData = std::make_unique<NDcm::CPixelData>();
    pixelData->SetFrames(&list, ts);
    // The image pixel module stays as it is.
    ReplacePixelData(std::move(pixelData), CDMetaPixelData());
    return true;
}

bool CDImage::AppendPixelData(int index, const CFileStore& more) {
    // The codec state is obtained for the data the frame has now, and the further bytes go to that
    // state; the pixel data element is not replaced here.
    const ref_ptr<CCodecState> state = GetFrame(index).GetCodecState(GetEncodedPixelData(index));
    return state->AppendData(more);
}
