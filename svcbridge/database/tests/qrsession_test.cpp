// The query/retrieve client and server session over real pipes, in one
// process: results flattened at every agreed version, date ranges through
// both ends, requests that cannot be read, replies that cannot be written,
// a service that does not answer, the folder cache kept by events and the
// disk-space cache on an injected clock.
#include "basecraft/gkey.h"
#include "basecraft/memfile_sharedbuf.h"
#include "platform/localpipe.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/database/dcmbytes.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/tests/qrdouble.h"
#include "svcbridge/generated/dbmessages.h"
#include "svcbridge/tests/registryroot.h"
#include "testsupport/deadline.h"
#include "svcbridge/tests/sessiontesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

// Named: the unity build joins the tests' anonymous namespaces.
namespace qrsession_test {

using namespace NQrTest;
using NDcm::CSet;
using NDcm::CTag;

const wchar_t* const kPipe = L"\\\\.\\pipe\\LvQrTest\\Database";
constexpr CTag kLevel{0x0008, 0x0052};

CString Text(const CSet& set, CTag tag) {
    const NDcm::CValue* v = set.FindValue(tag, &set);
    return v ? v->GetUnformattedString() : CString(L"<absent>");
}

class CCountingCursor : public ISWaitCursor {
public:
    void BeginWaitCursor() override { ++m_begun; }
    void EndWaitCursor() override { ++m_ended; }
    std::atomic<int> m_begun{0}, m_ended{0};
};

class CTestQRClient : public CSDB_QR_Client {
public:
    explicit CTestQRClient(unsigned version = 4, ISWaitCursor* cursor = nullptr) : CSDB_QR_Client(L"work", cursor) {
        SetProtocolVersionSelf(version);
    }
    std::atomic<DWORD> m_tick{1000};

protected:
    DWORD GetTick() const override { return m_tick; }
};

std::unique_ptr<CSet> Result(std::initializer_list<std::pair<CTag, const wchar_t*>> values) {
    auto set = std::make_unique<CSet>();
    for (const auto& [tag, text] : values) NSvcBridge::NQueryKeys::PutText(set.get(), tag, text);
    return set;
}

class QrSessionTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        m_state = std::make_shared<SDoubleState>();
        m_listener = new CQRDoubleListener(kPipe, m_state);
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kPipe));
    }
    void TearDown() override {
        m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<CQRDoubleListener>();
        CServiceRegistryTest::TearDown();
    }
    ref_ptr<CTestQRClient> Connect(unsigned version = 4, ISWaitCursor* cursor = nullptr) {
        ref_ptr<CTestQRClient> client(new CTestQRClient(version, cursor));
        EXPECT_TRUE(client->OpenOstrelConnection(kPipe, 10000));
        EXPECT_EQ(client->GetProtocolVersionCommon(), version);
        return client;
    }
    // The reply code of a raw request block.
    unsigned RawReturn(COstrelBlock block) {
        ref_ptr<NSessionTest::CTestClient> raw(new NSessionTest::CTestClient(L"OSTREL-DBS-QR", 4));
        EXPECT_EQ(raw->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
        OSTREL_ID* reply = nullptr;
        EXPECT_TRUE(raw->SendMsg(block.get(), &reply, INFINITE_TICK));
        COstrelBlock answer(reply);
        raw->Close();
        if (!reply || std::memcmp(reply->code, "Retu", 4) != 0) return 0xDEAD;
        CDMOD_Return_01 ret;
        unsigned long length = reply->GetLength();
        EXPECT_TRUE(ret.Read(reply, &length, nullptr));
        return ret.m_value.GetValue();
    }

    std::shared_ptr<SDoubleState> m_state;
    ref_ptr<CQRDoubleListener> m_listener;
};

