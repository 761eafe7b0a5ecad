// The fast path of colour images enlarged with interpolation on true-colour
// surfaces: the frame goes through the LUT once into 32-bit pixels, which
// are then mixed four bytes at a time.
#pragma once

#include "pixelvane/algorithm.h"

class CFileStore;
class CVLUT;
class CVSurface;

namespace NVFastColour {

// Draws the parameters' rectangle and answers true when the path applies
// (an enlargement, interpolated); false, nothing drawn, otherwise. buffer
// keeps the frame's 32-bit pixels between calls. Throws CVDrawingException
// when the frame cannot be had.
// At one to one, a baseline JPEG frame decoded by its codec straight into
// the surface with the context's linear window; false, nothing drawn, when
// the image, its rescale, its window or the rectangle do not allow it.
bool TryOneToOne(CVSurface* surface, const IAlgorithm::CParams& params);

bool TryInterpolated(CVSurface* surface, const CVLUT* lut, const IAlgorithm::CParams& params, CFileStore* buffer);

} // namespace NVFastColour
