/*
 * Turns the templates of an image's modality into the texts around its picture, in two stages.
 * CreateAnnots resolves what stays fixed for the image and leaves $name$ marks for what can change
 * between drawings; GetResolvedText fills these marks from the image context each time Draw runs.
 * Draw stores the rectangle it covered, and AdjustScrollRect works from that rectangle, so it
 * needs a Draw before it. Positioner angles are read once in the constructor and looked up by
 * frame later.
 */
#include "pixelvane/annotviewport.h"

#include "pixelvane/displaysettings.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/patorient.h"
#include "pixelvane/surface.h"
#include "pixelvane/vlutils.h"

#include "basecraft/rg.h"
#include "modelcore/image.h"
#include "modelcore/windowlevel.h"
#include "platform/ui/dc.h"
#include "tagwidgets/taghandler.h"

#include <algorithm>
#include <cmath>
#include <sstream>

COLORREF CVAnnotViewport::s_colorShadow = 0;
UINT CVAnnotViewport::s_dtFormat = DT_NOPREFIX | DT_WORD_ELLIPSIS;

namespace {

using NVAnnotViewport::EDGE_BOTTOM;
using NVAnnotViewport::EDGE_LEFT;
using NVAnnotViewport::EDGE_RIGHT;
using NVAnnotViewport::EDGE_TOP;

// The first eight entries must stand at the index equal to their id, since CreateAnnots uses one
// number for both the template and the place; the permanent entry stands last, at kPlaceCount.
// Annotations keep pointers into this table.
constexpr std::array<CVAnnotViewport::CInfo, CVAnnotViewport::kPlaceCount + 1> kPlaces{{
    {0, EDGE_TOP, 1, 0, L"TopLeft"},
    {1, EDGE_TOP, 2, DT_RIGHT, L"TopRight"},
    {2, EDGE_BOTTOM, 1, DT_BOTTOM, L"BottomLeft"},
    {3, EDGE_BOTTOM, 2, DT_BOTTOM | DT_RIGHT, L"BottomRight"},
    {4, EDGE_LEFT, 0, DT_VCENTER, L"MiddleLeft"},
    {5, EDGE_TOP, 0, DT_CENTER, L"TopMiddle"},
    {6, EDGE_RIGHT, 0, DT_VCENTER | DT_RIGHT, L"MiddleRight"},
    {7, EDGE_BOTTOM, 0, DT_BOTTOM | DT_CENTER, L"BottomMiddle"},
    {-1, EDGE_TOP, 0, DT_CENTER, L"Permanent"},
}};

// A window value as a stream writes a double: six significant digits.
CString Number(double value) {
    std::wostringstream out;
    out << value;
    return CString(out.str().c_str());
}

CString BiplaneName(const CDImage* image) {
    switch (NVLUtils::GetBiplaneType(image)) {
    case 1: return NVLanguageTable::GetString(LE_SINGLE_PLANE_FRONTAL);
    case 2: return NVLanguageTable::GetString(LE_SINGLE_PLANE_LATERAL);
    case 3: return NVLanguageTable::GetString(LE_BIPLANE_FRONTAL);
    case 4: return NVLanguageTable::GetString(LE_BIPLANE_LATERAL);
    case 5: return NVLanguageTable::GetString(LE_BIPLANE_A);
    case 6: return NVLanguageTable::GetString(LE_BIPLANE_B);
    default: return CString();
    }
}

// The positioner angle text of one axis: the magnitude and the label for
// angles of 0 and more or for negative ones.
CString AngleText(double angle, ELanguageEntry positive, ELanguageEntry negative) {
    // An angle of -30.5 gives "30.50 " and the negative label.
    CString text;
    text.Format(L"%.2lf ", std::fabs(angle));
    return text + NVLanguageTable::GetString(angle >= 0 ? positive : negative);
}

} // namespace

const std::array<CVAnnotViewport::CInfo, CVAnnotViewport::kPlaceCount + 1>& CVAnnotViewport::GetPlaces() {
    return kPlaces;
}

CVAnnotViewport::CVAnnotViewport(const CInfo* info, const CString& text, bool hasPlaceholders, const CDImage* image)
    : m_info(info), m_text(text), m_hasPlaceholders(hasPlaceholders) {
    if (image) FillFrameAngles(image);
}

std::unique_ptr<CVAnnotViewport> CVAnnotViewport::CreatePermanentTextAnnot(const CString& text) {
    return std::unique_ptr<CVAnnotViewport>(new CVAnnotViewport(&kPlaces[kPlaceCount], text, false, nullptr));
}

