// MacroHost as a COM server: it carries its type library and registers it,
// and serves no creatable class. The module lock counts its live COM objects.
#pragma once

#include "platform/comauto.h"

HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllGetClassObject(REFIID clsid, REFIID iid, void** object);
HRESULT DllCanUnloadNow();

namespace NMacroHost {
// The path of MacroHost's own file, under which it carries its type library.
CString ModulePath();
void Lock();
void Unlock();
long LockCount();
} // namespace NMacroHost
