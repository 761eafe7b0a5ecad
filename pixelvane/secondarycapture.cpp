#include "pixelvane/secondarycapture.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "codec/codecfactory.h"
#include "modelcore/equipment.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/series.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/annot.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/viewports.h"
#include "platform/wintime.h"
#include "tagstream/tags.h"
#include "widgetry/fontinfo.h"

#include <cmath>

namespace NVSecondaryCapture {

namespace {

const wchar_t kSecondaryCaptureClass[] = L"1.2.840.10008.5.1.4.1.1.7";
const NDcm::CTag kPlaneCreator{0x0019, 0x0011};
const NDcm::CTag kPlane{0x0019, 0x11DE};

// The output size and zoom factor of fitting the larger side to n.
void Fit(int n, CSize* size, double* factor) {
    const int w = size->cx, h = size->cy;
    if (h < w) {
        *size = CSize(n, h * n / w);
        *factor = static_cast<double>(n) / w;
    } else {
        *size = CSize(w * n / h, n);
        *factor = static_cast<double>(n) / h;
    }
}

// Renders a copy of the context into the surface, sized as the capture
// rules say; the context itself keeps its state.
void RenderCapture(CVImageContext* context, CVSurface* surface, bool small) {
    ref_ptr<CVImageContext> copy = context->CreateCopy(true);
    double sx = 0, sy = 0;
    if (context->GetPixelSpacing(&sx, &sy)) copy->SetPixelSpacing(sx, sy);
    CSize size = context->GetImage() ? context->GetImage()->GetSize() : CSize(0, 0);
    double factor = 1.0;
    if (size.cx > 0 && size.cy > 0) {
        if (small) Fit(128, &size, &factor);
        else if (!(size.cx >= 512 && size.cy >= 512)) Fit(512, &size, &factor);
    }
    copy->SetZoom(CVZoom(CVZoom::ABSOLUTE, factor));
    copy->SetShowOverlays(false);
    copy->SetCutlinesShow(CUTLINES_NONE);
    const double aspect = copy->GetPixelAspectRatio();
    if (aspect > 1) size.cx = static_cast<int>(std::floor(aspect * size.cx + 0.5));
    else if (aspect < 1 && aspect > 0) size.cy = static_cast<int>(std::floor(size.cy / aspect + 0.5));
    NVTransform::CSizeImg offset;
    if (CVAnnot* shutter = copy->GetShutter(); shutter && copy->GetShutterState() == NVAnnot::SHUTTER_ACTIVATE) {
        const CRect rect = shutter->GetRectImgROI();
        const CSize before = size;
        size = CSize(rect.Width(), rect.Height());
        offset.cx -= (size.cx - before.cx) / 2.0 + rect.left;
        offset.cy -= (size.cy - before.cy) / 2.0 + rect.top;
        // A rectangle alone hides nothing of what is kept; any other shape,
        // and the further shapes beside a rectangle, still hide.
        if (shutter->GetType() == NVAnnot::TYPE_RECTANGLE && !shutter->HasFurtherShutterShapes())
            copy->SetShutter(nullptr);
        else
            shutter->SetVisibleFlag(false);
    }
    if (copy->GetOrient().GetTurns() % 2 != 0) size = CSize(size.cy, size.cx);
    copy->SetImageOffset(offset);
    surface->DrawImage(copy.get(), size, 1.0);
}

template <class V>
std::unique_ptr<CVSurfaceGDI> RenderViewport(V* viewport, bool withAnnots, bool small) {
    if (!viewport || !viewport->GetImageContext()) return nullptr;
    auto surface = std::make_unique<CVSurfaceGDI>(nullptr, eDisplayColor);
    const double blend = viewport->GetBlendFactor();
    CVImageContext* blendContext = viewport->GetBlendContext();
    RenderCapture(blend == 0 && blendContext ? blendContext : viewport->GetImageContext(), surface.get(), small);
    if (blend != 0 && blend != 1 && blendContext) {
        CVSurfaceGDI second(nullptr, CVSurface::DetermineDisplayMode(nullptr, blendContext->IsColorImage(), false));
        RenderCapture(blendContext, &second, small);
        const CSize size = second.GetSizeDIB();
        surface->Blend(blend, surface.get(), &second, CRect(0, 0, size.cx, size.cy));
    }
    if (withAnnots) {
        CCtlFontInfo font = viewport->GetFontInfo();
        surface->DrawViewportAnnots(viewport->GetImageContext(), font);
    }
    return surface;
}

// The picture's pixels and description as a Secondary Capture stores
// them; false when the surface gives none or its drawing failed.
bool CapturePixels(CVSurface* surface, CDMetaPixelData* meta, CFileStore* store) {
    if (!surface) return false;
    if (!surface->GetDrawingErrorText().IsEmpty()) {
        // A failed drawing leaves a black picture: never store it as the image.
        NGEventLog::LogIf(NGEventLog::Error, 13280,
                          NGEventLog::CMessage(L"No secondary capture of a picture that failed to draw: %1")
                              << surface->GetDrawingErrorText());
        return false;
    }
    CVCopyBitmap copy(surface, false);
    const CSize size = copy.GetSizeDIB();
    if (size.cx <= 0 || size.cy <= 0 || copy.GetPixelDataLength() <= 0) return false;
    const bool colour = surface->GetDisplayMode() == eDisplayColor;
    *store = CFileStore::CreateMemory(static_cast<UINT>(copy.GetPixelDataLength()));
    if (!copy.WritePixelData(store->GetData(), true)) return false;
    meta->m_ePhotoInterp = colour ? PI_RGB : PI_MONOCHROME2;
    meta->m_nSamplesPerPixel = colour ? 3 : 1;
    if (colour) meta->m_bSigned = false;
    meta->m_bPerPlane = false;
    meta->m_nBitsAllocated = 8;
    meta->m_nBitsStored = 8;
    meta->m_nHighBit = 7;
    meta->m_size = size;
    return store->HasFile();
}

COleDateTime Now() {
    SYSTEMTIME now{};
    NPlat::GetLocalTime(&now);
    return COleDateTime(now);
}

} // namespace

std::unique_ptr<CVSurfaceGDI> CreateColorSurface(CVImageContext* context, const CCtlFontInfo* font, bool small) {
    if (!context) return nullptr;
    auto surface = std::make_unique<CVSurfaceGDI>(nullptr, eDisplayColor);
    RenderCapture(context, surface.get(), small);
    if (font) {
        CCtlFontInfo copy = *font;
        surface->DrawViewportAnnots(context, copy);
    }
    return surface;
}

std::unique_ptr<CVSurfaceGDI> CreateColorSurface(CVViewport* viewport, bool withAnnots, bool small) {
    return RenderViewport(viewport, withAnnots, small);
}

std::unique_ptr<CVSurfaceGDI> CreateColorSurface(CVViewportCtrl* viewport, bool withAnnots) {
    return RenderViewport(viewport, withAnnots, false);
}

CFileStore CreateFileStoreJPEG(CVSurface* surface, int quality) {
    CDMetaPixelData meta;
    CFileStore plain;
    if (!CapturePixels(surface, &meta, &plain)) return CFileStore();
    const std::unique_ptr<CCodec> codec = CCodecFactory::Instance()->CreateInstance(NDcm::uidTSJPEG8BitDefault);
    if (!codec) return CFileStore();
    try {
        CString options;
        options.Format(L"%d", quality);
        return codec->EncodeX(plain, meta, CPixelPadding(), options);
    } catch (const CCodecException& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13276, NGEventLog::CMessage(L"encoding exception: %1") << e.ToString());
        return CFileStore();
    }
}

