// Service sessions inside one process: a listener thread with its server
// sessions, and clients on the test's threads, over a real local pipe.
#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "platform/localpipe.h"
#include "svcbridge/sessionlocks.h"
#include "svcbridge/tests/rawclient.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace NSessionTest;

namespace {

const wchar_t* const kPipe = L"\\\\.\\pipe\\LvTest\\ClientInterface";

class ProtocolTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        m_listener = new CTestListener(kPipe);
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kPipe));
    }
    void TearDown() override {
        m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<CTestListener>();
        CServiceRegistryTest::TearDown();
    }

    ref_ptr<CTestClient> Connect(const wchar_t* protocol = nullptr, unsigned version = 0x4000) {
        ref_ptr<CTestClient> client(new CTestClient(protocol, version));
        EXPECT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
        return client;
    }

    static void SetService(const wchar_t* name, DWORD value) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagDWORD(name, value));
    }

    ref_ptr<CTestListener> m_listener;
};

TEST_F(ProtocolTest, HandshakeAgreesOnTheLowerVersionAndTheFactoryServes) {
    struct Case {
        const wchar_t* protocol;
        unsigned clientVersion;
        unsigned agreed;
        // The own version of the serving session tells which factory made it.
        unsigned serving;
    };
    // "small" finds the second factory registered as "Small" (the first
    // makes none): protocol ids compare without case. Without a factory the
    // accepting session serves.
    for (const Case& c : {Case{L"small", 0x4000, 0x4000, 4}, Case{L"Vestral", 3, 3, 0x4000},
                          Case{L"Unregistered", 0x4000, 0x4000, 0x4000}}) {
        SCOPED_TRACE(CString(c.protocol).ToUtf8());
        ref_ptr<CTestClient> client = Connect(c.protocol, c.clientVersion);
        EXPECT_EQ(client->GetStatus(), CSProtocol::statusOpen);
        EXPECT_EQ(client->GetProtocolVersionCommon(), c.agreed);
        EXPECT_EQ(client->GetProtocolDescription(), CString(L"Test service"));
        ASSERT_TRUE(client->Request("Vers"));
        CDMOD_Simple_01 server;
        unsigned long length = client->LastReply()->GetLength();
        ASSERT_TRUE(server.Read(client->LastReply(), &length, nullptr));
        EXPECT_EQ(server.m_value.GetValue(), c.serving);
        ASSERT_TRUE(WaitUntil([&] { return m_listener->GetSessions().size() == 1; }));
        const ref_ptr<CSProtocol> serving = m_listener->GetSessions()[0];
        EXPECT_EQ(serving->GetProtocolVersionCommon(), c.agreed);
        EXPECT_EQ(serving->GetProtocolName(), CString(c.protocol));
        EXPECT_EQ(client->Close(), 1);
        EXPECT_EQ(client->GetError(), 0u);
        ASSERT_TRUE(WaitUntil([&] { return m_listener->GetSessions().empty(); }));
    }
}

TEST_F(ProtocolTest, RepliesReturnsAndUnknownReplies) {
    ref_ptr<CTestClient> client = Connect();
    // A block as large as the pieces of a client's writes and one just past them.
    for (std::size_t length : {16u, 65535u, 65536u, 300000u}) {
        ASSERT_TRUE(client->Request("Echo", length)) << length;
        ASSERT_EQ(client->LastReply()->GetLength(), length);
        EXPECT_TRUE(HasPattern(reinterpret_cast<const unsigned char*>(client->LastReply()), 12, length));
    }
    // "Retu" 7 is the result, and the reply object is left as it was.
    CDMOD_Simple_01 reply;
    reply.m_value = 42;
    EXPECT_FALSE(client->SendAndReceiveMsg(CDMOD_Route_01(), &reply));
    EXPECT_EQ(client->GetError(), 1u); // the test server's answer to a request it does not know
    // The raw exchange hands out whatever came.
    ASSERT_TRUE(client->Request("Ret7"));
    EXPECT_EQ(std::string(client->LastReply()->code, 4), "Retu");
    // Through the typed exchange: an answer that is neither "Retu" nor the expected reply.
    class CVers : public CDMessage {
    public:
        CVers() : CDMessage("Vers", NSvcBridge::kCoreMessageVersion, 1, 2) {}

    protected:
        std::vector<SField> GetFields() const override { return {}; }
    };
    CDMOD_GetClients_01 other;
    EXPECT_FALSE(client->SendAndReceiveMsg(CVers(), &other)); // "Simp" came back
    EXPECT_EQ(m_log.Logged(10910).size(), 1u);
    CDMOD_Simple_01 simple;
    EXPECT_TRUE(client->SendAndReceiveMsg(CVers(), &simple));
    EXPECT_EQ(simple.m_value.GetValue(), 0x4000u);
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusOpen);
}

