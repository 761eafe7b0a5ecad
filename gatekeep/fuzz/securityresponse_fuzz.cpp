// libFuzzer target over the readers of the PACS security web services'
// answers:
//   byte 0   bits 0-3: the reader (authentication type, user-name log-on,
//            smart-card log-on, its fallback, challenge, role-profile
//            assignment, token status, NHS domain, configured messages,
//            time-outs, last log-on); bit 7: the multiRef references
//            resolved first, as the clients resolve them;
//   the rest UTF-8 text, read into a document as the SOAP client reads an
//   answer (its namespaces, a body required), the clients' namespaces
//   appended. Nothing may come out of the readers. Built with -DLV_FUZZ=ON
//   by clang (scripts/fuzz.sh securityresponse_fuzz); the corpus, seeded
//   with answers of each kind, lives outside the repository.
#include "basecraft/soap.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/services/pacssecurityread.h"
#include "gatekeep/services/securitysvc.h"
#include "gatekeep/services/soapcall.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct SReaders {
    SReaders() : soap(L"https://fuzz.invalid/", false, CString()) {
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(LV_SOAP_XSL_DIR));
        const auto namespaces = NSecurityNamespaces::Defaults();
        pacs = NPacsSecurityRead::ResponseDeclarations(namespaces);
        configuration = NPacsConfigurationRead::ResponseDeclarations(namespaces);
    }
    CGSoapServer soap;
    CString pacs;
    CString configuration;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SReaders readers;
    if (size < 1) return 0;
    const int reader = data[0] & 0x0F;
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    IXMLDOMDocument2Ptr response = NGXml::CreateDocumentX(CString(), false, true, true);
    CGSoapServer::AddSoapNamespacesX(response);
    if (!response->loadXML(text) || !response->selectSingleNode(L"/soapenv:Envelope/soapenv:Body")) return 0;
    if (data[0] & 0x80) {
        try {
            NSoapCall::ResolveReferencesX(readers.soap, response);
        } catch (const CGSoapServerException&) {
            return 0;
        }
    }
    NSoapCall::AppendSelectionNamespaces(response, reader < 7 ? readers.pacs : readers.configuration);
    UserInfo user;
    SessionInfo session;
    switch (reader) {
    case 0: NPacsSecurityRead::AuthenticationType(response); break;
    case 1: NPacsSecurityRead::Authenticate(response, &user); break;
    case 2: NPacsSecurityRead::AuthenticateSpine(response, false, &user, &session); break;
    case 3: NPacsSecurityRead::AuthenticateSpine(response, true, &user, &session); break;
    case 4: NPacsSecurityRead::Challenge(response); break;
    case 5: NPacsSecurityRead::AssignUserRoleProfile(response, &user); break;
    case 6: NPacsSecurityRead::TokenStatus(response, L"tok"); break;
    case 7: NPacsConfigurationRead::NHSDomain(response); break;
    case 8: {
        UserMessageInfo messages;
        NPacsConfigurationRead::ConfiguredMessages(response, &messages);
        break;
    }
    case 9: {
        ConfigurationInfo values;
        NPacsConfigurationRead::TimeoutValues(response, &values);
        break;
    }
    default: NSecuritySvcRead::LastLogon(response); break;
    }
    return 0;
}
