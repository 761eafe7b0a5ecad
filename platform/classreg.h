// The class registry of our COM: a class is found by its ProgID and CLSID
// under HKEY_CLASSES_ROOT of the registry store and served by the
// in-process module named there, loaded on first use (only when nobody else
// could have replaced it) and kept until CoFreeUnusedLibraries finds it idle.
// Modules export DllGetClassObject and DllCanUnloadNow with C linkage.
#pragma once

#include "platform/comauto.h"

using REFCLSID = const GUID&;

constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
// The module file named for a class is missing or cannot be loaded.
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x8004013Fu);
// The module file or its folder may be written by somebody else.
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

extern const IID IID_IClassFactory;

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// The exports a module serves its classes by.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using LPFNCANUNLOADNOW = HRESULT (*)();

// The braced text of GuidToString, in either case; CO_E_CLASSSTRING otherwise.
HRESULT CLSIDFromString(const wchar_t* text, CLSID* clsid);
// REGDB_E_CLASSNOTREG when the ProgID is not registered (or names no class).
HRESULT CLSIDFromProgID(const wchar_t* progId, CLSID* clsid);
// Only in-process servers exist; REGDB_E_CLASSNOTREG for a class without one.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Unloads the modules that say they may be (DllCanUnloadNow answers S_OK).
void CoFreeUnusedLibraries();

namespace NPlat {

// What a module writes for one of its classes when it registers itself.
struct SInprocClass {
    CLSID clsid;
    const wchar_t* progId;
    const wchar_t* typeName; // null: the CLSID text
    CString modulePath;
    const wchar_t* threadingModel; // null: none written
};

// Writes the ProgID key (with its CLSID) and the CLSID key (with its ProgID
// and InprocServer32); SELFREG_E_CLASS when a key or value cannot be written.
HRESULT RegisterInprocClass(const SInprocClass& cls);
// Removes the CLSID key's tree and the ProgID key's tree; a class that is
// not registered is no error.
HRESULT UnregisterInprocClass(REFCLSID clsid, const wchar_t* progId);
// The default value (name null or empty) or a named text value of a key
// under HKEY_CLASSES_ROOT, creating the key; 0 or an errno value.
LONG SetClassesText(const CString& subKey, const wchar_t* valueName, const CString& text);

} // namespace NPlat
