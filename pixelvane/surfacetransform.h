// The transform of a surface that shows an image context: the context's
// zoom, orientation, aspect and pan over the surface's client area, TRUE SIZE
// through the monitor's calibration.
#pragma once

#include "pixelvane/transform.h"
#include "platform/geometry.h"

class CVImageContext;
class CWnd;

namespace NVTransform {

// TRUE SIZE without a window, a calibrated monitor or the image's spacing
// turns the context's zoom into RELATIVE 1.0 and fits the image.
CVTransform MakeSurfaceTransform(CVImageContext* context, const CWnd* window, CSize client);

} // namespace NVTransform
