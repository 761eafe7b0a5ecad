// The shared database client asked for by many threads at once: one client
// object is made, and every thread gets it (or, while the service is down,
// nothing), without a data race.
#include "listfacade_fixture.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace {

using NListFacadeTest::ServicePipe;
using NListFacadeTest::SharedClient;

class ListFacadeThreads : public NListFacadeTest::CListFacadeTest {
protected:
    // What each of 16 threads, let go together, got.
    static std::vector<ref_ptr<CSDB_Local_Client>> AskAtOnce() {
        constexpr int kThreads = 16;
        std::vector<ref_ptr<CSDB_Local_Client>> got(kThreads);
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                got[static_cast<std::size_t>(i)] = CLVListFacade::LocalDBClient();
            });
        for (std::thread& t : threads) t.join();
        return got;
    }
};

TEST_F(ListFacadeThreads, SixteenThreadsShareOneClient) {
    if (SharedClient()) GTEST_SKIP() << "an earlier test of this process made the shared client";
    PointServicesAt(ServicePipe());
    for (const ref_ptr<CSDB_Local_Client>& client : AskAtOnce()) EXPECT_FALSE(client);
    CSDB_Local_Client* const kept = SharedClient();
    ASSERT_NE(kept, nullptr);

    StartService();
    for (const ref_ptr<CSDB_Local_Client>& client : AskAtOnce()) {
        ASSERT_TRUE(client);
        EXPECT_EQ(client.get(), kept);
        EXPECT_EQ(client->GetStatus(), CSProtocol::statusOpen);
    }
}

} // namespace
