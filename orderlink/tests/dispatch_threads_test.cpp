// Removing an implementation while other threads dispatch to it: each call
// keeps the configuration it started with, so the implementation goes only
// when the last call that uses it returns.
#include "risfixture.h"

#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using NTest::CRisTest;

class RisDispatchThreads : public CRisTest {};

TEST_F(RisDispatchThreads, RemoveDllAmidFourDispatchingThreads) {
    ASSERT_TRUE(Init());
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            NDcm::CSet set;
            while (!stop.load()) {
                if (Manager()->QueryList(nullptr, nullptr) == RIS_S_OK) ++answered;
                Manager()->Notification(RIS_N_VIEWING_STARTED, set);
                Manager()->IsFunctionImplemented(RIS_FUNC_LIST);
                Manager()->GetErrorText(RisCode(0x80040400u));
            }
        });
    for (int round = 0; round < 10; ++round) {
        // What the implementation serves, read when it is made.
        Scripted(L"Churn", L"Churn", {3, 10});
        ASSERT_TRUE(Manager()->InstallDll(CString::FromUtf8(ORDERLINK_SCRIPTED), L"Churn"));
        CRRisDll* dll = Manager()->GetDll(0);
        CGKey key;
        ASSERT_TRUE(key.Open(m_base, L"Implementation\\Churn"));
        RG<CRRisDll*> dlls;
        dlls.Add(dll);
        Manager()->SetFunctionDlls(RIS_FUNC_LIST, dlls);
        Manager()->SetFunctionDlls(RIS_FUNC_NOTIFICATION, dlls);
        // Let the dispatchers reach it before it goes.
        const int before = answered.load();
        for (int spin = 0; spin < 100000 && answered.load() == before; ++spin) std::this_thread::yield();
        key.Close();
        ASSERT_TRUE(Manager()->RemoveDll(dll));
    }
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(Manager()->GetDllCount(), 0);
}

} // namespace
