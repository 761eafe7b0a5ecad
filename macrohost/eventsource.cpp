#include "macrohost/eventsource.h"

namespace NMacroHost {

// The one connection point; it lives inside its container and counts on it.
class CEventSource::CPoint final : public IConnectionPoint {
public:
    explicit CPoint(CEventSource* owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IConnectionPoint)) return E_NOINTERFACE;
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return m_owner->AddRef(); }
    ULONG Release() override { return m_owner->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = m_owner->m_events;
        return S_OK;
    }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        IDispatch* d = nullptr;
        if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) return CONNECT_E_CANNOTCONNECT;
        m_sinks.push_back({++m_next, d});
        *cookie = m_next;
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie) override {
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
            if (it->cookie == cookie) {
                IDispatch* d = it->sink;
                m_sinks.erase(it);
                d->Release();
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }
    void Fire(DISPPARAMS* params, VARIANT* result) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (!params) params = &none;
        // Each sink is held for its call: a handler may disconnect its
        // engine meanwhile. A rule's one sink needs no list of its own.
        if (m_sinks.size() == 1) {
            const CComPtr<IDispatch> sink(m_sinks.front().sink);
            VariantClear(result);
            sink->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, result, nullptr, nullptr);
            return;
        }
        std::vector<CComPtr<IDispatch>> sinks;
        for (const auto& s : m_sinks) sinks.emplace_back(s.sink);
        for (const auto& s : sinks) {
            VariantClear(result);
            s->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, result, nullptr, nullptr);
        }
    }
    void Clear() {
        for (const auto& s : m_sinks) s.sink->Release();
        m_sinks.clear();
    }

private:
    struct Sink {
        DWORD cookie;
        IDispatch* sink;
    };
    CEventSource* m_owner;
    std::vector<Sink> m_sinks;
    DWORD m_next = 0;
};

CEventSource::CEventSource(const IID& dual, const IID& events, const CLSID& coclass)
    : m_dual(dual), m_events(events), m_coclass(coclass), m_point(new CPoint(this)) {}

CEventSource::~CEventSource() {
    m_point->Clear();
    delete m_point;
}

HRESULT CEventSource::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (AnswersDual(iid, object)) return S_OK;
    if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2)
        *object = static_cast<IProvideClassInfo2*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT CEventSource::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!(iid == m_events)) return CONNECT_E_NOCONNECTION;
    *point = m_point;
    m_point->AddRef();
    return S_OK;
}

HRESULT CEventSource::GetClassInfo(ITypeInfo** info) {
    if (!info) return E_POINTER;
    return RegisteredTypeInfo(m_coclass, info);
}

HRESULT CEventSource::GetGUID(DWORD kind, GUID* guid) {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = m_events;
    return S_OK;
}

void CEventSource::Fire(DISPPARAMS* params, VARIANT* result) { m_point->Fire(params, result); }

} // namespace NMacroHost

CScrClassEvaluate::CScrClassEvaluate()
    : CEventSource(NScrTypeLib::IID_IScrClassEvaluate, NScrTypeLib::IID__IScrClassEvaluateEvents,
                   NScrTypeLib::CLSID_ScrClassEvaluate) {}

CScrClassEvalParam::CScrClassEvalParam()
    : CEventSource(NScrTypeLib::IID_IScrClassEvalParam, NScrTypeLib::IID__IScrClassEvalParamEvents,
                   NScrTypeLib::CLSID_ScrClassEvalParam) {}
