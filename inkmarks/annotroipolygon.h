// CAnnotROIPolygon and CAnnotROIFreehand: closed outlines of any number of
// vertices, in every region role. A polygon is drawn click by click with a
// rubber band; a freehand outline takes one vertex per mouse step of its
// creation drag and afterwards only moves whole. As display shutters both
// are the polygonal shutter.
#pragma once

#include "inkmarks/annotroi.h"

class CAnnotROIPolygon : public CAnnotROIBase {
public:
    CAnnotROIPolygon(const NVAnnot::INFO& info, NVAnnot::EROIType role);
    CAnnotROIPolygon(const CAnnotROIPolygon&) = default;

    ref_ptr<CVAnnot> CreateCopy() override;
    // Fixes the rubber-band vertex and starts the next one there, while
    // the creation lasts.
    void FixatePoint() override;
    // Perimeter and area (shoelace) in the pixel spacing, then the masked pixels.
    bool ComputeStatistics(CVStatistics* statistics) const override;
    // Any number of points, at least as many as there are vertices; the
    // closing point must repeat the first (logged otherwise).
    bool SetImagePositions(const RG<double>& coordinates) override;
    // Every vertex at the centre of its stored pixel; false (logged, no
    // vertices left) for another shape or an odd or empty vertex list.
    bool ReadShutterFrom(const CDDicomIOD* iod) override;

    bool IsCreating() const { return m_creating; }

protected:
    ~CAnnotROIPolygon() override = default;

    // POLYGONAL, each vertex as 1-based row then column of its pixel.
    void WriteShapeTo(CDDicomIOD* iod) const override;
    CString GetShutterShapeName() const override;

    void SetInitialScreenPosImpl(CPoint point, UINT size) override;
    // The freehand drag: a step that continues the creation drag appends a
    // vertex where it ends; any other step moves the whole outline.
    void MoveAppending(CSize delta, CPoint from);
    // No further vertex is added until a new creation.
    void EndCreation();

private:
    bool m_creating = false;
};

class CAnnotROIFreehand : public CAnnotROIPolygon {
public:
    CAnnotROIFreehand(const NVAnnot::INFO& info, NVAnnot::EROIType role);
    CAnnotROIFreehand(const CAnnotROIFreehand&) = default;

    ref_ptr<CVAnnot> CreateCopy() override;
    // The release of the creation drag finishes the outline: a later drag,
    // wherever it starts, moves it whole.
    void OnMoveCompleted() override;

protected:
    ~CAnnotROIFreehand() override = default;

    // During the creation drag each step adds a vertex; otherwise the
    // whole outline moves.
    void MoveImpl(CSize delta, CPoint from) override;
};
