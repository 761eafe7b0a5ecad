/*
 * Checks the waitable handles, the lock classes built beside them and the message-driven threads
 * by calling them directly and comparing their results. The order of the calls within a test
 * matters, because each wait or release changes the state that the next line expects. Short-lived
 * std::threads stand in for a second owner or a blocked waiter and are joined before their results
 * are read. Most waits use a timeout of 0, which turns them into a query of the state. The thread
 * tests start suspended threads, so that messages can be posted before any of them is handled.
 */
#include "platform/msgqueue.h"
#include "platform/sync.h"
#include "platform/syncobjects.h"
#include "platform/winthread.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace NPlat;

// Closes its handles at the end of a test.
struct CHandles {
    // Closed in the order they were added; a handle that a test closes itself stays out of this
    // list.
    std::vector<HANDLE> list;
    // Hands the handle back, so that creating and registering it fit in one expression.
    HANDLE Add(HANDLE h) {
        list.push_back(h);
        return h;
    }
    ~CHandles() {
        for (HANDLE h : list) CloseHandle(h);
    }
};

// Waits as a thread that owns nothing. The join makes the result readable without a lock. The
// helper thread ends straight after its wait, so a mutex it obtains here is left abandoned.
DWORD WaitOnOtherThread(HANDLE h, DWORD ms) {
    DWORD result = 0;
    std::thread([&] { result = WaitForSingleObject(h, ms); }).join();
    return result;
}

TEST(Sync, EventsManualStaysSignalledAutoReleasesOneWaiter) {
    CHandles hs;
    HANDLE manual = hs.Add(CreateEvent(true, false));
    HANDLE automatic = hs.Add(CreateEvent(false, true));

    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // The wait before this one did not use up the signal, so a second thread gets through as well.
    EXPECT_EQ(WaitOnOtherThread(manual, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // The event was created signalled; this wait takes the signal and the next one finds it gone.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);

    // Each SetEvent lets exactly one of the blocked threads through.
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(automatic, INFINITE) == WAIT_OBJECT_0) ++through;
        });
    for (int i = 0; i < 4; ++i) {
        // An auto-reset event holds one signal at most. Without waiting for the count to reach i +
        // 1, two sets could merge into one, and a thread left blocked would hang the join below.
        SetEvent(automatic);
        while (through.load() != i + 1) std::this_thread::yield();
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(through.load(), 4);
    // Four sets met four waits, so no signal is left over.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
}

TEST(Sync, MutexHasOwnerRecursionAndAbandonment) {
    CHandles hs;
    // Owned by this thread from the start, so the wait below raises the recursion count to 2 and
    // two releases are needed.
    HANDLE mutex = hs.Add(CreateMutex(true));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // the owner takes it again
    EXPECT_EQ(WaitOnOtherThread(mutex, 10), WAIT_TIMEOUT);
    bool releasedByOther = true;
    // Starts as true, so that only a real refusal of the other thread's release turns it false.
    std::thread([&] { releasedByOther = ReleaseMutex(mutex); }).join();
    EXPECT_FALSE(releasedByOther);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitOnOtherThread(mutex, 0), WAIT_TIMEOUT) << "taken twice, released once";
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The count is back at 0, and a release without ownership fails.
    EXPECT_FALSE(ReleaseMutex(mutex));

    // A thread that ends while owning it abandons it: the next waiter owns it
    // and is told so once.
    HANDLE other = hs.Add(CreateEvent(true, false));
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    HANDLE both[] = {other, mutex};
    // The event at index 0 is not signalled, so the result carries the mutex's index 1. This
    // thread owns the mutex afterwards and has to release it.
    EXPECT_EQ(WaitForMultipleObjects(2, both, 0), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // An ordinary result: the wait that reported the abandonment also cleared it.
    EXPECT_EQ(WaitOnOtherThread(mutex, 0), WAIT_OBJECT_0);
}

