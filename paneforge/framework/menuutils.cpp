/*
 * Builds menus from resources, merges them, tidies them and fills in command states, shortcuts and
 * window presets. Items are matched by their visible text, submenus also by their first command. A
 * popup handle belongs to the menu that holds it, so a move first takes it out of its old owner,
 * and a handle that no menu accepts is destroyed or given back. Merging looks for the insertion
 * marker that SanitizeMenu deletes, so merges come first. Shortcuts come after the merges too,
 * because their text becomes part of the item's text and is not ignored in comparisons.
 */
#include "paneforge/framework/menuutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/rgq.h"
#include "modelcore/windowlevel.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/framework/uiutils.h"
#include "pixelvane/vlutils.h"
#include "pixelvane/viewports.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "widgetry/msgstr.h"

#include <memory>

namespace NUIMenuUtils {

// MergeMenus inserts in front of the item with this text, and SanitizeMenu removes it. The text in
// the menu templates must stay the same as here, or neither finds it.
const wchar_t* const kInsertionMarker = L"INSERT_HERE-DO NOT TRANSLATE";

namespace {

// Item texts are read up to this length.
constexpr int kMaxItemText = 1024;
// The states an item keeps when it moves to another menu: grayed,
// disabled, checked and the two column breaks.
constexpr UINT kMovedStates = 0x6B;
// A plain item of a menu template written with the id -1: a place for a submenu.
constexpr UINT kPlaceholderId = 65535;
// Commands of the system menu range are not disabled for want of a handler.
constexpr UINT kFirstSystemCommand = 0xF000;

// The position as InsertMenu takes it: -1 (or any negative) is the end.
UINT InsertPosition(int position) { return position < 0 ? kMenuError : static_cast<UINT>(position); }

CString ItemText(const CMenu& menu, int position) {
    CString text;
    menu.GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION, kMaxItemText);
    return text;
}

bool IsSeparator(const CMenu& menu, int position) {
    // The id alone is not enough: only an item with no submenu, id 0 and no text counts as a
    // separator.
    return !menu.GetSubMenu(position) && menu.GetMenuItemID(position) == 0 && ItemText(menu, position).IsEmpty();
}

// The item's own state bits: a submenu item's state carries its item count in the high byte.
UINT ItemState(const CMenu& menu, int position) {
    const UINT state = menu.GetMenuState(static_cast<UINT>(position), MF_BYPOSITION);
    // The error value has to pass unmasked, or callers would take it for ordinary state bits.
    if (state == kMenuError) return state;
    // A submenu with five items reports 0x0510; the mask leaves 0x10, and without MF_POPUP the
    // result is 0.
    return menu.GetSubMenu(position) ? state & 0xFF & ~MF_POPUP : state;
}

CString StringResource(unsigned int id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

CString Message(unsigned int id) { return CUIMsgStr(id, 0).ToString(); }

void InsertSubmenu(CMenu* menu, CMenu* submenu, const CString& caption, UINT where, UINT by) {
    if (!menu || !submenu) return;
    // A submenu object without a menu gets an empty one, which can be filled after it is inserted.
    if (!submenu->GetSafeHmenu()) submenu->CreatePopupMenu();
    // The handle is detached because the submenu object would otherwise destroy, in its
    // destructor, a menu that is now shown by another.
    HMENU handle = submenu->Detach();
    if (!menu->InsertMenu(where, by | MF_POPUP, reinterpret_cast<UINT_PTR>(handle), caption.Str().c_str())) {
        // Not taken: the submenu object keeps its menu.
        submenu->Attach(handle);
    }
}

// A menu that no item took: it goes with this call.
void DestroyHandle(HMENU handle) {
    // The destructor of the temporary owner destroys the menu attached to it.
    CMenu owner;
    owner.Attach(handle);
}

// A menu template is a bar whose first item holds the popup: that popup is
// the submenu, so that it opens one level, not a second of the same name.
void InsertResourceMenu(CMenu* menu, unsigned int menuId, CString caption, UINT where, UINT by) {
    if (!menu) return;
    CMenu loaded;
    if (!loaded.LoadMenu(menuId)) return;
    CMenu* popup = loaded.GetSubMenu(0);
    if (!popup) return;
    // Without a caption, the string resource with the menu's own id names the submenu.
    if (caption.IsEmpty()) caption = StringResource(menuId);
    HMENU handle = popup->GetSafeHmenu();
    // RemoveMenu takes the item out without destroying its popup. Were it left in, the destructor
    // of the loaded bar would destroy the popup along with the bar.
    loaded.RemoveMenu(0, MF_BYPOSITION);
    if (!menu->InsertMenu(where, by | MF_POPUP, reinterpret_cast<UINT_PTR>(handle), caption.Str().c_str()))
        DestroyHandle(handle);
}

void LogMergeMismatch(const CString& text) {
    NGEventLog::Log(NGEventLog::Error, 11412,
                    NGEventLog::CMessage(L"Menu %1 is not a sub-menu or is not matched") << text);
}

} // namespace

// Brings texts that differ only in their access key to one form. "Zoom(&Z)\rhint" is cut at the
// return to "Zoom(&Z)", then loses the group at its end and becomes "Zoom"; "&Zoom" gives the
// same.
CString ComparisonForm(const CString& text) {
    CString form = text;
    const int cr = form.Find(L'\r');
    if (cr >= 0) form = form.Left(cr);
    const int group = form.Find(L"(&");
    // Only a group of one letter at the very end is cut, and not when it is the whole text, so the
    // result does not become empty.
    if (group > 0 && group + 4 == form.GetLength() && form[group + 3] == L')') form = form.Left(group);
    form.Remove(L'&');
    return form;
}

bool CheckMenu(CMenu* menu, unsigned int id, bool check) {
    // The error value means that the menu has no item with this id, so false tells the caller that
    // nothing was set.
    return menu && menu->CheckMenuItem(id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED)) != kMenuError;
}

