// CPatientOrientation: the patient-orientation letters at the edges of a
// displayed image ("L" at the right edge of an axial slice, say) and the
// patient directions of its rows and columns, from the image's geometry or
// from two labels, turned with the display orientation.
#pragma once

#include "basecraft/vecmath.h"
#include "pixelvane/annotedge.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"

class CDImage;

class CPatientOrientation {
public:
    // From Image Orientation (Patient), checked against Patient Orientation
    // where the image has both; a row or column whose letters disagree gets
    // "?" and no vector. False only when the labels alone do not parse.
    bool Init(const CDImage* image);
    // Labels of one or two letters of L, R, A, P, H, F (either case); the
    // second adds a tenth of its direction. False, changing nothing, when
    // either does not parse.
    bool Init(CString rowLabel, CString columnLabel);

    // The label at an edge of the image shown turned and mirrored so.
    CString GetPatOrient(NVAnnotViewport::EEdge edge, CVOrient orient) const;
    // The label at an edge after the matrix turned the directions; empty
    // when the edge does not land on an axis.
    CString GetPatOrient(NVAnnotViewport::EEdge edge, const CMatrix& matrix) const;
    // The row and column directions, snapped to the nearest patient axis on
    // request (a vector not of unit length snaps to none). False when either
    // is unknown; the copies are made all the same.
    bool GetVectors(CVector* row, CVector* column, bool snapToAxes) const;

    // The label of the opposite direction: A/P, L/R, H/F swapped, case kept;
    // any other character becomes "?".
    static CString GetOpposite(const CString& label);

private:
    // The labels with their opposites, and the directions.
    void Store(const CString& row, const CString& column, const CVector& r, const CVector& c);

    CString m_labels[4]; // row, its opposite, column, its opposite
    CVector m_row;
    CVector m_column;
};
