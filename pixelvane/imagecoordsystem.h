// CVImageCoordSystem: where an image plane lies in patient space (first
// pixel, row and column directions, normal, pixel spacing), converting
// positions and displacements between image pixels and millimetres.
#pragma once

#include "basecraft/vecmath.h"
#include "pixelvane/transform.h"

class CDImage;

// A position in patient space, millimetres.
class CPointPhysical : public CVector {
public:
    CPointPhysical() = default;
    CPointPhysical(double x, double y, double z) : CVector(x, y, z) {}
    explicit CPointPhysical(const CVector& v) : CVector(v) {}
};

// A displacement in patient space, millimetres.
class CSizePhysical : public CVector {
public:
    CSizePhysical() = default;
    CSizePhysical(double x, double y, double z) : CVector(x, y, z) {}
    explicit CSizePhysical(const CVector& v) : CVector(v) {}
};

class CVImageCoordSystem {
public:
    CVImageCoordSystem() = default;
    CVImageCoordSystem(const CDImage* image, int frame);

    // Every frame gets the image's own geometry. False without position,
    // orientation or spacing; what was read before the gap stays.
    bool Init(const CDImage* image, int frame);

    const CVector& GetPos() const { return m_position; }
    const CVector& GetX() const { return m_x; }
    const CVector& GetY() const { return m_y; }
    const CVector& GetNormal() const { return m_normal; }
    double GetSpacingX() const { return m_spacingX; }
    double GetSpacingY() const { return m_spacingY; }

    // Image point (0, 0) is the centre of the first pixel.
    CSizePhysical ToPhysical(const NVTransform::CSizeImg& size) const;
    CPointPhysical ToPhysical(const NVTransform::CPointImg& point) const;
    // A zero spacing gives 0 along that axis.
    NVTransform::CSizeImg ToImage(const CSizePhysical& size) const;
    NVTransform::CPointImg ToImage(const CPointPhysical& point) const;
    // Within 1e-6 mm of the plane.
    bool IsInPlane(const CSizePhysical& size) const;
    bool IsInPlane(const CPointPhysical& point) const;

private:
    CVector m_position;
    CVector m_x;
    CVector m_y;
    CVector m_normal;
    double m_spacingX = 0;
    double m_spacingY = 0;
};