bool EnableMenu(CMenu* menu, unsigned int id, bool enable) {
    return menu && menu->EnableMenuItem(id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED)) != kMenuError;
}

int FindMenuItem(const CMenu& menu, int id) {
    // -1 is what GetMenuItemID returns for an item without a command id, so it cannot identify a
    // command.
    if (id == -1) return -1;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        if (!menu.GetSubMenu(i) && menu.GetMenuItemID(i) == static_cast<UINT>(id)) return i;
    return -1;
}

int FindSubMenu(const CMenu& menu, int id) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const CMenu* sub = menu.GetSubMenu(i);
        // A submenu has no command id of its own; the first item inside it identifies it. Empty
        // submenus are passed over.
        if (sub && sub->GetMenuItemCount() > 0 && sub->GetMenuItemID(0) == static_cast<UINT>(id)) return i;
    }
    return -1;
}

int FindMenuString(const CMenu& menu, CString text) {
    const CString wanted = ComparisonForm(text);
    // Both sides are compared in the reduced form, and the first match wins. Captions of submenus
    // are compared as well.
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        if (ComparisonForm(ItemText(menu, i)) == wanted) return i;
    return -1;
}

int FindMenuString(const CMenu& menu, unsigned int textId) { return FindMenuString(menu, StringResource(textId)); }

void AddSubmenuI18N(CMenu* menu, CMenu* submenu, const CString& caption, int position) {
    InsertSubmenu(menu, submenu, caption, InsertPosition(position), MF_BYPOSITION);
}

void AddSubmenu(CMenu* menu, CMenu* submenu, unsigned int captionId, int position) {
    AddSubmenuI18N(menu, submenu, Message(captionId), position);
}

void AddSubmenuI18N(CMenu* menu, unsigned int menuId, const CString& caption, int position) {
    InsertResourceMenu(menu, menuId, caption, InsertPosition(position), MF_BYPOSITION);
}

