#include "common/desktop/lvcustomizeshortcuts.h"

#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "paneforge/framework/shortcuttable.h"

CCustomizeShortcuts::CCustomizeShortcuts(CLVDeskTopWnd* window)
    : m_filtered(std::make_unique<CUIShortcutTable>(nullptr, CString())), m_window(window) {
    CLVDeskTop* desk = m_window->GetLVDeskTop();
    m_table = desk ? std::make_unique<CUIShortcutTable>(&desk->GetKeyUser(), desk->GetStrShortcutTableDefault())
                   : std::make_unique<CUIShortcutTable>(nullptr, CString());
    // The dynamic-command entries of the table follow the extra commands.
    m_window->ShortcutMaintenance(m_table.get(), m_window->GetExtraCommands());
    m_window->GetShortcuts(m_filtered.get(), &m_commands);
    // The menu's own dynamic commands change from run to run: no key binds to them.
    m_window->RemoveDynamicMenuCommands(&m_commands);
}

CCustomizeShortcuts::CCustomizeShortcuts(const CUICommandList& commands, std::unique_ptr<CUIShortcutTable> table)
    : m_table(std::move(table)), m_commands(commands),
      m_filtered(std::make_unique<CUIShortcutTable>(nullptr, CString())) {
    if (!m_table) m_table = std::make_unique<CUIShortcutTable>(nullptr, CString());
}

CCustomizeShortcuts::~CCustomizeShortcuts() = default;

void CCustomizeShortcuts::SaveToDesktop() {
    if (!m_window) return;
    if (CLVDeskTop* desk = m_window->GetLVDeskTop()) desk->SetShortcuts(*m_table);
    m_window->DoApplyFilteredShortcuts(m_table.get());
}
