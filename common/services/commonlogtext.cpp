#include "common/services/commonlogtext.h"

#include "platform/ui/resources.h"

namespace NLVCommonLog {

NGEventLog::CMessage Message(unsigned int id) {
    CString format;
    // Without the bundle the line still says which message it was; the
    // arguments follow it.
    if (!NUi::LoadStringW(id, &format) || format.IsEmpty())
        format = L"Message " + CString(std::to_wstring(id).c_str()) + L": %1 %2";
    return NGEventLog::CMessage(format);
}

} // namespace NLVCommonLog
