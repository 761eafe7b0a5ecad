// The event objects of the rule evaluators: a dual interface without
// members, one connection point for its event dispinterface, and the class
// information that names that dispinterface to engines.
#pragma once

#include "macrohost/comobject.h"
#include "macrohost/interfaces.h"
#include "platform/connpoint.h"

#include <vector>

namespace NMacroHost {

class CEventSource : public CDualObject<IDispatch>, public IConnectionPointContainer, public IProvideClassInfo2 {
public:
    CEventSource(const IID& dual, const IID& events, const CLSID& coclass);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return CDualObject<IDispatch>::AddRef(); }
    ULONG Release() override { return CDualObject<IDispatch>::Release(); }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    HRESULT GetClassInfo(ITypeInfo** info) override;
    HRESULT GetGUID(DWORD kind, GUID* guid) override;

    // Calls the event on every sink in the order they connected; the
    // result is the last sink's (VT_EMPTY without sinks).
    void Fire(DISPPARAMS* params, VARIANT* result);

protected:
    ~CEventSource() override;
    const IID& InterfaceId() const override { return m_dual; }
    HRESULT InvokeMember(DISPID, DISPPARAMS*, VARIANT*) override { return DISP_E_MEMBERNOTFOUND; }

private:
    IID m_dual;
    IID m_events;
    CLSID m_coclass;
    CEventConnectionPoint m_point;
};

} // namespace NMacroHost

class CScrClassEvaluate final : public NMacroHost::CEventSource {
public:
    CScrClassEvaluate();
};

class CScrClassEvalParam final : public NMacroHost::CEventSource {
public:
    CScrClassEvalParam();
};
