// "log", the object every script sees: its texts go to the event log.
#pragma once

#include "macrohost/comobject.h"
#include "macrohost/interfaces.h"

class CScrClassLog final : public NMacroHost::CDualObject<IScrClassLog> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT Info(BSTR message) override;
    HRESULT Error(BSTR message) override;
    HRESULT Warning(BSTR message) override;

protected:
    const IID& InterfaceId() const override { return NScrTypeLib::IID_IScrClassLog; }
    HRESULT InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result) override;
};
