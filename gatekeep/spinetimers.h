// ISpineTimers: the two threads that watch a smart-card session, as the
// smart-card access controller starts, pauses and stops them: the session
// thread (heartbeat, idle and session time-outs) and the token thread,
// which polls the card through the controller. The controller decides
// which of them run and with what times; the threads are the session's.
#pragma once

class CSpineAccessController;

// What the session thread starts with, in milliseconds.
struct SSpineSessionTimes {
    long heartbeatInterval = 0;
    long sessionTimeout = 0;
    long sessionWarningPeriod = 0;
    long idleTimeout = 0;
    long idleWarningPeriod = 0;
};

class ISpineTimers {
public:
    virtual ~ISpineTimers();
    // controller: not owned; it outlives the threads it starts.
    virtual void StartSessionTimer(CSpineAccessController* controller, const SSpineSessionTimes& times,
                                   bool useHeartbeat) = 0;
    virtual void StartTokenTimer(CSpineAccessController* controller, long pollingIntervalMs) = 0;
    // Signals the threads that run to end; each leaves its loop at its
    // next check and frees itself.
    virtual void Terminate() = 0;
    // Pause and resume both threads at the top of their loops.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
};
