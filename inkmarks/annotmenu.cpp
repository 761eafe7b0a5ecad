/*
 * Builds an annotation's pop-up menu from a bit mask and the annotation's own state. Create makes
 * the empty menu, lets Build append the items, and hands the menu out after TidySeparators; a
 * failure on the way gives null and drops the half-built menu. Build can therefore append a
 * separator without knowing whether an item will follow it.
 */
#include "inkmarks/annotmenu.h"

#include "basecraft/eventlog.h"
#include "pixelvane/annot.h"
#include "pixelvane/langtable.h"

namespace {

bool Has(unsigned long mask, NVAnnot::EMenuItem item) { return (mask & item) != 0; }

BOOL AppendString(CMenu* menu, UINT id, ELanguageEntry entry) {
    return menu->AppendMenu(MF_STRING, id, NVLanguageTable::GetString(entry).GetString());
}

} // namespace

std::unique_ptr<CAnnotMenu> CAnnotMenu::Create(unsigned long mask, const CVAnnot& annot) {
    std::unique_ptr<CAnnotMenu> menu(new CAnnotMenu);
    if (!menu->CreatePopupMenu()) {
        NGEventLog::LogIf(NGEventLog::Error, 11536, L"could not create annotation popup menu");
        return nullptr;
    }
    if (!menu->Build(mask, annot)) return nullptr;
    TidySeparators(menu.get());
    return menu;
}

bool CAnnotMenu::Build(unsigned long mask, const CVAnnot& annot) {
    using namespace NVAnnot;
    bool styled = false;
    if (Has(mask, MENU_FONT)) {
        AppendString(this, ID_ANNOT_FONT, LE_FONT_COLOR);
        styled = true;
    }
    if (Has(mask, MENU_LINE_STYLE)) {
        auto styles = std::make_unique<CMenu>();
        if (!styles->CreatePopupMenu()) {
            NGEventLog::LogIf(NGEventLog::Error, 12819, L"could not create line style popup menu");
            return false;
        }
        // Style n pairs command 27111 + n with language entry LE_SOLID + n, so the five entries
        // must stay consecutive and in line style order; style 2 gets command 27113.
        for (int style = 0; style < 5; ++style)
            AppendString(styles.get(), ID_ANNOT_LINE_STYLE_FIRST + style, static_cast<ELanguageEntry>(LE_SOLID + style));
        styles->CheckMenuRadioItem(ID_ANNOT_LINE_STYLE_FIRST, ID_ANNOT_LINE_STYLE_LAST,
                                   ID_ANNOT_LINE_STYLE_FIRST + annot.GetLineStyle(), MF_BYCOMMAND);
        // The move gives the submenu away and leaves styles empty, so its items and radio mark
        // have to be set before this.
        AppendMenu(MF_POPUP, std::move(styles), NVLanguageTable::GetString(LE_LINE_STYLE));
        styled = true;
    }
    const CString typeName = CVAnnot::GetTypeName(annot.GetType(), annot.GetROIType());
    // Mask 0x0008 alone adds nothing, as no style item was appended; Create then returns an empty
    // menu, not null.
    if (Has(mask, MENU_KEEP_SETTINGS) && styled && !typeName.IsEmpty()) {
        auto keep = std::make_unique<CMenu>();
        if (!keep->CreatePopupMenu()) {
            NGEventLog::LogIf(NGEventLog::Error, 12820, L"could not create 'keep settings' popup menu");
            return false;
        }
        AppendString(keep.get(), ID_ANNOT_KEEP_FOR_ALL, LE_FOR_ALL);
        keep->AppendMenu(MF_STRING, ID_ANNOT_KEEP_FOR_TYPE, typeName.GetString());
        AppendMenu(MF_POPUP, std::move(keep), NVLanguageTable::GetString(LE_KEEP_SETTINGS));
    }
    // With mask 0x0002 the menu is the font item and this separator, which TidySeparators removes
    // again as trailing.
    if (GetMenuItemCount() > 0) AppendMenu(MF_SEPARATOR);
    if (Has(mask, MENU_SHOW_INFO)) AppendString(this, ID_ANNOT_SHOW_INFO, LE_SHOW_INFO);
    if (Has(mask, MENU_CUT)) AppendString(this, ID_ANNOT_CUT, LE_CUT);
    if (Has(mask, MENU_COPY)) AppendString(this, ID_ANNOT_COPY, LE_COPY);
    if (Has(mask, MENU_EDIT_TEXT) && annot.IsTextEditable()) AppendString(this, ID_ANNOT_EDIT_TEXT, LE_EDIT_TEXT);
    if (Has(mask, MENU_DELETE)) AppendString(this, ID_ANNOT_DELETE, LE_DELETE);
    return true;
}

void CAnnotMenu::TidySeparators(CMenu* menu) {
    bool previousSeparator = true; // a separator may not open the menu
    for (int i = 0; i < menu->GetMenuItemCount();) {
        UINT type = 0, id = 0;
        menu->GetMenuItemInfo(i, &type, &id);
        const bool separator = (type & MFT_SEPARATOR) != 0;
        if (separator && previousSeparator) {
            // The next item slides into position i, so i stays put and the loop reads the shrunken
            // count again.
            menu->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
            continue;
        }
        if (CMenu* sub = menu->GetSubMenu(i)) TidySeparators(sub);
        previousSeparator = separator;
        ++i;
    }
    // The loop leaves no two separators in a row, so one deletion is enough at the end.
    const int count = menu->GetMenuItemCount();
    UINT type = 0, id = 0;
    if (count > 0 && menu->GetMenuItemInfo(count - 1, &type, &id) && (type & MFT_SEPARATOR))
        menu->DeleteMenu(static_cast<UINT>(count - 1), MF_BYPOSITION);
}
