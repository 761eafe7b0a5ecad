/*
 * Drives command processors with small scripted commands and checks the order they run in, their
 * states and events, the log lines and what observers hear. The test thread and the worker thread
 * hold each other at known points through manual-reset events, so that a test can queue, cancel or
 * inspect while a command is provably running. Asynchronous notifications pass through the message
 * channel and arrive when the test thread dispatches it; synchronous ones come directly on the
 * thread that causes them. Command state and queue are also tested on their own, without a
 * processor.
 */
#include "basecraft/cmdprocessor/cmdprocessor.h"
#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/exceptions.h"
#include "basecraft/lockswait.h"
#include "basecraft/messages.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using NTest::CLogCapture;
using NTest::CTempDir;

// Long enough never to run out on a working machine; a hang fails the test instead of blocking it.
constexpr DWORD kPatience = 60000;

// A time-out or a failed wait both give false, so a caller that goes on to depend on the event
// wraps this in ASSERT_TRUE.
bool Wait(HANDLE handle) { return NPlat::WaitForSingleObject(handle, kPatience) == WAIT_OBJECT_0; }

// The order in which commands ran, and on which threads.
struct CRunLog {
    // Commands write from the worker thread while the test thread reads, so both members are
    // touched under this lock. It is not recursive: whoever holds it must not call Add or Order.
    std::mutex lock;
    std::string order;
    std::vector<DWORD> threads;
    void Add(char name) {
        std::lock_guard guard(lock);
        order += name;
        threads.push_back(NPlat::GetCurrentThreadId());
    }
    std::string Order() {
        std::lock_guard guard(lock);
        return order;
    }
};

// A command whose work is a function.
class CTestCmd : public CGCmd {
public:
    using CBody = std::function<bool(CTestCmd&)>;
    // The body runs on the worker thread and often captures the test's locals by reference, so
    // those must stay alive until the command has ended. The total is what progress is measured
    // against; the estimate starts as INFINITE_TICK, meaning none is given.
    CTestCmd(char name, CRunLog* log, CBody body = {}, int total = 100)
        : CGCmd(std::make_unique<CGCmdState>(total, INFINITE_TICK, CString(name), 0)), m_name(name), m_log(log),
          m_body(std::move(body)) {}
    ~CTestCmd() override { ++s_destroyed; }

    // Counts how often the processor reports the command as removed: 1 after a run, even one that
    // threw, and 0 for a command cancelled while still queued.
    void OnRemove() override { ++removed; }
    std::atomic<int> removed{0};
    // Shared by all tests in the process and never reset, so a test has to compare it with a value
    // taken at its own start.
    static inline std::atomic<int> s_destroyed{0};

protected:
    // The name is logged before the body runs, so a command that throws or is cancelled midway
    // still shows in the order. Without a log nothing is recorded, and without a body the command
    // succeeds at once.
    bool DoExecute() override {
        if (m_log) m_log->Add(m_name);
        return m_body ? m_body(*this) : true;
    }

private:
    char m_name;
    CRunLog* m_log;
    CBody m_body;
};

// The returned reference keeps the command alive after the processor has let go of it, which is
// what allows tests to read its state, events and counters afterwards.
ref_ptr<CTestCmd> MakeCmd(char name, CRunLog* log, CTestCmd::CBody body = {}, int total = 100) {
    return ref_ptr<CTestCmd>(new CTestCmd(name, log, std::move(body), total));
}

// A processor whose protected parts the tests reach.
class CTestProcessor : public CGCmdProcessor {
public:
    // The flag comes first here but last in the base constructor. By default updates are
    // asynchronous and no thread strategy is set.
    explicit CTestProcessor(bool synchronous = false, std::unique_ptr<IGThreadStrategy> strategy = nullptr)
        : CGCmdProcessor(L"TestProcessor", L"TP", COINIT_MULTITHREADED, std::move(strategy), synchronous) {}
    using CGCmdProcessor::TerminateThrob;
};

