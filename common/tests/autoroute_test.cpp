// The auto-route trigger against a database service double and the
// connection service double, each in a process of its own: the trigger
// message the service receives, the origin looked up by the study's
// (3109,1008), and what happens when the connection service is gone.
#include "common/services/autoroute.h"

#include "basecraft/guserinfo.h"
#include "forwardia/autoroutemgr.h"
#include "listfacade_fixture.h"
#include "modelcore/study.h"
#include "svcbridge/connection/cnclient.h"
#include "tagstream/tag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using NListFacadeTest::SharedClient;

const NDcm::CTag kArOriginTag(0x3109, 0x1008);
const wchar_t* const kArStudyUid = L"1.2.826.0.1.3680043.2.1143.700";
// SetUp stores this UID for the alias CT_South, so it is what the origin field of an expected
// trigger line holds.
const wchar_t* const kArSouthUid = L"1.2.826.0.1.3680043.2.1143.9.2";

// Unique per process and per test: a peer of an earlier test may still be
// going away.
CString ArPipe(const std::string& what) {
    return CString::FromUtf8("\\\\.\\pipe\\LvAutoRoute" + std::to_string(::getpid()) + "\\" + what);
}

// A peer program on the pipe, its standard output in the file; null (with
// a failure) when its socket did not appear.
std::unique_ptr<NNetTest::CProcess> ArRunPeer(std::vector<std::string> argv, const std::string& output) {
    // The first argument after the program must be the pipe name: the socket path to wait for is
    // worked out from it.
    const CString pipe = CString::FromUtf8(argv[1]);
    auto peer = std::make_unique<NNetTest::CProcess>(argv, output);
    std::string socket;
    EXPECT_TRUE(NPlat::NLocalPipe::SocketPath(pipe, &socket));
    // The peer starts asynchronously. Waiting for its socket file keeps a client from connecting
    // before the peer has created it.
    if (!NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; })) {
        ADD_FAILURE() << argv[0] << " did not start";
        return nullptr;
    }
    return peer;
}

// A null UID or origin leaves the attribute out of the study altogether, which the tests tell
// apart from an origin that is present but unknown.
std::unique_ptr<CDStudy> ArStudy(const wchar_t* uid, const wchar_t* origin) {
    auto study = std::make_unique<CDStudy>();
    if (uid) study->SetInstanceUID(CGUID(uid));
    if (origin) study->InsertValue(kArOriginTag, CString(origin));
    return study;
}

