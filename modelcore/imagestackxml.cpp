// CDImageStack from DICOM-XML: values that all slices share under the
// element's "dicom:set", those of each slice under its node's "dicom:set".
#include "modelcore/imagestack.h"

#include "platform/cruntime.h"
#include "platform/xmldom.h"
#include "tagstream/dicomxml.h"

#include <climits>
#include <cmath>
#include <cwchar>
#include <memory>
#include <vector>

namespace {

using CNumbers = std::vector<double>;

// The numbers of a value: decimal numbers, each followed by a backslash or
// the end of the text. Anything else throws.
CNumbers ReadNumbers(const CString& text) {
    if (text.IsEmpty()) throw CExceptionNumberRead();
    CNumbers numbers;
    const wchar_t* p = text.GetString();
    for (;;) {
        wchar_t* end = nullptr;
        const double value = NPlat::WideToDoubleC(p, &end);
        // Only what a decimal number is written with: no "inf", "nan" or
        // hexadecimal forms.
        if (end == p || std::wcsspn(p, L" 0123456789+-.eE") < static_cast<std::size_t>(end - p) ||
            !std::isfinite(value))
            throw CExceptionNumberRead();
        numbers.push_back(value);
        if (*end == L'\0') return numbers;
        if (*end != L'\\') throw CExceptionNumberRead();
        p = end + 1;
    }
}

IXMLDOMNodePtr SetOf(IXMLDOMNode* node) {
    if (!node) throw _com_error(E_POINTER);
    IXMLDOMNodePtr set = node->selectSingleNode(L"dicom:set");
    if (!set) throw _com_error(E_POINTER);
    return set;
}

IXMLDOMNodePtr Element(IXMLDOMNode* set, const wchar_t* tag) {
    return set->selectSingleNode(CString(L"dicom:el[@tag='") + tag + L"']");
}

// The numbers of the element of the tag; none when there is no such element.
CNumbers NumbersOf(IXMLDOMNode* set, const wchar_t* tag) {
    const IXMLDOMNodePtr element = Element(set, tag);
    return element ? ReadNumbers(element->get_text()) : CNumbers();
}

CGUID UIDOf(IXMLDOMNode* set, const wchar_t* tag) {
    const IXMLDOMNodePtr element = Element(set, tag);
    return element ? CGUID(element->get_text()) : CGUID();
}

// The five geometric values of a slice.
struct CGeometry {
    CNumbers position, orientation, rows, columns, spacing;
};

constexpr const wchar_t* kPosition = L"00200032";
constexpr const wchar_t* kOrientation = L"00200037";
constexpr const wchar_t* kRows = L"00280010";
constexpr const wchar_t* kColumns = L"00280011";
constexpr const wchar_t* kPixelSpacing = L"00280030";

// A value that all slices share, else the slice's own.
CNumbers Pick(const CNumbers& shared, IXMLDOMNode* set, const wchar_t* tag) {
    return shared.empty() ? NumbersOf(set, tag) : shared;
}

// Rounded half up; false for a count that no int holds.
bool ToCount(double value, int* count) {
    const double rounded = std::floor(value + 0.5);
    if (!(rounded >= INT_MIN && rounded <= INT_MAX)) return false;
    *count = static_cast<int>(rounded);
    return true;
}

// A direction of non-zero length, scaled to unit length.
bool ToUnit(const CNumbers& v, std::size_t first, CVector* direction) {
    *direction = CVector(v[first], v[first + 1], v[first + 2]);
    if (direction->GetSquaredLength() < 0.000001) return false;
    direction->Normalize();
    return true;
}

bool MakePlane(const CGeometry& g, CDSlicePlane* plane) {
    if (g.position.size() != 3 || g.orientation.size() != 6 || g.spacing.size() != 2 || g.rows.size() != 1 ||
        g.columns.size() != 1)
        return false;
    if (!ToCount(g.rows[0], &plane->m_rows) || !ToCount(g.columns[0], &plane->m_columns)) return false;
    if (!ToUnit(g.orientation, 0, &plane->m_rowDirection) || !ToUnit(g.orientation, 3, &plane->m_columnDirection))
        return false;
    plane->m_position = CVector(g.position[0], g.position[1], g.position[2]);
    plane->m_rowSpacing = g.spacing[0];
    plane->m_columnSpacing = g.spacing[1];
    return plane->Complete();
}

} // namespace

CDImageStack::CDImageStack(IXMLDOMElement* element, IXMLDOMNodeList* nodes, const CString& description,
                           bool checkFrameOfReference)
    : m_description(description), m_checkFrameOfReference(checkFrameOfReference) {
    if (!element || !nodes) throw _com_error(E_POINTER);
    NDcm::BindDicomXmlPrefixes(element);
    const IXMLDOMNodePtr shared = SetOf(element);
    m_seriesUID = UIDOf(shared, L"0020000E");
    m_frameOfReferenceUID = UIDOf(shared, L"00200052");
    const CGeometry common{NumbersOf(shared, kPosition), NumbersOf(shared, kOrientation), NumbersOf(shared, kRows),
                           NumbersOf(shared, kColumns), NumbersOf(shared, kPixelSpacing)};

    CLocations locations;
    const long count = nodes->get_length();
    for (long i = 0; i < count; ++i) {
        const IXMLDOMNodePtr set = SetOf(nodes->get_item(i));
        auto plane = std::make_unique<CDSlicePlane>();
        plane->m_instanceUID = UIDOf(set, L"00080018");
        const CGeometry g{Pick(common.position, set, kPosition), Pick(common.orientation, set, kOrientation),
                          Pick(common.rows, set, kRows), Pick(common.columns, set, kColumns),
                          Pick(common.spacing, set, kPixelSpacing)};
        if (!MakePlane(g, plane.get())) continue;
        double location = 0;
        if (locations.m_available) {
            const CNumbers read = NumbersOf(set, L"00201041");
            locations.m_available = read.size() == 1;
            if (locations.m_available) location = read[0];
        }
        locations.Add(location, m_slices.GetSize());
        m_slices.Add(std::move(plane));
    }
    locations.Finish(this);
}
