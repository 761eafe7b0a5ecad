// Menus held as data, by position.
#include "basecraft/translation_menu.h"

#include <algorithm>

bool CMenu::AppendMenu(UINT flags, UINT id, const CString& text) {
    if (flags & MF_POPUP) return false;
    m_items.push_back(CItem{flags, id, text, nullptr});
    return true;
}

bool CMenu::AppendMenu(UINT flags, std::unique_ptr<CMenu> submenu, const CString& text) {
    if (!submenu) return false;
    m_items.push_back(CItem{flags | MF_POPUP, 0, text, std::move(submenu)});
    return true;
}

const CMenu::CItem* CMenu::At(int position) const {
    return position >= 0 && position < GetMenuItemCount() ? &m_items[static_cast<std::size_t>(position)] : nullptr;
}

UINT CMenu::GetMenuItemID(int position) const {
    const CItem* item = At(position);
    if (!item) return 0;
    if (item->submenu) return static_cast<UINT>(-1);
    return (item->flags & MF_SEPARATOR) ? 0 : item->id;
}

bool CMenu::GetMenuItemInfo(int position, UINT* type, UINT* id) const {
    const CItem* item = At(position);
    if (!item) return false;
    *type = item->flags & (MFT_BITMAP | MFT_SEPARATOR);
    *id = item->id;
    return true;
}

UINT CMenu::GetMenuState(int position, UINT) const {
    const CItem* item = At(position);
    return item ? item->flags : static_cast<UINT>(-1);
}

int CMenu::GetMenuString(int position, CString& text, UINT, int maxCount) const {
    const CItem* item = At(position);
    text = item ? item->text.Left(std::max(maxCount, 0)) : CString();
    return text.GetLength();
}

bool CMenu::ModifyMenu(int position, UINT flags, UINT id, const CString& text) {
    if (!At(position)) return false;
    CItem& item = m_items[static_cast<std::size_t>(position)];
    item.flags = (flags & ~MF_BYPOSITION) | (item.submenu ? MF_POPUP : 0);
    item.id = item.submenu ? 0 : id;
    item.text = text;
    return true;
}

CMenu* CMenu::GetSubMenu(int position) const {
    const CItem* item = At(position);
    return item ? item->submenu.get() : nullptr;
}
