// CStaticPalette: a sunken field that shows one palette colour LUT as a
// vertical strip, its first entry at the bottom; the button face colour
// while it has none.
#pragma once

#include "toolsuite/controls/palettebar.h"

#include "platform/ui/controls.h"
#include "widgetry/wndmove.h"

#include <memory>

class CStaticPalette : public CUIControl<CStatic> {
public:
    CStaticPalette();
    ~CStaticPalette() override;

    // Repaints in any case; a new painter only for another LUT.
    void SetLUT(ref_ptr<const CDPaletteColorLUT> lut);
    const CDPaletteColorLUT* GetLUT() const { return m_lut.get(); }
    const CPaletteBar* GetPainter() const { return m_painter.get(); }

    // The picture of the field for a client rectangle.
    void Paint(CDC* dc, const CRect& client) const;

protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    ref_ptr<const CDPaletteColorLUT> m_lut;
    std::unique_ptr<CPaletteBar> m_painter;
};
