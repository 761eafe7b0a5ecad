// CAnnotROIBase: the common base of the closed region shapes. A region is
// a measurement region (its pixel statistics), a window/level region, a
// display shutter that greys out everything outside it, or an
// inverted-window region that inverts the pixels inside it. The base gives
// the bounding rectangle, the hit test by inside, the pixel masks of
// shutters and statistics, and the shutter attributes all shapes share.
#pragma once

#include "inkmarks/annotimpl.h"
#include "platform/ui/scanfill.h"
#include "tagstream/tag.h"

#include <memory>
#include <vector>

class CBitmap;

namespace NAnnot {

// The display-shutter attributes.
inline constexpr NDcm::CTag tagShutterShape{0x0018, 0x1600};
inline constexpr NDcm::CTag tagShutterLeftVerticalEdge{0x0018, 0x1602};
inline constexpr NDcm::CTag tagShutterRightVerticalEdge{0x0018, 0x1604};
inline constexpr NDcm::CTag tagShutterUpperHorizontalEdge{0x0018, 0x1606};
inline constexpr NDcm::CTag tagShutterLowerHorizontalEdge{0x0018, 0x1608};
inline constexpr NDcm::CTag tagCenterOfCircularShutter{0x0018, 0x1610};
inline constexpr NDcm::CTag tagRadiusOfCircularShutter{0x0018, 0x1612};
inline constexpr NDcm::CTag tagVerticesOfThePolygonalShutter{0x0018, 0x1620};
inline constexpr NDcm::CTag tagShutterPresentationValue{0x0018, 0x1622};

// Shutter Presentation Value is a 16-bit P-value; the shutter's grey is 8
// bits. Reading keeps the high byte, writing a new grey spreads it over the
// whole range (255 is 0xFFFF, 128 is 0x8080).
inline BYTE ShutterGreyFromPValue(unsigned value) { return static_cast<BYTE>((value >> 8) & 0xFF); }
inline unsigned ShutterPValueFromGrey(BYTE grey) { return grey * 257u; }

// The first value of Shutter Shape: an object may list several shapes, the
// first of which is the shutter's own, the others its further shapes.
// Empty when there is none.
CString GetFirstShutterShape(const CDDicomIOD* iod);

// An 8-bit mask of the size: 255 under the runs (shifted by -origin), 0
// elsewhere, rows padded to 4 bytes; null for an empty size or when the
// memory cannot be had.
std::unique_ptr<CBitmap> CreateMask(CSize size, const std::vector<NUi::CSpan>& spans, CPoint origin);

} // namespace NAnnot

class CAnnotROIBase : public CAnnotImpl {
public:
    // The image-space bounding box of the vertices, each coordinate rounded to a whole pixel.
    CRect GetRectImgROI() override;
    CRect GetRectImgROI() const;
    // Near the outline as the base measures it; else 65 inside the region
    // (a shutter only within 16 pixels of its outline), else 0xFFFFFFFF.
    UINT GetDistanceSquare(CPoint point) const override;
    // Greys the surface outside the shape and outside each further shape (a
    // display shutter) or inverts the pixels inside it (an inverted-window
    // region).
    void ApplyShutter() override;
    // Its further shapes follow it to the context.
    void SetImageContext(CVImageContext* context) override;
    // The pixels of the shape in image space (GetRectImgROI), masked.
    bool ComputeStatistics(CVStatistics* statistics) const override;
    // The type, colour and line style of the region; the shape's own
    // attributes are read by the shape's class.
    bool ReadShutterFrom(const CDDicomIOD* iod) override;
    // Reads the shutter as the given shape of the object's list of shapes
    // rather than as its first.
    bool ReadShutterShapeFrom(const CDDicomIOD* iod, const CString& shape);
    // The type, colour and line style, the shape (WriteShapeTo) and each
    // further shape whose Shutter Shape the list does not hold yet, all
    // named in Shutter Shape.
    void WriteShutterTo(CDDicomIOD* iod) const override;

