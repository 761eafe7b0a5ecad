#include "platform/lasterror.h"

#include "platform/cstring.h"

#include <cerrno>
#include <cstring>

namespace NPlat {

DWORD GetLastError() { return static_cast<DWORD>(errno); }
void SetLastError(DWORD code) { errno = static_cast<int>(code); }

CString SystemErrorText(DWORD code) {
    // Codes outside errno's range (such as 0xE06D7363) have no OS text; glibc
    // would answer "Unknown error ..." for them, which callers must not see.
    if (code > 4095) return CString();
    char buf[256];
    const int saved = errno;
    const char* text = strerror_r(static_cast<int>(code), buf, sizeof buf);
    errno = saved;
    if (!text || std::strncmp(text, "Unknown error", 13) == 0) return CString();
    return CString::FromUtf8(text);
}

} // namespace NPlat
