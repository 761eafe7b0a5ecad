// CMenu: a menu as items by position (text items, separators, bitmaps and
// submenus), with the framework's by-position calls that translating menus
// needs. It stands until the window layer brings the menus of the user
// interface, which keep these calls.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>
#include <vector>

// Menu flags (ModifyMenu, AppendMenu, GetMenuState).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
// Item types (MENUITEMINFO fType).
constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // flags: MF_STRING, MF_SEPARATOR or MF_BITMAP with state flags; a
    // submenu (MF_POPUP) is handed over to this menu.
    bool AppendMenu(UINT flags, UINT id = 0, const CString& text = CString());
    bool AppendMenu(UINT flags, std::unique_ptr<CMenu> submenu, const CString& text);

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // The identifier, or -1 for a submenu and 0 for a separator; by position.
    UINT GetMenuItemID(int position) const;
    // The item's type (MFT_...) and identifier, as GetMenuItemInfo gives them.
    bool GetMenuItemInfo(int position, UINT* type, UINT* id) const;
    // The flags of the item (by position), MF_POPUP for a submenu.
    UINT GetMenuState(int position, UINT flags) const;
    // At most maxCount characters of the item's text; the length copied.
    int GetMenuString(int position, CString& text, UINT flags, int maxCount = 1024) const;
    // Replaces the item's flags, identifier and text by position; an item
    // that opens a submenu keeps it.
    bool ModifyMenu(int position, UINT flags, UINT id, const CString& text);
    CMenu* GetSubMenu(int position) const;

private:
    struct CItem {
        UINT flags = MF_STRING;
        UINT id = 0;
        CString text;
        std::unique_ptr<CMenu> submenu;
    };
    const CItem* At(int position) const;

    std::vector<CItem> m_items;
};
