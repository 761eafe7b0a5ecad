/*
 * Binds a surface to one image context at a time and tracks which part of it must be drawn again.
 * SetImageContext undoes both old bindings, attaches the new context, starts its transform and
 * marks the whole surface dirty. Invalidate and InvalidateRect grow m_dirty, which a completed
 * draw or Validate empties, and pass the request on to a visible window.
 */
#include "pixelvane/surface.h"

#include "pixelvane/annotviewport.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/wnd.h"

CVSurface::CVSurface(CWnd* window, EVDisplayMode mode)
    : m_mode(mode), m_window(window), m_dib(std::make_unique<CVDIBComputer>(this)),
      m_permanent(CVAnnotViewport::CreatePermanentTextAnnot(CString())) {
    for (int i = 0; i < 256; ++i) {
        const BYTE v = static_cast<BYTE>(i);
        m_lutToPalette[static_cast<std::size_t>(i)] = v;
        m_colorTable[static_cast<std::size_t>(i)] = RGBQUAD{v, v, v, 0};
    }
}

CVSurface::~CVSurface() {
    ReleaseImageContext();
    m_dib.reset();
}

const CVTransform& CVSurface::GetTransform() { return m_dib->GetTransform(); }

const CDPixelData* CVSurface::GetFilteredPixelData(int level) { return m_dib->GetFilteredPixelData(level); }

// The top and bottom strips take the full width and the side strips only the rows between them, so
// no pixel is filled twice. Outer (0, 0, 100, 80) with inner (10, 20, 90, 60) gives two 100x20
// strips and two 10x40 ones.
void CVSurface::FillSolidEdge(const CRect& outer, const CRect& inner, COLORREF color) {
    CRect in;
    if (!in.IntersectRect(outer, inner)) {
        if (!outer.IsRectEmpty()) FillSolidRect(outer, color);
        return;
    }
    const CRect parts[] = {CRect(outer.left, outer.top, outer.right, in.top),
                           CRect(outer.left, in.bottom, outer.right, outer.bottom),
                           CRect(outer.left, in.top, in.left, in.bottom), CRect(in.right, in.top, outer.right, in.bottom)};
    for (const CRect& part : parts)
        if (!part.IsRectEmpty()) FillSolidRect(part, color);
}

bool CVSurface::IsCompatible(bool color, bool onScreen, CSize size) const {
    return DetermineDisplayMode(m_window, color, onScreen) == m_mode && m_size == size;
}

int CVSurface::GetUsedBitCount() const {
    switch (m_mode) {
    case eDisplayGray12: return 12;
    case eDisplayGray16: return 16;
    case eDisplayPalette:
    case eDisplayStaticGray:
    case eDisplayColor: return 8;
    }
    return 0;
}

void CVSurface::SetImageContext(CVImageContext* context) {
    if (context == m_context.get()) return;
    if (context && context->GetSurface() && context->GetSurface() != this) context->GetSurface()->ReleaseImageContext();
    ReleaseImageContext();
    m_context = context;
    if (context) context->AttachSurface(this);
    m_dib->InitTransform(context);
    Invalidate();
}

void CVSurface::ReleaseImageContext() {
    // A derived destructor may have released the context already; the base destructor's second
    // call then ends here.
    if (!m_context) return;
    m_context->DetachSurface(this);
    m_context = nullptr;
}

void CVSurface::Invalidate() {
    m_dib->InvalidateTransform();
    m_dirty = CRect(CPoint(0, 0), m_size);
    ++m_invalidations;
    if (m_window && m_window->m_hWnd && m_window->IsWindowVisible()) m_window->InvalidateRect(nullptr, FALSE);
}

void CVSurface::InvalidateRect(CRect rect) {
    CRect clipped;
    if (!clipped.IntersectRect(rect, CRect(CPoint(0, 0), m_size))) return;
    // One rectangle holds the whole dirty area, so two small ones in opposite corners also take in
    // everything between them; the window is told only of the new part.
    if (m_dirty.IsRectEmpty())
        m_dirty = clipped;
    else
        m_dirty.UnionRect(m_dirty, clipped);
    if (m_window && m_window->m_hWnd && m_window->IsWindowVisible()) m_window->InvalidateRect(&clipped, FALSE);
}