// Two studies, one with its series and images: the flat sets at each
// agreed version, with the labels and attributes each generation carries.
TEST_F(QrSessionTest, ResultsAtEveryAgreedVersion) {
    m_state->query = [](const CSet& query, RGQ<CSet>* results) {
        const CString level = Text(query, kLevel);
        if (level == L"IMAGE") {
            for (const wchar_t* sop : {L"1.2.3.1", L"1.2.3.2"})
                results->Add(Result({{kLevel, L"IMAGE"},
                                     {CTag(0x0010, 0x0010), L"Doe^Jane"},
                                     {CTag(0x0020, 0x000D), L"1.2"},
                                     {CTag(0x0020, 0x000E), L"1.2.3"},
                                     {CTag(0x0008, 0x0060), L"CT"},
                                     {CTag(0x0020, 0x0011), L"3"},
                                     {CTag(0x0020, 0x0013), sop[6] == L'1' ? L"1" : L"2"},
                                     {CTag(0x0008, 0x0018), sop},
                                     {CTag(0x3109, 0x1001), L"/studies/1"}}));
        } else {
            for (const wchar_t* uid : {L"1.2", L"1.3"})
                results->Add(Result({{kLevel, level.GetString()},
                                     {CTag(0x0010, 0x0010), L"Doe^Jane"},
                                     {CTag(0x0010, 0x0020), L"P1"},
                                     {CTag(0x0020, 0x000D), uid},
                                     {CTag(0x0008, 0x0020), L"20240102"},
                                     {CTag(0x3109, 0x1001), L"/studies/x"}}));
        }
        return true;
    };
    for (unsigned version : {0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(version);
        ref_ptr<CTestQRClient> client = Connect(version);
        for (const wchar_t* level : {L"PATIENT", L"STUDY"}) {
            CSet query;
            NSvcBridge::NQueryKeys::PutText(&query, kLevel, level);
            RGQ<CSet> results;
            ASSERT_TRUE(client->Query(query, &results, 1)); // the limit does not shorten a service query
            ASSERT_EQ(results.GetSize(), 2);
            // Generation 1 labels every study item "STUDY" and carries no patient name.
            const CString expectedLevel = version == 0 ? CString(L"STUDY") : CString(level);
            EXPECT_EQ(Text(*results[0], kLevel), expectedLevel);
            EXPECT_EQ(Text(*results[1], CTag(0x0020, 0x000D)), L"1.3");
            EXPECT_EQ(Text(*results[0], CTag(0x0010, 0x0010)), version == 0 ? L"" : L"Doe^Jane");
            EXPECT_EQ(Text(*results[0], CTag(0x0008, 0x0020)), L"20240102");
            EXPECT_EQ(Text(*results[0], CTag(0x3109, 0x1001)), L"<absent>");
            // The older replies fill the summary and status of every study.
            EXPECT_EQ(Text(*results[0], CTag(0x0032, 0x000A)), version < 2 ? L"" : L"<absent>");
        }
        CSet query;
        NSvcBridge::NQueryKeys::PutText(&query, kLevel, L"IMAGE");
        RGQ<CSet> results;
        ASSERT_TRUE(client->Query(query, &results, 0));
        ASSERT_EQ(results.GetSize(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Text(*results[i], kLevel), L"IMAGE");
            EXPECT_EQ(Text(*results[i], CTag(0x0020, 0x0013)), i == 0 ? L"1" : L"2");
            EXPECT_EQ(Text(*results[i], CTag(0x0008, 0x0018)), i == 0 ? L"1.2.3.1" : L"1.2.3.2");
            EXPECT_EQ(Text(*results[i], CTag(0x0020, 0x000E)), L"1.2.3");
            EXPECT_EQ(Text(*results[i], CTag(0x0020, 0x0011)), L"3");
            EXPECT_EQ(Text(*results[i], CTag(0x0008, 0x0060)), L"CT");
        }
        client->Close();
    }
}

// Results without a level cannot be shaped into the older replies' tree:
// logged, and the reply carries nothing; the newest carries them as they are.
TEST_F(QrSessionTest, ResultsWithoutALevelInTheOlderReplies) {
    m_state->query = [](const CSet&, RGQ<CSet>* results) {
        results->Add(Result({{CTag(0x0010, 0x0020), L"P1"}}));
        return true;
    };
    for (unsigned version : {0u, 1u, 4u}) {
        SCOPED_TRACE(version);
        ref_ptr<CTestQRClient> client = Connect(version);
        CSet query;
        NSvcBridge::NQueryKeys::PutText(&query, kLevel, L"STUDY");
        RGQ<CSet> results;
        ASSERT_TRUE(client->Query(query, &results, 0));
        EXPECT_EQ(results.GetSize(), version == 4 ? 1 : 0);
        client->Close();
    }
    EXPECT_EQ(m_log.Count({"11143", "No query result level specified in query result"}), 2);
}

// Rows whose names are not plain ASCII, as an index answers them (without
// a Specific Character Set): the reply declares the sets the names need, in
// UTF-8 when one of them lies beyond every ISO 2022 repertoire (U+4DAE).
TEST_F(QrSessionTest, NamesOfAnyRepertoireAreAnswered) {
    const wchar_t* const names[] = {L"M\u00fcller^J\u00fcrgen", L"\u738b^\u5c0f\u4e1c \u4dae"};
    m_state->query = [&names](const CSet&, RGQ<CSet>* results) {
        for (const wchar_t* name : names)
            results->Add(Result({{kLevel, L"STUDY"}, {CTag(0x0010, 0x0010), name}}));
        return true;
    };
    ref_ptr<CTestQRClient> client = Connect();
    CSet query;
    NSvcBridge::NQueryKeys::PutText(&query, kLevel, L"STUDY");
    RGQ<CSet> results;
    ASSERT_TRUE(client->Query(query, &results, 0));
    ASSERT_EQ(results.GetSize(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Text(*results[i], CTag(0x0010, 0x0010)), names[i]);
    client->Close();
}

// A date key through the fixed fields and back into the server's query
// set; the whole set of the newer request carries it as it is.
TEST_F(QrSessionTest, DateRangesSurviveClientAndServer) {
    struct SCase {
        const wchar_t* key;
        const wchar_t* fixedFields; // what the server rebuilds from the two fields
    } cases[] = {
        {L"20240102", L"20240102-20240102"},
        {L"20240102-", L"20240102-"},
        {L"-20240102", L"-20240102"},
        {L"20240101-20240131", L"20240101-20240131"},
        {L"-", L""},
        {L"2024x", L"2024x"},
    };
    for (unsigned version : {0u, 4u}) {
        ref_ptr<CTestQRClient> client = Connect(version);
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << version << " " << CString(c.key).ToUtf8());
            CSet query;
            NSvcBridge::NQueryKeys::PutText(&query, kLevel, L"STUDY");
            NSvcBridge::NQueryKeys::PutText(&query, CTag(0x0008, 0x0020), c.key);
            NSvcBridge::NQueryKeys::PutText(&query, CTag(0x0010, 0x0030), c.key);
            RGQ<CSet> results;
            ASSERT_TRUE(client->Query(query, &results, 0));
            std::lock_guard guard(m_state->lock);
            const CSet& seen = *m_state->queries.back();
            const CString expected = version == 0 ? CString(c.fixedFields) : CString(c.key);
            EXPECT_EQ(Text(seen, CTag(0x0008, 0x0020)), expected);
            EXPECT_EQ(Text(seen, CTag(0x0010, 0x0030)), expected);
        }
        client->Close();
    }
}

