#include "basecraft/canterminate.h"
#include "basecraft/locks.h"
#include "basecraft/lockslist.h"
#include "basecraft/lockswait.h"
#include "basecraft/ostreltick.h"
#include "platform/winthread.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <regex>
#include <thread>

namespace {

using NTest::CLogCapture;

// A framework thread with a terminate event, running a function.
class CTerminableThread : public CWinThread, public CCanTerminate {
public:
    explicit CTerminableThread(std::function<void(CTerminableThread&)> body) : m_body(std::move(body)) {
        m_bAutoDelete = false;
    }
    ~CTerminableThread() override { Join(); }
    void Start() { EXPECT_TRUE(CreateThread()); }
    void Join() {
        if (m_hThread) NPlat::WaitForSingleObject(m_hThread, INFINITE);
    }

protected:
    int Run() override {
        m_body(*this);
        return 0;
    }

private:
    std::function<void(CTerminableThread&)> m_body;
};

// Runs body on a thread whose terminate event is already signalled.
void OnTerminatedThread(const std::function<void()>& body) {
    CTerminableThread thread([&](CTerminableThread& self) {
        self.SetTerminateEvent();
        body();
    });
    thread.Start();
    thread.Join();
}

// Holds the objects on another thread between Start and Release.
class CHolder {
public:
    explicit CHolder(std::function<void()> take, std::function<void()> give = {})
        : m_thread([this, take, give] {
              take();
              m_held = true;
              while (!m_release) std::this_thread::yield();
              if (give) give();
          }) {
        while (!m_held) std::this_thread::yield();
    }
    ~CHolder() {
        m_release = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

TEST(OstrelTick, ConversionAndWrappingArithmetic) {
    EXPECT_TRUE(COstrelTick(0xFFFFFFFFu).IsInfinite());
    EXPECT_EQ(COstrelTick(0xFFFFFFFEu).GetValue(), -2);
    EXPECT_EQ(COstrelTick(0x7FFFFFFFu), INFINITE_TICK);
    EXPECT_EQ(INFINITE_TICK.ToWaitTime(), INFINITE);
    EXPECT_EQ(COstrelTick(-5).ToWaitTime(), 0u);
    EXPECT_EQ(COstrelTick(1500).ToWaitTime(), 1500u);

    struct Case {
        std::uint32_t before;
        std::int32_t step;
    } cases[] = {{0xFFFFFFF0u, 32}, {0x7FFFFFF0u, 32}, {1000u, 5}, {0u, 0x7FFFFFF0}};
    for (const Case& c : cases) {
        const COstrelTick before(c.before);
        const COstrelTick after = before + c.step;
        EXPECT_EQ((after - before).GetValue(), c.step) << c.before;
        if (c.step > 0) {
            EXPECT_TRUE(before < after) << c.before;
            EXPECT_TRUE(after > before) << c.before;
            EXPECT_FALSE(after <= before) << c.before;
        }
    }
    COstrelTick t(100);
    t -= 150;
    EXPECT_EQ(t.GetValue(), -50);
    t += COstrelTick(0xFFFFFFFFu - 1u);
    EXPECT_EQ(t.GetValue(), -52);
    EXPECT_GE(COstrelTick::GetCurrent().Elapsed().GetValue(), 0);
}

TEST(Waits, TerminateEventEndsWaitsButFreeObjectsAreStillTaken) {
    // {time-out, object free, expected}: a busy object gives a time-out at
    // once even with an infinite time-out, which would otherwise hang.
    struct Case {
        COstrelTick timeout;
        bool free;
        DWORD expected;
    } cases[] = {{0, true, WAIT_OBJECT_0},
                 {0, false, WAIT_TIMEOUT},
                 {1000, true, WAIT_OBJECT_0},
                 {1000, false, WAIT_TIMEOUT},
                 {INFINITE_TICK, true, WAIT_OBJECT_0},
                 {INFINITE_TICK, false, WAIT_TIMEOUT}};
    for (const Case& c : cases) {
        CEvent event(c.free, true);
        DWORD single = 0, multi = 0;
        bool slept = true, signalled = false;
        OnTerminatedThread([&] {
            single = VestralWaitForSingleObject(event.m_hObject, c.timeout, true);
            HANDLE both[] = {event.m_hObject, event.m_hObject};
            multi = VestralWaitForMultipleObjects(2, both, c.timeout, true);
            slept = VestralSleep(INFINITE_TICK);
            signalled = VestralIsTerminateEventSignaled();
        });
        EXPECT_EQ(single, c.expected) << c.timeout.GetValue() << " free " << c.free;
        EXPECT_EQ(multi, c.expected) << c.timeout.GetValue() << " free " << c.free;
        EXPECT_FALSE(slept);
        EXPECT_TRUE(signalled);
    }
    // A plain thread has no terminate event: it sleeps the time and waits its time-out.
    EXPECT_TRUE(VestralSleep(1));
    EXPECT_FALSE(VestralIsTerminateEventSignaled());
    CEvent busy(false, true);
    EXPECT_EQ(VestralWaitForSingleObject(busy.m_hObject, 1, true), WAIT_TIMEOUT);
    EXPECT_EQ(VestralWaitForSingleObject(nullptr, 1, true), WAIT_FAILED);
}

TEST(Waits, SignalFromOutsideEndsAnInfiniteSleep) {
    std::atomic<bool> sleeping{false};
    bool slept = true;
    CTerminableThread thread([&](CTerminableThread&) {
        sleeping = true;
        slept = VestralSleep(INFINITE_TICK);
    });
    thread.Start();
    while (!sleeping) std::this_thread::yield();
    thread.SetTerminateEvent();
    thread.Join();
    EXPECT_FALSE(slept);
}

TEST(Locks, AbandonedMutexIsClaimedWithOneWarning) {
    NTest::CTempDir dir;
    CLogCapture log(dir / "log.txt");
    CMutex mutex;
    std::thread([&] { EXPECT_TRUE(mutex.Lock(0)); }).join();
    CGVestralSingleLock lock(&mutex, false);
    EXPECT_TRUE(lock.Lock(0, true));
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.Lock(0, true));
    EXPECT_EQ(log.Count({"<W>", ":10631]", "claiming abandoned mutex"}), 1) << log.Text();
}

TEST(Locks, CriticalSectionWaitsWhateverTheTimeOut) {
    CGLockableObject guarded;
    std::atomic<bool> held{false}, tried{false};
    bool locked = false;
    std::thread holder([&] {
        guarded.GetSyncObject()->Lock();
        held = true;
        while (!tried) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        guarded.GetSyncObject()->Unlock();
    });
    while (!held) std::this_thread::yield();
    std::thread taker([&] {
        CGVestralSingleLock lock(guarded.GetSyncObject(), false);
        tried = true;
        locked = lock.Lock(10, true);
    });
    taker.join();
    holder.join();
    EXPECT_TRUE(locked);

    // The form for lockable objects locks at once and is re-entrant on its thread.
    {
        CGVestralSingleLock outer(&guarded, LV_WFILE, __LINE__);
        CGVestralSingleLock inner(&guarded, LV_WFILE, __LINE__);
        EXPECT_TRUE(outer.IsLocked() && inner.IsLocked());
        EXPECT_EQ(outer.GetHandle(), nullptr);
    }
    EXPECT_FALSE(guarded.GetSyncObject()->IsHeldByCurrentThread());
}

TEST(Locks, MultiLockTakesTheFreeObjectAndReleasesIt) {
    CMutex first, second, third;
    CSyncObject* objects[] = {&first, &second, &third};
    CHolder holder(
        [&] {
            first.Lock();
            third.Lock();
        },
        [&] {
            first.Unlock();
            third.Unlock();
        });
    CGVestralMultiLock lock(objects, 3, false);
    EXPECT_EQ(lock.GetHandleCount(), 3) << "no terminate event on a plain thread";
    EXPECT_EQ(lock.Lock(100, false), WAIT_OBJECT_0 + 1);
    EXPECT_FALSE(lock.IsLocked(0));
    EXPECT_TRUE(lock.IsLocked(1));
    EXPECT_FALSE(lock.IsLocked(2));
    EXPECT_EQ(lock.Lock(0, false), WAIT_OBJECT_0 + 1) << "a mutex is re-entrant for its owner";
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked(1));
    second.Unlock(); // the second Lock took it twice
    bool freeElsewhere = false;
    std::thread([&] { freeElsewhere = second.Lock(0) && second.Unlock(); }).join();
    EXPECT_TRUE(freeElsewhere);

