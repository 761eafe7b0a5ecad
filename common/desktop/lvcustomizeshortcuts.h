// CCustomizeShortcuts: what the shortcut page of the customisation dialog
// edits: a working copy of the desktop's shortcut table, the commands keys
// can be bound to, and the table as the frame window applies it. Saved to
// the desktop only when the user changed something and chose OK.
#pragma once

#include "paneforge/framework/commandlist.h"

#include <memory>

class CLVDeskTopWnd;
class CUIShortcutTable;

class CCustomizeShortcuts {
public:
    explicit CCustomizeShortcuts(CLVDeskTopWnd* window);
    // Without a window, over the given commands and table (a tool or test
    // that edits a table apart from any desktop); SaveToDesktop does nothing.
    CCustomizeShortcuts(const CUICommandList& commands, std::unique_ptr<CUIShortcutTable> table);
    ~CCustomizeShortcuts();
    CCustomizeShortcuts(const CCustomizeShortcuts&) = delete;
    CCustomizeShortcuts& operator=(const CCustomizeShortcuts&) = delete;

    CUIShortcutTable* GetShortcutTable() const { return m_table.get(); }
    CUICommandList* GetCommandList() { return &m_commands; }
    const CUIShortcutTable* GetFilteredTable() const { return m_filtered.get(); }
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }
    // The desktop keeps the working table (saved under its user key) and
    // the window applies it at once.
    void SaveToDesktop();

private:
    bool m_changed = false;
    std::unique_ptr<CUIShortcutTable> m_table;
    CUICommandList m_commands;
    std::unique_ptr<CUIShortcutTable> m_filtered;
    CLVDeskTopWnd* m_window = nullptr;
};
