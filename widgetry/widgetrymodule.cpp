// Widgetry's entry and exit: its built-in templates join the resource chain
// and it registers for its language bundles while it is loaded.
#include "platform/module.h"
#include "platform/ui/resources.h"
#include "widgetry/resourcemanager.h"

#include <cstddef>
#include <memory>

extern const unsigned char kWidgetryBuiltIn[];
extern const std::size_t kWidgetryBuiltInSize;

namespace {

class CModuleEntry {
public:
    CModuleEntry() {
        CString error;
        m_builtIn = NUi::CResourceBundle::FromBytes(kWidgetryBuiltIn, kWidgetryBuiltInSize, &error);
        NUi::AddBuiltInResourceBundle(m_builtIn);
        m_module = NPlat::GetModuleHandleOfAddress(reinterpret_cast<const void*>(&kWidgetryBuiltIn));
        // The language is not known yet while the program loads its
        // libraries; a library loaded later may find its bundle missing,
        // which the manager has logged.
        try {
            CUIResourceManager::Instance()->Register(m_module);
        } catch (const CGException&) {}
    }
    ~CModuleEntry() {
        CUIResourceManager::Instance()->Unregister(m_module);
        NUi::RemoveResourceBundle(m_builtIn.get());
    }
    CModuleEntry(const CModuleEntry&) = delete;
    CModuleEntry& operator=(const CModuleEntry&) = delete;

private:
    std::shared_ptr<const NUi::CResourceBundle> m_builtIn;
    HINSTANCE m_module = nullptr;
};

} // namespace

static CModuleEntry g_entry;
