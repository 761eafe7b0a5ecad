// Internal helpers of the object model's source files: log lines built
// only when their kind is logged, the text of a caught exception, and
// removing a file whose removal may fail unnoticed.
#pragma once

#include "basecraft/eventlog.h"
#include "platform/exception.h"
#include "platform/file.h"

namespace NModelLog {

// The object model's name for the one conditional log call.
template <class F>
void Log(NGEventLog::EKind kind, int id, F make) {
    NGEventLog::LogIf(kind, id, make);
}

// The exception's text; the exception is deleted.
inline CString TakeText(CException* e) {
    wchar_t text[512] = {};
    e->GetErrorMessage(text, 512);
    e->Delete();
    return CString(text);
}

inline void RemoveQuietly(const CString& path) {
    try {
        CFile::Remove(path);
    } catch (CException* e) {
        e->Delete();
    }
}

} // namespace NModelLog
