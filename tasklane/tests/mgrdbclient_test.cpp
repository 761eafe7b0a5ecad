// The shared database clients of a list against two services in this
// process: the event key each source's query carries, a failing second
// source, ranks, and the lookups that must not open anything.
#include "tasklane/sources/mgrdbclient.h"

#include "tasklane/sources/dbclient.h"
#include "tasklane/tests/servicedouble.h"
#include "tasklane/tests/sourcefixture.h"
#include "tasklane/tests/sourcetesting.h"

#include <gtest/gtest.h>

namespace {

using namespace NSourceTest;

// Each of the fixture's two services listens on its own pipe, so the answers and the event modes
// that a manager's two sources produce can be checked apart.
const wchar_t* const kPipeA = L"\\\\.\\pipe\\LvTaskLaneMgrTest\\A";
const wchar_t* const kPipeB = L"\\\\.\\pipe\\LvTaskLaneMgrTest\\B";

// Six pairs of mode and service kind, each run with and without a key from the caller. Two pairs
// expect a key: none and all, both for a database service.
TEST(EventKey, OnlyDatabaseServiceSourcesAskForEventsAndOnlyOutsideTheDefault) {
    const struct {
        int mode;
        bool databaseService;
        const char* key; // null: absent
    } cases[] = {
        {CMgrDBClient::eventsNone, true, "EVENTS_NONE"}, {CMgrDBClient::eventsDefault, true, nullptr},
        {CMgrDBClient::eventsAll, true, "EVENTS_ALL"},   {CMgrDBClient::eventsNone, false, nullptr},
        {CMgrDBClient::eventsDefault, false, nullptr},   {CMgrDBClient::eventsAll, false, nullptr},
    };
    const NDcm::CTag key(0x3109, 0x10EF);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.databaseService ? " service" : " other"));
        // The empty string means a caller that put no key into the query. The second round starts
        // with a key already there, so the four pairs that expect no key show that PutEventKey
        // takes an existing one out, and the other two that it replaces the caller's value.
        for (const wchar_t* callers : {L"", L"EVENTS_SMART"}) {
            NDcm::CSet query;
            if (*callers) query.InsertValue(key, callers);
            CMgrDBClient::PutEventKey(&query, c.mode, c.databaseService);
            EXPECT_EQ(query.FindTag(key) != query.end(), c.key != nullptr);
            if (c.key) {
                EXPECT_EQ(query.GetString(key).ToUtf8(), c.key);
            }
        }
    }
}