TEST(Sync, SemaphoreCountsAndRefusesToPassItsMaximum) {
    CHandles hs;
    // The count runs 1, 0 after the first wait, 2 after releasing two, 3 after releasing one more,
    // and 0 again after the three waits in the loop.
    HANDLE sem = hs.Add(CreateSemaphore(1, 3));
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(sem, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(sem, 2, &previous)) << "2 + 2 passes the maximum of 3";
    EXPECT_FALSE(ReleaseSemaphore(sem, 0, nullptr));
    // The previous count of 2 shows that the refused releases added nothing, not even the one unit
    // that would still have fitted.
    EXPECT_TRUE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(previous, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    EXPECT_EQ(CreateSemaphore(2, 1), nullptr);
}

TEST(Sync, WaitForAnyTakesTheFirstFreeObjectOnly) {
    CHandles hs;
    HANDLE a = hs.Add(CreateEvent(false, false));
    HANDLE b = hs.Add(CreateEvent(false, true));
    HANDLE c = hs.Add(CreateEvent(false, true));
    HANDLE all[] = {a, b, c};
    // Both b and c are signalled; the lower index wins, and c must keep its signal for the next
    // wait.
    EXPECT_EQ(WaitForMultipleObjects(3, all, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, all, 0), WAIT_OBJECT_0 + 2) << "b was taken by the first wait";
    EXPECT_EQ(WaitForMultipleObjects(3, all, 20), WAIT_TIMEOUT);

    // It does not matter whether the set comes before or after the wait begins, since the event
    // keeps its signal until a wait takes it.
    std::thread setter([&] { SetEvent(c); });
    EXPECT_EQ(WaitForMultipleObjects(3, all, INFINITE), WAIT_OBJECT_0 + 2);
    setter.join();
}

TEST(Sync, BadHandlesAndCountsFailTheWait) {
    HANDLE closed = CreateEvent(true, true);
    ASSERT_TRUE(CloseHandle(closed));
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);

    CHandles hs;
    HANDLE mutex = hs.Add(CreateMutex(false));
    EXPECT_FALSE(SetEvent(mutex)) << "a mutex is not an event";
    EXPECT_FALSE(ReleaseSemaphore(mutex, 1, nullptr));
    // One entry more than a wait accepts, all naming the same free mutex, so that only the count
    // can make the wait fail.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, mutex);
    EXPECT_EQ(WaitForMultipleObjects(0, many.data(), 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many.data(), 0), WAIT_FAILED);
    // The wait ends at index 0 and takes the mutex once, so a single release undoes it.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
}

TEST(Sync, ObjectOutlivesTheClosingOfAHandleDuringAWait) {
    HANDLE event = CreateEvent(true, false);
    // A second handle to the same event: setting it has to end a wait that was begun through the
    // first handle.
    HANDLE second = DuplicateHandle(event);
    ASSERT_NE(second, nullptr);
    std::atomic<DWORD> result{0};
    std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
    CloseHandle(event);
    SetEvent(second);
    waiter.join();
    // Either the wait started before the close and saw the event, or it came too late and failed.
    EXPECT_TRUE(result == WAIT_OBJECT_0 || result == WAIT_FAILED);
    CloseHandle(second);
}

