// The operations that move pixels without turning them: a crop to a
// rectangle and a resize by pixel replication, with the table of source
// offsets that the resize walks.
#pragma once

#include "pixelops/processimage.h"
#include "platform/geometry.h"

#include <vector>

// Offsets of the source pixel for each of n target positions along one
// axis: b x clamp(floor(x x i), 0, a - 1).
class CInterpolationTablePixelRep : public CRefObject {
public:
    CInterpolationTablePixelRep(int n, double x, int a, int b);
    int operator[](int i) const { return m_offsets[static_cast<std::size_t>(i)]; }
    int GetSize() const { return static_cast<int>(m_offsets.size()); }

protected:
    ~CInterpolationTablePixelRep() override = default;

private:
    std::vector<int> m_offsets;
};

// The pixels of a rectangle of the source, which must lie inside it.
class CExtractImage : public CProcessImage {
public:
    explicit CExtractImage(const CRect& rect) : CProcessImage(true), m_rect(rect) {}

    bool ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                      const void* src) override;
    ref_ptr<CDOverlay> ProcessOverlay(ref_ptr<CDOverlay>) override { return nullptr; }
    bool PreCreatePixelData(CDMetaPixelData* dstMeta) override;

private:
    CRect m_rect;
};

// Each target pixel takes the source pixel its position falls on.
class CResizeImage : public CProcessImage {
public:
    explicit CResizeImage(const CSize& size) : CProcessImage(true), m_size(size) {}

    bool ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                      const void* src) override;
    ref_ptr<CDOverlay> ProcessOverlay(ref_ptr<CDOverlay>) override { return nullptr; }
    // The pixel spacings scaled; the private geometry of the old size removed.
    bool PostProcess(CDImage* dst, const CDImage* src) override;
    bool PreCreatePixelData(CDMetaPixelData* dstMeta) override;

private:
    CSize m_size;
    CSize m_sourceSize;
};
