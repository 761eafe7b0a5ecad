/*
 * Turns the vertices of a region annotation into bounding rectangles, pixel runs and masks, and
 * uses these for hit testing, statistics, shutters and inverse windows. Drawing and masks share
 * one path, from GetShapePoints through GetShapeSpans, so they agree on which pixels belong to the
 * shape. A shutter may combine several shapes: the main annotation holds the others as further
 * shapes and passes its image context and shutter value on to them. Writing and reading convert
 * between zero-based image coordinates and the one-based shutter edges of DICOM.
 */
#include "inkmarks/annotroi.h"
#include "inkmarks/roundhalfup.h"

#include "basecraft/eventlog.h"
#include "inkmarks/annottags.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/statistics.h"
#include "pixelvane/surface.h"
#include "platform/ui/dc.h"
#include "widgetry/digo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace NAnnot {

// Sets the bytes covered by the spans to 255 in an 8-bit mask whose top left pixel stands for
// origin. An empty size or a failed allocation gives null, so callers have to expect that.
std::unique_ptr<CBitmap> CreateMask(CSize size, const std::vector<NUi::CSpan>& spans, CPoint origin) {
    if (size.cx <= 0 || size.cy <= 0) return nullptr;
    auto mask = std::make_unique<CBitmap>();
    try {
        if (!mask->CreateBitmap(size.cx, size.cy, 1, 8, nullptr)) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    NUi::CPixels* pixels = mask->GetPixels();
    for (const NUi::CSpan& span : spans) {
        const int y = span.y - origin.y;
        if (y < 0 || y >= size.cy) continue;
        // Spans end before their right edge. In a mask 10 wide with origin 0, a span from -3 to 4
        // sets columns 0 to 3, and one from 12 to 15 gives from 12 and to 10 and is dropped.
        const int from = std::max(0, span.left - origin.x), to = std::min<int>(size.cx, span.right - origin.x);
        if (from < to) std::fill(pixels->Row(y) + from, pixels->Row(y) + to, BYTE{255});
    }
    return mask;
}

} // namespace NAnnot

namespace {

} // namespace

CAnnotROIBase::CAnnotROIBase(const NVAnnot::INFO& info, NVAnnot::EROIType role)
    : CAnnotImpl(info, role,
                 CMenuMask::FromBits(role == NVAnnot::ROI_WINDOW ? NVAnnot::kMenuRegionWindow : NVAnnot::kMenuRegion)) {}

// Further shapes are copied one by one instead of shared, since SetShutterValue and
// SetImageContext change them in place and would otherwise reach through a copy into the original.
CAnnotROIBase::CAnnotROIBase(const CAnnotROIBase& other)
    : CAnnotImpl(other), m_shutterValue(other.m_shutterValue), m_shutterPValue(other.m_shutterPValue),
      m_shapeToRead(other.m_shapeToRead) {
    for (const ref_ptr<CAnnotROIBase>& shape : other.m_furtherShapes) {
        ref_ptr<CVAnnot> copy = shape->CreateCopy();
        if (auto* region = dynamic_cast<CAnnotROIBase*>(copy.get())) m_furtherShapes.emplace_back(region);
    }
}

// Keeps the grey used for drawing and the presentation value used for storing in step, here and in
// the further shapes.
void CAnnotROIBase::SetShutterValue(BYTE value) {
    m_shutterValue = value;
    m_shutterPValue = NAnnot::ShutterPValueFromGrey(value);
    for (const ref_ptr<CAnnotROIBase>& shape : m_furtherShapes) shape->SetShutterValue(value);
}

void CAnnotROIBase::AddFurtherShape(ref_ptr<CAnnotROIBase> shape) {
    // Holding itself as a further shape would make SetShutterValue, Equals and SetImageContext
    // work on the same object without end or twice over.
    if (!shape || shape.get() == this) return;
    shape->StoreImageContext(GetImageContext());
    m_furtherShapes.push_back(std::move(shape));
}