TEST_F(ProtocolTest, ReturnSevenIsTheSessionsLastError) {
    ref_ptr<CTestClient> client = Connect();
    class CRet7 : public CDMessage {
    public:
        CRet7() : CDMessage("Ret7", NSvcBridge::kCoreMessageVersion, 1, 2) {}

    protected:
        std::vector<SField> GetFields() const override { return {}; }
    };
    CDMOD_Simple_01 reply;
    reply.m_value = 42;
    EXPECT_FALSE(client->SendAndReceiveMsg(CRet7(), &reply));
    EXPECT_EQ(client->GetError(), 7u);
    EXPECT_EQ(reply.m_value.GetValue(), 42u);
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusOpen);
}

TEST_F(ProtocolTest, EventsArriveWholeOnTheClientThread) {
    ref_ptr<CTestClient> client = Connect();
    ASSERT_TRUE(client->Request("Evnt"));
    ASSERT_TRUE(WaitUntil([&] { return client->Events().size() == 3; }));
    const std::vector<SEvent> events = client->Events();
    EXPECT_EQ(events[0].id, 0x10001u);
    EXPECT_EQ(events[0].data, EventData(1008)); // 1,024 bytes in all
    EXPECT_EQ(events[1].id, 0x10002u);
    EXPECT_EQ(events[1].data, EventData(1009));
    EXPECT_EQ(events[2].id, 0x10003u);
    EXPECT_FALSE(events[2].hadPointer); // no data, no pointer
    // The one OnEventEx took stays from OnEvent.
    EXPECT_EQ(client->m_plainEvents, (std::vector<unsigned long>{0x10001, 0x10003}));
    // A handler that throws is logged, and the blocks after it are read as usual.
    client->m_throwingId = 0x10001;
    ASSERT_TRUE(client->Request("Evnt"));
    ASSERT_TRUE(WaitUntil([&] { return client->Events().size() == 6; }));
    EXPECT_EQ(m_log.Count({"OnEventEx dispatch"}), 1);
    EXPECT_TRUE(client->Request("Echo"));
}

TEST_F(ProtocolTest, ClientCloseEndsTheServerSessionAndTheListenerDropsIt) {
    ref_ptr<CTestClient> client = Connect();
    ASSERT_TRUE(WaitUntil([&] { return m_listener->GetSessions().size() == 1; }));
    const ref_ptr<CSProtocol> server = m_listener->GetSessions()[0];
    EXPECT_EQ(server->GetUsername(), NGUserInfo::GetUserNameW()); // the peer's account
    EXPECT_EQ(client->Close(), 1);
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
    EXPECT_EQ(client->GetError(), 0u); // "Retu" 0 answered "Clos"
    ASSERT_TRUE(WaitUntil([&] { return m_listener->GetSessions().empty(); }));
    EXPECT_EQ(server->GetStatus(), CSProtocol::statusClosed);
    EXPECT_TRUE(m_log.Logged(10908).empty());
    // The session opens again; opening an open session closes it first.
    EXPECT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
    ASSERT_TRUE(WaitUntil([&] { return m_listener->GetSessions().size() == 1; }));
    const ref_ptr<CSProtocol> second = m_listener->GetSessions()[0];
    EXPECT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
    EXPECT_TRUE(WaitUntil([&] { return second->GetStatus() == CSProtocol::statusClosed; }));
    EXPECT_TRUE(client->Request("Echo"));
}

