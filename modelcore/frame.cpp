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

#include <new>

CDFrame::CDFrame(CDImage* image, int index) : m_index(index), m_image(image) {}

CDFrame::~CDFrame() = default;

const NDcm::CFrame* CDFrame::GetDcmFrame() const {
    const NDcm::CPixelData* pixels = m_image->GetPixelData();
    if (!pixels || m_index < 0 || m_index >= pixels->GetFrameCount()) return nullptr;
    return &pixels->GetFrame(m_index);
}

void CDFrame::PrefetchData(CFile* file) const {
    if (const NDcm::CFrame* frame = GetDcmFrame()) frame->PrefetchData(file);
}

CFileStore CDFrame::ReadEncodedData() const { return ReadEncodedData(GetDcmFrame()); }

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
    return GetCodecState()->GetSuggestedLevel(scale, size);
}

bool CDFrame::DecodeToLevel(CFileStore* out, CDMetaPixelData* description, int level) const {
    CDPixelData pixels(m_image, m_index);
    if (!pixels.Decode(level)) return false;
    *out = pixels.GetFileStore();
    if (description) description->AssignCodecMetaData(pixels.GetCodecMetaData());
    return true;
}

bool CDFrame::EncodeTo(CFileStore* out, bool* byteData, const CFileStore& decoded, const CCodec* codec,
                       const CString& options, const CCodecMetaData& decodedMeta) const {
    CDPixelData pixels(decodedMeta, decoded, m_image->GetPixelPadding(), CDPixelData::CreateIdentityCodec());
    if (CDPixelData::NeedToRepairPixelPadding(m_image)) pixels.SetCalculatePixelpadding(true);
    try {
        pixels.EncodeX(codec, options);
    } catch (const CCodecException& e) {
        NModelLog::Log(NGEventLog::Error, 11649, [&] {
            return NGEventLog::CMessage(L"%1: cannot compress image: %2")
                   << e.ToString() << m_image->GetInstanceUID().ToString();
        });
        return false;
    }
    *out = pixels.GetFileStore();
    if (byteData) *byteData = pixels.IsByteTBR();
    return true;
}

bool CDFrame::DecodeEncodeTo(CFileStore* out, bool* byteData, const CCodec* codec, const CString& options) const {
    CFileStore decoded;
    CDMetaPixelData meta;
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
    pixels.Normalize();
    return pixels.GetFileStore();
}

CDMetaPixelData CDFrame::NormalizeMetaPixelData(const CCodec* codec, const CDMetaPixelData& encoded) {
    CCodecMetaData meta = codec->GetDecodedMetaData(encoded);
    CDPixelData::NormalizeMetaData(&meta);
    return CDMetaPixelData(meta);
}

void CDFrame::CollectOverlays() const {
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
    return m_overlays.at(static_cast<std::size_t>(index));
}

CFileStore CDFrame::GetOverlayData() const {
    CollectOverlays();
    if (m_overlays.empty()) return CFileStore();
    if (m_overlayPlane.HasFile()) return m_overlayPlane;
    const CSize size = m_image->GetSize();
    if (size.cx <= 0 || size.cy <= 0) return CFileStore();
    CFileStore plane;
    try {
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
