#include "svcbridge/connection/service/uidname.h"

#include "platform/cstring.h"

namespace NCnService {

bool IsSafeUid(const CString& uid) {
    if (uid.IsEmpty() || uid.GetLength() > 64) return false;
    for (int i = 0; i < uid.GetLength(); ++i) {
        const wchar_t c = uid[i];
        if (!(c == L'.' || (c >= L'0' && c <= L'9'))) return false;
    }
    return uid[0] != L'.';
}

} // namespace NCnService
