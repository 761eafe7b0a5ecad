// Associations over TCP with DCMTK as the peer: echoscu against our SCP,
// our requester against storescp (accepting and refusing), a connection
// that never sends a PDU, and the relay between both.
#include "tagstream/net/listener.h"
#include "tagstream/net/syncsocket.h"
#include "testsupport/deadline.h"

#include "tagstream/net/tests/storingscp.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <future>
#include <sstream>

using namespace NNetTest;
using namespace std::chrono_literals;
using NDcm::CPresCtxt;

namespace {

// Each attempt draws a new port and stores it in *port before trying to listen on it, so after a
// success *port is the port of the returned listener. After five failures it holds the last port
// tried, next to a null result.
std::unique_ptr<IDcmListener> Listen(unsigned* port) {
    for (int tries = 0; tries < 5; ++tries)
        if (auto listener = IDcmListener__CreateInstance(*port = FreePort())) return listener;
    return nullptr;
}

// Takes one connection and waits (up to the ARTIM time-out) for its
// A-ASSOCIATE-RQ; false when none came.
bool AwaitRequest(IDcmListener& listener, WORD artim) {
    std::unique_ptr<IDcmAssocAC> assoc = listener.Accept(ref_ptr<IDcmFeedback>());
    // A failed accept and a request that never came both end as false, so a caller cannot tell
    // them apart.
    if (!assoc) return false;
    // Set before ReceiveRequest, because that call is the wait the time-out has to bound.
    assoc->SetArtimTimeout(artim);
    return assoc->ReceiveRequest();
}

} // namespace

TEST(Network, EchoscuSucceedsAgainstOurScp) {
    NTest::CTempDir dir;
    CScpServer server;
    ASSERT_TRUE(server.IsListening());
    // The three echoes share one association, which is why Served() is expected to be 1 while the
    // log holds three responses.
    CProcess echoscu({"echoscu", "-v", "-aec", kOwnAE, "--repeat", "3", "127.0.0.1", std::to_string(server.Port())},
                     dir / "echoscu.log");
    EXPECT_EQ(echoscu.Wait(NTest::kDeadlineMs), 0) << NTest::ReadFile(dir / "echoscu.log");
    EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
    EXPECT_EQ(server.Served(), 1);
    const std::string log = NTest::ReadFile(dir / "echoscu.log");
    std::size_t echoes = 0;
    // Each search resumes one character after the last match; npos ends the loop before it is ever
    // incremented.
    for (std::size_t at = 0; (at = log.find("Received Echo Response (Success)", at)) != std::string::npos; ++at)
        ++echoes;
    EXPECT_EQ(echoes, 3u) << log;
}

TEST(Network, RequesterAssociatesWithStorescpAndReleases) {
    NTest::CTempDir dir;
    // The debug log carries the "Their Implementation" lines that are searched for at the end.
    CStoreScp scp(dir.Path(), dir / "storescp.log", {"-d"});
    ASSERT_TRUE(scp.m_listening);
    std::unique_ptr<IDcmAssocRQ> assoc = scp.Connect();
    ASSERT_TRUE(assoc);
    assoc->SetTimeout(20);
    // The empty transfer syntax stands for the default pair, explicit and implicit VR little
    // endian, so storescp has two to choose from.
    ASSERT_TRUE(assoc->Request(L"STORESCP", L"LUMIVUE", {CPresCtxt(CGUID(kVerification), CGUID())}));
    EXPECT_TRUE(assoc->IsEstablished());
    ASSERT_EQ(assoc->GetPresCtxtCount(), 1);
    EXPECT_EQ(assoc->GetPresCtxt(0)->m_result, CPresCtxt::acceptance);
    // Only the 11 characters of the name are compared, since DCMTK appends its release number to
    // them.
    EXPECT_EQ(assoc->GetAppInfoPeer().m_implementationVersionName.Left(11), L"OFFIS_DCMTK");
    EXPECT_GT(assoc->GetPeerMaxPduLength(), 0);

    // One echo, then the release.
    NDcm::CCommandRQ echo(NDcm::msgCEcho, CGUID(kVerification), CGUID());
    NDcm::CCommandRSP response;
    ASSERT_TRUE(assoc->PerformRequest(&response, nullptr, &echo, nullptr));
    EXPECT_EQ(response.GetMessageIndex(), 1);
    EXPECT_TRUE(assoc->Release());
    EXPECT_FALSE(assoc->IsEstablished());
    EXPECT_GT(assoc->GetBytesSent(), 0u);

    // storescp saw who we are.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // storescp is a separate process and may write its log after Release() has returned here.
    // Running out of time is no failure in itself; the expectations below decide on the text
    // found.
    while (scp.Log().find("Association Release") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    const std::string log = scp.Log();
    EXPECT_NE(log.find("Their Implementation Class UID:    1.2.999.31.4107.2.20060808.1"), std::string::npos) << log;
    EXPECT_NE(log.find("Their Implementation Version Name: Davrel_DCM06_1"), std::string::npos) << log;
    EXPECT_NE(log.find("Association Release"), std::string::npos) << log;
}

TEST(Network, StorescpRefusal) {
    NTest::CTempDir dir;
    CStoreScp scp(dir.Path(), dir / "storescp.log", {"--refuse"});
    ASSERT_TRUE(scp.m_listening);
    std::unique_ptr<IDcmAssocRQ> assoc = scp.Connect();
    ASSERT_TRUE(assoc);
    assoc->SetTimeout(20);
    // The connection itself succeeds, so Connect() above returns an object; the refusal comes only
    // as the answer to the request, and GetResult() still tells its reason afterwards.
    EXPECT_FALSE(assoc->Request(L"STORESCP", L"LUMIVUE", {CPresCtxt(CGUID(kVerification), CGUID())}));
    std::wostringstream text;
    text << assoc->GetResult();
    EXPECT_EQ(text.str(), L"rejection permanent; no-reason-given");
}

TEST(Network, ConnectionWithoutPduIsClosedAfterArtim) {
    unsigned port = 0;
    std::unique_ptr<IDcmListener> listener = Listen(&port);
    ASSERT_TRUE(listener);
    // Accepting has to run on a second thread because this one plays the peer. The future is
    // declared after the listener, so on any return its destructor waits for the thread before the
    // listener is destroyed.
    auto served = std::async(std::launch::async, [&] { return AwaitRequest(*listener, 1); });
    CRawPeer peer = CRawPeer::Connect(port);
    ASSERT_TRUE(peer.IsOpen());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(peer.WaitClosed(NTest::kDeadlineMs));
    // The clock starts after the connection is made, when the acceptor's one-second timer may
    // already be running; hence 900 ms and not the full second.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    ASSERT_EQ(served.wait_for(NTest::kDeadline), std::future_status::ready);
    EXPECT_FALSE(served.get());
}

TEST(Network, CreateAssocRQFailures) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    // The top-level name "invalid" is reserved and never resolves, so this fails in the name
    // lookup and needs no network peer.
    EXPECT_EQ(IDcmListener::CreateAssocRQ(L"no-such-host.invalid", 104, ref_ptr<IDcmFeedback>()), nullptr);
    EXPECT_EQ(CSyncSocket::GetLastError(), DWORD(EINVAL));
    ASSERT_EQ(log.Logged(10311).size(), 1u);
    EXPECT_NE(log.Logged(10311)[0].find("failed to create instance with: no-such-host.invalid:104: "),
              std::string::npos);

    // The caller's socket stays open when the connection fails.
    const int own = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(IDcmListener::CreateAssocRQ(L"127.0.0.1", FreePort(), ref_ptr<IDcmFeedback>(), own), nullptr);
    // F_GETFD gives -1 for a closed descriptor, so this one value shows both that the socket is
    // open and that its close-on-exec flag is unchanged.
    EXPECT_EQ(::fcntl(own, F_GETFD), FD_CLOEXEC);
    ::close(own);

    // A port in use.
    unsigned port = 0;
    std::unique_ptr<IDcmListener> first = Listen(&port);
    ASSERT_TRUE(first);
    // Calls the factory directly, as Listen() would move on to another port. The first listener
    // must still be alive here to keep the port taken.
    EXPECT_EQ(IDcmListener__CreateInstance(port), nullptr);
    EXPECT_EQ(log.Logged(10318).size(), 1u);
}

