/*
 * Serves type information from tables that modules supply. A module's table is first entered under
 * its path; LoadTypeLib finds it there, RegisterTypeLib enters it under library ID and version,
 * and LoadRegTypeLib finds it by those. The library and type objects handed out only refer to the
 * table, so it must outlive them and its registrations. One lock guards both maps, and a stamp
 * tells of changed registrations.
 */
#include "platform/typelib.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// Scripts look members up by name at every call: ASCII letters, which
// names nearly always are, fold here without the locale.
wchar_t Folded(wchar_t c) {
    // For example L'Q' (0x51) becomes L'q' (0x71); other ASCII characters come back as they are.
    if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
    return static_cast<wchar_t>(std::towlower(c));
}

bool SameName(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b)
        if (*a != *b && Folded(*a) != Folded(*b)) return false;
    // The loop ends when either name does; they are the same only if both ended, so "Name" doesn't
    // match "Names".
    return *a == *b;
}

const TYPELIB_TYPE* FindType(const TYPELIB_TABLE& t, const GUID& guid) { return FindTypeLibType(t, guid); }

class CTypeLib;
HRESULT NewTypeInfo(const TYPELIB_TABLE& table, const TYPELIB_TYPE* type, ITypeInfo** info);

class CTypeInfo final : public TComRefCount<ITypeInfo, std::atomic<ULONG>> {
public:
    CTypeInfo(const TYPELIB_TABLE& table, const TYPELIB_TYPE& type) : m_table(table), m_type(type) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return QueryAs(iid == IID_IUnknown, object); }
    const TYPELIB_TYPE& GetType() const override { return m_type; }
    HRESULT GetIDOfName(const wchar_t* name, DISPID* id) override {
        if (!name || !id) return E_POINTER;
        // Searches the type itself first and then its chain of bases, so a member of the derived
        // type wins over one of the same name further up. The chain ends at a type without a base
        // or with one the table doesn't hold.
        for (const TYPELIB_TYPE* t = &m_type; t; t = t->base ? FindType(m_table, *t->base) : nullptr)
            for (UINT i = 0; i < t->memberCount; ++i)
                if (SameName(t->members[i].name, name)) {
                    *id = t->members[i].id;
                    return S_OK;
                }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT GetMemberName(DISPID id, BSTR* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        for (const TYPELIB_TYPE* t = &m_type; t; t = t->base ? FindType(m_table, *t->base) : nullptr)
            for (UINT i = 0; i < t->memberCount; ++i)
                if (t->members[i].id == id) {
                    *name = SysAllocString(t->members[i].name);
                    // The caller owns the string and frees it with SysFreeString.
                    return *name ? S_OK : E_OUTOFMEMORY;
                }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetDefaultInterface(ITypeInfo** info) override { return Related(m_type.defaultInterface, info); }
    HRESULT GetDefaultSource(ITypeInfo** info) override { return Related(m_type.defaultSource, info); }
    HRESULT GetContainingTypeLib(ITypeLib** lib) override;

private:
    HRESULT Related(const GUID* guid, ITypeInfo** info) {
        // A type without such a relation and one whose GUID isn't in the table both arrive as null
        // and give TYPE_E_ELEMENTNOTFOUND.
        return NewTypeInfo(m_table, guid ? FindType(m_table, *guid) : nullptr, info);
    }
    ~CTypeInfo() override = default;
    const TYPELIB_TABLE& m_table;
    const TYPELIB_TYPE& m_type;
};

// A new reference to the type information of type, or an error where the
// table has no such type.
HRESULT NewTypeInfo(const TYPELIB_TABLE& table, const TYPELIB_TYPE* type, ITypeInfo** info) {
    // The output is cleared before the type is checked, so a caller never finds a stale pointer
    // after that error.
    if (!info) return E_POINTER;
    *info = nullptr;
    if (!type) return TYPE_E_ELEMENTNOTFOUND;
    *info = new CTypeInfo(table, *type);
    (*info)->AddRef();
    return S_OK;
}

class CTypeLib final : public TComRefCount<ITypeLib, std::atomic<ULONG>> {
public:
    explicit CTypeLib(const TYPELIB_TABLE& table) : m_table(table) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return QueryAs(iid == IID_IUnknown, object); }
    const TYPELIB_TABLE& GetTable() const override { return m_table; }
    HRESULT GetTypeInfoOfGuid(REFIID guid, ITypeInfo** info) override {
        return NewTypeInfo(m_table, FindType(m_table, guid), info);
    }

private:
    ~CTypeLib() override = default;
    const TYPELIB_TABLE& m_table;
};

// Defined down here because it needs the complete CTypeLib. Each call makes a new object over the
// same table, so two results can differ as pointers.
HRESULT CTypeInfo::GetContainingTypeLib(ITypeLib** lib) {
    if (!lib) return E_POINTER;
    *lib = new CTypeLib(m_table);
    (*lib)->AddRef();
    return S_OK;
}

