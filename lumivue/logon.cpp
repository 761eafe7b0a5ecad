#include "lumivue/logon.h"

#include "authority/authority.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/throb.h"
#include "gatekeep/authmessages.h"
#include "lumivue/startupsettings.h"
#include "platform/syncobjects.h"
#include "platform/ui/winapp.h"

#include <atomic>
#include <mutex>
#include <sstream>

namespace NLVLogOn {

namespace {

using NGEventLog::CMessage;

constexpr int kLogLogOnFailed = 32461;
constexpr int kLogNobodyLoggedOn = 32462;

void LogError(int id, const CString& text) { NGEventLog::Log(NGEventLog::Error, id, CMessage(text)); }

// Set once the message loop was asked to end during a log-on: a request
// still queued then is left alone, since its waiter may have gone (its done
// event with it); every waiter is released by its terminate event.
std::atomic<bool> g_ending{false};

class CAuthenticationHandler : public TIObserver<CMsgAuthentication> {
public:
    void OnNotify(const CMsgAuthentication& message) override {
        if (message.GetKind() != CMsgAuthentication::Authenticate || g_ending.load()) return;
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

} // namespace

void AttachHandler() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        static CAuthenticationHandler* const s_handler = new CAuthenticationHandler; // lives until the process ends
        CMsgAuthentication::AttachObserver(s_handler);
    });
}

bool AuthenticateAside(CWinApp& app) {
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
