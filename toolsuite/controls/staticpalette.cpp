/*
 * Frames a palette strip and leaves its drawing to a CPaletteBar, which exists exactly while a LUT
 * is set. SetLUT swaps the two together and asks for a repaint, and Paint uses the painter's
 * presence to choose between strip and plain fill.
 */
#include "toolsuite/controls/staticpalette.h"

#include "toolsuite/controls/bufferedpaint.h"

#include "platform/ui/dc.h"
#include "widgetry/wndutils.h"

#include <utility>

BEGIN_MESSAGE_MAP(CStaticPalette, CUIControl<CStatic>)
ON_WM_PAINT()
END_MESSAGE_MAP()

CStaticPalette::CStaticPalette() = default;

CStaticPalette::~CStaticPalette() {
    m_painter.reset();
    m_lut = nullptr;
}

void CStaticPalette::SetLUT(ref_ptr<const CDPaletteColorLUT> lut) {
    if (lut.get() != m_lut.get()) {
        // The painter takes its own reference first, because the move on the next line empties
        // lut.
        m_painter = lut ? std::make_unique<CPaletteBar>(lut) : nullptr;
        m_lut = std::move(lut);
    }
    if (m_hWnd) Invalidate(TRUE);
}

void CStaticPalette::Paint(CDC* dc, const CRect& client) const {
    CRect field = client;
    dc->DrawEdge(&field, EDGE_SUNKEN, BF_RECT);
    field.DeflateRect(2, 2);
    if (m_painter)
        m_painter->Draw(dc, field, false);
    else if (field.Width() > 0 && field.Height() > 0)
        dc->FillSolidRect(&field, NUIWndUtils::GetSkinSysColor(COLOR_BTNFACE));
}

void CStaticPalette::OnPaint() {
    NToolSuitePaint::PaintBuffered(this, [this](CDC* dc, const CRect& client) { Paint(dc, client); });
}
