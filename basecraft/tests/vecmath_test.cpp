// Vectors, matrices, rotations and the 1-2-5 rounding.
#include "basecraft/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// Floor125 gives the largest 1, 2 or 5 times a power of ten that is not above x, Ceil125 the
// smallest that is not below it. So 0.0049 lies between 0.002 and 0.005, and a value already of
// that form maps to itself. Zero and negative input give 0 from both.
TEST(NGMathTest, NiceNumbers) {
    struct Case {
        double x, floor125, ceil125;
    } cases[] = {
        {0.3, 0.2, 0.5},
        {7, 5, 10},
        {10, 10, 10},
        {1, 1, 1},
        {1.5, 1, 2},
        {3, 2, 5},
        {2, 2, 2},
        {5, 5, 5},
        {0.05, 0.05, 0.05},
        {0.0049, 0.002, 0.005},
        {123456, 100000, 200000},
        {0, 0, 0},
        {-3, 0, 0},
        {20, 20, 20},
        {1e-12, 1e-12, 1e-12},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(NGMath::Floor125(c.x), c.floor125) << c.x;
        EXPECT_DOUBLE_EQ(NGMath::Ceil125(c.x), c.ceil125) << c.x;
    }
    // Exact decade edges: no off-by-one from log10.
    for (int k = -12; k <= 12; ++k) {
        // If the logarithm of 1000 came out just below 3 and were cut to 2, the floor would be 500
        // instead of 1000. Hence the exact comparison here, where the table above allows a few
        // last-place units.
        const double p = std::pow(10.0, k);
        EXPECT_EQ(NGMath::Floor125(p), p) << k;
        EXPECT_EQ(NGMath::Ceil125(p), p) << k;
    }
}

TEST(CVectorTest, Arithmetic) {
    CVector v(3, 4, 0);
    EXPECT_EQ(v.GetSquaredLength(), 25);
    EXPECT_EQ(v.GetLength(), 5);
    EXPECT_EQ(Inner(CVector(1, 2, 3), CVector(4, 5, 6)), 32);
    EXPECT_EQ(Outer(CVector(1, 0, 0), CVector(0, 1, 0)), CVector(0, 0, 1));
    // By components: 2*6-3*5 = -3, 3*4-1*6 = 6, 1*5-2*4 = -3.
    EXPECT_EQ(Outer(CVector(1, 2, 3), CVector(4, 5, 6)), CVector(-3, 6, -3));
    v.Normalize();
    EXPECT_EQ(v, CVector(0.6, 0.8, 0));
    CVector w(0, 2, 0);
    // Invert takes the reciprocal of the components one by one and leaves a zero component at
    // zero.
    w.Invert();
    EXPECT_EQ(w, CVector(0, 0.5, 0));
    CVector a(-1, 2, -3);
    a.MakeAbs();
    EXPECT_EQ(a, CVector(1, 2, 3));
    // The index counts from 0, so 2 is z; the former components are overwritten.
    a.SetUnit(2);
    EXPECT_EQ(a, CVector(0, 0, 1));
    // The inner product 6 over the squared length 4 gives 1.5, and 1.5 times (0,2,0) is (0,3,0).
    EXPECT_EQ(CVector(2, 3, 4).ProjectOnto(CVector(0, 2, 0)), CVector(0, 3, 0));
    // The zero x does not spoil the result: 4/2 and 2/1 both give 2. An all-zero argument gives 0.
    EXPECT_EQ(CVector(6, 4, 2).GetScaleFactor(CVector(0, 2, 1)), 2);
    EXPECT_EQ(CVector(6, 4, 2).GetScaleFactor(CVector(0, 0, 0)), 0);
    EXPECT_EQ(CVector(CPoint(7, -2)), CVector(7, -2, 0));
    // Halves round upwards, not away from zero: 1.5 becomes 2 but -1.5 becomes -1. The z component
    // is dropped.
    EXPECT_EQ(CVector(1.5, -1.5, 9).ToPoint(), CPoint(2, -1));
    EXPECT_EQ(CVector(2.49, -2.51, 0).ToPoint(), CPoint(2, -3));
}

TEST(CVectorTest, NullAndZeroDivisorLeaveVectorsUnchanged) {
    CVector zero;
    zero.Normalize();
    EXPECT_EQ(zero, CVector());
    zero.Invert();
    EXPECT_EQ(zero, CVector());
    CVector v(1, -2, 3);
    v /= 0.0;
    EXPECT_EQ(v, CVector(1, -2, 3));
    EXPECT_TRUE(CVector().IsNull());
    // The test for null is exact. Squaring 1e-300 underflows to 0, so a check by squared length
    // would wrongly call this vector null.
    EXPECT_FALSE(CVector(0, 0, -1e-300).IsNull());
}

TEST(CVectorTest, EpsilonComparisons) {
    // A difference of 0.5 at 1e6 is 5e-7 of the value, which the relative test accepts and the
    // absolute one refuses. Against zero there is no scale to be relative to, so even 1e-20 counts
    // as different.
    EXPECT_TRUE(IsEqualRelativeEps(CVector(1e6, 0, 0), CVector(1e6 + 0.5, 0, 0)));
    EXPECT_FALSE(IsEqualAbsoluteEps(CVector(1e6, 0, 0), CVector(1e6 + 0.5, 0, 0)));
    EXPECT_TRUE(IsEqualAbsoluteEps(CVector(1, 0, 0), CVector(1 + 5e-7, 0, 0)));
    EXPECT_FALSE(IsEqualRelativeEps(CVector(0, 0, 0), CVector(0, 1e-20, 0)));
    EXPECT_FALSE(IsEqualRelativeEps(CVector(1, 1, 1), CVector(1, 1, 1.01)));
    std::wostringstream os;
    os << CVector(1, -2.5, 3);
    EXPECT_EQ(os.str(), L"(1,-2.5,3)");
}

