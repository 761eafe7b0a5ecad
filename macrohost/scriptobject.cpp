#include "macrohost/scriptobject.h"

#include "basecraft/eventlog.h"

namespace {
void Warn(int id, const wchar_t* format, const CString& what) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
        NGEventLog::Log(NGEventLog::Warning, id, NGEventLog::CMessage(format) << what);
}
} // namespace

COstrelScriptObject::COstrelScriptObject(IUnknown* object, const GUID& clsid, const CString& name,
                                         const CString& modulePath)
    : m_name(name), m_object(object) {
    CComPtr<ITypeLib> lib;
    if (FAILED(LoadTypeLib(modulePath, &lib))) {
        Warn(10817, L"could not load typelib of module %1", modulePath);
        return;
    }
    if (FAILED(lib->GetTypeInfoOfGuid(clsid, &m_typeInfo))) Warn(10818, L"could not get typeinfo for object %1", name);
}

COstrelScriptObject::COstrelScriptObject(IUnknown* object, const GUID& clsid, const GUID& libid, unsigned short major,
                                         unsigned short minor, const CString& name)
    : m_name(name), m_object(object) {
    CComPtr<ITypeLib> lib;
    if (FAILED(LoadRegTypeLib(libid, major, minor, LOCALE_SYSTEM_DEFAULT, &lib))) {
        // The four placeholders take the GUID's groups as its text shows them.
        CString g = GuidToString(libid);
        if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
            NGEventLog::Log(NGEventLog::Warning, 13211,
                            NGEventLog::CMessage(L"could not load typelib {%1-%2-%3-%4}")
                                << g.Mid(1, 8) << g.Mid(10, 4) << g.Mid(15, 4) << g.Mid(20, 17));
        return;
    }
    if (FAILED(lib->GetTypeInfoOfGuid(clsid, &m_typeInfo))) Warn(13212, L"could not get typeinfo for object %1", name);
}

void COstrelScriptObject::GetUnknown(IUnknown** object) const {
    *object = m_object.get();
    if (*object) (*object)->AddRef();
}

void COstrelScriptObject::GetTypeInfo(ITypeInfo** info) const {
    *info = m_typeInfo.get();
    if (*info) (*info)->AddRef();
}
