// The caliper: a vertical distance scale at the right edge of a viewport,
// in millimetres when the image has a pixel spacing, else in pixels.
#include "pixelvane/annotviewport.h"

#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surface.h"
#include "pixelvane/transform.h"

#include "basecraft/vecmath.h"
#include "modelcore/quantity.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

#include <cmath>

namespace {

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The scale with its bottom at half of h below y: unit under it, ticks to
// the left of x every t pixels, long ones at both ends of the length L,
// and the number beside the top of L.
void DrawScale(CDC* dc, int x, int y, int h, double length, const CString& number, const CString& unit) {
    const int bottom = y + (h + 1) / 2;
    if (!unit.IsEmpty()) {
        CRect box(0, 0, 0, 0);
        dc->DrawText(unit, &box, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
        CRect at(x - box.Width(), bottom, x, bottom + box.Height());
        dc->DrawText(unit, &at, DT_NOPREFIX | DT_SINGLELINE);
    }
    double e = length;
    while (e / 10 >= 16) e /= 10;
    const double t = e / 5 >= 16 ? e / 5 : e / 2 >= 16 ? e / 2 : e;
    const int n = static_cast<int>(std::floor(h / t + 0.5));
    const int k = static_cast<int>(std::floor(length / t + 0.5));
    dc->MoveTo(x, bottom);
    dc->LineTo(x, Round(bottom - n * t) - 1);
    double offset = 0;
    for (int i = 0; i <= n; ++i, offset += t) {
        const int yi = Round(bottom - offset);
        dc->MoveTo((i == 0 || i == k) ? x - 10 : x - 5, yi);
        dc->LineTo(x, yi);
    }
    if (!number.IsEmpty()) {
        CRect box(0, 0, 0, 0);
        dc->DrawText(number, &box, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
        const int middle = Round(bottom - length);
        CRect at(x - 10 - box.Width(), middle - box.Height() / 2, x - 10, middle - box.Height() / 2 + box.Height());
        dc->DrawText(number, &at, DT_RIGHT | DT_NOPREFIX | DT_SINGLELINE);
    }
}

} // namespace

void CVAnnotViewport::DrawCaliper(CVSurface* surface, CDC* dc, CVImageContext* context, COLORREF colour, CPoint pos) {
    if (!surface || !dc || !context) return;
    const int h = surface->GetSizeDIB().cy / 3;
    const NVTransform::CScale scale = surface->GetTransform().GetScale();
    if (scale.x == 0 || scale.y == 0) return;
    const NVTransform::CSizeImg image = NVTransform::CSizeScr{0, static_cast<double>(h)} / scale;
    const double pixels = std::fabs(scale.swap ? image.cx : image.cy);
    double sx = 0, sy = 0;
    const bool calibrated = context->GetPixelSpacing(&sx, &sy);
    // The spacing along the image axis that the screen shows vertically.
    const double spacing = scale.swap ? sx : sy;
    const bool mm = calibrated && spacing > 0;
    const double nice = NGMath::Floor125(mm ? pixels * spacing : pixels);
    if (nice == 0) return;
    CString number, unit;
    // An uncalibrated scale says nothing while such measurements are hidden.
    if (mm || NUnitName::GetDisplayUncalibratedMeasurements()) {
        number.Format(L"%lg", nice);
        unit = NUnitName::GetUnitName(CQuantity{nice, mm ? -5 : -1, 0});
    }
    const double length = std::fabs((mm ? nice / spacing : nice) * scale.y);

    const COLORREF previousText = dc->GetTextColor();
    CPen shadow(PS_SOLID, 1, s_colorShadow), pen(PS_SOLID, 1, colour);
    CPen* previous = dc->SelectObject(&shadow);
    dc->SetTextColor(s_colorShadow);
    DrawScale(dc, pos.x, pos.y, h, length, number, unit);
    dc->SelectObject(&pen);
    dc->SetTextColor(colour);
    DrawScale(dc, pos.x - 1, pos.y - 1, h, length, number, unit);
    dc->SelectObject(previous);
    dc->SetTextColor(previousText);
}
