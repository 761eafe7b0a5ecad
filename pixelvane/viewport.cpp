#include "pixelvane/viewport.h"

#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "pixelvane/annot.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surface.h"
#include "platform/ui/dc.h"
#include "platform/ui/view.h"
#include "platform/ui/wnd.h"

#include <algorithm>
#include <cmath>

template <class W>
CVViewportT<W>::CVViewportT() {
    CVMsgSystemPaletteChanged::AttachObserver(this);
}

template <class W>
CVViewportT<W>::~CVViewportT() {
    CVMsgSystemPaletteChanged::DetachObserver(this);
    // The surfaces let their contexts go before the references to them do.
    m_blendSurface.reset();
    m_surface.reset();
    m_composite.reset();
    if (m_context) m_context->SetDesktop(nullptr);
}

template <class W>
void CVViewportT<W>::SetImageContext(CVImageContext* context) {
    if (m_context) {
        m_context->SetDesktop(nullptr);
        if (m_surface) m_surface->ReleaseImageContext();
        if (m_composite) m_composite->ReleaseImageContext();
    }
    const ref_ptr<CVImageContext> keep(context);
    m_context = context;
    if (!context) SetBlendContext(nullptr);
    if (context) {
        if (context->GetImage()) context->GetImage()->PrefetchFrame(context->GetFrameIndex());
        context->SetDesktop(GetDesktop());
    }
    if (HasWindow()) {
        if (context) InitSurface(&m_surface, context, GetDisplayRect().Size(), true);
        this->Invalidate(TRUE);
    }
}

template <class W>
void CVViewportT<W>::SetBlendContext(CVImageContext* context) {
    if (!context && !m_blendContext) return;
    m_blendContext = context;
    if (!context) {
        m_blendFactor = 1.0;
        return;
    }
    if (!m_context) return;
    context->SetOrient(ComputeBlendOrient(m_context->GetOrient()));
    context->SetZoom(ComputeBlendZoom(m_context->GetZoom()));
    context->SetImageOffset(ComputeBlendImageOffset(m_context->GetImageOffset()));
    if (HasWindow()) this->Invalidate(TRUE);
}

template <class W>
void CVViewportT<W>::SetBlendFactor(double factor) {
    if (factor == m_blendFactor) return;
    m_blendFactor = factor;
    if (!m_blendContext) return;
    if (HasWindow()) this->Invalidate(FALSE);
    if (m_composite) m_composite->Invalidate();
    if (HasWindow()) this->UpdateWindow();
}

template <class W>
void CVViewportT<W>::SetFontInfo(const CCtlFontInfo& font) {
    m_font = font;
    m_font.SetAllowAntiAliasing(false);
}

template <class W>
bool CVViewportT<W>::IsColorImage() const {
    return (m_context && m_context->IsColorImage()) || (m_blendContext && m_blendContext->IsColorImage());
}

template <class W>
void CVViewportT<W>::DropSurfaces() {
    m_surface.reset();
    m_blendSurface.reset();
    m_composite.reset();
}

template <class W>
void CVViewportT<W>::ClearSurfaces() {
    DropSurfaces();
    SetImageContext(m_context.get());
}

template <class W>
void CVViewportT<W>::OnNotify(const CVMsgSystemPaletteChanged&) {
    ClearSurfaces();
}

template <class W>
void CVViewportT<W>::SetOrient(const CVOrient& orient) {
    if (!m_context) return;
    m_context->SetOrient(orient);
    if (m_blendContext) m_blendContext->SetOrient(ComputeBlendOrient(orient));
}

template <class W>
void CVViewportT<W>::SetZoom(const CVZoom& zoom) {
    if (!m_context) return;
    m_context->SetZoom(zoom);
    if (m_blendContext) m_blendContext->SetZoom(ComputeBlendZoom(zoom));
}

template <class W>
void CVViewportT<W>::SetImageOffset(const NVTransform::CSizeImg& offset) {
    if (!m_context) return;
    m_context->SetImageOffset(offset);
    if (m_blendContext) m_blendContext->SetImageOffset(ComputeBlendImageOffset(offset));
}

