// CDDisplayShutter: the display shutter of a presentation state (a
// rectangle or the ellipse inscribed in it, a circle, a polygon) outside
// which the image is covered, in 0-based pixel positions.
#pragma once

#include "basecraft/rg.h"
#include "platform/geometry.h"

class CDDicomIOD;

class CDDisplayShutter {
public:
    // Reads the shutter module, the values of the containers above
    // included. Without a shape nothing is read; a shape whose coordinates
    // are missing or malformed is logged (10167 unknown, 10168) and left out.
    void ReadFrom(const CDDicomIOD* state);

    // False when no rectangle was read.
    bool GetRectangular(CRect* rect, bool* elliptical) const;
    // False when no circle was read; the centre as (column, row).
    bool GetCircular(CPoint* centre, int* radius) const;
    // False when no polygon was read; else the vertices replace the list.
    bool GetPolygonal(RG<CPoint>* vertices) const;
    // -1 when the state gives none.
    int GetPresentationValue() const { return m_presentationValue; }

    // Same shapes at the same places; the presentation value is not compared.
    friend bool operator==(const CDDisplayShutter& a, const CDDisplayShutter& b);

private:
    bool m_rectangular = false;
    bool m_elliptical = false;
    CRect m_rect{0, 0, 0, 0};
    bool m_circular = false;
    int m_centreX = 0;
    int m_centreY = 0;
    int m_radius = 0;
    bool m_polygonal = false;
    RG<CPoint> m_vertices;
    int m_presentationValue = -1;
};