    // Semaphores give back by count; other kinds are left to the plain Unlock.
    CSemaphore sem(1, 5);
    CEvent event(true, true);
    CSyncObject* mixed[] = {&sem, &event};
    CGVestralMultiLock semLock(mixed, 2, true);
    EXPECT_TRUE(semLock.IsLocked(0));
    LONG previous = -1;
    EXPECT_TRUE(semLock.Unlock(3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(semLock.IsLocked(0));
    EXPECT_FALSE(semLock.Unlock(1, &previous)) << "nothing acquired any more";
}

TEST(Locks, TerminateEventIsTheLastHandleOfAMultiLock) {
    CEvent busy(false, true);
    CSyncObject* objects[] = {&busy};
    int handles = 0;
    DWORD result = 0;
    OnTerminatedThread([&] {
        CGVestralMultiLock lock(objects, 1, false);
        handles = lock.GetHandleCount();
        result = lock.Lock(INFINITE_TICK, true);
    });
    EXPECT_EQ(handles, 2);
    EXPECT_EQ(result, WAIT_TIMEOUT);
}

class LockList : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        ResetLockList();
    }
    void TearDown() override {
        ResetLockList();
        CRegistryTest::TearDown();
    }
    static void SetLogLocks(bool on) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(CString(), true));
        ASSERT_TRUE(key.SetTagBool(L"LogLocks", on));
        ResetLockList();
    }
};