template <class W>
void CVViewportT<W>::SetPannedImageCenter(const NVTransform::CPointImg& point) {
    if (!m_context) return;
    SetImageOffset(m_context->GetImageCenter() - point);
}

template <class W>
CVZoom CVViewportT<W>::ComputeBlendZoom(const CVZoom& zoom) const {
    double mx = 0, my = 0, bx = 0, by = 0;
    if (!m_context || !m_blendContext || !m_context->GetPixelSpacing(&mx, &my) ||
        !m_blendContext->GetPixelSpacing(&bx, &by))
        return zoom;
    double factor = zoom.GetFactor();
    if (zoom.GetType() == CVZoom::RELATIVE) {
        const double mainColumns = m_context->GetImage()->GetSize().cx;
        const double blendColumns = m_blendContext->GetImage()->GetSize().cx;
        if (mainColumns > 0) factor *= blendColumns / mainColumns;
        if (std::abs(mx - my) > 0.001 || std::abs(bx - by) > 0.001)
            NGEventLog::LogIf(NGEventLog::Error, 13384, NGEventLog::CMessage(L"Trying to blend images with non-square pixels"));
    }
    return CVZoom(zoom.GetType(), factor * bx / mx);
}

template <class W>
NVTransform::CSizeImg CVViewportT<W>::ComputeBlendImageOffset(const NVTransform::CSizeImg& offset) const {
    if (!m_context || !m_blendContext) return offset;
    NVTransform::CScale mainScale, blendScale;
    if (m_surface && m_blendSurface) {
        mainScale = m_surface->GetTransform().GetScale();
        blendScale = m_blendSurface->GetTransform().GetScale();
    } else {
        const auto imageSize = [](const CVImageContext& c) {
            const CSize s = c.GetImage()->GetSize();
            return NVTransform::CSizeImg{static_cast<double>(s.cx), static_cast<double>(s.cy)};
        };
        mainScale = m_context->ComputeScale(imageSize(*m_context), NVTransform::CSizeScr{1, 1});
        blendScale = m_blendContext->ComputeScale(imageSize(*m_blendContext), NVTransform::CSizeScr{1, 1});
    }
    const NVTransform::CSizeImg blend = (offset * mainScale) / blendScale;
    const NVTransform::CSizeImg fusion = GetFusionImageOffset();
    return {blend.cx + fusion.cx, blend.cy + fusion.cy};
}

template <class W>
CDWindowLevel CVViewportT<W>::GetNewWindowLevel(const CVImageContext* context, int dx, int dy) {
    if (!context) return CDWindowLevel(WT_NONE);
    const CDWindowLevel wl(context->GetWindowLevel(true));
    const double c = wl.GetCenter(), w = wl.GetWidth();
    const double s = context->GetModalityLUT().GetOutputScale();
    const double widthStep = std::floor((w < 1000 * s ? 1 : w / 1000 / s) + 0.5);
    const double centreStep = std::floor((c < 1000 * s ? 1 : c / 1000 / s) + 0.5);
    const double width = std::max(w + dx * widthStep * s, s);
    const bool inverse = context->GetImage() &&
                         context->GetImage()->GetNormalizedMetaPixelData().m_ePhotoInterp == PI_MONOCHROME1;
    const double centre = c + (inverse ? dy : -dy) * centreStep * s;
    return wl.GetUpdatedWindowLevel(CDMinMaxPrime::FromCW(centre, width));
}

template <class W>
void CVViewportT<W>::GetAnnotsWithinGrab(RG<CVAnnotDistance>* out, CPoint point, UINT grab) const {
    NVAnnot::GetAnnotsWithinGrab(m_context.get(), out, point, grab);
}

template <class W>
ref_ptr<CVAnnot> CVViewportT<W>::GetClosestAnnot(CPoint point, UINT grab) const {
    RG<CVAnnotDistance> found;
    GetAnnotsWithinGrab(&found, point, grab);
    return NVAnnot::GetClosestAnnot(found);
}

template <class W>
unsigned long CVViewportT<W>::ScaleFontSize(unsigned long size, CSize area) {
    const double a = static_cast<double>(std::max(0L, static_cast<long>(area.cx))) *
                     static_cast<double>(std::max(0L, static_cast<long>(area.cy)));
    const double scaled = std::floor(std::pow(a / 262144.0, 0.25) * size / 10.0 + 0.5) * 10.0;
    return scaled < 70 ? 70 : static_cast<unsigned long>(scaled);
}

