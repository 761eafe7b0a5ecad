// CVDisplayedArea: the part of an image a presentation shows and how it is
// sized (the displayed-area selection of a presentation state), converted
// to and from the engine's zoom, pan and orientation.
#pragma once

#include "pixelvane/orient.h"
#include "pixelvane/transform.h"

class CDImage;
class CSize;
class CVImageContext;
class CVRenderContext;
namespace NDcm {
class CSet;
}

class CVDisplayedArea {
public:
    CVDisplayedArea() = default;

    const CVOrient& GetOrient() const { return m_orient; }
    const CVZoom& GetZoom() const { return m_zoom; }
    const NVTransform::CSizeImg& GetImageOffset() const { return m_offset; }
    void GetDisplayedArea(NVTransform::CPointImg* topLeft, NVTransform::CPointImg* bottomRight) const;
    // Non-zero width and height.
    bool IsValid() const;

    // The whole image.
    void ReadFrom(const CDImage* image, const CVZoom& zoom, const CVOrient& orient);
    // What the context's view shows on a screen as large as the image.
    void ReadFrom(const CVImageContext& context);
    // A Displayed Area Selection item; false for corners that are not two
    // integers each or a magnification without its ratio.
    bool ReadFrom(const NDcm::CSet& item, const CVOrient& orient, const CSize& imageSize);
    // Zoom and pan; the orientation is the caller's.
    void WriteTo(CVRenderContext* context) const;
    void WriteTo(NDcm::CSet* item) const;

    // a and b from 0 to 1 across the area; exchanged for a quarter turn.
    NVTransform::CPointImg ToImage(double a, double b) const;

private:
    NVTransform::CPointImg m_topLeft;
    NVTransform::CPointImg m_bottomRight;
    CVZoom m_zoom;
    NVTransform::CSizeImg m_offset;
    CVOrient m_orient;
};
