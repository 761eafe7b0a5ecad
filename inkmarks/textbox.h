// The geometry of a text annotation's box apart from any surface: the box a
// text of a given extent takes at its position for each quarter-turned font
// orientation and justification, the one-pixel box stored where no laid-out
// box fits, and the orientation and position read back from a stored box.
#pragma once

#include "pixelvane/annot.h"
#include "pixelvane/orient.h"
#include "pixelvane/transform.h"

namespace NAnnot {

// Two corners of a text box, in the order they are stored (not normalised:
// a turned text has its corners in reverse order along one axis or both).
struct CBoxCorners {
    NVTransform::CPointImg first;
    NVTransform::CPointImg second;
};

// The box of a text of extent (w, h) at (x, y) for the font orientation in
// tenths of a degree (0, 900, 1800 or 2700).
CBoxCorners TextBoxCorners(int orientation, NVAnnot::EJustify justify, double x, double y, double w, double h);

// The one-pixel box at the image position p, as a display in the given
// orientation would lay out a text of that size.
CBoxCorners OnePixelBox(int orientation, NVAnnot::EJustify justify, const CVOrient& display,
                        const NVTransform::CPointImg& p);

// The font orientation a stored box shows in the given display orientation.
int OrientationFromBox(const CBoxCorners& box, const CVOrient& display);

// The text position the box was laid out from, given its orientation and
// justification.
NVTransform::CPointImg PositionFromBox(const CBoxCorners& box, int orientation, NVAnnot::EJustify justify,
                                       const CVOrient& display);

} // namespace NAnnot
