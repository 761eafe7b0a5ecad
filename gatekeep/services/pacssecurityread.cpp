#include "gatekeep/services/pacssecurityread.h"

#include "archlink/settings/pacsregkey.h"
#include "basecraft/eventlog.h"
#include "gatekeep/services/securitynamespaces.h"
#include "gatekeep/services/soapcall.h"

#include <memory>

namespace NPacsSecurityRead {

namespace {

using NSoapCall::GetNodeText;

const wchar_t kBodyPath[] = L"/soap:Envelope/soap:Body";

// Without the double quotes some servers wrap the values in.
CString Trimmed(CString text) { return text.Trim(L'"'); }

void ForEachText(IXMLDOMNode* node, const CString& path, bool trim, CUrp* urp, void (CUrp::*add)(const CString&)) {
    if (IXMLDOMNodeListPtr nodes = node->selectNodes(path))
        for (long i = 0; i < nodes->get_length(); ++i) {
            const CString text = nodes->get_item(i)->get_text();
            (urp->*add)(trim ? Trimmed(text) : text);
        }
}

void ReadUserRoleProfiles(IXMLDOMNode* node, const CString& path, UserInfo* user) {
    user->userRoleProfiles.RemoveAll();
    IXMLDOMNodeListPtr profiles = node->selectNodes(path);
    for (long i = 0; profiles && i < profiles->get_length(); ++i) {
        IXMLDOMNodePtr profile = profiles->get_item(i);
        auto urp = std::make_unique<CUrp>();
        urp->SetDefault(NSoapCall::SameText(GetNodeText(profile, L"isDefaultURP"), L"true"));
        urp->SetApplicability(NSoapCall::SameText(GetNodeText(profile, L"isValidForPacs"), L"true"));
        urp->SetId(Trimmed(GetNodeText(profile, L"urpid")));
        urp->SetOrganization(Trimmed(GetNodeText(profile, L"orgnization")));
        urp->SetRoleCode(Trimmed(GetNodeText(profile, L"rolecode")));
        urp->SetRole(Trimmed(GetNodeText(profile, L"roleDesc")));
        // The codes as sent, their descriptions without quotes.
        ForEachText(profile, L"aowCode/aowCode", false, urp.get(), &CUrp::AddAowCode);
        ForEachText(profile, L"aow/aow", true, urp.get(), &CUrp::AddAow);
        ForEachText(profile, L"activityCode/activityCode", false, urp.get(), &CUrp::AddActivityCode);
        ForEachText(profile, L"activities/activities", true, urp.get(), &CUrp::AddActivity);
        ForEachText(profile, L"workGroupCode/workGroupCode", false, urp.get(), &CUrp::AddWorkgroupCode);
        ForEachText(profile, L"workGroup/workGroup", true, urp.get(), &CUrp::AddWorkgroup);
        user->userRoleProfiles.Add(std::move(urp));
    }
}

// Seconds remaining and minutes of idleness; the configured time-outs for
// what is missing, not a number or not positive.
void ReadSessionInfo(IXMLDOMNode* node, SessionInfo* session) {
    long sessionTimeout = NSoapCall::ReadNumber(GetNodeText(node, L"//sessionTimeRemaining"), 1000);
    long idleTimeout = NSoapCall::ReadNumber(GetNodeText(node, L"//maxIdleTime"), 60000);
    if (sessionTimeout <= 0 || idleTimeout <= 0) {
        CPacsRegKey key;
        if (sessionTimeout <= 0) sessionTimeout = key.GetSpineSessionTimeout();
        if (idleTimeout <= 0) idleTimeout = key.GetSpineIdleTimeout();
    }
    session->sessionTimeout = sessionTimeout;
    session->idleTimeout = idleTimeout;
}

void ReadAccount(IXMLDOMNode* body, UserInfo* user) {
    // Both names are the user's ID: the image-management account is the same.
    user->userId = GetNodeText(body, L"//userID");
    user->kelvUsername = user->userId;
    user->password = GetNodeText(body, L"//password");
}

struct SStatus {
    const wchar_t* status;
    EAuthenticationResult result;
    // The information line of the log-on with the token; none when null.
    const wchar_t* line;
};

const SStatus kSpineStatuses[] = {
    {L"SUCCESS", AuthSuccess, nullptr},
    {L"SUCCESS_USER_LOGGED_IN", AuthUserLoggedIn, nullptr},
    {L"SUCCESS_URP_CHANGED", AuthUrpChanged, nullptr},
    {L"SUCCESS_SELECT_ROLE", AuthSelectRole, nullptr},
    {L"SUCCESS_DEFAULT_VALID_SELECTROLE", AuthSelectRole, nullptr},
    {L"INVALID_TOKEN", AuthInvalidToken, L"Spine authentication failed: Invalid token"},
    {L"ROLE_ASSERTION_ERROR", AuthRoleAssertionError, L"Spine authentication failed: Invalid user role profile"},
    {L"NO_ROLE_FOUND_ERROR", AuthNoRoleFound, L"Spine authentication failed: No user role profile"},
    {L"NO_SAML_CACHE", AuthNoSamlCache, L"Spine authentication failed: No user role profile in cache"},
    {L"ERROR_FALLBACK", AuthFallbackError, L"Spine authentication failed: Error in fallback authentication"},
    {L"DATABASE_ERROR", AuthDatabaseError, L"Spine authentication failed: Error in database"},
};

EAuthenticationResult SpineResult(const CString& status, bool fallback) {
    // The fallback log-on counts a session that already exists, and its own
    // success, as plain success.
    if (fallback && (NSoapCall::SameText(status, L"SUCCESS_USER_LOGGED_IN") || NSoapCall::SameText(status, L"SUCCESS_ON_FALLBACK_LOGIN")))
        return AuthSuccess;
    for (const SStatus& s : kSpineStatuses) {
        if (!NSoapCall::SameText(status, s.status)) continue;
        if (s.line && !fallback) NGEventLog::LogIf(NGEventLog::Information, -1, NGEventLog::CMessage(s.line));
        return s.result;
    }
    if (!fallback)
        NGEventLog::LogIf(NGEventLog::Information, -1,
                          NGEventLog::CMessage(L"Spine authentication failed: Unknown error"));
    return AuthFailed;
}

} // namespace

CString ResponseDeclarations(const NSecurityNamespaces::SServerNamespaces& namespaces) {
    using NSoapCall::Declaration;
    return Declaration(L"response", namespaces.pacsSecuritySvc) + L" " + Declaration(L"map", NSecurityNamespaces::kMap) +
           L" " + Declaration(L"user", namespaces.pacsSecuritySvcUser) + L" " +
           Declaration(L"bean", NSecurityNamespaces::kBean) + L" " +
           Declaration(L"pac", namespaces.pacsSecuritySvcResponseAddress);
}

EAuthenticationType AuthenticationType(IXMLDOMDocument2* response) {
    const CString mode = GetNodeText(
        response, L"/soap:Envelope/soap:Body/response:getAuthenticationModeResponse/getAuthenticationModeReturn");
    if (NSoapCall::SameText(mode, L"SPINE")) return AuthTypeSpine;
    if (NSoapCall::SameText(mode, L"LDAP")) return AuthTypeLdap;
    if (NSoapCall::SameText(mode, L"Kelv") || NSoapCall::SameText(mode, L"LOCAL")) return AuthTypeKelv;
    return AuthTypeNone;
}

EAuthenticationResult Authenticate(IXMLDOMDocument2* response, UserInfo* user) {
    // The answer is a map directly below the body.
    IXMLDOMNodePtr body = response->selectSingleNode(kBodyPath);
    if (!body || !NSoapCall::SameText(NSoapCall::LookupMapValue(body, L"StatusCode"), L"SUCCESS")) return AuthFailed;
    user->userId = NSoapCall::LookupMapValue(body, L"userID");
    user->kelvUsername = NSoapCall::LookupMapValue(body, L"fullName");
    user->password = NSoapCall::LookupMapValue(body, L"password");
    return AuthSuccess;
}

EAuthenticationResult AuthenticateSpine(IXMLDOMDocument2* response, bool fallback, UserInfo* user,
                                        SessionInfo* session) {
    IXMLDOMNodePtr body = response->selectSingleNode(kBodyPath);
    if (!body) return AuthFailed;
    const CString status = GetNodeText(body, L"//statusCode");
    if (status.IsEmpty()) return AuthFailed;
    const EAuthenticationResult result = SpineResult(status, fallback);
    if (result != AuthSuccess && result != AuthUserLoggedIn && result != AuthUrpChanged && result != AuthSelectRole)
        return result;
    const CString returned = fallback ? L"//authenticateSpineFallBackReturn" : L"//authenticateSpineReturn";
    ReadAccount(body, user);
    NSoapCall::ReadTextList(body, returned + L"/privileges/privileges", &user->privileges);
    ReadUserRoleProfiles(body, returned + L"/spineURPInfo/spineURPInfo", user);
    ReadSessionInfo(body, session);
    // A session elsewhere imposes its profile, the first one sent.
    if (result == AuthUserLoggedIn && !user->userRoleProfiles.IsEmpty()) user->userRoleProfiles[0]->SetForced(true);
    return result;
}

CString Challenge(IXMLDOMDocument2* response) {
    return GetNodeText(response,
                       L"/soap:Envelope/soap:Body/response:requestChallengeResponse/requestChallengeReturn");
}

EUrpAssignmentResult AssignUserRoleProfile(IXMLDOMDocument2* response, UserInfo* user) {
    IXMLDOMNodePtr body = response->selectSingleNode(kBodyPath);
    if (!body) return UrpAssignmentFailed;
    const CString status = GetNodeText(body, L"//statusCode");
    if (!NSoapCall::SameText(status, L"SUCCESS") && !NSoapCall::SameText(status, L"SUCCESS_ON_FALLBACK_LOGIN")) return UrpAssignmentFailed;
    ReadAccount(body, user);
    NSoapCall::ReadTextList(body, L"//assignUserRoleReturn/privileges/privileges", &user->privileges);
    return UrpAssigned;
}

bool TokenStatus(IXMLDOMDocument2* response, const CString& token) {
    IXMLDOMNodePtr returned =
        response->selectSingleNode(L"/soap:Envelope/soap:Body/response:CheckTokenStatusResponse/CheckTokenStatusReturn");
    // The map is keyed by the token itself.
    return returned && NSoapCall::SameText(NSoapCall::LookupMapValue(returned, token), L"TRUE");
}

} // namespace NPacsSecurityRead
