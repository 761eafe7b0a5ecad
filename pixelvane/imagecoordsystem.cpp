/*
 * Converts between pixel coordinates and patient-space millimetres through the position, axes and
 * spacing that Init reads from the image. Displacements use the axes and spacing alone; the point
 * versions reuse them and add or subtract the first pixel's position.
 */
#include "pixelvane/imagecoordsystem.h"

#include "modelcore/image.h"

#include <cmath>

CVImageCoordSystem::CVImageCoordSystem(const CDImage* image, int frame) { Init(image, frame); }

bool CVImageCoordSystem::Init(const CDImage* image, int) {
    if (!image) return false;
    if (!image->GetPosition(&m_position)) return false;
    if (!image->GetImageOrientation(&m_x, &m_y)) return false;
    // Set before the spacing is read, so IsInPlane also works for an image that has none.
    m_normal = Outer(m_x, m_y);
    return image->GetPixelSpacing(&m_spacingX, &m_spacingY);
}

CSizePhysical CVImageCoordSystem::ToPhysical(const NVTransform::CSizeImg& size) const {
    return CSizePhysical(m_x * (size.cx * m_spacingX) + m_y * (size.cy * m_spacingY));
}

CPointPhysical CVImageCoordSystem::ToPhysical(const NVTransform::CPointImg& point) const {
    return CPointPhysical(m_position + ToPhysical(NVTransform::CSizeImg{point.x, point.y}));
}

// A part of the displacement along the normal adds nothing to either inner product, so a point off
// the plane maps to the pixel position straight below it.
NVTransform::CSizeImg CVImageCoordSystem::ToImage(const CSizePhysical& size) const {
    // A system whose spacing was never read maps everything to the origin
    // rather than to infinities.
    const double x = m_spacingX != 0 ? Inner(size, m_x) / m_spacingX : 0.0;
    const double y = m_spacingY != 0 ? Inner(size, m_y) / m_spacingY : 0.0;
    return {x, y};
}

NVTransform::CPointImg CVImageCoordSystem::ToImage(const CPointPhysical& point) const {
    const NVTransform::CSizeImg d = ToImage(CSizePhysical(point - m_position));
    return NVTransform::CPointImg{} + d;
}

bool CVImageCoordSystem::IsInPlane(const CSizePhysical& size) const { return std::fabs(Inner(size, m_normal)) < 1e-6; }

bool CVImageCoordSystem::IsInPlane(const CPointPhysical& point) const {
    return IsInPlane(CSizePhysical(point - m_position));
}
