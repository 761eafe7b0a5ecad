// The monitor system is made once, whichever thread asks first: threads
// that ask together get the same system (also under ThreadSanitizer).
#include "monitor_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class MonitorThreads : public NTest::CMonitorTest {};

TEST_F(MonitorThreads, ThreadsAskingTogetherGetOneSystem) {
    UseScreens({CRect(0, 0, 1920, 1200), CRect(1920, 0, 3840, 1200)});
    CCtlMonitorSystem::Instance()->Terminate();
    std::vector<CCtlMonitorSystem*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = CCtlMonitorSystem::Instance(); });
    for (auto& t : threads) t.join();
    for (CCtlMonitorSystem* system : seen) EXPECT_EQ(system, seen.front());
    EXPECT_EQ(seen.front()->GetMonitorCount(), 2);
}

} // namespace