// Each test gets its own pair of peers. The Services key directs the code under test to their
// pipes, and the database peer's standard output is the record the expectations are checked
// against.
class AutoRouteTrigger : public NListFacadeTest::CListFacadeTest {
protected:
    // The log lines in their English texts.
    static void SetUpTestSuite() { CGUserInfo::Instance()->SetLanguage(L"en-us"); }
    void SetUp() override {
        NListFacadeTest::CListFacadeTest::SetUp();
        // Counts the set-ups in this process, so that two tests never share a pipe name.
        static int s_run = 0;
        ++s_run;
        m_dbPipe = ArPipe("Database" + std::to_string(s_run));
        m_cnPipe = ArPipe("Connect" + std::to_string(s_run));
        m_dbOutput = m_dir / "triggers.txt";
        m_database = ArRunPeer({LV_AUTOROUTE_DBPEER, m_dbPipe.ToUtf8()}, m_dbOutput);
        m_connection = ArRunPeer({LV_CN_PEER, m_cnPipe.ToUtf8(), m_dir / "cn.log"}, m_dir / "cn.out");
        // The steps below connect to the connection peer and register both pipes, so the set-up
        // stops here if either peer is missing.
        ASSERT_TRUE(m_database && m_connection);
        CGKey services;
        ASSERT_TRUE(services.OpenVestral(L"Services", true));
        ASSERT_TRUE(services.SetTagCString(L"DatabaseClientInterface", m_dbPipe));
        ASSERT_TRUE(services.SetTagCString(CSCN_CIClient::kPipeSetting, m_cnPipe));

        // The origin table: the study's origin is the second entry, named
        // in another case than the study names it.
        ref_ptr<CSCN_CIClient> client(new CSCN_CIClient());
        ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, m_cnPipe.GetString(), 10000), 1);
        for (const auto& [uid, alias] :
             {std::pair{L"1.2.826.0.1.3680043.2.1143.9.1", L"MR_NORTH"}, std::pair{kArSouthUid, L"CT_South"}}) {
            CSCNOrigin origin;
            origin.m_uid = CGUID(uid);
            origin.m_name = CString(L"Origin ") + alias;
            // The bare alias goes into m_text3, while m_name reads "Origin CT_South". A study
            // naming "ct_south" can therefore match the alias but not the whole name.
            origin.m_text3 = alias;
            ASSERT_TRUE(client->ModifyOrigin(origin));
        }
        // This client serves only to fill the table. The trigger code has to make its own
        // connection when it looks an origin up.
        client->Close();
    }
    void TearDown() override {
        // The shared client goes back to a service that no longer runs.
        if (SharedClient()) SharedClient()->Close();
        // The peers go after the shared client is closed and before the base fixture cleans up.
        m_connection.reset();
        m_database.reset();
        NListFacadeTest::CListFacadeTest::TearDown();
    }
    // What the database service received since the last call.
    std::vector<std::string> TakeTriggers() {
        // Reads the whole file again and returns what lies beyond m_taken. With one line taken and
        // two more triggers sent, the file has three lines, the last two are returned and m_taken
        // becomes 3. The peer flushes each line before it answers, so a trigger that has been
        // answered is already in the file.
        std::vector<std::string> lines = NTest::ReadLines(m_dbOutput);
        // The min keeps the start iterator within the vector should the file hold fewer lines than
        // were taken before.
        std::vector<std::string> fresh(lines.begin() + static_cast<long>(std::min(m_taken, lines.size())), lines.end());
        m_taken = lines.size();
        return fresh;
    }

    CString m_dbPipe, m_cnPipe;
    std::string m_dbOutput;
    std::size_t m_taken = 0;
    std::unique_ptr<NNetTest::CProcess> m_database, m_connection;
};

// The study says "ct_south" and the table "CT_South", so the lookup has to ignore case, and it has
// to go past the first entry to find the match.
TEST_F(AutoRouteTrigger, OneTriggerGoesOutWithTheOriginOfTheStudy) {
    NTest::CLogCapture log(m_dir / "log.txt");
    const auto study = ArStudy(kArStudyUid, L"ct_south");
    const RG<CGUID> uids{CGUID(L"1.2.3.1"), CGUID(L"1.2.3.2")};
    ASSERT_TRUE(NLVAutoRoute::Trigger(nullptr, *study, uids, eForwardiaSaveAfterViewing));
    // The fields are study, image UIDs joined by commas, trigger number, origin UID and flag. Here
    // eForwardiaSaveAfterViewing goes out as 3 and the flag as 0.
    EXPECT_EQ(TakeTriggers(), std::vector<std::string>{"Trigger 1.2.826.0.1.3680043.2.1143.700|1.2.3.1,1.2.3.2|3|" +
                                                       CString(kArSouthUid).ToUtf8() + "|0"});

    // An origin the table does not know, and a study that names none.
    const auto unknown = ArStudy(kArStudyUid, L"US_EAST");
    // A failed lookup does not hold the trigger back: it goes out with an empty origin field, just
    // like that of a study without an origin.
    ASSERT_TRUE(NLVAutoRoute::Trigger(nullptr, *unknown, RG<CGUID>(), eForwardiaKeyImagesDefined));
    const auto none = ArStudy(kArStudyUid, nullptr);
    ASSERT_TRUE(NLVAutoRoute::Trigger(nullptr, *none, RG<CGUID>(), eForwardiaInputFolder));
    EXPECT_EQ(TakeTriggers(), (std::vector<std::string>{"Trigger 1.2.826.0.1.3680043.2.1143.700||2||0",
                                                        "Trigger 1.2.826.0.1.3680043.2.1143.700||9||0"}));
    // Two triggers had no origin UID but only one entry is logged: the unknown alias is reported,
    // a missing one is not. The empty 31346 list shows that the connection service was reached.
    EXPECT_EQ(log.Logged(31347), std::vector<std::string>{"Origin not found in origin table"});
    EXPECT_TRUE(log.Logged(31346).empty());
}