TEST_F(LockList, OffByDefaultAndStoredAsFalse) {
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(CString(), true));
    CLogCapture log(m_dir / "log.txt");
    CMutex mutex;
    CHolder holder([&] { mutex.Lock(); }, [&] { mutex.Unlock(); });
    CGVestralSingleLock lock(&mutex, false);
    EXPECT_FALSE(lock.Lock(10, true));
    EXPECT_EQ(log.Count({":10632]"}), 0);
    bool stored = true;
    EXPECT_TRUE(key.GetTagBool(&stored, L"LogLocks"));
    EXPECT_FALSE(stored);
}

TEST_F(LockList, TimeOutDumpsTheHeldLocks) {
    SetLogLocks(true);
    CLogCapture log(m_dir / "log.txt");
    CMutex held, free;
    CSemaphore sem(1, 1);
    DWORD holderId = 0;
    const CGVestralSingleLock* holderLock = nullptr;
    const CGVestralMultiLock* holderMulti = nullptr;
    CSyncObject* pair[] = {&free, &sem};
    {
        std::unique_ptr<CGVestralSingleLock> single;
        std::unique_ptr<CGVestralMultiLock> multi;
        CHolder holder(
            [&] {
                holderId = NPlat::GetCurrentThreadId();
                single = std::make_unique<CGVestralSingleLock>(&held, true);
                multi = std::make_unique<CGVestralMultiLock>(pair, 2, false);
                multi->Lock(0, false); // takes the free mutex, not the semaphore
                holderLock = single.get();
                holderMulti = multi.get();
            },
            [&] {
                single.reset();
                multi.reset();
            });

        CGVestralSingleLock quiet(&held, false);
        EXPECT_FALSE(quiet.Lock(10, false));
        EXPECT_EQ(log.Count({":10632]"}), 0) << "no dump without logOnTimeout";

        // A lock released with its semaphore form leaves the list at once.
        {
            CGVestralSingleLock semLock(&sem, true);
            LONG previous = -1;
            EXPECT_TRUE(semLock.Unlock(1, &previous));
        }

        CGVestralSingleLock lock(&held, false);
        EXPECT_FALSE(lock.Lock(10, true));
        EXPECT_EQ(log.Count({"<E>", ":10632]"}), 1) << log.Text();
    }
    std::ostringstream expected;
    expected << std::hex;
    expected << "CGVestralSingleLock::Lock: lock failed for thread 0x" << NPlat::GetCurrentThreadId()
             << " while waiting for handle(s)\n"
             << static_cast<void*>(held.m_hObject) << " locked by thread 0x" << holderId << "\n"
             << "Single-locks in the system:\n"
             << "addr=" << static_cast<const void*>(holderLock) << ", handle=" << static_cast<void*>(held.m_hObject)
             << ", lock=1; thread=0x" << holderId << " [<Unknown>]\n"
             << "Multi-locks in the system:\n"
             << "addr=" << static_cast<const void*>(holderMulti) << "; thread=0x" << holderId << " [<Unknown>]\n"
             << "\thandle=" << static_cast<void*>(free.m_hObject) << ", lock=1\n"
             << "\thandle=" << static_cast<void*>(sem.m_hObject) << ", lock=0";
    EXPECT_NE(log.Text().find(expected.str()), std::string::npos) << log.Text() << "\nexpected:\n" << expected.str();

    // The wait function names itself; a terminate event ends without a dump.
    CEvent never(false, true);
    HANDLE handles[] = {never.m_hObject};
    EXPECT_EQ(VestralWaitForMultipleObjects(1, handles, 10, true), WAIT_TIMEOUT);
    EXPECT_EQ(log.Count({"VestralWaitForMultipleObjects: lock failed for thread 0x"}), 1);
    OnTerminatedThread([&] { VestralWaitForMultipleObjects(1, handles, 1000, true); });
    EXPECT_EQ(log.Count({":10632]"}), 2);
    EXPECT_EQ(VestralWaitForSingleObject(never.m_hObject, 10, true), WAIT_TIMEOUT);
    EXPECT_EQ(log.Count({":10632]"}), 2) << "the single wait never dumps";
}

} // namespace
