// Test support: how long a test waits for a thread, a timer or a peer to do
// what it must. A wait returns as soon as the awaited thing happens, so the
// deadline costs nothing when a test passes; it only ends a wait that would
// otherwise hang. It is measured in seconds, not in how long the awaited
// thing takes on an idle machine, so that a loaded 2-core machine that runs
// the suite in parallel does not fail it.
#pragma once

#include <chrono>
#include <thread>

namespace NTest {

// The deadline of any wait for something that must happen.
inline constexpr std::chrono::seconds kDeadline{30};
inline constexpr int kDeadlineMs = 30000;

// For a check that something did not wait for a time-out of the code under
// test: the time-out the test sets, which must lie well beyond the deadline.
inline constexpr std::chrono::seconds kLongTimeout{120};

// The latest a time-out of the code under test may fire and still pass: a
// few times the time-out, so that a loaded machine does not fail the test,
// yet well short of kDeadline, so that a time-out that never fires does.
constexpr std::chrono::milliseconds TimeOutBound(std::chrono::milliseconds timeout) {
    return timeout * 4 + std::chrono::seconds(3);
}

// A time-out that a test shortens on purpose: long enough that a loaded
// machine still does within it what must come first (opening a session, say),
// and an answer meant to come too late comes at a multiple of it.
inline constexpr int kShortTimeoutMs = 2000;
inline constexpr int kLateAnswerMs = 3 * kShortTimeoutMs;

// Polls the condition until it holds; false when the deadline passed first.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace NTest
