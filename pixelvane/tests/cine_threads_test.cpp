// Cine across threads: the "Cine" queue's worker asks a real window on the
// test's thread for each frame. Playing shows every frame in order, pausing
// stops the frames, and storms of stops, pauses and speed changes during
// play, and commands stopped from other threads while the worker re-queues
// them, never hang. Built for ThreadSanitizer too.
#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/terminatemgr.h"
#include "pixelvane/cinecmd.h"
#include "pixelvane/cinecontext.h"
#include "platform/ui/winapp.h"
#include "testsupport/deadline.h"
#include "testsupport/uipump.h"

#include "cinetest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

class CApp : public CWinApp {
public:
    CApp() : CWinApp(L"Lumivue Cine Test") {}
};

// Steps its cine for each frame message while the cine plays and notes the
// frames shown; counts the messages it turned down.
class CCineWindow : public NTest::CBufferViewport {
public:
    LRESULT OnDisplayNextFrame(WPARAM, LPARAM) {
        ++m_asked;
        if (!m_cine || m_cine->IsCinePaused()) return 0;
        m_cine->StepCurrentFrameIndex();
        if (m_cine->GetCurrentFrameIndex() >= m_cine->GetFrameCount() && m_cine->GetFrameCount() > 0) ++m_outside;
        m_shown.push_back(m_cine->GetCurrentFrameIndex());
        return 1;
    }
    int Shown() const { return static_cast<int>(m_shown.size()); }

    ref_ptr<CVCineContext> m_cine;
    std::vector<int> m_shown; // window thread only
    int m_asked = 0;
    int m_outside = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCineWindow, NTest::CBufferViewport)
ON_MESSAGE(WM_CINE_DISPLAY_NEXT_FRAME, OnDisplayNextFrame)
END_MESSAGE_MAP()

struct CCineFixture {
    explicit CCineFixture(int frameCount) : frames(frameCount) {
        EXPECT_TRUE(window.CreateEx(0, WC_WND, L"Cine", WS_POPUP, CRect(0, 0, 2, 2), nullptr, 0));
        window.m_cine = new CVCineContext(&window);
        window.m_cine->Init(frames.contexts, nullptr);
    }
    ~CCineFixture() {
        window.m_cine->StopCine();
        // The worker may still wait for an answer: it gets one, then finds the cine stopped.
        NTest::PumpUntil(app, [] { return CVCineCmd::GetQueue()->IsEmpty(); }, NTest::kDeadlineMs / 1000.0);
        window.m_cine = nullptr;
        window.DestroyWindow();
    }
    bool PumpUntil(const std::function<bool()>& done) { return NTest::PumpUntil(app, done, NTest::kDeadlineMs / 1000.0); }
    void PumpFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        NTest::PumpUntil(app, [end] { return std::chrono::steady_clock::now() >= end; }, 60);
    }

    CApp app;
    NTest::CCineFrames frames;
    CCineWindow window;
};

// Runs work on a thread of its own; a run that does not end within the long
// time-out has hung, and the process ends at once rather than wait for it.
void RunOrAbort(CCineFixture& f, const std::function<void()>& work, const char* what) {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        work();
        done = true;
    });
    if (!NTest::PumpUntil(f.app, [&] { return done.load(); }, NTest::kLongTimeout.count())) {
        std::fprintf(stderr, "%s hung\n", what);
        std::abort();
    }
    runner.join();
}

TEST(CineThreads, PlaysEveryFrameInOrderUntilPaused) {
    CCineFixture f(6);
    CVCineContext& cine = *f.window.m_cine;
    cine.SetSpeed(200);
    cine.SetDirection(CINE_BOUNCE);
    cine.SetPaused(false);
    EXPECT_FALSE(cine.IsCinePaused());
    ASSERT_TRUE(f.PumpUntil([&] { return f.window.Shown() >= 24; }));
    cine.SetPaused(true);
    // One frame message at a time: each shows the next frame of the sweep.
    const std::vector<int> sweep = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
    for (int i = 0; i < f.window.Shown(); ++i)
        ASSERT_EQ(f.window.m_shown[i], sweep[i % sweep.size()]) << "frame " << i;
    EXPECT_EQ(f.window.GetImageContext(), cine.GetCurrentFrame());

    const int shown = f.window.Shown();
    ASSERT_TRUE(f.PumpUntil([] { return CVCineCmd::GetQueue()->IsEmpty(); })) << "a paused cine leaves the queue";
    f.PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(f.window.Shown(), shown) << "no frame after the pause";

    cine.SetSpeed(100);
    cine.SetPaused(false);
    ASSERT_TRUE(f.PumpUntil([&] { return f.window.Shown() >= shown + 5; })) << "resumed";
}

