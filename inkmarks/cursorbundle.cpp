// InkMarks' built-in bundle, which holds the cursor images of the
// annotation kinds (inkmarks/cursors), joins the resource chain while the
// library is loaded.
#include "platform/ui/resources.h"

#include <cstddef>
#include <memory>

extern const unsigned char kInkMarksBuiltIn[];
extern const std::size_t kInkMarksBuiltInSize;

namespace {

class CBundleEntry {
public:
    CBundleEntry() {
        CString error;
        m_bundle = NUi::CResourceBundle::FromBytes(kInkMarksBuiltIn, kInkMarksBuiltInSize, &error);
        if (m_bundle) NUi::AddBuiltInResourceBundle(m_bundle);
    }
    ~CBundleEntry() {
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
    }
    CBundleEntry(const CBundleEntry&) = delete;
    CBundleEntry& operator=(const CBundleEntry&) = delete;

private:
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
};

const CBundleEntry g_entry;

} // namespace
