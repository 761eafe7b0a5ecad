// Type libraries as static tables: interfaces with their dispatch ids and
// names, coclasses with their default and source interfaces. A module
// carries its library (the stand-in for a TYPELIB resource) and may
// register it, which is what dispatch by type information looks up.
// Registrations last for the process.
#pragma once

#include "platform/comauto.h"

enum TYPEKIND { TKIND_ENUM = 0, TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4 };

// Directions of a parameter; none is an input declared without one.
constexpr WORD PARAMFLAG_NONE = 0;
constexpr WORD PARAMFLAG_FIN = 0x1;
constexpr WORD PARAMFLAG_FOUT = 0x2;
constexpr WORD PARAMFLAG_FRETVAL = 0x8;
// Flags of a type.
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
// Flags of an interface that a coclass implements.
constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;
constexpr int IMPLTYPEFLAG_FDEFAULTVTABLE = 0x8;
// An event whose caller does not wait for the sink's answer: a caller
// across processes sends it without waiting for a reply.
constexpr WORD MEMBERFLAG_NOREPLY = 0x1;

struct TYPELIB_PARAM {
    const wchar_t* name;
    // The value's type; VT_BYREF added for what the member writes through a
    // pointer (an enumeration counts as VT_I4, an object as VT_DISPATCH).
    VARTYPE vt;
    const wchar_t* typeName; // as declared: "EWindowState*", "BSTR"
    WORD flags; // PARAMFLAG_*
};

// A member of an interface, or a value of an enumeration (id the value).
struct TYPELIB_MEMBER {
    DISPID id;
    const wchar_t* name;
    const wchar_t* help;
    INVOKEKIND kind = INVOKE_FUNC;
    const TYPELIB_PARAM* params = nullptr;
    UINT paramCount = 0;
    bool returnsHResult = true; // else it returns nothing
    WORD flags = 0; // MEMBERFLAG_*
};

struct TYPELIB_IMPLTYPE {
    const GUID* iid;
    int flags; // IMPLTYPEFLAG_*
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
    WORD flags = 0; // TYPEFLAG_*
    const TYPELIB_IMPLTYPE* impls = nullptr; // the interfaces of a coclass
    UINT implCount = 0;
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

// The type of the guid in the table, or null.
const TYPELIB_TYPE* FindTypeLibType(const TYPELIB_TABLE& table, const GUID& guid);
// The member of an interface (its bases' included) by dispatch id and kind
// (a getter and a setter share their id); null when there is none.
const TYPELIB_MEMBER* FindTypeLibMember(const TYPELIB_TABLE& table, const TYPELIB_TYPE& type, DISPID id,
                                        INVOKEKIND kind);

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