// What the observers of a processor heard.
struct CHeard {
    // Plain values copied during the notification, so that later changes to the command's state
    // cannot alter what was recorded.
    long id;
    ECmdState state;
    double completed;
    bool success;
    DWORD thread;
};

// Records each notification and signals when a command starts or ends. It holds a reference to the
// processor and detaches in its destructor, so it must be declared after the processor in a test,
// to be destroyed before it.
class CUpdateRecorder : public TIObserver<CGMsgCmdUpdate> {
public:
    // Attaching happens in the constructor body, when the lock, the list and the events are
    // already built, because a notification may come from another thread straight away.
    explicit CUpdateRecorder(CGCmdProcessor& processor) : m_processor(processor) { processor.AttachObserver(this); }
    ~CUpdateRecorder() { m_processor.DetachObserver(this); }
    void OnNotify(const CGMsgCmdUpdate& update) override {
        const CGCmdState& s = *update.GetState();
        {
            // The entry is stored before the events are set, so a thread woken by one of them
            // finds it in the list. The inner block releases the lock first, so that the woken
            // thread does not run into it.
            std::lock_guard guard(lock);
            heard.push_back(
                {update.GetId(), s.GetState(), s.GetCompleted(), s.GetSuccess(), NPlat::GetCurrentThreadId()});
        }
        if (s.GetState() == CMD_STARTED) started.SetEvent();
        if (s.GetState() == CMD_FINISHED || s.GetState() == CMD_CANCELED) ended.SetEvent();
    }
    std::vector<CHeard> Heard() {
        // Returns a copy made under the lock; in synchronous mode the worker thread may be adding
        // entries at the same time.
        std::lock_guard guard(lock);
        return heard;
    }
    std::vector<ECmdState> States() {
        std::vector<ECmdState> states;
        // Goes through Heard() and takes no lock itself, since locking the same mutex twice on one
        // thread would be an error.
        for (const CHeard& h : Heard()) states.push_back(h.state);
        return states;
    }

    // Manual-reset: once signalled they stay so, and several waits can see the same start or end.
    // With more than one command they tell only that some command got there.
    CEvent started{false, true};
    CEvent ended{false, true};

private:
    CGCmdProcessor& m_processor;
    std::mutex lock;
    std::vector<CHeard> heard;
};

// The test thread plays the user-interface thread: it owns the message
// channel and runs what arrives there.
class CmdProcessor : public ::testing::Test {
protected:
    // The channel is opened before the test body and closed after it. The body's locals are
    // destroyed before TearDown, so processors and recorders are gone by the time the channel
    // closes.
    void SetUp() override { NMessageImpl::InitMsg(); }
    void TearDown() override { NMessageImpl::ExitMsg(); }