    // A combined shutter: the shapes of the same display shutter beyond the
    // first, which hide what lies outside them too and are written with it.
    void AddFurtherShape(ref_ptr<CAnnotROIBase> shape);
    const std::vector<ref_ptr<CAnnotROIBase>>& GetFurtherShapes() const { return m_furtherShapes; }
    bool HasFurtherShutterShapes() const override { return !m_furtherShapes.empty(); }
    // The same vertices and the same further shapes in the same order.
    bool Equals(const CVAnnot* other) const override;

    // Draws the filled shape in the context's brush colour: in image
    // coordinates (rounded to whole pixels) when image is true, else in
    // screen coordinates, shifted by -origin.
    virtual void FillShape(CDC* dc, bool image, CPoint origin) const;
    // The pixels FillShape covers, as runs: the polygon through the
    // vertices unless the shape says otherwise; only those inside clip,
    // which is in the shifted coordinates.
    virtual std::vector<NUi::CSpan> GetShapeSpans(bool image, CPoint origin, const CRect& clip) const;

    BYTE GetShutterValue() const { return m_shutterValue; }
    // The grey of the shutter and of its further shapes.
    void SetShutterValue(BYTE value);
    // The Shutter Presentation Value written: the one read while the grey
    // stays the one it gave, else the grey's.
    unsigned GetShutterPValue() const { return m_shutterPValue; }

    static bool IsEqual(double a, double b);

protected:
    CAnnotROIBase(const NVAnnot::INFO& info, NVAnnot::EROIType role);
    // The further shapes are copied too.
    CAnnotROIBase(const CAnnotROIBase& other);

    // Greys the surface outside this shape alone, or inverts inside it.
    void ApplyOwnShutter();

    // The Shutter Shape this shutter writes and the attributes of that shape
    // (with the presentation value); nothing for a shape no shutter has.
    virtual void WriteShapeTo(CDDicomIOD*) const {}
    // The value of Shutter Shape that WriteShapeTo writes.
    virtual CString GetShutterShapeName() const { return CString(); }
    // The shape the shutter reads: the one ReadShutterShapeFrom names when
    // the object lists it (else none), otherwise the object's first.
    CString ShapeToRead(const CDDicomIOD* iod) const;

    // The bounding box of the image positions, unrounded.
    void GetRectImg(NVTransform::CPointImg* min, NVTransform::CPointImg* max) const;
    // The bounding box of the screen positions.
    CRect GetRectScreen() const;
    // The vertex positions, rounded image pixels or screen pixels.
    std::vector<POINT> GetShapePoints(bool image) const;
    // The rectangle in image pixels (right and bottom exclusive) as the
    // shutter's 1-based edges, with the presentation value.
    void WriteRectShutterTo(CDDicomIOD* iod, const CRect& rect) const;
    // False unless the shape is RECTANGULAR with its four edges: the corners
    // of the pixels they bound (exact over the whole integer range).
    bool ReadRectShutterFrom(NVTransform::CPointImg* topLeft, NVTransform::CPointImg* bottomRight,
                             const CDDicomIOD* iod);
    void ReadShutterValue(const CDDicomIOD* iod);
    // The pixel spacing of the context: (1, 1) and false when unknown.
    bool GetSpacing(double* sx, double* sy, bool* imager) const;
    // The masked pixel statistics of the shape in image space.
    bool ComputeMaskedStatistics(CVStatistics* statistics) const;
    // The mask of the shape's pixels within where, in image or screen
    // coordinates; null (logged) when it cannot be made.
    std::unique_ptr<CBitmap> CreateShapeMask(bool image, const CRect& where) const;

private:
    BYTE m_shutterValue = 0;
    unsigned m_shutterPValue = 0;
    CString m_shapeToRead;
    std::vector<ref_ptr<CAnnotROIBase>> m_furtherShapes;
};
