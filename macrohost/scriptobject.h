// One named item of a script host: the name scripts know it by, its COM
// object and the type information of its class.
#pragma once

#include "platform/comauto.h"
#include "platform/typelib.h"

class COstrelScriptObject {
public:
    // Type information from the library that the module at modulePath
    // carries (MacroHost passes its own, NMacroHost::ModulePath()).
    COstrelScriptObject(IUnknown* object, const GUID& clsid, const CString& name, const CString& modulePath);
    // Type information from the registered library of that id and version.
    COstrelScriptObject(IUnknown* object, const GUID& clsid, const GUID& libid, unsigned short major,
                        unsigned short minor, const CString& name);
    COstrelScriptObject(const COstrelScriptObject&) = delete;
    COstrelScriptObject& operator=(const COstrelScriptObject&) = delete;

    const CString& GetName() const { return m_name; }
    // Each hands out one more reference; null stays null.
    void GetUnknown(IUnknown** object) const;
    void GetTypeInfo(ITypeInfo** info) const;

private:
    CString m_name;
    CComPtr<IUnknown> m_object;
    CComPtr<ITypeInfo> m_typeInfo;
};