    // Runs the channel's messages until the event is signalled.
    static bool DispatchUntil(HANDLE event) {
        // Dispatching comes before the check because a handler may itself set the event, as the
        // recorder does. The second wait wakes for the event or for new messages, and the loop
        // then starts over. The event must be manual-reset: an auto-reset one would be consumed by
        // that second wait and missed by the check. The time-out applies to each wait, so arriving
        // messages renew it.
        for (;;) {
            NMessageImpl::DispatchMessages();
            if (NPlat::WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return true;
            const HANDLE handles[2] = {event, NMessageImpl::GetMessageEvent()};
            if (NPlat::WaitForMultipleObjects(2, handles, kPatience) == WAIT_TIMEOUT) return false;
        }
    }
};

TEST_F(CmdProcessor, CommandsRunByDueTimeAndInTheOrderAddedOnOneWorkerThread) {
    CRunLog log;
    CTestProcessor processor;
    EXPECT_FALSE(processor.IsProcessing());
    // The first command signals gateEntered and then blocks on gateOpen. While it occupies the
    // only worker thread, the others can be queued without any of them starting.
    CEvent gateOpen(false, true), gateEntered(false, true);
    auto gate = MakeCmd('G', &log, [&](CTestCmd&) {
        gateEntered.SetEvent();
        return Wait(gateOpen.m_hObject);
    });
    EXPECT_EQ(processor.AddCommand(gate.get()), gate->GetId());
    ASSERT_TRUE(Wait(gateEntered.m_hObject));
    EXPECT_TRUE(processor.IsProcessing()) << "the running command counts, with none queued";

    // Queued while the gate holds the thread, all due times from one tick.
    const COstrelTick now = COstrelTick::GetCurrent();
    // A and C are due at the same tick and B 500 ticks later. Due time decides first and order of
    // adding second, so A, B, C added in that order run as A, C, B, giving "GACB" with the gate in
    // front.
    auto a = MakeCmd('A', &log), b = MakeCmd('B', &log), c = MakeCmd('C', &log);
    a->SetExecutionTime(now);
    b->SetExecutionTime(now + 500);
    c->SetExecutionTime(now);
    for (auto* cmd : {a.get(), b.get(), c.get()}) EXPECT_EQ(processor.AddCommand(cmd), cmd->GetId());
    // Identifiers grow in the order the commands are created, not in the order they run.
    EXPECT_LT(gate->GetId(), a->GetId());
    EXPECT_LT(a->GetId(), b->GetId());

    std::unique_ptr<CGCmdState> copy = processor.GetState(b->GetId());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetState(), CMD_QUEUED);
    EXPECT_EQ(copy->GetName(), L"B");
    // An identifier the processor does not hold yields a null pointer.
    EXPECT_FALSE(processor.GetState(-5));

    gateOpen.SetEvent();
    // B is due last, so its end implies that the others have ended too.
    ASSERT_TRUE(Wait(b->GetFinishedEvent()));
    while (processor.IsProcessing()) VestralSleep(1); // until B has left the processor too
    EXPECT_EQ(log.Order(), "GACB");
    // Taken only after Order() has returned, because that call locks the same mutex.
    std::lock_guard guard(log.lock);
    for (DWORD t : log.threads) EXPECT_EQ(t, log.threads[0]);
    EXPECT_NE(log.threads[0], NPlat::GetCurrentThreadId());
    EXPECT_EQ(b->GetState()->GetState(), CMD_FINISHED);
    EXPECT_TRUE(b->GetState()->GetSuccess());
    EXPECT_EQ(b->removed.load(), 1);
}

TEST_F(CmdProcessor, CancellingAQueuedARunningAndAnUnknownCommand) {
    CRunLog log;
    CTestProcessor processor;
    CEvent running(false, true);
    std::atomic<int> polls{0};
    auto longOne = MakeCmd('L', &log, [&](CTestCmd& self) {
        running.SetEvent();
        while (!self.IsCanceled()) {
            ++polls;
            VestralSleep(1);
        }
        // The body reports success, yet the state checked below is CMD_CANCELED: a cancel that was
        // noticed outweighs the body's result.
        return true;
    });
    auto queued = MakeCmd('Q', &log);
    auto other = MakeCmd('O', &log);
    processor.AddCommand(longOne.get());
    processor.AddCommand(queued.get());
    processor.AddCommand(other.get());
    // L must be running before anything is cancelled. If it were still queued, cancelling it would
    // simply drop it, and its canceled event would never come.
    ASSERT_TRUE(Wait(running.m_hObject));

    EXPECT_TRUE(processor.CancelCommand(queued->GetId()));
    EXPECT_FALSE(processor.CancelCommand(queued->GetId())) << "already gone";
    EXPECT_FALSE(processor.CancelCommand(999999));
    EXPECT_TRUE(processor.CancelCommand(longOne->GetId()));
    ASSERT_TRUE(Wait(longOne->GetCanceledEvent()));
    // A cancelled command signals both events, so code waiting for the finish alone is released as
    // well.
    EXPECT_TRUE(Wait(longOne->GetFinishedEvent()));
    EXPECT_EQ(longOne->GetState()->GetState(), CMD_CANCELED);
    ASSERT_TRUE(Wait(other->GetFinishedEvent()));
    EXPECT_EQ(log.Order(), "LO") << "the queued command left without running";
    EXPECT_EQ(queued->GetState()->GetState(), CMD_QUEUED) << "and without a state change";
    EXPECT_EQ(queued->removed.load(), 0);

    // Cancelling all: the queued ones go, the running one is asked to stop.
    running.ResetEvent();
    // IsCanceled() turns false again once the events are reset.
    longOne->ResetEvents();
    EXPECT_FALSE(longOne->IsCanceled());
    auto again = MakeCmd('M', &log, [&](CTestCmd& self) {
        running.SetEvent();
        while (!self.IsCanceled()) VestralSleep(1);
        return true;
    });
    auto never = MakeCmd('N', &log);
    processor.AddCommand(again.get());
    processor.AddCommand(never.get());
    // The event still held L's signal until it was reset above. Without that, this wait would
    // return at once and CancelAll() could drop M from the queue before it started.
    ASSERT_TRUE(Wait(running.m_hObject));
    EXPECT_TRUE(processor.CancelAll());
    ASSERT_TRUE(Wait(again->GetCanceledEvent()));
    while (processor.IsProcessing()) VestralSleep(1);
    EXPECT_EQ(log.Order(), "LOM");
}

