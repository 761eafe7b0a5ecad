/*
 * Turns the linked-in bytes into a resource bundle on the chain; call_once lets each dialog
 * constructor call Install() without adding it twice.
 */
#include "gatekeep/gatekeepbundle.h"

#include "platform/ui/resources.h"

#include <cstddef>
#include <mutex>

extern const unsigned char kGateKeepBuiltIn[];
extern const std::size_t kGateKeepBuiltInSize;

namespace NGateKeepBundle {

void Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        CString error;
        NUi::AddBuiltInResourceBundle(NUi::CResourceBundle::FromBytes(kGateKeepBuiltIn, kGateKeepBuiltInSize, &error));
    });
}

} // namespace NGateKeepBundle
