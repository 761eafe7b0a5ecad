// Dynamic libraries by file name: dlopen/dlsym, and where a module's file is.
#pragma once

#include "platform/types.h"

class CString;

namespace NPlat {

// Null on failure; LastLoadError tells why.
HINSTANCE LoadLibrary(const CString& file);
void* GetProcAddress(HINSTANCE module, const char* name);
void FreeLibrary(HINSTANCE module);
CString LastLoadError();

// Whether code may be loaded from the file: the file (links resolved) and
// the folders that hold the name and the resolved file belong to root or to
// this process's user, and neither group nor others may write them. A
// module that somebody else could replace or place beside it is not loaded.
bool IsSafeToLoad(const CString& file);

// The full file name of a loaded module; null names the program.
CString GetModuleFileName(HINSTANCE module);
// The file of the module that holds the given code or data address.
CString GetModuleFileNameOfAddress(const void* address);
// The handle of the loaded module that holds the address, without adding a
// reference to it; null when no module holds it.
HINSTANCE GetModuleHandleOfAddress(const void* address);

} // namespace NPlat
