// Service sessions between two processes: the listener in a peer process,
// the clients here; a server that dies; clients of other users.
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "platform/localpipe.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace protocol_process_test {

using namespace NSessionTest;

const char* const kPipeUtf8 = "\\\\.\\pipe\\LvProc\\ClientInterface";
const CString kPipe = CString::FromUtf8(kPipeUtf8);

class ProtocolProcessTest : public CServiceRegistryTest {
protected:
    void StartServer() {
        m_server = Spawn({LV_PIPE_PEER, "server", kPipeUtf8});
        ASSERT_GT(m_server, 0);
    }
    void TearDown() override {
        if (m_server > 0) {
            ::kill(m_server, SIGKILL);
            ExitCode(m_server);
        }
        CServiceRegistryTest::TearDown();
    }
    // The client retries until the server's socket is there.
    ref_ptr<CTestClient> Connect(const wchar_t* protocol = nullptr, unsigned version = 0x4000) {
        ref_ptr<CTestClient> client(new CTestClient(protocol, version));
        EXPECT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe.GetString(), 20000), 1);
        return client;
    }

    pid_t m_server = -1;
};

TEST_F(ProtocolProcessTest, AConversationWithAServiceInAnotherProcess) {
    StartServer();
    // 16384 against 4: both sides agree on 4.
    ref_ptr<CTestClient> client = Connect(L"Small");
    EXPECT_EQ(client->GetProtocolVersionCommon(), 4u);
    ASSERT_TRUE(client->Request("Vers"));
    CDMOD_Simple_01 server;
    unsigned long length = client->LastReply()->GetLength();
    ASSERT_TRUE(server.Read(client->LastReply(), &length, nullptr));
    EXPECT_EQ(server.m_value.GetValue(), 4u);

    // Events of 1,008 and 1,009 bytes of data.
    ASSERT_TRUE(client->Request("Evnt"));
    ASSERT_TRUE(WaitUntil([&] { return client->Events().size() == 3; }));
    EXPECT_EQ(client->Events()[0].data, EventData(1008));
    EXPECT_EQ(client->Events()[1].data, EventData(1009));

    // 70,000 bytes are read as 12, 65,523 and 4,465.
    ASSERT_TRUE(client->Request("Big!"));
    ASSERT_EQ(client->LastReply()->GetLength(), 70000u);
    EXPECT_TRUE(HasPattern(reinterpret_cast<const unsigned char*>(client->LastReply()), 12, 70000));
    const std::vector<std::size_t> reads = client->Reads();
    const std::vector<std::size_t> expected{12, 65523, 4465};
    EXPECT_NE(std::search(reads.begin(), reads.end(), expected.begin(), expected.end()), reads.end());

    // "RGET": two sessions of one user on one computer are one pair.
    ref_ptr<CTestClient> second = Connect();
    RG<CString> users, computers;
    EXPECT_EQ(second->GetClientsOfServer(&users, &computers), 1);
    ASSERT_EQ(users.GetSize(), 1);
    EXPECT_EQ(users[0], NGUserInfo::GetUserNameW());
    EXPECT_EQ(computers[0], NGUserInfo::GetComputerNameW());

    // "Clos" answered by "Retu" 0.
    EXPECT_EQ(client->Close(), 1);
    EXPECT_EQ(client->GetError(), 0u);
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
    // The server closes the other: the close event.
    CCloseWatch watch;
    second->AttachObserver(&watch);
    ASSERT_TRUE(second->Request("Shut"));
    EXPECT_TRUE(watch.WaitClosed(std::chrono::seconds(10)));
    second->DetachObserver(&watch);
    EXPECT_TRUE(m_log.Logged(10899).empty());
}

TEST_F(ProtocolProcessTest, AKilledServerClosesTheClientAtOnce) {
    StartServer();
    ref_ptr<CTestClient> client = Connect();
    ASSERT_TRUE(client->Request("Echo"));
    CCloseWatch watch;
    client->AttachObserver(&watch);
    ASSERT_EQ(::kill(m_server, SIGKILL), 0);
    ExitCode(m_server);
    m_server = -1;
    // The broken connection is seen as it happens, not after a time-out.
    EXPECT_TRUE(watch.WaitClosed(std::chrono::milliseconds(1000)));
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client->Request("Echo"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    client->DetachObserver(&watch);
}

TEST_F(ProtocolProcessTest, ASecondServiceOfTheSameNameIsKeptOut) {
    StartServer();
    ref_ptr<CTestClient> first = Connect(); // the first service serves
    ref_ptr<CTestListener> second(new CTestListener(kPipe));
    ASSERT_TRUE(second->CreateThreadEx(nullptr, false));
    EXPECT_TRUE(WaitUntil([&] { return !m_log.Logged(10834).empty(); }));
    second->TerminateThread(COstrelTick(0));
    EXPECT_TRUE(first->Request("Echo"));
    // The socket is still the first service's.
    ref_ptr<CTestClient> later = Connect();
    EXPECT_TRUE(later->Request("Echo"));
}

// Only root can run a client as another user.
TEST_F(ProtocolProcessTest, ClientsOfOtherUsersNeedTheServiceGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
    const group* users = ::getgrnam("users");
    if (!users) GTEST_SKIP() << "needs the group users";
    const std::string gid = std::to_string(users->gr_gid);
    {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"ServiceGroup", L"users"));
    }
    StartServer();
    ref_ptr<CTestClient> probe = Connect(); // the socket is there
    probe->Close();
    std::string socket;
    ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(kPipe, &socket));
    struct stat st {};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, users->gr_gid);
    // Everyone may reach the socket now; the server itself still checks who comes.
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    // Other users pass through the test's own folders; the folders above must let them already.
    std::string stop;
    ASSERT_TRUE(LetOthersPass(socket, m_dir.Path(), &stop));
    if (!stop.empty()) GTEST_SKIP() << stop << " does not let other users pass";

    struct Case {
        std::vector<std::string> identity;
        int exitCode;
    };
    const Case cases[] = {
        {{"--reuid=65534", "--regid=65534", "--clear-groups"}, 1},
        {{"--reuid=65534", "--regid=65534", "--groups=" + gid}, 0},
        {{"--reuid=65534", "--regid=" + gid, "--clear-groups"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"/usr/bin/setpriv"};
        args.insert(args.end(), c.identity.begin(), c.identity.end());
        args.insert(args.end(), {LV_PIPE_PEER, "client", kPipeUtf8});
        const pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(ExitCode(pid), c.exitCode) << c.identity[2];
    }
}

} // namespace protocol_process_test