// The fixed fields at each level: the keys of the level, a series number
// only when the query has one, the event mode taken out of the query.
TEST_F(QrSessionTest, FixedFieldRequestCarriesTheKeysOfItsLevel) {
    ref_ptr<CTestQRClient> client = Connect(0);
    struct SCase {
        const wchar_t* level;
        const wchar_t* seriesNumber;
        const wchar_t* expectSeriesNumber;
        const wchar_t* expectInstanceNumber;
    } cases[] = {
        {L" STUDY ", nullptr, L"<absent>", L"<absent>"},
        {L"SERIES", L"7", L"7", L"<absent>"},
        {L"SERIES", L"", L"", L"<absent>"},
        {L"SERIES", nullptr, L"", L"<absent>"},
        {L"IMAGE", L"7", L"<absent>", L""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.level).ToUtf8());
        CSet query;
        NSvcBridge::NQueryKeys::PutText(&query, kLevel, c.level);
        NSvcBridge::NQueryKeys::PutText(&query, CTag(0x0008, 0x0061), L"MR");
        NSvcBridge::NQueryKeys::PutText(&query, CTag(0x3109, 0x10EF), L"EVENTS_NONE");
        if (c.seriesNumber) NSvcBridge::NQueryKeys::PutText(&query, CTag(0x0020, 0x0011), c.seriesNumber);
        RGQ<CSet> results;
        ASSERT_TRUE(client->Query(query, &results, 0));
        std::lock_guard guard(m_state->lock);
        const CSet& seen = *m_state->queries.back();
        // A level with blanks around it is served as that level (a CS value
        // drops the blanks on its own).
        EXPECT_EQ(Text(seen, kLevel).ToUtf8(), CString(c.level).Trim().ToUtf8());
        EXPECT_EQ(Text(seen, CTag(0x0020, 0x0011)), c.expectSeriesNumber);
        EXPECT_EQ(Text(seen, CTag(0x0020, 0x0013)), c.expectInstanceNumber);
        EXPECT_EQ(Text(seen, CTag(0x0008, 0x0061)), CString(c.level) == L" STUDY " ? L"MR" : L"<absent>");
        EXPECT_EQ(Text(seen, CTag(0x0008, 0x0060)), CString(c.level) == L"SERIES" ? L"MR" : L"<absent>");
        EXPECT_EQ(Text(seen, CTag(0x0008, 0x0018)), CString(c.level) == L"IMAGE" ? L"" : L"<absent>");
        EXPECT_EQ(Text(seen, CTag(0x3109, 0x10EF)), L"<absent>");
        EXPECT_EQ(m_state->modes.back(), L""); // the fixed fields carry no mode
    }
    client->Close();
    // The whole set does.
    client = Connect(4);
    CSet query;
    NSvcBridge::NQueryKeys::PutText(&query, kLevel, L"STUDY");
    NSvcBridge::NQueryKeys::PutText(&query, CTag(0x3109, 0x10EF), L"EVENTS_NONE");
    RGQ<CSet> results;
    ASSERT_TRUE(client->Query(query, &results, 0));
    std::lock_guard guard(m_state->lock);
    EXPECT_EQ(m_state->modes.back(), L"EVENTS_NONE");
    EXPECT_EQ(Text(*m_state->queries.back(), CTag(0x3109, 0x10EF)), L"<absent>");
}

