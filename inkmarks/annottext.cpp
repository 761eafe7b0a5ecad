/*
 * Places, draws and stores text annotations, markers with an arrow and spine labels. Vertex 0 is
 * the text's position and a marker's vertex 1 is the arrow's tip. GetRectLabel computes the text's
 * box on the screen and keeps it in m_textRect, which hit testing and WriteTo use later. ReadFrom
 * derives position and orientation from the stored box and remembers that box, so that WriteTo can
 * return it unchanged as long as nothing it depends on has changed. The spine label adds a second
 * text: it shows a label but stores the text it was read with.
 */
#include "inkmarks/annottext.h"
#include "inkmarks/roundhalfup.h"

#include "inkmarks/annottags.h"
#include "inkmarks/rectunion.h"
#include "inkmarks/textbox.h"
#include "modelcore/image.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cmath>

namespace {

const NVAnnot::INFO kTextInfo{NVAnnot::TYPE_TEXT, 129, true, true};
const NVAnnot::INFO kMarkerInfo{NVAnnot::TYPE_MARKER, 122, true, true};
const NVAnnot::INFO kSpineLabelInfo{NVAnnot::TYPE_SPINELABEL, IDC_ARROW, false, false};

constexpr unsigned long kMenuText = 0x9CA;
constexpr unsigned long kMenuMarker = 0x9CE;
constexpr unsigned long kMenuSpineLabel = 0x00A;

// Where another system's marker text without a box sits from its arrow's tip.
constexpr double kMarkerTextOffset = 32;

} // namespace

NVTransform::CPointImg CAnnotText::ReadPoint(const NDcm::CSet& item, NDcm::CTag tag, NDcm::CTag unitsTag,
                                             const CVDisplayedArea& area) {
    RG<double> values;
    // A missing attribute, or one without exactly two values, reads as the image origin and is not
    // reported.
    if (!item.GetValue(tag, &values) || values.GetSize() != 2) return {0, 0};
    // Units other than DISPLAY, missing ones included, are taken as pixel coordinates.
    if (item.GetString(unitsTag) == L"DISPLAY") return area.ToImage(values[0], values[1]);
    return {values[0], values[1]};
}

// ---------------------------------------------------------------- CAnnotText

CAnnotText::CAnnotText() : CAnnotText(kTextInfo, CMenuMask::FromBits(kMenuText)) {}

CAnnotText::CAnnotText(const NVAnnot::INFO& info, CMenuMask menuItems)
    : CAnnotImpl(info, NVAnnot::ROI_NONE, menuItems) {
    // Has to be the first vertex added, since the text's position is read from index 0 throughout.
    AddVertex(NAnnot::VX_NONE, NAnnot::ACTION_MOVE);
}

// Written out by hand, so a member added to the class must be added here too, or copies made by
// CreateCopy start with its default.
CAnnotText::CAnnotText(const CAnnotText& other)
    : CAnnotImpl(other), m_textRect(other.m_textRect), m_readBox(other.m_readBox) {}

ref_ptr<CVAnnot> CAnnotText::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotText(*this)); }

bool CAnnotText::IsInTextEditArea(CPoint point) const {
    // The rectangle as stored: a reversed corner pair contains nothing.
    return point.x >= m_textRect.left && point.x < m_textRect.right && point.y >= m_textRect.top &&
           point.y < m_textRect.bottom;
}

void CAnnotText::SetInitialScreenPosImpl(CPoint point, UINT size) {
    if (IsMarker()) {
        const int s = static_cast<int>(size);
        // The text goes to the left of and below the clicked tip: a click at (100,100) with size
        // 20 puts it at (80,120). The tip becomes the last hit vertex.
        SetScreenPosition(0, CPoint(point.x - s, point.y + s));
        SetScreenPosition(1, point);
        SetLastHit(point, 1);
    } else {
        SetScreenPosition(0, point);
        SetLastHit(point, 0);
    }
}

