// The owner-drawn list of a view's item fonts.
#include "queuegrid/header/wlfontlist.h"

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "tagstream/dictionary.h"
#include "tagwidgets/displayconv.h"
#include "widgetry/wndutils.h"

#include <cstdlib>
#include <memory>

namespace {

// Skin colours of the rows' backgrounds: selected, and the window's.
constexpr int kSelectedBackColour = 13;
constexpr int kWindowColour = 5;
// Rows are this much higher than the characters of their font (a record's
// height is negative for the character height, positive for the cell height).
constexpr int kRowPadding = 6;

} // namespace

CUIWLFont* CUIFontListBox::RowFont(int row) const {
    // The check also catches an item number of -1, which owner drawing can pass when no row is
    // meant; DrawItem and MeasureItem rely on the null.
    if (row < 0 || row >= GetItemCount()) return nullptr;
    return reinterpret_cast<CUIWLFont*>(GetItemData(row));
}

void CUIFontListBox::AddFont(CUIWLFont* font, int index) {
    if (!font) return;
    if (index < 0 || index > GetItemCount()) index = GetItemCount();
    const int row = InsertItem(index, font->GetKindName());
    // The copy is made only after the row exists, so a failed insertion leaves nothing behind.
    if (row < 0) return;
    CUIWLFont* copy = new CUIWLFont(*font);
    m_fonts.Add(copy);
    // The row carries a bare pointer while m_fonts holds the copy. m_fonts is in order of adding,
    // which differs from row order after an insertion in the middle, so GetFonts goes by the rows.
    SetItemData(row, reinterpret_cast<DWORD_PTR>(copy));
    SetRowTexts(row, copy);
}

bool CUIFontListBox::GetFonts(RGR<CUIWLFont>& fonts) const {
    fonts.RemoveAll();
    for (int row = 0; row < GetItemCount(); ++row)
        if (CUIWLFont* font = RowFont(row)) fonts.Add(font);
    return true;
}

void CUIFontListBox::RefreshTexts() {
    for (int row = 0; row < GetItemCount(); ++row) {
        CUIWLFont* font = RowFont(row);
        if (!font) continue;
        SetItemText(row, 0, font->GetKindName());
        SetRowTexts(row, font);
    }
}

void CUIFontListBox::SetRowTexts(int row, const CUIWLFont* font) {
    if (!font || font->m_conditionTag == 0) {
        SetItemText(row, 1, L"");
        SetItemText(row, 2, L"");
        return;
    }
    const NDcm::CTag tag(static_cast<unsigned int>(font->m_conditionTag));
    // The "no tag entered" value is not looked up in the dictionary; like a tag without a
    // description it shows as the tag's own text.
    CString name = font->m_conditionTag == CUIWLFont::kNoTag ? CString() : NDcm::GetDescription(tag, CString());
    if (name.IsEmpty()) name = tag.ToString();
    SetItemText(row, 1, name);
    SetItemText(row, 2, NVevavAzo::GetDisplayString(tag, font->m_conditionValue));
}

void CUIFontListBox::DrawItem(DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    const int row = static_cast<int>(item->itemID);
    CUIWLFont* font = RowFont(row);
    if (!font) return;
    CDC* dc = item->hDC;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // Null when no font can be made; the row is then drawn with the font already in the DC.
    const std::unique_ptr<CFont> created(font->CreateFont(this, dc));
    CFont* old = created ? dc->SelectObject(created.get()) : nullptr;
    const COLORREF back = NUIWndUtils::GetSkinSysColor(selected ? kSelectedBackColour : kWindowColour);
    dc->SetTextColor(font->GetTextColor(selected));
    dc->SetBkColor(back);
    CRect rect(item->rcItem);
    dc->FillSolidRect(&rect, back);
    dc->DrawText(GetItemText(row, 0), &rect, DT_VCENTER);
    // The old font must go back before the new one is destroyed at the end of the function, since
    // GDI must not lose a font that is still selected.
    if (created) dc->SelectObject(old);
}

void CUIFontListBox::MeasureItem(MEASUREITEMSTRUCT* item) {
    if (!item) return;
    CUIWLFont* font = RowFont(static_cast<int>(item->itemID));
    LOGFONTW logFont;
    // The absolute value covers both signs of the height: -16 and 16 each give a row of 22.
    // Without a font the preset height stays.
    if (font && font->GetLogFont(&logFont, this, nullptr))
        item->itemHeight = static_cast<UINT>(kRowPadding + std::abs(logFont.lfHeight));
}
