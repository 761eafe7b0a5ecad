// The session thread of a smart-card session on a clock of the test's: each
// sleep moves virtual time by its length at once, and marks the tick in the
// user-interface thread's message channel, so that the session messages the
// thread posts read back tick by tick, in their order.
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/lockswait.h"
#include "basecraft/messages.h"
#include "gatekeep/authmessages.h"
#include "gatekeep/spinesessiontimer.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// A tick's mark in the channel.
class CTickMark : public TMsg<CTickMark> {};

class CTestClock : public ISpineClock {
public:
    // inputs: the virtual times of the user's key presses. After limit
    // sleeps the thread is told to end.
    CTestClock(std::vector<long> inputs, int limit) : m_inputs(std::move(inputs)), m_limit(limit) {}
    bool Sleep(long milliseconds) override {
        const std::lock_guard lock(m_lock);
        if (++m_sleeps > m_limit || VestralIsTerminateEventSignaled()) return false;
        m_now += milliseconds;
        (new CTickMark)->Post();
        return true;
    }
    bool GetIdleTime(long* milliseconds) override {
        const std::lock_guard lock(m_lock);
        long last = 0;
        for (long input : m_inputs)
            if (input <= m_now) last = input;
        *milliseconds = m_now - last;
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<long> m_inputs;
    int m_limit;
    int m_sleeps = 0;
    long m_now = 0;
};

// The ticks as "|"-separated groups: h heartbeat, i idle (flag true), I<ms>
// idle warning, X idle time-out, s<ms> session warning, S session time-out;
// "-" for a tick that sent nothing.
class CRecorder : public TIObserver<CMsgSession>, public TIObserver<CTickMark> {
public:
    CRecorder() {
        CMsgSession::AttachObserver(this);
        CTickMark::AttachObserver(this);
    }
    ~CRecorder() {
        CMsgSession::DetachObserver(this);
        CTickMark::DetachObserver(this);
    }
    void OnNotify(const CTickMark&) override { m_ticks.emplace_back(); }
    void OnNotify(const CMsgSession& m) override {
        if (m_ticks.empty()) m_ticks.emplace_back();
        std::string& tick = m_ticks.back();
        switch (m.GetKind()) {
        case 3: tick += "h"; break;
        case 4: tick += m.GetFlag() ? "i" : "I" + std::to_string(m.GetValue()); break;
        case 5: tick += "X"; break;
        case 6: tick += "s" + std::to_string(m.GetValue()); break;
        case 7: tick += "S"; break;
        default: tick += "?" + std::to_string(m.GetKind());
        }
    }
    std::string Ticks() const {
        std::string out;
        for (const std::string& tick : m_ticks) out += (out.empty() ? "" : "|") + (tick.empty() ? "-" : tick);
        return out;
    }

private:
    std::vector<std::string> m_ticks;
};

class SessionTimer : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        NMessageImpl::InitMsg();
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    }
    void TearDown() override {
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        NMessageImpl::DispatchMessages();
        CRegistryTest::TearDown();
    }
};

TEST_F(SessionTimer, CountsItsTicksIntoSessionMessages) {
    const struct {
        const char* name;
        SSpineSessionTimes times; // heartbeat, session, session warning, idle, idle warning
        bool heartbeat;
        std::vector<long> inputs;
        bool loggedOn;
        bool suspended;
        const char* ticks;
    } cases[] = {
        {"first heartbeat after interval + 1 ticks",
         {2000, 6000, 0, 100000, 0},
         true,
         {},
         true,
         false,
         "i|i|hi|i|hi|iS"},
        {"a heartbeat below a second beats every tick", {500, 3000, 0, 100000, 0}, true, {}, true, false, "hi|hi|hiS"},
        {"a fall-back session has no heartbeat", {500, 3000, 0, 100000, 0}, false, {}, true, false, "i|i|iS"},
        {"no idle warning period: the time-out comes directly",
         {0, 100000, 0, 3000, 0},
         false,
         {},
         true,
         false,
         "i|i|X"},
        {"the idle warning counts down to the time-out",
         {0, 100000, 0, 4000, 2000},
         false,
         {},
         true,
         false,
         "i|I2000|I1000|X"},
        {"input inside the warning ends it at the next tick",
         {0, 5000, 0, 4000, 2000},
         false,
         {2500},
         true,
         false,
         "i|I2000|i|i|I1500S"},
        {"the session warning counts down to the time-out",
         {0, 4000, 2000, 100000, 0},
         false,
         {},
         true,
         false,
         "i|is2000|is1000|iS"},
        {"a warning longer than the session warns at once",
         {0, 3000, 10000, 100000, 0},
         false,
         {},
         true,
         false,
         "is2000|is1000|iS"},
        {"nobody logged on: nothing", {500, 2000, 2000, 2000, 2000}, true, {}, false, false, "-|-|-|-|-"},
        {"paused: nothing", {500, 2000, 2000, 2000, 2000}, true, {}, true, true, "-|-|-|-|-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loggedOn)
            ASSERT_TRUE(CAuthority::Instance()->Authenticate());
        else
            CAuthority::Instance()->LogOff();
        CRecorder recorder;
        // Told to end after 5 ticks when it does not end by itself; one
        // that ended by a time-out sleeps no more after it.
        CTestClock clock(c.inputs, c.loggedOn && !c.suspended ? 1000 : 5);
        CSpineTimerGate gate;
        if (c.suspended) gate.Suspend();
        ref_ptr<CSpineSessionTimer> thread(
            new CSpineSessionTimer(nullptr, L"Spine", L"Session", c.times, &clock, &gate));
        thread->SetUseHeartbeat(c.heartbeat);
        ASSERT_TRUE(thread->Start());
        ASSERT_TRUE(thread->IsThreadTerminated(COstrelTick(60000)));
        NMessageImpl::DispatchMessages();
        EXPECT_EQ(recorder.Ticks(), c.ticks);
    }
}

// The threads as the access controller runs them: a start after a pause
// acts again, and a thread that never times out ends when told.
TEST_F(SessionTimer, TheThreadsStartAfreshAndEndWhenTold) {
    ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    auto clock = std::make_shared<CTestClock>(std::vector<long>{}, 1000000);
    CRecorder recorder;
    CSpineThreads threads(clock);
    threads.Suspend();
    threads.StartSessionTimer(nullptr, {0, 3000, 0, 100000, 0}, false);
    for (int i = 0; i < 6000 && recorder.Ticks().find('S') == std::string::npos; ++i) {
        NMessageImpl::DispatchMessages();
        VestralSleep(COstrelTick(10));
    }
    EXPECT_EQ(recorder.Ticks(), "i|i|iS");

    threads.StartSessionTimer(nullptr, {0, 0x7FFFFFFF, 0, 0x7FFFFFFF, 0}, false);
    threads.Terminate();
    threads.Terminate();
}

} // namespace
