// NPixelOps: the image operations of PixelOps as free functions: the pixel
// description of an image brought to a target, crops, resizes, the
// viewport's orientation baked into an image, overlays burnt into pixels,
// and the icon image of an image. Every one reports failure by false or
// null with a numbered line in the log, and never throws.
#pragma once

#include "platform/geometry.h"

#include <memory>

class CCodecMetaData;
class CDImage;
class CVImageContext;

namespace NDcm {
class CSet;
}

namespace NPixelOps {

// In place only (dst is src): size, then sign and stored bits (grey images
// only), then MONOCHROME1 against MONOCHROME2; each step runs only when
// the target differs, and the first that fails ends with false.
bool ChangePixelData(CDImage* dst, const CDImage* src, const CCodecMetaData& target);

// The part of src inside rect (which must lie inside it; false otherwise).
bool ExtractImage(CDImage* dst, const CDImage* src, const CRect& rect);
// Pixels replicated to the new size; the pixel spacings follow.
bool ResizeImage(CDImage* dst, const CDImage* src, const CSize& size);

// The context's orientation goes into its image: pixel data, geometry
// attributes and the annotations drawn on it; the context's orientation
// then returns to neutral.
bool RotateImagePixelData(CVImageContext* context);

// The overlay planes of the image into its pixels, at the largest
// positive stored value; in place only (dst is src). With removeOverlays
// the overlay groups go afterwards.
bool Burn60xxOverlay(CDImage* dst, const CDImage* src, bool removeOverlays);

// The image's representative frame drawn as the display shows it into an
// 8-bit icon (a palette for colour images unless monochrome is asked),
// returned as an item for the Icon Image Sequence; null when the image
// cannot be drawn. keepSize: size as given; else its width gives the
// longer side and the image's aspect the other.
std::unique_ptr<NDcm::CSet> CreateIconImageSet(const CDImage* image, CSize size, bool keepSize, bool monochrome);
std::unique_ptr<NDcm::CSet> CreateIconImageSet(const CDImage* image, CSize size);

} // namespace NPixelOps
