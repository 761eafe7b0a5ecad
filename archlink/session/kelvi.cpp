#include "archlink/session/kelvi.h"

#include "archlink/session/atlregex.h"
#include "archlink/session/javathreadenv.h"
#include "archlink/session/kelvisecurity.h"
#include "archlink/session/pacspage.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "archlink/settings/pacsregkey.h"
#include "basecraft/eventlog.h"
#include "archlink/session/kelvisession.h"
#include "archlink/session/nexdatarequest.h"
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "modelcore/study.h"
#include "platform/cruntime.h"
#include "platform/socket.h"
#include "tagstream/tags.h"

namespace {

const wchar_t kBeanClass[] = L"KelvIntegration/KelvIntegrationBean";
const wchar_t kStringArgs3Void[] = L"(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
const wchar_t kStringToString[] = L"(Ljava/lang/String;)Ljava/lang/String;";
const wchar_t kStrings2ToString[] = L"(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
const wchar_t kStrings2Void[] = L"(Ljava/lang/String;Ljava/lang/String;)V";
const wchar_t kKelvSession[] = L"-1";
const wchar_t kQuormSession[] = L"-2";

// A folder below the data root, in the form the bean's file system takes.
CString ExpandedFolder(const wchar_t* text) {
    CString folder = text;
    CGKey::ExpandString(&folder);
    folder.Replace(L'\\', L'/');
    return folder;
}

} // namespace

ref_ptr<CKelvi> CKelvi::CreateInstance() {
    ref_ptr<CKelvi> client(new CKelvi);
    client->Init(NGUserInfo::GetApplicationDataURL(), ExpandedFolder(L"%DATADIR%\\log"),
                 ExpandedFolder(L"%DATADIR%\\work\\pacs"), CString(), L"1.6.0");
    return client;
}

ref_ptr<CKelvi> CKelvi::CreateInstance(const CString& databaseHost, unsigned port) {
    ref_ptr<CKelvi> client = CreateInstance();
    client->SetDatabaseHost(databaseHost, port);
    return client;
}

CKelvi::CKelvi() = default;

CKelvi::~CKelvi() {
    if (!m_bean) return;
    try {
        CJavaThreadEnv env;
        env.DeleteGlobalRef(m_bean);
    } catch (const CGJavaException&) {
        // No VM to give the reference back to.
    }
}

void CKelvi::Init(const CString& appData, const CString& logFolder, const CString& workFolder,
                  const CString& jvmArgument, const CString& jvmVersion) {
    try {
        Load(jvmArgument, jvmVersion);
        CJavaThreadEnv env;
        env.CallVoidMethod(m_bean, m_init,
                           {env.NewString(appData), env.NewString(logFolder), env.NewString(workFolder)});
    } catch (const CGJavaException& e) {
        throw CPACSConnectionFailure(L"PACS connection failed: failed to initialize KelvIntegration bean", e);
    }
}

void CKelvi::Load(const CString& jvmArgument, const CString& jvmVersion) {
    RG<CString> noClassPath;
    CGJvm::Instance()->InitX(jvmArgument, jvmVersion, L"kelvintegration.jar", &noClassPath);
    CJavaThreadEnv env;
    void* cls = env.FindClass(kBeanClass);
    void* constructor = env.GetMethodID(cls, L"<init>", L"()V");
    void* bean = env.NewObject(cls, constructor);
    m_init = env.GetMethodID(cls, L"Init", kStringArgs3Void);
    m_doRequest = env.GetMethodID(cls, L"doRequest", kStringToString);
    m_checkStsMatch = env.GetMethodID(cls, L"checkStsMatch", kStrings2ToString);
    m_setDatabaseHost = env.GetMethodID(cls, L"setDatabaseHost", kStrings2Void);
    m_bean = env.NewGlobalRef(bean);
}

IXMLDOMDocument2Ptr CKelvi::DoRequest(const CString& request) const { return DoRequest(request, request); }

IXMLDOMDocument2Ptr CKelvi::DoRequest(const CString& request, const CString& context) const {
    CGVestralSingleLock lock(const_cast<CKelvi*>(this), LV_WFILE, __LINE__);
    CString response;
    {
        CJavaThreadEnv env;
        response = env.GetString(env.CallObjectMethod(m_bean, m_doRequest, {env.NewString(request)}));
    }
    return NPacsResponse::Read(context, response);
}

std::unique_ptr<CKelviSession> CKelvi::Logon(const CString& securityServiceUrl, const CString& user,
                                             const CString& password) {
    if (!securityServiceUrl.IsEmpty()) {
        auto security = std::make_unique<CKelviSecurity>();
        security->Init(securityServiceUrl, user, password);
        try {
            security->AuthenticateAndGetInfo(true);
        } catch (const CPACSLDAPLogonException&) {
            throw;
        } catch (const CPACSException&) {
            // Older services lack the host variant; the plain call decides.
        }
        security->AuthenticateAndGetInfo(false);
        CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
        m_security = std::move(security);
    }
    return LogonToKelv(user, password, false);
}

bool CKelvi::ChangePassword(const CString& securityServiceUrl, const CString& user, const CString& oldPassword,
                            const CString& newPassword) {
    if (!securityServiceUrl.IsEmpty()) {
        CKelviSecurity security;
        security.Init(securityServiceUrl, user, oldPassword);
        security.ChangePassword(newPassword);
        return true;
    }
    CString error;
    return ChangePasswordFenwoldStyleX(user, oldPassword, newPassword, &error);
}

