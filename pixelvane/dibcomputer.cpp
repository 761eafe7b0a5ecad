#include "pixelvane/dibcomputer.h"

#include "basecraft/eventlog.h"
#include "basecraft/filestore.h"
#include "codec/codec.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/pixeldata.h"
#include "pixelvane/fastcolour.h"
#include "pixelvane/filter.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagedata.h"
#include "pixelvane/langtable.h"
#include "pixelvane/lut.h"
#include "pixelvane/surface.h"
#include "pixelvane/surfacetransform.h"

#include <algorithm>
#include <cmath>
#include <optional>

using NVTransform::CPointImg;

CVDIBComputer::CVDIBComputer(CVSurface* surface) : m_surface(surface) {}

CVDIBComputer::~CVDIBComputer() { InitTransform(nullptr); }

CDImage* CVDIBComputer::GetImage() const { return m_context ? m_context->GetImage() : nullptr; }

void CVDIBComputer::InitTransform(CVImageContext* context) {
    if (context) context->AddRef();
    if (m_context) m_context->Release();
    m_context = context;
    m_transform = context ? NVTransform::MakeSurfaceTransform(context, m_surface->GetWindow(), m_surface->GetSizeDIB())
                          : CVTransform();
    m_transformValid = context != nullptr;
}

const CVTransform& CVDIBComputer::GetTransform() {
    if (!m_transformValid && m_context) InitTransform(m_context);
    return m_transform;
}

bool CVDIBComputer::IsImageFormatSupported(const CDImage* image) {
    if (!image) return false;
    const CDMetaPixelData& md = image->GetNormalizedMetaPixelData();
    const auto refuse = [](int id, const NGEventLog::CMessage& message) {
        NGEventLog::LogIf(NGEventLog::Error, id, message);
        return false;
    };
    const long long pixels = static_cast<long long>(md.m_nSamplesPerPixel) * md.m_size.cx * md.m_size.cy;
    if (pixels == 0) return refuse(13620, NGEventLog::CMessage(L"Empty image (0 pixels to draw)"));
    if (!md.IsValid())
        return refuse(11556, NGEventLog::CMessage(L"%1 is invalid (DICOM validation)") << md.ToString());
    if (md.m_nHighBit - md.m_nBitsStored + 1 > 0)
        return refuse(11557, NGEventLog::CMessage(L"Internal error: shifted data"));
    if (md.m_size.cy < 2 || md.m_size.cx < 2)
        return refuse(11558, NGEventLog::CMessage(L"Attributes Rows (0028,0010) [=%1] and/or Columns (0028,0011) "
                                                  L"[=%2] must be at least 2")
                                 << md.m_size.cy << md.m_size.cx);
    const bool grey = md.m_ePhotoInterp == PI_MONOCHROME1 || md.m_ePhotoInterp == PI_MONOCHROME2;
    if (grey && md.m_nBitsAllocated != 8 && md.m_nBitsAllocated != 16)
        return refuse(11559, NGEventLog::CMessage(L"Bits Allocated (0028,0100) [=%1] must be either 8 or 16")
                                 << md.m_nBitsAllocated);
    if (!grey && md.m_ePhotoInterp != PI_RGB)
        return refuse(11562, NGEventLog::CMessage(L"Unsupported photometric Interpretation (0028,0004) [=%1]")
                                 << PhotoInterpToString(md.m_ePhotoInterp));
    if (!grey && md.m_nBitsAllocated > 8)
        return refuse(11560, NGEventLog::CMessage(L"Bits Allocated (0028,0100) [=%1] must <= 8 for RGB images")
                                 << md.m_nBitsAllocated);
    if (!grey && md.m_bSigned)
        return refuse(11561, NGEventLog::CMessage(L"Pixel Representation (0028,0103) must be unsigned (0) for RGB images"));
    return true;
}

void CVDIBComputer::ComputeDIBX(CVImageContext* context, const CRect& rect) {
    if (!context || !IsImageFormatSupported(context->GetImage())) throw CVDrawingException(LE_FORMAT_NOT_SUPPORTED);
    m_bounds.SetRectEmpty();
    if (rect.IsRectEmpty()) return;
    InitTransform(context);
    CRect clipped;
    if (clipped.IntersectRect(rect, CRect(CPoint(0, 0), m_surface->GetSizeDIB()))) ComputeRectX(clipped);
}

CRect CVDIBComputer::GetImageBounds() {
    if (!m_bounds.IsRectEmpty() || !m_context) return m_bounds;
    const CSize size = GetImage()->GetNormalizedMetaPixelData().m_size;
    const auto a = m_transform.ToScreen(CPointImg{0, 0});
    const auto b = m_transform.ToScreen(CPointImg{static_cast<double>(size.cx), static_cast<double>(size.cy)});
    CRect r(static_cast<int>(std::floor(std::min(a.x, b.x) + 1e-10)),
            static_cast<int>(std::floor(std::min(a.y, b.y) + 1e-10)),
            static_cast<int>(std::ceil(std::max(a.x, b.x) - 1e-10)),
            static_cast<int>(std::ceil(std::max(a.y, b.y) - 1e-10)));
    const auto& k = m_transform.GetScale();
    if (std::max(std::fabs(k.x), std::fabs(k.y)) == 1.0 && !k.swap) {
        // A half-pixel shift at 1:1 must not widen the image by a column.
        r.right = std::min<int>(r.right, r.left + size.cx);
        r.bottom = std::min<int>(r.bottom, r.top + size.cy);
    }
    m_bounds = r;
    return m_bounds;
}

