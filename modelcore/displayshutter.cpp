/*
 * Turns the shutter attributes of a presentation state into up to three shapes and hands them out
 * one kind at a time. ReadFrom pulls the values through the lookups of CDDicomIOD and records in
 * one flag per shape whether its coordinates were complete. The getters and the comparison test
 * that flag first, because the coordinates beside it mean something only while it is set.
 */
#include "modelcore/displayshutter.h"

#include "modelcore/dicomiod.h"
#include "modelcore/modellog.h"

namespace {

constexpr NDcm::CTag tagShutterShape{0x0018, 0x1600};
constexpr NDcm::CTag tagShutterLeftVerticalEdge{0x0018, 0x1602};
constexpr NDcm::CTag tagShutterRightVerticalEdge{0x0018, 0x1604};
constexpr NDcm::CTag tagShutterUpperHorizontalEdge{0x0018, 0x1606};
constexpr NDcm::CTag tagShutterLowerHorizontalEdge{0x0018, 0x1608};
constexpr NDcm::CTag tagCenterOfCircularShutter{0x0018, 0x1610};
constexpr NDcm::CTag tagRadiusOfCircularShutter{0x0018, 0x1612};
constexpr NDcm::CTag tagVerticesOfThePolygonalShutter{0x0018, 0x1620};
constexpr NDcm::CTag tagShutterPresentationValue{0x0018, 0x1622};
// The workstation's private mark of an elliptical rectangle.
constexpr NDcm::CTag tagShutterForm{0x4105, 0x1001};

} // namespace

void CDDisplayShutter::ReadFrom(const CDDicomIOD* state) {
    RG<CString> shapes;
    if (!state->GetValue(tagShutterShape, &shapes) || shapes.IsEmpty()) return;
    // The attribute can hold several values: a state listing RECTANGULAR and CIRCULAR gets both
    // shapes, each judged by its own coordinates.
    for (const CString& shape : shapes) {
        bool present = false;
        if (shape == L"RECTANGULAR") {
            // Stored before the edges are known to be complete; it is consulted only together with
            // m_rectangular.
            m_elliptical = state->GetString(tagShutterForm) == L"ELLIPSE";
            int left = 0, upper = 0, right = 0, lower = 0;
            present = state->GetValue(tagShutterLeftVerticalEdge, &left) &&
                      state->GetValue(tagShutterUpperHorizontalEdge, &upper) &&
                      state->GetValue(tagShutterRightVerticalEdge, &right) &&
                      state->GetValue(tagShutterLowerHorizontalEdge, &lower);
            // DICOM counts columns and rows from 1, so edges 1, 1, 512, 512 become 0, 0, 511, 511.
            if (present) m_rect = CRect(left - 1, upper - 1, right - 1, lower - 1);
            m_rectangular = present;
        } else if (shape == L"CIRCULAR") {
            RG<int> centre;
            int radius = 0;
            present = state->GetValue(tagCenterOfCircularShutter, &centre) && centre.GetSize() == 2 &&
                      state->GetValue(tagRadiusOfCircularShutter, &radius);
            if (present) {
                // DICOM gives the row before the column: a centre of 100, 200 becomes X 199, Y 99.
                // The radius is a length and is not shifted.
                m_centreX = centre[1] - 1;
                m_centreY = centre[0] - 1;
                m_radius = radius;
            }
            m_circular = present;
        } else if (shape == L"POLYGONAL") {
            RG<int> values;
            // The values are row and column pairs, so an odd count is refused, as is anything
            // below two vertices.
            present = state->GetValue(tagVerticesOfThePolygonalShutter, &values) && values.GetSize() >= 4 &&
                      values.GetSize() % 2 == 0;
            if (present) {
                // Emptied first, since the loop appends: 10, 20, 30, 40 leave exactly the points
                // (19, 9) and (39, 29).
                m_vertices.RemoveAll();
                for (int i = 0; i + 1 < values.GetSize(); i += 2)
                    m_vertices.Add(CPoint(values[i + 1] - 1, values[i] - 1));
            }
            m_polygonal = present;
        } else {
            NModelLog::Log(NGEventLog::Warning, 10167,
                           [&shape] { return NGEventLog::CMessage(L"%1: unknown shutter shape - ignored") << shape; });
        }
        if (!present)
            NModelLog::Log(NGEventLog::Warning, 10168, [&shape] {
                return NGEventLog::CMessage(L"%1 shutter missing coordinate - ignored") << shape;
            });
    }
    // The result of the read below is not checked, so -1 has to be in place beforehand.
    m_presentationValue = -1;
    state->GetValue(tagShutterPresentationValue, &m_presentationValue);
}

bool CDDisplayShutter::GetRectangular(CRect* rect, bool* elliptical) const {
    if (!m_rectangular) return false;
    *rect = m_rect;
    *elliptical = m_elliptical;
    return true;
}

bool CDDisplayShutter::GetCircular(CPoint* centre, int* radius) const {
    if (!m_circular) return false;
    *centre = CPoint(m_centreX, m_centreY);
    *radius = m_radius;
    return true;
}

bool CDDisplayShutter::GetPolygonal(RG<CPoint>* vertices) const {
    if (!m_polygonal) return false;
    vertices->Copy(m_vertices);
    return true;
}

bool operator==(const CDDisplayShutter& a, const CDDisplayShutter& b) {
    if (a.m_rectangular != b.m_rectangular || a.m_circular != b.m_circular || a.m_polygonal != b.m_polygonal)
        return false;
    // The flags are equal from here on, so testing a alone is enough; leftover coordinates of an
    // absent shape never make two shutters differ.
    if (a.m_rectangular &&
        (a.m_rect.left != b.m_rect.left || a.m_rect.top != b.m_rect.top || a.m_rect.right != b.m_rect.right ||
         a.m_rect.bottom != b.m_rect.bottom || a.m_elliptical != b.m_elliptical))
        return false;
    if (a.m_circular && (a.m_centreX != b.m_centreX || a.m_centreY != b.m_centreY || a.m_radius != b.m_radius))
        return false;
    return !a.m_polygonal || a.m_vertices == b.m_vertices;
}