void AddSubmenu(CMenu* menu, unsigned int menuId, unsigned int captionId, int position) {
    AddSubmenuI18N(menu, menuId, Message(captionId), position);
}

void AddSubmenuBeforeI18N(CMenu* menu, CMenu* submenu, const CString& caption, unsigned int beforeId) {
    // With MF_BYCOMMAND the number is a command id, and the submenu goes in front of the item that
    // has it.
    InsertSubmenu(menu, submenu, caption, beforeId, MF_BYCOMMAND);
}

void AddSubmenuBefore(CMenu* menu, CMenu* submenu, unsigned int captionId, unsigned int beforeId) {
    AddSubmenuBeforeI18N(menu, submenu, Message(captionId), beforeId);
}

void AddSubmenuBeforeI18N(CMenu* menu, unsigned int menuId, const CString& caption, unsigned int beforeId) {
    InsertResourceMenu(menu, menuId, caption, beforeId, MF_BYCOMMAND);
}

void AddSubmenuBefore(CMenu* menu, unsigned int menuId, unsigned int captionId, unsigned int beforeId) {
    AddSubmenuBeforeI18N(menu, menuId, Message(captionId), beforeId);
}

void AddMenuItemI18N(CMenu* menu, unsigned int id, const CString& text, int position) {
    if (!menu) return;
    CString shown = text;
    if (shown.IsEmpty()) {
        shown = StringResource(id);
        // A command's string may hold a second part after a line feed: "Open a study\nOpen" is
        // shown as "Open a study".
        const int lf = shown.Find(L'\n');
        if (lf >= 0) shown = shown.Left(lf);
    }
    menu->InsertMenu(InsertPosition(position), MF_BYPOSITION | MF_STRING, id, shown.Str().c_str());
}

void AddMenuItem(CMenu* menu, unsigned int id, unsigned int textId, int position) {
    AddMenuItemI18N(menu, id, Message(textId), position);
}

