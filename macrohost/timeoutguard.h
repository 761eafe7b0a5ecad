// The time-out of a host's engine calls that may run script code. A rule
// may be called thousands of times in a row, so a call does not arm and
// disarm a time-out of its own with the time-out processor: the host's
// watch keeps at most one armed, and a call only notes when it started.
// When the armed time-out expires, the watch interrupts the host if the
// call that runs has had its time, or arms again for what is left of it.
#pragma once

#include "basecraft/ostreltick.h"
#include "basecraft/timeoutprocessor.h"

#include <mutex>

class COstrelScript;

class CScrTimeoutWatch final : public IInterruptable {
public:
    explicit CScrTimeoutWatch(COstrelScript* host) : m_host(host) {}
    CScrTimeoutWatch(const CScrTimeoutWatch&) = delete;
    CScrTimeoutWatch& operator=(const CScrTimeoutWatch&) = delete;

    // A guarded call starts and ends, on the host's thread; a call inside
    // another is timed by the outer one.
    void Begin(COstrelTick timeout);
    void End();
    // The host goes: nothing more is interrupted.
    void Detach();
    // On the time-out processor's thread.
    bool Interrupt() override;

private:
    ~CScrTimeoutWatch() override = default;
    void Arm(COstrelTick after);

    std::mutex m_lock;
    COstrelScript* m_host;
    COstrelTick m_timeout;
    COstrelTick m_start; // of the outermost call that runs
    int m_depth = 0;     // calls in progress
    bool m_armed = false;
    long m_id = -1; // of the armed time-out once the processor took it
};

// Times one engine call with the host's watch.
class CScrTimeoutGuard {
public:
    explicit CScrTimeoutGuard(COstrelScript* host);
    CScrTimeoutGuard(const CScrTimeoutGuard&) = delete;
    CScrTimeoutGuard& operator=(const CScrTimeoutGuard&) = delete;
    ~CScrTimeoutGuard();

private:
    CScrTimeoutWatch* m_watch = nullptr;
};
