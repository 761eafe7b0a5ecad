// QueueGrid's entry and exit: the library registers for its language
// bundles (dialog templates, state icons, texts) while it is loaded.
#include "platform/module.h"
#include "widgetry/resourcemanager.h"

namespace {

class CModuleEntry {
public:
    CModuleEntry() : m_module(NPlat::GetModuleHandleOfAddress(reinterpret_cast<const void*>(&s_anchor))) {
        // The language is not known yet while the program loads its
        // libraries; a bundle missing now has been logged by the manager.
        try {
            CUIResourceManager::Instance()->Register(m_module);
        } catch (const CGException&) {}
    }
    ~CModuleEntry() { CUIResourceManager::Instance()->Unregister(m_module); }
    CModuleEntry(const CModuleEntry&) = delete;
    CModuleEntry& operator=(const CModuleEntry&) = delete;

private:
    static const char s_anchor;
    HINSTANCE m_module;
};

const char CModuleEntry::s_anchor = 0;

} // namespace

static CModuleEntry g_entry;
