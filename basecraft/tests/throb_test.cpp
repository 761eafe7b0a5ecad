#include "basecraft/exceptions.h"
#include "basecraft/gkey.h"
#include "basecraft/locks.h"
#include "basecraft/lockslist.h"
#include "basecraft/lockswait.h"
#include "basecraft/messages.h"
#include "basecraft/terminatemgr.h"
#include "basecraft/throb.h"
#include "basecraft/throbworker.h"
#include "testsupport/deadline.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace throb_test {

using NTest::CLogCapture;
using NTest::CTempDir;

// A worker thread whose ExecuteAction runs a function; without one it
// waits for thread messages as the base does.
class CTestThrob : public CGThrob {
public:
    using CAction = std::function<void(CTestThrob&)>;
    CTestThrob(const CString& name, const CString& prefix, CAction action = {})
        : CGThrob(name, prefix, COINIT_MULTITHREADED), m_action(std::move(action)) {}
    using CGThrob::SetTerminateTimeout;

protected:
    void ExecuteAction() override {
        if (m_action)
            m_action(*this);
        else
            CGThrob::ExecuteAction();
    }

private:
    CAction m_action;
};

ref_ptr<CTestThrob> Start(const CString& name, const CString& prefix, CTestThrob::CAction action = {}) {
    ref_ptr<CTestThrob> thread(new CTestThrob(name, prefix, std::move(action)));
    EXPECT_TRUE(thread->CreateThreadEx(nullptr, false));
    return thread;
}

class CTerm : public CGTerminateable {
public:
    CTerm(char name, std::string* log) : m_name(name), m_log(log) {}
    void Terminate() override {
        *m_log += m_name;
        if (onTerminate) onTerminate();
    }
    std::function<void()> onTerminate;

private:
    char m_name;
    std::string* m_log;
};

TEST(TerminateMgr, LastRegisteredFirstEvenWhenOneThrows) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    std::string order;
    CTerm a('A', &order), b('B', &order), c('C', &order), late('L', &order), self('S', &order);
    b.onTerminate = [] { throw CGArgumentException(L"B could not stop"); };
    a.onTerminate = [&] { CGTerminateMgr::Register(&late); }; // too late: neither registered nor terminated
    self.onTerminate = [&] { CGTerminateMgr::Unregister(&self); };
    CGTerminateMgr::Register(&self);
    CGTerminateMgr::Register(&a);
    CGTerminateMgr::Register(&b);
    CGTerminateMgr::Register(&c);
    CGTerminateMgr::Terminate();
    EXPECT_EQ(order, "CBAS");
    EXPECT_EQ(log.Count({"<E>", ":10543]", "Caught CGException"}), 1) << log.Text();
    EXPECT_NE(log.Text().find("B could not stop"), std::string::npos);
    CGTerminateMgr::Terminate();
    EXPECT_EQ(order, "CBAS") << "terminated objects are not terminated again";
}

