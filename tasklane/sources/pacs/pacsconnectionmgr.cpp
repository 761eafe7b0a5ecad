#include "tasklane/sources/pacs/pacsconnectionmgr.h"

#include "archlink/session/kelvi.h"
#include "archlink/session/kelvisession.h"
#include "archlink/settings/pacsconfigmgr.h"
#include "archlink/settings/pacsregkey.h"
#include "authority/authority.h"
#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "basecraft/logstream.h"
#include "basecraft/messages.h"
#include "platform/com.h"
#include "platform/permgate/permgate.h"
#include "platform/ui/wnd.h"
#include "tagwidgets/taghandler.h"
#include "tasklane/sources/pacs/dlgpacslogon.h"
#include "tasklane/sources/pacs/msgspinelogoff.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "widgetry/messageboxes.h"

#include <exception>

namespace {

void LogError(int id, const wchar_t* text) {
    NGEventLog::LogIf(NGEventLog::Error, id, [text] { return NGEventLog::CMessage(text); });
}

template <class E>
void LogError(int id, const wchar_t* format, const E& e) {
    NGEventLog::LogIf(NGEventLog::Error, id, [&] { return NGEventLog::CMessage(format) << e; });
}

void LogInformation(const wchar_t* text) {
    NGEventLog::LogIf(NGEventLog::Information, -1, [text] { return NGEventLog::CMessage(text); });
}

// The new-style failure box, shown on the user-interface thread whichever
// thread asked for the session: windows belong to that thread alone.
class CMsgAuthenticationFailure : public CGMsgBase {
public:
    void Send() override {
        std::unique_ptr<CMsgAuthenticationFailure> self(this);
        NUIWndUtils::MessageBoxW(CString(L"PACS authentication failed."), CString(L"Authentication failure"), 0,
                                 nullptr);
    }
};

void ShowAuthenticationFailure() {
    // Without a user-interface thread there is nobody to tell: the log says it.
    NMessageImpl::SendMessageW(std::make_unique<CMsgAuthenticationFailure>());
}

} // namespace

// One showing of the log-on dialog and the callers that wait for it: the
// first asks for it, those who come while it is asked for wait on it too.
// The session of the dialog's log-on is the request's: the first waiter
// who wakes takes it, the others log on with the credentials it left
// remembered. Waiters who leave on their terminate events leave the
// request to the message, which shows no dialog when nobody waits any
// longer; a session that comes when nobody waits is logged off at once.
struct CPACSConnectionMgr::CLogonRequest {
    // Manual: every waiter wakes.
    CEvent done{false, true};
    std::mutex lock;
    int waiters = 0;
    bool ended = false;
    bool loggedOn = false;
    std::unique_ptr<CKelviSession> session;

    // The dialog's session, for a waiter; thrown away (logged off) when
    // nobody waits for it.
    void Deliver(std::unique_ptr<CKelviSession> made) {
        std::unique_lock guard(lock);
        loggedOn = true;
        if (waiters == 0) {
            guard.unlock();
            made.reset();
            return;
        }
        session = std::move(made);
    }
    void End() {
        {
            std::lock_guard guard(lock);
            ended = true;
        }
        done.SetEvent();
    }
    bool HasEnded() {
        std::lock_guard guard(lock);
        return ended;
    }
};

// How the dialog logs on: through the manager, the session going to the
// request that asked for the dialog and to no other caller.
class CPACSConnectionMgr::CDialogProvider : public ILogonProvider {
public:
    CDialogProvider(CPACSConnectionMgr& manager, CLogonRequest& request) : m_manager(manager), m_request(request) {}

    bool Logon(const CString& user, const CString& password) override {
        std::unique_ptr<CKelviSession> session;
        {
            CLock lock(m_manager.m_lock);
            if (!m_manager.Logon(user, password)) return false;
            session = m_manager.TakeKelvSession();
        }
        m_request.Deliver(std::move(session));
        return true;
    }
    bool ChangePassword(const CString& user, const CString& oldPassword, const CString& newPassword) override {
        return m_manager.ChangePassword(user, oldPassword, newPassword);
    }

private:
    CPACSConnectionMgr& m_manager;
    CLogonRequest& m_request;
};