TEST_F(AutoRouteTrigger, WithoutTheConnectionServiceTheOriginIsEmptyAndTheFailureLogged) {
    NTest::CLogCapture log(m_dir / "log.txt");
    // Only the peer goes away. The Services key still names its pipe, so the trigger code tries to
    // connect there and fails.
    m_connection.reset();
    const auto study = ArStudy(kArStudyUid, L"CT_SOUTH");
    // The trigger still succeeds, because the origin is optional and the database service is
    // running.
    ASSERT_TRUE(NLVAutoRoute::Trigger(nullptr, *study, RG<CGUID>{CGUID(L"1.2.3.1")}, eForwardiaSaveAfterViewing));
    EXPECT_EQ(TakeTriggers(), std::vector<std::string>{"Trigger 1.2.826.0.1.3680043.2.1143.700|1.2.3.1|3||0"});
    EXPECT_EQ(log.Logged(31346), std::vector<std::string>{"Could not connect to local connection service"});

    // A study without an origin asks the connection service nothing.
    const auto none = ArStudy(kArStudyUid, nullptr);
    ASSERT_TRUE(NLVAutoRoute::Trigger(nullptr, *none, RG<CGUID>(), eForwardiaSaveAfterViewing));
    EXPECT_EQ(TakeTriggers().size(), 1u);
    // The capture spans the whole test, so a count still at 1 means the second trigger made no
    // failed attempt to connect.
    EXPECT_EQ(log.Logged(31346).size(), 1u);
}

TEST_F(AutoRouteTrigger, OnlyTriggerZeroGoesOutWithoutAStudyUid) {
    NTest::CLogCapture log(m_dir / "log.txt");
    const auto study = ArStudy(nullptr, nullptr);
    // Trigger 3 needs a study UID. It is refused with a log entry, and nothing reaches the
    // database service.
    EXPECT_FALSE(NLVAutoRoute::Trigger(nullptr, *study, RG<CGUID>(), eForwardiaSaveAfterViewing));
    EXPECT_EQ(log.Logged(31348), std::vector<std::string>{"Study without Instance UID can not trigger auto-routing"});
    EXPECT_TRUE(TakeTriggers().empty());

    // eForwardiaDisabled is trigger 0, the one kind accepted without a study UID, and its image
    // UIDs still travel. Update sends the same message with no UIDs either, which gives "Trigger
    // ||0||0".
    ASSERT_TRUE(NLVAutoRoute::Trigger(nullptr, *study, RG<CGUID>{CGUID(L"4.4")}, eForwardiaDisabled));
    ASSERT_TRUE(NLVAutoRoute::Update());
    EXPECT_EQ(TakeTriggers(), (std::vector<std::string>{"Trigger |4.4|0||0", "Trigger ||0||0"}));
}

