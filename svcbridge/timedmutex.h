// CTimedMutex: a mutex whose lock may give up after a time, re-entrant for
// its holder when made so. Built on a plain mutex and a condition, which
// every thread checker follows (the timed locks of the C library are not
// followed by all of them).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace NSvcBridge {

class CTimedMutex {
public:
    explicit CTimedMutex(bool recursive = false) : m_recursive(recursive) {}
    CTimedMutex(const CTimedMutex&) = delete;
    CTimedMutex& operator=(const CTimedMutex&) = delete;

    void lock() {
        std::unique_lock guard(m_lock);
        m_free.wait(guard, [&] { return Available(); });
        Take();
    }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& limit) {
        std::unique_lock guard(m_lock);
        if (!m_free.wait_for(guard, limit, [&] { return Available(); })) return false;
        Take();
        return true;
    }
    // Signals under the lock: a waiter that takes the mutex may be the one
    // that destroys it.
    void unlock() {
        std::lock_guard guard(m_lock);
        if (--m_depth > 0) return;
        m_owner = std::thread::id();
        m_free.notify_one();
    }

private:
    bool Available() const { return m_depth == 0 || (m_recursive && m_owner == std::this_thread::get_id()); }
    void Take() {
        m_owner = std::this_thread::get_id();
        ++m_depth;
    }

    std::mutex m_lock;
    std::condition_variable m_free;
    std::thread::id m_owner;
    unsigned m_depth = 0;
    const bool m_recursive;
};

} // namespace NSvcBridge