// Runs the log-on dialog on the user-interface thread; the request ends
// whenever the message does, delivered or thrown away.
class CPACSConnectionMgr::CMsgLogonDialog : public CGMsgBase {
public:
    CMsgLogonDialog(CPACSConnectionMgr* manager, std::shared_ptr<CLogonRequest> request)
        : m_manager(manager), m_request(std::move(request)) {}
    ~CMsgLogonDialog() override { m_request->End(); }

    void Send() override {
        std::unique_ptr<CMsgLogonDialog> self(this);
        {
            std::lock_guard guard(m_request->lock);
            if (m_request->waiters == 0) return;
        }
        m_manager->LogonDialog(*m_request);
    }

private:
    CPACSConnectionMgr* m_manager;
    std::shared_ptr<CLogonRequest> m_request;
};

std::unique_ptr<CPACSConnectionMgr> CPACSConnectionMgr::s_qtype;
std::atomic<CPACSConnectionMgr*> CPACSConnectionMgr::s_instance{nullptr};
CCriticalSection CPACSConnectionMgr::s_sect;

CPACSConnectionMgr* CPACSConnectionMgr::Instance() {
    if (CPACSConnectionMgr* made = s_instance.load(std::memory_order_acquire)) return made;
    CCritSecLock lock(s_sect);
    if (!s_qtype) {
        s_qtype.reset(new CPACSConnectionMgr);
        s_instance.store(s_qtype.get(), std::memory_order_release);
    }
    return s_qtype.get();
}

CPACSConnectionMgr::CPACSConnectionMgr() {
    CGTerminateMgr::Register(this);
    CGKey application;
    if (!application.OpenApp(CString())) {
        LogError(-1, L"Error opening application registry key (HKLM); old style authentication used.");
        return;
    }
    const CString type = application.GetTagCString(L"AuthorityType", CString());
    if (!type.IsEmpty() && type.CompareNoCase(L"None") != 0) {
        m_bNewStyle = true;
        LogInformation(L"AuthorityType key found in application registry (HKLM); new style authentication used.");
    } else {
        LogInformation(L"No AuthorityType key found in application registry (HKLM); old style authentication used.");
    }
}