// Further shapes are compared pairwise by position, so the same shapes in another order count as
// different.
bool CAnnotROIBase::Equals(const CVAnnot* other) const {
    const auto* region = dynamic_cast<const CAnnotROIBase*>(other);
    if (!region || !CAnnotImpl::Equals(other) || region->m_furtherShapes.size() != m_furtherShapes.size()) return false;
    for (std::size_t i = 0; i < m_furtherShapes.size(); ++i)
        if (!m_furtherShapes[i]->Equals(region->m_furtherShapes[i].get())) return false;
    return true;
}

void CAnnotROIBase::SetImageContext(CVImageContext* context) {
    // Not annotations of the context themselves: they only learn where they are drawn.
    for (const ref_ptr<CAnnotROIBase>& shape : m_furtherShapes) shape->StoreImageContext(context);
    CAnnotImpl::SetImageContext(context);
}

bool CAnnotROIBase::IsEqual(double a, double b) { return std::fabs(a - b) < 1e-10; }

// Gives the smallest and largest vertex coordinates, unrounded; without vertices both corners are
// (0, 0).
void CAnnotROIBase::GetRectImg(NVTransform::CPointImg* min, NVTransform::CPointImg* max) const {
    *min = *max = GetVertexCount() ? GetImagePosition(0) : NVTransform::CPointImg{0, 0};
    for (int i = 1; i < GetVertexCount(); ++i) {
        const NVTransform::CPointImg p = GetImagePosition(i);
        min->x = std::min(min->x, p.x);
        min->y = std::min(min->y, p.y);
        max->x = std::max(max->x, p.x);
        max->y = std::max(max->y, p.y);
    }
}

CRect CAnnotROIBase::GetRectImgROI() const {
    NVTransform::CPointImg min, max;
    GetRectImg(&min, &max);
    // Rounding comes after the minimum and maximum are found. A region from x 2.6 to 7.4 gives
    // left 3 and right 7, and as CRect leaves out its right edge, that covers columns 3 to 6.
    return CRect(NAnnot::RoundHalfUp(min.x), NAnnot::RoundHalfUp(min.y), NAnnot::RoundHalfUp(max.x), NAnnot::RoundHalfUp(max.y));
}

// The const view selects the other overload; a plain call here would call this one again without
// end.
CRect CAnnotROIBase::GetRectImgROI() { return std::as_const(*this).GetRectImgROI(); }

