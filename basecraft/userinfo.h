// NGUserInfo: who runs the process, on which machine, where its modules lie
// and where the application keeps its data.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

namespace NGUserInfo {

// The name of the user the calling thread acts for; empty on failure.
CString GetUserNameW();
// The host name up to its first dot; empty on failure, and the next call
// asks again.
CString GetComputerNameW();
// The full file name of a loaded module; null names the program.
CString GetModuleFileNameW(HINSTANCE module);
// The folder of that file.
CString GetModuleDirectory(HINSTANCE module);
// The location set last; while none is set, the folder of BaseCraft itself.
CString GetApplicationDataURL();
void SetApplicationDataURL(CString url);

} // namespace NGUserInfo