TEST(Throb, PrefixesAreMadeUniqueAndDescribed) {
    static int run = 0; // a prefix of its own for each repetition of the test
    CString prefix;
    prefix.Format(L"SL%d", run++);
    CTestThrob first(L"Loader", prefix), second(L"Loader", prefix), third(L"Saver", prefix);
    EXPECT_EQ(first.GetPrefix(), prefix);
    EXPECT_EQ(second.GetPrefix(), prefix + L"-1");
    EXPECT_EQ(third.GetPrefix(), prefix + L"-2");
    EXPECT_EQ(third.GetDescription(), prefix + L"-2: Saver (id = 0x0 handle = 0x0)");
    EXPECT_EQ(GetThrobDescription(0xFFFFFFF0u), L"<Unknown>");
    EXPECT_EQ(first.GetTerminateTimeout(), COstrelTick(2000));
    first.TerminateThread(0); // never created: nothing happens
    EXPECT_FALSE(first.IsThreadTerminated(0));
    EXPECT_EQ(first.GetRefCount(), 0);

    int priority = 99;
    struct Case {
        const wchar_t* text;
        int result;
        int priority;
    } cases[] = {{L"idle", 1, -15},       {L"Lowest", 1, -2}, {L"BELOW_NORMAL", 1, -1}, {L"normal", 1, 0},
                 {L"above_normal", 1, 1}, {L"HIGHEST", 1, 2}, {L"REALTIME", 0, 2},      {L"", 0, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(CGThrob::GetThreadPriorityFromStr(&priority, c.text), c.result) << CString(c.text).ToUtf8();
        EXPECT_EQ(priority, c.priority) << CString(c.text).ToUtf8();
    }
}

class CTestMsg : public TMsg<CTestMsg> {
public:
    explicit CTestMsg(int serial) : m_serial(serial) { ++s_alive; }
    ~CTestMsg() override { --s_alive; }
    int m_serial;
    static inline std::atomic<int> s_alive{0};
};

class CRecorder : public TIObserver<CTestMsg> {
public:
    void OnNotify(const CTestMsg& msg) override {
        std::lock_guard lock(m_lock);
        serials.push_back(msg.m_serial);
        threads.push_back(NPlat::GetCurrentThreadId());
    }
    std::mutex m_lock;
    std::vector<int> serials;
    std::vector<DWORD> threads;
};

TEST(Throb, RunsItsMessagesLogsItsLifeAndFreesItself) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    CRecorder recorder;
    CTestMsg::AttachObserver(&recorder);
    ref_ptr<CTestThrob> thread = Start(L"Courier", L"CRR");
    EXPECT_EQ(thread->GetRefCount(), 2) << "ours and the running thread's";
    const DWORD id = thread->m_nThreadID;
    EXPECT_EQ(GetThrobDescription(id), thread->GetDescription());
    for (int i = 0; i < 20; ++i) EXPECT_TRUE((new CTestMsg(i))->Post(thread.get()));
    for (;;) {
        {
            std::lock_guard lock(recorder.m_lock);
            if (recorder.serials.size() == 20) break;
        }
        std::this_thread::yield();
    }
    thread->TerminateThread(0);
    EXPECT_TRUE(thread->IsThreadTerminated(0));
    const CString description = thread->GetDescription();
    const std::string prefix = thread->GetPrefix().ToUtf8();
    thread = ref_ptr<CTestThrob>(); // the last reference: the object goes (checked by the leak checker)
    CTestMsg::DetachObserver(&recorder);

    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(recorder.serials, expected);
    for (DWORD t : recorder.threads) EXPECT_EQ(t, id);
    EXPECT_EQ(log.Count({"<I>", ":10633] : invokes thread: " + prefix}), 1) << log.Text();
    EXPECT_EQ(log.Count({"<I>", "[UN," + prefix + ":10636] starting thread: " + description.ToUtf8()}), 1)
        << log.Text();
    EXPECT_EQ(log.Count({"<I>", "[UN," + prefix + ":10638] stopping thread: " + description.ToUtf8()}), 1)
        << log.Text();
    EXPECT_EQ(log.Count({"<W>"}) + log.Count({"<E>"}), 0) << log.Text();
    EXPECT_EQ(description.Find(CString::FromUtf8(prefix) + L": Courier (id = 0x"), 0);
}

TEST(Throb, MessagesLeftAtTheEndAreLoggedAndDeleted) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    std::atomic<bool> busy{false};
    ref_ptr<CTestThrob> thread = Start(L"Sleeper", L"SLP", [&](CTestThrob&) {
        busy = true;
        VestralSleep(INFINITE_TICK);
    });
    while (!busy) std::this_thread::yield();
    EXPECT_TRUE((new CTestMsg(1))->Post(thread.get()));
    EXPECT_TRUE((new CTestMsg(2))->Post(thread.get()));
    thread->TerminateThread(0);
    EXPECT_EQ(CTestMsg::s_alive.load(), 0);
    EXPECT_EQ(log.Count({"<I>", ":10637]", "thread queue non-empty: removing message 0x00000400"}), 2) << log.Text();
}

TEST(Throb, ExceptionsOfTheWorkGoToTheCrashHandlerAndTheLoopGoesOn) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    std::atomic<int> calls{0};
    ref_ptr<CTestThrob> thread = Start(L"Thrower", L"THR", [&](CTestThrob& self) {
        if (++calls == 3) self.SetTerminateEvent();
        throw CGArgumentException(L"bad step");
    });
    NPlat::WaitForSingleObject(thread->m_hThread, INFINITE);
    EXPECT_EQ(calls.load(), 3);
    EXPECT_EQ(log.Count({"<E>", "[UN," + thread->GetPrefix().ToUtf8() + ":10543]", "Caught CGException"}), 3)
        << log.Text();
}