TEST_F(ProtocolTest, ServerCloseReachesTheClientAsTheCloseEvent) {
    ref_ptr<CTestClient> client = Connect();
    CCloseWatch watch;
    client->AttachObserver(&watch);
    ASSERT_TRUE(client->Request("Shut"));
    EXPECT_TRUE(watch.WaitClosed(std::chrono::seconds(10)));
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
    // The next request fails at once.
    EXPECT_FALSE(client->Request("Echo"));
    client->DetachObserver(&watch);
    EXPECT_TRUE(m_log.Logged(10899).empty()); // an orderly close, not a broken pipe
}

TEST_F(ProtocolTest, ClientListsGiveOnePairPerUserAndComputer) {
    ref_ptr<CTestClient> first = Connect(), second = Connect(L"Small", 4);
    ASSERT_TRUE(WaitUntil([&] { return m_listener->GetSessions().size() == 2; }));
    RG<CString> users, computers;
    EXPECT_EQ(first->GetClientsOfServer(&users, &computers), 1);
    ASSERT_EQ(users.GetSize(), 1);
    EXPECT_EQ(users[0], NGUserInfo::GetUserNameW());
    EXPECT_EQ(computers[0], NGUserInfo::GetComputerNameW());
    // A server session has no clients to ask for.
    const ref_ptr<CSProtocol> server = m_listener->GetSessions()[0];
    EXPECT_EQ(server->GetClientsOfServer(&users, &computers), 0);
}

TEST_F(ProtocolTest, BroadcastsReachEveryClient) {
    ref_ptr<CTestClient> first = Connect(), second = Connect(L"Small", 4);
    ASSERT_TRUE(WaitUntil([&] { return m_listener->GetSessions().size() == 2; }));
    const auto data = EventData(5000);
    unsigned char* bytes = const_cast<unsigned char*>(data.data());
    EXPECT_TRUE(m_listener->SendEventToAllClients(0x10005, bytes, 5000, m_listener->GetSessions()[1].get()));
    for (CTestClient* client : {first.get(), second.get()}) {
        ASSERT_TRUE(WaitUntil([&] { return client->Events().size() == 1; }));
        EXPECT_EQ(client->Events()[0].data, data);
    }
}

// A client learns that its session is open only once broadcasts reach the
// session: the listener is held while it makes the serving session, and the
// client, a raw device, looks for the answer to its "Init" meanwhile.
TEST_F(ProtocolTest, NoBroadcastMissesAClientThatHasItsAnswer) {
    const wchar_t* const pipe = L"\\\\.\\pipe\\LvTest\\Gated";
    struct SGate {
        std::mutex lock;
        std::condition_variable wake;
        bool making = false;
        bool open = false;
        void Open() {
            std::lock_guard guard(lock);
            open = true;
            wake.notify_all();
        }
    };
    auto gate = std::make_shared<SGate>();
    ref_ptr<CTestListener> listener(new CTestListener(pipe));
    listener->AddProtocol(L"Gated", [gate] {
        std::unique_lock guard(gate->lock);
        gate->making = true;
        gate->wake.notify_all();
        gate->wake.wait_for(guard, NTest::kDeadline, [&] { return gate->open; });
        return new CTestServer();
    });
    ASSERT_TRUE(listener->CreateThreadEx(nullptr, false));
    struct SStop {
        std::shared_ptr<SGate> gate;
        CTestListener* listener;
        ~SStop() {
            gate->Open();
            listener->TerminateThread(COstrelTick(0));
        }
    } stop{gate, listener.get()};

    CSPipe client;
    ASSERT_TRUE(client.Open(pipe, COstrelTick(NTest::kDeadlineMs), true));
    COstrelBlock init(OstrelAllocBlock(296));
    std::memset(init.get(), 0, 296);
    std::memcpy(init->code, "Init", 4);
    init->SetLength(296);
    init->SetVersion(NSvcBridge::kCoreMessageVersion);
    std::memcpy(reinterpret_cast<char*>(init.get()) + 13, "Gated", 5);
    NFieldKit::PutU32(reinterpret_cast<unsigned char*>(init.get()) + 32, 0x4000);
    ASSERT_TRUE(client.WriteMsg(init.get(), COstrelTick(NTest::kDeadlineMs), false));
    {
        std::unique_lock guard(gate->lock);
        ASSERT_TRUE(gate->wake.wait_for(guard, NTest::kDeadline, [&] { return gate->making; }));
    }
    OSTREL_ID* raw = nullptr;
    ASSERT_FALSE(client.ReadMsg(&raw, COstrelTick(0))) << "answered before the session was listed";
    OstrelFreeBlock(raw);
    gate->Open();

    ASSERT_TRUE(client.ReadMsg(&raw, COstrelTick(NTest::kDeadlineMs)));
    const COstrelBlock answer(raw);
    EXPECT_EQ(std::string(answer->code, 4), "RIni");
    const auto data = EventData(40);
    EXPECT_TRUE(listener->SendEventToAllClients(0x10007, const_cast<unsigned char*>(data.data()), 40, nullptr));
    ASSERT_TRUE(client.ReadMsg(&raw, COstrelTick(NTest::kDeadlineMs)));
    const COstrelBlock event(raw);
    EXPECT_EQ(std::string(event->code, 4), "Even");
    EXPECT_EQ(NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(event.get()) + 12), 0x10007u);
    EXPECT_EQ(event->GetLength(), NSvcBridge::kEventHeadSize + 40);
    client.Close();
}

