#include "lumivue/automation/classfactory.h"

#include "lumivue/automation/atlmfcmodule.h"

HRESULT CLVClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    const PFN_LVCreateObject create = m_module->GetClassCreator(m_clsid);
    return create ? create(iid, object) : CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CLVClassFactory::LockServer(BOOL lock) {
    if (lock)
        m_module->Lock();
    else
        m_module->Unlock();
    return S_OK;
}
