// The maintenance thread with a clock of the test's own: check times taken
// from the settings, the waits between steps (the nearer check time, never
// more than a day, none for a check time missed by more than a day), the
// wake-up and maintenance turned off.
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "registryroot.h"
#include "svcbridge/throbmaintenance.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

COleDateTime At(int day, int hour, int minute, int second = 0) {
    return COleDateTime(2026, 3, day, hour, minute, second);
}

// Time passes only when the thread waits: the first `passing` waits end by
// time-out at once with the clock moved on by their length; later ones wait
// for real, for a wake-up or the end of the thread.
class CTestClock : public IMaintenanceClock {
public:
    CTestClock(COleDateTime now, std::size_t passing) : m_now(now), m_passing(passing) {}

    COleDateTime Now() override {
        std::lock_guard hold(m_lock);
        return m_now;
    }
    DWORD Wait(HANDLE event, DWORD milliseconds) override {
        {
            std::lock_guard hold(m_lock);
            m_waits.push_back(milliseconds);
            m_changed.notify_all();
            if (m_waits.size() <= m_passing) {
                m_now.m_dt += milliseconds / 86400000.0;
                return WAIT_TIMEOUT;
            }
        }
        return VestralWaitForSingleObject(event, INFINITE_TICK, false);
    }
    void Pause(DWORD) override {}

    void Jump(double hours) {
        std::lock_guard hold(m_lock);
        m_now.m_dt += hours / 24.0;
    }
    // The waits once there are that many.
    std::vector<DWORD> Waits(std::size_t count) {
        std::unique_lock hold(m_lock);
        m_changed.wait_for(hold, NTest::kDeadline, [&] { return m_waits.size() >= count; });
        return m_waits;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    COleDateTime m_now;
    std::size_t m_passing;
    std::vector<DWORD> m_waits;
};

class CTestMaintenance : public CSThrobMaintenance {
public:
    CTestMaintenance(CTestClock* clock, std::vector<double> jumps)
        : CSThrobMaintenance(L"Maintenance", L"MNT", clock), m_clock(clock), m_jumps(std::move(jumps)) {}

