// CKelvi: the PACS client's connection to the image management server
// through the PACS integration bean, a Java object in the process's VM.
// It hands the bean nexdata request texts, turns the answers into
// documents, sessions and PACS exceptions, and logs users on and off.
// Each client has its own bean and sends one request at a time.
#pragma once

#include "archlink/session/pacsresponse.h"
#include "basecraft/locks.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <memory>

class CDStudy;
class CKelviSecurity;
class CKelviSession;

class CKelvi : public CRefObject, public CGLockableObject {
public:
    // A new client with a bean of its own; the VM starts with the first.
    // CPACSConnectionFailure when the bean cannot be loaded.
    static ref_ptr<CKelvi> CreateInstance();
    static ref_ptr<CKelvi> CreateInstance(const CString& databaseHost, unsigned port);

    // With a security service URL the user is first authenticated there
    // (the host variant, then the plain one); then LogonToKelv without LDAP.
    std::unique_ptr<CKelviSession> Logon(const CString& securityServiceUrl, const CString& user,
                                         const CString& password);
    std::unique_ptr<CKelviSession> LogonToKelv(const CString& user, const CString& password, bool ldap);
    std::unique_ptr<CKelviSession> LogonToQuorm(const CString& user, const CString& password);
    // Through the security web service when its URL is given, else through
    // the PACS web platform's password-change page.
    bool ChangePassword(const CString& securityServiceUrl, const CString& user, const CString& oldPassword,
                        const CString& newPassword);
    void LogoffFromKelv();
    void LogoffFromQuorm();

    // The local host name; empty when the system cannot say.
    static CString GetHostName();
    // The first IPv4 address of the host name, dotted; empty when it has none.
    static CString GetIPAddress();

    CKelvi(const CKelvi&) = delete;
    CKelvi& operator=(const CKelvi&) = delete;

protected:
    ~CKelvi() override;

private:
    friend class CKelviSession;
    friend struct CKelviTestAccess;

    CKelvi();
    // The password-change page with the escaped credentials in its query.
    static CString CreateChangePwURL(const CString& user, const CString& oldPassword, const CString& newPassword);
    // True when the page redirects to the log-in page; else false with the
    // page's own error message in *error when it shows one.
    static bool ChangePasswordFenwoldStyleX(const CString& user, const CString& oldPassword,
                                            const CString& newPassword, CString* error);
    void Init(const CString& appData, const CString& logFolder, const CString& workFolder, const CString& jvmArgument,
              const CString& jvmVersion);
    void Load(const CString& jvmArgument, const CString& jvmVersion);
    IXMLDOMDocument2Ptr DoRequest(const CString& request) const;
    // The context is the request as exceptions carry it.
    IXMLDOMDocument2Ptr DoRequest(const CString& request, const CString& context) const;
    void Logoff(CKelviSession* session, const CString& sessionId);
    bool CheckSTSMatch(CDStudy* study, const CString& stsValue);
    void SetDatabaseHost(const CString& host, unsigned port);
    std::unique_ptr<CKelviSession> LogonAs(const CString& user, const CString& password, bool ldap,
                                           const CString& sessionId);

    std::unique_ptr<CKelviSecurity> m_security;
    void* m_bean = nullptr;
    void* m_init = nullptr;
    void* m_doRequest = nullptr;
    void* m_checkStsMatch = nullptr;
    void* m_setDatabaseHost = nullptr;
};
