/*
 * Derives what an automation object answers from the type library table. The constructor looks up
 * the coclass once and fills two lists from it, the dual interfaces and the connection points,
 * from which the other methods then work. Fire finds an event by name in the interface of each
 * point, puts the points in order and calls them one after the other. For a coclass that the table
 * lacks both lists stay empty: type information gives E_UNEXPECTED and firing reaches nobody.
 */
#include "lumivue/automation/comobject.h"

#include "lumivue/automation/lvtypeinfo.h"

#include "common/services/lvcomcommandhandler.h"

#include <cwchar>

// A connection point with the table entry of its event interface, in which Fire looks up members.
// Each is allocated on its own, so the addresses that FindConnectionPoint hands out stay valid
// when the vector grows.
struct CLVComObjectCore::SPoint {
    SPoint(IUnknown* container, const TYPELIB_TYPE& type) : point(container, type.guid), type(&type) {}
    CEventConnectionPoint point;
    const TYPELIB_TYPE* type;
};

namespace {

// The member of that name in the interface or its bases; null when none.
const TYPELIB_MEMBER* EventOf(const TYPELIB_TABLE& lib, const TYPELIB_TYPE& type, const wchar_t* name) {
    // The interface itself comes before its bases, so the nearest declaration wins. The comparison
    // is case-sensitive, and a misspelt event name simply matches nothing.
    for (const TYPELIB_TYPE* t = &type; t; t = t->base ? FindTypeLibType(lib, *t->base) : nullptr)
        for (UINT i = 0; i < t->memberCount; ++i)
            if (std::wcscmp(t->members[i].name, name) == 0) return &t->members[i];
    return nullptr;
}

} // namespace

CLVComObjectCore::CLVComObjectCore(IUnknown* self, const CLSID& coclass) : m_self(self) {
    const TYPELIB_TABLE& lib = LUMIVUELibTable();
    m_coclass = FindTypeLibType(lib, coclass);
    if (!m_coclass || m_coclass->kind != TKIND_COCLASS) return;
    // The default interface goes in first; GetTypeInfo relies on that when it describes the front
    // of the list.
    for (const TYPELIB_TYPE* t = m_coclass->defaultInterface ? FindTypeLibType(lib, *m_coclass->defaultInterface) : nullptr;
         t; t = t->base ? FindTypeLibType(lib, *t->base) : nullptr)
        m_duals.push_back(t->guid);
    for (UINT i = 0; i < m_coclass->implCount; ++i) {
        if (!(m_coclass->impls[i].flags & IMPLTYPEFLAG_FSOURCE)) continue;
        if (const TYPELIB_TYPE* events = FindTypeLibType(lib, *m_coclass->impls[i].iid))
            m_points.push_back(std::make_unique<SPoint>(self, *events));
    }
}

CLVComObjectCore::~CLVComObjectCore() {
    for (auto& p : m_points) p->point.Clear();
}

bool CLVComObjectCore::AnswersDual(REFIID iid) const {
    for (const IID& dual : m_duals)
        if (dual == iid) return true;
    return false;
}

HRESULT CLVComObjectCore::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    for (auto& p : m_points)
        if (p->type->guid == iid) {
            *point = &p->point;
            (*point)->AddRef();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

HRESULT CLVComObjectCore::GetTypeInfo(UINT index, ITypeInfo** info) const {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return m_duals.empty() ? E_UNEXPECTED : LVTypeInfo(m_duals.front(), info);
}

HRESULT CLVComObjectCore::GetIDsOfNames(wchar_t** names, UINT count, DISPID* ids) const {
    if (!names || !ids || count == 0) return E_POINTER;
    CComPtr<ITypeInfo> info;
    const HRESULT hr = GetTypeInfo(0, &info);
    if (FAILED(hr)) return hr;
    // Parameter names are not looked up: members take their arguments by position.
    for (UINT i = 1; i < count; ++i) ids[i] = -1;
    const HRESULT found = info->GetIDOfName(names[0], &ids[0]);
    if (FAILED(found)) ids[0] = -1;
    // With several names the result is DISP_E_UNKNOWNNAME even when the member was found: a member
    // name followed by one parameter name gives its id and -1. When the member itself is unknown,
    // the lookup's own error is returned.
    return SUCCEEDED(found) && count > 1 ? DISP_E_UNKNOWNNAME : found;
}

HRESULT CLVComObjectCore::GetClassInfo(ITypeInfo** info) const {
    if (!info) return E_POINTER;
    *info = nullptr;
    return m_coclass ? LVTypeInfo(m_coclass->guid, info) : E_UNEXPECTED;
}

HRESULT CLVComObjectCore::GetGUID(DWORD kind, GUID* guid) const {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || !m_coclass || !m_coclass->defaultSource) return E_INVALIDARG;
    *guid = *m_coclass->defaultSource;
    return S_OK;
}

std::vector<SLVFired> CLVComObjectCore::Fire(const wchar_t* event, const std::vector<CComVariant>& args) {
    const TYPELIB_TABLE& lib = LUMIVUELibTable();
    struct STarget {
        SPoint* point;
        DISPID id;
    };
    std::vector<STarget> duals;
    std::vector<STarget> dispatches;
    bool reportsBack = false;
    for (auto& p : m_points) {
        const TYPELIB_MEMBER* member = EventOf(lib, *p->type, event);
        if (!member) continue;
        // One interface that declares the event without the no-reply flag is enough to make it
        // report back for all points.
        reportsBack = reportsBack || !(member->flags & MEMBERFLAG_NOREPLY);
        (p->type->kind == TKIND_DISPATCH ? dispatches : duals).push_back({p.get(), member->id});
    }
    std::vector<STarget> order = reportsBack ? dispatches : duals;
    const std::vector<STarget>& rest = reportsBack ? duals : dispatches;
    order.insert(order.end(), rest.begin(), rest.end());
    // The arguments go last first; each point gets them afresh, as a sink
    // may change what it was given.
    std::vector<SLVFired> fired;
    // A sink may drop the last outside reference during the event; this one keeps the object and
    // its points alive until the loop is done. Fire therefore must not run before the object has
    // its first reference, or this release would delete it.
    CComPtr<IUnknown> alive(m_self);
    for (const STarget& target : order) {
        // With the arguments commandId and context, slot 0 gets context and slot 1 commandId.
        std::vector<VARIANT> reversed(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            VariantInit(&reversed[i]);
            VariantCopy(&reversed[i], &args[args.size() - 1 - i]);
        }
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()),
                          0};
        fired.push_back({target.point->type->guid, target.point->point.FireEvent(target.id, &params)});
        // Plain VARIANTs have no destructor, so the copies are freed by hand.
        for (VARIANT& v : reversed) VariantClear(&v);
    }
    return fired;
}

namespace NLVComObject {

CString NoSpaceText() { return L"No space available for return value"; }

HRESULT Fail(ILVComCommandHandler* handler, HRESULT hr, const CString& text) {
    if (handler) handler->SetLastError(text);
    return hr;
}

HRESULT GetLastError(ILVComCommandHandler* handler, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Without a handler the result is a null text with S_OK.
    return handler ? static_cast<HRESULT>(handler->GetLastError(out)) : S_OK;
}

} // namespace NLVComObject