TEST(Throb, SleepEndsSoonAfterTheTerminateEvent) {
    std::atomic<bool> sleeping{false};
    std::atomic<bool> slept{true};
    std::chrono::steady_clock::time_point woke;
    ref_ptr<CTestThrob> thread = Start(L"Napper", L"NAP", [&](CTestThrob&) {
        sleeping = true;
        slept = VestralSleep(static_cast<std::int32_t>(NTest::kLongTimeout.count() * 1000));
        woke = std::chrono::steady_clock::now();
    });
    while (!sleeping) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto signalled = std::chrono::steady_clock::now();
    thread->TerminateThread(NTest::kDeadlineMs);
    ASSERT_TRUE(thread->IsThreadTerminated(0));
    EXPECT_FALSE(slept.load());
    EXPECT_LT(woke - signalled, NTest::kDeadline);
    EXPECT_GE(thread->GetThreadPriority(), THREAD_PRIORITY_ABOVE_NORMAL) << "raised to finish quickly";
}

TEST(Throb, ThreadThatIgnoresItsTerminateEventIsReportedAndLeftRunning) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    std::atomic<bool> started{false}, release{false};
    ref_ptr<CTestThrob> thread = Start(L"Stubborn", L"STB", [&](CTestThrob&) {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!started) std::this_thread::yield();
    const CString description = thread->GetDescription();
    thread->TerminateThread(50);
    EXPECT_FALSE(thread->IsThreadTerminated(0));
    EXPECT_EQ(log.Count({"<W>", ":10639]", "forcefully terminating thread: " + description.ToUtf8()}), 1) << log.Text();
    EXPECT_EQ(log.Count({"<E>", ":10640]", "could not terminate thread: " + description.ToUtf8() + " Last Error = "}),
              1)
        << log.Text();
    EXPECT_EQ(thread->GetRefCount(), 2) << "the running thread keeps its reference";
    release = true;
    EXPECT_TRUE(thread->IsThreadTerminated(INFINITE_TICK));
    EXPECT_EQ(log.Count({"<W>"}), 1);
}

class CNoBaseInit : public CGThrob {
public:
    CNoBaseInit() : CGThrob(L"Careless", L"CRL", COINIT_APARTMENTTHREADED) {}

protected:
    bool InitInstance() override { return true; }
};

TEST(Throb, InitInstanceOverrideWithoutTheBaseEndsTheThread) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    ref_ptr<CNoBaseInit> thread(new CNoBaseInit);
    ASSERT_TRUE(thread->CreateThreadEx(nullptr, false));
    ASSERT_TRUE(thread->IsThreadTerminated(INFINITE_TICK));
    DWORD code = 0;
    ASSERT_TRUE(NPlat::GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(static_cast<int>(code), -1);
    EXPECT_EQ(log.Count({"<E>", ":13516]", "CGThrob::InitInstance was overridden but not called from override"}), 1)
        << log.Text();
}

TEST(Throb, SuspendedThreadCanBeTerminatedWithoutEverRunning) {
    std::atomic<bool> ran{false};
    ref_ptr<CTestThrob> thread(new CTestThrob(L"Idle", L"IDL", [&](CTestThrob&) { ran = true; }));
    ASSERT_TRUE(thread->CreateThreadEx(nullptr, true));
    thread->TerminateThread(0);
    EXPECT_TRUE(thread->IsThreadTerminated(0));
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(thread->GetRefCount(), 1) << "its own reference was dropped for it";
}

TEST(Throb, FinalCleanupTerminatesTheRunningThreadsLastFirst) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    std::vector<HANDLE> handles;
    for (const wchar_t* prefix : {L"FCA", L"FCB", L"FCC"}) {
        ref_ptr<CTestThrob> thread = Start(L"Cleaned", prefix);
        handles.push_back(NPlat::DuplicateHandle(thread->m_hThread));
    } // only the threads' own references are left
    CGThrob::FinalThreadCleanup();
    for (HANDLE h : handles) {
        EXPECT_EQ(NPlat::WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        NPlat::CloseHandle(h);
    }
    const std::string text = log.Text();
    const auto start = text.find(":10641] Final thread cleanup starting");
    const auto c = text.find("stopping thread: FCC"), b = text.find("stopping thread: FCB"),
               a = text.find("stopping thread: FCA"), end = text.find(":10642] Final thread cleanup finished");
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_TRUE(start < c && c < b && b < a && a < end) << text;
}

