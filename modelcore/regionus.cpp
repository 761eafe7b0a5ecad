/*
 * Reads an ultrasound image's region items into calibrated rectangles and measures between two
 * image points with them. Reading refills the list and sorts it by area; measuring walks that list
 * and takes the first region that accepts both points, so its choice depends on the order left by
 * the read.
 */
#include "modelcore/regionus.h"

#include "basecraft/vecmath.h"
#include "modelcore/dicomiod.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <algorithm>

namespace {

constexpr NDcm::CTag tagSequenceOfUltrasoundRegions{0x0018, 0x6011};
constexpr NDcm::CTag tagRegionLocationMinX0{0x0018, 0x6018};
constexpr NDcm::CTag tagRegionLocationMinY0{0x0018, 0x601A};
constexpr NDcm::CTag tagRegionLocationMaxX1{0x0018, 0x601C};
constexpr NDcm::CTag tagRegionLocationMaxY1{0x0018, 0x601E};
constexpr NDcm::CTag tagPhysicalUnitsXDirection{0x0018, 0x6024};
constexpr NDcm::CTag tagPhysicalUnitsYDirection{0x0018, 0x6026};
constexpr NDcm::CTag tagPhysicalDeltaX{0x0018, 0x602C};
constexpr NDcm::CTag tagPhysicalDeltaY{0x0018, 0x602E};

// The 32 bits of an unsigned long, as the signed field holds them.
bool ReadLocation(const NDcm::CSet& item, NDcm::CTag tag, int* out) {
    unsigned int value = 0;
    if (!item.GetValue(tag, &value)) return false;
    *out = static_cast<int>(value);
    return true;
}

} // namespace

bool CDRegionUS::ReadFrom(const NDcm::CSet& item) {
    // The chain stops at the first attribute that fails, leaving earlier members already set, so a
    // region that returned false must be dropped, as the caller does.
    return ReadLocation(item, tagRegionLocationMinX0, &m_x0) && ReadLocation(item, tagRegionLocationMinY0, &m_y0) &&
           ReadLocation(item, tagRegionLocationMaxX1, &m_x1) && ReadLocation(item, tagRegionLocationMaxY1, &m_y1) &&
           item.GetValue(tagPhysicalDeltaX, &m_deltaX) && item.GetValue(tagPhysicalDeltaY, &m_deltaY) &&
           item.GetValue(tagPhysicalUnitsXDirection, &m_unitsX) && item.GetValue(tagPhysicalUnitsYDirection, &m_unitsY);
}

bool CDRegionUS::Contains(const CVector& point) const {
    // With a minimum above its maximum, no point matches.
    return point[0] >= m_x0 && point[0] <= m_x1 && point[1] >= m_y0 && point[1] <= m_y1;
}

// Widening before subtracting keeps extreme corners from overflowing int. Corners 10 to 110 and 20
// to 70 give 100 x 50 = 5000.
double CDRegionUS::GetArea() const { return (static_cast<double>(m_x1) - m_x0) * (static_cast<double>(m_y1) - m_y0); }

bool CDRegionUS::GetLength(CQuantity* dx, CQuantity* dy, const CVector& a, const CVector& b) const {
    // Checked before either output is written. With a delta of 0.5, going from x 100 to x 40 gives
    // -30.
    if (!Contains(a) || !Contains(b)) return false;
    *dx = CQuantity{m_deltaX * (b[0] - a[0]), static_cast<int>(m_unitsX), 0};
    *dy = CQuantity{m_deltaY * (b[1] - a[1]), static_cast<int>(m_unitsY), 0};
    return true;
}

bool CDRegionsUS::ReadFrom(const CDDicomIOD* image) {
    // Cleared first, so a failed read leaves no regions of an earlier image.
    m_regions.clear();
    const NDcm::CSequence* sequence = image->GetSequence(tagSequenceOfUltrasoundRegions);
    if (!sequence) return false;
    for (int i = 0; i < sequence->GetSize(); ++i) {
        auto region = std::make_unique<CDRegionUS>();
        if (region->ReadFrom(sequence->GetAt(i))) m_regions.push_back(std::move(region));
    }
    // Regions of equal area end up in no guaranteed order.
    std::sort(m_regions.begin(), m_regions.end(),
              [](const auto& a, const auto& b) { return a->GetArea() < b->GetArea(); });
    return !m_regions.empty();
}

bool CDRegionsUS::GetLength(CQuantity* dx, CQuantity* dy, const CVector& a, const CVector& b) const {
    for (const auto& region : m_regions)
        if (region->GetLength(dx, dy, a, b)) return true;
    return false;
}
