// The calling thread's last OS error (errno) and its text: what the
// system's log lines call "the last Windows error".
#pragma once

#include "platform/types.h"

class CString;

namespace NPlat {

DWORD GetLastError();
void SetLastError(DWORD code);

// The OS text of an error code, or empty when the OS has none for it.
CString SystemErrorText(DWORD code);

} // namespace NPlat