CRect CAnnotText::GetRectLabel(CDC* dc, const CString& text) {
    const int orientation = GetFontInfo().GetOrientation();
    CRect extent(0, 0, 0, 0);
    // DT_CALCRECT measures without drawing. Turned text is measured as a single line because
    // DrawLabel writes it with a single TextOut.
    dc->DrawText(text, &extent, DT_CALCRECT | DT_NOPREFIX | (orientation != 0 ? DT_SINGLELINE : 0));
    const NVTransform::CPointScr p = GetVertex(0).GetPositionScr();
    const NAnnot::CBoxCorners box =
        NAnnot::TextBoxCorners(orientation, GetJustify(), p.x, p.y, extent.Width(), extent.Height());
    // Kept as computed and not normalized: a turned text can have its second corner left of or
    // above the first, and DrawLabel reads the writing direction from that.
    m_textRect = CRect(NAnnot::RoundHalfUp(box.first.x), NAnnot::RoundHalfUp(box.first.y), NAnnot::RoundHalfUp(box.second.x), NAnnot::RoundHalfUp(box.second.y));
    const CRect label = CalculateLabelPosition(m_textRect, 0);
    if (label == CRect()) return label; // no vertex on the surface
    // The label would sit with its right edge on the text's place; the text
    // is drawn in its own box instead (where a turned font writes it, and
    // where other viewers show it), moved as far as the label was moved to
    // keep clear of a marker's arrow and inside the surface.
    const CPoint at = GetScreenPosition(0, false);
    CRect drawn = m_textRect;
    // The shift is the difference between where the label was put and where it would sit
    // undisturbed. With the vertex at (100,50) and a text 40 wide, the undisturbed corner is
    // (60,50); a label placed at (65,50) moves the box 5 to the right.
    drawn.OffsetRect(label.left - (at.x - m_textRect.Width()), label.top - at.y);
    return drawn;
}

CRect CAnnotText::DrawLabel(CDC* dc, const CString& text, CRect rect, COLORREF colour, UINT format) {
    if (GetFontInfo().GetOrientation() == 0) return CAnnotImpl::DrawLabel(dc, text, rect, colour, format);
    // The shadow is offset by one pixel towards the box's second corner, so reversed corners turn
    // its direction around.
    const int dx = rect.right < rect.left ? -1 : 1;
    const int dy = rect.bottom < rect.top ? -1 : 1;
    const COLORREF previous = dc->SetTextColor(RGB(0, 0, 0));
    // The black shadow is drawn first and the coloured text over it; the other order would cover
    // the text.
    dc->TextOut(rect.left + dx, rect.top + dy, text);
    dc->SetTextColor(colour);
    dc->TextOut(rect.left, rect.top, text);
    dc->SetTextColor(previous);
    CRect shadow = rect;
    shadow.OffsetRect(dx, dy);
    // Covers text and shadow together. Both are normalized first because their corners may be
    // reversed.
    return NAnnot::Unite(NAnnot::Normalized(shadow), NAnnot::Normalized(rect));
}

void CAnnotText::WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const {
    item->InsertValue(NAnnot::tagBoundingBoxAnnotationUnits, L"PIXEL");
    item->InsertValue(NAnnot::tagUnformattedTextValue, GetText());
    const CVImageContext* context = GetImageContext();
    NAnnot::CBoxCorners box;
    // The box has three sources, in this order: the one read, if it still applies; the one last
    // laid out on the screen, if there is a surface and the image is shown in the wanted
    // orientation; otherwise a box of one pixel built from the text's position.
    if (const NAnnot::CBoxCorners* read = ReadBoxFor(orient)) {
        box = *read;
    } else if (context && GetSurface() && context->GetOrient() == orient) {
        box = {ToImage(m_textRect.TopLeft()), ToImage(m_textRect.BottomRight())};
    } else {
        box = NAnnot::OnePixelBox(GetFontInfo().GetOrientation(), GetJustify(), orient, GetImagePosition(0));
    }
    item->InsertValue(NAnnot::tagBoundingBoxTopLeftHandCorner, RG<double>{box.first.x, box.first.y});
    item->InsertValue(NAnnot::tagBoundingBoxBottomRightHandCorner, RG<double>{box.second.x, box.second.y});
    item->InsertValue(NAnnot::tagBoundingBoxTextHorizontalJustification, NVAnnot::JustifyToString(GetJustify()));
    if (IsMarker()) {
        const NVTransform::CPointImg anchor = GetImagePosition(1);
        item->InsertValue(NAnnot::tagAnchorPoint, RG<double>{anchor.x, anchor.y});
        item->InsertValue(NAnnot::tagAnchorPointVisibility, L"Y");
        item->InsertValue(NAnnot::tagAnchorPointAnnotationUnits, L"PIXEL");
    }
    WritePrivateTagsTo(item, resolveModifier);
}

const NAnnot::CBoxCorners* CAnnotText::ReadBoxFor(const CVOrient& orient) const {
    // The remembered box applies only while orientation, text, justification and font are all as
    // they were after reading. A new property that influences the box needs a comparison here and
    // a field in CReadBox.
    if (!m_readBox || !(m_readBox->orient == orient) || m_readBox->text != GetText() ||
        m_readBox->justify != GetJustify() || !CCtlFontInfo(m_readBox->font).IsEqual(GetFontInfo()))
        return nullptr;
    const NVTransform::CPointImg p = GetImagePosition(0);
    // Exact comparison is enough, as the remembered position was copied from this same vertex
    // after reading; any move makes the box stale. The returned pointer refers to m_readBox and
    // lasts until the next ReadFrom resets it.
    return p.x == m_readBox->position.x && p.y == m_readBox->position.y ? &m_readBox->box : nullptr;
}

