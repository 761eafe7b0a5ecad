// CPACSConnectionMgr: the workstation's one owner of its log-on to the
// PACS. It logs on to the image management server (Kelv) with the
// remembered credentials, the configured default account or the log-on
// dialog (old style), or with the workstation user's PACS identity (new
// style, chosen by "AuthorityType"), remembers the credentials after the
// first success and hands out sessions: each one its receiver's, and once
// one to the authority, whose log-off is disabled. Sessions to the second
// server (Quorm) are opened with the trusted services account.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"
#include "tasklane/sources/pacs/logonprovider.h"

#include <atomic>
#include <memory>
#include <mutex>

class CKelvi;
class CKelviSession;

class CPACSConnectionMgr : public ILogonProvider, public CGTerminateable {
public:
    // The process's manager, made on the first call.
    static CPACSConnectionMgr* Instance();
    // Logs nothing off on the server but the sessions still pending.
    ~CPACSConnectionMgr() override;
    CPACSConnectionMgr(const CPACSConnectionMgr&) = delete;
    CPACSConnectionMgr& operator=(const CPACSConnectionMgr&) = delete;

    // A new Kelv session for the caller, empty on failure. The first call
    // that finds the authority without a session lends it one more.
    std::unique_ptr<CKelviSession> GetSession();
    // A new Quorm session of the trusted account; empty on failure or
    // without that account. Leaves the remembered user alone.
    std::unique_ptr<CKelviSession> GetQuormSession();

    // These two keep the new session pending; the PACS client's
    // exceptions pass to the caller.
    bool LogonToKelv(const CString& user, const CString& password, bool ldap);
    bool LogonToQuorm(const CString& user, const CString& password);
    // Log the pseudo session off and forget the client and the pending session.
    void LogoffFromKelv();
    void LogoffFromQuorm();
    // Ends the PACS user's log-on: announces it (CMsgSpineLogoff) when a
    // user was remembered, forgets the credentials and the Kelv client.
    void Logoff();

protected:
    // Through the middle tier of the server settings; exceptions pass.
    bool Logon(const CString& user, const CString& password) override;
    bool ChangePassword(const CString& user, const CString& oldPassword, const CString& newPassword) override;
    void Terminate() override;

private:
    friend struct CPACSConnectionMgrTestAccess;
    class CMsgLogonDialog;
    class CDialogProvider;
    struct CLogonRequest;
    using CLock = std::unique_lock<std::recursive_mutex>;

    CPACSConnectionMgr();
    std::unique_ptr<CKelviSession> CreateNewSession();
    std::unique_ptr<CKelviSession> GetSessionOldStyle();
    std::unique_ptr<CKelviSession> GetSessionNewStyle();
    // A log-on with the remembered credentials, its session taken.
    std::unique_ptr<CKelviSession> LogonRemembered();
    // Asks the user-interface thread for the dialog, or joins a caller who
    // already did, and waits for it to close or for the calling thread's
    // terminate event. The dialog's session, when this caller is the first
    // to take it; loggedOn tells whether the dialog logged a user on.
    std::unique_ptr<CKelviSession> AskUser(bool* loggedOn);
    // Runs the log-on dialog on the user-interface thread for the request,
    // unless another of the program's dialogs is open there.
    void LogonDialog(CLogonRequest& request);
    // The pending Kelv session, the log-on finished: the reports URL
    // registered, the credentials remembered. Empty when none is pending.
    std::unique_ptr<CKelviSession> TakeKelvSession();

    // Guards every member below; never held while the user-interface
    // thread is waited for.
    std::recursive_mutex m_lock;
    ref_ptr<CKelvi> m_kelv;
    ref_ptr<CKelvi> m_quorm;
    std::unique_ptr<CKelviSession> m_pendingKelv;
    std::unique_ptr<CKelviSession> m_pendingQuorm;
    std::unique_ptr<CKelviSession> m_authoritySession;
    // The dialog asked for, while it is.
    std::shared_ptr<CLogonRequest> m_asking;
    CString m_strUser;
    CString m_strPassword;
    bool m_bLdap = false;
    bool m_bNewStyle = false;

    static std::unique_ptr<CPACSConnectionMgr> s_qtype;
    static std::atomic<CPACSConnectionMgr*> s_instance;
    static CCriticalSection s_sect;
};
