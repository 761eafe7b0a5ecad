/*
 * Hands the server module one creator function for each class that clients may create directly,
 * all made from a single template.
 */
#include "lumivue/automation/comclasses.h"

#include "lumivue/automation/comapplication.h"
#include "lumivue/automation/commoduleobjects.h"
#include "lumivue/automation/comviewing.h"

namespace {

template <class T>
HRESULT Create(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    try {
        // A new object has no references yet, so the pointer takes the first one. When the
        // interface is refused, the pointer's release deletes the object again.
        CComPtr<IUnknown> made(static_cast<IUnknown*>(static_cast<IDispatch*>(new T)));
        return made->QueryInterface(iid, object);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

} // namespace

void LVSetAutomationClassCreators(CLVAtlMfcModule& module) {
    module.SetClassCreator(CLSID_Application, &Create<CComApplication>);
    module.SetClassCreator(CLSID_DataSelector, &Create<CComDataSelector>);
    module.SetClassCreator(CLSID_Viewing, &Create<CComViewing>);
    module.SetClassCreator(CLSID_Integration, &Create<CComIntegration>);
    module.SetClassCreator(CLSID_Verdo, &Create<CComVerdo>);
}