using RegKey = std::tuple<DWORD, WORD, WORD, std::array<BYTE, 8>, WORD, WORD>;
// Data4 is a plain array, which has no ordering of its own; as std::array it can be part of the
// map's key. The version belongs to the key, so 1.0 and 1.1 of one library are separate entries.
RegKey KeyOf(const GUID& g, WORD major, WORD minor) {
    std::array<BYTE, 8> d4{};
    std::copy(std::begin(g.Data4), std::end(g.Data4), d4.begin());
    return {g.Data1, g.Data2, g.Data3, d4, major, minor};
}

struct Registry {
    std::mutex lock;
    std::map<std::wstring, const TYPELIB_TABLE*> modules;
    std::map<RegKey, const TYPELIB_TABLE*> registered;
    // Moved on, under the lock, after each change of the registrations.
    std::atomic<unsigned long long> stamp{1};
    // The release order pairs with the acquire in TypeLibRegistrationStamp, which reads the stamp
    // without taking the lock.
    void Changed() { stamp.fetch_add(1, std::memory_order_release); }
};
Registry& Reg() {
    static Registry r;
    return r;
}

// Callers have checked lib and hold the registry's lock.
HRESULT Hand(const TYPELIB_TABLE* table, ITypeLib** lib) {
    *lib = new CTypeLib(*table);
    (*lib)->AddRef();
    return S_OK;
}

} // namespace

const TYPELIB_TYPE* FindTypeLibType(const TYPELIB_TABLE& table, const GUID& guid) {
    for (UINT i = 0; i < table.typeCount; ++i)
        if (table.types[i].guid == guid) return &table.types[i];
    return nullptr;
}

// The kind must match as well as the ID, because a property's getter and setter can share one ID.
// Bases are searched after the type itself.
const TYPELIB_MEMBER* FindTypeLibMember(const TYPELIB_TABLE& table, const TYPELIB_TYPE& type, DISPID id,
                                        INVOKEKIND kind) {
    for (const TYPELIB_TYPE* t = &type; t; t = t->base ? FindTypeLibType(table, *t->base) : nullptr)
        for (UINT i = 0; i < t->memberCount; ++i)
            if (t->members[i].id == id && t->members[i].kind == kind) return &t->members[i];
    return nullptr;
}

// Makes the table loadable by path only; it isn't found by library ID until RegisterTypeLib is
// called. The pointer is kept, not the table's content.
void AddModuleTypeLib(const CString& modulePath, const TYPELIB_TABLE* table) {
    std::lock_guard<std::mutex> g(Reg().lock);
    Reg().modules[modulePath.Str()] = table;
}

void RemoveModuleTypeLib(const CString& modulePath) {
    std::lock_guard<std::mutex> g(Reg().lock);
    const auto it = Reg().modules.find(modulePath.Str());
    // An unknown path changes nothing, so the stamp stays as it is.
    if (it == Reg().modules.end()) return;
    // A module that goes away takes its registrations with it: their tables
    // lived in it.
    std::erase_if(Reg().registered, [&](const auto& r) { return r.second == it->second; });
    // Comes after the sweep, which still reads the table pointer through this iterator.
    Reg().modules.erase(it);
    Reg().Changed();
}

HRESULT LoadTypeLib(const CString& path, ITypeLib** lib) {
    if (!lib) return E_POINTER;
    *lib = nullptr;
    // Held until the new object exists, so the module's entry can't be removed between finding the
    // table and using it.
    std::lock_guard<std::mutex> g(Reg().lock);
    const auto it = Reg().modules.find(path.Str());
    if (it == Reg().modules.end()) return TYPE_E_CANTLOADLIBRARY;
    return Hand(it->second, lib);
}

HRESULT RegisterTypeLib(ITypeLib* lib) {
    if (!lib) return E_INVALIDARG;
    const TYPELIB_TABLE& t = lib->GetTable();
    std::lock_guard<std::mutex> g(Reg().lock);
    // Registering the same ID and version again replaces the earlier table.
    Reg().registered[KeyOf(t.libid, t.major, t.minor)] = &t;
    Reg().Changed();
    return S_OK;
}

// The locale isn't part of the key and is ignored, here and in LoadRegTypeLib.
HRESULT UnRegisterTypeLib(REFIID libid, WORD major, WORD minor, LCID) {
    std::lock_guard<std::mutex> g(Reg().lock);
    if (!Reg().registered.erase(KeyOf(libid, major, minor))) return TYPE_E_LIBNOTREGISTERED;
    Reg().Changed();
    return S_OK;
}

HRESULT LoadRegTypeLib(REFIID libid, WORD major, WORD minor, LCID, ITypeLib** lib) {
    if (!lib) return E_POINTER;
    *lib = nullptr;
    std::lock_guard<std::mutex> g(Reg().lock);
    // The version must match exactly; a library registered as 1.1 isn't found by asking for 1.0.
    const auto it = Reg().registered.find(KeyOf(libid, major, minor));
    if (it == Reg().registered.end()) return TYPE_E_LIBNOTREGISTERED;
    return Hand(it->second, lib);
}

// A caller that keeps the results of registered lookups can compare this with the value it saw
// before: a different number means they may be out of date. Adding a module's table alone doesn't
// move it.
unsigned long long TypeLibRegistrationStamp() { return Reg().stamp.load(std::memory_order_acquire); }
