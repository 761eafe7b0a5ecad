#include "inkmarks/annotcutlineset.h"

#include "inkmarks/annottags.h"
#include "inkmarks/rectunion.h"
#include "modelcore/image.h"
#include "modelcore/imagestack.h"
#include "modelcore/study.h"
#include "pixelvane/desktop.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cstdlib>

namespace {

const NVAnnot::INFO kCutlinesetInfo{NVAnnot::TYPE_CUTLINESET, 124, true, false};

constexpr NDcm::CTag tagSeriesInstanceUID{0x0020, 0x000E};

bool Overlap(const CRect& a, const CRect& b) {
    CRect common;
    return common.IntersectRect(a, b) != 0;
}

} // namespace

int CAnnotCutlineset::CDrag::Start() const {
    // A window dragged to the first line starts there.
    return std::max(current - offset, 0);
}

CAnnotCutlineset::CAnnotCutlineset(CDImageStack* stack)
    : CAnnotImpl(kCutlinesetInfo, NVAnnot::ROI_NONE, CMenuMask::FromBits(NVAnnot::kMenuCutlineSet)),
      m_seriesUID(CString()), m_stack(stack) {
    if (stack) {
        m_description = stack->GetDescription();
        m_seriesUID = stack->GetSeriesUID();
    }
}

CAnnotCutlineset::~CAnnotCutlineset() {
    // The desktop keeps plain pointers to its sets.
    if (m_desktop) m_desktop->Unregister(this);
}

ref_ptr<CVAnnot> CAnnotCutlineset::CreateCopy() { return ref_ptr<CVAnnot>(); }

HICON CAnnotCutlineset::GetCursor(CPoint) const {
    return reinterpret_cast<HICON>(LoadCursor(nullptr, GetInfo().cursor));
}

void CAnnotCutlineset::InvalidateSurface() {
    const CVImageContext* context = GetImageContext();
    if (context && context->GetSurface()) context->GetSurface()->Invalidate();
}

void CAnnotCutlineset::WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const {
    // A set whose stack cuts nothing (or that was never drawn) has no lines
    // to keep; a graphic object of no points is not a valid one.
    if (GetVertexCount() == 0) return;
    CAnnotImpl::WriteTo(item, orient, resolveModifier);
    item->InsertValue(tagSeriesInstanceUID, m_seriesUID);
    item->InsertValue(NAnnot::tagCutlineSetVisible, GetVisibleFlag() ? 1 : 0);
}

bool CAnnotCutlineset::ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) {
    ReadPrivateTagsFrom(item);
    int visible = 0;
    if (!item.GetValue(NAnnot::tagCutlineSetVisible, &visible)) visible = 0;
    SetVisibleFlag(visible != 0);
    m_seriesUID = item.GetUID(tagSeriesInstanceUID);
    m_stack = ref_ptr<CDImageStack>();
    m_lastContext = nullptr;
    m_intersections.clear();
    m_labels.clear();
    // The lines as they were saved stand until the next drawing computes
    // them again, so that a set read back compares equal to the one saved.
    RemoveAllVertices();
    RG<double> coordinates;
    item.GetValue(NAnnot::tagGraphicData, &coordinates);
    ConvertUnitsToPixel(coordinates, item, area);
    for (int i = 0; i + 3 < coordinates.GetSize(); i += 4) {
        AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_MOVE).SetPosition(NVTransform::CPointImg{coordinates[i], coordinates[i + 1]});
        AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_MOVE).SetPosition(NVTransform::CPointImg{coordinates[i + 2], coordinates[i + 3]});
    }
    SetModifiedFlag(false);
    return m_seriesUID.IsValid();
}

void CAnnotCutlineset::SetDesktop(CVDesktop* desktop) {
    if (m_desktop) m_desktop->Unregister(this);
    m_desktop = desktop;
    if (desktop) desktop->Register(this);
    InvalidateSurface();
}

CGUID CAnnotCutlineset::GetImageUID(int record) const {
    if (record < 0 || record >= GetCutlineCount()) return CGUID(CString());
    return m_intersections[static_cast<std::size_t>(record)].image;
}

int CAnnotCutlineset::GetDisplayMode() const {
    const CVImageContext* context = GetImageContext();
    return context ? context->GetCutlinesShow() : CUTLINES_ALL;
}

