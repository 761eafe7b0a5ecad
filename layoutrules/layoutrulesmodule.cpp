// LayoutRules' entry and exit: it registers for its language bundles while
// it is loaded.
#include "platform/module.h"
#include "widgetry/resourcemanager.h"

namespace {

class CModuleEntry {
public:
    CModuleEntry() : m_module(NPlat::GetModuleHandleOfAddress(this)) {
        // A bundle that is missing now has been logged; the next change of
        // language tries again.
        try {
            CUIResourceManager::Instance()->Register(m_module);
        } catch (const CGException&) {}
    }
    ~CModuleEntry() { CUIResourceManager::Instance()->Unregister(m_module); }
    CModuleEntry(const CModuleEntry&) = delete;
    CModuleEntry& operator=(const CModuleEntry&) = delete;

private:
    HINSTANCE m_module;
};

CModuleEntry g_entry;

} // namespace
