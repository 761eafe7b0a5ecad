#include "gatekeep/services/pacsconfigurationsvc.h"

#include "basecraft/eventlog.h"
#include "basecraft/soap.h"
#include "gatekeep/services/soapcall.h"

namespace {

using NSoapCall::SOperationTexts;

const wchar_t kConfigurationPath[] = L"/axis/services/SpineConfigurationSvc";

constexpr SOperationTexts kDomainTexts{L"The GetSiteConfig request failed (%1)",
                                       L"Obtaining the GetSiteConfig response failed (%1)",
                                       L"Obtaining the Site Config failed (code: %1 fault: %2)"};
constexpr SOperationTexts kMessagesTexts{L"Obtaining the configured messages failed (%1)",
                                         L"Obtaining the configured messages failed (%1)",
                                         L"Obtaining the configured messages failed (code: %1 fault: %2)"};
constexpr SOperationTexts kTimeoutTexts{L"Obtaining the timeout values failed (%1)",
                                        L"Obtaining the timeout values failed (%1)",
                                        L"Obtaining the timeout values failed (code: %1 fault: %2)"};

// Each key-value item below the answer's return element, in document order,
// handed to store until one lacks its key or value: then false.
template <class F>
bool ForEachItem(IXMLDOMDocument2* response, const wchar_t* itemsPath, F&& store) {
    IXMLDOMNodePtr body = response->selectSingleNode(L"/soap:Envelope/soap:Body");
    if (!body) return false;
    IXMLDOMNodeListPtr items = body->selectNodes(itemsPath);
    if (!items) return false;
    for (long i = 0; i < items->get_length(); ++i) {
        IXMLDOMNodePtr item = items->get_item(i);
        IXMLDOMNodePtr key = item->selectSingleNode(L"key");
        IXMLDOMNodePtr value = item->selectSingleNode(L"value");
        if (!key || !value) return false;
        store(key->get_text(), value->get_text());
    }
    return true;
}

} // namespace

namespace NPacsConfigurationRead {

CString ResponseDeclarations(const NSecurityNamespaces::SServerNamespaces& namespaces) {
    return NSoapCall::Declaration(L"response", namespaces.spineConfigurationSvc) + L" " +
           NSoapCall::Declaration(L"spin", namespaces.spineConfigurationSvcAddress);
}

CString NHSDomain(IXMLDOMDocument2* response) {
    // An answer without the key, or the key without its value, names no domain.
    IXMLDOMNodePtr key = response->selectSingleNode(L"//key[text() = 'NHSDomainName']");
    IXMLDOMNodePtr parent = key ? key->get_parentNode() : IXMLDOMNodePtr();
    IXMLDOMNodePtr value = parent ? parent->selectSingleNode(L"./value") : IXMLDOMNodePtr();
    return value ? value->get_text() : CString();
}

bool ConfiguredMessages(IXMLDOMDocument2* response, UserMessageInfo* messages) {
    return ForEachItem(
        response, L"response:getConfiguredMessagesResponse/response:getConfiguredMessagesReturn/item",
        [&](const CString& key, const CString& value) {
            // The service's time-out messages are known but not taken: the
            // caller's own (localised) texts stay.
            if (NSoapCall::SameText(key, L"SessionTimeoutWarning"))
                messages->sessionTimeoutWarning = value + L" %1 %2";
            else if (NSoapCall::SameText(key, L"IdleTimeoutWarning"))
                messages->idleTimeoutWarning = value + L" %1 %2";
            else if (NSoapCall::SameText(key, L"SUCCESS_USER_LOGGED_IN"))
                messages->loggedInMessage = value;
        });
}

bool TimeoutValues(IXMLDOMDocument2* response, ConfigurationInfo* values) {
    struct SKey {
        const wchar_t* key;
        long ConfigurationInfo::*field;
        long factor;
    };
    static const SKey kKeys[] = {
        {L"SmartCardPollingInterval", &ConfigurationInfo::smartCardPollingIntervalMs, 1000},
        {L"SmartCardWaitTime", &ConfigurationInfo::smartCardWaitTime, 1},
        {L"HeartBeatInterval", &ConfigurationInfo::heartbeatIntervalMs, 60000},
        {L"SessionTimeWarningPeriod", &ConfigurationInfo::sessionTimeoutWarningPeriodMs, 60000},
        {L"IdleTimeWarningPeriod", &ConfigurationInfo::idleTimeoutWarningPeriodMs, 60000},
    };
    return ForEachItem(response, L"response:getTimeoutValuesResponse/response:getTimeoutValuesReturn/item",
                       [&](const CString& key, const CString& value) {
                           for (const SKey& k : kKeys) {
                               if (!NSoapCall::SameText(key, k.key)) continue;
                               values->*k.field = NSoapCall::ReadNumber(value, k.factor);
                               return;
                           }
                           NGEventLog::LogIf(NGEventLog::Information, -1,
                                             NGEventLog::CMessage(L"Unspecified item in webservice response (ignored)"));
                       });
}

} // namespace NPacsConfigurationRead

CPacsConfigurationSvc::CPacsConfigurationSvc(const CString& baseUrl)
    : m_soap(std::make_unique<CGSoapServer>(baseUrl + kConfigurationPath, false, CString())),
      m_namespaces(NSecurityNamespaces::Read()) {}

CPacsConfigurationSvc::~CPacsConfigurationSvc() = default;

bool CPacsConfigurationSvc::Init(long timeoutMs) { return NSoapCall::InitSoap(*m_soap, timeoutMs); }

IXMLDOMDocument2Ptr CPacsConfigurationSvc::RequestX(const wchar_t* operation, const SOperationTexts& texts) {
    IXMLDOMDocument2Ptr request;
    IXMLDOMElementPtr body = NSoapCall::NewEnvelopeX(&request, CString());
    NSoapCall::AddOperationX(body, operation, m_namespaces.spineConfigurationSvc);
    return NSoapCall::Exchange(*m_soap, request, false, NPacsConfigurationRead::ResponseDeclarations(m_namespaces),
                               texts);
}

CString CPacsConfigurationSvc::GetNHSDomain() {
    IXMLDOMDocument2Ptr response = RequestX(L"ejb:getSiteConfigurations", kDomainTexts);
    return response ? NPacsConfigurationRead::NHSDomain(response) : CString();
}

bool CPacsConfigurationSvc::GetConfiguredMessages(UserMessageInfo* messages) {
    IXMLDOMDocument2Ptr response = RequestX(L"ejb:getConfiguredMessages", kMessagesTexts);
    UserMessageInfo ignored;
    return response && NPacsConfigurationRead::ConfiguredMessages(response, messages ? messages : &ignored);
}

bool CPacsConfigurationSvc::GetTimeoutValues(ConfigurationInfo* values) {
    IXMLDOMDocument2Ptr response = RequestX(L"ejb:getTimeoutValues", kTimeoutTexts);
    ConfigurationInfo ignored;
    return response && NPacsConfigurationRead::TimeoutValues(response, values ? values : &ignored);
}