void CVDIBComputer::ComputeRectX(const CRect& rect) {
    CRect inside;
    if (!inside.IntersectRect(rect, GetImageBounds())) {
        m_surface->FillSolidRect(rect, 0);
        return;
    }
    IAlgorithm::CParams params(false, 0);
    params.Init(inside, GetImage()->GetNormalizedMetaPixelData().m_size, m_transform);
    params.ComputeTemplates(m_context->GetQuality() == QUALITY_REPLICATION || params.IsUnitScale());
    ref_ptr<const CVLUT> lut;
    {
        // An automatic window reads its range from the samples drawn next,
        // which this computer then keeps: one decode of a new image, not two.
        RefreshCache();
        std::optional<CVImageData::CLentSamples> lent;
        if (!m_filter) lent.emplace(GetImage(), m_context->GetFrameIndex(), [this] { return GetFilteredPixelData(0); });
        lut = CVLUT::ClaimLUT(m_context, m_surface);
    }
    ComputeImageRectX(params, lut.get());
    m_surface->FillSolidEdge(rect, inside, 0);
}

void CVDIBComputer::ComputeImageRectX(const IAlgorithm::CParams& params, const CVLUT* lut) {
    RefreshCache();
    const bool grey = m_meta.m_ePhotoInterp == PI_MONOCHROME1 || m_meta.m_ePhotoInterp == PI_MONOCHROME2;
    if (!m_filter && !grey && m_surface->GetDisplayMode() == eDisplayColor &&
        (NVFastColour::TryOneToOne(m_surface, params) ||
         NVFastColour::TryInterpolated(m_surface, lut, params, &m_colourBuffer)))
        return;
    IAlgorithm::GetInstance(m_meta, m_surface->GetDisplayMode())->ComputeImageRect(m_surface, lut, params);
}

void CVDIBComputer::ComputeOverlayX(const CRect& rect) {
    if (rect.IsRectEmpty() || !m_context || !GetImage()) return;
    CDImage* image = GetImage();
    const int frame = m_context->GetFrameIndex();
    if (frame < 0 || frame >= image->GetFrameCount()) return;
    const CFileStore plane = image->GetFrame(frame).GetOverlayData();
    const CSize size = image->GetNormalizedMetaPixelData().m_size;
    if (!plane.GetData() || plane.GetLength() < static_cast<unsigned long long>(size.cx) * size.cy) return;
    CRect inside, visible;
    if (!visible.IntersectRect(rect, CRect(CPoint(0, 0), m_surface->GetSizeDIB()))) return;
    if (!inside.IntersectRect(visible, GetImageBounds())) return;
    IAlgorithm::CParams params(true, 0);
    params.Init(inside, size, m_transform);
    params.ComputeTemplates(true);
    IAlgorithm::GetOverlayInstance(m_surface->GetBitCount())->ComputeOverlayRect(m_surface, plane.GetData(), params);
}

void CVDIBComputer::RefreshCache() {
    CDImage* image = GetImage();
    const ref_ptr<const CVFilter> filter = m_context ? m_context->GetFilter() : ref_ptr<const CVFilter>();
    const bool sameFilter = filter.get() == m_filter.get() || (filter && filter->IsEqual(m_filter.get()));
    if (image == m_image && sameFilter && !(image && m_frames.empty())) return;
    m_image = image;
    m_filter = filter;
    m_frames.clear();
    m_shortFrames.clear();
    m_meta = CCodecMetaData();
    if (!image) return;
    m_meta = image->GetNormalizedMetaPixelData();
    if (m_filter) m_filter->ProcessMetaData(&m_meta);
    m_frames.resize(static_cast<std::size_t>(std::max(image->GetFrameCount(), 0)));
    m_shortFrames.assign(m_frames.size(), false);
}

const CDPixelData* CVDIBComputer::GetFilteredPixelData(int level) {
    RefreshCache();
    if (!m_image || !m_context) return nullptr;
    if (m_filter && level != 0) return nullptr;
    const int frame = m_context->GetFrameIndex();
    if (frame < 0 || static_cast<std::size_t>(frame) >= m_frames.size()) return nullptr;
    std::unique_ptr<CDPixelData>& slot = m_frames[static_cast<std::size_t>(frame)];
    if (slot && slot->GetLevel() == level) return slot.get();
    slot.reset();
    if (m_shortFrames[static_cast<std::size_t>(frame)]) return nullptr;
    // What the frame's read-ahead normalised already, else decoded and normalised now.
    std::unique_ptr<CDPixelData> data = level == 0 ? m_image->GetFrame(frame).TakeNormalizedAhead() : nullptr;
    if (!data) {
        data = m_image->GetPixelData(frame);
        if (!data || !data->Decode(level) || !data->Normalize()) {
            if (data && data->IsShortOfSamples()) m_shortFrames[static_cast<std::size_t>(frame)] = true;
            return nullptr;
        }
    }
    if (!m_filter) {
        slot = std::move(data);
        return slot.get();
    }
    const CFileStore filtered = m_filter->Process(data->GetFileStore(), m_image->GetNormalizedMetaPixelData());
    if (!filtered.GetData()) return nullptr;
    slot = std::make_unique<CDPixelData>(m_meta, filtered, data->GetPixelPadding(), CDPixelData::CreateIdentityCodec());
    return slot.get();
}
