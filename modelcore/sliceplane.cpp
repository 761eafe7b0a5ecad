/*
 * Describes an image slice as a plane in patient space and computes the line along which another
 * slice's plane crosses it. Build fills the values from an image and ends in Complete, which tests
 * them and derives the normal; PointAt, Project and CutBy rely on a plane that passed. CutBy works
 * in this slice's pixel grid and converts the end points to the target's grid.
 */
#include "modelcore/sliceplane.h"

#include "modelcore/image.h"

#include <cmath>

namespace {

const CGUID kCTImageStorage(L"1.2.840.10008.5.1.4.1.1.2");
const CGUID kMRImageStorage(L"1.2.840.10008.5.1.4.1.1.4");

// Below this a spacing or an edge step counts as zero.
constexpr double kZero = 0.00001;
// Row and column directions whose dot product exceeds this are not
// orthogonal enough to span a plane.
constexpr double kOrthogonal = 0.027;

} // namespace

bool CDSlicePlane::Build(const CDImage& image, int imageIndex) {
    const CGUID sopClass = image.GetClassUID();
    if (!(sopClass == kCTImageStorage) && !(sopClass == kMRImageStorage)) return false;
    if (!image.GetPosition(&m_position) || !image.GetImageOrientation(&m_rowDirection, &m_columnDirection) ||
        !image.GetPixelSpacing(&m_columnSpacing, &m_rowSpacing))
        return false;
    const CSize size = image.GetSize();
    m_columns = size.cx;
    m_rows = size.cy;
    m_instanceUID = image.GetInstanceUID();
    m_imageIndex = imageIndex;
    return Complete();
}

bool CDSlicePlane::Complete() {
    // For unit directions the limit allows about 1.5 degrees away from a right angle.
    if (std::fabs(Inner(m_rowDirection, m_columnDirection)) > kOrthogonal) return false;
    if (!m_instanceUID.IsValid()) return false;
    if (std::fabs(m_columnSpacing) < kZero || std::fabs(m_rowSpacing) < kZero) return false;
    m_normal = Outer(m_rowDirection, m_columnDirection);
    return true;
}

CVector CDSlicePlane::PointAt(double u, double v) const {
    return m_position + m_rowDirection * (m_columnSpacing * u) + m_columnDirection * (m_rowSpacing * v);
}

void CDSlicePlane::Project(const CVector& point, double* u, double* v) const {
    // The offset's share along each direction is divided by the spacing: 10 mm along the row at
    // 0.5 mm per column gives u = 20. The part along the normal drops out.
    const CVector offset = point - m_position;
    *u = Inner(offset, m_rowDirection) / m_columnSpacing;
    *v = Inner(offset, m_columnDirection) / m_rowSpacing;
}

bool CDSlicePlane::CutBy(const CDSlicePlane& target, double ends[4]) const {
    // Along the slice's pixel grid the target's plane is d = a u + b v.
    const double d = Inner(target.m_normal, target.m_position - m_position);
    const double a = Inner(target.m_normal, m_rowDirection) * m_columnSpacing;
    const double b = Inner(target.m_normal, m_columnDirection) * m_rowSpacing;
    double u[4], v[4];
    int count = 0;
    const auto take = [&](double cu, double cv) {
        if (count < 4) {
            u[count] = cu;
            v[count] = cv;
        }
        ++count;
    };
    // Dividing by a near-zero coefficient is avoided; it means the line runs parallel to the top
    // and bottom edges. With a = 1, b = 0, d = 100 on a 256 by 256 slice, these edges give (100,
    // 0) and (100, 256), and the side edges are skipped.
    if (std::fabs(a) >= kZero) {
        const double top = d / a;
        if (top >= 0 && top < m_columns) take(top, 0);
        const double bottom = (d - m_rows * b) / a;
        if (bottom >= 0 && bottom < m_columns) take(bottom, m_rows);
    }
    if (std::fabs(b) >= kZero) {
        const double left = d / b;
        if (left >= 0 && left < m_rows) take(0, left);
        const double right = (d - m_columns * a) / b;
        if (right >= 0 && right < m_rows) take(m_columns, right);
    }
    // Parallel planes leave both coefficients near zero and the count at 0.
    if (count != 2) return false;
    target.Project(PointAt(u[0], v[0]), &ends[0], &ends[1]);
    target.Project(PointAt(u[1], v[1]), &ends[2], &ends[3]);
    return true;
}
