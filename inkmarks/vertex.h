// NAnnot::CVertex: one point of an annotation's shape in image coordinates,
// with the line that reaches it, the marker drawn at it and its text; it
// converts itself to screen space through its annotation's surface and
// plots itself into a device context.
#pragma once

#include "pixelvane/transform.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/types.h"

class CAnnotImpl;
class CDC;

namespace NAnnot {

// The marker at a vertex (single bits).
enum EVxType : int { VX_NONE = 1, VX_CROSS = 2, VX_ARROW = 4, VX_CIRCLE = 8 };
// The line from the previous vertex.
// A hidden edge is not drawn, but the next line starts at its vertex.
enum EAction : int { ACTION_MOVE = 0, ACTION_LINE = 1, ACTION_LINE_NEXT_STYLE = 2, ACTION_HIDDEN = 3 };

class CVertex {
public:
    CVertex(CAnnotImpl* annot, EVxType type, EAction action, const CString& text = CString());

    EVxType GetType() const { return m_type; }
    void SetType(EVxType type) { m_type = type; }
    EAction GetAction() const { return m_action; }
    void SetAction(EAction action) { m_action = action; }
    const CString& GetText() const { return m_text; }
    // A copied annotation points its copied vertices at itself.
    void SetAnnot(CAnnotImpl* annot) { m_annot = annot; }

    NVTransform::CPointImg GetPositionImg() const { return m_position; }
    void SetPosition(const NVTransform::CPointImg& position) { m_position = position; }
    void MoveTo(const NVTransform::CPointImg& position) { m_position = position; }
    void Move(const NVTransform::CSizeImg& d);

    // Screen space through the annotation's transform, which must exist.
    NVTransform::CPointScr GetPositionScr() const;
    void SetPosition(const NVTransform::CPointScr& position);
    // Rounded per coordinate, half up; one pixel right and down when shifted.
    CPoint GetScreenPosition(bool shifted) const;
    void SetScreenPosition(CPoint point);
    UINT CalculateDistanceSquare(CPoint point) const;

    // Line to the vertex, marker and text with the selected pen; the screen
    // rectangle touched.
    CRect Plot(CDC* dc, bool shifted) const;
    static CRect PlotCross(CDC* dc, CPoint p);
    static CRect PlotCircle(CDC* dc, CPoint p);
    // An open V of 16 by 2 x 8 pixels at the tip, along d; nothing for a zero d.
    static CRect PlotArrow(CDC* dc, CPoint tip, CSize d);
    static CRect PlotText(CDC* dc, CPoint p, const CString& text);

protected:
    const CVTransform& GetTransform() const;

private:
    CAnnotImpl* m_annot;
    EVxType m_type;
    EAction m_action;
    NVTransform::CPointImg m_position;
    CString m_text;
};

} // namespace NAnnot