TEST_F(AutoRouteTrigger, AGivenClientIsUsedAndADatabaseOnAnotherHostCannotBeReached) {
    NTest::CLogCapture log(m_dir / "log.txt");
    const auto study = ArStudy(kArStudyUid, L"CT_SOUTH");

    // The client passed in takes the place of the shared one. It is opened on the same peer, so
    // its trigger shows up in the same output file.
    ref_ptr<CSDB_Local_Client> own(new CSDB_Local_Client(L"own"));
    ASSERT_EQ(own->Open(CSProtocol::typeNamedPipe, m_dbPipe.GetString(), 10000), 1);
    ASSERT_TRUE(NLVAutoRoute::Trigger(own.get(), *study, RG<CGUID>(), eForwardiaSaveAfterAcquisition));
    EXPECT_EQ(TakeTriggers(), std::vector<std::string>{"Trigger 1.2.826.0.1.3680043.2.1143.700||4|" +
                                                       CString(kArSouthUid).ToUtf8() + "|0"});
    // The caller's reference must be the only one left, so Trigger may not keep the client after
    // it returns.
    EXPECT_EQ(own->GetRefCount(), 1);
    own->Close();

    // The connection service is asked on the database's host, which
    // sessions over local sockets cannot reach.
    ref_ptr<CSDB_Local_Client> remote(new CSDB_Local_Client(L"remote"));
    // The client is passed on although its Open failed, since the host in its pipe name decides
    // where the origin is looked up.
    EXPECT_NE(remote->Open(CSProtocol::typeNamedPipe, L"\\\\dbhost\\pipe\\LvAutoRoute\\Database", 3), 1);
    EXPECT_FALSE(NLVAutoRoute::Trigger(remote.get(), *study, RG<CGUID>(), eForwardiaSaveAfterViewing));
    // The fixture's own connection peer is running at this point, so this entry shows that the
    // lookup did not fall back to the local service.
    EXPECT_EQ(log.Logged(31346), std::vector<std::string>{"Could not connect to local connection service"});
    EXPECT_TRUE(TakeTriggers().empty());
}

