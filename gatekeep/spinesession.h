// CSpineSession: the access controller of the national smart-card log-on
// as the PACS authority installs it. Its log-on reads the card's token, or
// has a challenge signed when no token can be read, lets its inner
// smart-card access controller authenticate them, and settles with the
// user which role profile the session uses; with no credential at all it
// asks for the card, and an administrator may go on to the configuration
// only. It also receives the session's timer events on the user-interface
// thread: heartbeats, the idle and session warnings and time-outs, and the
// card going, each ending in a log-off request where the session ends.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "gatekeep/accesscontroller.h"
#include "gatekeep/authmessages.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/spinesessionobserver.h"
#include "gatekeep/spinetimers.h"
#include "platform/cstring.h"

#include <memory>

class CDlgIdleWarning;
class CDlgSessionWarning;
class CPacsSecuritySvc;
class CSpineAccessController;

class CSpineSession : public IAccessController, public ISpineSessionObserver, public TIObserver<CMsgSession> {
public:
    // timers: the session's threads; the system's own when none are given.
    CSpineSession(ref_ptr<CPacsSecuritySvc> securityService, ref_ptr<CPacsConfigurationSvc> configurationService,
                  std::unique_ptr<ISpineTimers> timers = nullptr);
    ~CSpineSession() override;
    CSpineSession(const CSpineSession&) = delete;
    CSpineSession& operator=(const CSpineSession&) = delete;

    // The document is not used: the session makes its own.
    std::unique_ptr<IPrincipal> LogOn(IXMLDOMDocumentPtr document) override;
    void LogOff() override;
    void SuspendTimers();
    // The NHS domain the configuration service named at the last log-on.
    const CString& GetNhsDomain() const { return m_nhsDomain; }
    CSpineAccessController& GetController() { return *m_controller; }

    void OnNotify(const CMsgSession& message) override;
    void OnSmartcardRemoved() override;
    void OnSessionTimeout() override;
    void OnSessionTimeoutWarning(bool flag, long remaining) override;
    void OnIdleTimeout() override;
    void OnIdleTimeoutWarning(bool flag, long remaining) override;
    void OnHeartbeat() override;

private:
    // The texts of the warnings and time-outs from the library's resources.
    void SetDefaultMessages();
    std::unique_ptr<IPrincipal> AuthenticateDocument(IXMLDOMDocument2Ptr document);
    // The configuration-only principal, when the privileges can be mapped.
    static std::unique_ptr<IPrincipal> ConfigurationOnlyPrincipal();
    // The retry/cancel box of a failed log-on; Cancel ends the application.
    static void ShowFailure(const CString& text);

    ref_ptr<CPacsSecuritySvc> m_securityService;
    ref_ptr<CPacsConfigurationSvc> m_configurationService;
    std::unique_ptr<CSpineAccessController> m_controller;
    std::unique_ptr<CDlgIdleWarning> m_idleWarning;
    std::unique_ptr<CDlgSessionWarning> m_sessionWarning;
    CString m_token, m_signedChallenge, m_hostName, m_ipAddress;
    UserMessageInfo m_messages;
    CString m_nhsDomain;
};

// What the user chose in the smart-card log-on dialog.
class CSpineUserCredentials {
public:
    // Shows the dialog; Exit ends the application.
    static std::unique_ptr<CSpineUserCredentials> GetUserCredentials();
    bool IsConfigurationOnly() const { return m_configurationOnly; }

private:
    void ShowLogOnDialog();
    bool m_configurationOnly = false;
};
