// Vector and matrix arithmetic, rotations and the 1-2-5 rounding.
#include "basecraft/vecmath.h"

#include <cmath>
#include <ostream>

namespace {

constexpr double kEps = 1e-6;
constexpr double kDegreesToRadians = 0.017453292519943295;

// m x 10^k, dividing for negative k so that results such as 0.2 come out as
// the nearest double rather than 2 times an already rounded 0.1.
double Scaled(double m, int k) {
    // 10^-k overflows below 1e-308; the product is good enough down there.
    if (k >= 0 || k < -300) return m * std::pow(10.0, k);
    return m / std::pow(10.0, -k);
}

} // namespace

namespace NGMath {

double Floor125(double x) {
    if (!(x > 0.0) || !std::isfinite(x)) return x > 0.0 ? x : 0.0;
    // The decade [10^k, 10^(k+1)) holding x; log10 may be off by one at the
    // edges, so the bounds are checked against the scaled values themselves.
    int k = static_cast<int>(std::floor(std::log10(x)));
    if (Scaled(1.0, k) > x)
        --k;
    else if (Scaled(10.0, k) <= x)
        ++k;
    if (x >= Scaled(5.0, k)) return Scaled(5.0, k);
    if (x >= Scaled(2.0, k)) return Scaled(2.0, k);
    return Scaled(1.0, k);
}

double Ceil125(double x) {
    if (!(x > 0.0) || !std::isfinite(x)) return x > 0.0 ? x : 0.0;
    // The decade (10^k, 10^(k+1)] holding x.
    int k = static_cast<int>(std::ceil(std::log10(x))) - 1;
    if (Scaled(1.0, k) >= x)
        --k;
    else if (Scaled(10.0, k) < x)
        ++k;
    if (x > Scaled(5.0, k)) return Scaled(10.0, k);
    if (x > Scaled(2.0, k)) return Scaled(5.0, k);
    return Scaled(2.0, k);
}

} // namespace NGMath

CVector& CVector::operator+=(const CVector& w) {
    for (int i = 0; i < 3; ++i) m_v[i] += w.m_v[i];
    return *this;
}

CVector& CVector::operator-=(const CVector& w) {
    for (int i = 0; i < 3; ++i) m_v[i] -= w.m_v[i];
    return *this;
}

CVector& CVector::operator*=(double f) {
    for (double& c : m_v) c *= f;
    return *this;
}

CVector& CVector::operator/=(double d) {
    if (d != 0.0)
        for (double& c : m_v) c /= d;
    return *this;
}

double CVector::GetSquaredLength() const { return Inner(*this, *this); }

double CVector::GetLength() const { return std::sqrt(GetSquaredLength()); }

void CVector::Normalize() {
    if (!IsNull()) *this /= GetLength();
}

void CVector::Invert() {
    if (!IsNull()) *this /= GetSquaredLength();
}

void CVector::MakeAbs() {
    for (double& c : m_v) c = std::fabs(c);
}

void CVector::SetUnit(int i) {
    *this = CVector();
    m_v[i] = 1.0;
}

CVector CVector::ProjectOnto(const CVector& w) const { return w * (Inner(*this, w) / Inner(w, w)); }

double CVector::GetScaleFactor(const CVector& w) const {
    for (int i = 0; i < 3; ++i)
        if (w.m_v[i] != 0.0) return m_v[i] / w.m_v[i];
    return 0.0;
}

CPoint CVector::ToPoint() const {
    return CPoint(static_cast<LONG>(std::floor(m_v[0] + 0.5)), static_cast<LONG>(std::floor(m_v[1] + 0.5)));
}

CVector operator+(CVector v, const CVector& w) { return v += w; }
CVector operator-(CVector v, const CVector& w) { return v -= w; }
CVector operator*(CVector v, double f) { return v *= f; }
CVector operator*(double f, CVector v) { return v *= f; }
CVector operator/(CVector v, double d) { return v /= d; }

double Inner(const CVector& v, const CVector& w) { return v[0] * w[0] + v[1] * w[1] + v[2] * w[2]; }

CVector Outer(const CVector& v, const CVector& w) {
    return CVector(v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2], v[0] * w[1] - v[1] * w[0]);
}

bool operator==(const CVector& v, const CVector& w) { return v[0] == w[0] && v[1] == w[1] && v[2] == w[2]; }

bool IsEqualAbsoluteEps(const CVector& v, const CVector& w) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(v[i] - w[i]) < kEps)) return false;
    return true;
}