void AddMenuSeparator(CMenu* menu, int position) {
    if (menu) menu->InsertMenu(InsertPosition(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

// Deletes a separator that is first, last or directly behind a kept one. For separator, A,
// separator, separator, B the first goes, the next is kept, and the one behind it goes, which
// leaves A, separator, B.
void RemoveRedundantSeparators(CMenu* menu, bool recursive) {
    if (!menu) return;
    int n = menu->GetMenuItemCount();
    int last = n - 1;
    // The start value makes kept + 1 equal -1, which is no position, so the test for a neighbour
    // fails until a separator has been kept.
    int kept = -2; // the last kept separator, reset by any other item
    for (int i = 0; i < n; ++i) {
        if (CMenu* sub = menu->GetSubMenu(i)) {
            if (recursive) RemoveRedundantSeparators(sub, true);
            kept = -2;
            continue;
        }
        if (!IsSeparator(*menu, i)) {
            kept = -2;
            continue;
        }
        if (i == 0 || i == last || i == kept + 1) {
            menu->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
            // The following item has moved into this position, so the index steps back to look at
            // it; the count and the last position shrink with it.
            --i;
            --n;
            --last;
        } else {
            kept = i;
        }
    }
}

void RemoveEmptySubMenus(CMenu* menu) {
    if (!menu) return;
    // Going backwards, a deletion shifts only items that have already been looked at.
    for (int i = menu->GetMenuItemCount() - 1; i >= 0; --i) {
        const CMenu* sub = menu->GetSubMenu(i);
        if (sub && sub->GetMenuItemCount() == 0) menu->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
    }
}

void SanitizeMenu(CMenu* menu) {
    if (!menu) return;
    const int count = menu->GetMenuItemCount();
    // Submenus are cleaned first, because one that held nothing but the marker becomes empty and
    // is then removed by the later step in this menu.
    for (int i = 0; i < count; ++i)
        if (CMenu* sub = menu->GetSubMenu(i)) SanitizeMenu(sub);
    const int marker = FindMenuString(*menu, CString(kInsertionMarker));
    // The marker goes before the separators are checked, since its removal can bring two of them
    // together.
    if (marker >= 0) menu->DeleteMenu(static_cast<UINT>(marker), MF_BYPOSITION);
    RemoveRedundantSeparators(menu, true);
    RemoveEmptySubMenus(menu);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        const CString text = ItemText(*menu, i);
        const int cr = text.Find(L'\r');
        if (cr < 0) continue;
        const UINT state = ItemState(*menu, i);
        // With the owner-draw bit set, the text pointer would be taken as the owner's data instead
        // of a string, so the bit is dropped.
        menu->ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | (state & ~MF_OWNERDRAW), menu->GetMenuItemID(i),
                         text.Left(cr).Str().c_str());
    }
}

void HandleUpdateCmdUI(CMenu* menu, CCmdTarget* target) {
    if (!menu || !target) return;
    CCmdUI state;
    state.m_pMenu = menu;
    state.m_nIndexMax = static_cast<UINT>(std::max(0, menu->GetMenuItemCount()));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        const int index = static_cast<int>(state.m_nIndex);
        UINT id = menu->GetMenuItemID(index);
        if (id == 0) continue; // a separator
        BOOL disableIfNoHandler = FALSE;
        if (const CMenu* sub = menu->GetSubMenu(index)) {
            // The submenu's first command stands for it; it is never disabled for want of a handler.
            id = sub->GetMenuItemCount() > 0 ? sub->GetMenuItemID(0) : 0;
            if (id == 0 || id == kMenuError) continue;
        } else if (id == kMenuError) {
            continue; // an item that cannot be read
        } else {
            disableIfNoHandler = id < kFirstSystemCommand;
        }
        state.m_nID = id;
        state.DoUpdate(target, disableIfNoHandler);
        // An update handler may have removed items: go back by as many and past the same command.
        const UINT count = static_cast<UINT>(std::max(0, menu->GetMenuItemCount()));
        if (count < state.m_nIndexMax) {
            // The index is unsigned, and the smaller of the two values keeps it from wrapping
            // below zero. With index 4 and a count that fell from 10 to 8, it goes back to 2.
            state.m_nIndex -= std::min(state.m_nIndex, state.m_nIndexMax - count);
            while (state.m_nIndex < count && menu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == id)
                ++state.m_nIndex;
        }
        // The end follows the current count, so items appended by a handler are updated in the
        // same pass.
        state.m_nIndexMax = count;
    }
}

// Moves the top-level items of the template into the menu, unlike InsertResourceMenu, which takes
// only the popup of the first one.
bool LoadPopupMenu(CMenu* menu, unsigned int menuId) {
    CMenu loaded;
    if (!menu || !loaded.LoadMenu(menuId)) return false;
    // Position 0 is read each time, and each pass takes that item out of the loaded menu, so the
    // loop ends when the menu is empty.
    while (loaded.GetMenuItemCount() > 0) {
        const CString text = ItemText(loaded, 0);
        if (CMenu* sub = loaded.GetSubMenu(0)) {
            // Taken out whole: the submenu moves over and survives the loaded menu.
            HMENU handle = sub->GetSafeHmenu();
            loaded.RemoveMenu(0, MF_BYPOSITION);
            if (!menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(handle), text.Str().c_str()))
                DestroyHandle(handle);
            continue;
        }
        const UINT id = loaded.GetMenuItemID(0);
        if (id == 0)
            menu->AppendMenu(MF_SEPARATOR);
        else
            menu->AppendMenu(MF_STRING | MF_ENABLED, id, text.Str().c_str());
        loaded.DeleteMenu(0, MF_BYPOSITION);
    }
    return true;
}