TEST_F(ProtocolTest, ASecondSenderWaitsHalfASecondThenFailsAndTheSessionStays) {
    ref_ptr<CTestClient> client = Connect();
    std::atomic<bool> slowDone{false};
    std::thread slow([&] {
        EXPECT_TRUE(client->Request("Slow"));
        slowDone = true;
    });
    // The slow request holds the session for 800 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool second = client->Request("Echo");
    slow.join();
    // Unless the machine let the second request go first, it found the session busy.
    EXPECT_EQ(m_log.Logged(10912).size(), second ? 0u : 1u);
    EXPECT_TRUE(slowDone);
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusOpen);
    EXPECT_TRUE(client->Request("Echo"));
}

TEST_F(ProtocolTest, AnUnansweredRequestClosesTheSessionAfterTheSessionTimeout) {
    SetService(L"SessionTimeout", NTest::kShortTimeoutMs);
    ref_ptr<CTestClient> client = Connect();
    EXPECT_EQ(client->GetSessionTimeout(), COstrelTick(NTest::kShortTimeoutMs));
    EXPECT_FALSE(client->Request("Late"));
    ASSERT_TRUE(WaitUntil([&] { return client->GetStatus() == CSProtocol::statusClosed; }));
    EXPECT_FALSE(client->Request("Echo"));
}

TEST_F(ProtocolTest, ClientsThatSayNothingHoldUpNoOtherClient) {
    // A client gives up on its handshake after the session time-out. Were the
    // handshakes taken one after the other, the fourth client would wait at
    // least one whole time-out; half of one leaves room for a loaded machine.
    constexpr int kTimeoutMs = 20000;
    SetService(L"SessionTimeout", kTimeoutMs);
    std::vector<std::unique_ptr<CRawClient>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<CRawClient>(kPipe));
        ASSERT_TRUE(silent.back()->IsConnected());
    }
    const auto start = std::chrono::steady_clock::now();
    ref_ptr<CTestClient> client = Connect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kTimeoutMs / 2));
    EXPECT_TRUE(client->Request("Echo"));
    // The silent ones are no sessions, and the listener stops without waiting for them.
    EXPECT_EQ(m_listener->GetSessions().size(), 1u);
    const auto stop = std::chrono::steady_clock::now();
    m_listener->TerminateThread(COstrelTick(0));
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(5));
    for (auto& raw : silent) EXPECT_TRUE(raw->EndsWithin(std::chrono::seconds(10)));
}