// The user's Cancel may come just as the command ends: the end stays.
TEST(CmdState, ACancelArrivingAfterTheEndKeepsTheEnd) {
    const struct {
        std::function<void(CTestCmd&)> end;
        ECmdState state;
    } cases[] = {
        {[](CTestCmd& c) { c.SignalFinish(true); }, CMD_FINISHED},
        {[](CTestCmd& c) { c.SignalFinish(false); }, CMD_FINISHED},
        {[](CTestCmd& c) { c.SignalCanceled(); }, CMD_CANCELED},
    };
    for (const auto& c : cases) {
        auto cmd = MakeCmd('E', nullptr);
        c.end(*cmd);
        // The late cancel leaves the final state alone but is still noted, so IsCanceled() is true
        // in all three cases, even for a command that finished.
        cmd->CancelExecution();
        EXPECT_EQ(cmd->GetState()->GetState(), c.state);
        EXPECT_TRUE(cmd->IsCanceled());
    }
}

// A wait dialog cancels again on every update it hears after the user's
// Cancel; the command is asked once, and its end still arrives.
TEST_F(CmdProcessor, AnObserverCancellingOnEveryUpdateHearsTheEnd) {
    CTestProcessor processor;
    processor.EnableUpdates(true);
    CUpdateRecorder recorder(processor);
    // The flag needs no lock: this processor is asynchronous, so OnNotify runs inside
    // DispatchUntil on the test thread, which also sets the flag.
    struct CCanceller : TIObserver<CGMsgCmdUpdate> {
        CGCmdProcessor* processor = nullptr;
        bool on = false;
        void OnNotify(const CGMsgCmdUpdate&) override {
            if (on) processor->CancelAll();
        }
    } canceller;
    canceller.processor = &processor;
    processor.AttachObserver(&canceller);
    auto cmd = MakeCmd('C', nullptr, [](CTestCmd& self) {
        while (!self.IsCanceled()) VestralSleep(1);
        // Winding down takes a while, long enough for many answers.
        VestralSleep(100);
        return false;
    });
    processor.AddCommand(cmd.get());
    ASSERT_TRUE(DispatchUntil(recorder.started.m_hObject));
    canceller.on = true;
    processor.CancelAll();
    ASSERT_TRUE(DispatchUntil(recorder.ended.m_hObject));
    // The canceller is declared after the processor and does not detach itself, so it has to be
    // removed before it goes out of scope.
    processor.DetachObserver(&canceller);
    const std::vector<ECmdState> states = recorder.States();
    // Each answer to an update calls CancelAll() again. If every call announced CMD_CANCELING
    // anew, observer and processor would feed each other and the count would exceed one.
    EXPECT_EQ(std::count(states.begin(), states.end(), CMD_CANCELING), 1);
    EXPECT_EQ(states.back(), CMD_CANCELED);
}

