// PaneForge's entry and exit: the library registers for its language
// bundles while it is loaded, and its built-in bundle (the viewports'
// cursors) is in the resource chain.
#include "platform/module.h"
#include "platform/ui/resources.h"
#include "widgetry/resourcemanager.h"

#include <cstddef>
#include <memory>

extern const unsigned char kPaneForgeBuiltIn[];
extern const std::size_t kPaneForgeBuiltInSize;

namespace {

class CModuleEntry {
public:
    CModuleEntry() : m_module(NPlat::GetModuleHandleOfAddress(reinterpret_cast<const void*>(&s_anchor))) {
        CString error;
        m_builtIn = NUi::CResourceBundle::FromBytes(kPaneForgeBuiltIn, kPaneForgeBuiltInSize, &error);
        if (m_builtIn) NUi::AddBuiltInResourceBundle(m_builtIn);
        // The language is not known yet while the program loads its
        // libraries; a bundle missing now has been logged by the manager.
        try {
            CUIResourceManager::Instance()->Register(m_module);
        } catch (const CGException&) {}
    }
    ~CModuleEntry() {
        CUIResourceManager::Instance()->Unregister(m_module);
        if (m_builtIn) NUi::RemoveResourceBundle(m_builtIn.get());
    }
    CModuleEntry(const CModuleEntry&) = delete;
    CModuleEntry& operator=(const CModuleEntry&) = delete;

private:
    static const char s_anchor;
    HINSTANCE m_module;
    std::shared_ptr<const NUi::CResourceBundle> m_builtIn;
};

const char CModuleEntry::s_anchor = 0;

} // namespace

static CModuleEntry g_entry;