TEST_F(ProtocolTest, SessionsRefuseWhatTheirSideCannotDo) {
    // A client: events are the server's.
    ref_ptr<CTestClient> client = Connect();
    EXPECT_FALSE(client->SendEvent(1, nullptr, 0));
    EXPECT_EQ(client->GetError(), CSProtocol::kErrorNoDevice);
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
    // A server: requests are the client's.
    ref_ptr<CSProtocol> server(new CTestServer());
    OSTREL_ID* reply = nullptr;
    COstrelBlock block = MakeBlock("Echo", 16);
    EXPECT_FALSE(server->SendMsg(block.get(), &reply, COstrelTick(100)));
    EXPECT_EQ(server->GetError(), CSProtocol::kErrorNoDevice);
    EXPECT_EQ(server->DropConnection(), 0);
    // Only named pipes.
    for (auto type : {CSProtocol::typeNone, static_cast<CSProtocol::EType>(2)}) {
        ref_ptr<CTestClient> other(new CTestClient());
        EXPECT_EQ(other->Open(type, kPipe, 0), 0);
        EXPECT_EQ(other->GetError(), CSProtocol::kErrorNoDevice);
        EXPECT_EQ(other->GetStatus(), CSProtocol::statusClosed);
    }
    // No server, no time to wait.
    ref_ptr<CTestClient> lost(new CTestClient());
    EXPECT_EQ(lost->Open(CSProtocol::typeNamedPipe, L"\\\\.\\pipe\\LvTest\\Nobody", 0), 0);
    EXPECT_EQ(lost->GetStatus(), CSProtocol::statusClosed);
}

TEST_F(ProtocolTest, TheListenerClosesItsSessionsWhenItStops) {
    ref_ptr<CTestClient> client = Connect();
    CCloseWatch watch;
    client->AttachObserver(&watch);
    m_listener->TerminateThread(COstrelTick(0));
    EXPECT_TRUE(watch.WaitClosed(std::chrono::seconds(10)));
    client->DetachObserver(&watch);
    EXPECT_TRUE(m_listener->GetSessions().empty());
}

// Under ThreadSanitizer and the lock-order check of a debug build: clients
// that send, close, drop their connection or just go away while the
// listener broadcasts.
TEST_F(ProtocolTest, ClientsSendCloseAndDieAmidBroadcasts) {
    std::atomic<bool> stop{false};
    const auto data = EventData(2000);
    std::thread broadcaster([&] {
        while (!stop) {
            m_listener->SendEventToAllClients(0x10007, const_cast<unsigned char*>(data.data()), 2000, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                ref_ptr<CTestClient> client(new CTestClient(t % 2 ? L"Small" : nullptr));
                if (client->Open(CSProtocol::typeNamedPipe, kPipe, 20000) != 1) {
                    ADD_FAILURE() << "client " << t << " round " << round;
                    continue;
                }
                for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(client->Request("Echo", 100 + i * 30000));
                switch ((t + round) % 3) {
                case 0: EXPECT_EQ(client->Close(), 1); break;
                case 1:
                    client->DropConnection(); // gone without a word
                    break;
                default: break; // the last reference closes it
                }
            }
        });
    }
    for (std::thread& client : clients) client.join();
    stop = true;
    broadcaster.join();
    EXPECT_TRUE(WaitUntil([&] { return m_listener->GetSessions().empty(); }));
}

// A server of the test's own making on the raw device: it answers "Init"
// with "RIni" (version 4) or with "Retu" 0, and "Clos" with "Retu" 5.
class RawServerTest : public CServiceRegistryTest {};