CPACSConnectionMgr::~CPACSConnectionMgr() {
    CLock lock(m_lock);
    m_strPassword.Empty();
    m_strUser.Empty();
    // The authority holds the session it was lent, which goes now.
    if (m_authoritySession) {
        CAuthority::Instance()->SetSession(nullptr);
        m_authoritySession.reset();
    }
    m_pendingQuorm.reset();
    m_pendingKelv.reset();
    m_quorm = ref_ptr<CKelvi>();
    m_kelv = ref_ptr<CKelvi>();
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::GetSession() {
    std::unique_ptr<CKelviSession> session = CreateNewSession();
    CAuthority* authority = CAuthority::Instance();
    if (!authority->IsSessionSet()) {
        std::unique_ptr<CKelviSession> lent = CreateNewSession();
        CLock lock(m_lock);
        // Another caller may have lent one meanwhile: the authority keeps
        // that one, and this one logs off as it goes.
        if (lent && !authority->IsSessionSet()) {
            lent->DisableLogoff();
            authority->SetSession(lent.get());
            m_authoritySession = std::move(lent);
        }
    }
    return session;
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::CreateNewSession() {
    return m_bNewStyle ? GetSessionNewStyle() : GetSessionOldStyle();
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::GetSessionOldStyle() {
    try {
        {
            // Held across the log-on and the taking of its session, so that
            // two callers at once each get their own.
            CLock lock(m_lock);
            if (!m_strUser.IsEmpty()) return LogonRemembered();
            CString user, password;
            {
                CPacsRegKey settings;
                if (settings.UseDefaultUser()) {
                    user = settings.GetDefaultPacsUsername();
                    if (!user.IsEmpty()) password = settings.GetDefaultPacsPassword();
                }
            }
            // A default account is never made up: without one the user is asked.
            if (!user.IsEmpty()) return Logon(user, password) ? TakeKelvSession() : nullptr;
        }
        bool loggedOn = false;
        std::unique_ptr<CKelviSession> session = AskUser(&loggedOn);
        if (session || !loggedOn) return session;
        // Another waiter took the dialog's session: this one logs on with
        // the credentials the dialog left remembered.
        CLock lock(m_lock);
        return m_strUser.IsEmpty() ? nullptr : LogonRemembered();
    } catch (const CGException& e) {
        LogError(13636, L"PACS logon failed: %1", e);
        CLock lock(m_lock);
        m_kelv = ref_ptr<CKelvi>();
    }
    return nullptr;
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::LogonRemembered() {
    CLock lock(m_lock);
    const CString user = m_strUser;
    const CString password = m_strPassword;
    return Logon(user, password) ? TakeKelvSession() : nullptr;
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::AskUser(bool* loggedOn) {
    // A thread that is to stop asks nobody.
    if (VestralIsTerminateEventSignaled()) return nullptr;
    const bool onUserInterfaceThread = CGLogStream::GetPrefix() == L"Main";
    std::shared_ptr<CLogonRequest> request;
    bool ask = false;
    {
        CLock lock(m_lock);
        if (!m_asking || m_asking->HasEnded()) {
            m_asking = std::make_shared<CLogonRequest>();
            ask = true;
        } else if (onUserInterfaceThread) {
            // The dialog asked for is about to show, or shows, on this very
            // thread: waiting here would keep it from ever ending.
            return nullptr;
        }
        request = m_asking;
        std::lock_guard guard(request->lock);
        ++request->waiters;
    }
    if (ask) {
        // The user-interface thread itself runs the dialog at once; a message
        // that cannot be delivered ends the request as it goes.
        auto message = std::make_unique<CMsgLogonDialog>(this, request);
        if (onUserInterfaceThread)
            NMessageImpl::SendMessageW(std::move(message));
        else
            NMessageImpl::PostMessageW(std::move(message));
    }
    const bool ended = VestralWaitForSingleObject(request->done, INFINITE_TICK, false) == WAIT_OBJECT_0;
    std::unique_ptr<CKelviSession> session, unwanted;
    {
        std::lock_guard guard(request->lock);
        --request->waiters;
        if (ended) {
            session = std::move(request->session);
            *loggedOn = request->loggedOn;
        } else if (request->waiters == 0) {
            // The last one to leave: a session already made goes with it.
            unwanted = std::move(request->session);
        }
    }
    return session;
}

void CPACSConnectionMgr::LogonDialog(CLogonRequest& request) {
    for (CWnd* window : NUi::GetTopLevelWindows())
        if (window->IsWindowEnabled() && window->IsWindowVisible() && (window->GetStyle() & WS_POPUP)) return;
    CDialogProvider provider(*this, request);
    CDlgPACSLogon dialog(&provider, nullptr);
    dialog.DoModal();
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::GetSessionNewStyle() {
    try {
        CLock lock(m_lock);
        // Every session starts from a log-on of its own.
        LogoffFromKelv();
        CString user = m_strUser;
        CString password = m_strPassword;
        bool ldap = m_bLdap;
        if (user.IsEmpty()) {
            const std::shared_ptr<const IPrincipal> principal = CAuthority::Instance()->GetCurrentPrincipal();
            const IIdentity* identity = principal ? principal->GetIdentity() : nullptr;
            if (!identity) return nullptr;
            user = identity->GetKelvUsername();
            password = identity->GetKelvPassword();
            ldap = identity->UseKelvLdap();
        }
        if (!LogonToKelv(user, password, ldap)) {
            lock.unlock();
            LogError(-1, L"PACS authentication failed.");
            ShowAuthenticationFailure();
            return nullptr;
        }
        std::unique_ptr<CKelviSession> session = TakeKelvSession();
        if (session) m_bLdap = session->GetLdap();
        return session;
    } catch (const CGException& e) {
        {
            CLock lock(m_lock);
            m_kelv = ref_ptr<CKelvi>();
        }
        LogError(-1, L"PACS logon failed: %1", e);
        ShowAuthenticationFailure();
    }
    return nullptr;
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::TakeKelvSession() {
    CLock lock(m_lock);
    if (!m_pendingKelv) return nullptr;
    std::unique_ptr<CKelviSession> session = std::move(m_pendingKelv);
    // The URL names the user only: a password never goes into a text.
    NVevavAzo::CTagHandler::RegisterSpecialTag(
        NPacsTags::kReportsUrl, CPACSConfigMgr::Instance()->GetURLReportsProvider(session->GetUser(), CString()));
    m_strUser = session->GetUser();
    m_strPassword = session->GetPassword();
    return session;
}

bool CPACSConnectionMgr::Logon(const CString& user, const CString& password) {
    CLock lock(m_lock);
    if (!m_kelv) m_kelv = CKelvi::CreateInstance();
    m_pendingKelv = m_kelv->Logon(CPACSConfigMgr::Instance()->GetURLMiddleTier(CString()), user, password);
    return true;
}

bool CPACSConnectionMgr::LogonToKelv(const CString& user, const CString& password, bool ldap) {
    CLock lock(m_lock);
    if (!m_kelv) m_kelv = CKelvi::CreateInstance();
    m_pendingKelv = m_kelv->LogonToKelv(user, password, ldap);
    return true;
}

bool CPACSConnectionMgr::LogonToQuorm(const CString& user, const CString& password) {
    CLock lock(m_lock);
    if (!m_quorm) m_quorm = CKelvi::CreateInstance();
    m_pendingQuorm = m_quorm->LogonToQuorm(user, password);
    return true;
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::GetQuormSession() {
    const wchar_t failed[] = L"PACS logon to locally trusted connection (for Quorm audit logging) failed";
    try {
        CString user, password;
        {
            CPacsRegKey settings;
            user = settings.GetTrustedPacsUsername();
            if (!user.IsEmpty()) password = settings.GetTrustedPacsPassword();
        }
        // No account is made up for the trusted connection either.
        if (user.IsEmpty()) {
            LogError(-1, L"%1: no trusted account is configured", CString(failed));
            return nullptr;
        }
        CLock lock(m_lock);
        if (LogonToQuorm(user, password)) return std::move(m_pendingQuorm);
        LogError(-1, failed);
    } catch (const CGException& e) {
        LogError(-1, L"PACS logon to locally trusted connection (for Quorm audit logging) failed: %1", e);
    } catch (const _com_error&) {
        LogError(-1, L"PACS logon to locally trusted connection (for Quorm audit logging) failed: Unknown error");
    } catch (const std::exception&) {
        LogError(-1, L"PACS logon to locally trusted connection (for Quorm audit logging) failed: Unknown error");
    }
    return nullptr;
}

void CPACSConnectionMgr::LogoffFromKelv() {
    CLock lock(m_lock);
    try {
        if (m_kelv) m_kelv->LogoffFromKelv();
    } catch (const CGException& e) {
        NGEventLog::LogIf(NGEventLog::Warning, -1,
                          [&] { return NGEventLog::CMessage(L"PACS logoff failed: %1") << e; });
    }
    m_kelv = ref_ptr<CKelvi>();
    m_pendingKelv.reset();
}

void CPACSConnectionMgr::LogoffFromQuorm() {
    CLock lock(m_lock);
    try {
        if (m_quorm) m_quorm->LogoffFromQuorm();
    } catch (const CGException& e) {
        NGEventLog::LogIf(NGEventLog::Warning, -1,
                          [&] { return NGEventLog::CMessage(L"PACS logoff failed: %1") << e; });
    }
    m_quorm = ref_ptr<CKelvi>();
    m_pendingQuorm.reset();
}

void CPACSConnectionMgr::Logoff() {
    bool announce = false;
    {
        CLock lock(m_lock);
        announce = !m_strUser.IsEmpty();
        m_strUser.Empty();
        m_strPassword.Empty();
        m_kelv = ref_ptr<CKelvi>();
    }
    // Observers run on this thread, without the manager's lock.
    if (announce) (new CMsgSpineLogoff(false))->Send();
}

bool CPACSConnectionMgr::ChangePassword(const CString& user, const CString& oldPassword, const CString& newPassword) {
    CLock lock(m_lock);
    if (!m_kelv) m_kelv = CKelvi::CreateInstance();
    return m_kelv->ChangePassword(CPACSConfigMgr::Instance()->GetURLMiddleTier(CString()), user, oldPassword,
                                  newPassword);
}

void CPACSConnectionMgr::Terminate() { Logoff(); }
