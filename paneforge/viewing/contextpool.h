// CImageContextPool: image contexts by (image, frame), so that a stack that
// is rebuilt keeps the viewing state of the frames that stay; frames it
// does not hold get fresh contexts from its loader, which load their state
// when first used.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"

#include <map>
#include <utility>

class CDImage;
class CVImageContext;
class IVContextLoader;

class CImageContextPool {
public:
    // The loader is not owned; null is the default loader.
    explicit CImageContextPool(IVContextLoader* loader);
    ~CImageContextPool();
    CImageContextPool(const CImageContextPool&) = delete;
    CImageContextPool& operator=(const CImageContextPool&) = delete;

    // A later context for the same frame replaces an earlier one.
    void AddContexts(const RGR<CVImageContext>& contexts);
    // The held context, else a new one that is not entered.
    ref_ptr<CVImageContext> GetContext(const CDImage* image, int frame) const;

private:
    IVContextLoader* m_loader;
    std::map<std::pair<const CDImage*, int>, ref_ptr<CVImageContext>> m_contexts;
};
