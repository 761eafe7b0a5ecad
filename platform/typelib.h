// Type libraries as static tables: interfaces with their dispatch ids and
// names, coclasses with their default and source interfaces. A module
// carries its library (the stand-in for a TYPELIB resource) and may
// register it, which is what dispatch by type information looks up.
// Registrations last for the process.
#pragma once

#include "platform/comauto.h"

enum TYPEKIND { TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };

struct TYPELIB_MEMBER {
    DISPID id;
    const wchar_t* name;
    const wchar_t* help;
};

struct TYPELIB_TYPE {
    const wchar_t* name;
    TYPEKIND kind;
    GUID guid;
    const wchar_t* help;
    const TYPELIB_MEMBER* members; // own members of an interface
    UINT memberCount;
    const GUID* base; // interface whose members come first, or null
    const GUID* defaultInterface; // coclasses
    const GUID* defaultSource; // coclasses, or null
};

struct TYPELIB_TABLE {
    const wchar_t* name;
    GUID libid;
    WORD major;
    WORD minor;
    LCID lcid;
    const wchar_t* help;
    const TYPELIB_TYPE* types;
    UINT typeCount;
};

class ITypeLib;

class ITypeInfo : public IUnknown {
public:
    virtual const TYPELIB_TYPE& GetType() const = 0;
    // The member's id by its name (case-insensitive, as automation names are).
    virtual HRESULT GetIDOfName(const wchar_t* name, DISPID* id) = 0;
    virtual HRESULT GetMemberName(DISPID id, BSTR* name) = 0;
    // Of a coclass: its default interface, its default source interface.
    virtual HRESULT GetDefaultInterface(ITypeInfo** info) = 0;
    virtual HRESULT GetDefaultSource(ITypeInfo** info) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** lib) = 0;
};

class ITypeLib : public IUnknown {
public:
    virtual const TYPELIB_TABLE& GetTable() const = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFIID guid, ITypeInfo** info) = 0;
};

// A module announces the library it carries under its file path.
void AddModuleTypeLib(const CString& modulePath, const TYPELIB_TABLE* table);
void RemoveModuleTypeLib(const CString& modulePath);
// The library a module file carries; TYPE_E_CANTLOADLIBRARY when none.
HRESULT LoadTypeLib(const CString& path, ITypeLib** lib);
HRESULT RegisterTypeLib(ITypeLib* lib);
HRESULT UnRegisterTypeLib(REFIID libid, WORD major, WORD minor, LCID lcid);
// TYPE_E_LIBNOTREGISTERED when that library and version is not registered.
HRESULT LoadRegTypeLib(REFIID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib);
// Changes (never to 0) whenever the registrations may have changed, so that
// a caller may keep what it looked up while the stamp stays the same.
unsigned long long TypeLibRegistrationStamp();
