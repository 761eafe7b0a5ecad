/*
 * Scales the two pixel components of a line to physical units, words them as a caption and lays
 * tick marks along the line. The unit code chosen while scaling steers the caption, which gives a
 * single length where the components combine and otherwise leaves the length output at its reset
 * value. Tick layout takes such a length and needs it positive. No state is kept between the
 * steps.
 */
#include "inkmarks/distancemeasure.h"
#include "inkmarks/roundhalfup.h"

#include "basecraft/vecmath.h"
#include "pixelvane/langtable.h"

#include <cmath>

namespace NAnnot {

namespace {

constexpr int kUnitPixels = -1;
constexpr int kUnitInches = -3;
constexpr int kUnitMillimetres = -5;
constexpr double kMillimetresPerInch = 25.4;
constexpr int kTickLength = 10;

CQuantity Quantity(double value, int unit) {
    CQuantity q;
    q.m_value = value;
    q.m_unit = unit;
    return q;
}

} // namespace

CDistanceParts DistanceFromSpacing(const NVTransform::CSizeImg& d, bool haveSpacing, double sx, double sy,
                                   bool imager, EIMeasure system) {
    CDistanceParts parts;
    if (!haveSpacing) {
        parts.x = Quantity(d.cx, kUnitPixels);
        parts.y = Quantity(d.cy, kUnitPixels);
        return parts;
    }
    // The components keep their signs here; FormatDistance takes the magnitudes. For example, 254
    // pixels at 0.1 mm each give 25.4 mm, or 1 inch under the US system.
    double qx = d.cx * sx, qy = d.cy * sy;
    int unit = kUnitMillimetres;
    if (system == IMEASURE_US) {
        qx /= kMillimetresPerInch;
        qy /= kMillimetresPerInch;
        unit = kUnitInches;
    }
    parts.x = Quantity(qx, unit);
    parts.y = Quantity(qy, unit);
    parts.imager = imager;
    return parts;
}

CString FormatDistance(const CDistanceParts& parts, CQuantity* length) {
    *length = CQuantity();
    if (parts.x.m_unit == 0 || parts.y.m_unit == 0)
        return NUnitName::FormatValueUnit(Quantity(std::hypot(parts.x.m_value, parts.y.m_value), 0));
    const CQuantity qx = Quantity(std::fabs(parts.x.m_value), parts.x.m_unit);
    const CQuantity qy = Quantity(std::fabs(parts.y.m_value), parts.y.m_unit);
    CString text;
    // A component below 0.01 counts as zero, so the line is parallel to an axis and the other
    // component alone is its length, even when the units differ.
    if (qy.m_value < 0.01) {
        text = NUnitName::FormatValueUnit(qx);
        *length = qx;
    } else if (qx.m_value < 0.01) {
        text = NUnitName::FormatValueUnit(qy);
        *length = qy;
    } else if (qx.m_unit == qy.m_unit) {
        *length = Quantity(std::hypot(qx.m_value, qy.m_value), qx.m_unit);
        text = NUnitName::FormatValueUnit(*length);
    } else {
        // Two kinds of unit (time against distance) make no one length.
        text = L"dy: " + NUnitName::FormatValueUnit(qy) + L"\r\ndx: " + NUnitName::FormatValueUnit(qx);
    }
    if (parts.imager) text += L" " + NVLanguageTable::GetString(LE_IMAGER);
    return text;
}

std::vector<CTick> ComputeTicks(const NVTransform::CPointScr& s0, const NVTransform::CPointScr& s1, double lengthValue,
                                int minSpacing, bool shadow) {
    std::vector<CTick> ticks;
    const double ex = s1.x - s0.x, ey = s1.y - s0.y;
    const double length = std::hypot(ex, ey);
    // The length test keeps the divisions below away from zero, and the negated comparison also
    // turns away a NaN length value.
    if (minSpacing == 0 || length < 0.01 || minSpacing > length || !(lengthValue > 0)) return ticks;
    const CSize normal(NAnnot::RoundHalfUp(kTickLength / length * ey), NAnnot::RoundHalfUp(kTickLength / length * -ex));
    const double perPixel = lengthValue / length;
    // A 200 pixel line measuring 50 has 0.25 per pixel; a minimum of 10 pixels is 2.5, raised to
    // 5, so ticks stand 20 pixels apart and count is 10. Raising the step can push it past the
    // line's end, and then count is 0.
    const double step = NGMath::Ceil125(minSpacing * perPixel) / perPixel;
    const int count = static_cast<int>(std::floor(length / step));
    const double shift = shadow ? 1.0 : 0.0;
    // Starting at 1 leaves the line's start without a tick.
    for (int j = 1; j <= count; ++j) {
        const double f = j * step / length;
        const CPoint foot(NAnnot::RoundHalfUp(s0.x + shift + f * ex), NAnnot::RoundHalfUp(s0.y + shift + f * ey));
        ticks.push_back({foot, CPoint(foot.x + normal.cx, foot.y + normal.cy)});
    }
    return ticks;
}

} // namespace NAnnot
