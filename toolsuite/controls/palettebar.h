// CPaletteBar: draws a palette colour LUT as a strip of one-pixel stripes,
// the first entry at the left (horizontal) or at the bottom (vertical).
#pragma once

#include "basecraft/refobject.h"
#include "modelcore/palettecolorlut.h"

class CDC;
class CRect;

class CPaletteBar {
public:
    explicit CPaletteBar(ref_ptr<const CDPaletteColorLUT> lut);

    // Stripe i of n shows the LUT at i / n; an empty rectangle draws nothing.
    void Draw(CDC* dc, const CRect& rect, bool horizontal) const;
    const CDPaletteColorLUT* GetLUT() const { return m_lut.get(); }

private:
    ref_ptr<const CDPaletteColorLUT> m_lut;
};