bool CAnnotCutlineset::IsFirstOrLast(int index) const {
    if (!m_stack) return false;
    const int first = std::max(m_stack->GetFirstSliceIndex(), 0);
    const int last = m_stack->GetLastSliceIndex() == -1 ? GetCutlineCount() - 1 : m_stack->GetLastSliceIndex();
    return index == first || index == last;
}

int CAnnotCutlineset::GetCutlineState(int index) const {
    const int mode = GetDisplayMode();
    if ((mode == CUTLINES_DISPLAYED_FIRST_LAST || mode == CUTLINES_FIRST_LAST) && IsFirstOrLast(index)) return 1;
    if (m_drag) {
        const int start = m_drag->Start();
        if (index >= start && index < start + m_drag->width) return 2;
    }
    bool active = false;
    if (m_desktop && m_desktop->IsImageShown(&active, GetImageUID(index))) return active ? 3 : 2;
    return 0;
}

bool CAnnotCutlineset::IsDrawn(int index) const {
    return GetDisplayMode() == CUTLINES_ALL || GetCutlineState(index) != 0;
}

bool CAnnotCutlineset::CountsForDrag(int index) const {
    const int odd = 2 * index + 1;
    if (odd >= GetVertexCount() || GetVertex(odd).GetAction() != NAnnot::ACTION_LINE) return false;
    const int mode = GetDisplayMode();
    if ((mode == CUTLINES_DISPLAYED_FIRST_LAST || mode == CUTLINES_FIRST_LAST) && IsFirstOrLast(index)) {
        bool active = false;
        return m_desktop && m_desktop->IsImageShown(&active, GetImageUID(index));
    }
    return true;
}

CRect CAnnotCutlineset::GetLabelRect(int index) const {
    if (index < 0 || index >= static_cast<int>(m_labels.size())) return CRect(0, 0, 0, 0);
    return m_labels[static_cast<std::size_t>(index)].rect;
}

CGUID CAnnotCutlineset::GetIntersectImageUID(CPoint point) {
    const int edge = GetEdgeMove(point, true);
    return edge < 0 ? CGUID(CString()) : GetImageUID(edge / 2);
}

CGUID CAnnotCutlineset::StartDrag(CPoint point) {
    const int edge = GetEdgeMove(point, true);
    if (edge < 0) return CGUID(CString());
    const int grabbed = edge / 2;
    CDrag drag;
    int counting = 0, runStart = -1;
    for (int i = 0; i < GetCutlineCount(); ++i) {
        if (!CountsForDrag(i)) {
            if (i < grabbed) runStart = -1;
            continue;
        }
        ++counting;
        if (runStart < 0 && i <= grabbed) runStart = i;
    }
    drag.width = std::max(counting, 1);
    drag.offset = CountsForDrag(grabbed) && runStart >= 0 ? grabbed - runStart : 0;
    drag.current = grabbed;
    m_drag = drag;
    return GetImageUID(m_drag->Start());
}

void CAnnotCutlineset::MoveImpl(CSize delta, CPoint from) {
    if (!m_drag) return; // cutlines are not reshaped
    const int edge = GetEdgeMove(CPoint(from.x + delta.cx, from.y + delta.cy), false);
    if (edge >= 0) m_drag->current = edge / 2;
}

CGUID CAnnotCutlineset::EndDrag(bool finish) {
    if (!m_drag) return CGUID(CString());
    const CGUID start = GetImageUID(m_drag->Start());
    if (finish) {
        m_drag.reset();
        InvalidateSurface();
    }
    return start;
}

void CAnnotCutlineset::BeforeDraw() {
    for (int i = 1; i < GetVertexCount(); i += 2) GetVertex(i).SetAction(NAnnot::ACTION_HIDDEN);
    CVImageContext* context = GetImageContext();
    if (context == m_lastContext) return;
    const CDImage* image = context ? context->GetImage() : nullptr;
    if (!m_stack && m_seriesUID.IsValid() && image && image->GetStudy()) {
        for (const auto& stack : image->GetStudy()->GetImageStacks()) {
            if (stack->GetSeriesUID() == m_seriesUID) {
                m_stack = stack;
                m_description = stack->GetDescription();
                break;
            }
        }
    }
    if (!m_stack) return;
    RemoveAllVertices();
    m_intersections.clear();
    m_labels.clear();
    m_lastContext = context;
    if (!image) return;
    RGQ<CDIntersectionData> lines;
    m_stack->ComputeIntersectionsWith(&lines, image);
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CDIntersectionData& line = *lines[i];
        m_intersections.push_back({line.m_instanceUID, {line.m_x1, line.m_y1}, {line.m_x2, line.m_y2}});
        AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_MOVE).SetPosition(m_intersections.back().start);
        AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_MOVE).SetPosition(m_intersections.back().end);
    }
}

