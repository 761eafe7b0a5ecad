#include "lumivue/logon.h"

#include "authority/authority.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/throb.h"
#include "gatekeep/authmessages.h"
#include "gatekeep/logonaudit.h"
#include "lumivue/startupsettings.h"
#include "platform/permgate/permgate.h"
#include "platform/syncobjects.h"
#include "platform/ui/winapp.h"
#include "widgetry/messageboxes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>

namespace NLVLogOn {

namespace {

using NGEventLog::CMessage;

constexpr int kLogLogOnFailed = 32461;
constexpr int kLogNobodyLoggedOn = 32462;
constexpr int kLogLoggedOff = 32463;
constexpr unsigned int kMbIconInformation = 0x40;

void LogError(int id, const CString& text) { NGEventLog::Log(NGEventLog::Error, id, CMessage(text)); }
void LogInfo(int id, const CString& text) { NGEventLog::Log(NGEventLog::Information, id, CMessage(text)); }

std::function<bool(bool)>& StudyCloser() {
    static std::function<bool(bool)>* const s_closer = new std::function<bool(bool)>; // lives until the process ends
    return *s_closer;
}

void LogOffAndOn(int kind, const CString& text);

// A log-off request taken up from the message loop: its sender (a warning
// dialog's button, the session's message) may be gone by the time the
// log-off, which closes windows and runs the log-on again, is done.
class CMsgLogOff : public CGMsgBase {
public:
    CMsgLogOff(int kind, CString text) : m_kind(kind), m_text(std::move(text)) {}
    void Send() override {
        const std::unique_ptr<CMsgLogOff> self(this);
        LogOffAndOn(m_kind, m_text);
    }

private:
    int m_kind;
    CString m_text;
};

// Set once the message loop was asked to end during a log-on: a request
// still queued then is left alone, since its waiter may have gone (its done
// event with it); every waiter is released by its terminate event.
std::atomic<bool> g_ending{false};

class CAuthenticationHandler : public TIObserver<CMsgAuthentication> {
public:
    void OnNotify(const CMsgAuthentication& message) override {
        if (g_ending.load()) return;
        const int kind = message.GetKind();
        if (kind == CMsgAuthentication::SaveWorkAndLogOff || kind == CMsgAuthentication::LogOff) {
            (new CMsgLogOff(kind, message.GetText()))->Post();
            return;
        }
        if (kind != CMsgAuthentication::Authenticate) return;
        // The waiting thread is told in every case: a log-on that failed
        // leaves nobody authenticated, which is what it reads then.
        try {
            CAuthority::Instance()->LogOn();
        } catch (const CGException& e) {
            std::wostringstream text;
            text << e;
            LogError(kLogLogOnFailed, L"The log-on failed: " + CString(text.str()));
        } catch (...) {
            LogError(kLogLogOnFailed, L"The log-on failed: unknown error");
        }
        if (CEvent* done = message.GetDoneEvent()) done->SetEvent();
    }
};

// Wakes the user-interface thread's loop; does nothing else.
class CMsgWake : public CGMsgBase {
public:
    void Send() override { delete this; }
};

// The authority's authentication, which waits for the user-interface thread.
class CAuthenticateThread : public CGThrob {
public:
    CAuthenticateThread() : CGThrob(L"Authenticate", L"LogOn", COINIT_MULTITHREADED) {}
    bool IsDone() const { return m_done.load(); }

protected:
    int Main() override {
        struct SDone {
            CAuthenticateThread* thread;
            ~SDone() {
                thread->m_done = true;
                (new CMsgWake)->Post();
            }
        } done{this};
        CAuthority::Instance()->Authenticate();
        return 0;
    }

private:
    std::atomic<bool> m_done{false};
};

// The user's name as the log-on took it (the PACS account, or the card's
// user id), else the identity's name.
CString LoggedOnUser() {
    const auto principal = CAuthority::Instance()->GetCurrentPrincipal();
    const IIdentity* identity = principal ? principal->GetIdentity() : nullptr;
    if (!identity) return CString();
    const CString account = identity->GetKelvUsername();
    return account.IsEmpty() ? identity->GetName() : account;
}

CWinApp* g_app = nullptr;

void LogOffAndOn(int kind, const CString& text) {
    // Requests that follow one under way (the session's own after a
    // warning's button, a card taken out meanwhile) are the same log-off.
    static bool s_underWay = false;
    if (s_underWay || g_ending.load() || !CAuthority::Instance()->IsAuthenticated()) return;
    s_underWay = true;
    struct SDone {
        ~SDone() { s_underWay = false; }
    } done;
    const bool save = kind == CMsgAuthentication::SaveWorkAndLogOff;
    if (StudyCloser() && !StudyCloser()(save)) {
        LogInfo(kLogLoggedOff, L"The log-off was given up: the viewed studies were kept");
        return;
    }
    const CString user = LoggedOnUser();
    NLogOnAudit::WriteLogOff(user, save ? L"Logged off after saving the work" : L"Logged off");
    CAuthority::Instance()->LogOff();
    LogInfo(kLogLoggedOff, L"User " + user + L" logged off from the PACS");
    if (!text.IsEmpty()) NUIWndUtils::MessageBoxI18N(text, CString(L"Logged off"), kMbIconInformation);
    if (g_app && AuthenticateAside(*g_app)) return;
    if (g_ending.load()) return;
    LogError(kLogNobodyLoggedOn, L"Nobody is logged on to the PACS: the program ends");
    CWinApp::PostQuitMessage(0);
}

} // namespace

void SetStudyCloser(std::function<bool(bool save)> closer) { StudyCloser() = std::move(closer); }

void AttachHandler() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        static CAuthenticationHandler* const s_handler = new CAuthenticationHandler; // lives until the process ends
        CMsgAuthentication::AttachObserver(s_handler);
    });
}

bool AuthenticateAside(CWinApp& app) {
    g_app = &app;
    AttachHandler();
    ref_ptr<CAuthenticateThread> thread(new CAuthenticateThread);
    if (!thread->CreateThreadEx(nullptr, false)) return false;
    bool quit = false;
    while (!thread->IsDone())
        if (!app.PumpMessage()) {
            // The loop must end: the request may never be delivered now.
            quit = true;
            break;
        }
    if (quit) {
        g_ending = true;
        thread->SetTerminateEvent();
    }
    thread->IsThreadTerminated(INFINITE_TICK);
    return !quit && CAuthority::Instance()->IsAuthenticated();
}

bool AuthenticateAtStart(CWinApp& app) {
    if (!CAuthority::IsLogOnOffSupported()) {
        NLVStartup::Authenticate();
        return true;
    }
    if (AuthenticateAside(app)) return true;
    LogError(kLogNobodyLoggedOn, L"Nobody is logged on to the PACS: the start ends");
    return false;
}

} // namespace NLVLogOn
