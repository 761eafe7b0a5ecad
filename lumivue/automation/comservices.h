// How the automation objects reach the program: the services that modules
// register under an id, seen as the interface an object needs (null when
// nothing is registered or the object is of another kind), and the parent
// link between an Application object and the module objects it hands out.
#pragma once

#include "common/services/moduleprotocol.h"

#include "platform/comauto.h"

class ILVComCommandHandler;

namespace NLVComServices {

// The program's system information, as the modules see it.
ILVSystemInfo_01* SystemInfo();
IGUnknown* Find(EQueryInterface id);
template <class T>
T* Find(EQueryInterface id) {
    return dynamic_cast<T*>(Find(id));
}

} // namespace NLVComServices

// A module object's link to the Application that made it; the Application
// clears it when it goes, so that a module object a client still holds
// answers as one made directly.
class CLVComChild {
public:
    void SetParent(IDispatch* parent) { m_parent = parent; }

protected:
    ~CLVComChild() = default;
    // get_Application: the parent's IDispatch, or failure texts named for
    // the member with noParent as the result without one.
    HRESULT GetParent(IDispatch** out, ILVComCommandHandler* handler, HRESULT noParent) const;

private:
    IDispatch* m_parent = nullptr;
};