template <class W>
bool CVViewportT<W>::DrawDIB(CDC* dc, const CRect& rect) {
    CString text;
    try {
        return DrawDIBX(dc, rect);
    } catch (const CVDrawingException& e) {
        text = e.GetMessage();
    } catch (...) {
        // The next paint starts afresh. The surfaces are only dropped here,
        // not made again: a new surface would ask for another paint, and a
        // failure that repeats would keep the window repainting.
        DropSurfaces();
        text = NVLanguageTable::GetString(LE_ERROR_DRAWING);
    }
    dc->FillSolidRect(&rect, RGB(0, 0, 0));
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    CRect place = rect;
    dc->DrawText(text, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return false;
}

template <class W>
bool CVViewportT<W>::DrawDIBX(CDC* dc, const CRect& rect) {
    const CSize size = rect.Size();
    if (!m_context) {
        dc->FillSolidRect(&rect, RGB(0, 0, 0));
        return false;
    }
    bool result = false;
    CVSurface* shown = nullptr;
    if (IsBlendRequired()) {
        const bool a = DrawImage(&m_surface, m_context.get(), size, m_blendFactor, false);
        const bool b = DrawImage(&m_blendSurface, m_blendContext.get(), size, 1 - m_blendFactor, false);
        if (a || b || !m_composite || !m_composite->IsValid()) {
            const bool colour = IsColorImage();
            if (!m_composite || !m_composite->IsCompatible(colour, true, size))
                m_composite = CreateSurfaceX(true, colour, size);
            m_composite->Blend(m_blendFactor, m_surface.get(), m_blendSurface.get(), CRect(CPoint(0, 0), size));
            m_composite->Validate();
        }
        result = a || b;
        shown = m_composite.get();
    } else if (m_blendFactor == 1) {
        result = DrawImage(&m_surface, m_context.get(), size, 1.0, true);
        shown = m_surface.get();
    } else {
        result = DrawImage(&m_blendSurface, m_blendContext.get(), size, 1.0, true);
        shown = m_blendSurface.get();
    }
    CCtlFontInfo font(m_font);
    font.SetSize(ScaleFontSize(m_font.GetSize(), size));
    shown->DrawViewportAnnots(m_context.get(), font);
    if (m_paintCallback) {
        CDC* surfaceDC = shown->GetDC();
        try {
            m_paintCallback->OnPaintSurface(this, surfaceDC, rect);
        } catch (...) {
            shown->ReleaseDC(surfaceDC);
            throw;
        }
        shown->ReleaseDC(surfaceDC);
    }
    shown->Update(dc);
    return result;
}

template <class W>
bool CVViewportT<W>::DrawImage(std::unique_ptr<CVSurface>* slot, CVImageContext* context, CSize size, double weight,
                               bool onScreen) {
    if (!context || !CVDIBComputer::IsImageFormatSupported(context->GetImage()))
        throw CVDrawingException(LE_FORMAT_NOT_SUPPORTED);
    InitSurface(slot, context, size, onScreen);
    return (*slot)->DrawImageAndAnnotsX(weight);
}

template <class W>
void CVViewportT<W>::InitSurface(std::unique_ptr<CVSurface>* slot, CVImageContext* context, CSize size,
                                 bool onScreen) {
    const bool colour = context->IsColorImage();
    if (!*slot || !(*slot)->IsCompatible(colour, onScreen, size)) {
        std::unique_ptr<CVSurface> made = CreateSurfaceX(onScreen, colour, size);
        slot->swap(made);
    }
    (*slot)->SetImageContext(context);
}

template <class W>
BOOL CVViewportT<W>::OnEraseBkgnd(CDC*) {
    return TRUE;
}

template <class W>
void CVViewportT<W>::OnSize(UINT type, int cx, int cy) {
    W::OnSize(type, cx, cy);
}

BEGIN_TEMPLATE_MESSAGE_MAP(CVViewportT, W, W)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

template class CVViewportT<CWnd>;
template class CVViewportT<CView>;
