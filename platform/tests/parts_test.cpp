// Work shared out among threads: the parts cover the range once, the
// caller does the first, a part's exception reaches the caller only after
// every part has ended, and parts may run in parts. Work run detached neither keeps its caller
// nor waits for other such work.
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct SPart {
    std::size_t begin, end;
    std::thread::id thread;
};

std::vector<SPart> PartsOf(std::size_t n, std::size_t perPart, unsigned maxParts) {
    std::mutex lock;
    std::vector<SPart> parts;
    NPlat::RunInParts(n, perPart, maxParts, [&](std::size_t begin, std::size_t end) {
        std::lock_guard hold(lock);
        parts.push_back({begin, end, std::this_thread::get_id()});
    });
    std::sort(parts.begin(), parts.end(), [](const SPart& a, const SPart& b) { return a.begin < b.begin; });
    return parts;
}

TEST(RunInParts, PartsCoverTheRangeOnceAndTheCallerDoesTheFirst) {
    const std::size_t cores = NPlat::UsableProcessorCount();
    struct SCase {
        std::size_t n, perPart;
        unsigned maxParts;
        std::size_t parts; // as many as the processors allow, up to this
    } const cases[] = {
        {1, 1, 4, 1}, // one item: one part
        {10, 100, 4, 1}, // fewer items than a part takes
        {1000, 100, 4, 4}, // the most parts asked for
        {1000, 100, 0, 1}, // no more than one, however it is asked
        {1001, 250, 8, 4}, // a remainder: four parts of at least 250
        {7, 1, 64, 7}, // no more parts than items
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " items, " << c.perPart << " a part, at most " << c.maxParts);
        const std::vector<SPart> parts = PartsOf(c.n, c.perPart, c.maxParts);
        EXPECT_EQ(parts.size(), std::min(c.parts, cores));
        std::size_t next = 0;
        for (const SPart& p : parts) {
            EXPECT_EQ(p.begin, next);
            EXPECT_LT(p.begin, p.end);
            EXPECT_GE(p.end - p.begin, std::min(c.perPart, c.n));
            next = p.end;
        }
        EXPECT_EQ(next, c.n);
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts.front().thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(PartsOf(0, 1, 4).empty()) << "nothing to do calls nothing";
}

TEST(RunInParts, AnExceptionReachesTheCallerOnceEveryPartHasEnded) {
    // Four items in as many parts as there are processors, up to four: the
    // caller's part, or (with more than one) a part that starts at item 2.
    const int parts = std::min(4, static_cast<int>(NPlat::UsableProcessorCount()));
    for (const std::size_t failing : {std::size_t{0}, std::size_t{2}}) {
        if (failing > 0 && parts < 2) continue;
        SCOPED_TRACE(testing::Message() << "part at " << failing << " throws");
        std::atomic<int> ended{0};
        try {
            NPlat::RunInParts(4, 1, 4, [&](std::size_t begin, std::size_t) {
                if (begin == failing) throw std::runtime_error("part failed");
                // The others take their time: the caller must wait for them.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++ended;
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part failed");
        }
        EXPECT_EQ(ended.load(), parts - 1);
    }
}

TEST(RunInParts, PartsThatRunInPartsEndAndTheirPartsRunAtOnce) {
    // Every inner part of every outer part runs once; the parts of one call
    // wait for each other (a part run only after another ended would wait
    // until the limit): they run at once on threads of their own.
    const std::size_t parts = std::min<std::size_t>(4, NPlat::UsableProcessorCount());
    std::atomic<int> inner{0};
    std::mutex lock;
    std::condition_variable arrived;
    std::size_t waiting = 0;
    bool together = false;
    NPlat::RunInParts(parts, 1, 4, [&](std::size_t, std::size_t) {
        {
            std::unique_lock hold(lock);
            if (++waiting == parts) arrived.notify_all();
            together |= arrived.wait_for(hold, std::chrono::seconds(30), [&] { return waiting == parts; });
        }
        NPlat::RunInParts(8, 1, 8, [&](std::size_t begin, std::size_t end) { inner += static_cast<int>(end - begin); });
    });
    EXPECT_TRUE(together);
    EXPECT_EQ(inner.load(), static_cast<int>(parts) * 8);
}

// Each work waits for the caller to go on, and for the other to have
// started: a caller kept until its work ends, or works run one after the
// other, would leave a work waiting until its (generous) limit.
TEST(RunDetached, WorksRunAtOnceOnThreadsOfTheirOwnWhileTheCallerGoesOn) {
    struct SShared {
        std::mutex lock;
        std::condition_variable changed;
        bool callerOn = false;
        int started = 0, ended = 0;
        bool allMet = true;
        std::vector<std::thread::id> threads;
    };
    auto shared = std::make_shared<SShared>();
    auto work = [shared] {
        std::unique_lock hold(shared->lock);
        shared->threads.push_back(std::this_thread::get_id());
        ++shared->started;
        shared->changed.notify_all();
        const bool met = shared->changed.wait_for(hold, std::chrono::seconds(60),
                                                  [&] { return shared->callerOn && shared->started == 2; });
        shared->allMet = shared->allMet && met;
        ++shared->ended;
        shared->changed.notify_all();
    };
    ASSERT_TRUE(NPlat::RunDetached(work));
    ASSERT_TRUE(NPlat::RunDetached(work));
    std::unique_lock hold(shared->lock);
    shared->callerOn = true;
    shared->changed.notify_all();
    ASSERT_TRUE(shared->changed.wait_for(hold, std::chrono::seconds(120), [&] { return shared->ended == 2; }));
    EXPECT_TRUE(shared->allMet);
    ASSERT_EQ(shared->threads.size(), 2u);
    EXPECT_NE(shared->threads[0], shared->threads[1]);
    for (const std::thread::id& thread : shared->threads) EXPECT_NE(thread, std::this_thread::get_id());
}

} // namespace

namespace {

// A program that ends at once waits for the work it started early, all of
// it, not just the first to end.
TEST(RunEarly, AwaitEarlyWorkReturnsOnlyOnceEveryEarlyWorkHasEnded) {
    struct SShared {
        std::mutex lock;
        std::condition_variable changed;
        bool release[2] = {false, false};
        std::atomic<int> ended{0};
    };
    auto shared = std::make_shared<SShared>();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(NPlat::RunEarly([shared, i] {
            std::unique_lock hold(shared->lock);
            shared->changed.wait(hold, [&] { return shared->release[i]; });
            ++shared->ended;
        }));
    std::atomic<bool> awaited{false};
    std::thread ender([&] {
        NPlat::AwaitEarlyWork();
        awaited = true;
    });
    const auto release = [&](int i) {
        std::lock_guard hold(shared->lock);
        shared->release[i] = true;
        shared->changed.notify_all();
    };
    release(1);
    // Not a timing claim: the wait must still be on while one work runs.
    while (shared->ended < 1) std::this_thread::yield();
    EXPECT_FALSE(awaited);
    release(0);
    ender.join();
    EXPECT_TRUE(awaited);
    EXPECT_EQ(shared->ended, 2);
}

} // namespace
