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

// What a worker waiting for the log-on dialog shares with the message that
// runs it: a waiter that leaves on its terminate event leaves the event
// alive for the message, which then shows no dialog if it was not yet taken.
struct CPACSConnectionMgr::CLogonRequest {
    CEvent done{false, false};
    std::mutex lock;
    bool taken = false;
    bool abandoned = false;
};

// Runs the log-on dialog on the user-interface thread; the request's event
// is set whenever the message ends, delivered or thrown away.
class CPACSConnectionMgr::CMsgLogonDialog : public CGMsgBase {
public:
    CMsgLogonDialog(CPACSConnectionMgr* manager, std::shared_ptr<CLogonRequest> request)
        : m_manager(manager), m_request(std::move(request)) {}
    ~CMsgLogonDialog() override { m_request->done.SetEvent(); }

    void Send() override {
        std::unique_ptr<CMsgLogonDialog> self(this);
        {
            std::lock_guard guard(m_request->lock);
            if (m_request->abandoned) return;
            m_request->taken = true;
        }
        m_manager->LogonDialog();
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
            if (!m_strUser.IsEmpty()) {
                const CString user = m_strUser;
                const CString password = m_strPassword;
                return Logon(user, password) ? TakeKelvSession() : nullptr;
            }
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
        if (!AskUser()) return nullptr;
        CLock lock(m_lock);
        return TakeKelvSession();
    } catch (const CGException& e) {
        LogError(13636, L"PACS logon failed: %1", e);
        CLock lock(m_lock);
        m_kelv = ref_ptr<CKelvi>();
    }
    return nullptr;
}

bool CPACSConnectionMgr::AskUser() {
    // A thread that is to stop asks nobody.
    if (VestralIsTerminateEventSignaled()) return false;
    auto request = std::make_shared<CLogonRequest>();
    auto message = std::make_unique<CMsgLogonDialog>(this, request);
    // The user-interface thread itself runs the dialog at once; a message
    // that cannot be delivered sets the event as it goes.
    if (CGLogStream::GetPrefix() == L"Main")
        NMessageImpl::SendMessageW(std::move(message));
    else
        NMessageImpl::PostMessageW(std::move(message));
    if (VestralWaitForSingleObject(request->done, INFINITE_TICK, false) == WAIT_OBJECT_0) return true;
    std::lock_guard guard(request->lock);
    request->abandoned = true;
    return false;
}

void CPACSConnectionMgr::LogonDialog() {
    for (CWnd* window : NUi::GetTopLevelWindows())
        if (window->IsWindowEnabled() && window->IsWindowVisible() && (window->GetStyle() & WS_POPUP)) return;
    CDlgPACSLogon dialog(this, nullptr);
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