CRect CAnnotROIBase::GetRectScreen() const {
    if (!GetVertexCount()) return CRect();
    const CPoint first = GetScreenPosition(0, false);
    CRect r(first.x, first.y, first.x, first.y);
    for (int i = 1; i < GetVertexCount(); ++i) {
        const CPoint p = GetScreenPosition(i, false);
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

std::vector<POINT> CAnnotROIBase::GetShapePoints(bool image) const {
    std::vector<POINT> points;
    for (int i = 0; i < GetVertexCount(); ++i) {
        if (image) {
            const NVTransform::CPointImg p = GetImagePosition(i);
            points.push_back({NAnnot::RoundHalfUp(p.x), NAnnot::RoundHalfUp(p.y)});
        } else {
            const CPoint p = GetScreenPosition(i, false);
            points.push_back({p.x, p.y});
        }
    }
    return points;
}

// Yields the horizontal runs inside the closed polygon. The points are shifted by origin first, so
// clip is given in the shifted coordinates. ALTERNATE fills by the even-odd rule: where an outline
// crosses itself, areas enclosed twice stay out.
std::vector<NUi::CSpan> CAnnotROIBase::GetShapeSpans(bool image, CPoint origin, const CRect& clip) const {
    std::vector<POINT> points = GetShapePoints(image);
    if (points.size() < 3) return {};
    for (POINT& p : points) p.x -= origin.x, p.y -= origin.y;
    const int count = static_cast<int>(points.size());
    return NUi::PolygonSpans(points.data(), &count, 1, ALTERNATE, clip);
}

void CAnnotROIBase::FillShape(CDC* dc, bool image, CPoint origin) const {
    if (!dc) return;
    // The runs themselves, so that what is drawn is what masks count.
    const COLORREF white = RGB(255, 255, 255);
    const CRect everywhere(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    for (const NUi::CSpan& span : GetShapeSpans(image, origin, everywhere))
        dc->FillSolidRect(span.left, span.y, span.right - span.left, 1, white);
}

std::unique_ptr<CBitmap> CAnnotROIBase::CreateShapeMask(bool image, const CRect& where) const {
    // The spans are already relative to the corner of the rectangle, so the mask's own origin is
    // (0, 0); passing the corner again would shift the shape twice. With a corner at (100, 50),
    // pixel (103, 52) lands in column 3, row 2.
    std::unique_ptr<CBitmap> mask =
        NAnnot::CreateMask(where.Size(), GetShapeSpans(image, where.TopLeft(), CRect(CPoint(0, 0), where.Size())),
                           CPoint(0, 0));
    if (!mask) NGEventLog::LogIf(NGEventLog::Error, 12824, L"failed to create DIB for annotation mask");
    return mask;
}

UINT CAnnotROIBase::GetDistanceSquare(CPoint point) const {
    const UINT d = CAnnotImpl::GetDistanceSquare(point);
    // A hit close enough to grab keeps its true distance. Beyond that, any point in the bounding
    // rectangle reports a fixed 65, whatever the shape inside it.
    if (d < NAnnot::kGrabDistanceSquare) return d;
    const NVTransform::CPointImg q = ToImage(point);
    const bool inside = GetRectImgROI().PtInRect(CPoint(NAnnot::RoundHalfUp(q.x), NAnnot::RoundHalfUp(q.y)));
    // A shutter also needs a squared distance below 256, that is, nearer than 16, so a point deep
    // inside a large shutter is no hit.
    if (GetROIType() == NVAnnot::ROI_SHUTTER) return inside && d < 256 ? 65 : 0xFFFFFFFF;
    return inside ? 65 : 0xFFFFFFFF;
}

// Applies this one shape to the surface: an inverse window inverts the pixels inside, other roles
// paint the outside in the shutter grey. A rectangle needs no mask; other shapes are masked within
// the part that is on the surface.
void CAnnotROIBase::ApplyOwnShutter() {
    CVSurface* surface = GetSurface();
    if (!surface) return;
    const CRect rect = GetRectScreen();
    const CRect full(CPoint(0, 0), surface->GetSizeDIB());
    const COLORREF grey = RGB(m_shutterValue, m_shutterValue, m_shutterValue);
    const bool invert = GetROIType() == NVAnnot::ROI_INV_WINDOW;
    if (GetType() == NVAnnot::TYPE_RECTANGLE) {
        if (invert)
            surface->InvertPixels(rect, nullptr);
        else
            surface->FillSolidEdge(full, rect, grey);
        return;
    }
    // The mask covers only what the surface shows of the shape, which may
    // reach far beyond it (a stored circle of a huge radius).
    CRect shown;
    if (!shown.IntersectRect(rect, full)) {
        // A shape wholly off the surface leaves nothing to invert, but a shutter there still has
        // its outside to paint.
        if (!invert) surface->FillSolidEdge(full, rect, grey);
        return;
    }
    std::unique_ptr<CBitmap> mask = CreateShapeMask(false, shown);
    if (invert) {
        surface->InvertPixels(shown, mask.get());
    } else {
        // Two steps cover the outside: first everything around the visible bounding rectangle,
        // then, by mask, the corners between that rectangle and the shape.
        surface->FillSolidEdge(full, shown, grey);
        surface->ApplyMask(shown, grey, mask.get());
    }
}

// Shapes are applied one after another to the same surface, so a pixel stays visible just where
// all of them overlap.
void CAnnotROIBase::ApplyShutter() {
    ApplyOwnShutter();
    // What any shape leaves outside stays hidden.
    if (GetROIType() != NVAnnot::ROI_INV_WINDOW)
        for (const ref_ptr<CAnnotROIBase>& shape : m_furtherShapes) shape->ApplyOwnShutter();
}

// On failure the outputs are 1, 1 and false, so a caller can multiply by them without a check. The
// spacing goes through locals to keep a zero or negative value out of the results.
bool CAnnotROIBase::GetSpacing(double* sx, double* sy, bool* imager) const {
    *sx = *sy = 1;
    *imager = false;
    CVImageContext* context = GetImageContext();
    double x = 0, y = 0;
    // The context may have set the flag before the spacing proved unusable, so it is cleared
    // again.
    if (!context || !context->GetPixelSpacing(&x, &y, imager) || x <= 0 || y <= 0) {
        *imager = false;
        return false;
    }
    *sx = x;
    *sy = y;
    return true;
}

bool CAnnotROIBase::ComputeMaskedStatistics(CVStatistics* statistics) const {
    CVSurface* surface = GetSurface();
    if (!statistics || !surface) return false;
    // Only the part over the image counts (the region may reach far beyond it).
    const CDImage* image = GetImageContext() ? GetImageContext()->GetImage() : nullptr;
    CRect shown;
    // Clipping also bounds the mask: a region from -50 to 30 on an image 512 wide needs columns 0
    // to 29. A region that misses the image has no statistics, and the result is false.
    if (!image || !shown.IntersectRect(GetRectImgROI(), CRect(CPoint(0, 0), image->GetSize()))) return false;
    std::unique_ptr<CBitmap> mask = CreateShapeMask(true, shown);
    if (!mask) return false;
    return statistics->ComputeArea(surface, shown, reinterpret_cast<const BYTE*>(mask->GetPixels()->Data()));
}

bool CAnnotROIBase::ComputeStatistics(CVStatistics* statistics) const { return ComputeMaskedStatistics(statistics); }

void CAnnotROIBase::WriteShutterTo(CDDicomIOD* iod) const {
    if (!iod) return;
    iod->InsertValue(NAnnot::tagAnnotType, NVAnnot::TypeToString(GetType(), GetROIType()));
    const COLORREF colour = GetColor();
    iod->InsertValue(NAnnot::tagAnnotColor, RG<int>{static_cast<int>(GetRValue(colour)), static_cast<int>(GetGValue(colour)),
                                                    static_cast<int>(GetBValue(colour))});
    iod->InsertValue(NAnnot::tagAnnotLineStyle, NVAnnot::LineStyleToString(GetLineStyle()));
    // The own shape goes first, because the list of shape names is read back below and extended
    // from there.
    WriteShapeTo(iod);
    if (m_furtherShapes.empty()) return;
    RG<CString> shapes;
    iod->GetValue(NAnnot::tagShutterShape, &shapes);
    for (const ref_ptr<CAnnotROIBase>& shape : m_furtherShapes) {
        // A shape the list holds already would overwrite that one's attributes.
        const CString name = shape->GetShutterShapeName();
        // Each kind of shape has one set of attributes, so a second rectangle would replace the
        // edges of the first; it is skipped, as is a shape without a name.
        if (name.IsEmpty() || std::find(shapes.begin(), shapes.end(), name) != shapes.end()) continue;
        shape->WriteShapeTo(iod);
        shapes.Add(name);
    }
    // Must follow the loop: writing a shape can set this list to its own name alone, as
    // WriteRectShutterTo does, and can store its own presentation value. These two lines restore
    // the full list and the main value.
    iod->InsertValue(NAnnot::tagShutterShape, shapes);
    iod->InsertValue(NAnnot::tagShutterPresentationValue, m_shutterPValue);
}

// The name holds for this one call; clearing it makes a later ReadShutterFrom take the first
// stored shape again.
bool CAnnotROIBase::ReadShutterShapeFrom(const CDDicomIOD* iod, const CString& shape) {
    m_shapeToRead = shape;
    const bool read = ReadShutterFrom(iod);
    m_shapeToRead.Empty();
    return read;
}

// Without a requested name the first stored shape is taken. A requested name that is not in the
// list gives an empty string, which matches no shape, so reading its geometry fails instead of
// falling back to another.
CString CAnnotROIBase::ShapeToRead(const CDDicomIOD* iod) const {
    if (m_shapeToRead.IsEmpty()) return NAnnot::GetFirstShutterShape(iod);
    RG<CString> shapes;
    if (!iod || !iod->GetValue(NAnnot::tagShutterShape, &shapes)) return CString();
    return std::find(shapes.begin(), shapes.end(), m_shapeToRead) != shapes.end() ? m_shapeToRead : CString();
}

// Restores colour, line style and label but no geometry, and fails just for a null object. A
// colour without exactly three components is replaced by dark grey.
bool CAnnotROIBase::ReadShutterFrom(const CDDicomIOD* iod) {
    if (!iod) return false;
    RG<int> rgb;
    if (iod->GetValue(NAnnot::tagAnnotColor, &rgb) && rgb.GetSize() == 3)
        SetColor(RGB(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF), false);
    else
        SetColor(NCtlDigo::COLOR_DARKGRAY, false);
    SetLineStyle(NVAnnot::LineStyleFromString(iod->GetString(NAnnot::tagAnnotLineStyle)));
    Settings().text = NVLanguageTable::GetString(LE_SHUTTER);
    return true;
}

// Stored edges count from 1 and include the last column and row. Left 10 and right 20 mean columns
// 10 to 19 here, which are 11 to 20 when counted from 1, so left and top gain one while right and
// bottom stay.
void CAnnotROIBase::WriteRectShutterTo(CDDicomIOD* iod, const CRect& rect) const {
    iod->InsertValue(NAnnot::tagShutterShape, L"RECTANGULAR");
    iod->InsertValue(NAnnot::tagShutterLeftVerticalEdge, static_cast<int>(rect.left + 1));
    iod->InsertValue(NAnnot::tagShutterRightVerticalEdge, static_cast<int>(rect.right));
    iod->InsertValue(NAnnot::tagShutterUpperHorizontalEdge, static_cast<int>(rect.top + 1));
    iod->InsertValue(NAnnot::tagShutterLowerHorizontalEdge, static_cast<int>(rect.bottom));
    iod->InsertValue(NAnnot::tagShutterPresentationValue, m_shutterPValue);
}

CString NAnnot::GetFirstShutterShape(const CDDicomIOD* iod) {
    RG<CString> shapes;
    if (!iod || !iod->GetValue(tagShutterShape, &shapes) || shapes.GetSize() == 0) return CString();
    return shapes[0];
}

void CAnnotROIBase::ReadShutterValue(const CDDicomIOD* iod) {
    unsigned value = 0;
    m_shutterValue = iod->GetValue(NAnnot::tagShutterPresentationValue, &value) ? NAnnot::ShutterGreyFromPValue(value) : 0;
    // Written again as read; a value beyond 16 bits as its grey.
    m_shutterPValue = value <= 0xFFFF ? value : NAnnot::ShutterPValueFromGrey(m_shutterValue);
}

// Undoes the edge conversion of WriteRectShutterTo: stored 11 and 20 come back as 10 and 20. All
// four edges must be present; otherwise the corners and the shutter value stay as they were.
bool CAnnotROIBase::ReadRectShutterFrom(NVTransform::CPointImg* topLeft, NVTransform::CPointImg* bottomRight,
                                        const CDDicomIOD* iod) {
    if (!iod || ShapeToRead(iod) != L"RECTANGULAR") return false;
    int left = 0, right = 0, upper = 0, lower = 0;
    if (!iod->GetValue(NAnnot::tagShutterLeftVerticalEdge, &left) ||
        !iod->GetValue(NAnnot::tagShutterRightVerticalEdge, &right) ||
        !iod->GetValue(NAnnot::tagShutterUpperHorizontalEdge, &upper) ||
        !iod->GetValue(NAnnot::tagShutterLowerHorizontalEdge, &lower))
        return false;
    ReadShutterValue(iod);
    // In reals: an edge at the end of the integer range has no int one below it.
    *topLeft = NVTransform::CPointImg{left - 1.0, upper - 1.0};
    *bottomRight = NVTransform::CPointImg{static_cast<double>(right), static_cast<double>(lower)};
    return true;
}
