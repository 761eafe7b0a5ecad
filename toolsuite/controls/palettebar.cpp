/*
 * Samples a colour LUT evenly over the length of a rectangle and paints one solid stripe per
 * pixel.
 */
#include "toolsuite/controls/palettebar.h"

#include "platform/ui/dc.h"

#include <utility>

CPaletteBar::CPaletteBar(ref_ptr<const CDPaletteColorLUT> lut) : m_lut(std::move(lut)) {}

void CPaletteBar::Draw(CDC* dc, const CRect& rect, bool horizontal) const {
    const int width = rect.Width();
    const int height = rect.Height();
    if (!dc || !m_lut || width <= 0 || height <= 0) return;
    const int count = horizontal ? width : height;
    // The length in pixels sets the sampling, not the LUT's size: 200 pixels give a step of 0.005,
    // so stripe 50 reads at about 0.25.
    const double step = 1.0 / count;
    // Accumulated as the positions are read: the last stripe stays below 1.0.
    double position = 0.0;
    for (int i = 0; i < count; ++i) {
        const COLORREF colour = static_cast<COLORREF>(m_lut->GetVOILUTEntry(position));
        if (horizontal)
            dc->FillSolidRect(rect.left + i, rect.top, 1, height, colour);
        else
            dc->FillSolidRect(rect.left, rect.bottom - 1 - i, width, 1, colour);
        position += step;
    }
}
