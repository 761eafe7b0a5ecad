// CRotateImage: quarter turns clockwise and a left-right mirror after them,
// on the decoded pixels, with the image's geometry (position, orientation,
// spacings, patient orientation) turned along.
#pragma once

#include "pixelops/processimage.h"
#include "platform/geometry.h"

class CRotateImage : public CProcessImage {
public:
    // source: the image whose geometry the turned one gets (null: the
    // image processed).
    CRotateImage(int turns, bool mirror, const CDImage* source);

    bool ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                      const void* src) override;
    ref_ptr<CDOverlay> ProcessOverlay(ref_ptr<CDOverlay>) override { return nullptr; }
    bool PostProcess(CDImage* dst, const CDImage* src) override;
    bool PreCreatePixelData(CDMetaPixelData* dstMeta) override;

private:
    int m_turns;
    bool m_mirror;
    const CDImage* m_source;
    // Read before the pixel data are replaced: an image turned in place
    // already describes its new size afterwards.
    CSize m_sourceSize;
};