TEST_F(RawServerTest, HandshakeAndCloseAnswersOfAServer) {
    const wchar_t* const pipe = L"\\\\.\\pipe\\LvTest\\Raw";
    for (const bool retuForInit : {false, true}) {
        SCOPED_TRACE(retuForInit ? "Retu answers Init" : "RIni answers Init");
        ASSERT_TRUE(CSPipe::HoldServerName(pipe, 0xFFFFFFFFu)); // the socket is there before the client comes
        std::thread server([&] {
            CSPipe device;
            ASSERT_TRUE(device.Open(pipe, INFINITE_TICK, false));
            OSTREL_ID* raw = nullptr;
            ASSERT_TRUE(device.ReadMsg(&raw, COstrelTick(10000)));
            EXPECT_EQ(std::string(raw->code, 4), "Init");
            OstrelFreeBlock(raw);
            COstrelBlock answer(retuForInit ? ReturnBlock(0) : OstrelAllocBlock(160));
            if (!retuForInit) {
                std::memcpy(answer->code, "RIni", 4);
                answer->SetLength(160);
                answer->SetVersion(NSvcBridge::kCoreMessageVersion);
                NFieldKit::PutU32(reinterpret_cast<unsigned char*>(answer.get()) + 28, 4);
                std::memcpy(reinterpret_cast<char*>(answer.get()) + 96, "Raw service", 11);
            }
            ASSERT_TRUE(device.WriteMsg(answer.get(), COstrelTick(10000), false));
            ASSERT_TRUE(device.ReadMsg(&raw, COstrelTick(10000)));
            EXPECT_EQ(std::string(raw->code, 4), "Clos");
            EXPECT_EQ(raw->GetLength(), 16u);
            OstrelFreeBlock(raw);
            const COstrelBlock five(ReturnBlock(5));
            ASSERT_TRUE(device.WriteMsg(five.get(), COstrelTick(10000), false));
        });
        ref_ptr<CTestClient> client(new CTestClient());
        EXPECT_EQ(client->Open(CSProtocol::typeNamedPipe, pipe, 10000), 1);
        EXPECT_EQ(client->GetProtocolVersionCommon(), retuForInit ? 0u : 4u);
        EXPECT_EQ(client->GetProtocolDescription(), CString(retuForInit ? L"Vestral Base protocol" : L"Raw service"));
        // The answer to "Clos" is read while the session closes.
        EXPECT_EQ(client->Close(), 1);
        EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
        EXPECT_EQ(client->GetError(), 5u);
        server.join();
        CSPipe::ReleaseServerName(pipe);
    }
    EXPECT_EQ(m_log.Logged(10908).size(), 2u);
}

#ifndef NDEBUG
// The check that keeps the locks of sessions in one order.
TEST(SessionLockOrder, AnInversionStopsTheProgram) {
    using NSvcBridge::CRankedLock;
    using NSvcBridge::CTimedMutex;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CTimedMutex send, session(true), other(true), status;
    {
        // In order, with the session lock of two sessions (a hand-over) and taken again by its holder.
        CRankedLock<CTimedMutex> a(send, NSvcBridge::rankSend, INFINITE_TICK);
        CRankedLock<CTimedMutex> b(session, NSvcBridge::rankSession, INFINITE_TICK);
        CRankedLock<CTimedMutex> c(other, NSvcBridge::rankSession, INFINITE_TICK);
        CRankedLock<CTimedMutex> d(session, NSvcBridge::rankSession, INFINITE_TICK);
        CRankedLock<CTimedMutex> e(status, NSvcBridge::rankStatus, INFINITE_TICK);
    }
    EXPECT_DEATH(
        {
            CRankedLock<CTimedMutex> a(session, NSvcBridge::rankSession, INFINITE_TICK);
            CRankedLock<CTimedMutex> b(send, NSvcBridge::rankSend, INFINITE_TICK);
        },
        "");
}