TEST_F(CmdProcessor, AFailingCommandIsLoggedAndTheNextOneStillRuns) {
    CTempDir dir;
    CLogCapture capture(dir / "log.txt");
    CRunLog log;
    CTestProcessor processor;
    auto thrower = MakeCmd('T', &log, [](CTestCmd&) -> bool { throw CGArgumentException(L"no such series"); });
    auto next = MakeCmd('N', &log);
    processor.AddCommand(thrower.get());
    processor.AddCommand(next.get());
    // Both commands share one worker thread, so the end of the second shows that the exception did
    // not take the thread down.
    ASSERT_TRUE(Wait(next->GetFinishedEvent()));
    while (processor.IsProcessing()) VestralSleep(1);
    EXPECT_EQ(log.Order(), "TN");
    const std::string id = std::to_string(thrower->GetId());
    // Two separate lines are expected, each exactly once: one for the caught exception and one
    // naming the command by its identifier.
    EXPECT_EQ(capture.Count({"<E>", ":10543]", "Caught CGException"}), 1) << capture.Text();
    EXPECT_EQ(capture.Count({"<E>", ":10679] " + id + ": failed to execute command"}), 1) << capture.Text();
    EXPECT_NE(capture.Text().find("no such series"), std::string::npos);
    EXPECT_EQ(thrower->removed.load(), 1) << "it still leaves the processor";
}

TEST(CmdState, ProgressAndItsEstimate) {
    // The estimate extrapolates from the time since the start; a clock tick
    // between reading the start and the estimate is retried.
    for (;;) {
        CGCmdState state(100, INFINITE_TICK, L"Load", 7);
        const COstrelTick before = COstrelTick::GetCurrent();
        // With 25 of 100 done in 1000 ticks, the remaining 75 take 1000 * 75 / 25 = 3000. One tick
        // more of elapsed time would give 3003, hence the retry with a fresh state.
        state.SetStarted(before - 1000);
        state.SetProgress(25, INFINITE_TICK);
        if (COstrelTick::GetCurrent() != before) continue;
        EXPECT_EQ(state.GetEstimate(), COstrelTick(3000));
        EXPECT_EQ(state.GetState(), CMD_PROGRESSING);
        EXPECT_EQ(state.GetCompleted(), 25);

        // Finished work leaves nothing to wait for.
        state.SetProgress(150, INFINITE_TICK);
        // Plain extrapolation of 150 out of 100 would give 1000 * (100 - 150) / 150, about -333;
        // the expected result is zero instead.
        EXPECT_EQ(state.GetEstimate(), COstrelTick(0));
        break;
    }
    struct Case {
        double completed;
        COstrelTick estimate;
        COstrelTick expected;
    } cases[] = {
        {0, INFINITE_TICK, COstrelTick(777)}, // nothing done yet: the estimate stays
        {10, COstrelTick(4500), COstrelTick(4500)}, // a given estimate is kept as it is
        {10, INFINITE_TICK, INFINITE_TICK}, // never started: the longest elapsed time, beyond any tick
        {-10, INFINITE_TICK, INFINITE_TICK}, // a negative result
    };
    for (const Case& c : cases) {
        // 777 is the estimate given at construction. It survives only in the first case, where no
        // progress leaves nothing to extrapolate from.
        CGCmdState state(100, COstrelTick(777), L"x", 0);
        state.SetProgress(c.completed, c.estimate);
        EXPECT_EQ(state.GetEstimate(), c.expected) << c.completed;
    }

    CGCmdState original(5, COstrelTick(1), L"Name", 3);
    original.SetItem(L"item");
    original.SetError(L"error");
    original.SetFinished(true);
    const std::unique_ptr<CGCmdState> clone = original.Clone();
    EXPECT_EQ(clone->GetState(), CMD_FINISHED);
    EXPECT_TRUE(clone->GetSuccess());
    EXPECT_EQ(clone->GetItem(), L"item");
    EXPECT_EQ(clone->GetError(), L"error");
    EXPECT_EQ(clone->GetAnimation(), 3u);
    // The original was never started, and the clone carries that over as INFINITE_TICK.
    EXPECT_EQ(clone->GetStarted(), INFINITE_TICK);
}

