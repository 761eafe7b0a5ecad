// Internal helpers of the stream's source files: log lines built only when
// their kind is logged, and the text of a caught file exception.
#pragma once

#include "basecraft/eventlog.h"
#include "platform/exception.h"

namespace NDcm::NStrm {

// Logs the message that make() builds, when lines of that kind are logged.
template <class F>
void Log(NGEventLog::EKind kind, int id, F make) {
    if (NGEventLog::IsBeingLogged(kind)) NGEventLog::Log(kind, id, make());
}

// The exception's text; the exception is deleted.
inline CString TakeText(CException* e) {
    wchar_t text[512] = {};
    e->GetErrorMessage(text, 512);
    e->Delete();
    return CString(text);
}

// Whether a file exception is worth a log line: its cause is not "none".
inline bool HasCause(const CException* e) {
    const auto* fe = dynamic_cast<const CFileException*>(e);
    return !fe || fe->m_cause != CFileException::none;
}

} // namespace NDcm::NStrm
