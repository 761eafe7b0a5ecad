// CAnnotAngle and CAnnotCOBB: the two angle measurements. An angle has
// three points, the apex in the middle, and shows the angle between its
// arms; a COBB angle has two separate lines and shows the angle between
// them, as read on spinal curvature. Both label themselves in degrees.
#pragma once

#include "inkmarks/annotimpl.h"
#include "pixelvane/transform.h"

namespace NAnnot {

// The angle in radians between two vectors, 0 to pi; a zero vector gives 0.
// Made for NVTransform::CSizeImg, NVTransform::CSizeScr and CSize.
template <class T>
double CalculateAngle(const T& a, const T& b);

extern template double CalculateAngle<NVTransform::CSizeImg>(const NVTransform::CSizeImg&, const NVTransform::CSizeImg&);
extern template double CalculateAngle<NVTransform::CSizeScr>(const NVTransform::CSizeScr&, const NVTransform::CSizeScr&);
extern template double CalculateAngle<CSize>(const CSize&, const CSize&);

} // namespace NAnnot

// Shared by both kinds: the label hangs at vertex 1.
class CAnnotAngleBase : public CAnnotImpl {
protected:
    explicit CAnnotAngleBase(const NVAnnot::INFO& info);
    CAnnotAngleBase(const CAnnotAngleBase&) = default;
    ~CAnnotAngleBase() override = default;

    CRect GetRectLabel(CDC* dc, const CString& text) override;
    // Degrees with one decimal and the degree sign.
    static CString FormatDegrees(double radians);
};

// Vertex 0 ends the first arm, vertex 1 is the apex, vertex 2 ends the second arm.
class CAnnotAngle : public CAnnotAngleBase {
public:
    CAnnotAngle();
    CAnnotAngle(const CAnnotAngle&) = default;

    ref_ptr<CVAnnot> CreateCopy() override;

protected:
    ~CAnnotAngle() override = default;

    void SetInitialScreenPosImpl(CPoint point, UINT size) override;
    // Corrected for the pixel aspect ratio, so that the angle is the anatomy's.
    CString Evaluate() const override;
};

// Vertices 0-1 are the first line (outer end, inner end), 2-3 the second
// (inner end, outer end); stored as one four-point polyline.
class CAnnotCOBB : public CAnnotAngleBase {
public:
    CAnnotCOBB();
    CAnnotCOBB(const CAnnotCOBB&) = default;

    ref_ptr<CVAnnot> CreateCopy() override;

protected:
    ~CAnnotCOBB() override = default;

    void SetInitialScreenPosImpl(CPoint point, UINT size) override;
    CString Evaluate() const override;
};
