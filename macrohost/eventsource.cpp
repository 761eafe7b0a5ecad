#include "macrohost/eventsource.h"

namespace NMacroHost {

CEventSource::CEventSource(const IID& dual, const IID& events, const CLSID& coclass)
    : m_dual(dual), m_events(events), m_coclass(coclass), m_point(static_cast<IDispatch*>(this), events) {}

CEventSource::~CEventSource() = default;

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
    *point = &m_point;
    m_point.AddRef();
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

void CEventSource::Fire(DISPPARAMS* params, VARIANT* result) { m_point.Fire(1, params, result); }

} // namespace NMacroHost

CScrClassEvaluate::CScrClassEvaluate()
    : CEventSource(NScrTypeLib::IID_IScrClassEvaluate, NScrTypeLib::IID__IScrClassEvaluateEvents,
                   NScrTypeLib::CLSID_ScrClassEvaluate) {}

CScrClassEvalParam::CScrClassEvalParam()
    : CEventSource(NScrTypeLib::IID_IScrClassEvalParam, NScrTypeLib::IID__IScrClassEvalParamEvents,
                   NScrTypeLib::CLSID_ScrClassEvalParam) {}
