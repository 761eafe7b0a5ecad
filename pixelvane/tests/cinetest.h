// Test support for cine: frames of small grey images, a viewport that
// draws into buffers, and an observer of the cine's messages.
#pragma once

#include "pixelvane/cinecmd.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/viewports.h"

#include "buffersurface.h"
#include "pixeltest.h"

#include <atomic>
#include <memory>
#include <vector>

namespace NTest {

// Single-frame images (one per frame) and their contexts.
struct CCineFrames {
    explicit CCineFrames(int count) {
        for (int i = 0; i < count; ++i) {
            images.push_back(GreyImage({i, i + 1, i + 2, i + 3}, 8, false, PI_MONOCHROME2, nullptr, 2));
            contexts.Add(new CVImageContext(images.back().get(), 0, static_cast<IVContextLoader*>(nullptr)));
        }
    }
    std::vector<std::unique_ptr<CDImage>> images;
    RGR<CVImageContext> contexts;
};

// A viewport without a window, drawing into plain buffers.
class CBufferViewport : public CVViewport {
public:
    CRect GetDisplayRect() const override { return CRect(0, 0, 2, 2); }
    std::unique_ptr<CVSurface> CreateSurfaceX(bool, bool, CSize size) override {
        return std::make_unique<CBufferSurface>(eDisplayStaticGray, size);
    }
};

class CCineObserver : public TIObserver<CVMsgCineContext> {
public:
    CCineObserver() { CVMsgCineContext::AttachObserver(this); }
    ~CCineObserver() { CVMsgCineContext::DetachObserver(this); }
    void OnNotify(const CVMsgCineContext& message) override { kinds.push_back(message.GetType()); }
    std::vector<int> kinds;
};

} // namespace NTest