CString CKelvi::CreateChangePwURL(const CString& user, const CString& oldPassword, const CString& newPassword) {
    CString url = CPACSConfigMgr::Instance()->GetURLFenwold();
    url.Replace(L"%username%", CPACSConfigMgr::EscapeURL(user));
    url.Replace(L"%old_password%", CPACSConfigMgr::EscapeURL(oldPassword));
    url.Replace(L"%new_password%", CPACSConfigMgr::EscapeURL(newPassword));
    url.Replace(L"%confirm_password%", CPACSConfigMgr::EscapeURL(newPassword));
    return url;
}

bool CKelvi::ChangePasswordFenwoldStyleX(const CString& user, const CString& oldPassword, const CString& newPassword,
                                         CString* error) {
    NPacsPage::SPage page;
    CString failure;
    if (!NPacsPage::Post(CreateChangePwURL(user, oldPassword, newPassword), &page, &failure)) {
        NGEventLog::LogIf(NGEventLog::Error, 13494, [&] {
            return NGEventLog::CMessage(L"Could not retrieve the change password response: %1") << failure;
        });
        return false;
    }
    // A successful change leads to the log-in page, whatever the page says.
    if (page.location.Find(L"login.jsp") >= 0) return true;
    if (page.body.empty()) {
        NGEventLog::LogIf(NGEventLog::Error, 13494, [] {
            return NGEventLog::CMessage(L"Could not retrieve the change password response");
        });
        return false;
    }
    const CString expression = CPacsRegKey().GetChangePwRegExp();
    bool matched = false;
    CString group;
    const int code = NAtlRegex::Match(expression, CString::FromUtf8(page.body), &matched, &group);
    if (code != 0 || !matched) {
        NGEventLog::LogIf(NGEventLog::Error, 13495, [&] {
            return NGEventLog::CMessage(L"Invalid regular expression for pacs change password HTML page (fenwold "
                                        L"login): Regular expression: %1, Error: %2")
                   << expression << code;
        });
        return false;
    }
    group.Trim();
    group.Replace(L"nbsp;", L" ");
    group.Remove(L'\f');
    group.Remove(L'\n');
    group.Remove(L'\r');
    if (!group.IsEmpty() && error) *error = group;
    return false;
}

std::unique_ptr<CKelviSession> CKelvi::LogonToKelv(const CString& user, const CString& password, bool ldap) {
    return LogonAs(user, password, ldap, kKelvSession);
}

std::unique_ptr<CKelviSession> CKelvi::LogonToQuorm(const CString& user, const CString& password) {
    return LogonAs(user, password, false, kQuormSession);
}

std::unique_ptr<CKelviSession> CKelvi::LogonAs(const CString& user, const CString& password, bool ldap,
                                               const CString& sessionId) {
    NNexdata::SLogon logon{user, CString(), GetHostName(), GetIPAddress(), ldap, sessionId};
    // Exceptions keep the request they belong to, but not the password.
    const CString context = NNexdata::LogonRequest(logon);
    logon.password = password;
    IXMLDOMDocument2Ptr response = DoRequest(NNexdata::LogonRequest(logon), context);
    IXMLDOMNodePtr answer = response->selectSingleNode(L"/nexdata:nexdataresponse/*");
    const NPacs::EPacsVersion version = NPacsResponse::GetVersionInfo(response);
    RG<CString> groups;
    NPacsResponse::GetGroupSettings(&groups, response);
    return std::make_unique<CKelviSession>(ref_ptr<CKelvi>(this), sessionId, user, password, ldap, version, &groups,
                                           answer);
}

void CKelvi::Logoff(CKelviSession*, const CString& sessionId) { DoRequest(NNexdata::LogoffRequest(sessionId)); }

void CKelvi::LogoffFromKelv() { Logoff(nullptr, kKelvSession); }

void CKelvi::LogoffFromQuorm() { Logoff(nullptr, kQuormSession); }

bool CKelvi::CheckSTSMatch(CDStudy* study, const CString& stsValue) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    try {
        CJavaThreadEnv env;
        const CString uid = study->GetUID(NDcm::tagStudyInstanceUID).ToString();
        void* answer = env.CallObjectMethod(m_bean, m_checkStsMatch, {env.NewString(uid), env.NewString(stsValue)});
        return env.GetStringUTF(answer) == L"true";
    } catch (const CGJavaException& e) {
        throw CPACSConnectionFailure(L"PACS connection failed: failed to retrieve STS port", e);
    }
}

void CKelvi::SetDatabaseHost(const CString& host, unsigned port) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    CJavaThreadEnv env;
    // The method returns nothing: JNI wants the call that matches its return type.
    env.CallVoidMethod(m_bean, m_setDatabaseHost, {env.NewString(host), env.NewString(FormatString(L"%u", port))});
}

CString CKelvi::GetHostName() { return CString::FromUtf8(NPlat::HostName()); }

CString CKelvi::GetIPAddress() {
    const std::string host = NPlat::HostName();
    unsigned long address = 0;
    if (host.empty() || !NPlat::NSocket::ResolveFirst(host, &address)) return CString();
    return CString::FromUtf8(NPlat::NSocket::Dotted(address));
}