// A burst of progress while an update is on its way collapses into that
// one update, refreshed to the latest progress.
TEST_F(CmdProcessor, ProgressIsThinnedAndTheDeliveredUpdateCarriesTheLatest) {
    CTestProcessor processor;
    processor.EnableUpdates(true);
    CUpdateRecorder recorder(processor);
    CEvent burstDone(false, true), release(false, true);
    constexpr int kUpdates = 10000;
    auto cmd = MakeCmd(
        'P', nullptr,
        [&](CTestCmd& self) {
            // The burst waits until the start has been delivered, so it cannot merge with that
            // first update.
            if (!Wait(recorder.started.m_hObject)) return false;
            for (int i = 1; i <= kUpdates; ++i) self.SignalUpdate(i, INFINITE_TICK);
            burstDone.SetEvent();
            return Wait(release.m_hObject);
        },
        kUpdates);
    processor.AddCommand(cmd.get());
    ASSERT_TRUE(DispatchUntil(recorder.started.m_hObject));
    // The test thread blocks here without dispatching, so all 10000 updates pile up behind one
    // undelivered message. The single dispatch that follows must bring just one notification,
    // already showing 10000.
    ASSERT_TRUE(Wait(burstDone.m_hObject));
    NMessageImpl::DispatchMessages();
    std::vector<CHeard> heard = recorder.Heard();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].state, CMD_PROGRESSING);
    EXPECT_EQ(heard[1].completed, kUpdates);

    release.SetEvent();
    ASSERT_TRUE(DispatchUntil(recorder.ended.m_hObject));
    heard = recorder.Heard();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].state, CMD_FINISHED);
    EXPECT_EQ(heard[2].completed, kUpdates);
    EXPECT_TRUE(heard[2].success);
    for (const CHeard& h : heard) {
        EXPECT_EQ(h.id, cmd->GetId());
        EXPECT_EQ(h.thread, NPlat::GetCurrentThreadId()) << "observers hear on the user-interface thread";
    }
}

// The same while the user interface keeps up: fewer notifications than
// updates, never going back, and the end always arrives.
TEST_F(CmdProcessor, ProgressRacingTheUserInterface) {
    CTestProcessor processor;
    processor.EnableUpdates(true);
    CUpdateRecorder recorder(processor);
    constexpr int kUpdates = 10000;
    auto cmd = MakeCmd(
        'P', nullptr,
        [&](CTestCmd& self) {
            for (int i = 1; i <= kUpdates; ++i) self.SignalUpdate(i, INFINITE_TICK);
            return true;
        },
        kUpdates);
    processor.AddCommand(cmd.get());
    ASSERT_TRUE(DispatchUntil(recorder.ended.m_hObject));
    const std::vector<CHeard> heard = recorder.Heard();
    ASSERT_GE(heard.size(), 2u);
    // The upper bound is one notification for each update plus the start and the end.
    EXPECT_LE(heard.size(), static_cast<std::size_t>(kUpdates) + 2);
    EXPECT_EQ(heard.front().state, CMD_STARTED);
    EXPECT_EQ(heard.back().state, CMD_FINISHED);
    EXPECT_EQ(heard.back().completed, kUpdates);
    double last = 0;
    // The first and last entries are checked above, so the loop covers what lies between them.
    // Writing i + 1 < size avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < heard.size(); ++i) {
        EXPECT_EQ(heard[i].state, CMD_PROGRESSING);
        EXPECT_GE(heard[i].completed, last);
        last = heard[i].completed;
    }

    // Updates off: nothing more is heard.
    processor.EnableUpdates(false);
    auto quiet = MakeCmd('Q', nullptr);
    processor.AddCommand(quiet.get());
    ASSERT_TRUE(Wait(quiet->GetFinishedEvent()));
    while (processor.IsProcessing()) VestralSleep(1);
    // Dispatches whatever might still be waiting; otherwise a wrongly sent update would go
    // unnoticed by the size check.
    NMessageImpl::DispatchMessages();
    EXPECT_EQ(recorder.Heard().size(), heard.size());
}

