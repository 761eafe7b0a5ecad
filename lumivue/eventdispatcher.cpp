/*
 * Passes each program event to the registered module handlers in order. The calls differ in how
 * answers combine: notifications reach every handler, questions stop at the first refusal, and
 * commands stop at the first handler that takes them. Each dispatch walks a copy of the handler
 * list, so handlers may change the registration meanwhile. Service lookups go to the registry,
 * which also leads to the active desktop used for ordering commands.
 */
#include "lumivue/eventdispatcher.h"

#include "basecraft/eventlog.h"
#include "common/desktop/lvdesktop.h"
#include "common/services/popupmenuexclude.h"
#include "lumivue/interfacemgr.h"
#include "paneforge/framework/menuutils.h"
#include "platform/ui/menu.h"

#include <algorithm>
#include <memory>

CEventDispatcher* CEventDispatcher::Instance() {
    static const std::unique_ptr<CEventDispatcher> s_qtype(new CEventDispatcher(CInterfaceMgr::Instance()));
    return s_qtype.get();
}

CEventDispatcher::CEventDispatcher(CInterfaceMgr* registry) : m_registry(registry) {}

IGUnknown* CEventDispatcher::QueryInterface(EQueryInterface id) { return m_registry->QueryInterface(id); }

void CEventDispatcher::OnInitPopupMenu(int moduleOrigin, int menuOrigin, CMenu* menu, IMenuData_01* data,
                                       bool applyExclusions) {
    if (!menu) return;
    // (A copy: a handler may register or unregister while it is asked.)
    const std::vector<ILVEventHandler_01*> handlers = m_handlers;
    // The menu is new for each handler, so whatever was added before an exception is dropped with
    // it and the target stays untouched.
    for (ILVEventHandler_01* handler : handlers) {
        CMenu contribution;
        try {
            handler->OnInitPopupMenu(moduleOrigin, menuOrigin, &contribution, data, applyExclusions);
        } catch (...) {
            NGEventLog::LogIf(NGEventLog::Error, 31191, [&] {
                return NGEventLog::CMessage(L"Exception in module %1 during query for menu items")
                       << handler->GetModuleOrigin();
            });
            continue;
        }
        // A handler that created no menu leaves the handle null, and there is nothing to merge.
        if (contribution.GetSafeHmenu()) NUIMenuUtils::MergeMenus(menu, &contribution);
    }
    if (applyExclusions)
        DoPopupmenuExclude(static_cast<EModuleOrigin>(moduleOrigin), static_cast<EMenuOrigin>(menuOrigin), menu);
    // Runs last, so it works on the menu as the merges and exclusions left it.
    NUIMenuUtils::SanitizeMenu(menu);
}

void CEventDispatcher::OnDeskTopCreated(int moduleOrigin, CLVDeskTop* desktop) {
    const std::vector<ILVEventHandler_01*> handlers = m_handlers;
    for (ILVEventHandler_01* handler : handlers) handler->OnDeskTopCreated(moduleOrigin, desktop);
}

bool CEventDispatcher::QueryExtendedHandlers(int what, bool flag) {
    const std::vector<ILVEventHandler_01*> handlers = m_handlers;
    // Handlers without the extended interface are skipped and so count as agreeing; with no
    // handlers the result is true.
    for (ILVEventHandler_01* handler : handlers)
        if (auto* extended = dynamic_cast<ILVEventHandler_02*>(handler); extended && !extended->OnQuery(what, flag))
            return false;
    return true;
}

bool CEventDispatcher::CanChange(int moduleOrigin, CLVDeskTop* desktop, bool flag, int value) {
    const std::vector<ILVEventHandler_01*> handlers = m_handlers;
    // Handlers after the first refusal are not asked.
    for (ILVEventHandler_01* handler : handlers)
        if (!handler->CanChange(moduleOrigin, desktop, flag, value)) return false;
    return true;
}

void CEventDispatcher::OnDeskTopDestroyed(int moduleOrigin, CLVDeskTop* desktop) {
    const std::vector<ILVEventHandler_01*> handlers = m_handlers;
    for (ILVEventHandler_01* handler : handlers) handler->OnDeskTopDestroyed(moduleOrigin, desktop);
}

void CEventDispatcher::AddTooltabs(int moduleOrigin, CLVTooltabs* tooltabs) {
    const std::vector<ILVEventHandler_01*> handlers = m_handlers;
    for (ILVEventHandler_01* handler : handlers) handler->AddTooltabs(moduleOrigin, tooltabs);
}

bool CEventDispatcher::OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    const std::vector<ILVEventHandler_01*> handlers = m_handlers;
    // Without an active module desktop every handler is asked in order.
    const int active = FindActiveHandler();
    // The index comes from m_handlers but is used on the copy, so the copy and the lookup must
    // stay next to each other. With four handlers and active = 2 the order is 2, 0, 1, 3.
    if (active >= 0 && handlers[static_cast<std::size_t>(active)]->OnCommand(id, code, extra, handlerInfo)) return true;
    for (std::size_t i = 0; i < handlers.size(); ++i)
        if (static_cast<int>(i) != active && handlers[i]->OnCommand(id, code, extra, handlerInfo)) return true;
    return false;
}

void CEventDispatcher::RegisterEventHandler(ILVEventHandler_01* handler) {
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end()) m_handlers.push_back(handler);
}

void CEventDispatcher::UnregisterEventHandler(ILVEventHandler_01* handler) {
    // An unknown handler is ignored. A dispatch under way may still call a removed handler through
    // its copy, so the object must stay alive.
    const auto at = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (at != m_handlers.end()) m_handlers.erase(at);
}

int CEventDispatcher::FindActiveHandler() const {
    // A missing service, no active desktop, or a desktop that is not a CLVDeskTop ends in null and
    // gives -1.
    auto* info = dynamic_cast<ILVSystemInfo_01*>(m_registry->QueryInterface(QI_SYSTEM_INFO));
    auto* desktop = info ? dynamic_cast<CLVDeskTop*>(info->GetActiveDeskTop()) : nullptr;
    if (!desktop) return -1;
    const int origin = static_cast<int>(desktop->GetModuleOrigin());
    for (std::size_t i = 0; i < m_handlers.size(); ++i)
        if (m_handlers[i]->GetModuleOrigin() == origin) return static_cast<int>(i);
    return -1;
}
