/*
 * Rebuilds annotations from an image's annotation sequence, one item at a time, for a single
 * frame. One geometry is derived from the image first and shared by the items; it projects their
 * patient points onto the pixel grid. Each item then passes through keyword, colour, line style,
 * text and points, and its mapped points are rearranged into the layout its kind expects. An item
 * that fails on the way yields null and is left out, while the loop goes on with the next.
 */
#include "inkmarks/legacyannots.h"

#include "basecraft/eventlog.h"
#include "basecraft/vecmath.h"
#include "inkmarks/annotimpl.h"
#include "modelcore/dcmsizeparser.h"
#include "modelcore/image.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"

#include <cmath>
#include <vector>

namespace {

// Groups 0x3103 and 0x3105 are odd and therefore private in DICOM; the even groups below are
// standard image attributes. tagPoint and tagPointText are read from the items inside tagPoints,
// not from the annotation item itself.
const NDcm::CTag tagKeyword{0x3103, 0x1010};
const NDcm::CTag tagFrameNumber{0x3103, 0x10E0};
const NDcm::CTag tagColor{0x3103, 0x1030};
const NDcm::CTag tagLineStyle{0x3103, 0x1050};
const NDcm::CTag tagPoints{0x3103, 0x1060};
const NDcm::CTag tagPoint{0x3105, 0x1010};
const NDcm::CTag tagPointText{0x3105, 0x1020};
const NDcm::CTag tagPixelSpacing{0x0028, 0x0030};
const NDcm::CTag tagImagerPixelSpacing{0x0018, 0x1164};
const NDcm::CTag tagRows{0x0028, 0x0010};
const NDcm::CTag tagColumns{0x0028, 0x0011};
const NDcm::CTag tagCassetteOrientation{0x0018, 0x1402};
const NDcm::CTag tagCassetteSize{0x0018, 0x1403};

// A fractional pixel position, x along the columns and y down the rows; nothing in this conversion
// rounds it.
struct CPointImg {
    double x, y;
};

// Where the image lies in the patient: points in millimetres map to pixels.
class CImageGeometry {
public:
    explicit CImageGeometry(const CDImage& image) {
        // The first source that succeeds wins, and the cassette is tried only when both spacing
        // attributes fail. If that fails too, the spacing stays 1, so one millimetre maps to one
        // pixel.
        if (!Spacing(image, tagPixelSpacing) && !Spacing(image, tagImagerPixelSpacing)) CassetteSpacing(image);
        if (!image.GetImageOrientation(&m_row, &m_column)) {
            m_row = CVector(1, 0, 0);
            m_column = CVector(0, 1, 0);
        }
        if (!image.GetPosition(&m_position)) m_position = CVector(0, 0, 0);
    }

    CPointImg Map(double x, double y, double z) const {
        // The offset from the image position is projected onto the row and column directions, so
        // any distance from the image plane drops out. With position (10, 20, 0), the default
        // directions, m_sx 0.5 and m_sy 0.25, the point (15, 22, 0) maps to (10, 8).
        const double d[3] = {x - m_position[0], y - m_position[1], z - m_position[2]};
        auto dot = [&](const CVector& v) { return d[0] * v[0] + d[1] * v[1] + d[2] * v[2]; };
        return {dot(m_row) / m_sx, dot(m_column) / m_sy};
    }

private:
    // Two values, neither (nearly) zero: rows first, then columns.
    bool Spacing(const CDImage& image, NDcm::CTag tag) {
        RG<double> values;
        if (!image.GetValue(tag, &values) || values.GetSize() != 2) return false;
        // Map divides by these values. Both are checked before either member is set, so a rejected
        // attribute leaves the spacing untouched for the next source.
        if (std::fabs(values[0]) < 1e-6 || std::fabs(values[1]) < 1e-6) return false;
        m_sy = values[0];
        m_sx = values[1];
        return true;
    }

