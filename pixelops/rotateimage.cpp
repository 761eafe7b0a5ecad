// CRotateImage: the pixel walk of turns and mirror, and the geometry that
// follows it.
#include "pixelops/rotateimage.h"

#include "basecraft/rg.h"
#include "basecraft/vecmath.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelops/samples.h"
#include "pixelvane/patorient.h"
#include "tagstream/tag.h"

#include <cstring>
#include <utility>

namespace S = NPixelOpsSamples;

namespace {

// Both spacing attributes hold two values, the distance between rows first and between columns
// second, which is why a quarter turn swaps them.
constexpr NDcm::CTag tagRotatedImagerPixelSpacing{0x0018, 0x1164};
constexpr NDcm::CTag tagCassetteOrientation{0x0018, 0x1402};
constexpr NDcm::CTag tagPatientOrientation{0x0020, 0x0020};
constexpr NDcm::CTag tagImagePosition{0x0020, 0x0032};
constexpr NDcm::CTag tagImageOrientation{0x0020, 0x0037};
constexpr NDcm::CTag tagRotatedPixelSpacing{0x0028, 0x0030};
constexpr NDcm::CTag kTransformPrivateTags[] = {{0x3101, 0x1110}, {0x3101, 0x1020}};

// Patient Orientation of the source as the turned image shows it at its
// right and bottom edges; false when the source's cannot be told.
bool TurnPatientOrientation(const CDImage* source, int turns, bool mirror, RG<CString>* out) {
    CPatientOrientation orientation;
    if (!orientation.Init(source)) return false;
    const CVOrient orient(turns, mirror);
    // Patient Orientation names the direction of the rows first, read at the right edge, then that
    // of the columns, read at the bottom edge.
    const CString row = orientation.GetPatOrient(NVAnnotViewport::EDGE_RIGHT, orient);
    const CString column = orientation.GetPatOrient(NVAnnotViewport::EDGE_BOTTOM, orient);
    // A pair with one empty or unknown code is refused as a whole, so that no half-known
    // orientation is written.
    if (row.IsEmpty() || column.IsEmpty() || row.Find(L'?') >= 0 || column.Find(L'?') >= 0) return false;
    *out = RG<CString>{row, column};
    return true;
}

} // namespace

// C++ remainders keep the sign of the dividend, so 4 is added before the second remainder: -1 turn
// becomes 3, and 5 becomes 1. The base is told to use decoded rather than normalised pixels.
CRotateImage::CRotateImage(int turns, bool mirror, const CDImage* source)
    : CProcessImage(false), m_turns(((turns % 4) + 4) % 4), m_mirror(mirror), m_source(source) {}

bool CRotateImage::PreCreatePixelData(CDMetaPixelData* dstMeta) {
    // Kept before the swap, because PostProcess starts from the old size and an in-place source
    // has lost it by then.
    m_sourceSize = dstMeta->m_size;
    if (m_turns & 1) std::swap(dstMeta->m_size.cx, dstMeta->m_size.cy);
    return true;
}

bool CRotateImage::ProcessFrame(const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
                                const void* src) {
    const int bytes = S::PixelBytes(srcMeta, true);
    if (bytes == 0) return RefuseFormat(srcMeta);
    const long long columns = srcMeta.m_size.cx, rows = srcMeta.m_size.cy;
    // Element steps in the destination for one source column and one row,
    // turned a quarter per turn.
    long long sx = m_mirror ? -1 : 1, sy = dstMeta.m_size.cx;
    // Each turn is a quarter clockwise. For a 3 x 2 source and one turn the destination is 2 wide:
    // the steps 1 and 2 become 2 and -1, so a source column moves one row down and a source row
    // one pixel left. The mirror, although set in the first step, acts left to right on the turned
    // picture.
    for (int t = 0; t < m_turns; ++t) {
        const long long turned = -sx;
        sx = sy;
        sy = turned;
    }
    // Negative steps would run below index 0, so the first source pixel starts that much further
    // on. In the 3 x 2 example start is 1, the top right corner; for a half turn the steps are -1
    // and -3 and start is 2 + 3 = 5.
    long long start = 0;
    if (sx < 0) start += -sx * (columns - 1);
    if (sy < 0) start += -sy * (rows - 1);
    const int planes = srcMeta.m_bPerPlane ? 3 : 1;
    // Holds for source and destination alike, since swapping the sides keeps the number of pixels.
    const std::size_t planeBytes = static_cast<std::size_t>(columns * rows) * bytes;
    for (int p = 0; p < planes; ++p) {
        const BYTE* from = static_cast<const BYTE*>(src) + p * planeBytes;
        BYTE* to = static_cast<BYTE*>(dst) + p * planeBytes;
        // The source is read strictly in order and only the target position is computed.
        for (long long r = 0; r < rows; ++r)
            for (long long c = 0; c < columns; ++c, from += bytes)
                std::memcpy(to + static_cast<std::size_t>(start + c * sx + r * sy) * bytes, from,
                            static_cast<std::size_t>(bytes));
    }
    return true;
}

