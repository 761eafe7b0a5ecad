#include "gatekeep/spinesessiontimer.h"

#include "authority/authority.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "gatekeep/authmessages.h"
#include "gatekeep/spineaccesscontroller.h"
#include "gatekeep/spinesessionobserver.h"
#include "platform/tick.h"
#include "platform/userinput.h"
#include "platform/winthread.h"

#include <algorithm>

namespace {

enum ESessionKind : int {
    kHeartbeat = 3,
    kIdleState = 4,
    kIdleTimeout = 5,
    kSessionWarning = 6,
    kSessionTimeout = 7,
};

void PostSession(CMsgSession* message) { message->Post(); }

// Ends a thread and waits for it, unless it is the calling thread.
void EndThread(CGThrob& thread) {
    if (thread.m_nThreadID == NPlat::GetCurrentThreadId())
        thread.SetTerminateEvent();
    else
        thread.TerminateThread(0);
}

} // namespace

ISpineClock::~ISpineClock() = default;

bool CSpineRealClock::Sleep(long milliseconds) {
    return VestralSleep(COstrelTick(static_cast<std::int32_t>(milliseconds)));
}

bool CSpineRealClock::GetIdleTime(long* milliseconds) {
    *milliseconds = static_cast<long>(NPlat::GetTickCount() - NPlat::GetLastInputTick());
    return true;
}

bool CSpineTimerGate::IsOpen() const { return !m_suspended && CAuthority::Instance()->IsAuthenticated(); }

CSpineSessionTimer::CSpineSessionTimer(CSpineAccessController* controller, const CString& settingsKey,
                                       const CString& name, const SSpineSessionTimes& times, ISpineClock* clock,
                                       const CSpineTimerGate* gate)
    : CGThrob(name, settingsKey, COINIT_MULTITHREADED), m_controller(controller), m_settingsKey(settingsKey),
      m_heartbeatInterval(times.heartbeatInterval / 1000), m_heartbeatCountdown(times.heartbeatInterval / 1000),
      m_sessionCountdown(times.sessionTimeout / 1000),
      m_sessionWarning(std::min(times.sessionTimeout, times.sessionWarningPeriod) / 1000),
      m_idleTimeout(times.idleTimeout), m_idleWarningStart(std::max(times.idleTimeout - times.idleWarningPeriod, 0L)),
      m_clock(clock), m_gate(gate) {}

bool CSpineSessionTimer::Start() {
    CGKey key;
    key.OpenApp(m_settingsKey, false, false);
    return CreateThreadEx(&key, false);
}

int CSpineSessionTimer::Main() {
    while (m_clock->Sleep(m_tick)) {
        if (!m_gate->IsOpen()) continue;
        if (m_useHeartbeat) HeartBeat();
        if (!IdleTimeout() || !SessionTimeout()) break;
    }
    return 0;
}

void CSpineSessionTimer::HeartBeat() {
    if (m_heartbeatCountdown < 1) {
        PostSession(new CMsgSession(kHeartbeat));
        m_heartbeatCountdown = m_heartbeatInterval;
    }
    --m_heartbeatCountdown;
}

bool CSpineSessionTimer::IdleTimeout() {
    long idle = 0;
    if (!m_clock->GetIdleTime(&idle)) return true;
    if (idle < m_idleWarningStart) {
        PostSession(new CMsgSession(kIdleState));
    } else if (idle < m_idleTimeout) {
        PostSession(new CMsgSession(kIdleState, false, m_idleTimeout - idle));
    } else {
        PostSession(new CMsgSession(kIdleTimeout));
        return false;
    }
    return true;
}

bool CSpineSessionTimer::SessionTimeout() {
    --m_sessionCountdown;
    if (m_sessionCountdown <= 0) {
        PostSession(new CMsgSession(kSessionTimeout));
        return false;
    }
    if (m_sessionCountdown <= m_sessionWarning)
        PostSession(new CMsgSession(kSessionWarning, false, m_sessionCountdown * 1000));
    return true;
}

CSpineTokenTimer::CSpineTokenTimer(CSpineAccessController* controller, const CString& settingsKey, const CString& name,
                                   long pollingInterval, ISpineClock* clock, const CSpineTimerGate* gate)
    : CGThrob(name, settingsKey, COINIT_MULTITHREADED), m_controller(controller), m_settingsKey(settingsKey),
      m_pollingInterval(pollingInterval), m_clock(clock), m_gate(gate) {}

bool CSpineTokenTimer::Start() {
    CGKey key;
    key.OpenApp(m_settingsKey, false, false);
    return CreateThreadEx(&key, false);
}

int CSpineTokenTimer::Main() {
    while (!IsTerminateEventSignaled()) {
        if (m_gate->IsOpen() && !PollForSmartcard()) {
            if (ISpineSessionObserver* observer = m_controller ? m_controller->GetSessionObserver() : nullptr)
                observer->OnSmartcardRemoved();
            break;
        }
        if (!m_clock->Sleep(m_pollingInterval)) break;
    }
    return 0;
}

bool CSpineTokenTimer::PollForSmartcard() {
    if (!m_controller) return false;
    CString token;
    return m_controller->RetrieveToken(true, &token) == TokenRetrieved;
}

CSpineThreads::CSpineThreads(std::shared_ptr<ISpineClock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<CSpineRealClock>()) {}

CSpineThreads::~CSpineThreads() { Terminate(); }

void CSpineThreads::StartSessionTimer(CSpineAccessController* controller, const SSpineSessionTimes& times,
                                      bool useHeartbeat) {
    m_gate.Resume();
    ref_ptr<CSpineSessionTimer> thread(
        new CSpineSessionTimer(controller, L"Spine", L"Session", times, m_clock.get(), &m_gate));
    thread->SetUseHeartbeat(useHeartbeat);
    if (thread->Start()) m_session = thread;
}

void CSpineThreads::StartTokenTimer(CSpineAccessController* controller, long pollingIntervalMs) {
    ref_ptr<CSpineTokenTimer> thread(
        new CSpineTokenTimer(controller, L"Spine", L"Token", pollingIntervalMs, m_clock.get(), &m_gate));
    if (thread->Start()) m_token = thread;
}

void CSpineThreads::Terminate() {
    if (m_session) EndThread(*m_session);
    if (m_token) EndThread(*m_token);
    m_session = nullptr;
    m_token = nullptr;
}