    std::atomic<int> m_steps{0};
    std::atomic<bool> m_asked{false};

protected:
    bool InitMaintenance(const CGKey*) override { return m_asked = true; }
    // A step may take long: the clock jumps by the step's hours.
    void DoMaintenance() override {
        const auto step = static_cast<std::size_t>(m_steps++);
        if (step < m_jumps.size()) m_clock->Jump(m_jumps[step]);
        if (step == 0) throw 1;
    }

private:
    CTestClock* m_clock;
    std::vector<double> m_jumps;
};

class Maintenance : public CServiceRegistryTest {
protected:
    // The settings below the key that the thread is started with.
    CGKey Settings(const RG<CString>* checkTimes, DWORD delay = 16) {
        CGKey parent;
        EXPECT_TRUE(parent.OpenVestral(L"MaintenanceTest", true));
        CGKey own;
        EXPECT_TRUE(own.Open(parent, L"Maintenance", true));
        if (checkTimes) {
            EXPECT_TRUE(own.SetTagRGCString(L"CheckTimes", *checkTimes));
        }
        if (delay != 16) {
            EXPECT_TRUE(own.SetTagDWORD(L"CheckAfterTimeSpan", delay));
        }
        return parent;
    }
};

TEST_F(Maintenance, CheckTimesFromTheSettings) {
    struct SCase {
        COleDateTime now;
        RG<CString> entries;
        std::vector<COleDateTime> checkTimes;
        std::vector<std::string> illegal, unreadable;
    } cases[] = {
        {At(10, 1, 0), {L"02:30"}, {At(10, 2, 30)}, {}, {}},
        {At(10, 3, 0), {L"02:30"}, {At(11, 2, 30)}, {}, {}},
        {At(31, 23, 59), {L"00:00", L"23:59"}, {COleDateTime(At(31, 0, 0).m_dt + 1.0), At(31, 23, 59)}, {}, {}},
        {At(10, 1, 0),
         {L"25:00", L"abc", L"7:5", L"12:60", L"-1:00", L"8"},
         {At(10, 7, 5)},
         {"25:00: ignoring illegal time", "12:60: ignoring illegal time", "-1:00: ignoring illegal time"},
         {"Could not read CheckTime(1) = abc", "Could not read CheckTime(5) = 8"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.entries[0].ToUtf8());
        const auto before98 = m_log.Logged(10998).size(), before99 = m_log.Logged(10999).size();
        CTestClock clock(c.now, 0);
        ref_ptr<CTestMaintenance> thread(new CTestMaintenance(&clock, {}));
        CGKey key = Settings(&c.entries);
        ASSERT_TRUE(thread->CreateThreadEx(&key, true));
        std::vector<double> got, expected;
        for (const COleDateTime& t : thread->GetCheckTimes()) got.push_back(t.m_dt);
        for (const COleDateTime& t : c.checkTimes) expected.push_back(t.m_dt);
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(thread->m_asked);
        const auto illegal = m_log.Logged(10998), unreadable = m_log.Logged(10999);
        EXPECT_EQ(std::vector<std::string>(illegal.begin() + static_cast<long>(before98), illegal.end()), c.illegal);
        EXPECT_EQ(std::vector<std::string>(unreadable.begin() + static_cast<long>(before99), unreadable.end()),
                  c.unreadable);
        thread->TerminateThread(0);
    }
    EXPECT_FALSE(m_log.Logged(10997).empty());
    EXPECT_EQ(m_log.Logged(10997).front().rfind("Set check time( 0) to: ", 0), 0u);
}

TEST_F(Maintenance, WithoutCheckTimesTheThreadDoesNotStart) {
    CTestClock clock(At(10, 1, 0), 0);
    ref_ptr<CTestMaintenance> thread(new CTestMaintenance(&clock, {}));
    CGKey key = Settings(nullptr);
    EXPECT_FALSE(thread->CreateThreadEx(&key, false));
}

TEST_F(Maintenance, NoDelayMeansNothingToMaintain) {
    CTestClock clock(At(10, 1, 0), 0);
    ref_ptr<CTestMaintenance> thread(new CTestMaintenance(&clock, {}));
    RG<CString> times{L"02:30"};
    CGKey key = Settings(&times, 0);
    ASSERT_TRUE(thread->CreateThreadEx(&key, false));
    ASSERT_TRUE(thread->IsThreadTerminated(COstrelTick(NTest::kDeadlineMs)));
    EXPECT_FALSE(thread->m_asked);
    EXPECT_EQ(thread->m_steps, 0);
    EXPECT_EQ(m_log.Logged(11002), std::vector<std::string>{"No useful maintenance criteria"});
}

// The waits of a run: the initial delay, then after each step the span to
// the nearer check time, at most a day, and none when a step or a sleeping
// machine left a check time behind by more than a day.
TEST_F(Maintenance, WaitsBetweenSteps) {
    struct SCase {
        const char* what;
        RG<CString> times;
        std::vector<double> jumps;
        std::vector<DWORD> waits;
    } cases[] = {
        {"the nearer check time, then a 30-hour jump", {L"02:30", L"23:00"}, {0, 30, 0}, {16000, 5384000, 0, 52200000}},
        {"no check time: once a day", {L"x"}, {0, 0}, {16000, 86400000, 86400000}},
        {"a step of three days catches up a day per step", {L"02:30"}, {72, 0, 0}, {16000, 0, 0, 5384000}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestClock clock(At(10, 1, 0), c.waits.size() - 1);
        ref_ptr<CTestMaintenance> thread(new CTestMaintenance(&clock, c.jumps));
        CGKey key = Settings(&c.times);
        ASSERT_TRUE(thread->CreateThreadEx(&key, false));
        EXPECT_EQ(clock.Waits(c.waits.size()), c.waits);
        thread->TerminateThread(COstrelTick(NTest::kDeadlineMs));
        EXPECT_TRUE(thread->IsThreadTerminated(COstrelTick(NTest::kDeadlineMs)));
        EXPECT_EQ(thread->m_steps, static_cast<int>(c.waits.size()) - 1);
    }
    // The step that threw was reported and the thread went on.
    EXPECT_FALSE(m_log.Logged(11004).empty());
}

TEST_F(Maintenance, AWakeupRunsAStepAtOnce) {
    CTestClock clock(At(10, 1, 0), 0);
    ref_ptr<CTestMaintenance> thread(new CTestMaintenance(&clock, {}));
    RG<CString> times{L"02:30"};
    CGKey key = Settings(&times, 3600);
    ASSERT_TRUE(thread->CreateThreadEx(&key, false));
    ASSERT_EQ(clock.Waits(1), std::vector<DWORD>{3600000});
    thread->Wakeup();
    EXPECT_EQ(clock.Waits(2).size(), 2u);
    EXPECT_EQ(thread->m_steps, 1);
    thread->TerminateThread(COstrelTick(NTest::kDeadlineMs));
    EXPECT_TRUE(thread->IsThreadTerminated(COstrelTick(NTest::kDeadlineMs)));
    EXPECT_EQ(thread->m_steps, 1);
}

} // namespace