void CAnnotCutlineset::LayOutLabels(CDC* dc) {
    m_labels.assign(m_intersections.size(), CLabel());
    const CVImageContext* context = GetImageContext();
    const CDImage* reference = context ? context->GetImage() : nullptr;
    const CDStudy* study = reference ? reference->GetStudy() : nullptr;
    for (int i = 0; i < GetCutlineCount() && 2 * i + 1 < GetVertexCount(); ++i) {
        CLabel& label = m_labels[static_cast<std::size_t>(i)];
        const CDImage* image = study ? study->FindImage(GetImageUID(i), false) : nullptr;
        if (!image || !image->GetImageNumber(&label.number)) {
            label.number = -1;
            continue;
        }
        CRect extent(0, 0, 0, 0);
        dc->DrawText(FormatString(L"%d", label.number), &extent, DT_CALCRECT | DT_NOPREFIX);
        const CPoint start = GetScreenPosition(2 * i, false), end = GetScreenPosition(2 * i + 1, false);
        const int dx = end.x - start.x, dy = end.y - start.y;
        const CPoint anchor = dx + dy < 1 ? start : end;
        const int w = extent.Width(), h = extent.Height();
        label.rect = std::abs(dy) < std::abs(dx) ? CRect(anchor.x + 2, anchor.y - h / 2, anchor.x + 2 + w, anchor.y - h / 2 + h)
                                                 : CRect(anchor.x - w / 2, anchor.y + 2, anchor.x - w / 2 + w, anchor.y + 2 + h);
    }
    // The smallest step of image numbers whose labels keep clear of each other.
    int step = 10;
    for (int q : {1, 2, 5}) {
        bool clear = true;
        const CRect* previous = nullptr;
        for (int i = 0; i < GetCutlineCount() && clear; ++i) {
            const CLabel& label = m_labels[static_cast<std::size_t>(i)];
            if (label.number < 0 || label.number % q != 0 || !IsDrawn(i)) continue;
            if (previous && *previous == label.rect) continue;
            if (previous && Overlap(*previous, label.rect)) clear = false;
            previous = &label.rect;
        }
        if (clear) {
            step = q;
            break;
        }
    }
    for (CLabel& label : m_labels)
        if (label.number < 0 || label.number % step != 0) label.rect = CRect(0, 0, 0, 0);
}

CRect CAnnotCutlineset::PlotShape(CDC* dc, bool shadow) {
    const int mode = GetDisplayMode();
    if (!m_desktop || mode == CUTLINES_NONE || GetVertexCount() < 2) return CRect(0, 0, 0, 0);
    if (!shadow) {
        if (CVAnnotCLS::ShowCutlineLabels()) LayOutLabels(dc);
        else m_labels.clear();
    }
    CRect drawn(0, 0, 0, 0);
    for (int i = 0; i < GetCutlineCount() && 2 * i + 1 < GetVertexCount(); ++i) {
        const int state = GetCutlineState(i);
        if (state == 0 && mode != CUTLINES_ALL) continue;
        const COLORSTYLE style = CVAnnotCLS::GetColorStyle(static_cast<ECutlineType>(state));
        CPen pen(style.lineStyle, 1, shadow ? RGB(0, 0, 0) : style.color);
        CPen* previous = dc->SelectObject(&pen);
        GetVertex(2 * i + 1).SetAction(NAnnot::ACTION_LINE);
        drawn = NAnnot::Unite(drawn, GetVertex(2 * i).Plot(dc, shadow));
        drawn = NAnnot::Unite(drawn, GetVertex(2 * i + 1).Plot(dc, shadow));
        dc->SelectObject(previous);
        const CRect label = GetLabelRect(i);
        if (!shadow && !label.IsRectEmpty())
            drawn = NAnnot::Unite(drawn, DrawLabel(dc, FormatString(L"%d", m_labels[static_cast<std::size_t>(i)].number),
                                           label, style.color, DT_NOPREFIX));
    }
    return drawn;
}
