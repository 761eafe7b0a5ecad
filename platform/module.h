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

// The full file name of a loaded module; null names the program.
CString GetModuleFileName(HINSTANCE module);
// The file of the module that holds the given code or data address.
CString GetModuleFileNameOfAddress(const void* address);

} // namespace NPlat