CFileStore CreateFileStoreJPEG(CVImageContext* context, int quality, const CCtlFontInfo* font, bool small) {
    const std::unique_ptr<CVSurfaceGDI> surface = CreateColorSurface(context, font, small);
    return surface ? CreateFileStoreJPEG(surface.get(), quality) : CFileStore();
}

CFileStore CreateFileStoreJPEG(CVViewport* viewport, int quality, bool withAnnots, bool small) {
    const std::unique_ptr<CVSurfaceGDI> surface = RenderViewport(viewport, withAnnots, small);
    return surface ? CreateFileStoreJPEG(surface.get(), quality) : CFileStore();
}

CFileStore CreateFileStoreJPEG(CVViewportCtrl* viewport, int quality, bool withAnnots, bool small) {
    const std::unique_ptr<CVSurfaceGDI> surface = RenderViewport(viewport, withAnnots, small);
    return surface ? CreateFileStoreJPEG(surface.get(), quality) : CFileStore();
}

std::unique_ptr<CDSeries> CreateSeriesFromSurface(CVSurfaceGDI* surface, const CDImage* source) {
    CDMetaPixelData meta;
    CFileStore pixels;
    if (!CapturePixels(surface, &meta, &pixels)) return nullptr;
    auto series = std::make_unique<CDSeries>();
    series->SetInstanceUID(CDSeries::GenerateInstanceUID());
    series->SetDescription(L"Secondary Capture");
    series->SetModality(L"SC");
    series->SetDateTime(Now());

    std::unique_ptr<CDImage> image = CDImage::CreateInstance(CGUID(CString(kSecondaryCaptureClass)));
    if (!image) return nullptr;
    CDEquipment().WriteTo(image.get());
    // The SC Equipment module is required of every Secondary Capture
    // image, its Conversion Type never empty: this one is a workstation's.
    CDEquipmentSC equipment;
    if (equipment.m_conversionType.IsEmpty()) equipment.m_conversionType = L"WSD";
    equipment.WriteTo(image.get());
    // Present, if empty, as a Secondary Capture image must have them: the
    // series' number, the laterality and the patient orientation, which
    // a screen picture cannot tell.
    image->InsertEmptyValue(NDcm::CTag(0x0020, 0x0011));
    image->InsertEmptyValue(NDcm::CTag(0x0020, 0x0060));
    image->InsertEmptyValue(NDcm::CTag(0x0020, 0x0020));
    image->SetImageType(RG<CString>{L"DERIVED", L"SECONDARY", L"SINGLE PLANE"});
    image->InsertValue(NDcm::CTag(0x0028, 0x0008), 1);
    image->InsertWindowLevel(0, std::make_unique<CDWindowLevel>(CDMinMaxPrime::FromCW(128, 256), WT_DERIVED, CString()));
    image->InsertValue(NDcm::CTag(0x0008, 0x0050), source ? source->GetString(NDcm::CTag(0x0008, 0x0050)) : CString());
    image->SetEncodedPixelData(meta, pixels, NDcm::uidTSExplicitLittleEndian);
    image->SetImageNumber(series->GetNewImageNumber());
    series->AddImage(std::move(image), CGUID());
    return series;
}

std::unique_ptr<CDSeries> CreateSeriesFromViewport(CVViewport* viewport, const CString& description) {
    const std::unique_ptr<CVSurfaceGDI> surface = RenderViewport(viewport, false, false);
    if (!surface) return nullptr;
    const CDImage* source = viewport->GetImageContext()->GetImage();
    std::unique_ptr<CDSeries> series = CreateSeriesFromSurface(surface.get(), source);
    if (!series || series->GetImageCount() == 0) return nullptr;
    CDImage* image = series->GetImage(0);
    RG<const CDImage*> sources;
    if (source) sources.Add(source);
    image->MarkDerivedImage(description, source ? &sources : nullptr);
    if (source) {
        const CString plane = source->GetString(kPlane);
        if (!plane.IsEmpty()) {
            // The private value keeps its creator, without which it has no meaning.
            const CString creator = source->GetString(kPlaneCreator);
            if (!creator.IsEmpty()) image->InsertValue(kPlaneCreator, creator);
            image->InsertValue(kPlane, plane);
        }
    }
    return series;
}

} // namespace NVSecondaryCapture
