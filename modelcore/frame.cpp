/*
 * Fetches a frame's encoded bytes and turns them into decoded, normalised or re-encoded pixels,
 * and merges its overlays into one plane. Pixel work goes through a short-lived CDPixelData, whose
 * Decode must succeed before its samples are used. PrefetchData can have the reading thread
 * normalise native grey samples early, and TakeNormalizedAhead collects them once that read has
 * finished. Codec state, overlays and merged plane are built on first use and kept in mutable
 * members that have no lock; only the block shared with the reading thread has a mutex.
 */
#include "modelcore/frame.h"

#include "codec/codec.h"
#include "codec/codecexception.h"
#include "codec/codecstate.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modellog.h"
#include "modelcore/overlay.h"
#include "modelcore/pixeldata.h"
#include "tagstream/pixeldata.h"

#include <functional>
#include <mutex>
#include <new>

// The image is not owned and must outlive the frame, as nearly every method goes back to it.
CDFrame::CDFrame(CDImage* image, int index) : m_index(index), m_image(image) {}

CDFrame::~CDFrame() = default;

const NDcm::CFrame* CDFrame::GetDcmFrame() const {
    const NDcm::CPixelData* pixels = m_image->GetPixelData();
    // Null stands for an image without pixel data as well as for an index outside its frames;
    // callers have to test for it.
    if (!pixels || m_index < 0 || m_index >= pixels->GetFrameCount()) return nullptr;
    return &pixels->GetFrame(m_index);
}

namespace {

// Grey samples of a valid description (checked without logging, as the
// frame's use logs what is wrong) whose stored bits move to the bottom.
bool NormalizedByMoving(const CCodecMetaData& m) {
    const bool grey = m.m_ePhotoInterp == PI_MONOCHROME1 || m.m_ePhotoInterp == PI_MONOCHROME2;
    // The high bit must leave room for all stored bits below it: 12 stored bits need a high bit of
    // 11 or more, and in 16 allocated bits at most 15.
    const bool valid = (m.m_nBitsAllocated == 8 || m.m_nBitsAllocated == 16) && m.m_nBitsStored >= 1 &&
                       m.m_nBitsStored <= m.m_nBitsAllocated && m.m_nHighBit >= m.m_nBitsStored - 1 &&
                       m.m_nHighBit < m.m_nBitsAllocated && m.m_nSamplesPerPixel == 1 && m.GetByteSize() > 0;
    // Among valid layouts only samples that fill their allocation give false, such as 16 stored in
    // 16 with high bit 15. 12 stored in 16 gives true with high bit 11 as well as 15.
    const bool moves = m.m_nHighBit != m.m_nBitsAllocated - 1 || m.m_nBitsStored != m.m_nBitsAllocated;
    return grey && valid && moves;
}

} // namespace

// The frame's normalised samples, made on the read-ahead's thread from
// the bytes it read. Until the read counts as done only that thread
// touches it; the mutex orders what it wrote before whoever takes it.
struct CDFrame::SNormalizedAhead {
    std::mutex mutex;
    CCodecMetaData encoded;
    std::unique_ptr<CCodec> codec; // the identity codec, made on the caller's thread
    CFileStore normalized;
    bool done = false;

    void Normalize(const CFileStore& bytes) {
        // Held for the whole run, so a taker sees either nothing or the finished samples with done
        // set. Each early return leaves done false, which makes the taker fall back to normal
        // decoding.
        std::lock_guard lock(mutex);
        // Short data are refused (and logged) when the frame is used.
        if (bytes.GetLength() < encoded.GetByteSize() || !codec) return;
        // The codec is moved out, so this works only once per object. The padding is left at its
        // default here; TakeNormalizedAhead supplies the image's own.
        CDPixelData pixels(encoded, bytes, CPixelPadding(), std::move(codec));
        if (!pixels.Decode(0) || !pixels.Normalize()) return;
        normalized = pixels.GetFileStore();
        done = true;
    }
};

