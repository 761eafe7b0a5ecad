/*
 * Fills and paints two owner-drawn combo boxes whose items are numbers held as item data: a colour
 * value in one, a pen style in the other. Selection, sorting and drawing work from that number,
 * never from a text.
 */
#include "widgetry/colorcombo.h"

#include "widgetry/wndutils.h"

#include "platform/ui/dc.h"

namespace {

constexpr UINT kNoItem = static_cast<UINT>(-1);

// The margin of 2 pixels keeps the fill off the focus rectangle, which is drawn on the item's
// outer edge.
CRect Inner(const RECT& item) {
    CRect r(item);
    r.DeflateRect(2, 2);
    return r;
}

} // namespace

void CUIColorComboBox::AddColor(COLORREF color) {
    const int index = AddString(L"color");
    if (index >= 0) SetItemData(index, color);
}

void CUIColorComboBox::SelectColor(COLORREF color) {
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (GetColor(i) == color) {
            SetCurSel(i);
            return;
        }
    SetCurSel(0);
}

void CUIColorComboBox::DrawItem(DRAWITEMSTRUCT* item) {
    // An empty field has no colour to show.
    if (item->itemID == kNoItem) return;
    const CRect inner = Inner(item->rcItem);
    item->hDC->FillSolidRect(&inner, static_cast<COLORREF>(item->itemData));
    if (item->itemAction == ODA_FOCUS) item->hDC->DrawFocusRect(&item->rcItem);
}

void CUIColorComboBox::MeasureItem(MEASUREITEMSTRUCT* item) { item->itemHeight = 20; }

int CUIColorComboBox::CompareItem(COMPAREITEMSTRUCT* item) {
    // Subtracted in 64 bits so that unsigned values cannot wrap: red (0x0000FF) against green
    // (0x00FF00) gives 255 - 65280 = -65025, and red sorts first.
    return static_cast<int>(static_cast<long long>(item->itemData1) - static_cast<long long>(item->itemData2));
}

void CUILineStyleComboBox::FillBox() {
    for (int style = PS_SOLID; style <= PS_DASHDOTDOT; ++style)
        AddString(reinterpret_cast<const wchar_t*>(static_cast<std::intptr_t>(style)));
}

void CUILineStyleComboBox::SetColorFore(COLORREF color) {
    m_color = color;
    Invalidate();
}

void CUILineStyleComboBox::DrawItem(DRAWITEMSTRUCT* item) {
    CDC* dc = item->hDC;
    const CRect inner = Inner(item->rcItem);
    // A pure focus change skips the repaint: DrawFocusRect inverts pixels, so a second call
    // removes the rectangle.
    if (item->itemAction == ODA_DRAWENTIRE) {
        const COLORREF window = NUIWndUtils::GetSkinSysColor(COLOR_WINDOW);
        dc->FillSolidRect(&inner, window);
        const int style = item->itemID == kNoItem ? -1 : static_cast<int>(item->itemData);
        if (style != -1) {
            // Width 0 gives a line one pixel wide; dashed and dotted styles need a width of at
            // most 1.
            CPen pen(style, 0, m_color);
            CPen* old = dc->SelectObject(&pen);
            // The gaps of a broken line are filled with the background colour, so it is set to
            // match the field.
            const COLORREF oldBack = dc->SetBkColor(window);
            const int y = (inner.top + inner.bottom) / 2;
            dc->MoveTo(inner.left + 2, y);
            dc->LineTo(inner.right - 2, y);
            dc->SetBkColor(oldBack);
            // The pen must leave the device context before its destructor deletes it.
            dc->SelectObject(old);
        }
    }
    if (item->itemAction == ODA_FOCUS) dc->DrawFocusRect(&item->rcItem);
}