TEST_F(CmdProcessor, SynchronousUpdatesArriveOnTheCommandThreadOneByOne) {
    CTestProcessor processor(true);
    processor.EnableUpdates(true);
    CUpdateRecorder recorder(processor);
    CEvent running(false, true);
    auto progress = MakeCmd('S', nullptr, [&](CTestCmd& self) {
        // Reports 10, 20 and 30. Nothing is thinned in synchronous mode, so each call has its own
        // entry, and index 3, after the start, holds 30.
        for (int i = 1; i <= 3; ++i) self.SignalUpdate(i * 10, INFINITE_TICK);
        return false;
    });
    auto cancelled = MakeCmd('C', nullptr, [&](CTestCmd& self) {
        running.SetEvent();
        while (!self.IsCanceled()) VestralSleep(1);
        return true;
    });
    processor.AddCommand(progress.get());
    processor.AddCommand(cancelled.get());
    // The second command has started by now, so its CMD_STARTED precedes the CMD_CANCELING that
    // the test thread is about to cause.
    ASSERT_TRUE(Wait(running.m_hObject));
    processor.CancelCommand(cancelled->GetId());
    ASSERT_TRUE(Wait(cancelled->GetCanceledEvent()));
    const std::vector<CHeard> heard = recorder.Heard();
    const std::vector<ECmdState> expected = {CMD_STARTED,  CMD_PROGRESSING, CMD_PROGRESSING, CMD_PROGRESSING,
                                             CMD_FINISHED, CMD_STARTED,     CMD_CANCELING,   CMD_CANCELED};
    EXPECT_EQ(recorder.States(), expected);
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_EQ(heard[3].completed, 30);
    EXPECT_FALSE(heard[4].success);
    EXPECT_EQ(heard[6].thread, NPlat::GetCurrentThreadId()) << "the cancelling thread reports the canceling";
    EXPECT_EQ(heard[7].thread, heard[0].thread);
    EXPECT_NE(heard[0].thread, NPlat::GetCurrentThreadId());
}

// Counts thread starts and ends and can refuse a start. The processor owns the strategy, so the
// counters live outside it and can be read after the processor is gone.
class CTestStrategy : public IGThreadStrategy {
public:
    CTestStrategy(bool start, std::atomic<int>* starts, std::atomic<int>* ends)
        : m_start(start), m_starts(starts), m_ends(ends) {}
    bool OnThreadStart() override {
        ++*m_starts;
        return m_start;
    }
    int OnThreadEnd() override {
        ++*m_ends;
        return 5;
    }

private:
    bool m_start;
    std::atomic<int>* m_starts;
    std::atomic<int>* m_ends;
};