TEST(AutoRoutePipe, TheConnectionServiceIsAskedOnTheDatabasesHost) {
    const CString configured = L"\\\\.\\pipe\\Ostrel2\\Connect\\ClientInterface";
    // The host is taken from the database pipe only when the configured pipe is local, written
    // with a dot. Thus \\dbhost\pipe\... turns \\.\pipe\Ostrel2\... into
    // \\dbhost\pipe\Ostrel2\..., and the bare \\dbhost is enough for that. A database pipe that is
    // empty or has no host name leaves the configured one unchanged, as does a configured pipe
    // that is empty or already names another host.
    struct {
        const wchar_t* configured;
        const wchar_t* database;
        const wchar_t* expected;
    } const cases[] = {
        {configured.GetString(), L"\\\\.\\pipe\\ostrel2\\database\\clientinterface", configured.GetString()},
        {configured.GetString(), L"\\\\dbhost\\pipe\\ostrel2\\database\\clientinterface",
         L"\\\\dbhost\\pipe\\Ostrel2\\Connect\\ClientInterface"},
        {configured.GetString(), L"\\\\dbhost", L"\\\\dbhost\\pipe\\Ostrel2\\Connect\\ClientInterface"},
        {configured.GetString(), L"", configured.GetString()},
        {configured.GetString(), L"\\\\", configured.GetString()},
        {configured.GetString(), L"\\\\\\pipe\\x", configured.GetString()},
        {L"\\\\other\\pipe\\Connect", L"\\\\dbhost\\pipe\\x", L"\\\\other\\pipe\\Connect"},
        {L"", L"\\\\dbhost\\pipe\\x", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NLVAutoRoute::ConnectionPipeFor(c.configured, c.database), CString(c.expected))
            << CString(c.database).ToUtf8();
}

TEST(AutoRouteRegister, TriggersAreKeptOnceInFirstRegistrationOrder) {
    RG<EForwardiaTriggers> before;
    ASSERT_TRUE(NLVAutoRoute::GetRegisteredTriggers(&before));
    // The list is process-wide and the exact order can only be checked from an empty list, so the
    // test is skipped when something is registered already.
    if (before.GetSize() != 0) GTEST_SKIP() << "an earlier test of this process registered triggers";
    // Registering 9, 2, 9, 3, 2 must leave 9, 2, 3. A repeat also returns true: it counts as
    // success without adding an entry.
    for (EForwardiaTriggers t : {eForwardiaInputFolder, eForwardiaKeyImagesDefined, eForwardiaInputFolder,
                                 eForwardiaSaveAfterViewing, eForwardiaKeyImagesDefined})
        EXPECT_TRUE(NLVAutoRoute::Register(t));
    // The list starts with an entry that was never registered. Its absence afterwards shows that
    // the call replaces the content instead of appending to it.
    RG<EForwardiaTriggers> triggers{eForwardiaDisabled};
    ASSERT_TRUE(NLVAutoRoute::GetRegisteredTriggers(&triggers));
    EXPECT_EQ(triggers.Vector(), (std::vector<EForwardiaTriggers>{eForwardiaInputFolder, eForwardiaKeyImagesDefined,
                                                                  eForwardiaSaveAfterViewing}));
}

class AutoRouteDefaultTransmit : public NTest::CRegistryTest {};

TEST_F(AutoRouteDefaultTransmit, OnlyTheServiceServersBasicProtocolCounts) {
    struct {
        const char* what;
        const wchar_t* databasePipe;
        // -2 creates the key but writes no protocol into it; from 0 up the value is the trigger of
        // the basic protocol.
        int basicTrigger; // -1: no "Forwardia" key
        bool enabled;
    } const cases[] = {
        {"no key", L"\\\\.\\pipe\\db", -1, false},
        {"empty key: the basic protocol is disabled", L"\\\\.\\pipe\\db", -2, false},
        {"basic protocol disabled", L"\\\\.\\pipe\\db", 0, false},
        {"basic protocol on", L"\\\\.\\pipe\\db", 1, true},
        {"another computer is the server", L"\\\\dbserver\\pipe\\db", 1, false},
    };
    for (const auto& c : cases) {
        CGKey services;
        ASSERT_TRUE(services.OpenVestral(L"Services", true));
        ASSERT_TRUE(services.SetTagCString(L"DatabaseClientInterface", c.databasePipe));
        CGKey vestral;
        ASSERT_TRUE(vestral.OpenVestral(CString(), true));
        // The key outlasts a round of the loop, so it is removed first. Otherwise a protocol
        // written for one row could still be found by a row that expects none.
        vestral.DeleteSubKey(L"Forwardia", true);
        if (c.basicTrigger != -1) {
            CGKey key;
            ASSERT_TRUE(key.OpenVestral(L"Forwardia", true));
            if (c.basicTrigger >= 0) {
                CForwardiaProtocol basic;
                // The protocol is recognised by this UID, so the row's trigger has to be stored
                // under it to count as the basic one.
                basic.SetUid(CGUID(CAutoRouteMgr::kBasicUid));
                // Trigger 0 is eForwardiaDisabled: the protocol is then present in the registry
                // but does not count as enabled.
                basic.SetTrigger(static_cast<EForwardiaTriggers>(c.basicTrigger));
                ASSERT_TRUE(basic.WriteToRegistry(key));
            }
        }
        // The last two rows store the same protocol and differ only in the database host, so the
        // change from true to false comes from the host alone.
        EXPECT_EQ(NLVAutoRoute::IsDefaultTransmitEnabled(), c.enabled) << c.what;
    }
}

class AutoRouteNoService : public NListFacadeTest::CListFacadeTest {};

TEST_F(AutoRouteNoService, NothingIsSentWithoutADatabaseService) {
    // The shared client lives as long as the process. If it were still open, a trigger could go
    // out over that session whatever pipe is configured now.
    if (SharedClient() && SharedClient()->GetStatus() == CSProtocol::statusOpen)
        GTEST_SKIP() << "an earlier test of this process opened the shared client";
    PointServicesAt(ArPipe("Nobody"));
    const auto study = ArStudy(kArStudyUid, L"CT_SOUTH");
    // With no client given, Trigger falls back on the configured service, where nobody listens.
    // Both calls must report that by returning false.
    EXPECT_FALSE(NLVAutoRoute::Trigger(nullptr, *study, RG<CGUID>{CGUID(L"1.2.3.1")}, eForwardiaSaveAfterViewing));
    EXPECT_FALSE(NLVAutoRoute::Update());
}

} // namespace
