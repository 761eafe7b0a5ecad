#include "pixelvane/surfacetransform.h"

#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/monitorsystem.h"

#include <cmath>

namespace NVTransform {

namespace {

// The monitor's calibrated spacing; false without a window or calibration.
bool MonitorSpacing(const CWnd* window, double* x, double* y) {
    if (!window) return false;
    try {
        return CCtlMonitorSystem::Instance()->GetMonitorForWindow(window).GetPixelSpacing(x, y);
    } catch (const CCtlMonitorException&) {
        return false;
    }
}

} // namespace

CVTransform MakeSurfaceTransform(CVImageContext* context, const CWnd* window, CSize client) {
    const CSize frame = context->GetImage()->GetSize();
    CSizeImg image{static_cast<double>(frame.cx), static_cast<double>(frame.cy)};
    CSizeScr screen{static_cast<double>(client.cx), static_cast<double>(client.cy)};
    if (context->GetZoom().GetType() == CVZoom::TRUE_SIZE) {
        double mx = 0, my = 0, ix = 0, iy = 0;
        if (MonitorSpacing(window, &mx, &my) && context->GetPixelSpacing(&ix, &iy)) {
            image = {ix, iy};
            screen = {mx, my};
        } else {
            context->SetZoom(CVZoom(CVZoom::RELATIVE, 1.0));
        }
    }
    const CScale scale = context->ComputeScale(image, screen);
    const CPointScr screenAnchor{client.cx * 0.5, client.cy * 0.5};
    const CPointImg imageAnchor = context->GetPannedImageCenter();
    const CSizeScr shift{std::fmod(imageAnchor.x - client.cx * 0.5, 1.0), std::fmod(imageAnchor.y - client.cy * 0.5, 1.0)};
    return CVTransform(scale, screenAnchor, shift, imageAnchor);
}

} // namespace NVTransform
