// Log-off and log-on while eight threads demand permissions: each demand
// asks a principal that its own count keeps alive.
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "authority/permission.h"
#include "testsupport/logcapture.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(AuthorityThreads, LogOffAmidEightDemandingThreads) {
    NTest::CTempDir dir;
    // Demands between a log-off and the next log-on log their refusal.
    NTest::CLogCapture log(dir / "log.txt");
    CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    CAuthority::Instance()->LogOn();
    std::atomic<bool> stop{false};
    std::atomic<int> granted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            CPrincipalPermission permission(L"StudyViewer|StudyExporter");
            while (!stop.load()) {
                if (permission.Demand()) ++granted;
                CAuthority::Instance()->GetUserInfo();
            }
        });
    for (int round = 0; round < 300; ++round) {
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->LogOn();
        if (round % 50 == 0) {
            const int before = granted.load();
            NTest::WaitUntil([&] { return granted.load() > before; });
        }
    }
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_GT(granted.load(), 0);
    CAuthority::Instance()->Terminate();
}

} // namespace