void CVAnnotViewport::CreateAnnots(RGQ<CVAnnotViewport>* annots, const CDImage* image, EVAnnotLevel level) {
    annots->RemoveAll();
    if (!image || level == ANNOT_LEVEL_NONE) return;
    const CTemplateSet set = GetTemplateSet(image->GetModality(), level == ANNOT_LEVEL_FULL);
    // The windowing mode is fixed into the marks here, so a change of mode shows only after
    // CreateAnnots runs again.
    const bool minMax = CVDisplaySettingsMgr::Instance()->GetSettings(image).GetWindowingModeMinMax();
    NVevavAzo::CTagHandler handler(true);
    handler.AddIOD(image);
    for (int id = 0; id < kPlaceCount; ++id) {
        CString text = set[static_cast<std::size_t>(id)];
        if (text.IsEmpty()) continue;
        // These references become $name$ marks before Format runs, because Format would resolve
        // them once and for all. The count of replacements decides whether GetResolvedText looks
        // for marks at all.
        int replaced = text.Replace(L"@00200020@", L"$patorient$");
        replaced += text.Replace(L"@00281050@", minMax ? L"$lower$" : L"$center$");
        replaced += text.Replace(L"@00281051@", minMax ? L"$upper$" : L"$width$");
        replaced += text.Replace(L"@frame@", L"$frame$");
        replaced += text.Replace(L"@angleprimary@", L"$angleprimary$");
        replaced += text.Replace(L"@anglesecondary@", L"$anglesecondary$");
        if (text.Find(L"@biplane@") >= 0) replaced += text.Replace(L"@biplane@", BiplaneName(image).GetString());
        text = handler.Format(text);
        // A place whose text comes out empty gets no annotation, so an index in annots is not a
        // place id.
        if (text.IsEmpty()) continue;
        annots->Add(std::unique_ptr<CVAnnotViewport>(
            new CVAnnotViewport(&kPlaces[static_cast<std::size_t>(id)], text, replaced > 0, image)));
    }
}

CVAnnotViewport::CFrameAngles CVAnnotViewport::ReadFrameAngles(const CDImage& image, NDcm::CTag angleTag,
                                                               NDcm::CTag incrementTag) {
    CFrameAngles angles;
    double angle = 0;
    // Without the angle the list stays empty, and GetFrameAngle then returns an empty text.
    if (!image.GetValue(angleTag, &angle)) return angles;
    RG<double> increments;
    if (!image.GetValue(incrementTag, &increments)) increments.RemoveAll();
    if (increments.GetSize() == 1) {
        // One step per frame, worked out when a frame is shown: a Number of
        // Frames that a file claims must not decide how much is made here.
        angles.angles.push_back(angle);
        angles.step = increments[0];
        // At least 1, because a frames value above 0 is what tells GetFrameAngle to use the step.
        angles.frames = std::max(1, image.GetFrameCount());
    } else if (increments.GetSize() == 0) {
        angles.angles.push_back(angle);
    } else {
        // Increments are offsets from the first angle, not from the previous frame: angle 10 with
        // increments 0, 2 and 5 gives 10, 12 and 15.
        for (int i = 0; i < increments.GetSize(); ++i) angles.angles.push_back(angle + increments[i]);
    }
    return angles;
}

void CVAnnotViewport::FillFrameAngles(const CDImage* image) {
    m_primaryAngles = ReadFrameAngles(*image, NDcm::CTag(0x0018, 0x1510), NDcm::CTag(0x0018, 0x1520));
    m_secondaryAngles = ReadFrameAngles(*image, NDcm::CTag(0x0018, 0x1511), NDcm::CTag(0x0018, 0x1521));
}

CString CVAnnotViewport::GetFrameAngle(int frame, bool primary) const {
    const CFrameAngles& angles = primary ? m_primaryAngles : m_secondaryAngles;
    if (angles.angles.empty()) return CString();
    double angle = 0;
    if (angles.frames > 0) {
        // A frame outside the list shows the last entry; the angle grows by
        // repeated addition, as the positioner stepped.
        const int last = (frame < 0 || frame >= angles.frames) ? angles.frames - 1 : frame;
        // With angle 30, step 0.5 and 4 frames, frame 2 gives 31, and frame 9 or -1 gives the last
        // frame's 31.5.
        angle = angles.angles[0];
        for (int i = 0; i < last; ++i) angle += angles.step;
    } else {
        // A lone angle without increments serves every frame, as a frame past the list falls back
        // to the last entry.
        const std::size_t count = angles.angles.size();
        angle = (frame < 0 || static_cast<std::size_t>(frame) >= count) ? angles.angles.back()
                                                                        : angles.angles[static_cast<std::size_t>(frame)];
    }
    return primary ? AngleText(angle, LE_LAO, LE_RAO) : AngleText(angle, LE_CRA, LE_CAU);
}

