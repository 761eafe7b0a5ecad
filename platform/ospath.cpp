#include "platform/ospath.h"

#include "platform/cstring.h"

#include <algorithm>

namespace NPlat {

std::string OsPath(const CString& path) {
    std::string p = path.ToUtf8();
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

} // namespace NPlat
