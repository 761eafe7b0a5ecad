// Internal helpers of the stream's source files: the text of a caught file
// exception.
#pragma once

#include "basecraft/eventlog.h"
#include "platform/exception.h"

namespace NDcm::NStrm {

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
