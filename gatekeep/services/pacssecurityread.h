// NPacsSecurityRead: the readers of PacsSecuritySvc's answers, each given
// the answer as the client holds it (references resolved where the
// operation resolves them, the client's selection namespaces appended).
// They write the caller's records only on the paths they name.
#pragma once

#include "gatekeep/authresults.h"
#include "gatekeep/services/userinfo.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

namespace NSecurityNamespaces {
struct SServerNamespaces;
}

namespace NPacsSecurityRead {

// What the client appends to an answer's selection namespaces: the
// prefixes response, map, user, bean and pac.
CString ResponseDeclarations(const NSecurityNamespaces::SServerNamespaces& namespaces);

EAuthenticationType AuthenticationType(IXMLDOMDocument2* response);
// The user-name and password log-on: success, or failure.
EAuthenticationResult Authenticate(IXMLDOMDocument2* response, UserInfo* user);
// The smart-card log-on with the card's token, or by the signed challenge
// (fallback): its status, and the user and session on success.
EAuthenticationResult AuthenticateSpine(IXMLDOMDocument2* response, bool fallback, UserInfo* user,
                                        SessionInfo* session);
CString Challenge(IXMLDOMDocument2* response);
EUrpAssignmentResult AssignUserRoleProfile(IXMLDOMDocument2* response, UserInfo* user);
// Whether the answer reports the token valid.
bool TokenStatus(IXMLDOMDocument2* response, const CString& token);

} // namespace NPacsSecurityRead