// A session closed by a static object at exit takes its locks after the
// main thread's own objects are gone: the check still works then, and
// still stops an inversion.
TEST(SessionLockOrder, LocksTakenAtExitAreChecked) {
    using NSvcBridge::CRankedLock;
    using NSvcBridge::CTimedMutex;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct SClosedAtExit {
        bool inverted = false;
        CTimedMutex send, session{true};
        ~SClosedAtExit() {
            CRankedLock<CTimedMutex> a(inverted ? session : send, inverted ? NSvcBridge::rankSession
                                                                          : NSvcBridge::rankSend,
                                       INFINITE_TICK);
            CRankedLock<CTimedMutex> b(inverted ? send : session, inverted ? NSvcBridge::rankSend
                                                                          : NSvcBridge::rankSession,
                                       INFINITE_TICK);
        }
    };
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        EXPECT_EXIT(
            {
                static SClosedAtExit closed;
                closed.inverted = inverted;
                {
                    // The thread's list is in use before the exit.
                    CRankedLock<CTimedMutex> a(closed.send, NSvcBridge::rankSend, INFINITE_TICK);
                }
                std::exit(0);
            },
            [inverted](int status) { return inverted ? !::testing::ExitedWithCode(0)(status)
                                                      : ::testing::ExitedWithCode(0)(status); },
            "");
    }
}
#endif

TEST(ProtocolNames, PipeNamesOfThisComputerBecomeLocal) {
    CString computer = NGUserInfo::GetComputerNameW();
    ASSERT_FALSE(computer.IsEmpty());
    CString upper = computer;
    upper.MakeUpper();
    EXPECT_EQ(CSProtocol::NormalizePipeName(L"\\\\" + upper + L"\\pipe\\Ostrel2\\Database"),
              CString(L"\\\\.\\pipe\\ostrel2\\database"));
    EXPECT_EQ(CSProtocol::NormalizePipeName(L"\\\\SRV1\\pipe\\X"), CString(L"\\\\srv1\\pipe\\x"));
    EXPECT_EQ(CSProtocol::NormalizePipeName(L"\\\\.\\PIPE\\X"), CString(L"\\\\.\\pipe\\x"));
}

TEST(ProtocolNames, ListenerPortNames) {
    struct Case {
        const wchar_t* given;
        const wchar_t* port;
    };
    for (const Case& c : {Case{L"\\\\SRV1\\pipe\\Svc\\ClientInterface", L"\\pipe\\Svc\\ClientInterface"},
                          Case{L"\\\\.\\pipe\\Svc", L"\\pipe\\Svc"}, Case{L"pipe\\Svc", L"pipe\\Svc"},
                          Case{L"\\\\SRV1", L"\\\\SRV1"}}) {
        CTestListener listener(c.given);
        CString port;
        EXPECT_EQ(listener.GetPortName(&port), 1);
        EXPECT_EQ(port, CString(c.port)) << CString(c.given).ToUtf8();
        EXPECT_EQ(listener.GetPortName(nullptr), 0);
    }
}

} // namespace

// Reaches the status lock of a session, to hold it as a stuck thread would.
class CSProtocolLockProbe {
public:
    static NSvcBridge::CTimedMutex& StatusLock(const CSProtocol& session) { return session.m_statusLock; }
};

namespace {

// A reader that cannot take the status lock in time answers as for a closed
// session that is not local, error 5, and says so in the log; once the lock
// is free, the session answers as it is.
TEST_F(ProtocolTest, StatusReadsThatCannotTakeTheirLockAnswerClosed) {
    ref_ptr<CTestClient> client(new CTestClient());
    NSvcBridge::CTimedMutex& lock = CSProtocolLockProbe::StatusLock(*client);
    std::promise<void> held, release;
    std::thread holder([&] {
        lock.lock();
        held.set_value();
        release.get_future().wait();
        lock.unlock();
    });
    held.get_future().wait();
    auto status = std::async(std::launch::async, [&] { return client->GetStatus(); });
    auto error = std::async(std::launch::async, [&] { return client->GetError(); });
    auto local = std::async(std::launch::async, [&] { return client->IsLocal(); });
    EXPECT_EQ(status.get(), CSProtocol::statusClosed);
    EXPECT_EQ(error.get(), 5u);
    EXPECT_FALSE(local.get());
    release.set_value();
    holder.join();
    std::vector<std::string> logged = m_log.Logged(10913);
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"Cannot lock protocol status mutex (read error)",
                                                "Cannot lock protocol status mutex (read local)",
                                                "Cannot lock protocol status mutex (read status)"}));
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusIdle);
    EXPECT_EQ(client->GetError(), 0u);
}

} // namespace
