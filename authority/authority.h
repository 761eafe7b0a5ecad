// CAuthority: the process-wide gate of the logged-on user: the current
// principal and the installed implementation that makes it. The principal is
// held shared: a caller keeps the one it was given for as long as it uses
// it, whatever log-off or log-on another thread does meanwhile.
#pragma once

#include "basecraft/rgq.h"
#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"

#include <atomic>
#include <memory>
#include <mutex>

class CKelviSession;
class CPatientAuthorityAndId;
class IAuthorityImpl;
class IPrincipal;

class CAuthority : public CGTerminateable {
public:
    ~CAuthority() override;
    CAuthority(const CAuthority&) = delete;
    CAuthority& operator=(const CAuthority&) = delete;

    static CAuthority* Instance();

    // Adopts the implementation; null removes the installed one.
    void SetAuthorityImpl(IAuthorityImpl* impl);
    // Callers wait for each other, so that two at once cause one log-on.
    bool Authenticate();
    void LogOn();
    void LogOff();
    void VerifyAccess();
    bool InSpineEnvironment() const;
    bool IsAuthenticated() const;
    std::shared_ptr<const IPrincipal> GetCurrentPrincipal() const;
    CString GetUserInfo() const;
    bool GetNhsIds(RGQ<CPatientAuthorityAndId>& ids, CPatientAuthorityAndId& id, CString text);
    // The session is lent from the thread that logs on to the PACS first.
    void SetSession(CKelviSession* session) { m_session.store(session); }
    bool IsSessionSet() const { return m_session.load() != nullptr; }
    // Whether the configured authority logs users on and off ("Pacs").
    static bool IsLogOnOffSupported();

    void Terminate() override;

private:
    CAuthority();
    void SetPrincipal(std::shared_ptr<const IPrincipal> principal);

    CMutex m_mutex;
    std::unique_ptr<IAuthorityImpl> m_impl;
    mutable std::mutex m_principalMutex;
    std::shared_ptr<const IPrincipal> m_principal;
    std::atomic<CKelviSession*> m_session{nullptr};
};
