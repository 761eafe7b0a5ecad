// Three-dimensional vectors and 3 x 3 matrices in double precision for the
// geometry of images, annotations and display, and the rounding of scale
// values to the series 1, 2, 5, 10, 20, 50, ... (NGMath).
#pragma once

#include "platform/printing_gdi.h"

#include <iosfwd>

namespace NGMath {

// The largest number of the series {1, 2, 5} x 10^k not above x; 0 for x <= 0.
double Floor125(double x);
// The smallest number of that series not below x; 0 for x <= 0.
double Ceil125(double x);

} // namespace NGMath

class CVector {
public:
    CVector() = default;
    CVector(double x, double y, double z) : m_v{x, y, z} {}
    explicit CVector(const CPoint& pt) : m_v{static_cast<double>(pt.x), static_cast<double>(pt.y), 0.0} {}

    // Component 0 is x, 1 y, 2 z.
    double operator[](int i) const { return m_v[i]; }
    double& operator[](int i) { return m_v[i]; }

    CVector& operator+=(const CVector& w);
    CVector& operator-=(const CVector& w);
    CVector& operator*=(double f);
    // A divisor of exactly 0 leaves the vector as it is.
    CVector& operator/=(double d);

    bool IsNull() const { return m_v[0] == 0.0 && m_v[1] == 0.0 && m_v[2] == 0.0; }
    double GetSquaredLength() const;
    double GetLength() const;
    // Both leave a null vector unchanged.
    void Normalize();
    // v / |v|^2: the vector that inverts v on the unit sphere.
    void Invert();
    void MakeAbs();
    // The unit vector along axis i.
    void SetUnit(int i);
    // w * (v . w) / (w . w).
    CVector ProjectOnto(const CVector& w) const;
    // v / w read from the first non-zero component of w; 0 when w is null.
    double GetScaleFactor(const CVector& w) const;
    // x and y rounded half up.
    CPoint ToPoint() const;

private:
    double m_v[3] = {0.0, 0.0, 0.0};
};

CVector operator+(CVector v, const CVector& w);
CVector operator-(CVector v, const CVector& w);
CVector operator*(CVector v, double f);
CVector operator*(double f, CVector v);
CVector operator/(CVector v, double d);

double Inner(const CVector& v, const CVector& w);
// The cross product v x w.
CVector Outer(const CVector& v, const CVector& w);
bool operator==(const CVector& v, const CVector& w);
// Every component differs by less than 1e-6.
bool IsEqualAbsoluteEps(const CVector& v, const CVector& w);
// Every component differs by at most 1e-6 times the smaller of the two
// magnitudes, so a zero component equals only a zero component.
bool IsEqualRelativeEps(const CVector& v, const CVector& w);
// Writes "(x,y,z)".
std::wostream& operator<<(std::wostream& os, const CVector& v);

// Row-major: three rows, acting on column vectors (M x v is the vector of
// the inner products of each row with v). Angles are in degrees.
class CMatrix {
public:
    CMatrix() = default;

    const CVector& GetVecRow(int i) const { return m_rows[i]; }
    const CVector& operator[](int i) const { return m_rows[i]; }
    CVector& operator[](int i) { return m_rows[i]; }
    CVector GetVecColumn(int j) const;

    CMatrix& SetVecRow(const CVector& r0, const CVector& r1, const CVector& r2);
    CMatrix& SetVecColumn(const CVector& c0, const CVector& c1, const CVector& c2);
    // Maps into the frame with the axes a, b, c (the axes are its rows).
    CMatrix& SetupToPrincipal(const CVector& a, const CVector& b, const CVector& c) { return SetVecRow(a, b, c); }
    // Maps out of that frame (the axes are its columns).
    CMatrix& SetupFromPrincipal(const CVector& a, const CVector& b, const CVector& c) { return SetVecColumn(a, b, c); }

    CMatrix& SetupZero();
    CMatrix& SetupIdentity();
    CMatrix& SetupScaling(double sx, double sy, double sz);
    // Right-handed rotations of column vectors; quarter and half turns give
    // exact zeros and ones.
    CMatrix& SetupXRotation(double degrees);
    CMatrix& SetupYRotation(double degrees);
    CMatrix& SetupZRotation(double degrees);
    // Rz(az) x Ry(ay) x Rx(ax).
    CMatrix& SetupRotation(double ax, double ay, double az);
    CMatrix& SetupRotationAboutAxis(double degrees, const CVector& axis);

    CMatrix& Transpose();
    // The inverse of a rotation matrix, which is its transpose; other
    // matrices are transposed just the same and not truly inverted.
    CMatrix& Invert() { return Transpose(); }

    // this = this x m.
    CMatrix& operator*=(const CMatrix& m);

private:
    CMatrix& SetupAxisRotation(int axis, double degrees);

    CVector m_rows[3];
};

CMatrix operator*(const CMatrix& a, const CMatrix& b);
CVector operator*(const CMatrix& m, const CVector& v);
bool operator==(const CMatrix& a, const CMatrix& b);
bool IsEqualAbsoluteEps(const CMatrix& a, const CMatrix& b);
bool IsEqualRelativeEps(const CMatrix& a, const CMatrix& b);
