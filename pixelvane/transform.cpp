#include "pixelvane/transform.h"

#include "pixelvane/orient.h"

#include <algorithm>

namespace NVTransform {

CSizeScr operator*(const CSizeImg& s, const CScale& k) {
    if (k.swap) return {s.cy * k.x, s.cx * k.y};
    return {s.cx * k.x, s.cy * k.y};
}

CSizeImg operator/(const CSizeScr& s, const CScale& k) {
    if (k.swap) return {s.cy / k.y, s.cx / k.x};
    return {s.cx / k.x, s.cy / k.y};
}

CScale ComputeScale(CSizeImg image, CSizeScr screen, const CVZoom& zoom, const CVOrient& orient, double aspect) {
    const bool swap = orient.IsQuarterTurned();
    double w = image.cx, h = image.cy;
    if (swap) {
        std::swap(w, h);
        aspect = 1 / aspect;
    }
    double sx = zoom.GetFactor(), sy = zoom.GetFactor();
    switch (zoom.GetType()) {
    case CVZoom::RELATIVE:
        if (w > 0 && h > 0) {
            sx = zoom.GetFactor() * screen.cx / w;
            sy = zoom.GetFactor() * screen.cy / h;
        }
        // The aspect applied below would otherwise push the image out.
        if (aspect >= 1)
            sx /= aspect;
        else
            sy *= aspect;
        break;
    case CVZoom::TRUE_SIZE:
        sx = w / screen.cx;
        sy = h / screen.cy;
        break;
    default: break;
    }
    const double s = std::min(sx, sy);
    CScale k{orient.GetSwapX() ? -s : s, orient.GetSwapY() ? -s : s, swap};
    if (aspect >= 1)
        k.x *= aspect;
    else
        k.y /= aspect;
    return k;
}

} // namespace NVTransform