bool IsEqualRelativeEps(const CVector& v, const CVector& w) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(v[i] - w[i]) <= kEps * std::fmin(std::fabs(v[i]), std::fabs(w[i])))) return false;
    return true;
}

std::wostream& operator<<(std::wostream& os, const CVector& v) {
    return os << L"(" << v[0] << L"," << v[1] << L"," << v[2] << L")";
}

CVector CMatrix::GetVecColumn(int j) const { return CVector(m_rows[0][j], m_rows[1][j], m_rows[2][j]); }

CMatrix& CMatrix::SetVecRow(const CVector& r0, const CVector& r1, const CVector& r2) {
    m_rows[0] = r0;
    m_rows[1] = r1;
    m_rows[2] = r2;
    return *this;
}

CMatrix& CMatrix::SetVecColumn(const CVector& c0, const CVector& c1, const CVector& c2) {
    for (int i = 0; i < 3; ++i) m_rows[i] = CVector(c0[i], c1[i], c2[i]);
    return *this;
}

CMatrix& CMatrix::SetupZero() { return SetupScaling(0.0, 0.0, 0.0); }

CMatrix& CMatrix::SetupIdentity() { return SetupScaling(1.0, 1.0, 1.0); }

CMatrix& CMatrix::SetupScaling(double sx, double sy, double sz) {
    return SetVecRow(CVector(sx, 0, 0), CVector(0, sy, 0), CVector(0, 0, sz));
}

CMatrix& CMatrix::SetupAxisRotation(int axis, double degrees) {
    SetupIdentity();
    const double radians = degrees * kDegreesToRadians;
    double c = std::cos(radians);
    double s = std::sin(radians);
    if (std::fabs(c) == 1.0)
        s = 0.0;
    else if (std::fabs(s) == 1.0)
        c = 0.0;
    const int d = (axis + 1) % 3;
    const int e = (axis + 2) % 3;
    m_rows[d][d] = c;
    m_rows[d][e] = -s;
    m_rows[e][d] = s;
    m_rows[e][e] = c;
    return *this;
}

CMatrix& CMatrix::SetupXRotation(double degrees) { return SetupAxisRotation(0, degrees); }
CMatrix& CMatrix::SetupYRotation(double degrees) { return SetupAxisRotation(1, degrees); }
CMatrix& CMatrix::SetupZRotation(double degrees) { return SetupAxisRotation(2, degrees); }

CMatrix& CMatrix::SetupRotation(double ax, double ay, double az) {
    CMatrix rx, ry, rz;
    rx.SetupXRotation(ax);
    ry.SetupYRotation(ay);
    rz.SetupZRotation(az);
    *this = rz * ry * rx;
    return *this;
}

CMatrix& CMatrix::SetupRotationAboutAxis(double degrees, const CVector& axis) {
    CVector n = axis;
    n.Normalize();
    CVector u(1.0, 0.0, 0.0);
    if (n[0] != 0.0 || n[1] != 0.0) {
        u = CVector(-n[1], n[0], 0.0);
        u.Normalize();
    }
    const CVector w = Outer(n, u);
    CMatrix toAxis, fromAxis, rz;
    toAxis.SetVecRow(u, w, n);
    fromAxis.SetVecColumn(u, w, n);
    rz.SetupZRotation(degrees);
    *this = fromAxis * rz * toAxis;
    return *this;
}

CMatrix& CMatrix::Transpose() {
    const CMatrix m = *this;
    return SetVecColumn(m.m_rows[0], m.m_rows[1], m.m_rows[2]);
}

CMatrix& CMatrix::operator*=(const CMatrix& m) {
    *this = *this * m;
    return *this;
}

CMatrix operator*(const CMatrix& a, const CMatrix& b) {
    CMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = Inner(a[i], b.GetVecColumn(j));
    return r;
}

CVector operator*(const CMatrix& m, const CVector& v) {
    return CVector(Inner(m[0], v), Inner(m[1], v), Inner(m[2], v));
}

bool operator==(const CMatrix& a, const CMatrix& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

bool IsEqualAbsoluteEps(const CMatrix& a, const CMatrix& b) {
    return IsEqualAbsoluteEps(a[0], b[0]) && IsEqualAbsoluteEps(a[1], b[1]) && IsEqualAbsoluteEps(a[2], b[2]);
}

bool IsEqualRelativeEps(const CMatrix& a, const CMatrix& b) {
    return IsEqualRelativeEps(a[0], b[0]) && IsEqualRelativeEps(a[1], b[1]) && IsEqualRelativeEps(a[2], b[2]);
}
