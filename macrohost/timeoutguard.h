// The time-out of a host's engine calls that may run script code. A rule
// may be called thousands of times in a row, so a call neither arms a
// time-out of its own with the time-out processor nor reads the clock: it
// counts itself. The host's watch keeps one time-out armed, a sixteenth of
// the host's time-out long, while calls come; each time it expires it
// notes whether the same call still runs, and interrupts the host once one
// call has run through the whole time-out (at most a sixteenth more).
#pragma once

#include "basecraft/ostreltick.h"
#include "basecraft/timeoutprocessor.h"

#include <atomic>
#include <cstdint>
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
    void End() { m_depth.fetch_sub(1); }
    // The host goes: nothing more is interrupted.
    void Detach();
    // On the time-out processor's thread.
    bool Interrupt() override;

private:
    ~CScrTimeoutWatch() override = default;
    // Arms the next check unless one is armed.
    void ArmIfIdle();

    std::atomic<int> m_depth{0};            // guarded calls in progress
    std::atomic<std::uint64_t> m_calls{0};  // outermost calls begun
    std::atomic<bool> m_armed{false};
    std::atomic<std::int32_t> m_timeout{0}; // milliseconds

    // The processor's side.
    std::mutex m_lock;
    COstrelScript* m_host;
    long m_id = -1; // of the armed check once the processor took it
    COstrelTick m_next; // when the armed check is due
    std::uint64_t m_seen = 0; // the call the last check found running
    int m_checks = 0;         // how many checks in a row found it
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
