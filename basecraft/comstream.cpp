#include "basecraft/comstream.h"

#include "basecraft/sysutil.h"
#include "platform/com.h"

#include <ostream>

std::wostream& operator<<(std::wostream& os, const _com_error& e) {
    if (IErrorInfo* info = e.ErrorInfo()) {
        CString description;
        info->GetDescription(&description);
        info->Release();
        return os << description;
    }
    return os << NGUtil::StrError(NGUtil::SystemTextCode(e.Error()));
}
