/*
 * Base for in-process controls driven through IDispatch. Calls come in by DISPID: Invoke finds the
 * entry in the dispatch map, converts the arguments to the declared types, runs the member and
 * converts its result. Events go out through m_point by way of FireEvent. The container activates
 * the control to give it a child window, moves it with SetObjectRects and deactivates it to
 * destroy the window, while the object itself lives until its last reference goes.
 * RegisterControlClass writes the registry entries that let a container create the class.
 */
#include "platform/ui/olecontrol.h"

#include "platform/registry.h"
#include "platform/ui/dc.h"
#include "platform/typelib.h"

#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool SameName(const wchar_t* a, const wchar_t* b) {
    // The loop ends with the shorter name, so the last test rejects a mere prefix: Val does not
    // match Value.
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
    return *a == *b;
}

UINT ParamCount(const AFX_DISPMAP_ENTRY& e) {
    UINT n = 0;
    while (n < std::size(e.params) && e.params[n] != VT_EMPTY) ++n;
    return n;
}

// The argument as the member declares it: VT_VARIANT takes it as given.
HRESULT Coerce(VARIANT* dest, const VARIANT* src, VARTYPE type) {
    // VariantCopyInd also follows a by-reference argument, so the member gets the value itself.
    if (type == VT_VARIANT) return VariantCopyInd(dest, src);
    return VariantChangeType(dest, src, 0, type);
}

// Arguments kept for one call, freed after it.
struct CArgs {
    std::vector<VARIANT> v;
    explicit CArgs(UINT n) : v(n) {
        for (auto& a : v) VariantInit(&a);
    }
    ~CArgs() {
        for (auto& a : v) VariantClear(&a);
    }
};

} // namespace

// Our own interface: no system component knows it.
const IID IID_IOleInPlaceObject{0x6E3A51C2, 0x4F0B, 0x4C7D, {0x9A, 0x15, 0x2B, 0x7E, 0x40, 0xD1, 0x88, 0x63}};

BEGIN_MESSAGE_MAP(COleControl, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

COleControl::COleControl(const SOleControlIds& ids) : m_ids(ids), m_point(static_cast<IDispatch*>(this), ids.events) {
    if (m_ids.moduleObjects) ++*m_ids.moduleObjects;
}

COleControl::~COleControl() {
    m_point.Clear();
    if (m_hWnd) DestroyWindow();
    // The module's count drops last, so the object is still counted while its window is destroyed.
    if (m_ids.moduleObjects) --*m_ids.moduleObjects;
}

HRESULT COleControl::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Each interface is a separate base with its own address, so the cast matters. IID_IUnknown
    // gives the IDispatch one every time, which lets callers compare two pointers for identity.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_ids.dispatch)
        *object = static_cast<IDispatch*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2)
        *object = static_cast<IProvideClassInfo2*>(this);
    else if (iid == IID_IOleInPlaceObject)
        *object = static_cast<IOleInPlaceObject*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG COleControl::Release() {
    const ULONG left = --m_refs;
    if (!left) delete this;
    return left;
}

HRESULT COleControl::LoadTypeInfo(const GUID& guid, ITypeInfo** info) const {
    if (!info) return E_POINTER;
    *info = nullptr;
    CComPtr<ITypeLib> lib;
    // The type information comes from the registered type library, so this fails until that
    // library is registered.
    const HRESULT hr = LoadRegTypeLib(m_ids.libid, m_ids.major, m_ids.minor, 0, &lib);
    if (FAILED(hr)) return hr;
    return lib->GetTypeInfoOfGuid(guid, info);
}

HRESULT COleControl::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT COleControl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (index != 0) return DISP_E_BADINDEX;
    return LoadTypeInfo(m_ids.dispatch, info);
}

HRESULT COleControl::GetClassInfo(ITypeInfo** info) { return LoadTypeInfo(m_ids.clsid, info); }

