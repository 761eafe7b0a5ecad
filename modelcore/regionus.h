// CDRegionUS and CDRegionsUS: the calibrated regions of an ultrasound image
// (B-mode areas, Doppler strips), each with its own physical pixel size and
// units, which turn a distance between two image points into physical
// quantities.
#pragma once

#include "modelcore/quantity.h"

#include <memory>
#include <vector>

class CDDicomIOD;
class CVector;

namespace NDcm {
class CSet;
}

class CDRegionUS {
public:
    // The eight location and calibration attributes of an item of the
    // Sequence of Ultrasound Regions; false when one cannot be read.
    bool ReadFrom(const NDcm::CSet& item);
    // The signed x and y parts from a to b in the region's units; false
    // when either point lies outside the region (its edges count as inside).
    bool GetLength(CQuantity* dx, CQuantity* dy, const CVector& a, const CVector& b) const;
    bool Contains(const CVector& point) const;
    // For ordering: (x1 - x0) x (y1 - y0).
    double GetArea() const;

private:
    int m_x0 = 0;
    int m_y0 = 0;
    int m_x1 = 0;
    int m_y1 = 0;
    double m_deltaX = 0;
    double m_deltaY = 0;
    unsigned m_unitsX = 0;
    unsigned m_unitsY = 0;
};

class CDRegionsUS {
public:
    // The regions of the image that read completely, smallest area first;
    // false without a sequence or without such a region.
    bool ReadFrom(const CDDicomIOD* image);
    // Measured in the smallest region that holds both points; false, with
    // nothing filled, when no single region does.
    bool GetLength(CQuantity* dx, CQuantity* dy, const CVector& a, const CVector& b) const;
    bool IsEmpty() const { return m_regions.empty(); }
    int GetCount() const { return static_cast<int>(m_regions.size()); }
    // The index must be below GetCount().
    const CDRegionUS& GetAt(int index) const { return *m_regions[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::unique_ptr<CDRegionUS>> m_regions;
};
