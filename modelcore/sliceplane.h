// CDSlicePlane: the plane of one slice of an image stack in patient space
// with its pixel grid, and where another image's plane cuts it.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/vecmath.h"

class CDImage;

class CDSlicePlane {
public:
    // The plane of a CT or MR image with position, orthogonal orientation,
    // non-zero pixel spacing and an instance UID; false (the plane not to
    // be used) otherwise.
    bool Build(const CDImage& image, int imageIndex);
    // The tests shared by every source of planes once the values are in:
    // orthogonal directions, an instance UID, non-zero spacings; then the
    // normal.
    bool Complete();

    // The patient-space point of pixel coordinates (u along the row, v
    // along the column).
    CVector PointAt(double u, double v) const;
    // The pixel coordinates of a patient-space point projected onto the plane.
    void Project(const CVector& point, double* u, double* v) const;
    // Where the target's plane cuts this slice, as two points in the
    // target's pixel coordinates (x1, y1, x2, y2): false unless the line
    // crosses exactly two edges of the slice.
    bool CutBy(const CDSlicePlane& target, double ends[4]) const;

    int m_imageIndex = -1;
    CGUID m_instanceUID;
    CVector m_position;
    CVector m_rowDirection;
    CVector m_columnDirection;
    CVector m_normal;
    int m_columns = 0;
    int m_rows = 0;
    // Between adjacent columns (second Pixel Spacing value) and rows (first).
    double m_columnSpacing = 0;
    double m_rowSpacing = 0;
};
