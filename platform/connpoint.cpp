/*
 * Keeps the list of sinks for one connection point and calls them. Advise stores a sink as a
 * counted IDispatch under a new cookie, and Unadvise or Clear gives that reference back. Fire and
 * FireEvent hold references of their own during the calls, so handlers may change the list
 * meanwhile.
 */
#include "platform/connpoint.h"

HRESULT CEventConnectionPoint::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IConnectionPoint)) return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT CEventConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = m_events;
    return S_OK;
}

HRESULT CEventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    IDispatch* d = nullptr;
    // The reference that QueryInterface counts is the one m_sinks owns, so no AddRef follows.
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) return CONNECT_E_CANNOTCONNECT;
    m_sinks.push_back({++m_next, d});
    *cookie = m_next;
    return S_OK;
}

HRESULT CEventConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
        if (it->cookie == cookie) {
            IDispatch* d = it->sink;
            m_sinks.erase(it);
            // Released only after the erase: the last Release may run code that comes back here,
            // and it must find the list without this entry.
            d->Release();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

void CEventConnectionPoint::Fire(DISPID id, DISPPARAMS* params, VARIANT* result) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    // The common case of one sink needs no list of its own.
    if (m_sinks.size() == 1) {
        const CComPtr<IDispatch> sink(m_sinks.front().sink);
        if (result) VariantClear(result);
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, result, nullptr, nullptr);
        return;
    }
    std::vector<CComPtr<IDispatch>> sinks;
    sinks.reserve(m_sinks.size());
    for (const auto& s : m_sinks) sinks.emplace_back(s.sink);
    for (const auto& s : sinks) {
        // Frees the previous sink's answer before the next one writes; the caller must therefore
        // pass an initialised VARIANT.
        if (result) VariantClear(result);
        s->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, result, nullptr, nullptr);
    }
}

HRESULT CEventConnectionPoint::FireEvent(DISPID id, DISPPARAMS* params) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    std::vector<CComPtr<IDispatch>> sinks;
    sinks.reserve(m_sinks.size());
    for (const auto& s : m_sinks) sinks.emplace_back(s.sink);
    HRESULT result = E_NOINTERFACE;
    for (const auto& s : sinks) {
        const HRESULT hr = s->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
        // Answers S_OK, E_FAIL, S_OK give E_FAIL: a later success does not hide a failure.
        if (result == E_NOINTERFACE || FAILED(hr)) result = hr;
    }
    return result;
}

void CEventConnectionPoint::Clear() {
    // The swap empties m_sinks first, so code run by a Release sees no sinks.
    std::vector<SSink> sinks;
    sinks.swap(m_sinks);
    for (const auto& s : sinks) s.sink->Release();
}
