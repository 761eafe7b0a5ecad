#include "gatekeep/services/securitynamespaces.h"

#include "archlink/settings/pacsregkey.h"

namespace NSecurityNamespaces {

namespace {

struct SSetting {
    CString SServerNamespaces::*field;
    const wchar_t* name;
    const wchar_t* defaultUri;
};

const SSetting kSettings[] = {
    {&SServerNamespaces::pacsSecuritySvc, L"PacsSecuritySvcNamespace", L"http://pacssecurity.service.fenwold"},
    {&SServerNamespaces::pacsSecuritySvcUser, L"PacsSecuritySvcUserNamespace",
     L"http://user.pacssecurity.service.fenwold"},
    {&SServerNamespaces::pacsSecuritySvcAddress, L"PacsSecuritySvcAddressNamespace",
     L"http://localhost:8080/axis/services/PacsSecuritySvc"},
    {&SServerNamespaces::pacsSecuritySvcResponseAddress, L"PacsSecuritySvcResponseAddressNamespace",
     L"http://127.0.0.1:8080/axis/services/PacsSecuritySvc"},
    {&SServerNamespaces::spineConfigurationSvc, L"SpineConfigurationSvcNamespace",
     L"http://spineconfiguration.service.fenwold"},
    {&SServerNamespaces::spineConfigurationSvcAddress, L"SpineConfigurationSvcAddressNamespace",
     L"http://localhost:8080/axis/services/SpineConfigurationSvc"},
    {&SServerNamespaces::securitySvcType, L"SecuritySvcTypeNamespace",
     L"http://localhost/axis/services/Fenwold.service.SecuritySvc/axis/services/Fenwold.service.SecuritySvc"},
    {&SServerNamespaces::securitySvc, L"SecuritySvcNamespace", L"http://www.trevane.com/axis/Fenwold.service.SecuritySvc"},
    {&SServerNamespaces::authenticationSchema, L"AuthenticationSchemaNamespace",
     L"http://www.trevane.com/authenticationschema.xsd"},
};

} // namespace

SServerNamespaces Read() {
    SServerNamespaces namespaces;
    CPacsRegKey key;
    for (const SSetting& s : kSettings) namespaces.*s.field = key.GetSetting(s.name, s.defaultUri);
    return namespaces;
}

SServerNamespaces Defaults() {
    SServerNamespaces namespaces;
    for (const SSetting& s : kSettings) namespaces.*s.field = s.defaultUri;
    return namespaces;
}

} // namespace NSecurityNamespaces
