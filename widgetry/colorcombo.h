// Owner-drawn combo boxes of annotation settings: CUIColorComboBox, whose
// items are colours drawn as colour fields, and CUILineStyleComboBox,
// whose items are the five pen styles drawn as lines in one colour.
#pragma once

#include "platform/ui/controls.h"

class CUIColorComboBox : public CComboBox {
public:
    // An item "color" with the colour as its data.
    void AddColor(COLORREF color);
    // The first item of that colour, else the first item.
    void SelectColor(COLORREF color);
    COLORREF GetColor(int index) const { return static_cast<COLORREF>(CComboBox::GetItemData(index)); }

    void DrawItem(DRAWITEMSTRUCT* item) override;
    // Every item is 20 pixels high.
    void MeasureItem(MEASUREITEMSTRUCT* item) override;
    // By the item data's value: a sorted box orders by it.
    int CompareItem(COMPAREITEMSTRUCT* item) override;
};

// Create it owner-drawn (CBS_OWNERDRAWFIXED) without CBS_HASSTRINGS, so that
// an item's value is its data.
class CUILineStyleComboBox : public CUIColorComboBox {
public:
    // The styles PS_SOLID to PS_DASHDOTDOT, in this order.
    void FillBox();
    // The lines' colour; repaints.
    void SetColorFore(COLORREF color);
    int GetItemData(int index) const { return static_cast<int>(CComboBox::GetItemData(index)); }

    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    COLORREF m_color = 0;
};