bool CAnnotText::ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) {
    const CString text = item.GetString(NAnnot::tagUnformattedTextValue);
    NVTransform::CPointImg position{0, 0};
    NVAnnot::EJustify justify = NVAnnot::JUSTIFY_LEFT;
    // Dropped at the start, so that an item without a box does not leave the one from an earlier
    // reading behind.
    m_readBox.reset();
    std::optional<NAnnot::CBoxCorners> readBox;
    if (item.GetString(NAnnot::tagBoundingBoxAnnotationUnits).IsEmpty()) {
        position = ReadPoint(item, NAnnot::tagAnchorPoint, NAnnot::tagAnchorPointAnnotationUnits, area);
        // An anchor at (200,100) puts the marker's text at (168,132), to the left of and below the
        // tip.
        if (IsMarker()) position = {position.x - kMarkerTextOffset, position.y + kMarkerTextOffset};
    } else {
        const NAnnot::CBoxCorners box{
            ReadPoint(item, NAnnot::tagBoundingBoxTopLeftHandCorner, NAnnot::tagBoundingBoxAnnotationUnits, area),
            ReadPoint(item, NAnnot::tagBoundingBoxBottomRightHandCorner, NAnnot::tagBoundingBoxAnnotationUnits,
                      area)};
        // The orientation is not stored by itself but worked out from the corners and the
        // displayed area's orientation. It has to be known before the position, which is derived
        // from the same box.
        const int orientation = NAnnot::OrientationFromBox(box, area.GetOrient());
        Settings().fontInfo.SetOrientation(static_cast<CCtlFontInfo::EOrientation>(orientation));
        justify = NVAnnot::JustifyFromString(item.GetString(NAnnot::tagBoundingBoxTextHorizontalJustification));
        position = NAnnot::PositionFromBox(box, orientation, justify, area.GetOrient());
        readBox = box;
    }
    SetImagePosition(0, position);
    if (IsMarker())
        SetImagePosition(1, ReadPoint(item, NAnnot::tagAnchorPoint, NAnnot::tagAnchorPointAnnotationUnits, area));
    SetText(text);
    SetJustify(justify);
    ReadPrivateTagsFrom(item);
    // Kept after everything read, the font of the private attributes included.
    if (readBox)
        m_readBox = CReadBox{*readBox, GetText(), GetImagePosition(0), GetJustify(), GetFontInfo(), area.GetOrient()};
    SetModifiedFlag(false);
    return true;
}

// -------------------------------------------------------------- CAnnotMarker

CAnnotMarker::CAnnotMarker() : CAnnotText(kMarkerInfo, CMenuMask::FromBits(kMenuMarker)) {
    // Must follow the base class's vertex: the marker code in CAnnotText expects the arrow's tip
    // at index 1.
    AddVertex(NAnnot::VX_ARROW, NAnnot::ACTION_LINE);
}

ref_ptr<CVAnnot> CAnnotMarker::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotMarker(*this)); }

// ---------------------------------------------------------- CAnnotSpineLabel

CAnnotSpineLabel::CAnnotSpineLabel() : CAnnotText(kSpineLabelInfo, CMenuMask::FromBits(kMenuSpineLabel)) {}

ref_ptr<CVAnnot> CAnnotSpineLabel::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotSpineLabel(*this)); }

void CAnnotSpineLabel::SetImageContext(CVImageContext* context) {
    // A label that is not shown passes its text to the image as an attribute instead. This needs
    // m_shown and m_label from ReadFrom, so a label has to be read before it gets its context.
    if (!m_shown && context && context->GetImage())
        context->GetImage()->InsertValue(NAnnot::tagSpineLabel, m_label);
    CAnnotText::SetImageContext(context);
}

HICON CAnnotSpineLabel::GetCursor(CPoint) const {
    return reinterpret_cast<HICON>(LoadCursor(nullptr, GetInfo().cursor));
}

// A hidden label draws nothing and reports an empty rectangle.
CRect CAnnotSpineLabel::DrawImpl() { return m_shown ? CAnnotText::DrawImpl() : CRect(0, 0, 0, 0); }

void CAnnotSpineLabel::WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const {
    CAnnotText::WriteTo(item, orient, resolveModifier);
    // The base class has just written the shortened label as the text. Writing the stored text
    // afterwards puts the full wording back into the item.
    item->InsertValue(NAnnot::tagUnformattedTextValue, m_storedText);
}

bool CAnnotSpineLabel::ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) {
    if (!CAnnotText::ReadFrom(item, area)) return false;
    // Taken before SetText replaces the text with the label, since WriteTo needs the original
    // wording.
    m_storedText = GetText();
    NVAnnot::IsSpineLabel(m_storedText, &m_shown, &m_label);
    SetText(m_label);
    // Cleared again because SetText comes after the base class cleared it.
    SetModifiedFlag(false);
    return true;
}
