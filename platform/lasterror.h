// The calling thread's last OS error (errno) and its text: what the
// system's log lines call "the last Windows error".
#pragma once

#include "platform/types.h"

#include <cerrno>

class CString;

namespace NPlat {

DWORD GetLastError();
void SetLastError(DWORD code);

// The code a full disk (or a full quota) leaves.
inline constexpr DWORD kErrorDiskFull = ENOSPC;
// The code a name that is not there leaves.
inline constexpr DWORD kErrorNotFound = ENOENT;

// The OS text of an error code, or empty when the OS has none for it.
CString SystemErrorText(DWORD code);

} // namespace NPlat
