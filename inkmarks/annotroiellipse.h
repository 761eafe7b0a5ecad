// CAnnotROIEllipse: the axis-aligned ellipse region, held as the four
// ends of its axes (left, top, right, bottom). It is also what DICOM
// "ELLIPSE" and "CIRCLE" graphics read into, and as a display shutter a
// circular shutter when it is round, else the rectangle around it.
#pragma once

#include "inkmarks/annotroi.h"

class CAnnotROIEllipse : public CAnnotROIBase {
public:
    CAnnotROIEllipse(const NVAnnot::INFO& info, NVAnnot::EROIType role);

    ref_ptr<CVAnnot> CreateCopy() override;
    // Measured from the outline only; the inside counts (65) for regions but never for a shutter.
    UINT GetDistanceSquare(CPoint point) const override;
    HICON GetCursor(CPoint point) const override;
    bool ComputeStatistics(CVStatistics* statistics) const override;
    void WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const override;
    bool ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) override;
    bool ReadShutterFrom(const CDDicomIOD* iod) override;
    std::vector<NUi::CSpan> GetShapeSpans(bool image, CPoint origin, const CRect& clip) const override;
    UINT GetCursorIdAt(CPoint point) const;

protected:
    CAnnotROIEllipse(const CAnnotROIEllipse&) = default;
    // A circle as CIRCULAR, any other ellipse as its RECTANGULAR bounds.
    void WriteShapeTo(CDDicomIOD* iod) const override;
    CString GetShutterShapeName() const override;
    CRect PlotShape(CDC* dc, bool shadow) override;
    CRect GetRectLabel(CDC* dc, const CString& text) override;
    void SetInitialScreenPosImpl(CPoint point, UINT size) override;
    void MoveImpl(CSize delta, CPoint from) override;

private:
    // The axis ends of the rectangle, in screen or image coordinates.
    void SetFromScreenRect(const CRect& rect);
    void SetFromImageRect(double left, double top, double right, double bottom);
    // Whether vertex i ends the vertical axis.
    bool IsVerticalEnd(int index) const;

    bool m_creating = false;
    CPoint m_anchor;
};
