// NUIMenuUtils: the functions every module builds, merges and tidies its
// popup menus with, writes shortcut texts into menu items with, and
// rebuilds the window/level preset items of the image context menu with.
// Positions are 0-based; -1 inserts at the end.
#pragma once

#include "platform/cstring.h"

class CCmdTarget;
class CMenu;
class CUIShortcutTable;
class CVViewport;

namespace NUIMenuUtils {

// The text of the item where merged items go; menu templates place it.
extern const wchar_t* const kInsertionMarker;
// The first window/level preset item (10405 + the preset's index) and the
// placeholder that holds their place while they are rebuilt.
constexpr unsigned int kFirstPresetId = 10405;
constexpr unsigned int kPresetPlaceholderId = 10499;

// The form in which menu texts are compared: cut at the first carriage
// return, a trailing mnemonic group such as "(&O)" dropped (not one at the
// start), every '&' removed.
CString ComparisonForm(const CString& text);

// True when the item (by command, popups searched) exists.
bool CheckMenu(CMenu* menu, unsigned int id, bool check);
bool EnableMenu(CMenu* menu, unsigned int id, bool enable);
// The position of the first direct item with the id; -1 for none or for id -1.
int FindMenuItem(const CMenu& menu, int id);
// The position of the first direct submenu item whose non-empty submenu starts with the id; -1.
int FindSubMenu(const CMenu& menu, int id);
// The position of the first direct item whose text matches in comparison form; -1.
int FindMenuString(const CMenu& menu, CString text);
// The same with the text of a string resource.
int FindMenuString(const CMenu& menu, unsigned int textId);

// The submenu gives its handle up to the menu.
void AddSubmenuI18N(CMenu* menu, CMenu* submenu, const CString& caption, int position);
// The caption is the localised message of the id.
void AddSubmenu(CMenu* menu, CMenu* submenu, unsigned int captionId, int position);
// The menu resource as a submenu, captioned by the string of the menu's own
// id when the caption is empty; nothing when the resource is missing.
void AddSubmenuI18N(CMenu* menu, unsigned int menuId, const CString& caption, int position);
void AddSubmenu(CMenu* menu, unsigned int menuId, unsigned int captionId, int position);
// The same, inserted before the item of the command id.
void AddSubmenuBeforeI18N(CMenu* menu, CMenu* submenu, const CString& caption, unsigned int beforeId);
void AddSubmenuBefore(CMenu* menu, CMenu* submenu, unsigned int captionId, unsigned int beforeId);
void AddSubmenuBeforeI18N(CMenu* menu, unsigned int menuId, const CString& caption, unsigned int beforeId);
void AddSubmenuBefore(CMenu* menu, unsigned int menuId, unsigned int captionId, unsigned int beforeId);
// A plain item; an empty text is the command's string resource up to its first line feed.
void AddMenuItemI18N(CMenu* menu, unsigned int id, const CString& text, int position);
void AddMenuItem(CMenu* menu, unsigned int id, unsigned int textId, int position);
void AddMenuSeparator(CMenu* menu, int position);

// Leading separators and runs of separators go (one of a trailing run of two or more stays).
void RemoveRedundantSeparators(CMenu* menu, bool recursive);
// Deletes the items of this level whose submenu is empty.
void RemoveEmptySubMenus(CMenu* menu);
// Submenus first; then the marker, redundant separators and empty submenus
// go, and every text is cut at its first carriage return.
void SanitizeMenu(CMenu* menu);
// The update pass a frame runs over a popup it opens, routed through target.
void HandleUpdateCmdUI(CMenu* menu, CCmdTarget* target);
// Appends the top-level items of the menu resource; false when it cannot be loaded.
bool LoadPopupMenu(CMenu* menu, unsigned int menuId);
// Moves the source's items into the target at its insertion marker (or at
// the end); submenus of the same text merge. False, logged, when a plain
// item meets a submenu of the same text.
bool MergeMenus(CMenu* target, CMenu* source);
// Appends each command's shortcut text to its item, after a tab (four
// blanks from a column that MF_MENUBARBREAK starts).
void AssignShortcuts(CMenu* menu, const CUIShortcutTable* table);
// Replaces the preset items 10405... by the presets of the viewport's image.
void UpdateWindowLevelPresets(CMenu* menu, const CVViewport* viewport);

} // namespace NUIMenuUtils
