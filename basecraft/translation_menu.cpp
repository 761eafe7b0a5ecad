// The translation of menus, which the window layer's menus need: built
// with the application base (BaseCraftUi), not in the foundation library.
#include "basecraft/translation.h"
#include "basecraft/translation_menu.h"

bool CLocaleDb::TranslateMenu(CString menuId, CMenu* menu) const {
    if (!menu) return false;
    bool all = true;
    for (int position = 0; position < menu->GetMenuItemCount(); ++position) {
        UINT type = 0, id = 0;
        if (!menu->GetMenuItemInfo(position, &type, &id)) continue;
        if (type & (MFT_SEPARATOR | MFT_BITMAP)) continue;
        CString itemText;
        menu->GetMenuString(position, itemText, MF_BYPOSITION, 1024);
        CString translated;
        if (!FindString(menuId + L"." + itemText, translated)) all = false;
        // The item keeps its state (grayed, checked) with its new text.
        const UINT state = menu->GetMenuState(position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        menu->ModifyMenu(position, MF_BYPOSITION | type | state, id, translated);
        if (CMenu* submenu = menu->GetSubMenu(position))
            if (!TranslateMenu(menuId + L"." + itemText, submenu)) all = false;
    }
    return all;
}
