#include "pixelvane/displayedarea.h"

#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/rendercontext.h"
#include "platform/geometry.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

using NVTransform::CPointImg;
using NVTransform::CPointScr;
using NVTransform::CSizeImg;
using NVTransform::CSizeScr;

namespace {

const NDcm::CTag kTopLeft{0x0070, 0x0052};
const NDcm::CTag kBottomRight{0x0070, 0x0053};
const NDcm::CTag kSizeMode{0x0070, 0x0100};
const NDcm::CTag kMagnification{0x0070, 0x0103};

bool ReadCorner(const NDcm::CSet& item, NDcm::CTag tag, int* column, int* row) {
    RG<int> values;
    if (!item.GetValue(tag, &values) || values.GetSize() != 2) return false;
    *column = values[0];
    *row = values[1];
    return true;
}

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The corners name the pixels shown top-left and bottom-right once the image
// is turned and mirrored, so along an axis that runs backwards on screen the
// top-left pixel is the larger one: each corner names the pixel on the inner
// side of its edge.
std::pair<int, int> ToPixels(double first, double last) {
    if (first <= last) return {Round(first) + 1, Round(last)};
    return {Round(first), Round(last) + 1};
}

std::pair<double, double> ToEdges(int first, int last) {
    if (first <= last) return {first - 1.0, static_cast<double>(last)};
    return {static_cast<double>(first), last - 1.0};
}

} // namespace

void CVDisplayedArea::GetDisplayedArea(CPointImg* topLeft, CPointImg* bottomRight) const {
    *topLeft = m_topLeft;
    *bottomRight = m_bottomRight;
}

bool CVDisplayedArea::IsValid() const { return m_bottomRight.x != m_topLeft.x && m_bottomRight.y != m_topLeft.y; }

void CVDisplayedArea::ReadFrom(const CDImage* image, const CVZoom& zoom, const CVOrient& orient) {
    const CSize size = image->GetSize();
    m_topLeft = {0, 0};
    m_bottomRight = {static_cast<double>(size.cx), static_cast<double>(size.cy)};
    m_zoom = zoom;
    m_orient = orient;
    m_offset = {0, 0};
}

void CVDisplayedArea::ReadFrom(const CVImageContext& context) {
    m_orient = context.GetOrient();
    const CSize size = context.GetImage()->GetSize();
    const CSizeImg image{static_cast<double>(size.cx), static_cast<double>(size.cy)};
    const CSizeScr screen = m_orient.IsQuarterTurned() ? CSizeScr{image.cy, image.cx} : CSizeScr{image.cx, image.cy};
    m_zoom = context.GetZoom();
    const CVZoom scaleZoom = m_zoom.GetType() == CVZoom::RELATIVE ? m_zoom : CVZoom(CVZoom::RELATIVE, 1.0);
    const NVTransform::CScale scale = NVTransform::ComputeScale(image, screen, scaleZoom, m_orient, 1.0);
    const CPointScr centre{screen.cx * 0.5, screen.cy * 0.5};
    const CPointImg panned = context.GetPannedImageCenter();
    const CSizeScr shift{std::fmod(panned.x - centre.x, 1.0), std::fmod(panned.y - centre.y, 1.0)};
    const CVTransform transform(scale, centre, shift, panned);
    m_topLeft = transform.ToImage({0, 0});
    m_bottomRight = transform.ToImage({screen.cx, screen.cy});
    m_offset = {(image.cx - m_topLeft.x - m_bottomRight.x) / 2, (image.cy - m_topLeft.y - m_bottomRight.y) / 2};
}

bool CVDisplayedArea::ReadFrom(const NDcm::CSet& item, const CVOrient& orient, const CSize& imageSize) {
    m_orient = orient;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!ReadCorner(item, kTopLeft, &left, &top) || !ReadCorner(item, kBottomRight, &right, &bottom)) return false;
    std::tie(m_topLeft.x, m_bottomRight.x) = ToEdges(left, right);
    std::tie(m_topLeft.y, m_bottomRight.y) = ToEdges(top, bottom);
    const CString mode = item.GetString(kSizeMode);
    if (mode == L"TRUE SIZE") {
        m_zoom = CVZoom(CVZoom::TRUE_SIZE, 1.0);
    } else if (mode == L"MAGNIFY") {
        double ratio = 0;
        if (!item.GetValue(kMagnification, &ratio)) return false;
        m_zoom = CVZoom(CVZoom::ABSOLUTE, ratio);
    } else if (mode == L"SCALE TO FIT") {
        const double w = m_bottomRight.x - m_topLeft.x, h = m_bottomRight.y - m_topLeft.y;
        if (imageSize.cx == 0 || imageSize.cy == 0 || w == 0 || h == 0) return false;
        m_zoom = CVZoom(CVZoom::RELATIVE, 1 / std::max(std::fabs(w / imageSize.cx), std::fabs(h / imageSize.cy)));
    }
    m_offset = {(imageSize.cx - m_topLeft.x - m_bottomRight.x) / 2, (imageSize.cy - m_topLeft.y - m_bottomRight.y) / 2};
    return true;
}

void CVDisplayedArea::WriteTo(CVRenderContext* context) const {
    context->SetZoom(m_zoom);
    context->SetImageOffset(m_offset);
}

void CVDisplayedArea::WriteTo(NDcm::CSet* item) const {
    const auto [left, right] = ToPixels(m_topLeft.x, m_bottomRight.x);
    const auto [top, bottom] = ToPixels(m_topLeft.y, m_bottomRight.y);
    item->InsertValue(kTopLeft, RG<int>{left, top});
    item->InsertValue(kBottomRight, RG<int>{right, bottom});
    if (m_zoom.GetType() == CVZoom::TRUE_SIZE) {
        item->InsertValue(kSizeMode, CString(L"TRUE SIZE"));
    } else if (m_zoom.GetType() == CVZoom::ABSOLUTE) {
        item->InsertValue(kSizeMode, CString(L"MAGNIFY"));
        item->InsertValue(kMagnification, m_zoom.GetFactor());
    } else {
        item->InsertValue(kSizeMode, CString(L"SCALE TO FIT"));
    }
}

CPointImg CVDisplayedArea::ToImage(double a, double b) const {
    if (m_orient.IsQuarterTurned()) std::swap(a, b);
    return {m_topLeft.x + (m_bottomRight.x - m_topLeft.x) * a, m_topLeft.y + (m_bottomRight.y - m_topLeft.y) * b};
}