class CPriorityKey : public NTest::CRegistryTest {};

TEST_F(CPriorityKey, PriorityComesFromTheThreadsSubKey) {
    CLogCapture log(m_dir / "log.txt");
    CGKey app = MachineKey();
    for (const auto& [name, text] : {std::pair{L"Fast", L"highest"}, std::pair{L"Odd", L"REALTIME"}}) {
        CGKey sub;
        ASSERT_TRUE(sub.Open(app, name, true));
        ASSERT_TRUE(sub.SetTagCString(L"Priority", text));
    }
    ref_ptr<CTestThrob> fast(new CTestThrob(L"Fast", L"PRF"));
    ASSERT_TRUE(fast->CreateThreadEx(&app, false));
    EXPECT_EQ(fast->GetThreadPriority(), THREAD_PRIORITY_HIGHEST);

    ref_ptr<CTestThrob> odd(new CTestThrob(L"Odd", L"PRO"));
    ASSERT_TRUE(odd->CreateThreadEx(&app, true));
    EXPECT_EQ(odd->GetThreadPriority(), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(log.Count({"<E>", ":10635]", "REALTIME: illegal thread priority for " + odd->GetDescription().ToUtf8()}),
              1)
        << log.Text();
    EXPECT_EQ(odd->ResumeThread(), 1u);

    ref_ptr<CTestThrob> plain(new CTestThrob(L"NoSettings", L"PRN"));
    ASSERT_TRUE(plain->CreateThreadEx(&app, false));
    EXPECT_EQ(plain->GetThreadPriority(), THREAD_PRIORITY_NORMAL);
    for (auto* t : {fast.get(), odd.get(), plain.get()}) t->TerminateThread(0);
    EXPECT_EQ(log.Count({"<W>"}), 0) << log.Text();
}

// Counts until it is asked to cancel, or runs to a flag when it ignores that.
class CCounting : public ICalculate {
public:
    void Calculate() override {
        running = true;
        while (!(obeys ? worker->IsSignaledCancel() : finish.load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running = false;
    }
    CGThrobWorker* worker = nullptr;
    std::atomic<bool> obeys{true};
    std::atomic<bool> running{false};
    std::atomic<bool> finish{false};
};

TEST(ThrobWorker, StartsCancelsAndWaitsForItsCalculation) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    CCounting calc;
    ref_ptr<CGThrobWorker> worker(new CGThrobWorker(L"Calculator", L"CLC", &calc));
    calc.worker = worker.get();
    EXPECT_EQ(worker->GetTerminateTimeout(), COstrelTick(100));
    ASSERT_TRUE(worker->CreateThreadEx(nullptr, false));
    while (worker->IsCalculating()) std::this_thread::yield(); // idle once its loop runs
    EXPECT_TRUE(worker->CancelCalculation());
    EXPECT_EQ(log.Count({":10646]"}) + log.Count({":10647]"}), 0) << "an idle worker cancels silently";

    const std::string prefix = worker->GetPrefix().ToUtf8();
    worker->StartCalculation();
    while (!calc.running) std::this_thread::yield();
    EXPECT_EQ(log.Count({"<I>", ":10644] Start ok for " + prefix}), 1) << log.Text();
    EXPECT_EQ(log.Count({"<I>", ":10648] Computation started"}), 1) << log.Text();
    EXPECT_TRUE(worker->IsCalculating());
    EXPECT_TRUE(worker->CancelCalculation());
    EXPECT_EQ(log.Count({"<I>", ":10646] Cancel ok for " + prefix}), 1) << log.Text();
    EXPECT_TRUE(worker->WaitForCompletion());
    EXPECT_FALSE(calc.running.load());

    calc.obeys = false;
    worker->StartCalculation();
    EXPECT_FALSE(worker->CancelCalculation());
    EXPECT_EQ(log.Count({"<E>", ":10647] Failed to cancel" + prefix}), 1) << log.Text();
    worker->StartCalculation();
    EXPECT_EQ(log.Count({"<E>", ":10643] Thread " + prefix + " not idling"}), 1) << log.Text();
    calc.finish = true;
    EXPECT_TRUE(worker->WaitForCompletion());
    worker->TerminateThread(0);
    EXPECT_TRUE(worker->IsThreadTerminated(0));
    EXPECT_FALSE(worker->IsCalculating());
}

// Many threads lock, wait, sleep and post at once, then are terminated from
// several threads and by the final clean-up. Run under ThreadSanitizer too.
class ThreadStress : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(CString(), true));
        ASSERT_TRUE(key.SetTagBool(L"LogLocks", true));
        ResetLockList();
    }
    void TearDown() override {
        ResetLockList();
        CRegistryTest::TearDown();
    }
};

