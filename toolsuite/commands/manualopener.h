// The user manual of the common manual command: its file and its opening
// by the desktop's handler of PDF files.
#pragma once

#include "platform/cstring.h"

class CWnd;

namespace NManual {

// The two-letter tag of this installation's manuals.
constexpr const wchar_t* kTag = L"LV";

// "<program folder>/DOC/Manual-<tag>_<language>.pdf": English for an
// administrator, else the user's language.
CString ManualPath();

// What opening the file gave: opened, no handler for the type, or another failure.
enum EResult { kOpened, kNoHandler, kFailed };
// Runs xdg-open on the file (an argument of its own, no shell) and waits for its answer.
EResult Open(const CString& path);

// Opens the manual and reports a failure in a message box owned by parent.
void OpenManual(CWnd* parent);

} // namespace NManual
