// The two threads that watch a smart-card session: the session thread
// (CSpineSessionTimer) ticks once a second for the heartbeat, the idle
// time-out and the session time-out; the token thread (CSpineTokenTimer)
// polls the card. Both only post session messages to the user-interface
// thread (the token thread also tells the session observer that the card
// went), and act only while a user is logged on and they are not paused.
// CSpineThreads starts and stops them for the smart-card access controller.
#pragma once

#include "basecraft/throb.h"
#include "gatekeep/spinetimers.h"

#include <atomic>
#include <memory>

// The time the threads count in: their sleeps and the user's idle time.
class ISpineClock {
public:
    virtual ~ISpineClock();
    // Sleeps on the calling thread; false when the thread was told to end first.
    virtual bool Sleep(long milliseconds) = 0;
    // Milliseconds since the user's last key or mouse input; false when
    // that cannot be told.
    virtual bool GetIdleTime(long* milliseconds) = 0;
};

// The system's clock: the foundation's sleeps and the window layer's last input.
class CSpineRealClock : public ISpineClock {
public:
    bool Sleep(long milliseconds) override;
    bool GetIdleTime(long* milliseconds) override;
};

// Whether the two threads act: a user is logged on and they are not paused.
class CSpineTimerGate {
public:
    bool IsOpen() const;
    void Suspend() { m_suspended = true; }
    void Resume() { m_suspended = false; }

private:
    std::atomic<bool> m_suspended{false};
};

class CSpineSessionTimer : public CGThrob {
public:
    // Times in milliseconds; controller, clock and gate outlive the thread.
    CSpineSessionTimer(CSpineAccessController* controller, const CString& settingsKey, const CString& name,
                       const SSpineSessionTimes& times, ISpineClock* clock, const CSpineTimerGate* gate);
    void SetUseHeartbeat(bool use) { m_useHeartbeat = use; }
    // Starts the thread with the settings of its key.
    bool Start();

protected:
    int Main() override;

private:
    void HeartBeat();
    // False once the idle time-out is reached.
    bool IdleTimeout();
    // False once the session time-out is reached.
    bool SessionTimeout();

    // The controller it watches for; this thread only posts messages.
    [[maybe_unused]] CSpineAccessController* m_controller;
    CString m_settingsKey;
    long m_tick = 1000;
    bool m_useHeartbeat = true;
    long m_heartbeatInterval;
    long m_heartbeatCountdown;
    long m_sessionCountdown;
    long m_sessionWarning;
    long m_idleTimeout;
    long m_idleWarningStart;
    ISpineClock* m_clock;
    const CSpineTimerGate* m_gate;
};

class CSpineTokenTimer : public CGThrob {
public:
    CSpineTokenTimer(CSpineAccessController* controller, const CString& settingsKey, const CString& name,
                     long pollingInterval, ISpineClock* clock, const CSpineTimerGate* gate);
    bool Start();

protected:
    int Main() override;

private:
    // The card still holds the session's token.
    bool PollForSmartcard();

    CSpineAccessController* m_controller;
    CString m_settingsKey;
    long m_pollingInterval;
    ISpineClock* m_clock;
    const CSpineTimerGate* m_gate;
};

// The session's threads as the smart-card access controller runs them.
class CSpineThreads : public ISpineTimers {
public:
    // clock: the system's when none is given.
    explicit CSpineThreads(std::shared_ptr<ISpineClock> clock = nullptr);
    // Ends the threads and waits for them.
    ~CSpineThreads() override;
    CSpineThreads(const CSpineThreads&) = delete;
    CSpineThreads& operator=(const CSpineThreads&) = delete;

    void StartSessionTimer(CSpineAccessController* controller, const SSpineSessionTimes& times,
                           bool useHeartbeat) override;
    void StartTokenTimer(CSpineAccessController* controller, long pollingIntervalMs) override;
    // Signals both threads and waits until they have left their loops,
    // so that neither outlives the controller it reads.
    void Terminate() override;
    void Suspend() override { m_gate.Suspend(); }
    void Resume() override { m_gate.Resume(); }

private:
    std::shared_ptr<ISpineClock> m_clock;
    CSpineTimerGate m_gate;
    ref_ptr<CSpineSessionTimer> m_session;
    ref_ptr<CSpineTokenTimer> m_token;
};
