// CAnnotImpl: the concrete base of every annotation of this library. An
// annotation is a list of vertices in image coordinates that the mouse
// creates, hit-tests and drags, that draws itself with a label onto its
// context's surface, and that is stored as a graphic item of a
// presentation state. Kinds replace single steps (placement, moving,
// outline, measurement text, label place, storage).
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/rg.h"
#include "inkmarks/annotmenu.h"
#include "inkmarks/vertex.h"
#include "pixelvane/annotcls.h"

#include <climits>
#include <memory>
#include <utility>
#include <vector>

class CDC;
class CVSurface;
class CVTransform;

namespace NAnnot {

// Squared screen distance from p to the segment a-b; 0xFFFFFFFF when the
// foot of the perpendicular lies outside the segment (the ends are then the
// vertices' business). A degenerate segment measures to a.
UINT CalculateDistanceSquare(CPoint p, CPoint a, CPoint b);

// The cursor shown over a vertex that a drag would move.
constexpr WORD IDC_ANNOT_VERTEX = 123;
// A vertex or an edge closer than 8 screen pixels can be grabbed.
constexpr UINT kGrabDistanceSquare = 64;

} // namespace NAnnot

class CAnnotImpl : public CVAnnotCLS {
public:
    using CMenuMask = CBitMaskT<NVAnnot::EMenuItem>;
    using CVertices = std::vector<std::unique_ptr<NAnnot::CVertex>>;

    // Slots of CVAnnot and CVAnnotCLS.
    ref_ptr<CVAnnot> CreateCopyTransformed(const CVTransform& transform) override;
    bool IsVisible() const override;
    bool GetVisibleFlag() const override { return m_visible; }
    void SetVisibleFlag(bool visible) override;
    void SetInitialScreenPos(CVImageContext* context, CPoint point, UINT size) override;
    // 0 on the label; otherwise the nearer of vertices and visible edges.
    UINT GetDistanceSquare(CPoint point) const override;
    HICON GetCursor(CPoint point) const override;
    void Draw() override;
    void InvalidateSurface() override;
    void Move(CSize delta, CPoint from) override;
    void OnMoveCompleted() override;
    void FixatePoint() override {}
    CRect GetRectImgROI() override { return CRect(); }
    NVTransform::CSizeImg GetSizeImg() override { return NVTransform::CSizeImg{0, 0}; }
    bool ComputeStatistics(CVStatistics*) const override { return false; }
    void SetText(const CString& text) override;
    bool IsInTextEditArea(CPoint) const override { return false; }
    // Null when a menu could not be made (logged).
    std::unique_ptr<CMenu> CreatePopupMenu() override;
    // The graphic item: PIXEL units, the vertices (a closed contour repeats
    // its first point), POINT or POLYLINE, the fill of a closed contour and
    // the private attributes.
    void WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const override;
    // False (logged) for a point count that does not fit the annotation.
    bool ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) override;
    void CopyStateFrom(const CVAnnot* other) override;
    void ApplyShutter() override {}
    bool ReadShutterFrom(const CDDicomIOD*) override { return false; }
    void WriteShutterTo(CDDicomIOD*) const override {}
    // Same class kind, type, role and vertex positions (exactly).
    bool Equals(const CVAnnot* other) const override;
    CGUID GetIntersectImageUID(CPoint) override { return CGUID(CString()); }
    CGUID StartDrag(CPoint) override { return CGUID(CString()); }
    CGUID EndDrag(bool) override { return CGUID(CString()); }
    void SetDesktop(CVDesktop*) override {}

    // Loads the vertex positions from x0, y0, x1, y1, ...; a closed contour
    // takes one more point, equal to the first. False (logged) otherwise.
    virtual bool SetImagePositions(const RG<double>& coordinates);

    // Vertices. Indices wrap: -1 is the last vertex, the count the first;
    // the per-index calls need at least one vertex (std::out_of_range otherwise).
    int GetVertexCount() const { return static_cast<int>(m_vertices.size()); }
    int GetValidIndex(int index) const;
    NAnnot::CVertex& GetVertex(int index) { return *m_vertices.at(static_cast<std::size_t>(GetValidIndex(index))); }
    const NAnnot::CVertex& GetVertex(int index) const {
        return *m_vertices.at(static_cast<std::size_t>(GetValidIndex(index)));
    }
    NVTransform::CPointImg GetImagePosition(int index) const;
    void SetImagePosition(int index, const NVTransform::CPointImg& position);
    // One pixel right and down for the shadow.
    CPoint GetScreenPosition(int index, bool shadow) const;
    void SetScreenPosition(int index, CPoint point);
    void MoveAll(const NVTransform::CSizeImg& d);
    // At least one vertex, and the first one closes the figure.
    bool IsClosedContour() const;

    // The context's surface and its image-to-screen transform; null while unbound.
    CVSurface* GetSurface() const;
    const CVTransform* GetTransform() const;
    NVTransform::CPointImg ToImage(CPoint point) const;
    NVTransform::CSizeImg ToImage(CSize size) const;
    EIMeasure GetMeasure() const { return GetMeasurementSystem(); }

    // Hit testing: (squared distance, vertex index). Vertex ties go to the
    // later vertex, edge ties to the earlier edge; edge i ends at vertex i.
    std::pair<UINT, int> GetDistanceSquareVertex(CPoint point) const;
    std::pair<UINT, int> GetDistanceSquareEdge(CPoint point, bool skipHidden) const;
    // The resource id GetCursor shows at the point.
    WORD GetCursorId(CPoint point) const;

    // Where the last drawing went; empty when not drawn.
    const CRect& GetRectDrawn() const { return m_rectDrawn; }
    const CRect& GetRectLabelDrawn() const { return m_rectLabel; }
    CMenuMask GetMenuItems() const { return m_menuItems; }

    // The label font size for a configured size on a surface bitmap of
    // the size: grows with the area (faster for scale type 0), never below 70.
    static int ScaleFontSize(int configured, CSize dib, int scaleType);

