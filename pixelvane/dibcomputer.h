// CVDIBComputer: computes the pixels of one display surface from the image
// context shown on it. It checks that the image's format can be shown,
// builds the surface transform, keeps each frame decoded (and filtered)
// once, claims the display LUT and lets the display algorithm of the pixel
// type write the covered part; the rest of the surface becomes black.
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/refobject.h"
#include "codec/codecmetadata.h"
#include "pixelvane/algorithm.h"
#include "pixelvane/transform.h"
#include "platform/geometry.h"

#include <memory>
#include <vector>

class CDImage;
class CDPixelData;
class CVFilter;
class CVImageContext;
class CVLUT;
class CVSurface;

class CVDIBComputer {
public:
    explicit CVDIBComputer(CVSurface* surface);
    ~CVDIBComputer();
    CVDIBComputer(const CVDIBComputer&) = delete;
    CVDIBComputer& operator=(const CVDIBComputer&) = delete;

    // Draws the image into rect (surface client coordinates); throws
    // CVDrawingException.
    void ComputeDIBX(CVImageContext* context, const CRect& rect);
    // Burns the current frame's overlay plane into rect, after the image
    // was drawn with the same transform.
    void ComputeOverlayX(const CRect& rect);

    const CVTransform& GetTransform();
    void InvalidateTransform() { m_transformValid = false; }
    // Holds the context and builds its transform on the surface.
    void InitTransform(CVImageContext* context);
    // The current frame at a decoding level; null when it cannot be had.
    const CDPixelData* GetFilteredPixelData(int level);

    // Grey images of 8 or 16 bits and unsigned 8-bit RGB, at least 2 x 2;
    // a refusal is logged.
    static bool IsImageFormatSupported(const CDImage* image);

private:
    CDImage* GetImage() const;
    CRect GetImageBounds();
    void ComputeRectX(const CRect& rect);
    void ComputeImageRectX(const IAlgorithm::CParams& params, const CVLUT* lut);
    void RefreshCache();

    CDImage* m_image = nullptr;
    ref_ptr<const CVFilter> m_filter;
    std::vector<std::unique_ptr<CDPixelData>> m_frames;
    // Frames whose native samples are fewer than the image needs: refused
    // at once on later draws, the refusal logged at the first.
    std::vector<bool> m_shortFrames;
    CCodecMetaData m_meta;
    CVSurface* m_surface;
    CRect m_bounds;
    bool m_transformValid = false;
    CVTransform m_transform;
    CVImageContext* m_context = nullptr; // one reference held
    CFileStore m_colourBuffer; // the fast colour path's 32-bit frame
};
