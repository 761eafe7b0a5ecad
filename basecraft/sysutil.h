// NGUtil: error texts of OS errors and exception codes, free disk space,
// libraries loaded with a product-version check, and named timer events.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <cstdint>

class CFileException;

namespace NGUtil {

// The name of a structured exception code, else the OS text of the code,
// else "MS_CPP_EXCEPTION" or "EXCEPTION_UNKNOWN (0x%8.8X)".
CString StrError(DWORD code);
// "Last Error = n (text)" of the calling thread's last OS error.
CString FormatLastError();
// "error = n (text), file = name".
CString FormatFileException(const CFileException* e);
// The code whose text describes an HRESULT: its low 16 bits when the
// facility is 8, else the whole value.
DWORD SystemTextCode(HRESULT hr);
// "HR=0x<hex>, <text>".
CString FormatHresult(HRESULT hr);

// The bytes of the volume of a directory that the caller may use.
bool GetDiskFreeSpaceW(std::int64_t* freeBytes, CString path);
// The library loaded, or null without loading it when its version record
// cannot be read; a product version other than the program's is logged.
// The loader flags of Windows have no meaning here and are ignored.
HINSTANCE CheckedLoadLibrary(CString file, DWORD flags);
// Reports a named event to the optional timer library "Timer.so" beside
// the program; nothing happens without it.
void TimerEvent(CString name);

// The event entry of the timer library in the given folder, or null when the
// folder holds no loadable "Timer.so" exporting "FireTimerEvent".
using PFNFireTimerEvent = void (*)(const wchar_t* name);
PFNFireTimerEvent FindTimerHook(CString directory);

} // namespace NGUtil