    // A cassette of known size spans the whole image.
    void CassetteSpacing(const CDImage& image) {
        int rows = 0, columns = 0;
        if (!image.GetValue(tagRows, &rows) || !image.GetValue(tagColumns, &columns) || rows == 0 || columns == 0)
            return;
        const CGUID sopClass = image.GetClassUID();
        // The cassette attributes are used only if the image's SOP class defines both of them at
        // instance level.
        if (!NDcmValidator::HasTag(sopClass, tagCassetteOrientation, NDcmValidator::levelInstance) ||
            !NDcmValidator::HasTag(sopClass, tagCassetteSize, NDcmValidator::levelInstance))
            return;
        const CString orientation = image.GetString(tagCassetteOrientation);
        const CString size = image.GetString(tagCassetteSize);
        if (orientation.IsEmpty() || size.IsEmpty()) return;
        CDcmSizeParser parser;
        if (!parser.Parse(size, orientation)) {
            NGEventLog::LogIf(NGEventLog::Error, 11615, [&] {
                return NGEventLog::CMessage(L"Unparsable cassette (size = '%1', orientation = '%2')") << size
                                                                                                       << orientation;
            });
            return;
        }
        // In portrait the width spans the columns; otherwise the two sides swap. A portrait
        // cassette 180 wide and 240 high with 1800 columns and 2400 rows gives 0.1 both ways.
        const double sx = (parser.m_portrait ? parser.m_width : parser.m_height) / columns;
        const double sy = (parser.m_portrait ? parser.m_height : parser.m_width) / rows;
        if (sx == 0 || sy == 0) return;
        m_sx = sx;
        m_sy = sy;
    }

    double m_sx = 1, m_sy = 1;
    CVector m_row, m_column, m_position;
};

// Compared on the keyword's length without regard to case, longest first,
// as older versions wrote the style names in varying case and length.
// Without a style the line is solid, as older versions drew it.
int LineStyle(const CString& text) {
    if (text.IsEmpty()) return 0;
    static const struct {
        const wchar_t* name;
        int style;
    } styles[] = {{L"DASH DOT DOT", 4}, {L"DASH DOT", 3}, {L"DOT", 2}, {L"DASH", 1}, {L"SOLID", 0}};
    // Only the leading characters are compared, so "Dotted" matches DOT and gives 2. "Dash Dot" is
    // too short for the first entry and gives 3; were DASH tested earlier, it would give 1.
    for (const auto& s : styles) {
        const int length = static_cast<int>(std::wcslen(s.name));
        if (text.GetLength() >= length && text.Left(length).CompareNoCase(s.name) == 0) return s.style;
    }
    NGEventLog::LogIf(NGEventLog::Warning, 11546,
                      [&] { return NGEventLog::CMessage(L"CProperties: unknown line style: %1") << text; });
    return 0;
}

// The image positions of the points as the kind holds them; empty when the
// count does not fit the kind.
std::vector<CPointImg> Positions(NVAnnot::EType type, const std::vector<CPointImg>& points) {
    const std::size_t n = points.size();
    switch (type) {
    case NVAnnot::TYPE_COBB:
        // Stored as the two lines' ends in drawing order; held as two lines.
        if (n != 4) return {};
        // The last two points swap: stored A, B, C, D becomes A, B, D, C, so that the second line
        // runs from its inner to its outer end.
        return {points[0], points[1], points[3], points[2]};
    case NVAnnot::TYPE_RECTANGLE: {
        if (n != 2) return {};
        const CPointImg a = points[0], b = points[1];
        // Two opposite corners become a closed outline whose first point is repeated: (1, 2) and
        // (4, 6) give (1, 2), (1, 6), (4, 6), (4, 2), (1, 2).
        return {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}, {a.x, a.y}};
    }
    case NVAnnot::TYPE_ELLIPSE_REGION: {
        if (n != 2) return {};
        const CPointImg a = points[0], b = points[1];
        const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
        // The midpoints of the bounding box's sides: corners (0, 0) and (10, 6) give (0, 3), (5,
        // 0), (10, 3), (5, 6).
        return {{a.x, cy}, {cx, a.y}, {b.x, cy}, {cx, b.y}};
    }
    default: return points;
    }
}