// Requests that cannot be read, or that no class serves, are answered
// with error 1 and never reach the operation.
TEST_F(QrSessionTest, UnreadableRequestsAreRefusedWithoutAQuery) {
    auto gen1 = [](unsigned version, std::size_t cut) {
        CDMOD_Query_01 query;
        query.m_level = CString(L"STUDY");
        OSTREL_ID* raw = nullptr;
        EXPECT_TRUE(query.Write(&raw));
        COstrelBlock block(raw);
        block->SetVersion(version);
        if (cut) block->SetLength(static_cast<std::uint32_t>(cut));
        return block;
    };
    // A whole data set cut in the middle of a value.
    CSet keys;
    NSvcBridge::NQueryKeys::PutText(&keys, kLevel, L"STUDY");
    NSvcBridge::NQueryKeys::PutText(&keys, CTag(0x0010, 0x0010), L"A long enough patient name");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(NSvcBridge::AppendSetBytes(keys, &bytes));
    CSet cut;
    ASSERT_FALSE(NSvcBridge::ReadSetBytes(bytes.data(), bytes.size() - 6, &cut));
    CDMOD_Query_03 gen3;
    auto* buffer = new CSharedBufNew(true, nullptr, static_cast<unsigned>(bytes.size() - 6));
    std::memcpy(buffer->GetWritableData(), bytes.data(), bytes.size() - 6);
    gen3.m_keys.SetBuf(buffer);
    OSTREL_ID* raw3 = nullptr;
    ASSERT_TRUE(gen3.Write(&raw3));

    EXPECT_EQ(RawReturn(gen1(0x20000, 300)), 1u) << "truncated";
    EXPECT_EQ(RawReturn(gen1(0x20001, 0)), 1u) << "the unserved generation";
    EXPECT_EQ(RawReturn(COstrelBlock(raw3)), 1u) << "cut data set";
    EXPECT_EQ(RawReturn(NSessionTest::MakeBlock("DXyz", 40)), 1u) << "unknown code";
    EXPECT_EQ(m_state->queryCalls, 0);
    EXPECT_EQ(m_log.Count({"11182", "QR: Unknown messages"}), 2);
    EXPECT_EQ(m_log.Count({"11186", "failed to read data set"}), 1);
    // The same request whole is served.
    EXPECT_EQ(RawReturn(gen1(0x20000, 0)), 0xDEADu); // a typed reply
    EXPECT_EQ(m_state->queryCalls, 1);
}

