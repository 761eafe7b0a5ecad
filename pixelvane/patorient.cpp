/*
 * Works out the letters at the four edges of an image and the directions of its rows and columns.
 * Init takes the directions from the image, names them with one or two letters, checks them
 * against the labels stored with the image and hands the result to Store; without directions, the
 * labels alone supply both. GetPatOrient and GetVectors answer from what Store kept, so a
 * successful Init has to come first. Labels and vectors follow one axis table, in which L, P and H
 * are the positive directions.
 */
#include "pixelvane/patorient.h"

#include "modelcore/image.h"
#include "tagstream/tag.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace {

constexpr NDcm::CTag tagPatientOrientation{0x0020, 0x0020};

struct CDirection {
    CVector vector;
    wchar_t letter;
};

// The patient axes, in the order that settles ties.
const CDirection kDirections[6] = {
    {CVector(1, 0, 0), L'L'}, {CVector(-1, 0, 0), L'R'}, {CVector(0, 1, 0), L'P'},
    {CVector(0, -1, 0), L'A'}, {CVector(0, 0, 1), L'H'}, {CVector(0, 0, -1), L'F'},
};

bool EqualsOne(double d) { return std::fabs(d - 1.0) <= 1e-6 * std::min(std::fabs(d), 1.0); }

CString ExactLetter(const CVector& v) {
    for (const CDirection& d : kDirections)
        if (d.vector == v) return CString(d.letter);
    return CString();
}

// Up to two letters of the axes v runs along most, leaving out the axis of w.
CString ObliqueLetters(const CVector& v, const CVector& w) {
    double scores[6];
    // Both directions of w's axis get -100 and cannot win. The others score by their share of v:
    // (0.8, 0.6, 0) gives L 0.8 and P 0.6, so the label is LP. Equal scores go to the earlier
    // table entry, as max_element returns the first maximum.
    for (int i = 0; i < 6; ++i)
        scores[i] = !w.IsNull() && EqualsOne(std::fabs(Inner(w, kDirections[i].vector))) ? -100.0
                                                                                         : Inner(kDirections[i].vector, v);
    const auto best = [&scores] { return static_cast<int>(std::max_element(scores, scores + 6) - scores); };
    CString label;
    const int first = best();
    if (!(scores[first] > 0)) return label;
    label += kDirections[first].letter;
    if (EqualsOne(scores[first])) return label;
    scores[first] = -100.0;
    const int second = best();
    if (scores[second] > 0) label += kDirections[second].letter;
    return label;
}

bool LetterVector(wchar_t letter, CVector* v) {
    const wchar_t upper = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(letter)));
    for (const CDirection& d : kDirections) {
        if (d.letter == upper) {
            *v = d.vector;
            return true;
        }
    }
    return false;
}

bool LabelVector(const CString& label, CVector* v) {
    if (label.IsEmpty() || !LetterVector(label[0], v)) return false;
    if (label.GetLength() < 2) return true;
    CVector second;
    // The second letter tilts the direction by a tenth: LP gives (1, 0.1, 0). The first letter is
    // already in v when the second fails, so the caller passes local vectors.
    if (!LetterVector(label[1], &second)) return false;
    *v += 0.1 * second;
    return true;
}

// A given label stands when it agrees with the computed one over the
// shorter length; else "?" and the direction is unknown.
void Reconcile(CString* given, const CString& computed, CVector* v) {
    if (given->IsEmpty()) {
        *given = computed;
        return;
    }
    // With L given and LP computed, one letter is compared and L stands; a given R becomes a
    // question mark. An empty computed label compares no letters and so contradicts nothing.
    const int n = std::min(given->GetLength(), computed.GetLength());
    if (given->Left(n) == computed.Left(n)) return;
    *given = L"?";
    *v = CVector();
}

} // namespace

CString CPatientOrientation::GetOpposite(const CString& label) {
    static const wchar_t from[] = L"APapLRlrHFhf";
    static const wchar_t to[] = L"PApaRLrlFHfh";
    CString opposite;
    for (int i = 0; i < label.GetLength(); ++i) {
        const wchar_t* at = std::wcschr(from, label[i]);
        // wcschr also finds the end of the string for a null character, so that case is tested
        // apart and becomes a question mark.
        opposite += at && label[i] ? to[at - from] : L'?';
    }
    return opposite;
}

