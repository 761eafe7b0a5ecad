#include "lumivue/automation/comservices.h"

#include "lumivue/automation/comobject.h"
#include "lumivue/hostsysteminfo.h"

#include "common/services/lvcomcommandhandler.h"

namespace NLVComServices {

ILVSystemInfo_01* SystemInfo() { return CHostSystemInfo::Instance()->GetInfo(); }

IGUnknown* Find(EQueryInterface id) { return SystemInfo()->QueryInterface(id); }

} // namespace NLVComServices

HRESULT CLVComChild::GetParent(IDispatch** out, ILVComCommandHandler* handler, HRESULT noParent) const {
    if (!out) return NLVComObject::Fail(handler, E_POINTER, NLVComObject::NoSpaceText());
    if (!m_parent) return NLVComObject::Fail(handler, noParent, L"Could not get comobject: Application");
    if (FAILED(m_parent->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out))))
        return NLVComObject::Fail(handler, noParent, L"Could not get interface: Application");
    return S_OK;
}
