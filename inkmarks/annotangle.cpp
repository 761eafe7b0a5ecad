#include "inkmarks/annotangle.h"

#include "pixelvane/imagecontext.h"
#include "platform/ui/dc.h"

#include <cmath>
#include <numbers>

namespace NAnnot {

template <class T>
double CalculateAngle(const T& a, const T& b) {
    const double ax = static_cast<double>(a.cx), ay = static_cast<double>(a.cy);
    const double bx = static_cast<double>(b.cx), by = static_cast<double>(b.cy);
    const double c = ax * ax + ay * ay, d = bx * bx + by * by, s = ax * bx + ay * by;
    if (c == 0 || d == 0) return s >= 0 ? 0 : std::numbers::pi;
    // Rounding may put the cosine a hair above 1.
    const double theta = std::acos(std::fmin(1.0, std::sqrt(s * s / c / d)));
    return s >= 0 ? theta : std::numbers::pi - theta;
}

template double CalculateAngle<NVTransform::CSizeImg>(const NVTransform::CSizeImg&, const NVTransform::CSizeImg&);
template double CalculateAngle<NVTransform::CSizeScr>(const NVTransform::CSizeScr&, const NVTransform::CSizeScr&);
template double CalculateAngle<CSize>(const CSize&, const CSize&);

} // namespace NAnnot

namespace {

const NVAnnot::INFO kAngleInfo{NVAnnot::TYPE_ANGLE, 119, true, false};
const NVAnnot::INFO kCOBBInfo{NVAnnot::TYPE_COBB, 134, true, false};

constexpr double kDegreesPerRadian = 57.29577951308232;
// The second arm or line waits this far away when no size is asked for.
constexpr int kDefaultReach = 32;

NVTransform::CSizeImg Between(const NVTransform::CPointImg& from, const NVTransform::CPointImg& to) {
    return NVTransform::CSizeImg{to.x - from.x, to.y - from.y};
}

} // namespace

CAnnotAngleBase::CAnnotAngleBase(const NVAnnot::INFO& info)
    : CAnnotImpl(info, NVAnnot::ROI_NONE, CMenuMask::FromBits(NVAnnot::kMenuMeasure)) {}

CRect CAnnotAngleBase::GetRectLabel(CDC* dc, const CString& text) {
    const CPoint p = GetScreenPosition(1, false);
    CRect extent(p.x, p.y, p.x, p.y);
    dc->DrawText(text, &extent, DT_CALCRECT | DT_NOPREFIX);
    return CalculateLabelPosition(extent, 1);
}

CString CAnnotAngleBase::FormatDegrees(double radians) {
    CString text;
    text.Format(L"%.1lf\u00B0", radians * kDegreesPerRadian);
    return text;
}

// ---------------------------------------------------------------- CAnnotAngle

CAnnotAngle::CAnnotAngle() : CAnnotAngleBase(kAngleInfo) {
    AddVertex(NAnnot::VX_CROSS, NAnnot::ACTION_MOVE);
    AddVertex(NAnnot::VX_CROSS, NAnnot::ACTION_LINE);
    AddVertex(NAnnot::VX_CROSS, NAnnot::ACTION_LINE);
}

ref_ptr<CVAnnot> CAnnotAngle::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotAngle(*this)); }

void CAnnotAngle::SetInitialScreenPosImpl(CPoint p, UINT size) {
    const int s = static_cast<int>(size), b = size ? s : kDefaultReach;
    const CPoint first(p.x + s, p.y - s);
    SetScreenPosition(0, first);
    SetScreenPosition(1, p);
    SetScreenPosition(2, CPoint(p.x + b, p.y + b));
    // The creation drag pulls the first arm out of the apex.
    SetLastHit(first, 0);
}

CString CAnnotAngle::Evaluate() const {
    NVTransform::CSizeImg u = Between(GetImagePosition(1), GetImagePosition(0));
    NVTransform::CSizeImg w = Between(GetImagePosition(1), GetImagePosition(2));
    // On non-square pixels the anatomy's angle is not the image's.
    const CVImageContext* context = GetImageContext();
    const double k = context ? context->GetPixelAspectRatio() : 1.0;
    u.cx *= k;
    w.cx *= k;
    return FormatDegrees(NAnnot::CalculateAngle(u, w));
}

// ----------------------------------------------------------------- CAnnotCOBB

CAnnotCOBB::CAnnotCOBB() : CAnnotAngleBase(kCOBBInfo) {
    AddVertex(NAnnot::VX_CROSS, NAnnot::ACTION_MOVE);
    AddVertex(NAnnot::VX_CIRCLE, NAnnot::ACTION_LINE);
    AddVertex(NAnnot::VX_CIRCLE, NAnnot::ACTION_MOVE);
    AddVertex(NAnnot::VX_CROSS, NAnnot::ACTION_LINE);
}

ref_ptr<CVAnnot> CAnnotCOBB::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotCOBB(*this)); }

void CAnnotCOBB::SetInitialScreenPosImpl(CPoint p, UINT size) {
    const int s = static_cast<int>(size), b = size ? s : kDefaultReach;
    SetScreenPosition(0, CPoint(p.x + s, p.y));
    SetScreenPosition(1, p);
    SetScreenPosition(2, CPoint(p.x, p.y - b));
    SetScreenPosition(3, CPoint(p.x + b, p.y - b));
    // The creation drag pulls the first line's outer end.
    SetLastHit(p, 0);
}

CString CAnnotCOBB::Evaluate() const {
    // Both directions run from the inner ends outwards.
    const NVTransform::CSizeImg u = Between(GetImagePosition(1), GetImagePosition(0));
    const NVTransform::CSizeImg w = Between(GetImagePosition(2), GetImagePosition(3));
    return FormatDegrees(NAnnot::CalculateAngle(w, u));
}