// One item of the sequence; null when it gives no annotation.
ref_ptr<CVAnnot> Convert(const NDcm::CSet& item, const CImageGeometry& geometry) {
    const CString keyword = item.GetString(tagKeyword);
    if (keyword.IsEmpty()) {
        NGEventLog::LogIf(NGEventLog::Error, 11532, L"empty annot tag found");
        return nullptr;
    }
    const auto [type, role] = NVAnnot::TypeFromString(keyword);
    ref_ptr<CVAnnot> made = CVAnnot::CreateInstance(type, role);
    // The cast yields null both when no instance was made and when it is of another class. annot
    // only borrows the object; made holds the reference until the return.
    auto* annot = dynamic_cast<CAnnotImpl*>(made.get());
    if (!annot) {
        NGEventLog::LogIf(NGEventLog::Warning, 13334,
                          [&] { return NGEventLog::CMessage(L"cannot create legacy annotation %1") << keyword; });
        return nullptr;
    }
    RG<unsigned int> colour;
    // Red goes into the lowest byte, as COLORREF wants: 255, 128, 0 becomes 0x0080FF. Without
    // exactly three values the annotation keeps the colour it was created with.
    if (item.GetValue(tagColor, &colour) && colour.GetSize() == 3)
        annot->SetColor(static_cast<COLORREF>(colour[0] + 256u * colour[1] + 65536u * colour[2]), true);
    annot->SetLineStyle(LineStyle(item.GetString(tagLineStyle)));

    const NDcm::CSequence* points = item.GetSequence(tagPoints);
    if (!points) return nullptr;
    // Only the first point's text is used, and only for markers and texts.
    if ((type == NVAnnot::TYPE_MARKER || type == NVAnnot::TYPE_TEXT) && points->GetSize() > 0)
        annot->SetText(points->GetAt(0).GetString(tagPointText));
    std::vector<CPointImg> mapped;
    for (int i = 0; i < points->GetSize(); ++i) {
        RG<double> xyz;
        // One unreadable point discards the whole annotation, because Positions relies on the
        // count and order of the points.
        if (!points->GetAt(i).GetValue(tagPoint, &xyz) || xyz.GetSize() != 3) return nullptr;
        mapped.push_back(geometry.Map(xyz[0], xyz[1], xyz[2]));
    }
    const std::vector<CPointImg> positions = Positions(type, mapped);
    // Also catches an item whose point sequence is empty, which the default case of Positions
    // passes through unchanged.
    if (positions.empty()) return nullptr;
    RG<double> coordinates;
    for (const CPointImg& p : positions) {
        coordinates.Add(p.x);
        coordinates.Add(p.y);
    }
    if (!annot->SetImagePositions(coordinates)) return nullptr;
    annot->SetJustify(NVAnnot::JUSTIFY_LEFT);
    return made;
}

} // namespace

namespace NAnnot {

void CreateLegacyAnnots(CDImage* image, int frame, RGR<CVAnnot>* annots) {
    const NDcm::CSequence* sequence = image ? image->GetAnnotSequence() : nullptr;
    if (!sequence) return;
    const CImageGeometry geometry(*image);
    for (int i = 0; i < sequence->GetSize(); ++i) {
        const NDcm::CSet& item = sequence->GetAt(i);
        int itemFrame = 0;
        // An item without a readable frame number belongs to frame 0.
        if (!item.GetValue(tagFrameNumber, &itemFrame)) itemFrame = 0;
        if (itemFrame != frame) continue;
        if (ref_ptr<CVAnnot> annot = Convert(item, geometry)) annots->Add(annot.get());
    }
}

} // namespace NAnnot
