// CMenu: a menu bar or popup menu, a list of items (command, separator or
// popup) with their texts and states. A menu handle names the list; the
// CMenu that created it owns it, unless it was handed to a window
// (SetMenu) or to a parent menu as its popup.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <memory>
#include <vector>

class CWnd;
struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
// Column breaks: the item starts a new column (MF_MENUBARBREAK with a line
// between the columns).
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
// Drawn by the menu object (DrawItem, MeasureItem) through the owner
// window's WM_DRAWITEM and WM_MEASUREITEM; the text argument of the
// insertion is the item's data instead.
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_RADIOCHECK = 0x0200;
constexpr UINT TPM_LEFTALIGN = 0x0000;
// Items are chosen with either button (the toolkit's menus always allow it).
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT kMenuError = 0xFFFFFFFF;
// Item types, as GetMenuItemInfo gives them.
constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;

// The items behind a menu handle.
struct HMENU__ {
    struct CItem {
        UINT flags = 0; // MF_ state and kind bits
        UINT id = 0;
        CString text;
        UINT_PTR data = 0; // the item data; an owner-drawn item's is what its insertion gave as text
        std::unique_ptr<HMENU__> popup;
    };
    std::vector<CItem> items;
    bool popupMenu = false;
};

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    // Destroys the menu it owns.
    virtual ~CMenu();

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // A view of a handle that does not own it; lives as long as the handle.
    static CMenu* FromHandle(HMENU menu);
    // The object that created or attached the handle and holds it still; null for none.
    static CMenu* FromHandlePermanent(HMENU menu);
    // The object of a live menu (held, or a submenu already handed out by
    // FromHandle or GetSubMenu) whose handle, cut to the 32 bits that an
    // automation event's long carries, is value; null when none or more
    // than one matches (the cut value names no menu for sure).
    static CMenu* FromEventHandle(long value);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // A menu bar with the items of the resource chain's menu of that id (a
    // pop-up menu is its first item's popup); false when no bundle has one
    // or this object holds a menu already.
    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();
    BOOL Attach(HMENU menu);
    // Gives the handle up: the caller or the window it goes to owns it.
    HMENU Detach();

    // MF_POPUP items take ownership of the popup handle in idNewItem. A
    // CMenu without a menu makes one at its first item.
    BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, const wchar_t* text = nullptr);
    // Appends the submenu's menu as a popup item; the submenu object goes.
    BOOL AppendMenu(UINT flags, std::unique_ptr<CMenu> submenu, const CString& text);
    // The item's type (MFT_) and id, by position.
    BOOL GetMenuItemInfo(int position, UINT* type, UINT* id) const;
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idNewItem = 0, const wchar_t* text = nullptr);
    // An item that opens a popup keeps it unless flags give a new one.
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idNewItem = 0, const wchar_t* text = nullptr);
    // Removes an item; its popup is destroyed.
    BOOL DeleteMenu(UINT position, UINT flags);
    // Removes an item; its popup is handed back undestroyed (by position: the caller owns it).
    BOOL RemoveMenu(UINT position, UINT flags);
    UINT EnableMenuItem(UINT idItem, UINT enable);
    UINT CheckMenuItem(UINT idItem, UINT check);
    // Checks item with a radio mark and clears the marks of the other items
    // from first to last (ids with MF_BYCOMMAND, searching popups; else
    // positions); false when item lies outside the range or is not found.
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
    UINT GetMenuState(UINT id, UINT flags) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    // At most maxCount characters of the item's text; the length copied.
    int GetMenuString(UINT idItem, CString& text, UINT flags, int maxCount = 1024) const;
    CMenu* GetSubMenu(int position) const;
    // Shows the popup at the screen point: with TPM_RETURNCMD the chosen
    // id, else TRUE after WM_COMMAND went to owner.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    // The data of an item (MF_BYCOMMAND or MF_BYPOSITION); 0 for none.
    BOOL SetMenuItemData(UINT item, UINT_PTR data, UINT flags);
    UINT_PTR GetMenuItemData(UINT item, UINT flags) const;

    // An owner-drawn item of this menu: its size and its picture, asked for
    // by the owner window's WM_MEASUREITEM and WM_DRAWITEM (CtlType ODT_MENU;
    // a drawn item's hwndItem is the menu handle).
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    virtual void MeasureItem(MEASUREITEMSTRUCT* item);

    // The item an id or position names, searching popups for an id; null when there is none.
    static HMENU__::CItem* FindItem(HMENU menu, UINT idOrPosition, UINT flags);

private:
    bool m_bOwned = false;
};