void CDFrame::PrefetchData(CFile* file) const {
    const NDcm::CFrame* frame = GetDcmFrame();
    if (!frame) return;
    std::function<void(const CFileStore&)> then;
    // A cine normalises every frame it shows: the reading thread does it
    // ahead where nothing but the samples' bits move, so that the window's
    // thread need not. Other layouts and codecs are left to the frame's use.
    const CDMetaPixelData& meta = m_image->GetEncodedMetaPixelData();
    // While an earlier result waits to be taken, no second one is prepared; the frame is then read
    // ahead without a callback.
    if (!m_normalizedAhead && NormalizedByMoving(meta) && m_image->GetCodec()->IsIdentity()) {
        // Shared ownership lets the reading thread finish even if the frame drops its pointer
        // first. The description is copied in, so that thread need not touch the image.
        auto ahead = std::make_shared<SNormalizedAhead>();
        ahead->encoded = meta;
        ahead->codec = CDPixelData::CreateIdentityCodec();
        m_normalizedAhead = ahead;
        then = [ahead](const CFileStore& bytes) { ahead->Normalize(bytes); };
    }
    frame->PrefetchData(file, std::move(then));
}

std::unique_ptr<CDPixelData> CDFrame::TakeNormalizedAhead() const {
    if (!m_normalizedAhead) return nullptr;
    // Moved out before any check, so the result is given up even when it turns out not to fit, and
    // a second call returns null.
    const std::shared_ptr<SNormalizedAhead> ahead = std::move(m_normalizedAhead);
    m_normalizedAhead.reset();
    // The read-ahead normalised before it counted as done: waiting for it
    // waits for the samples too, and its bytes are not kept.
    ReadEncodedData();
    std::lock_guard lock(ahead->mutex);
    // The image's description or codec may have changed since the prefetch; samples made for the
    // old description are then discarded.
    if (!ahead->done || !(ahead->encoded == m_image->GetEncodedMetaPixelData()) || !m_image->GetCodec()->IsIdentity())
        return nullptr;
    // The stored samples are already normalised, so their description has to be brought to the
    // same form, and the identity codec goes with them because nothing is left to decode.
    CCodecMetaData meta = ahead->encoded;
    CDPixelData::NormalizeMetaData(&meta);
    auto pixels = std::make_unique<CDPixelData>(meta, ahead->normalized, m_image->GetPixelPadding(),
                                                CDPixelData::CreateIdentityCodec());
    pixels->SetCalculatePixelpadding(CDPixelData::NeedToRepairPixelPadding(m_image));
    return pixels;
}

CFileStore CDFrame::ReadEncodedData() const { return ReadEncodedData(GetDcmFrame()); }

bool CDFrame::HasEncodedData() const {
    const NDcm::CFrame* frame = GetDcmFrame();
    return frame && frame->GetLittleEndianFileStore(false).HasFile();
}

CFileStore CDFrame::ReadEncodedData(const NDcm::CFrame* frame) {
    if (!frame) {
        NModelLog::Log(NGEventLog::Error, 10177,
                       [] { return NGEventLog::CMessage(L"frame data could not be read from filestore"); });
        return CFileStore();
    }
    return frame->GetLittleEndianFileStore(true);
}

ref_ptr<CCodecState> CDFrame::GetCodecState(const CFileStore& encoded) const {
    if (!m_codecState) m_codecState = m_image->GetCodec()->CreateState(m_image->GetEncodedMetaPixelData(), encoded);
    return m_codecState;
}

ref_ptr<const CCodecState> CDFrame::GetCodecState() const {
    return ref_ptr<const CCodecState>(GetCodecState(ReadEncodedData()).get());
}

int CDFrame::GetSuggestedLevel(double scale, CSize* size) const {
    *size = m_image->GetNormalizedMetaPixelData().m_size;
    // size goes in holding the full normalised size, from which the state works out the size at
    // the chosen level.
    return GetCodecState()->GetSuggestedLevel(scale, size);
}

bool CDFrame::DecodeToLevel(CFileStore* out, CDMetaPixelData* description, int level) const {
    CDPixelData pixels(m_image, m_index);
    if (!pixels.Decode(level)) return false;
    *out = pixels.GetFileStore();
    // Taken after Decode, so that it describes the pixels in out and not the encoded frame.
    if (description) description->AssignCodecMetaData(pixels.GetCodecMetaData());
    return true;
}