TEST(DBClient, SourceTypesByLocationKind) {
    CLoggedOn user;
    const struct {
        CSource source;
        // The kinds that IsSourceType must confirm for this location. The default source answers
        // to two of them, 0 and 1. The first entry also decides the check for a local client
        // below.
        std::vector<int> kinds;
    } cases[] = {
        {CSource(), {0, 1}},
        {CSource(CString(L"KXS h pipe\\x")), {1}},
        {CSource(CString(L"OSTREL_QR h pipe\\x")), {2}},
        {CSource(L"AE", L"h", 104), {3}},
        {CSource(CString(L"DICOM_VOLUME /cd")), {4}},
        {CSource(L"1", L"wl"), {5}},
        {CSource(CString(L"Archeon h 1 AE 104")), {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.GetString().ToUtf8());
        // The client gets no list and is not opened, so its rank, UID and kind have to be settled
        // by construction from the source alone.
        ref_ptr<CDBClient> client(new CDBClient(nullptr, c.source, 5));
        EXPECT_EQ(client->GetRank(), 5);
        EXPECT_TRUE(client->GetUID().IsValid());
        // The loop goes one step past the kinds 0 to 6 at both ends, so -1 and 7 must be refused
        // for each source.
        for (int kind = -1; kind <= 7; ++kind) {
            const bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
            EXPECT_EQ(client->IsSourceType(kind), expected) << kind;
        }
        // Sources whose first kind is 0, 1 or 2 have a local client. Those of kinds 3 to 6 have
        // none, so callers must expect null there.
        EXPECT_EQ(static_cast<bool>(client->GetLocalClient()), c.kinds[0] <= 2);
    }
}

class MgrDBClientTest : public CSourceFixture {
protected:
    MgrDBClientTest() : CSourceFixture(kPipeA) {}
    void SetUp() override {
        CSourceFixture::SetUp();
        // Service A holds two studies and service B one, so a query over both gives three results,
        // and a result's position tells which service it came from: 0 and 1 are A's, 2 is B's.
        m_a->studies = {L"1.2.840.7.1", L"1.2.840.7.2"};
        m_b->studies = {L"1.2.840.8.1"};
        m_serviceA = new CServiceDouble(kPipeA, m_a);
        m_serviceB = new CServiceDouble(kPipeB, m_b);
        // A fatal failure in SetUp keeps the test body from running, so no test queries a service
        // that does not listen.
        ASSERT_TRUE(NSessionTest::StartListening(m_serviceA.get(), kPipeA));
        ASSERT_TRUE(NSessionTest::StartListening(m_serviceB.get(), kPipeB));
    }
    void TearDown() override {
        // Both services end before the base fixture is taken down.
        m_serviceA->TerminateThread(COstrelTick(0));
        m_serviceB->TerminateThread(COstrelTick(0));
        CSourceFixture::TearDown();
    }
    // The elements of an initializer list are const and cannot be moved out, so each source is
    // copied into an object that the returned list owns.
    static RGQ<CSource> Sources(std::initializer_list<CSource> sources) {
        RGQ<CSource> list;
        for (const CSource& s : sources) list.Add(std::make_unique<CSource>(s));
        return list;
    }
    static const NDcm::CSet& StudyQuery() {
        static NDcm::CSet query;
        // The set is filled on the first call and then shared by the tests. A test that needs
        // another key copies it first, as the event mode test does.
        if (query.IsEmpty()) {
            query.InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
            query.InsertValue(NDcm::tagStudyInstanceUID, L"");
        }
        return query;
    }

    // Test and service share the state, so a test can change the answers or read the recorded
    // modes while the service runs.
    std::shared_ptr<SServiceState> m_a = std::make_shared<SServiceState>();
    std::shared_ptr<SServiceState> m_b = std::make_shared<SServiceState>();
    ref_ptr<CServiceDouble> m_serviceA, m_serviceB;
    // Mid(4) drops the four leading characters, two backslashes, a dot and a backslash, so the
    // location reads "KXS . pipe\LvTaskLaneMgrTest\B": host "." and the pipe of service B.
    const CSource m_shared{CString(L"KXS . ") + CString(kPipeB).Mid(4)};
};

TEST_F(MgrDBClientTest, EachDatabaseQueryCarriesTheEventKeyOfTheMode) {
    ref_ptr<CTestList> list(new CTestList(L"1.2.3.5"));
    CMgrDBClient manager(list.get(), Sources({CSource(), m_shared}), 0);
    ASSERT_TRUE(manager.Open(true));
    const struct {
        int mode;
        // The double records "-" for a query that arrives without the event key.
        const char* sent;
    } cases[] = {{CMgrDBClient::eventsAll, "EVENTS_ALL"}, {CMgrDBClient::eventsDefault, "-"},
                 {CMgrDBClient::eventsNone, "EVENTS_NONE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // The records are emptied for each mode, so the comparison below also proves that each
        // service got exactly one query.
        m_a->modes.clear();
        m_b->modes.clear();
        manager.SetEventMode(c.mode);
        NDcm::CSet query;
        query.Copy(StudyQuery());
        // The caller's own key never passes.
        query.InsertValue(NDcm::CTag(0x3109, 0x10EF), L"EVENTS_SMART");
        ASSERT_TRUE(manager.Query(query, list.get()));
        EXPECT_EQ(m_a->modes, std::vector<std::string>{c.sent});
        EXPECT_EQ(m_b->modes, std::vector<std::string>{c.sent});
    }
    // The list keeps its results over the loop: three modes times three studies make nine. Results
    // come in the order of the sources, and a client's rank is the base 0 plus the index of its
    // source.
    ASSERT_EQ(list->results.size(), 9u);
    EXPECT_EQ(list->results[0]->GetString(NDcm::tagStudyInstanceUID), L"1.2.840.7.1");
    EXPECT_EQ(list->results[2]->GetString(NDcm::tagStudyInstanceUID), L"1.2.840.8.1");
    EXPECT_EQ(list->clients[0]->GetRank(), 0);
    EXPECT_EQ(list->clients[2]->GetRank(), 1);
    EXPECT_FALSE(list->clients[0]->GetUID() == list->clients[2]->GetUID());
    ref_ptr<CDBClient> found = manager.FindClient(list->clients[2]->GetUID());
    EXPECT_EQ(found.get(), list->clients[2].get());
}

TEST_F(MgrDBClientTest, AFailingSecondSourceKeepsTheFirstResultsAndIsClosed) {
    ref_ptr<CTestList> list(new CTestList(L"1.2.3.6"));
    CMgrDBClient manager(list.get(), Sources({CSource(), m_shared}), 0);
    manager.SetEventMode(CMgrDBClient::eventsAll);
    ASSERT_TRUE(manager.Open(true));
    ASSERT_TRUE(manager.IsOpen());
    // The failure is switched on after Open, so both clients open normally and it is the query
    // that fails.
    m_b->failQueries = true;
    // The call as a whole fails although the two studies of the first source have already reached
    // the list.
    EXPECT_FALSE(manager.Query(StudyQuery(), list.get()));
    ASSERT_EQ(list->results.size(), 2u);
    EXPECT_EQ(list->results[1]->GetString(NDcm::tagStudyInstanceUID), L"1.2.840.7.2");
    ASSERT_EQ(m_log.Logged(12725).size(), 1u);
    EXPECT_EQ(m_log.Logged(12725)[0], "Could not query database service");
    EXPECT_TRUE(list->clients[0]->IsOpen());
    EXPECT_FALSE(manager.IsOpen()) << "the failing client is closed";
    EXPECT_GE(list->removeAll, 1) << "closing empties the list";
    // The next open reopens it, and a sink that refuses ends the query.
    m_b->failQueries = false;
    // The clients exist by now, so Open(false) opens the closed one. Where no clients exist yet,
    // the same call just creates them, as the next test shows.
    ASSERT_TRUE(manager.Open(false));
    EXPECT_TRUE(manager.IsOpen());
    // The sink counts the result it refuses: two from the first query plus one make three. Neither
    // A's second study nor B's study is delivered after the refusal.
    list->acceptResults = false;
    EXPECT_FALSE(manager.Query(StudyQuery(), list.get()));
    EXPECT_EQ(m_log.Logged(12726).size(), 1u);
    EXPECT_EQ(list->results.size(), 3u);
}

TEST_F(MgrDBClientTest, PriorRanksLazyClientsAndLookupsThatOpenNothing) {
    ref_ptr<CTestList> list(new CTestList(L"1.2.3.7"));
    CMgrDBClient prior(list.get(), Sources({CSource(), CSource()}), CMgrDBClient::kPriorRankBase);
    EXPECT_FALSE(prior.IsOpen()) << "no clients yet";
    // The lookup must not create clients as a side effect, which the IsOpen check after it
    // confirms.
    EXPECT_FALSE(prior.GetSingleClient()) << "two sources";
    EXPECT_FALSE(prior.IsOpen());
    ASSERT_TRUE(prior.Open(false));
    EXPECT_FALSE(prior.IsOpen()) << "created, not opened";
    // The second call finds the clients that the first one created and opens them.
    ASSERT_TRUE(prior.Open(false));
    EXPECT_TRUE(prior.IsOpen());
    ASSERT_TRUE(prior.Query(StudyQuery(), list.get()));
    // Both sources are the default one and reach service A, so its two studies arrive twice. Entry
    // 3 belongs to the second source, whose rank is the base 0x1000000 plus 1.
    ASSERT_EQ(list->clients.size(), 4u);
    EXPECT_EQ(list->clients[0]->GetRank(), 0x1000000);
    EXPECT_EQ(list->clients[3]->GetRank(), 0x1000001);

    CMgrDBClient single(nullptr, CSource());
    // With a single source the lookup creates the client and opens it, without a call to Open.
    ref_ptr<CDBClient> client = single.GetSingleClient();
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->IsOpen());
    EXPECT_EQ(client->GetRank(), 0);
    EXPECT_FALSE(prior.FindClient(client->GetUID())) << "another manager's client";
    EXPECT_EQ(single.FindClient(client->GetUID()).get(), client.get());

    // A manager over shared clients queries them without an owner.
    RGR<CDBClient> shared;
    shared.Add(client.get());
    CMgrDBClient temporary(shared);
    ref_ptr<CTestList> sink(new CTestList(L"1.2.3.8"));
    EXPECT_TRUE(temporary.Query(StudyQuery(), sink.get()));
    EXPECT_EQ(sink->results.size(), 2u);
    ref_ptr<CTestStudy> item(new CTestStudy(L"1.2.840.7.1", L"/store/s", false));
    EXPECT_TRUE(temporary.CreateStudyLoader(ref_ptr<IRisBase>(item.get())));
    EXPECT_FALSE(temporary.CreateStudyDeleter(ref_ptr<IRisBase>(item.get())));
    // An empty list of studies gives false, not a trivial success.
    EXPECT_FALSE(temporary.Fetch(RGR<IRisStudy>()));
}

TEST_F(MgrDBClientTest, InvalidSourcesAreNotOpened) {
    CSource broken(CString(L"KXS onlyhost"));
    CMgrDBClient manager(nullptr, Sources({CSource(), broken}), 0);
    // One unusable source makes the whole open fail, even though a valid one stands before it.
    EXPECT_FALSE(manager.Open(true));
    EXPECT_FALSE(manager.IsOpen());
}

} // namespace
