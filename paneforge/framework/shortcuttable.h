// CUIShortcutTable: the keyboard shortcuts of one desktop, kept per user as
// "AcceleratorKeys" under the desktop's key ("flags,key,command[,name]"),
// with a table of command names that keeps the keys of dynamic commands
// (presets whose ids change from run to run) bound to the right command.
// It gives the text of a command's key for menus and turns itself into
// the two accelerator tables of a desktop window. CDlgCreateShortcut is
// the dialog in which the user presses a new key for a command.
#pragma once

#include "basecraft/rg.h"
#include "platform/ui/assignkey.h"
#include "platform/ui/shortcuts.h"

class CGKey;
class CMenu;
class CUICommandList;
class CUIDeskTopWnd;

class CUIShortcutTable : public SECShortcutTable {
public:
    // Empty; with a key, tied to its path and loaded from it.
    CUIShortcutTable(CGKey* key, const CString& defaultText);
    ~CUIShortcutTable() override;
    CUIShortcutTable(const CUIShortcutTable&) = default;
    CUIShortcutTable& operator=(const CUIShortcutTable&) = default;

    BOOL Load() override;
    BOOL Save() override { return static_cast<const CUIShortcutTable*>(this)->Save(); }
    BOOL Save() const;
    // Forgets the user's shortcuts (at the configuration root and under the
    // table's own key) and loads the defaults.
    BOOL ResetAll();
    // The accelerators, names and path of other (not its default text).
    void Copy(const CUIShortcutTable& other);
    BOOL AssignAccel(DWORD hotKey, UINT cmd, const CString& name);
    using SECShortcutTable::AssignAccel;
    CString GetShortcutString(UINT id) const;
    CString GetShortcutString(const CString& name) const;
    BOOL NameToCommandID(const CString& name, UINT* id) const;
    BOOL CommandIDToName(const RG<SECCommand>* table, UINT id, CString* name) const;
    // Removes the plain navigation keys (Page Up/Down, End, Home, arrows without Shift, Ctrl or Alt).
    void RemoveArrowKeys();
    // Re-binds the keys of the dynamic commands first..last to their commands' ids in the list.
    void MaintenanceDynamicCommands(const CUICommandList* list, UINT first, UINT last);
    // The window's full table and the one without navigation keys; its accelerator translators follow.
    BOOL Apply(CUIDeskTopWnd* wnd);
    // The keys of the commands of the menu (and the extra ones) only, then Apply; the menu shows them.
    BOOL ApplyFiltered(CUIDeskTopWnd* wnd, CMenu* menu, const CUICommandList* extra, CUICommandList* list,
                       SECShortcutTable* removed);

    const RG<SECCommand>& GetNameTable() const { return m_names; }
    const CString& GetRegistryPath() const { return m_strPath; }

protected:
    static int Find(const RG<SECCommand>* table, const CString& name);
    BOOL RemoveDoubles();
    BOOL Filter(const CUICommandList& list, SECShortcutTable* removed);
    BOOL UseExternNameTable(const CUICommandList* list);
    void MaintenanceSECShortcutTable(const CUICommandList* list, UINT first, UINT last);
    void MaintenanceNameTable(const CUICommandList* list, UINT first, UINT last);
    // Lines to accelerators (stops at the first line without three numbers) and back.
    void RGStringToRGAccel(const RG<CString>& lines);
    RG<CString> RGAccelToRGString() const;
    static void UpdateChildren(CWnd* parent, const CUIDeskTopWnd* wnd);

private:
    RG<SECCommand> m_names;
    CString m_strDefault;
    CString m_strPath;
};

namespace NShortcut {
// The table of the desktop in the main monitor window; none without one.
CUIShortcutTable* GetCurrentShortCutTable();
} // namespace NShortcut

class CDlgCreateShortcut : public SECAssignKeyDlg {
public:
    CDlgCreateShortcut(SECCommandList& commands, SECShortcutTable& table, CWnd* parent);
    ~CDlgCreateShortcut() override;
    // Scaled to its monitor group, in its font.
    BOOL OnInitDialog() override;
};