TEST(CineThreads, FramesRemovedWhilePlayingKeepTheRangeInTheList) {
    CCineFixture f(8);
    CVCineContext& cine = *f.window.m_cine;
    cine.SetSpeed(200);
    cine.SetPaused(false);
    while (cine.GetFrameCount() > 1) {
        const int before = f.window.Shown();
        ASSERT_TRUE(f.PumpUntil([&] { return f.window.Shown() >= before + 3; }));
        cine.RemoveFrame(cine.GetFrameCount() - 1 - (cine.GetFrameCount() % 2)); // the end, or just before it
    }
    const int before = f.window.Shown();
    ASSERT_TRUE(f.PumpUntil([&] { return f.window.Shown() >= before + 3; })) << "one frame still plays";
    EXPECT_EQ(f.window.m_outside, 0);
    EXPECT_EQ(f.window.m_shown.back(), 0);
}

TEST(CineThreads, StormsOfStopsPausesAndSpeedsNeverHang) {
    CCineFixture f(5);
    CVCineContext& cine = *f.window.m_cine;
    cine.SetPaused(false);
    std::mt19937 random(72);
    for (int n = 0; n < 600; ++n) {
        switch (random() % 6) {
        case 0: cine.SetPaused(true); break;
        case 1: cine.SetPaused(false); break;
        case 2: cine.StopCine(); break;
        case 3: cine.SetSpeed(static_cast<int>(random() % 200) + 1); break;
        case 4: cine.SetDirection(static_cast<EVCineDir>(random() % 3 + 1)); break;
        default: break;
        }
        // Now and then the window's thread is busy while frames are due.
        if (n % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (n % 3 == 0) f.PumpFor(std::chrono::milliseconds(1));
    }
    cine.SetSpeed(200);
    cine.SetPaused(false);
    const int before = f.window.Shown();
    ASSERT_TRUE(f.PumpUntil([&] { return f.window.Shown() >= before + 3; })) << "still plays after the storm";
}

// Commands stopped from other threads while the worker runs and re-queues
// them: a stop that held the command while it waited for the queue would
// meet the worker holding the queue while it waited for the command.
TEST(CineThreads, CommandsStoppedFromOtherThreadsNeverHang) {
    CCineFixture f(2);
    RunOrAbort(
        f,
        [&] {
            std::vector<std::thread> stormers;
            for (int t = 0; t < 3; ++t)
                stormers.emplace_back([&, t] {
                    std::mt19937 random(static_cast<unsigned>(t));
                    for (int n = 0; n < 1000; ++n) {
                        ref_ptr<CVCineCmd> command(new CVCineCmd);
                        command->Start(&f.window, 1 + random() % 2);
                        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 3000);
                        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
                        command->Stop();
                        EXPECT_FALSE(command->IsRunning());
                        command->Start(&f.window, 1);
                        EXPECT_FALSE(command->IsRunning()) << "a stopped command stays stopped";
                    }
                });
            for (auto& t : stormers) t.join();
        },
        "stopping commands");
    ASSERT_TRUE(f.PumpUntil([] { return CVCineCmd::GetQueue()->IsEmpty(); })) << "every command left the queue";
}

// The application ends its singletons while a frame message waits for its
// thread: the cine worker lets the message go instead of keeping the end waiting.
TEST(CineThreads, EndingTheApplicationDuringPlayDoesNotWaitForTheWindow) {
    CCineFixture f(3);
    CVCineContext& cine = *f.window.m_cine;
    cine.SetSpeed(200);
    cine.SetPaused(false);
    ASSERT_TRUE(f.PumpUntil([&] { return f.window.Shown() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // a frame message now waits for this thread
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        if (!NTest::WaitUntil([&] { return ended.load(); })) {
            std::fprintf(stderr, "the end waited for the window's thread\n");
            std::abort();
        }
    });
    CGTerminateMgr::Terminate(); // on the window's thread, which does not pump meanwhile
    ended = true;
    watchdog.join();
    cine.SetPaused(true);
}

} // namespace