HRESULT COleControl::GetGUID(DWORD kind, GUID* guid) {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = m_ids.events;
    return S_OK;
}

HRESULT COleControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!(iid == m_ids.events)) return CONNECT_E_NOCONNECTION;
    *point = &m_point;
    m_point.AddRef();
    return S_OK;
}

HRESULT COleControl::GetIDsOfNames(REFIID, wchar_t** names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Only the member's name is looked up; named arguments are not bound.
    for (UINT i = 0; i < count; ++i) ids[i] = -1;
    const AFX_DISPMAP& map = GetDispatchMap();
    for (UINT i = 0; i < map.count; ++i)
        if (names[0] && SameName(names[0], map.entries[i].name)) {
            ids[0] = map.entries[i].id;
            // With count 2 and a known member, ids becomes its DISPID and -1, and the result is
            // still DISP_E_UNKNOWNNAME, since the second name is unresolved.
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    return DISP_E_UNKNOWNNAME;
}

const AFX_DISPMAP_ENTRY* COleControl::FindEntry(DISPID id) const {
    const AFX_DISPMAP& map = GetDispatchMap();
    for (UINT i = 0; i < map.count; ++i)
        if (map.entries[i].id == id) return &map.entries[i];
    return nullptr;
}

HRESULT COleControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                            UINT* argError) {
    const AFX_DISPMAP_ENTRY* entry = FindEntry(id);
    if (!entry) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    // The member keeps this object alive while it runs, whatever the host releases meanwhile.
    const CComPtr<IDispatch> hold(static_cast<IDispatch*>(this));

    // A write is handled apart because its value normally comes with the named argument
    // DISPID_PROPERTYPUT, which the check for reads and methods below would refuse. The value is
    // converted to entry->result, the property's own type.
    if (entry->property && (flags & DISPATCH_PROPERTYPUT)) {
        if (!entry->put) return DISP_E_MEMBERNOTFOUND;
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        CArgs value(1);
        if (const HRESULT hr = Coerce(&value.v[0], &params->rgvarg[0], entry->result); FAILED(hr)) {
            if (argError) *argError = 0;
            return hr;
        }
        return entry->put(this, value.v.data());
    }
    // A property must be asked for as a read; a method also accepts DISPATCH_PROPERTYGET, because
    // some callers set both flags.
    if (entry->property ? !(flags & DISPATCH_PROPERTYGET) : !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
    const UINT count = entry->property ? 0 : ParamCount(*entry);
    if (params->cArgs != count) return DISP_E_BADPARAMCOUNT;
    CArgs args(count);
    // With three arguments, the member's argument 0 comes from rgvarg[2]. argError reports the
    // place in rgvarg, not the member's order.
    for (UINT i = 0; i < count; ++i) {
        // The host passes the arguments last first.
        const UINT given = count - 1 - i;
        if (const HRESULT hr = Coerce(&args.v[i], &params->rgvarg[given], entry->params[i]); FAILED(hr)) {
            if (argError) *argError = given;
            return hr;
        }
    }
    CArgs out(1);
    const HRESULT hr = entry->call(this, args.v.data(), &out.v[0]);
    if (FAILED(hr)) return hr;
    if (entry->result != VT_EMPTY && entry->result != VT_VARIANT && out.v[0].vt != entry->result) {
        if (const HRESULT converted = VariantChangeType(&out.v[0], &out.v[0], 0, entry->result); FAILED(converted))
            return converted;
    }
    if (result) {
        // The value moves to the caller: the old content is freed, the bits are copied, and out is
        // emptied so that CArgs does not free what the caller now owns. The caller must have
        // initialised result.
        VariantClear(result);
        *result = out.v[0];
        VariantInit(&out.v[0]);
    }
    return S_OK;
}

void COleControl::FireEvent(DISPID id, VARIANT* args, UINT count) {
    if (!m_point.HasSinks()) return;
    // Shallow copies in the order IDispatch wants: arguments 1, 2, 3 go out as 3, 2, 1. What args
    // holds stays the caller's to clear, and the vector frees just its own storage.
    std::vector<VARIANT> reversed(count);
    for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = args[i];
    DISPPARAMS params{reversed.data(), nullptr, count, 0};
    // A handler may release the control. This reference carries it through the call, but it can be
    // the last one, so a caller that goes on using the object needs its own.
    const CComPtr<IDispatch> hold(static_cast<IDispatch*>(this));
    CArgs result(1);
    m_point.Fire(id, &params, &result.v[0]);
}

HRESULT COleControl::InPlaceActivate(HWND parent, const RECT* position) {
    if (!position) return E_POINTER;
    // A second activation just moves the window that is there.
    if (m_hWnd) return SetObjectRects(position, position);
    CWnd* container = CWnd::FromHandle(parent);
    if (!container) return E_INVALIDARG;
    if (!CreateEx(0, WC_WND, L"", WS_CHILD | WS_VISIBLE, *position, container, 0)) return E_FAIL;
    return S_OK;
}

HRESULT COleControl::InPlaceDeactivate() {
    if (m_hWnd) DestroyWindow();
    return S_OK;
}

HRESULT COleControl::SetObjectRects(const RECT* position, const RECT* clip) {
    if (!position) return E_POINTER;
    OnSetObjectRects(*position, clip ? *clip : *position);
    return S_OK;
}

void COleControl::OnSetObjectRects(const RECT& position, const RECT&) {
    if (m_hWnd) MoveWindow(&position, TRUE);
}

void COleControl::OnDraw(CDC*, const CRect&, const CRect&) {}

void COleControl::OnPaint() {
    // The paint DC is made even when OnDraw does nothing, because it marks the area as painted;
    // otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    OnDraw(&dc, client, CRect(dc.m_ps.rcPaint));
}

namespace NUi {

HRESULT RegisterControlClass(const NPlat::SInprocClass& cls, DWORD miscStatus, UINT toolboxBitmap, const GUID& libid,
                             WORD major, WORD minor) {
    // Works on a copy, so that the class is registered as Apartment whatever model the caller set.
    NPlat::SInprocClass apartment = cls;
    apartment.threadingModel = L"Apartment";
    if (const HRESULT hr = NPlat::RegisterInprocClass(apartment); FAILED(hr)) return hr;
    const CString key = L"CLSID\\" + GuidToString(cls.clsid);
    const CString version = CString(std::to_wstring(major)) + L"." + CString(std::to_wstring(minor));
    // The chain stops at the first write that fails. A toolboxBitmap of 101 is stored as the
    // module path followed by ", 101", and major 1 with minor 0 as version "1.0".
    const bool ok =
        NPlat::SetClassesText(key + L"\\ToolboxBitmap32", nullptr,
                              cls.modulePath + L", " + CString(std::to_wstring(toolboxBitmap))) == ERROR_SUCCESS &&
        NPlat::SetClassesText(key + L"\\MiscStatus", nullptr, L"0") == ERROR_SUCCESS &&
        NPlat::SetClassesText(key + L"\\MiscStatus\\1", nullptr, CString(std::to_wstring(miscStatus))) ==
            ERROR_SUCCESS &&
        NPlat::SetClassesText(key + L"\\TypeLib", nullptr, GuidToString(libid)) == ERROR_SUCCESS &&
        NPlat::SetClassesText(key + L"\\Version", nullptr, version) == ERROR_SUCCESS;
    if (!ok) return SELFREG_E_CLASS;
    // A key without values of its own marks the class a control.
    HKEY control = nullptr;
    if (NPlat::RegCreateKeyEx(HKEY_CLASSES_ROOT, (key + L"\\Control").GetString(), KEY_ALL_ACCESS, &control) !=
        ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    NPlat::RegCloseKey(control);
    return S_OK;
}

} // namespace NUi