protected:
    // The settings of the kind and role come from the style store.
    CAnnotImpl(const NVAnnot::INFO& info, NVAnnot::EROIType role, CMenuMask menuItems);
    // Deep-copies the vertices; the copy is undrawn and has no hit cache.
    CAnnotImpl(const CAnnotImpl& other);
    ~CAnnotImpl() override;

    // Kind steps.
    // Places the vertices around the mouse point and primes the hit cache.
    virtual void SetInitialScreenPosImpl(CPoint, UINT) {}
    // Drags the vertex under from, or the whole figure.
    virtual void MoveImpl(CSize delta, CPoint from);
    virtual void BeforeDraw() {}
    // Shadow and colour passes, then the label; the rectangle touched.
    virtual CRect DrawImpl();
    // The text in black one pixel down-right, then in colour.
    virtual CRect DrawLabel(CDC* dc, const CString& text, CRect rect, COLORREF colour, UINT format);
    // The outline through the vertices; the rectangle touched.
    virtual CRect PlotShape(CDC* dc, bool shadow);
    // The measurement text of the kind.
    virtual CString Evaluate() const { return CString(); }
    // Measured at vertex 0 and placed by CalculateLabelPosition.
    virtual CRect GetRectLabel(CDC* dc, const CString& text);

    // A new vertex at (0, 0) at the end.
    NAnnot::CVertex& AddVertex(NAnnot::EVxType type, NAnnot::EAction action, const CString& text = CString());
    void RemoveAllVertices();
    const CVertices& GetVertices() const { return m_vertices; }
    // What a drag starting at the point moves: a vertex index or -1. The
    // vertex search is cached for the point.
    int GetVertexMove(CPoint point) const;
    int GetEdgeMove(CPoint point, bool skipHidden) const;
    // The drag's cache: the point the mouse is at and the vertex it drags.
    void SetLastHit(CPoint point, int vertex) const;
    CPoint GetLastHitPoint() const { return m_lastHitPoint; }
    int GetLastHitVertex() const { return m_lastHitVertex; }

    // One drawing pass in the colour (black for the shadow).
    CRect PlotAnnot(CDC* dc, COLORREF colour, bool shadow);
    // The label moved to the first visible vertex from start on, inside the
    // surface; empty when no vertex is visible.
    CRect CalculateLabelPosition(CRect label, int startVertex) const;
    // A device context of the surface's window with the label font; null
    // without a surface or window.
    std::unique_ptr<CDC> CreateDCW() const;
    // The label font of the surface (scaled), as a font description.
    CCtlFontInfo GetScaledFont() const;
    void SetRectLabel(const CRect& rect) { m_rectLabel = rect; }

    // Storage steps shared by the kinds.
    void WritePrivateTagsTo(NDcm::CSet* item, bool resolveModifier) const;
    void ReadPrivateTagsFrom(const NDcm::CSet& item);
    // Display-relative coordinates (units other than PIXEL) to image pixels.
    static void ConvertUnitsToPixel(RG<double>& coordinates, const NDcm::CSet& item, const CVDisplayedArea& area);

private:
    CString EvaluateLabel() const;
    CRect MoveLabelToVertex(CRect label, CRect bounds, int vertex) const;
    int GetVisibleVertex(CRect bounds, int startVertex) const;
    bool IsVertexInRect(CRect bounds, int vertex) const;
    void CopyVertices(const CVertices& source);
    CVAnnot::CVertexList GetVertexList() const;

    CMenuMask m_menuItems;
    bool m_visible = true;
    CRect m_rectDrawn;
    CRect m_rectLabel;
    CVertices m_vertices;
    mutable CPoint m_lastHitPoint{INT_MAX, INT_MAX};
    mutable int m_lastHitVertex = -1;
};
