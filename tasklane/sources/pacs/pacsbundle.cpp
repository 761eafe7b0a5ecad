/*
 * Turns the resource bytes linked into the program into a built-in bundle.
 */
#include "tasklane/sources/pacs/pacsbundle.h"

#include "platform/ui/resources.h"

#include <cstddef>
#include <mutex>

extern const unsigned char kTaskLaneBuiltIn[];
extern const std::size_t kTaskLaneBuiltInSize;

namespace NPacsBundle {

void Install() {
    static std::once_flag once;
    // Concurrent callers wait until the first has finished; if it throws, the next one runs it
    // again.
    std::call_once(once, [] {
        CString error;
        NUi::AddBuiltInResourceBundle(NUi::CResourceBundle::FromBytes(kTaskLaneBuiltIn, kTaskLaneBuiltInSize, &error));
    });
}

} // namespace NPacsBundle
