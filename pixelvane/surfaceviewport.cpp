// The viewport's texts and icons on a CVSurface: the icon row at the top
// left, the permanent text line centred at the top and what that line
// says, the image's corner texts below both and the caliper.
#include "pixelvane/annotviewport.h"
#include "pixelvane/filter.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagedata.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surface.h"

#include "basecraft/rg.h"
#include "modelcore/image.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "widgetry/fontinfo.h"
#include "widgetry/txttranslator.h"

#include <algorithm>
#include <vector>

namespace {

constexpr COLORREF kNoColour = 0xFFFFFFFF;

// The corner texts of the image at the level, kept by the image's display
// cache, in place order.
std::vector<CVAnnotViewport*> CornerAnnots(CDImage* image, EVAnnotLevel level) {
    std::vector<CVAnnotViewport*> annots;
    for (const auto& annot : CVImageData::Get(image)->GetViewportAnnots(level).Items()) annots.push_back(annot.get());
    return annots;
}

// Whether the context shows corner texts or the caliper.
bool HasViewportTexts(CVImageContext* context) {
    if (!context || !context->GetImage() || context->GetAnnotLevel() == ANNOT_LEVEL_NONE) return false;
    return !CornerAnnots(context->GetImage(), context->GetAnnotLevel()).empty() ||
           context->GetShowCaliper(context->GetAnnotLevel());
}

} // namespace

void CVSurface::SetShowPermanentAnnot(bool show) {
    if (show == m_showPermanent) return;
    m_showPermanent = show;
    Invalidate();
}

void CVSurface::SetCaption(const CString& text, COLORREF colour) {
    m_caption = text;
    m_captionColour = colour;
    Invalidate();
}

void CVSurface::SetViewportIcons(CImageList* list, const std::vector<int>& indices) {
    if (list == m_icons && indices == m_iconIndices) return;
    m_icons = list;
    m_iconIndices = indices;
    Invalidate();
}

CRect CVSurface::GetIconRect(int index) const {
    const auto at = std::find(m_iconIndices.begin(), m_iconIndices.end(), index);
    int cx = 0, cy = 0;
    if (!m_icons || at == m_iconIndices.end() || !m_icons->GetImageSize(&cx, &cy)) return CRect(4, 4, 4, 4);
    // Images of a list share one size: the row's icons stand side by side.
    const int left = 4 + static_cast<int>(at - m_iconIndices.begin()) * cx;
    return CRect(left, 4, left + cx, 4 + cy);
}

std::pair<CString, COLORREF> CVSurface::GetPermanentAnnotText(CVImageContext* context) const {
    COLORREF colour = kNoColour;
    CString first;
    if (!m_error.IsEmpty()) {
        first = m_error;
    } else if (!m_caption.IsEmpty()) {
        first = m_caption;
        colour = m_captionColour;
    } else if (context && context->GetImage()) {
        first = CVImageData::Get(context->GetImage())->GetPermanentAnnotText();
    }
    CString text = first;
    if (context && context->GetImage()) {
        const CString user = CVImageData::Get(context->GetImage())->GetUserAnnotText();
        if (!user.IsEmpty()) text = text.IsEmpty() ? user : text + L", " + user;
    }
    if (context) {
        if (const ref_ptr<const CVFilter> filter = context->GetFilter()) {
            CString line = NVLanguageTable::GetString(LE_FILTER);
            line.Replace(L"%1", CTxtTranslator::Instance()->GetDisplayString(filter->GetFilterName(), L"Filter").GetString());
            text = text.IsEmpty() ? line : text + L", " + line;
        }
    }
    return {text, colour};
}

void CVSurface::DrawViewportAnnots(CVImageContext* context, CCtlFontInfo& font, CDC* dc) {
    if (!dc) return;
    // The font lives only as long as the caller's font description, while a
    // surface keeps its context: everything selected here is undone below.
    const int saved = dc->SaveDC();
    dc->SelectObject(font.GetFont(dc));
    dc->SetTextColor(font.GetColor());
    if (m_icons)
        for (int index : m_iconIndices) m_icons->Draw(dc, index, GetIconRect(index).TopLeft(), ILD_NORMAL);
    dc->SetBkMode(TRANSPARENT);
    bool drawn = false;
    if (m_showPermanent || !m_error.IsEmpty()) {
        const auto [text, colour] = GetPermanentAnnotText(context);
        if (!text.IsEmpty()) {
            drawn = true;
            m_permanent->SetText(text);
            m_permanent->SetColor(colour == kNoColour ? font.GetColor() : colour);
            m_permanent->Draw(this, dc, context, 0);
        }
    }
    const int belowPermanent = drawn ? m_permanent->GetRectBounds().bottom : 0;
    int belowIcons = 0;
    if (m_icons)
        for (int index : m_iconIndices) belowIcons = std::max(belowIcons, GetIconRect(index).bottom);
    // The permanent line is a line of its own: the top-left text, below the
    // icons, also keeps below it, as a long line such as the lossy
    // compression's reaches into the left corner.
    const int belowTopLeft = std::max(belowIcons, belowPermanent);
    int caliperX = GetSizeDIB().cx;
    if (CDImage* image = context ? context->GetImage() : nullptr; image && context->GetAnnotLevel() != ANNOT_LEVEL_NONE) {
        for (CVAnnotViewport* annot : CornerAnnots(image, context->GetAnnotLevel())) {
            annot->SetColor(font.GetColor());
            annot->Draw(this, dc, context, annot->IsTopLeft() ? belowTopLeft : belowPermanent);
            // A text that drew nothing this time keeps its old rectangle.
            if (annot->IsCenterRight() && !annot->GetResolvedText(context).IsEmpty())
                caliperX = annot->GetRectBounds().left;
        }
    }
    if (context && context->GetShowCaliper(context->GetAnnotLevel()))
        CVAnnotViewport::DrawCaliper(this, dc, context, font.GetColor(), CPoint(caliperX - 8, GetSizeDIB().cy / 2));
    dc->RestoreDC(saved);
}

void CVSurface::DrawViewportAnnots(CVImageContext* context, CCtlFontInfo& font) {
    // The context of an 8- or 16-bit picture is a 32-bit copy written back
    // when it is let go: not worth making when there is nothing to draw.
    const bool icons = m_icons && !m_iconIndices.empty();
    const bool text = (m_showPermanent || !m_error.IsEmpty()) && !GetPermanentAnnotText(context).first.IsEmpty();
    if (!icons && !text && !HasViewportTexts(context)) return;
    CDC* dc = GetDC();
    if (dc) DrawViewportAnnots(context, font, dc);
    ReleaseDC(dc);
}