bool CDFrame::EncodeTo(CFileStore* out, bool* byteData, const CFileStore& decoded, const CCodec* codec,
                       const CString& options, const CCodecMetaData& decodedMeta) const {
    // The input is already decoded, hence the identity codec as source; the codec argument is used
    // only as the target in EncodeX.
    CDPixelData pixels(decodedMeta, decoded, m_image->GetPixelPadding(), CDPixelData::CreateIdentityCodec());
    if (CDPixelData::NeedToRepairPixelPadding(m_image)) pixels.SetCalculatePixelpadding(true);
    try {
        pixels.EncodeX(codec, options);
    } catch (const CCodecException& e) {
        NModelLog::Log(NGEventLog::Error, 11649, [&] {
            return NGEventLog::CMessage(L"%1: cannot compress image: %2")
                   << e.ToString() << m_image->GetInstanceUID().ToString();
        });
        // Neither out nor byteData has been written at this point, so the caller's values survive
        // a refusal.
        return false;
    }
    *out = pixels.GetFileStore();
    if (byteData) *byteData = pixels.IsByteTBR();
    return true;
}

bool CDFrame::DecodeEncodeTo(CFileStore* out, bool* byteData, const CCodec* codec, const CString& options) const {
    CFileStore decoded;
    CDMetaPixelData meta;
    // Level 0 is full resolution. The description filled here is the one EncodeTo needs to
    // interpret the decoded bytes.
    if (!DecodeToLevel(&decoded, &meta, 0)) return false;
    return EncodeTo(out, byteData, decoded, codec, options, meta);
}

CFileStore CDFrame::GetNormalizedPixelData(int level) const {
    CDPixelData pixels(m_image, m_index);
    if (!pixels.Decode(level)) {
        NModelLog::Log(NGEventLog::Error, 12852, [&] {
            return NGEventLog::CMessage(L"%1: cannot decode pixel data") << m_image->GetInstanceUID().ToString();
        });
        return CFileStore();
    }
    // The result is deliberately not tested: pixels that cannot be normalised are returned as
    // decoded.
    pixels.Normalize();
    return pixels.GetFileStore();
}

CDMetaPixelData CDFrame::NormalizeMetaPixelData(const CCodec* codec, const CDMetaPixelData& encoded) {
    // Follows the order the pixels go through, decoding first and normalising second, so the
    // result describes what GetNormalizedPixelData returns.
    CCodecMetaData meta = codec->GetDecodedMetaData(encoded);
    CDPixelData::NormalizeMetaData(&meta);
    return CDMetaPixelData(meta);
}

void CDFrame::CollectOverlays() const {
    // A flag, not an empty list, marks the work as done: frames without overlays are not searched
    // again, and planes removed after collection do not come back.
    if (m_overlaysRead) return;
    m_image->ReadOverlaysForFrame(&m_overlays, m_index);
    m_overlaysRead = true;
}

int CDFrame::GetOverlayCount() const {
    CollectOverlays();
    return static_cast<int>(m_overlays.size());
}

ref_ptr<const CDOverlay> CDFrame::GetOverlay(int index) const {
    CollectOverlays();
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge unsigned value
    // and is caught the same way.
    return m_overlays.at(static_cast<std::size_t>(index));
}

CFileStore CDFrame::GetOverlayData() const {
    CollectOverlays();
    // Tested before the cached plane, because RemoveOverlays empties the list but leaves
    // m_overlayPlane set.
    if (m_overlays.empty()) return CFileStore();
    if (m_overlayPlane.HasFile()) return m_overlayPlane;
    const CSize size = m_image->GetSize();
    if (size.cx <= 0 || size.cy <= 0) return CFileStore();
    CFileStore plane;
    try {
        // One byte per pixel, so a 512 x 512 image takes 262144 bytes. The sizes were checked to
        // be positive before the casts to unsigned.
        plane = CFileStore::CreateMemory(static_cast<UINT>(size.cx) * static_cast<UINT>(size.cy));
    } catch (const std::bad_alloc&) {
        // An image too large to hold a plane for shows no overlay.
        return CFileStore();
    }
    const CRect area(0, 0, size.cx, size.cy);
    for (const auto& overlay : m_overlays) overlay->CopyDataTo(plane.GetData(), area, m_index);
    m_overlayPlane = plane;
    return m_overlayPlane;
}

void CDFrame::RemoveOverlays() { m_overlays.clear(); }
