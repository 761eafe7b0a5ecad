// CAnnotROIBox: the axis-aligned rectangle region. Its corners are
// dragged singly (the opposite one stays), its edges move across
// themselves, and as a display shutter it is the rectangular shutter.
#pragma once

#include "inkmarks/annotroi.h"

#include <climits>
#include <utility>

class CAnnotROIBox : public CAnnotROIBase {
public:
    enum EGrab { GRAB_NONE = 0, GRAB_VERTEX = 1, GRAB_EDGE = 2 };

    CAnnotROIBox(const NVAnnot::INFO& info, NVAnnot::EROIType role);

    ref_ptr<CVAnnot> CreateCopy() override;
    HICON GetCursor(CPoint point) const override;
    bool ComputeStatistics(CVStatistics* statistics) const override;
    bool ReadShutterFrom(const CDDicomIOD* iod) override;
    std::vector<NUi::CSpan> GetShapeSpans(bool image, CPoint origin, const CRect& clip) const override;
    // The cursor id GetCursor shows (a standard sizing cursor over a corner or edge).
    UINT GetCursorIdAt(CPoint point) const;

    static const CString& GetShutterShape() { return s_strShutterShape; }

protected:
    CAnnotROIBox(const CAnnotROIBox&) = default;
    void WriteShapeTo(CDDicomIOD* iod) const override;
    CString GetShutterShapeName() const override { return s_strShutterShape; }
    CRect GetRectLabel(CDC* dc, const CString& text) override;
    void SetInitialScreenPosImpl(CPoint point, UINT size) override;
    void MoveImpl(CSize delta, CPoint from) override;

private:
    std::pair<int, EGrab> GetGrabElement(CPoint point) const;
    std::pair<int, EGrab> GetGrabElementImpl(CPoint point) const;
    void MoveVertexTo(int index, NVTransform::CPointImg position);
    void MoveEdge(int index, CSize delta);

    static const CString s_strShutterShape;

    mutable int m_grabIndex = 0;
    mutable EGrab m_grabKind = GRAB_NONE;
    mutable CPoint m_grabPoint{INT_MAX, INT_MAX}; // where the cached element was found
};