// The relay passes a whole association through and looks the acceptor's
// answers up by the requester's own context ids.
TEST(Network, RelayBetweenRequesterAndStorescp) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CStoreScp scp(dir.Path(), dir / "storescp.log");
    ASSERT_TRUE(scp.m_listening);
    // A relay serves one association and then returns, so each round starts its own on a new port,
    // while storescp stays up for both.
    for (int round = 0; round < 2; ++round) {
        const unsigned relayPort = FreePort();
        auto relayed = std::async(std::launch::async, [&] {
            return IDcmListener::Sniff(relayPort, L"127.0.0.1", scp.m_port, ref_ptr<IDcmFeedback>(),
                                       ref_ptr<IDcmFeedback>());
        });
        ASSERT_TRUE(WaitListening(relayPort));
        if (round == 0) {
            CProcess echoscu({"echoscu", "-v", "127.0.0.1", std::to_string(relayPort)}, dir / "echoscu.log");
            EXPECT_EQ(echoscu.Wait(NTest::kDeadlineMs), 0) << NTest::ReadFile(dir / "echoscu.log");
        } else {
            CRawPeer peer = CRawPeer::Connect(relayPort);
            // The ids 1, 5, 7 differ from the 1, 3, 5 that counting by position would give. An
            // answer looked up by position instead of by id would therefore miss the verification
            // context.
            ASSERT_TRUE(peer.Send(AssociateRQ({{1, "1.2.840.10008.5.1.4.1.1.2", {kImplicitLE}},
                                               {5, kVerification, {kImplicitLE}},
                                               {7, "1.2.840.10008.5.1.4.1.1.4", {kImplicitLE}}},
                                              1, 16384, "STORESCP")));
            ASSERT_EQ(peer.ReadPdu()[0], pduAssociateAC);
            // Control value 0x03 marks a command fragment (bit 0) that is also the last one (bit
            // 1).
            ASSERT_TRUE(peer.Send(PData(5, 0x03, EchoRQ(9))));
            const Bytes response = peer.ReadPdu();
            ASSERT_GT(response.size(), 12u);
            // Offset 10 follows the 6-byte PDU header and the 4-byte item length. The control byte
            // is at 11 and the command set starts at 12, which is why the size is checked first.
            EXPECT_EQ(response[10], 5);
            EXPECT_EQ(CommandValue(Bytes(response.begin() + 12, response.end()), 0x0100), US(0x8030));
            // A bare A-RELEASE-RQ: type 5 and a length of 4 with four reserved bytes. The reply
            // differs only in its type, 6.
            ASSERT_TRUE(peer.Send(Bytes{5, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
            EXPECT_EQ(peer.ReadPdu(), (Bytes{6, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
        }
        ASSERT_EQ(relayed.wait_for(NTest::kDeadline), std::future_status::ready);
        EXPECT_TRUE(relayed.get());
    }
    EXPECT_TRUE(log.Logged(10316).empty());
}