// A reply that cannot be written is an error for the client, never success.
TEST_F(QrSessionTest, AReplyThatCannotBeWrittenIsAnError) {
    ref_ptr<CTestQRClient> client = Connect();
    m_state->failTypedReplies = true;
    CSet query;
    NSvcBridge::NQueryKeys::PutText(&query, kLevel, L"STUDY");
    RGQ<CSet> results;
    EXPECT_FALSE(client->Query(query, &results, 0));
    EXPECT_EQ(client->GetError(), CSDB_QR_Server::kFallbackError);
    unsigned long v[4] = {9, 9, 9, 9};
    EXPECT_FALSE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], L"folder"));
    RG<CString> folders;
    EXPECT_FALSE(client->GetFolders(&folders));
    EXPECT_EQ(v[0], 9u);
    // Results whose data set is cut short are no answer either.
    m_state->failTypedReplies = false;
    m_state->cutResults = true;
    m_state->query = [](const CSet&, RGQ<CSet>* results) {
        results->Add(Result({{kLevel, L"STUDY"}, {CTag(0x0010, 0x0020), L"P1"}}));
        return true;
    };
    EXPECT_FALSE(client->Query(query, &results, 0));
    EXPECT_EQ(results.GetSize(), 0);
    EXPECT_EQ(m_log.Count({"11142", "failed to read data set"}), 1);
    EXPECT_EQ(m_state->queryCalls, 2);
    // Without any reply at all the session cannot go on.
    m_state->failGenericReplies = true;
    EXPECT_FALSE(client->Echo());
}

// A service that does not answer within the session's time-out: the query
// fails and the session is dropped, so that the late reply answers nothing.
TEST_F(QrSessionTest, ASilentServiceFailsTheQueryWithinTheTimeOut) {
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"Services", true));
    ASSERT_TRUE(key.SetTagDWORD(L"SessionTimeout", NTest::kShortTimeoutMs));
    CCountingCursor cursor;
    ref_ptr<CTestQRClient> client = Connect(4, &cursor);
    ASSERT_EQ(client->GetSessionTimeout(), COstrelTick(NTest::kShortTimeoutMs));
    m_state->queryDelayMs = NTest::kLateAnswerMs;
    CSet query;
    NSvcBridge::NQueryKeys::PutText(&query, kLevel, L"STUDY");
    RGQ<CSet> results;
    EXPECT_FALSE(client->Query(query, &results, 0));
    EXPECT_EQ(m_state->queryCalls, 1);
    // The late reply answers nothing: the next request fails at once, and the session closes.
    EXPECT_FALSE(client->Echo());
    EXPECT_TRUE(NSessionTest::WaitUntil([&] { return client->GetStatus() == CSProtocol::statusClosed; }));
    EXPECT_EQ(cursor.m_begun, cursor.m_ended);
    EXPECT_GE(cursor.m_begun, 2);
}

// Folder events, in order: an added, a renamed and a deleted folder, and a
// block one byte short; the cached list stays the service's.
TEST_F(QrSessionTest, FolderEventsKeepTheFolderListCurrent) {
    m_state->folders = RG<CString>{L"Inbox", L"Teaching"};
    ref_ptr<CTestQRClient> client = Connect();
    RG<CString> folders;
    ASSERT_TRUE(client->GetFolders(&folders));
    EXPECT_EQ(folders, (RG<CString>{L"Inbox", L"Teaching"}));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(client->Echo());
        RG<CString> expected;
        {
            std::lock_guard guard(m_state->lock);
            expected = m_state->folders;
        }
        EXPECT_TRUE(NSessionTest::WaitUntil([&] {
            RG<CString> now;
            return client->GetFolders(&now) && now == expected;
        }));
        ref_ptr<CTestQRClient> fresh = Connect();
        RG<CString> fetched;
        ASSERT_TRUE(fresh->GetFolders(&fetched));
        EXPECT_EQ(fetched, expected);
        fresh->Close();
    }
    ASSERT_TRUE(client->GetFolders(&folders));
    EXPECT_EQ(folders, (RG<CString>{L"Inbox", L"Teaching"}));
}

