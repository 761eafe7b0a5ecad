#include "lumivue/automation/comservices.h"

#include "lumivue/automation/comobject.h"
#include "lumivue/hostsysteminfo.h"

#include "common/services/lvcomcommandhandler.h"
#include "common/services/systeminfo.h"

namespace NLVComServices {

// Common's view of the host once the start has handed it over (the same
// object in the program), the program's own object before.
ILVSystemInfo_01* SystemInfo() {
    if (ILVSystemInfo_01* info = CSystemInfo::Instance()) return info;
    return CHostSystemInfo::Instance()->GetInfo();
}

IGUnknown* Find(EQueryInterface id) { return SystemInfo()->QueryInterface(id); }

} // namespace NLVComServices

HRESULT CLVComChild::GetParent(IDispatch** out, ILVComCommandHandler* handler, HRESULT noParent) const {
    if (!out) return NLVComObject::Fail(handler, E_POINTER, NLVComObject::NoSpaceText());
    if (!m_parent) return NLVComObject::Fail(handler, noParent, L"Could not get comobject: Application");
    if (FAILED(m_parent->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out))))
        return NLVComObject::Fail(handler, noParent, L"Could not get interface: Application");
    return S_OK;
}