// Moves into the target what it lacks and descends where both have a submenu of the same text. The
// source is used up on the way: moved items leave it, while matched submenus stay behind with
// whatever was not moved. On false, items moved earlier remain in the target. The result speaks
// for this level only; a mismatch further down is logged.
bool MergeMenus(CMenu* target, CMenu* source) {
    if (!target || !source) return false;
    // Without a marker this is -1, which InsertPosition turns into the end of the menu.
    int insertAt = FindMenuString(*target, CString(kInsertionMarker));
    for (int i = 0; i < source->GetMenuItemCount(); ++i) {
        const CString text = ItemText(*source, i);
        const int found = FindMenuString(*target, text);
        CMenu* sourceSub = source->GetSubMenu(i);
        if (found < 0) {
            // State and id are read before the item leaves the source, as its position then
            // belongs to the next item.
            const UINT state = ItemState(*source, i) & kMovedStates;
            const UINT id = source->GetMenuItemID(i);
            if (sourceSub) {
                HMENU handle = sourceSub->GetSafeHmenu();
                source->RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
                if (!target->InsertMenu(InsertPosition(insertAt), MF_BYPOSITION | MF_POPUP | state,
                                        reinterpret_cast<UINT_PTR>(handle), text.Str().c_str()))
                    DestroyHandle(handle);
            } else {
                const UINT kind = text.IsEmpty() && id == 0 ? MF_SEPARATOR : MF_STRING;
                target->InsertMenu(InsertPosition(insertAt), MF_BYPOSITION | kind | state, id,
                                   kind == MF_SEPARATOR ? nullptr : text.Str().c_str());
                source->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
            }
            // Stepping on keeps the source's order and stays in front of the marker: with X,
            // marker, Y and the new items A and B, A goes to 1 and B to 2, giving X, A, B, marker,
            // Y. At -1 appending needs no step.
            if (insertAt != -1) ++insertAt;
            // The next source item has moved into this position.
            --i;
            continue;
        }
        CMenu* targetSub = target->GetSubMenu(found);
        if (!sourceSub) {
            if (targetSub) {
                LogMergeMismatch(text);
                return false;
            }
            return true; // the rest of the source stays where it is
        }
        if (!targetSub) {
            const UINT targetId = target->GetMenuItemID(found);
            // A plain item with the id -1 can be reported in either form, 65535 or the error
            // value.
            if (targetId == kPlaceholderId || targetId == kMenuError) {
                CMenu fresh;
                fresh.CreatePopupMenu();
                const UINT state = ItemState(*source, i) & kMovedStates;
                HMENU handle = fresh.Detach();
                // The placeholder is replaced at its own position, so the item count, and with it
                // the insertion position, stays right. The new popup is empty, and the merge below
                // fills it.
                target->DeleteMenu(static_cast<UINT>(found), MF_BYPOSITION);
                if (!target->InsertMenu(static_cast<UINT>(found), MF_BYPOSITION | MF_POPUP | state,
                                        reinterpret_cast<UINT_PTR>(handle), text.Str().c_str()))
                    DestroyHandle(handle);
                // The submenu is fetched again from the target; it stays null if the insertion
                // failed, and the merge then ends as a mismatch.
                targetSub = target->GetSubMenu(found);
            }
            if (!targetSub) {
                LogMergeMismatch(text);
                return false;
            }
        }
        // The nested call looks for a marker of its own, so each submenu can set where its new
        // items go.
        MergeMenus(targetSub, sourceSub);
    }
    return true;
}

