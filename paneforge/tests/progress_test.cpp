// The desktop's progress bar in pane 0 of its first window's status bar:
// ranges beyond 16 bits, and requests from many threads at once handed to
// the user-interface thread.
#include "desk_fixture.h"

#include "platform/ui/commctrl.h"
#include "platform/ui/statusbar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Opens a desktop with one group of windows and checks the progress bar in its status bar, first
// from one thread and then from eight. The desktop is both the door for requests and the place to
// fetch the bar for reading back. In the threaded test the main thread has to keep dispatching
// messages, since the requests are carried out there. Both tests close the desktop themselves.
class Progress : public NTest::CDeskTest {
protected:
    NTest::CTestDeskTop* OpenDesk() {
        UseGroups({L"1 2"});
        return NewRoot(DeskKey(nullptr));
    }
};

TEST_F(Progress, TheBarSitsInPaneZeroAndKeepsRangesAbove16Bits) {
    NTest::CTestDeskTop* desk = OpenDesk();
    ASSERT_EQ(desk->GetProgressBar(), nullptr);
    // In 16 bits 65536 would become 0 and 250000 would become 53392; the last case also goes past
    // the negative end.
    struct Case {
        int lower, upper;
    } cases[] = {{0, 100}, {0, 65536}, {10, 250000}, {-70000, 70000}};
    for (const Case& c : cases) {
        desk->SetProgressBar(c.lower, c.upper, L"Loading images");
        CProgressCtrl* bar = desk->GetProgressBar();
        ASSERT_NE(bar, nullptr);
        int lower = 0, upper = 0;
        bar->GetRange(lower, upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper) << "the range wrapped";
        // A new range puts the position at its lower end, not at zero.
        EXPECT_EQ(bar->GetPos(), c.lower);
        EXPECT_TRUE(bar->GetStyle() & WS_VISIBLE);
    }
    CProgressCtrl* bar = desk->GetProgressBar();
    CStatusBar* status = desk->GetDeskTopWnd(0)->GetStatusBar();
    EXPECT_EQ(bar->GetParent(), status);
    CRect pane, rect;
    status->GetItemRect(0, &pane);
    bar->GetWindowRect(&rect);
    // The bar's rectangle comes in screen coordinates and must be converted before it can be
    // compared with the pane's.
    status->ScreenToClient(&rect);
    EXPECT_EQ(rect.right, 792);
    EXPECT_EQ(rect.top, pane.top);
    EXPECT_EQ(rect.bottom, pane.bottom);
    EXPECT_GT(rect.left, 2) << "no room left for the text";

    desk->SetPosProgressBar(30);
    EXPECT_EQ(bar->GetPos(), 30);
    desk->RemoveProgressBar();
    // Removing only hides the bar: its window still exists and its style can be read.
    EXPECT_FALSE(bar->GetStyle() & WS_VISIBLE);
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
}

TEST_F(Progress, EightThreadsSetTheBarThroughTheUserInterfaceThread) {
    NTest::CTestDeskTop* desk = OpenDesk();
    // The lower bound names the thread and the upper one the call. With 40 calls and steps of 1000
    // the threads' upper bounds never overlap.
    constexpr int kThreads = 8, kCalls = 40;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([desk, t, &done] {
            for (int i = 0; i < kCalls; ++i) desk->SetProgressBar(t, 100000 + t * 1000 + i, L"Loading");
            ++done;
        });
    // The user-interface thread runs what they hand it until all are through.
    while (done < kThreads) {
        // Dispatching comes before the joins, because the threads' requests need this thread; it
        // yields when there is nothing to run.
        if (!NMessageImpl::DispatchMessages()) std::this_thread::yield();
    }
    for (std::thread& thread : threads) thread.join();
    CProgressCtrl* bar = desk->GetProgressBar();
    ASSERT_NE(bar, nullptr);
    int lower = -1, upper = -1;
    bar->GetRange(lower, upper);
    ASSERT_GE(lower, 0);
    ASSERT_LT(lower, kThreads);
    // If thread 3 came last, the range must be 3 to 103039, its call number 39; a mix of two
    // threads or an earlier call fails.
    EXPECT_EQ(upper, 100000 + lower * 1000 + kCalls - 1) << "the last request of a thread was not the one shown";
    ASSERT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
}

} // namespace
