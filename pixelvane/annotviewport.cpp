#include "pixelvane/annotviewport.h"

#include "pixelvane/surface.h"
#include "platform/ui/dc.h"

#include <algorithm>

COLORREF CVAnnotViewport::s_colorShadow = 0;
UINT CVAnnotViewport::s_dtFormat = DT_NOPREFIX | DT_WORD_ELLIPSIS;

std::unique_ptr<CVAnnotViewport> CVAnnotViewport::CreatePermanentTextAnnot(const CString& text) {
    std::unique_ptr<CVAnnotViewport> annot(new CVAnnotViewport(DT_CENTER));
    annot->SetText(text);
    return annot;
}

void CVAnnotViewport::Draw(CVSurface* surface, CDC* dc, CVImageContext*, int minTop) {
    if (!surface || !dc || m_text.IsEmpty()) return;
    const CSize size = surface->GetSizeDIB();
    CRect bounds(0, 0, size.cx, size.cy);
    dc->DrawText(m_text, &bounds, m_drawFlags | s_dtFormat | DT_CALCRECT);
    const int width = bounds.Width(), height = bounds.Height();
    const int dx = (m_drawFlags & DT_RIGHT) ? size.cx - width - 4 : (m_drawFlags & DT_CENTER) ? (size.cx - width) / 2 : 4;
    const int dy = (m_drawFlags & DT_BOTTOM)    ? size.cy - height - 4
                   : (m_drawFlags & DT_VCENTER) ? (size.cy - height) / 2
                                                : std::max(minTop, 4);
    bounds.OffsetRect(dx - bounds.left, dy - bounds.top);
    CRect shadow = bounds;
    shadow.OffsetRect(1, 1);
    const COLORREF previous = dc->SetTextColor(s_colorShadow);
    dc->DrawText(m_text, &shadow, m_drawFlags | s_dtFormat);
    dc->SetTextColor(m_colour);
    dc->DrawText(m_text, &bounds, m_drawFlags | s_dtFormat);
    dc->SetTextColor(previous);
    m_bounds.UnionRect(bounds, shadow);
}
