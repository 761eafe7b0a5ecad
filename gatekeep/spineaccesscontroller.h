// CSpineAccessController: the access controller of the national smart-card
// log-on. It binds the smart-card middleware (the ticket library, which
// reads the card's session token, and the signing library, which signs a
// challenge of the security service when no token can be had),
// authenticates the credentials of a smart-card authentication document
// with the PACS security service, assigns a chosen role profile, maps the
// user's privileges to workstation roles and revoked permissions, builds
// the principal and starts the session's timer threads.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "gatekeep/accesscontroller.h"
#include "gatekeep/services/userinfo.h"
#include "gatekeep/spinetimers.h"
#include "platform/cardsign.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CPacsConfigurationSvc;
class CPacsSecuritySvc;
class ISpineSessionObserver;

enum ECredentialRetrievalResult : int {
    // The ticket library is not initialised, or the token read failed.
    CredentialRetrievalFailed = -1,
    // A token was read and is the session's token.
    TokenRetrieved = 0,
    // No token can be read from the card.
    TokenUnavailable = 1,
    // A token was read, but not the one the session began with.
    TokenChanged = 2,
    // No signed challenge: no signing library, or the signing failed.
    ChallengeUnavailable = 3,
    ChallengeSigned = 4,
};

class CSpineAccessController : public IAccessController {
public:
    // observer: not owned (the session). timers: the session's timer
    // threads; none run without them. Binds the middleware.
    CSpineAccessController(ref_ptr<CPacsSecuritySvc> securityService,
                           ref_ptr<CPacsConfigurationSvc> configurationService, ISpineSessionObserver* observer,
                           std::unique_ptr<ISpineTimers> timers = nullptr);
    // Lets the signing library go and stops the timers.
    ~CSpineAccessController() override;
    CSpineAccessController(const CSpineAccessController&) = delete;
    CSpineAccessController& operator=(const CSpineAccessController&) = delete;

    // The principal of the smart-card user the document's token (or, with
    // the fall-back enabled, its signed challenge) authenticates; empty
    // when there is none. Starts the timers for a session that has one.
    std::unique_ptr<IPrincipal> LogOn(IXMLDOMDocumentPtr document) override;
    // Stops the timers.
    void LogOff() override;

    // The card's token, read with or without asking the user; the first
    // one read is the session's. Any thread.
    ECredentialRetrievalResult RetrieveToken(bool withoutAuthentication, CString* token);
    // A challenge of the security service signed by the card; the user is
    // asked for the card's PIN. User-interface thread.
    ECredentialRetrievalResult RetrieveChallenge(CString* signedChallenge);

    void SuspendTimers();
    void ResumeTimers();
    ISpineSessionObserver* GetSessionObserver() const { return m_sessionObserver; }

    // Turns the user's privileges into roles (added to roles) and revoked
    // permissions of the permission database, as the signed privilege
    // mapping file says; the revocations of an earlier call are cleared
    // first. False, with nothing granted, when the file cannot be trusted
    // or read.
    static bool MapPrivilegesToPermissionsAndRoles(const UserInfo* user, RG<CString>* roles);

private:
    friend struct CSpineAccessControllerTestAccess;

    void InitiateIdentityAgentApi();
    void TerminateIdentityAgentApi();
    // The time-outs of the session that the service reported.
    void StartTimers(const SessionInfo& session, bool fallback);
    void InitiateTimers(long heartbeat, long sessionTimeout, long sessionWarning, long idleTimeout, long idleWarning,
                        long pollingInterval, bool fallback);
    void TerminateTimers();
    // Empty when the privileges cannot be mapped.
    static std::unique_ptr<IPrincipal> BuildPrincipal(const CString& credential, const UserInfo& user,
                                                      const CString& preferredProfile);
    // The signing library's PIN prompt: the card's PIN dialog.
    static int PromptForPin(void* context, char* pin, int size);

    // The first token read; the polls of the token thread read it.
    std::mutex m_tokenLock;
    CString m_rememberedToken;
    std::unique_ptr<ISpineTimers> m_timers;
    ref_ptr<CPacsSecuritySvc> m_securityService;
    ref_ptr<CPacsConfigurationSvc> m_configurationService;
    ISpineSessionObserver* m_sessionObserver;
    HINSTANCE m_signingLibrary = nullptr;
    PFNSignChallenge m_signChallenge = nullptr;
    PFNLastErrorString m_lastErrorString = nullptr;

    // The ticket library's instance: 0 until it is initialised, then kept
    // for the life of the process.
    static std::atomic<std::uint32_t> s_ticketInstance;
};