bool CPatientOrientation::Init(const CDImage* image) {
    if (!image) return false;
    CString row, column;
    RG<CString> given;
    if (image->GetValue(tagPatientOrientation, &given) && given.GetSize() == 2) {
        row = given[0];
        column = given[1];
    }
    CVector r, c;
    if (!image->GetImageOrientation(&r, &c)) {
        m_row = m_column = CVector();
        return Init(row, column);
    }
    const CString exactRow = ExactLetter(r), exactColumn = ExactLetter(c);
    CString computedRow = exactRow, computedColumn = exactColumn;
    // Where one direction is exactly an axis, that axis is left out when the other is named, as
    // rows and columns are at right angles. With neither exact, no axis is left out.
    if (!exactRow.IsEmpty() && exactColumn.IsEmpty()) {
        computedColumn = ObliqueLetters(c, r);
    } else if (exactRow.IsEmpty() && !exactColumn.IsEmpty()) {
        computedRow = ObliqueLetters(r, c);
    } else if (exactRow.IsEmpty() && exactColumn.IsEmpty()) {
        computedRow = ObliqueLetters(r, CVector());
        computedColumn = ObliqueLetters(c, CVector());
    }
    Reconcile(&row, computedRow, &r);
    Reconcile(&column, computedColumn, &c);
    Store(row, column, r, c);
    return true;
}

bool CPatientOrientation::Init(CString rowLabel, CString columnLabel) {
    CVector r, c;
    if (!LabelVector(rowLabel, &r) || !LabelVector(columnLabel, &c)) return false;
    Store(rowLabel, columnLabel, r, c);
    return true;
}

void CPatientOrientation::Store(const CString& row, const CString& column, const CVector& r, const CVector& c) {
    m_row = r;
    m_column = c;
    m_labels[0] = row;
    m_labels[1] = GetOpposite(row);
    m_labels[2] = column;
    m_labels[3] = GetOpposite(column);
}

CString CPatientOrientation::GetPatOrient(NVAnnotViewport::EEdge edge, CVOrient orient) const {
    CString right = m_labels[0], left = m_labels[1], bottom = m_labels[2], top = m_labels[3];
    // A quarter turn clockwise brings the left edge to the top and the bottom to the left.
    for (int turn = 0; turn < orient.GetTurns(); ++turn) {
        // With L right, R left, P bottom and A top, one turn gives R top, P left, L bottom and A
        // right. The order counts: left has to be read before it is overwritten.
        top = left;
        left = bottom;
        bottom = GetOpposite(top);
        right = GetOpposite(left);
    }
    if (orient.GetMirror()) {
        left = GetOpposite(left);
        right = GetOpposite(right);
    }
    switch (edge) {
    case NVAnnotViewport::EDGE_RIGHT:
        return right;
    case NVAnnotViewport::EDGE_LEFT:
        return left;
    case NVAnnotViewport::EDGE_BOTTOM:
        return bottom;
    default:
        return top;
    }
}

CString CPatientOrientation::GetPatOrient(NVAnnotViewport::EEdge edge, const CMatrix& matrix) const {
    // right, left, bottom, top: the order of the labels.
    const CVector edges[4] = {CVector(1, 0, 0), CVector(-1, 0, 0), CVector(0, 1, 0), CVector(0, -1, 0)};
    int from = 3;
    if (edge == NVAnnotViewport::EDGE_RIGHT) from = 0;
    else if (edge == NVAnnotViewport::EDGE_LEFT) from = 1;
    else if (edge == NVAnnotViewport::EDGE_BOTTOM) from = 2;
    // The turned edge takes the label of the original edge it falls on. This needs a matrix that
    // keeps lengths; a turn of 45 degrees gives inner products of about 0.71 and so an empty
    // label.
    const CVector turned = matrix * edges[from];
    for (int i = 0; i < 4; ++i)
        if (EqualsOne(Inner(edges[i], turned))) return m_labels[i];
    return CString();
}

bool CPatientOrientation::GetVectors(CVector* row, CVector* column, bool snapToAxes) const {
    const auto snap = [snapToAxes](const CVector& v) {
        if (!snapToAxes) return v;
        // Directions made from two different axes' letters are longer than 1 (LP is about 1.005)
        // and therefore snap to the null vector.
        if (!EqualsOne(v.GetLength())) return CVector();
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (Inner(kDirections[i].vector, v) > Inner(kDirections[best].vector, v)) best = i;
        return kDirections[best].vector;
    };
    if (row) *row = snap(m_row);
    if (column) *column = snap(m_column);
    return !m_row.IsNull() && !m_column.IsNull();
}
