// CPacsConfigurationSvc: the client of the PACS middle tier's web service
// SpineConfigurationSvc, which holds the site settings a smart-card session
// needs: the NHS domain, the texts of the session messages and the
// time-outs and intervals. A failed call is logged and answered empty or
// false; the caller keeps its defaults in what was not overwritten.
#pragma once

#include "basecraft/refobject.h"
#include "gatekeep/services/securitynamespaces.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <memory>

class CGSoapServer;
namespace NSoapCall {
struct SOperationTexts;
}

// The caller sets the defaults first.
struct UserMessageInfo {
    // With "%1" and "%2" for the remaining time and its unit.
    CString sessionTimeoutWarning;
    CString sessionTimeoutMessage;
    // With "%1" and "%2" as above.
    CString idleTimeoutWarning;
    CString idleTimeoutMessage;
    CString loggedInMessage;
};

// The caller sets the defaults first.
struct ConfigurationInfo {
    long smartCardPollingIntervalMs = 0;
    // As the service sends it.
    long smartCardWaitTime = 0;
    long heartbeatIntervalMs = 0;
    long sessionTimeoutWarningPeriodMs = 0;
    long idleTimeoutWarningPeriodMs = 0;
};

class CPacsConfigurationSvc : public CRefObject {
public:
    // baseUrl: "https://" and the middle tier's host.
    explicit CPacsConfigurationSvc(const CString& baseUrl);
    ~CPacsConfigurationSvc() override;
    CPacsConfigurationSvc(const CPacsConfigurationSvc&) = delete;
    CPacsConfigurationSvc& operator=(const CPacsConfigurationSvc&) = delete;

    bool Init(long timeoutMs);
    // Empty on failure and when the site names none.
    CString GetNHSDomain();
    bool GetConfiguredMessages(UserMessageInfo* messages);
    bool GetTimeoutValues(ConfigurationInfo* values);

private:
    IXMLDOMDocument2Ptr RequestX(const wchar_t* operation, const NSoapCall::SOperationTexts& texts);

    std::unique_ptr<CGSoapServer> m_soap;
    NSecurityNamespaces::SServerNamespaces m_namespaces;
};

// The readers of its answers, given as the client holds them.
namespace NPacsConfigurationRead {

CString ResponseDeclarations(const NSecurityNamespaces::SServerNamespaces& namespaces);
CString NHSDomain(IXMLDOMDocument2* response);
// False when an item lacks its key or value (what came before it stays).
bool ConfiguredMessages(IXMLDOMDocument2* response, UserMessageInfo* messages);
bool TimeoutValues(IXMLDOMDocument2* response, ConfigurationInfo* values);

} // namespace NPacsConfigurationRead
