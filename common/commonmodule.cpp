// Common's entry and exit: the library registers for its language bundles
// while it is loaded, so that its texts and menus follow the user's language.
#include "platform/module.h"
#include "widgetry/resourcemanager.h"

namespace {

class CCommonModuleEntry {
public:
    CCommonModuleEntry() : m_module(NPlat::GetModuleHandleOfAddress(reinterpret_cast<const void*>(&s_anchor))) {
        // The language is not known yet while the program loads its
        // libraries; a bundle missing now has been logged by the manager.
        try {
            CUIResourceManager::Instance()->Register(m_module);
        } catch (const CGException&) {}
    }
    ~CCommonModuleEntry() { CUIResourceManager::Instance()->Unregister(m_module); }
    CCommonModuleEntry(const CCommonModuleEntry&) = delete;
    CCommonModuleEntry& operator=(const CCommonModuleEntry&) = delete;

private:
    static const char s_anchor;
    HINSTANCE m_module;
};

const char CCommonModuleEntry::s_anchor = 0;

} // namespace

static CCommonModuleEntry g_commonEntry;
