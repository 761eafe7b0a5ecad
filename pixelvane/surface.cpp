#include "pixelvane/surface.h"

#include "pixelvane/imagecontext.h"

CVSurface::CVSurface(CWnd* window, EVDisplayMode mode) : m_mode(mode), m_window(window) {
    for (int i = 0; i < 256; ++i) m_lutToPalette[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
}

CVSurface::~CVSurface() { ReleaseImageContext(); }

bool CVSurface::IsCompatible(bool, bool, CSize) const { return false; }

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
    Invalidate();
}

void CVSurface::ReleaseImageContext() {
    if (!m_context) return;
    m_context->DetachSurface(this);
    m_context = nullptr;
}

void CVSurface::Invalidate() { ++m_invalidations; }