TEST(CMatrixTest, AxisRotationsAreExactAtQuarterTurns) {
    CMatrix m;
    m.SetupZRotation(90);
    // Angles are in degrees and matrices multiply column vectors from the left; a positive turn
    // about z takes x to y.
    EXPECT_EQ(m * CVector(1, 0, 0), CVector(0, 1, 0));
    EXPECT_EQ(m * CVector(0, 1, 0), CVector(-1, 0, 0));
    m.SetupXRotation(180);
    CMatrix expected;
    expected.SetupScaling(1, -1, -1);
    EXPECT_EQ(m, expected);
    // About x: y' = c y - s z, z' = s y + c z.
    m.SetupXRotation(90);
    EXPECT_EQ(m * CVector(0, 1, 0), CVector(0, 0, 1));
    m.SetupYRotation(90);
    EXPECT_EQ(m * CVector(0, 0, 1), CVector(1, 0, 0));
    m.SetupYRotation(-90);
    EXPECT_EQ(m * CVector(1, 0, 0), CVector(0, 0, 1));
    m.SetupZRotation(30);
    // The sine and cosine of 30 degrees go through rounding, so this check needs a tolerance.
    EXPECT_TRUE(IsEqualAbsoluteEps(m * CVector(1, 0, 0), CVector(std::sqrt(3.0) / 2, 0.5, 0)));
}

TEST(CMatrixTest, ComposedAndAxisRotations) {
    for (double angle : {0.0, 17.0, 90.0, 135.0, 180.0, -60.0}) {
        CMatrix about, z;
        about.SetupRotationAboutAxis(angle, CVector(0, 0, 1));
        z.SetupZRotation(angle);
        EXPECT_EQ(about, z) << angle;
        // The axis is a fixed point; a vector normal to it turns by the angle.
        const CVector axis(1, 2, 2);
        // The axis has length 3 and is passed as it is; callers need not normalise it.
        about.SetupRotationAboutAxis(angle, axis);
        EXPECT_TRUE(IsEqualAbsoluteEps(about * axis, axis)) << angle;
        // Normal to the axis, since 2*1 - 1*2 = 0. A rotation keeps its length, so the inner
        // product over the squared length is the cosine.
        const CVector n(2, -1, 0);
        const CVector turned = about * n;
        EXPECT_NEAR(Inner(turned, n) / n.GetSquaredLength(), std::cos(angle * M_PI / 180), 1e-12);
        // Right-handed: n x turned points along the axis for positive angles.
        if (angle > 0 && angle < 180) {
            // At 0 and 180 degrees the outer product vanishes and for -60 it points the other way,
            // so those angles are left out.
            EXPECT_GT(Inner(Outer(n, turned), axis), 0);
        }
    }
    CMatrix r, x, y, z;
    r.SetupRotation(10, 20, 30);
    x.SetupXRotation(10);
    y.SetupYRotation(20);
    z.SetupZRotation(30);
    // The rightmost factor acts first: the turn about x, then y, then z. The operator *=
    // multiplies on the right as well, so z, y, x in that order builds the same product.
    EXPECT_EQ(r, z * y * x);
    CMatrix product = z;
    product *= y;
    product *= x;
    EXPECT_EQ(product, r);
    // A rotation's inverse undoes it.
    CMatrix inverse = r;
    // Invert gives the transpose, which is the inverse for a rotation; the scaling matrix in the
    // next test shows the difference.
    inverse.Invert();
    CMatrix identity;
    identity.SetupIdentity();
    EXPECT_TRUE(IsEqualAbsoluteEps(inverse * r, identity));
}

TEST(CMatrixTest, RowsColumnsAndTranspose) {
    CMatrix m;
    // A default matrix is zero, not the identity. The setup calls return the matrix, so they can
    // stand inside an expression.
    EXPECT_EQ(m, CMatrix().SetupZero());
    m.SetVecRow(CVector(1, 2, 3), CVector(4, 5, 6), CVector(7, 8, 9));
    EXPECT_EQ(m.GetVecColumn(1), CVector(2, 5, 8));
    EXPECT_EQ(m * CVector(1, 0, -1), CVector(-2, -2, -2));
    CMatrix t;
    t.SetVecColumn(CVector(1, 2, 3), CVector(4, 5, 6), CVector(7, 8, 9));
    m.Transpose();
    EXPECT_EQ(m, t);
    // Into and out of a frame are each other's inverse.
    const CVector a(0, 1, 0), b(0, 0, 1), c(1, 0, 0);
    CMatrix to, from, identity;
    to.SetupToPrincipal(a, b, c);
    from.SetupFromPrincipal(a, b, c);
    EXPECT_EQ(to * from, identity.SetupIdentity());
    // The frame's axes become the rows, so the result holds the inner products with a, b and c: y
    // = 6, z = 7, x = 5.
    EXPECT_EQ(to * CVector(5, 6, 7), CVector(6, 7, 5));
    // A scaling matrix is its own transpose, so Invert leaves it alone.
    CMatrix s;
    s.SetupScaling(2, 3, 4);
    CMatrix inverted = s;
    inverted.Invert();
    EXPECT_EQ(inverted, s);
    // A change of 1e-7 in one element is enough for == to differ while both tolerant comparisons
    // still accept it.
    CMatrix near = s;
    near[2][2] += 1e-7;
    EXPECT_FALSE(near == s);
    EXPECT_TRUE(IsEqualAbsoluteEps(near, s));
    EXPECT_TRUE(IsEqualRelativeEps(near, s));
}

} // namespace
