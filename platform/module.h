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
// As LoadLibrary, telling why a load failed as an errno value: the file's
// own error when it cannot be reached (ENOENT for a missing one), else
// ENOEXEC for a file the loader refuses.
HINSTANCE LoadLibrary(const CString& file, DWORD* error);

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

// Symbols as the dynamic linker binds them, for code that interposes one:
// the load address of the module that holds an address (null when none
// does); the definition that the process's references bind to; and the next
// definition after the module that holds an address, in load order (version
// null: the default one). Null when there is none.
const void* ModuleBaseOfAddress(const void* address);
void* FirstDefinition(const char* name);
void* NextDefinition(const void* after, const char* name, const char* version);

} // namespace NPlat
