// CLVClassFactory: the class object of one entry of the automation
// server's object map. It creates objects with the creator the module has
// for the class; its own references take no lock of the module, so that a
// registered class object does not keep the server alive (LockServer does).
#pragma once

#include "platform/classreg.h"

class CLVAtlMfcModule;

class CLVClassFactory final : public TComRefCount<IClassFactory> {
public:
    CLVClassFactory(CLVAtlMfcModule* module, const CLSID& clsid) : m_module(module), m_clsid(clsid) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IClassFactory, object);
    }
    // An aggregating caller is refused: the clients are other processes.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    ~CLVClassFactory() override = default;
    CLVAtlMfcModule* m_module;
    CLSID m_clsid;
};