// The whole database's disk space is reused for 5,000 ms and stands in
// for a failed request only once it was fetched; a folder's never is.
TEST_F(QrSessionTest, DiskSpaceCacheOnAnInjectedClock) {
    ref_ptr<CTestQRClient> client = Connect();
    unsigned long v[4] = {};
    m_state->diskOk = false;
    EXPECT_FALSE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], CString()));
    m_state->diskOk = true;
    ASSERT_TRUE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], CString()));
    EXPECT_EQ(v[3], 4u);
    EXPECT_EQ(m_state->diskCalls, 2);
    {
        std::lock_guard guard(m_state->lock);
        m_state->disk[3] = 40;
    }
    client->m_tick = 1000 + 4999;
    ASSERT_TRUE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], CString()));
    EXPECT_EQ(m_state->diskCalls, 2);
    EXPECT_EQ(v[3], 4u);
    EXPECT_EQ(m_log.Count({"11179", "Using cached diskspace value"}), 1);
    client->m_tick = 1000 + 5000;
    ASSERT_TRUE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], CString()));
    EXPECT_EQ(m_state->diskCalls, 3);
    EXPECT_EQ(v[3], 40u);
    // A failed request answers from the cache, and the next one asks again.
    m_state->diskOk = false;
    client->m_tick = 20000;
    v[3] = 0;
    EXPECT_TRUE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], CString()));
    EXPECT_EQ(v[3], 40u);
    EXPECT_FALSE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], L"Inbox"));
    EXPECT_EQ(m_state->diskCalls, 5);
    // A clock that wrapped around is no reason to trust the cache.
    m_state->diskOk = true;
    ASSERT_TRUE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], CString()));
    client->m_tick = 10;
    ASSERT_TRUE(client->GetDiskSpace(&v[0], &v[1], &v[2], &v[3], CString()));
    EXPECT_EQ(m_state->diskCalls, 7);
}

TEST_F(QrSessionTest, OpeningDatabasesEchoAndImport) {
    CCountingCursor cursor;
    ref_ptr<CTestQRClient> client = Connect(4, &cursor);
    CString name;
    EXPECT_FALSE(client->GetDBInfo(&name));
    EXPECT_FALSE(client->IsLocalDatabase());
    EXPECT_FALSE(client->OpenDatabase(L"other"));
    EXPECT_FALSE(client->GetDBInfo(&name));
    EXPECT_TRUE(client->OpenDatabase(L"archive"));
    ASSERT_TRUE(client->GetDBInfo(&name));
    EXPECT_EQ(name, L"archive");
    // The database list is for derived sessions; this one does not serve it.
    RGQ<CSDatabase> databases;
    databases.Add(std::make_unique<CSDatabase>());
    EXPECT_FALSE(client->GetDatabaseList(&databases));
    EXPECT_EQ(databases.GetSize(), 1);
    EXPECT_EQ(client->GetError(), 1u);
    {
        std::lock_guard guard(m_state->lock);
        m_state->databases = {{L"main", L"LOCAL", L"The reading room's studies"}, {L"archive", L"", L"Ünïcode"}};
    }
    ASSERT_TRUE(client->GetDatabaseList(&databases));
    ASSERT_EQ(databases.GetSize(), 2);
    EXPECT_EQ(databases[0]->m_kind, L"LOCAL");
    EXPECT_EQ(databases[0]->m_description, L"The reading room's studies");
    EXPECT_EQ(databases[1]->m_name, L"archive");
    EXPECT_EQ(databases[1]->m_description, L"Ünïcode");
    EXPECT_EQ(cursor.m_begun, cursor.m_ended);
    EXPECT_EQ(cursor.m_begun, 5); // the open, two databases, the list twice

    // A session of the DICOM kind is not the service's to open.
    CDMOD_Open_01 dicom;
    dicom.m_kind = CString(L"DICOM");
    OSTREL_ID* rawOpen = nullptr;
    ASSERT_TRUE(dicom.Write(&rawOpen));
    EXPECT_EQ(RawReturn(COstrelBlock(rawOpen)), 1u);

    // An import's fields reach the operation in order.
    CDMOD_Import_01 import;
    import.m_uid = CString(L"1.2.3");
    import.m_uids1.Add(std::make_unique<CD_OSTREL_UI>(L"1.2.3.4"));
    import.m_text1 = CString(L"one");
    import.m_text9 = CString(L"nine");
    import.m_number4 = 44u;
    OSTREL_ID* raw = nullptr;
    ASSERT_TRUE(import.Write(&raw));
    EXPECT_EQ(RawReturn(COstrelBlock(raw)), 0u);
    std::lock_guard guard(m_state->lock);
    ASSERT_EQ(m_state->imports.size(), 1u);
    const CSDBImport& seen = m_state->imports[0];
    EXPECT_EQ(seen.m_studyUid.ToString(), L"1.2.3");
    ASSERT_EQ(seen.m_seriesUids.GetSize(), 1);
    EXPECT_EQ(seen.m_texts[0], L"one");
    EXPECT_EQ(seen.m_texts[8], L"nine");
    EXPECT_EQ(seen.m_numbers[3], 44u);
}

} // namespace qrsession_test