// Follows the same turns and mirror as the pixels, in the same order, to derive position,
// directions and spacings from the source's attributes, then writes them to dst.
bool CRotateImage::PostProcess(CDImage* dst, const CDImage* src) {
    // A source given to the constructor takes precedence over the one passed in; with a raw buffer
    // it is the only one.
    const CDImage* source = m_source ? m_source : src;
    if (!dst || !source) return true;
    long long width = m_sourceSize.cx, height = m_sourceSize.cy;
    RG<double> spacing;
    const bool spacingValid = source->GetValue(tagRotatedPixelSpacing, &spacing) && spacing.GetSize() == 2;
    double rowSpacing = spacingValid ? spacing[0] : 0, columnSpacing = spacingValid ? spacing[1] : 0;
    CVector position, row, column, normal;
    // Position and directions can be moved only when the spacing is known too, since the shift to
    // a new first pixel is a distance.
    const bool geometry = spacingValid && source->GetPosition(&position) && source->GetImageOrientation(&row, &column);
    if (geometry) {
        // Turning within the image plane leaves the normal unchanged, so it is computed once for
        // all turns.
        normal = Outer(row, column);
        normal.Normalize();
    }
    for (int t = 0; t < m_turns; ++t) {
        if (geometry) {
            // The bottom-left pixel comes first; rows then run up the old
            // columns and columns along the old rows.
            position += column * (rowSpacing * static_cast<double>(height - 1));
            // With row (1,0,0), column (0,1,0) and normal (0,0,1), the cross products give row
            // (0,-1,0) and column (1,0,0). The position has to move first, as it needs the old
            // column direction: 512 rows at 0.5 shift it by 255.5.
            const CVector newRow = Outer(row, normal);
            column = Outer(column, normal);
            row = newRow;
        }
        // Sides and spacings swap after each turn, so that the next one measures its shift on the
        // picture already turned; the spacings need this even without geometry.
        std::swap(width, height);
        std::swap(rowSpacing, columnSpacing);
    }
    if (m_mirror && geometry) {
        // The last pixel of each row becomes the first, so the position moves along the row before
        // its direction is reversed.
        position += row * (columnSpacing * static_cast<double>(width - 1));
        row *= -1;
    }
    RG<CString> patientOrientation;
    // The codes are only a fallback for images without full geometry. They must be worked out
    // before the removals below, because source and dst may be the same image.
    const bool turnedCodes = !geometry && TurnPatientOrientation(source, m_turns, m_mirror, &patientOrientation);
    // All four go first, so that an attribute which cannot be derived anew is absent rather than
    // left describing the old layout.
    dst->RemoveValue(tagPatientOrientation);
    dst->RemoveValue(tagImageOrientation);
    dst->RemoveValue(tagImagePosition);
    dst->RemoveValue(tagRotatedPixelSpacing);
    if (geometry) {
        dst->InsertValue(tagImageOrientation, RG<double>{row[0], row[1], row[2], column[0], column[1], column[2]});
        dst->InsertValue(tagImagePosition, RG<double>{position[0], position[1], position[2]});
    } else if (turnedCodes) {
        dst->InsertValue(tagPatientOrientation, patientOrientation);
    }
    if (spacingValid) dst->InsertValue(tagRotatedPixelSpacing, RG<double>{rowSpacing, columnSpacing});
    // A half turn or a mirror keeps rows as rows, so these attributes change only for an odd
    // number of turns.
    if (m_turns & 1) {
        RG<double> imager;
        if (source->GetValue(tagRotatedImagerPixelSpacing, &imager) && imager.GetSize() == 2)
            dst->InsertValue(tagRotatedImagerPixelSpacing, RG<double>{imager[1], imager[0]});
        CString cassette = source->GetString(tagCassetteOrientation);
        if (cassette == L"LANDSCAPE")
            cassette = L"PORTRAIT";
        else if (cassette == L"PORTRAIT")
            cassette = L"LANDSCAPE";
        // A value other than the two names is passed on unchanged, and an empty one is not
        // written.
        if (!cassette.IsEmpty()) dst->InsertValue(tagCassetteOrientation, cassette);
    }
    for (NDcm::CTag tag : kTransformPrivateTags) dst->RemoveValue(tag);
    CSize aspect;
    if ((m_turns & 1) && source->GetPixelAspectRatio(&aspect)) dst->SetPixelAspectRatio(CSize(aspect.cy, aspect.cx));
    dst->ResetImageTransform();
    return true;
}