// Adds the shortcut to whatever text an item has, without cutting an earlier one, so a menu should
// go through here once after it is built.
void AssignShortcuts(CMenu* menu, const CUIShortcutTable* table) {
    if (!menu || !table || !menu->GetSafeHmenu()) {
        NGEventLog::Log(NGEventLog::Error, 11413, NGEventLog::CMessage(L"Invalid parameters in AssignShortcuts"));
        return;
    }
    // A tab puts the shortcut into the menu's right-hand column. Each submenu starts again with
    // the tab, since the recursive call has its own separator.
    CString separator = L"\t";
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (CMenu* sub = menu->GetSubMenu(i)) AssignShortcuts(sub, table);
        const UINT state = menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        if (state == kMenuError) {
            NGEventLog::Log(NGEventLog::Error, 11414,
                            NGEventLog::CMessage(L"Error getting menu state for pos%1 in AssignShortcuts") << i);
            continue;
        }
        // From the item that starts a second column on, the shortcut follows after blanks.
        if (state == MF_MENUBARBREAK) separator = L"    ";
        const UINT id = menu->GetMenuItemID(i);
        const CString shortcut = table->GetShortcutString(id);
        if (shortcut.IsEmpty()) continue;
        const CString text = ItemText(*menu, i);
        if (text.IsEmpty()) {
            NGEventLog::Log(NGEventLog::Error, 11415,
                            NGEventLog::CMessage(L"Error getting menu string for %1 in AssignShortcuts") << id);
            continue;
        }
        const CString shown = text + separator + shortcut;
        if (!menu->ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | (state & ~MF_OWNERDRAW), id, shown.Str().c_str()))
            NGEventLog::Log(NGEventLog::Error, 11416,
                            NGEventLog::CMessage(L"Error modifying menu ID %1 in AssignShortcuts") << id);
    }
}

// Replaces the presets in the menu by those of the viewport's image. The item with the first
// preset id marks the place; without it nothing is inserted.
void UpdateWindowLevelPresets(CMenu* menu, const CVViewport* viewport) {
    if (!menu) return;
    // The presets of an earlier call are removed up to the first id that is absent. The first one
    // stays for now, to hold the place.
    for (UINT id = kFirstPresetId + 1; id < kPresetPlaceholderId; ++id)
        if (!menu->DeleteMenu(id, MF_BYCOMMAND)) break;
    // The remaining item takes the placeholder's id, which frees the first preset id for the new
    // entries.
    if (!menu->ModifyMenu(kFirstPresetId, MF_BYCOMMAND | MF_STRING, kPresetPlaceholderId, L"")) return;

    RGQ<CDWindowLevel> presets;
    if (viewport && viewport->GetImageContext()) NVLUtils::GetWindowLevelPresets(*viewport->GetImageContext(), &presets);
    const CUIShortcutTable* table = NShortcut::GetCurrentShortCutTable();
    bool allAdded = true;
    for (int k = 0; k < presets.GetSize(); ++k) {
        const CDWindowLevel& preset = *presets[k];
        CString name = NLVUilUtils::GetWindowLevelName(preset);
        if (name.IsEmpty()) continue;
        // Ids past the range would take the placeholder's and the presets' neighbours'.
        const UINT id = kFirstPresetId + static_cast<UINT>(k);
        // The id is the first preset id plus the index in the list, so it tells which preset was
        // chosen even when unnamed ones are skipped.
        if (id >= kPresetPlaceholderId) {
            allAdded = false;
            break;
        }
        // Shortcuts of presets are looked up by registry name, because the ids depend on the
        // image's list.
        if (table) name += L"\t" + table->GetShortcutString(L"Image:Window:" + preset.GetRegistryName());
        // Inserting in front of the placeholder each time keeps the presets in list order.
        if (!menu->InsertMenu(kPresetPlaceholderId, MF_BYCOMMAND | MF_STRING, id, name.Str().c_str()))
            allAdded = false;
    }
    if (!allAdded)
        NGEventLog::Log(NGEventLog::Error, 11517, NGEventLog::CMessage(L"could not add all window settings"));
    // The placeholder has served as the anchor for every insertion, so it can go only now.
    menu->DeleteMenu(kPresetPlaceholderId, MF_BYCOMMAND);
}

} // namespace NUIMenuUtils