TEST(Sync, FrameworkObjects) {
    // Recursive like the mutex: two locks by this thread need two unlocks.
    CCriticalSection cs;
    EXPECT_FALSE(cs.Unlock()) << "not held";
    EXPECT_TRUE(cs.Lock(0));
    EXPECT_TRUE(cs.Lock());
    bool otherGot = true;
    // Stays false only if the other thread neither counts as the holder nor manages to unlock.
    std::thread([&] { otherGot = cs.IsHeldByCurrentThread() || cs.Unlock(); }).join();
    EXPECT_FALSE(otherGot);
    EXPECT_TRUE(cs.Unlock());
    EXPECT_TRUE(cs.Unlock());
    // The critical section works without a waitable handle.
    EXPECT_EQ(cs.m_hObject, nullptr);

    CSemaphore sem(0, 2);
    EXPECT_FALSE(sem.Lock(0));
    LONG previous = -1;
    EXPECT_TRUE(sem.Unlock(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_TRUE(sem.Lock(0));

    CMutex mutex(true);
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());

    // The initial state comes first here and the manual reset second, the reverse of CreateEvent
    // above.
    CEvent event(false, true);
    EXPECT_FALSE(event.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(event.Lock(0));
    EXPECT_TRUE(event.Lock(0)) << "manual reset";
}

// A thread that records the messages it handles.
class CRecordingThread : public CWinThread {
public:
    // Written on the thread and read by the test only after the wait for the thread's end, so it
    // needs no lock.
    std::vector<UINT> seen;
    int initCalls = 0;

protected:
    bool InitInstance() override {
        ++initCalls;
        return true;
    }
    bool OnThreadMessage(const MSG& msg) override {
        seen.push_back(msg.message);
        return true;
    }
    // A value that a default would hardly give, so the exit code must have come from here.
    int ExitInstance() override { return 7; }
};

TEST(WinThread, SuspendedThreadTakesMessagesInOrderAndSignalsItsEnd) {
    CRecordingThread thread;
    // The object lives on the stack and must not delete itself when its thread ends.
    thread.m_bAutoDelete = false;
    ASSERT_TRUE(thread.CreateThread(CREATE_SUSPENDED));
    ASSERT_NE(thread.m_nThreadID, 0u);
    EXPECT_EQ(thread.initCalls, 0);
    // The queue takes messages before the thread has run, by thread id as well as through the
    // object.
    EXPECT_TRUE(NPlat::PostThreadMessage(thread.m_nThreadID, WM_USER + 1, 0, 0));
    EXPECT_TRUE(thread.PostThreadMessage(WM_USER + 2, 0, 0));
    EXPECT_TRUE(thread.PostThreadMessage(WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(thread.m_hThread, 0), WAIT_TIMEOUT);
    // Returns the suspend count from before the call: 1 while suspended, then 0 for a thread
    // already running.
    EXPECT_EQ(thread.ResumeThread(), 1u);
    EXPECT_EQ(thread.ResumeThread(), 0u);
    ASSERT_EQ(WaitForSingleObject(thread.m_hThread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.m_hThread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(thread.initCalls, 1);
    // WM_QUIT ended the loop without reaching the handler, so two of the three posted messages are
    // recorded.
    EXPECT_EQ(thread.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_FALSE(thread.PostThreadMessage(WM_USER, 0, 0)) << "the ended thread has no queue";
}

// Global because the handler below captures nothing.
std::vector<WPARAM> g_undelivered;

TEST(WinThread, MessagesLeftAtTheEndAreThrownAwayAndAnUnresumedThreadNeverRuns) {
    g_undelivered.clear(); // from an earlier run of this test in the process
    SetUndeliveredHandler([](const MSG& msg) { g_undelivered.push_back(msg.wParam); });
    auto* thread = new CRecordingThread;
    ASSERT_TRUE(thread->CreateThread(CREATE_SUSPENDED));
    // A handle of its own, so that the end of the thread can still be waited for once the object
    // is deleted.
    HANDLE handle = DuplicateHandle(thread->m_hThread);
    EXPECT_TRUE(thread->PostThreadMessage(WM_USER, 11, 0));
    delete thread;
    ASSERT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    CloseHandle(handle);
    EXPECT_EQ(g_undelivered, std::vector<WPARAM>{11});
    // Removed again, so that later tests do not add to the list.
    SetUndeliveredHandler(nullptr);
}

TEST(WinThread, PriorityIsKeptAndAttachedThreadHasAQueue) {
    CWinThread self;
    // No thread is attached yet, so there is no priority to report.
    EXPECT_EQ(self.GetThreadPriority(), THREAD_PRIORITY_ERROR_RETURN);
    self.AttachToCurrentThread();
    EXPECT_EQ(AfxGetThread(), &self);
    EXPECT_EQ(self.m_nThreadID, GetCurrentThreadId());
    EXPECT_TRUE(self.SetThreadPriority(THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(self.GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_TRUE(self.SetThreadPriority(THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(self.GetThreadPriority(), THREAD_PRIORITY_HIGHEST);
    // 3 lies just above THREAD_PRIORITY_HIGHEST and is not one of the defined levels.
    EXPECT_FALSE(self.SetThreadPriority(3));
    // This is the thread that runs the tests, so its priority is put back for those that follow.
    EXPECT_TRUE(self.SetThreadPriority(THREAD_PRIORITY_NORMAL));

    EXPECT_TRUE(NPlat::PostThreadMessage(GetCurrentThreadId(), WM_USER, 5, 0));
    EXPECT_EQ(WaitForSingleObject(self.GetMessageEvent(), 0), WAIT_OBJECT_0);
    MSG msg;
    ASSERT_TRUE(self.PeekMessage(&msg, true));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_FALSE(self.PeekMessage(&msg, true));
    // Must happen before self leaves its scope, or the thread would still refer to a dead object.
    // It also takes the queue away, as the refused post shows.
    self.DetachFromCurrentThread();
    EXPECT_EQ(AfxGetThread(), nullptr);
    EXPECT_FALSE(NPlat::PostThreadMessage(GetCurrentThreadId(), WM_USER, 5, 0));
}

// The descriptor of a manual-reset event polls readable exactly while the
// event is signalled, so that waits on sockets can end with the event.
TEST(SyncEventDescriptor, ReadableWhileSignalled) {
    CHandles h;
    // A timeout of 0 makes the poll return at once, with 1 if the descriptor is ready.
    auto readable = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    const HANDLE signalled = h.Add(CreateEvent(true, true));
    const int early = GetEventDescriptor(signalled);
    ASSERT_GE(early, 0);
    EXPECT_TRUE(readable(early)); // made after the event was set
    const HANDLE event = h.Add(CreateEvent(true, false));
    const int fd = GetEventDescriptor(event);
    ASSERT_GE(fd, 0);
    // Asking again gives the same descriptor instead of a new one.
    EXPECT_EQ(GetEventDescriptor(event), fd);
    EXPECT_FALSE(readable(fd));
    // Setting twice before one reset checks that the sets do not add up: a descriptor that counted
    // them would still be readable after the reset. The second round shows that it can be used
    // again.
    for (int round = 0; round < 2; ++round) {
        SetEvent(event);
        SetEvent(event);
        EXPECT_TRUE(readable(fd));
        ResetEvent(event);
        EXPECT_FALSE(readable(fd));
    }
    // Only manual-reset events: taking an auto-reset one would not read the descriptor.
    EXPECT_EQ(GetEventDescriptor(h.Add(CreateEvent(false, false))), -1);
    EXPECT_EQ(GetEventDescriptor(h.Add(CreateMutex(false))), -1);
}

} // namespace
