// CAnnotPolyLine: shows the POLYLINE and INTERPOLATED graphics (and graphics
// of unknown type) of a presentation state. An open outline unless its
// stored points close it; the user cannot move or reshape it.
#pragma once

#include "inkmarks/annotroipolygon.h"

class CAnnotPolyLine : public CAnnotROIPolygon {
public:
    CAnnotPolyLine();
    CAnnotPolyLine(const CAnnotPolyLine&) = default;

    ref_ptr<CVAnnot> CreateCopy() override;
    // Closes the outline when the last point repeats the first.
    bool SetImagePositions(const RG<double>& coordinates) override;

protected:
    ~CAnnotPolyLine() override = default;

    void MoveImpl(CSize delta, CPoint from) override;
};
