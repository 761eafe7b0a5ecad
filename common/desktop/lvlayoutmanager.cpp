/*
 * Keeps one shared list of raw handler pointers: Register appends, Unregister takes one entry out,
 * and UpdateLayout walks the list until a handler accepts the studies.
 */
#include "common/desktop/lvlayoutmanager.h"

#include "basecraft/rgr.h"

#include <algorithm>
#include <memory>

CLVLayoutManager::CLVLayoutManager() = default;
CLVLayoutManager::~CLVLayoutManager() = default;

CLVLayoutManager* CLVLayoutManager::Instance() {
    // Built on first use; the handler list itself belongs to the UI thread.
    static std::unique_ptr<CLVLayoutManager> s_instance(new CLVLayoutManager());
    return s_instance.get();
}

void CLVLayoutManager::Register(const ILVLayoutHandler* handler) { m_handlers.push_back(handler); }

void CLVLayoutManager::Unregister(const ILVLayoutHandler* handler) {
    const auto at = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (at != m_handlers.end()) m_handlers.erase(at);
}

bool CLVLayoutManager::UpdateLayout(const RG<CDStudy*>& studies, const RGR<IRisBase>& items) const {
    // The loop holds iterators into m_handlers, so a handler must not register or unregister
    // handlers while it is being asked.
    for (const ILVLayoutHandler* handler : m_handlers)
        if (handler->UpdateLayout(studies, items)) return true;
    return false;
}
