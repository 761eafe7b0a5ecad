// CVViewportT<W>: the window that shows one image context, optionally mixed
// with a second (blend) context. It owns the surfaces the contexts are
// rendered into, keeps the blend context's zoom, pan and orientation in step
// with the main one, finds the annotation under the mouse and turns a mouse
// movement into a new window/level. The derived viewport paints by calling
// DrawDIB from its paint handler.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/lut.h"
#include "pixelvane/annotgrab.h"
#include "pixelvane/orient.h"
#include "pixelvane/transform.h"
#include "platform/geometry.h"
#include "platform/ui/wnd.h"
#include "widgetry/fontinfo.h"

#include <memory>

class CDC;
class CVAnnot;
class CVDesktop;
class CVImageContext;
class CVSurface;

template <class W>
class CVViewportT : public W, public TIObserver<CVMsgSystemPaletteChanged> {
public:
    // A drawing hook called after the viewport texts, with the context of the
    // surface being shown.
    class IPaintCallback {
    public:
        virtual void OnPaintSurface(CVViewportT* viewport, CDC* dc, const CRect& rect) = 0;

    protected:
        ~IPaintCallback() = default;
    };

    CVViewportT();
    ~CVViewportT() override;

    // Shows the context (null: none, and no blend either); the window is
    // repainted.
    virtual void SetImageContext(CVImageContext* context);
    // The second picture mixed in; null removes it and the factor returns to 1.
    virtual void SetBlendContext(CVImageContext* context);
    // The part of the client area that shows the image, starting at (0, 0).
    virtual CRect GetDisplayRect() const = 0;
    virtual std::unique_ptr<CVSurface> CreateSurfaceX(bool onScreen, bool colour, CSize size) = 0;
    virtual CVDesktop* GetDesktop() const { return nullptr; }
    virtual NVTransform::CSizeImg GetFusionImageOffset() const { return {}; }

    // A palette change drops every surface.
    void OnNotify(const CVMsgSystemPaletteChanged& message) override;

    CVImageContext* GetImageContext() const { return m_context.get(); }
    CVImageContext* GetBlendContext() const { return m_blendContext.get(); }
    CVSurface* GetSurface() const { return m_surface.get(); }
    CVSurface* GetBlendSurface() const { return m_blendSurface.get(); }
    CVSurface* GetCompositeSurface() const { return m_composite.get(); }
    double GetBlendFactor() const { return m_blendFactor; }
    // The share of the main picture: 1 main alone, 0 blend alone, negative
    // subtracts; repaints at once while a blend context is set.
    void SetBlendFactor(double factor);
    const CCtlFontInfo& GetFontInfo() const { return m_font; }
    // The viewport texts are never anti-aliased; nothing is redrawn.
    void SetFontInfo(const CCtlFontInfo& font);
    IPaintCallback* GetPaintCallback() const { return m_paintCallback; }
    void SetPaintCallback(IPaintCallback* callback) { m_paintCallback = callback; }
    // The main or the blend context shows a colour image.
    bool IsColorImage() const;
    // Drops every surface, then binds the context again.
    void ClearSurfaces();

    // View state of the main context, translated for the blend context.
    void SetOrient(const CVOrient& orient);
    void SetZoom(const CVZoom& zoom);
    void SetImageOffset(const NVTransform::CSizeImg& offset);
    void SetPannedImageCenter(const NVTransform::CPointImg& point);
    CVOrient ComputeBlendOrient(const CVOrient& orient) const { return orient; }
    CVZoom ComputeBlendZoom(const CVZoom& zoom) const;
    NVTransform::CSizeImg ComputeBlendImageOffset(const NVTransform::CSizeImg& offset) const;

    // The window/level after a mouse movement of (dx, dy) pixels; window
    // type 0 without a context.
    static CDWindowLevel GetNewWindowLevel(const CVImageContext* context, int dx, int dy);
    // Annotations whose squared distance from point is below grab (image
    // annotations topmost first, else cutline sets, else the shutter at
    // most grab away).
    void GetAnnotsWithinGrab(RG<CVAnnotDistance>* out, CPoint point, UINT grab) const;
    // The nearest of those; the one used last on a tie; null for none.
    ref_ptr<CVAnnot> GetClosestAnnot(CPoint point, UINT grab) const;

    // The viewport texts' font size over a drawing area: 140 over 512 x 512,
    // growing with the fourth root of the area, at least 70.
    static unsigned long ScaleFontSize(unsigned long size, CSize area);

    DECLARE_MESSAGE_MAP()

protected:
    // Paints the picture into rect of dc; true when a picture was
    // recomputed. A failure shows its text in white on black.
    bool DrawDIB(CDC* dc, const CRect& rect);
    bool DrawDIBX(CDC* dc, const CRect& rect);
    bool DrawImage(std::unique_ptr<CVSurface>* slot, CVImageContext* context, CSize size, double weight,
                   bool onScreen);
    void InitSurface(std::unique_ptr<CVSurface>* slot, CVImageContext* context, CSize size, bool onScreen);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);

private:
    bool IsBlendRequired() const { return m_blendFactor != 0 && m_blendFactor != 1; }
    bool HasWindow() const { return this->m_hWnd != nullptr; }
    void DropSurfaces();

    std::unique_ptr<CVSurface> m_composite;
    ref_ptr<CVImageContext> m_context;
    std::unique_ptr<CVSurface> m_surface;
    double m_blendFactor = 1.0;
    ref_ptr<CVImageContext> m_blendContext;
    std::unique_ptr<CVSurface> m_blendSurface;
    CCtlFontInfo m_font{L"Arial", 140, 0, true};
    IPaintCallback* m_paintCallback = nullptr;
};