struct CShared {
    CGLockableObject guarded;
    long guardedCount = 0; // under guarded
    CMutex mutex;
    long mutexCount = 0; // under mutex
    CSemaphore sem{3, 3};
    CEvent kick{false, false};
};

TEST_F(ThreadStress, TwoHundredThreadsLockWaitAndAreTerminated) {
    CLogCapture log(m_dir / "log.txt");
    constexpr int kThreads = 200;
    CShared shared;
    std::vector<std::atomic<long>> guardedBy(kThreads), mutexBy(kThreads), delivered(kThreads);
    std::atomic<int> started{0};

    class CCountMsg : public TMsg<CCountMsg> {
    public:
        explicit CCountMsg(std::atomic<long>* counter) : m_counter(counter) {}
        std::atomic<long>* m_counter;
    };
    class CCounter : public TIObserver<CCountMsg> {
    public:
        void OnNotify(const CCountMsg& msg) override { ++*msg.m_counter; }
    } counter;
    // Attached before any thread runs and detached after all have ended:
    // the subject itself is not shared while it changes.
    CCountMsg::AttachObserver(&counter);

    std::vector<ref_ptr<CTestThrob>> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(Start(L"Stress", L"STR", [&, i, first = true](CTestThrob& self) mutable {
            if (first) {
                first = false;
                ++started;
            }
            {
                CGVestralSingleLock lock(&shared.guarded, LV_WFILE, __LINE__);
                ++shared.guardedCount;
                ++guardedBy[i];
            }
            CGVestralSingleLock lock(&shared.mutex, false);
            if (lock.Lock(5, i % 50 == 0)) {
                ++shared.mutexCount;
                ++mutexBy[i];
                lock.Unlock();
            }
            CSyncObject* objects[] = {&shared.sem, &shared.kick};
            CGVestralMultiLock multi(objects, 2, false);
            if (multi.Lock(2, false) == WAIT_OBJECT_0) multi.Unlock();
            (new CCountMsg(&delivered[i]))->Post(&self);
            VestralSleep(1);
        }));
    }
    while (started < kThreads) {
        shared.kick.SetEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // A quarter each from four other threads, the rest by the final clean-up.
    std::vector<std::thread> terminators;
    for (int t = 0; t < 4; ++t)
        terminators.emplace_back([&threads, t] {
            for (int i = t; i < kThreads / 2; i += 4) threads[static_cast<std::size_t>(i)]->TerminateThread(0);
        });
    for (auto& t : terminators) t.join();
    std::vector<HANDLE> handles;
    for (auto& t : threads) handles.push_back(NPlat::DuplicateHandle(t->m_hThread));
    threads.erase(threads.begin() + kThreads / 2, threads.end()); // only their own references are left
    CGThrob::FinalThreadCleanup();
    for (HANDLE h : handles) {
        EXPECT_EQ(NPlat::WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        NPlat::CloseHandle(h);
    }
    threads.clear();
    CCountMsg::DetachObserver(&counter);

    long guardedSum = 0, mutexSum = 0, deliveredSum = 0;
    for (int i = 0; i < kThreads; ++i) {
        guardedSum += guardedBy[i];
        mutexSum += mutexBy[i];
        deliveredSum += delivered[i];
        EXPECT_GT(guardedBy[i].load(), 0) << i;
    }
    EXPECT_EQ(shared.guardedCount, guardedSum);
    EXPECT_EQ(shared.mutexCount, mutexSum);
    EXPECT_GT(deliveredSum, 0);
    EXPECT_EQ(log.Count({"<W>", ":10639]"}), 0) << "every thread stopped in time";
    EXPECT_EQ(log.Count({":10638] stopping thread: STR"}), kThreads);
}

} // namespace throb_test
