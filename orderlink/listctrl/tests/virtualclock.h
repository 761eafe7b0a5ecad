// A clock for the list controller's tests: time passes only when a sleep
// asks for it (recorded, returning at once) or the test advances it, which
// fires the armed delays and queues the delayed commands it holds, on the
// test's thread. Lock time-outs run out in
// virtual time too.
#pragma once

#include "basecraft/timeoutprocessor.h"
#include "orderlink/listctrl/risclock.h"
#include "platform/syncobjects.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class CVirtualClock : public IRisClock {
public:
    COstrelTick Now() const override {
        const std::lock_guard guard(m_lock);
        return m_now;
    }
    bool Sleep(COstrelTick span) override {
        const std::lock_guard guard(m_lock);
        m_sleeps.push_back(span.GetValue());
        m_now += span;
        m_changed.notify_all();
        return true;
    }
    void ScheduleCommand(CGCmd&, COstrelTick) override {}
    bool WaitUntil(COstrelTick due, const std::function<bool()>& stop) override {
        std::unique_lock lock(m_lock);
        while (m_now < due) {
            if (stop && stop()) return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        }
        return true;
    }
    bool Hold(COstrelTick delay, std::function<void()> add) override {
        const std::lock_guard guard(m_lock);
        m_held.push_back({m_now + delay, std::move(add)});
        return true;
    }
    bool Lock(CSyncObject& object, COstrelTick timeout) override {
        const COstrelTick until = Now() + timeout;
        const auto started = std::chrono::steady_clock::now();
        // Waits in real slices, so that the waiters queue as the system
        // queues them, and gives up once virtual time has run out, but not
        // before half a real second: other threads' sleeps move virtual time
        // on quickly, and a busy machine must not starve a waiter by that.
        for (;;) {
            if (object.Lock(10)) return true;
            if (!timeout.IsInfinite() && Now() >= until &&
                std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(500))
                return false;
        }
    }
    bool After(COstrelTick delay, ref_ptr<IInterruptable> target) override {
        const std::lock_guard guard(m_lock);
        m_timers.push_back({m_now + delay, std::move(target)});
        return true;
    }

    // Moves time on, firing due delays in order.
    void Advance(int milliseconds) {
        std::vector<ref_ptr<IInterruptable>> due;
        std::vector<std::function<void()>> adds;
        {
            const std::lock_guard guard(m_lock);
            m_now += COstrelTick(milliseconds);
            for (auto it = m_timers.begin(); it != m_timers.end();) {
                if (it->at <= m_now) {
                    due.push_back(it->target);
                    it = m_timers.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = m_held.begin(); it != m_held.end();) {
                if (it->at <= m_now) {
                    adds.push_back(std::move(it->add));
                    it = m_held.erase(it);
                } else {
                    ++it;
                }
            }
            m_changed.notify_all();
        }
        for (auto& t : due) t->Interrupt();
        for (auto& a : adds) a();
    }
    // Drops what it holds (delayed commands hold the clock in turn).
    void Clear() {
        std::vector<CHeld> held;
        std::vector<CTimer> timers;
        {
            const std::lock_guard guard(m_lock);
            held.swap(m_held);
            timers.swap(m_timers);
        }
    }
    std::vector<int> Sleeps() const {
        const std::lock_guard guard(m_lock);
        return m_sleeps;
    }
    void ClearSleeps() {
        const std::lock_guard guard(m_lock);
        m_sleeps.clear();
    }
    int ArmedDelays() const {
        const std::lock_guard guard(m_lock);
        return static_cast<int>(m_timers.size());
    }

private:
    struct CTimer {
        COstrelTick at;
        ref_ptr<IInterruptable> target;
    };
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    COstrelTick m_now{std::int32_t{100000}};
    std::vector<int> m_sleeps;
    std::vector<CTimer> m_timers;
    struct CHeld {
        COstrelTick at;
        std::function<void()> add;
    };
    std::vector<CHeld> m_held;
};
