// CUIFontListBox: the owner-drawn list in which the view settings show and
// collect the item fonts, one row per font (kind name, condition tag,
// condition value), each row drawn in its own font and colour.
#pragma once

#include "basecraft/rgr.h"
#include "platform/ui/commctrl.h"
#include "queuegrid/header/wlfont.h"
#include "widgetry/wndmove.h"

class CUIFontListBox : public CUIControl<CListCtrl> {
public:
    // A copy of the font goes into a new row at the index (-1: at the end).
    void AddFont(CUIWLFont* font, int index = -1);
    // The fonts of the rows in row order (shared, not copied).
    bool GetFonts(RGR<CUIWLFont>& fonts) const;
    // Every row's texts again, after the kind names or the fonts changed.
    void RefreshTexts();
    // The condition columns of the row: the tag's name and the value's display text.
    void SetRowTexts(int row, const CUIWLFont* font);

    void DrawItem(DRAWITEMSTRUCT* item) override;
    // A font of character height h gives rows h + 6 pixels high.
    void MeasureItem(MEASUREITEMSTRUCT* item) override;

private:
    CUIWLFont* RowFont(int row) const;

    RGR<CUIWLFont> m_fonts;
};
