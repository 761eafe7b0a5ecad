// The templates the viewer's library carries itself, whatever the language:
// they join the resource chain while the library is loaded.
#include "platform/ui/resources.h"

#include <cstddef>
#include <memory>

extern const unsigned char kViewingBuiltIn[];
extern const std::size_t kViewingBuiltInSize;

namespace {

class CViewingBuiltIn {
public:
    CViewingBuiltIn() {
        CString error;
        m_bundle = NUi::CResourceBundle::FromBytes(kViewingBuiltIn, kViewingBuiltInSize, &error);
        if (m_bundle) NUi::AddBuiltInResourceBundle(m_bundle);
    }
    ~CViewingBuiltIn() {
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
    }
    CViewingBuiltIn(const CViewingBuiltIn&) = delete;
    CViewingBuiltIn& operator=(const CViewingBuiltIn&) = delete;

private:
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
};

const CViewingBuiltIn g_viewingBuiltIn;

} // namespace
