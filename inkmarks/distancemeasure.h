// The arithmetic of the distance annotation apart from any surface: the two
// components of a line from a pixel spacing, the caption of the measured
// length and the tick marks that show a physical spacing along the line.
#pragma once

#include "basecraft/guserinfo.h"
#include "modelcore/quantity.h"
#include "pixelvane/transform.h"
#include "platform/cstring.h"
#include "platform/geometry.h"

#include <vector>

namespace NAnnot {

// The measured components of a line and whether they came from a detector's
// Imager Pixel Spacing.
struct CDistanceParts {
    CQuantity x;
    CQuantity y;
    bool imager = false;
};

// d in pixels; with a spacing (sx, sy in mm per pixel) in millimetres, or in
// inches under the imperial system; without one the pixels themselves, in
// plain units (which the caption hides while uncalibrated values are).
CDistanceParts DistanceFromSpacing(const NVTransform::CSizeImg& d, bool haveSpacing, double sx, double sy,
                                   bool imager, EIMeasure system);

// The caption of the components; *length receives the single length that
// ticks can divide (unit 0 when the components are not one length).
CString FormatDistance(const CDistanceParts& parts, CQuantity* length);

// The tick marks along the screen line s0 to s1 measuring lengthValue, one
// every smallest 1-2-5 step of physical length that is at least minSpacing
// pixels long, 10 pixels to the line's right-hand normal; none for a spacing
// of 0 or longer than the line. shadow shifts their feet by one pixel.
struct CTick {
    CPoint from;
    CPoint to;
};
std::vector<CTick> ComputeTicks(const NVTransform::CPointScr& s0, const NVTransform::CPointScr& s1, double lengthValue,
                                int minSpacing, bool shadow);

} // namespace NAnnot