TEST_F(CmdProcessor, TheThreadStrategyFramesTheThreadAndCanRefuseIt) {
    CRunLog log;
    std::atomic<int> starts{0}, ends{0};
    {
        CTestProcessor processor(false, std::make_unique<CTestStrategy>(true, &starts, &ends));
        auto a = MakeCmd('A', &log), b = MakeCmd('B', &log);
        processor.AddCommand(a.get());
        processor.AddCommand(b.get());
        ASSERT_TRUE(Wait(b->GetFinishedEvent()));
        EXPECT_EQ(starts.load(), 1);
        EXPECT_EQ(ends.load(), 0);

        // A stopped thread leaves the queue; the next command starts a new one.
        processor.TerminateThrob();
        // Checked with no wait in between: TerminateThrob() returns after the thread has ended.
        EXPECT_EQ(ends.load(), 1);
        auto c = MakeCmd('C', &log);
        processor.AddCommand(c.get());
        ASSERT_TRUE(Wait(c->GetFinishedEvent()));
        EXPECT_EQ(starts.load(), 2);
    }
    EXPECT_EQ(ends.load(), 2) << "the processor's end stops its thread";
    EXPECT_EQ(log.Order(), "ABC");

    // Resetting is possible here because the first processor has been destroyed and its thread no
    // longer touches the counters.
    starts = ends = 0;
    CTestProcessor refused(false, std::make_unique<CTestStrategy>(false, &starts, &ends));
    auto lost = MakeCmd('X', &log);
    refused.AddCommand(lost.get());
    while (ends.load() == 0) VestralSleep(1);
    // OnThreadEnd() runs even when OnThreadStart() has refused, which is what the loop above waits
    // for. The refused thread leaves the command queued and unrun.
    EXPECT_EQ(starts.load(), 1);
    EXPECT_TRUE(refused.IsProcessing()) << "the command waits for a thread";
    EXPECT_EQ(log.Order(), "ABC");
}

TEST_F(CmdProcessor, DestroyingTheProcessorCancelsAndWaitsForTheRunningCommand) {
    // These live outside the inner block because the command still uses them while the processor
    // is being destroyed.
    CEvent running(false, true);
    std::atomic<bool> sawCancel{false};
    const int destroyedBefore = CTestCmd::s_destroyed.load();
    {
        CTestProcessor processor;
        // The temporary reference dies with this statement, so the processor alone keeps the
        // command alive. That makes the count of destroyed commands below show that the processor
        // released them.
        processor.AddCommand(MakeCmd('R', nullptr, [&](CTestCmd& self) {
                                 running.SetEvent();
                                 // Longer than the thread's terminate time-out: the end waits for it anyway.
                                 while (!self.IsCanceled()) VestralSleep(1);
                                 NPlat::Sleep(1500);
                                 // Set after the sleep, so it is true below only if the destructor
                                 // waited for the body and did not abandon it.
                                 sawCancel = true;
                                 return true;
                             }).get());
        processor.AddCommand(MakeCmd('Q', nullptr).get());
        ASSERT_TRUE(Wait(running.m_hObject));
    }
    EXPECT_TRUE(sawCancel.load());
    EXPECT_EQ(CTestCmd::s_destroyed.load() - destroyedBefore, 2) << "both commands were let go";
}

TEST(CmdQueue, OrderOfInsertionAndLookups) {
    CCmdQueue queue(L"Queue", L"CQ", COINIT_MULTITHREADED, nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.FindCurrentCommand());
    EXPECT_FALSE(queue.AddCommand(nullptr));
    // Far in the future, so that the thread leaves them queued.
    const COstrelTick base = COstrelTick::GetCurrent() + 600000;
    // Added out of due order, with two commands sharing a due time, so lookup and removal must
    // work for commands anywhere in the queue.
    auto late = MakeCmd('L', nullptr), early = MakeCmd('E', nullptr), same = MakeCmd('S', nullptr);
    late->SetExecutionTime(base + 20);
    early->SetExecutionTime(base);
    same->SetExecutionTime(base + 20);
    for (auto* cmd : {late.get(), early.get(), same.get()}) EXPECT_TRUE(queue.AddCommand(cmd));
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.FindCommand(same->GetId()).get(), same.get());
    EXPECT_FALSE(queue.FindCommand(12345678));
    EXPECT_TRUE(queue.RemoveCommand(early.get()));
    // Removing a command that is no longer queued reports false and leaves the others in place.
    EXPECT_FALSE(queue.RemoveCommand(early.get()));
    EXPECT_TRUE(queue.EmptyQueue());
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.FindCommand(late->GetId()));
}

} // namespace
