// The listener of a service in a process of its own under clients that hold
// it up: blocks declared large and never sent, a body that stops half-way,
// hundreds of clients at once.
#include "basecraft/gkey.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/rawclient.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace listener_process_test {

using namespace NSessionTest;

const char* const kPipeUtf8 = "\\\\.\\pipe\\LvLoad\\ClientInterface";
const CString kPipe = CString::FromUtf8(kPipeUtf8);

// The resident memory of a process in bytes, 0 when it cannot be read.
std::size_t ResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

class ListenerProcessTest : public CServiceRegistryTest {
protected:
    void StartServer() {
        m_server = Spawn({LV_PIPE_PEER, "server", kPipeUtf8});
        ASSERT_GT(m_server, 0);
        // Served once a client gets its answer.
        ref_ptr<CTestClient> client(new CTestClient());
        ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe.GetString(), 20000), 1);
        ASSERT_TRUE(client->Request("Echo"));
        client->Close();
    }
    void TearDown() override {
        Stop(m_server);
        CServiceRegistryTest::TearDown();
    }
    static void SetService(const wchar_t* name, DWORD value) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagDWORD(name, value));
    }

    pid_t m_server = -1;
};

TEST_F(ListenerProcessTest, BlocksDeclaredLargeAndNeverSentHoldLittleMemory) {
    StartServer();
    const std::size_t before = ResidentBytes(m_server);
    ASSERT_GT(before, 0u);
    // Sixteen sessions, half of them in their handshake, each announcing the
    // largest block the service reads and sending nothing of it.
    std::vector<std::unique_ptr<CRawClient>> clients;
    for (int i = 0; i < 16; ++i) {
        auto client = std::make_unique<CRawClient>(kPipe);
        ASSERT_TRUE(client->IsConnected());
        if (i % 2) {
            ASSERT_TRUE(client->Handshake());
        }
        ASSERT_TRUE(client->SendHead(i % 2 ? "Echo" : "Init", 256u << 20, 100));
        clients.push_back(std::move(client));
    }
    // The service has read every head once a later client is served.
    ref_ptr<CTestClient> probe(new CTestClient());
    ASSERT_EQ(probe->Open(CSProtocol::typeNamedPipe, kPipe.GetString(), 20000), 1);
    ASSERT_TRUE(probe->Request("Echo"));
    for (int i = 0; i < 20; ++i) {
        const std::size_t now = ResidentBytes(m_server);
        ASSERT_LT(now, before + (100u << 20)) << "after " << i * 50 << " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    probe->Close();
}

TEST_F(ListenerProcessTest, ABodyThatStopsHalfWayIsDroppedAfterTheSessionTimeout) {
    SetService(L"SessionTimeout", 1000);
    StartServer();
    CRawClient idle(kPipe), stalled(kPipe);
    ASSERT_TRUE(idle.Handshake());
    ASSERT_TRUE(stalled.Handshake());
    ASSERT_TRUE(stalled.SendHead("Echo", 100000, 70000));
    EXPECT_TRUE(stalled.EndsWithin(std::chrono::seconds(15)));
    // A session between blocks waits for its next request without limit.
    EXPECT_FALSE(idle.EndsWithin(std::chrono::milliseconds(1500)));
    EXPECT_TRUE(idle.SendHead("Echo", 16, 4));
    unsigned char reply[16];
    ASSERT_TRUE(idle.Receive(reply, sizeof reply));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), 4), "Echo");
}

TEST_F(ListenerProcessTest, FiveHundredClientsAtOnceAreAllServed) {
    // Every session holds a few descriptors on both sides.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 8192 && files.rlim_max > files.rlim_cur) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    StartServer();
    constexpr int kClients = 500;
    std::atomic<int> tried{0}, served{0};
    // The service holds all 500 sessions at once, but at most 50 clients are
    // in their handshake or request together: with 500 on a loaded two-core
    // machine, a client's own thread could wait past its 2 s session lock
    // for the processor, which says nothing of the service.
    std::counting_semaphore<50> connecting(50);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&] {
            ref_ptr<CTestClient> client(new CTestClient());
            connecting.acquire();
            if (client->Open(CSProtocol::typeNamedPipe, kPipe.GetString(), 10000) == 1 && client->Request("Echo"))
                ++served;
            connecting.release();
            ++tried;
            // Every client stays until all have had their turn.
            WaitUntil([&] { return tried == kClients; }, std::chrono::seconds(60));
            client->Close();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(served, kClients);
}

} // namespace listener_process_test
