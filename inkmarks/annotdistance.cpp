/*
 * Builds the two-point line in both its kinds and measures it as part of drawing. Draw calls
 * BeforeDraw first, where Evaluate stores the length in m_lastLength; PlotShape then places the
 * ticks from that stored value. A profile stores no length, so it gets neither measurement text
 * nor ticks. The tick spacing is one atomic value shared by the whole process.
 */
#include "inkmarks/annotdistance.h"

#include "basecraft/vecmath.h"
#include "inkmarks/distancemeasure.h"
#include "inkmarks/rectunion.h"
#include "modelcore/image.h"
#include "modelcore/regionus.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/statistics.h"
#include "platform/ui/dc.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

const NVAnnot::INFO kDistanceInfo{NVAnnot::TYPE_DISTANCE, 121, true, false};
const NVAnnot::INFO kProfileInfo{NVAnnot::TYPE_PROFILE, 125, true, false};

std::atomic<int> g_minTickSpacing{0};

// Rounds towards minus infinity, where a bare cast would cut towards zero: -0.5 becomes -1, so a
// point just outside the image does not slip onto pixel 0.
CPoint Floor(const NVTransform::CPointImg& p) {
    return CPoint(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

} // namespace

CAnnotDistance::CAnnotDistance(bool profile)
    : CAnnotImpl(profile ? kProfileInfo : kDistanceInfo, NVAnnot::ROI_NONE,
                 CMenuMask::FromBits(profile ? NVAnnot::kMenuProfile : NVAnnot::kMenuMeasure)) {
    // ACTION_MOVE on the first vertex keeps the figure an open line, since IsClosedContour looks
    // at that action.
    AddVertex(NAnnot::VX_CROSS, NAnnot::ACTION_MOVE, profile ? CString(L"1") : CString());
    AddVertex(NAnnot::VX_CROSS, NAnnot::ACTION_LINE, profile ? CString(L"2") : CString());
}

CAnnotDistance::CAnnotDistance(const CAnnotDistance& other) : CAnnotImpl(other), m_lastLength(other.m_lastLength) {}

ref_ptr<CVAnnot> CAnnotDistance::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotDistance(*this)); }

NVTransform::CSizeImg CAnnotDistance::GetSizeImg() { return GetImagePosition(1) - GetImagePosition(0); }

bool CAnnotDistance::ComputeStatistics(CVStatistics* statistics) const {
    return statistics->ComputeLine(GetSurface(), Floor(GetImagePosition(0)), Floor(GetImagePosition(1)));
}

void CAnnotDistance::SetMininiumTickSpacing(int n) { g_minTickSpacing = n < 5 ? 0 : n; }

int CAnnotDistance::GetMinimumTickSpacing() { return g_minTickSpacing; }

void CAnnotDistance::SetInitialScreenPosImpl(CPoint point, UINT size) {
    SetScreenPosition(0, CPoint(point.x - static_cast<int>(size), point.y));
    SetScreenPosition(1, point);
    // Primes the hit cache, so a drag that starts at this point pulls vertex 1 without a search.
    SetLastHit(point, 1);
}

// A label with its own text never reaches Evaluate, and the ticks are plotted before the label in
// any case, so the length has to be refreshed here.
void CAnnotDistance::BeforeDraw() { Evaluate(); }

CString CAnnotDistance::Evaluate() const {
    // Cleared first, so that a profile does not keep an older length.
    m_lastLength = CQuantity();
    if (IsProfile()) return CString();
    const CVImageContext* context = GetImageContext();
    const CDImage* image = context ? context->GetImage() : nullptr;
    NAnnot::CDistanceParts parts;
    if (image) {
        const NVTransform::CPointImg p0 = GetImagePosition(0), p1 = GetImagePosition(1);
        const CDRegionsUS& regions = image->GetRegionsUS();
        if (!regions.IsEmpty()) {
            // Regions measure in their own units; outside any one region nothing is measured.
            regions.GetLength(&parts.x, &parts.y, CVector(p0.x, p0.y, 0), CVector(p1.x, p1.y, 0));
        } else {
            double sx = 0, sy = 0;
            bool imager = false;
            const bool spacing = context->GetPixelSpacing(&sx, &sy, &imager);
            parts = NAnnot::DistanceFromSpacing(p1 - p0, spacing, sx, sy, imager, GetMeasure());
        }
    }
    return NAnnot::FormatDistance(parts, &m_lastLength);
}

CRect CAnnotDistance::PlotShape(CDC* dc, bool shadow) {
    CRect drawn = CAnnotImpl::PlotShape(dc, shadow);
    if (IsProfile() || m_lastLength.m_unit == 0) return drawn;
    const auto ticks = NAnnot::ComputeTicks(GetVertex(0).GetPositionScr(), GetVertex(1).GetPositionScr(),
                                            m_lastLength.m_value, g_minTickSpacing, shadow);
    for (const NAnnot::CTick& tick : ticks) {
        dc->MoveTo(tick.from.x, tick.from.y);
        dc->LineTo(tick.to.x, tick.to.y);
        // Right and bottom are exclusive, hence the + 1: a tick from (10, 20) to (14, 20) covers
        // (10, 20, 15, 21), not an empty rectangle.
        drawn = NAnnot::Unite(drawn, CRect(std::min(tick.from.x, tick.to.x), std::min(tick.from.y, tick.to.y),
                                   std::max(tick.from.x, tick.to.x) + 1, std::max(tick.from.y, tick.to.y) + 1));
    }
    return drawn;
}
