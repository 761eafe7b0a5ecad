/*
 * Finds image contexts by image and frame number; a miss gives a new deferred context that is not
 * stored, so asking twice for an unknown frame makes two.
 */
#include "paneforge/viewing/contextpool.h"

#include "pixelvane/imagecontext.h"

CImageContextPool::CImageContextPool(IVContextLoader* loader) : m_loader(loader) {}

CImageContextPool::~CImageContextPool() = default;

void CImageContextPool::AddContexts(const RGR<CVImageContext>& contexts) {
    // Null entries are passed over, because the key is read from the context itself.
    for (const ref_ptr<CVImageContext>& context : contexts)
        if (context) m_contexts[{context->GetImage(), context->GetFrameIndex()}] = context;
}

ref_ptr<CVImageContext> CImageContextPool::GetContext(const CDImage* image, int frame) const {
    const auto found = m_contexts.find({image, frame});
    if (found != m_contexts.end()) return found->second;
    // Loaded when first used: a stack's images are read when shown.
    return CVImageContext::CreateDeferred(const_cast<CDImage*>(image), frame, m_loader);
}