CString CVAnnotViewport::GetResolvedText(const CVImageContext* context) const {
    if (!m_hasPlaceholders) return m_text;
    if (!context) return CString();
    CString text = m_text;
    const CDWindowLevel& window = context->GetWindowLevel(true);
    const int frame = context->GetFrameIndex();
    text.Replace(L"$center$", Number(window.GetCenter()).GetString());
    text.Replace(L"$width$", Number(window.GetWidth()).GetString());
    text.Replace(L"$frame$", Number(frame + 1).GetString());
    text.Replace(L"$angleprimary$", GetFrameAngle(frame, true).GetString());
    text.Replace(L"$anglesecondary$", GetFrameAngle(frame, false).GetString());
    text.Replace(L"$upper$",
                 (NVLanguageTable::GetString(LE_MAX) + L" " + Number(window.GetMaxPrime())).GetString());
    text.Replace(L"$lower$", (NVLanguageTable::GetString(LE_MIN) + L" " + Number(window.GetMin())).GetString());
    // The orientation is set up only for a text that asks for it; a failed Init or an empty label
    // removes the mark without leaving empty brackets.
    if (text.Find(L"$patorient$") >= 0) {
        CPatientOrientation orientation;
        CString label;
        if (orientation.Init(context->GetImage())) label = orientation.GetPatOrient(m_info->edge, context->GetOrient());
        text.Replace(L"$patorient$", label.IsEmpty() ? L"" : (L"[" + label + L"]").GetString());
    }
    return text;
}

void CVAnnotViewport::Draw(CVSurface* surface, CDC* dc, CVImageContext* context, int minTop) {
    if (!surface || !dc) return;
    const CString text = GetResolvedText(context);
    if (text.IsEmpty()) return;
    const CSize size = surface->GetSizeDIB();
    const int w = size.cx, h = size.cy;
    CRect bounds = IsPermanent() ? CRect(0, 0, w, h) : CRect(0, 0, w / 3, h / 3);
    const UINT flags = m_info->drawFlags | s_dtFormat;
    // DT_CALCRECT draws nothing and sets bounds to the size the text needs, starting from a third
    // of the picture each way, or all of it for the permanent text.
    dc->DrawText(text, &bounds, flags | DT_CALCRECT);
    const int width = bounds.Width(), height = bounds.Height();
    const UINT place = m_info->drawFlags;
    // In a picture 600 wide a text 100 wide starts at 496, 250 or 4 for right, centre and left.
    const int dx = (place & DT_RIGHT) ? w - width - 4 : (place & DT_CENTER) ? (w - width) / 2 : 4;
    // minTop moves only texts aligned to the top; in a picture 300 high a text 40 high starts at
    // 256 at the bottom and at 130 in the middle.
    const int dy = (place & DT_BOTTOM) ? h - height - 4 : (place & DT_VCENTER) ? (h - height) / 2 : std::max(minTop, 4);
    bounds.OffsetRect(dx - bounds.left, dy - bounds.top);
    CRect shadow = bounds;
    shadow.OffsetRect(1, 1);
    const COLORREF previous = dc->SetTextColor(s_colorShadow);
    dc->DrawText(text, &shadow, flags);
    dc->SetTextColor(m_colour);
    dc->DrawText(text, &bounds, flags);
    dc->SetTextColor(previous);
    m_bounds.UnionRect(bounds, shadow);
}

void CVAnnotViewport::AdjustScrollRect(CRect* rect) const {
    // The rectangle's side on one edge moved past the text.
    const auto past = [this](CRect r, NVAnnotViewport::EEdge edge) {
        // max and min let a side move inward only, so a text already outside the rectangle changes
        // nothing.
        switch (edge) {
        case EDGE_LEFT: r.left = std::max(r.left, m_bounds.right); break;
        case EDGE_RIGHT: r.right = std::min(r.right, m_bounds.left); break;
        case EDGE_TOP: r.top = std::max(r.top, m_bounds.bottom); break;
        case EDGE_BOTTOM: r.bottom = std::min(r.bottom, m_bounds.top); break;
        }
        return r;
    };
    // An empty rectangle counts as 0, since a negative width and a negative height would multiply
    // to a positive area.
    const auto area = [](const CRect& r) {
        return r.IsRectEmpty() ? 0LL : static_cast<long long>(r.Width()) * r.Height();
    };
    if (m_info->corner == 0) {
        *rect = past(*rect, m_info->edge);
        return;
    }
    // A corner text can be avoided by moving either its edge or its side; the larger remainder
    // wins, and the edge wins a tie. For a rectangle of 600 by 300 and a top-left text reaching to
    // x 100 and y 20, the edge leaves 600 by 280 and the side 500 by 300, so the top moves.
    const CRect byEdge = past(*rect, m_info->edge);
    const CRect bySide = past(*rect, m_info->corner == 1 ? EDGE_LEFT : EDGE_RIGHT);
    *rect = area(bySide) > area(byEdge) ? bySide : byEdge;
}
