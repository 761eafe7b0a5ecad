// The local database server session over real pipes, driven by our local
// client and by raw blocks: every request reaches its operation with its
// arguments in order, requests cut short are refused without a call, the
// lock replies of both agreed versions, the holder named by the peer's
// credentials, and replies that cannot be written or operations that throw.
#include "basecraft/userinfo.h"
#include "platform/localpipe.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/localserver.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/tests/localserverdouble.h"
#include "svcbridge/generated/dbmessages.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace localserver_test {

using namespace NLocalServerTest;

const wchar_t* const kPipe = L"\\\\.\\pipe\\LvLocalServerTest\\Database";

class LocalServerTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        m_listener = new CListener(kPipe, m_state);
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kPipe));
    }
    void TearDown() override {
        m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<CListener>();
        CServiceRegistryTest::TearDown();
    }
    std::vector<std::string> TakeCalls() {
        std::lock_guard guard(m_state->lock);
        return std::exchange(m_state->calls, {});
    }
    // The reply to a raw block from a session of the given version.
    COstrelBlock Raw(const std::string& block, unsigned version = 4) {
        ref_ptr<NSessionTest::CTestClient> raw(new NSessionTest::CTestClient(L"OSTREL-DBS-LOCAL", version));
        EXPECT_EQ(raw->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
        COstrelBlock request(OstrelAllocBlock(block.size()));
        std::memcpy(request.get(), block.data(), block.size());
        OSTREL_ID* reply = nullptr;
        EXPECT_TRUE(raw->SendMsg(request.get(), &reply, INFINITE_TICK));
        raw->Close();
        return COstrelBlock(reply);
    }
    static unsigned ReturnCode(const OSTREL_ID* reply) {
        if (!reply || std::memcmp(reply->code, "Retu", 4) != 0) return 0xDEAD;
        CDMOD_Return_01 ret;
        unsigned long length = reply->GetLength();
        EXPECT_TRUE(ret.Read(reply, &length, nullptr));
        return ret.m_value.GetValue();
    }

    std::shared_ptr<SServerState> m_state = std::make_shared<SServerState>();
    ref_ptr<CListener> m_listener;
};

template <class M>
std::string Bytes(const M& message) {
    OSTREL_ID* raw = nullptr;
    EXPECT_NE(message.Write(&raw), 0);
    std::string bytes(reinterpret_cast<const char*>(raw), raw->GetLength());
    OstrelFreeBlock(raw);
    return bytes;
}

// The block of an empty request, one byte short of its fixed part.
template <class M>
std::string Cut() {
    std::string bytes = Bytes(M()).substr(0, M::kFixedSize - 1);
    reinterpret_cast<OSTREL_ID*>(bytes.data())->SetLength(static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

RG<CGUID> U(std::initializer_list<const wchar_t*> texts) {
    RG<CGUID> uids;
    for (const wchar_t* t : texts) uids.Add(CGUID(t));
    return uids;
}

// Every local request from our client reaches its operation once, with its
// arguments in order; the holder of a lock is the connection's account.
TEST_F(LocalServerTest, EveryRequestReachesItsOperationInOrder) {
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"work"));
    ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
    const std::string me = NGUserInfo::GetUserNameW().ToUtf8();
    const std::string host = NGUserInfo::GetComputerNameW().ToUtf8();
    NDcm::CSet set;
    NSvcBridge::NQueryKeys::PutText(&set, NDcm::CTag(0x0010, 0x0010), L"Doe^Jane");
    struct SCase {
        std::function<bool(CSDB_Local_Client*)> call;
        std::string expected;
    };
    const SCase cases[] = {
        {[](auto* c) { return c->LockStudy(CGUID(L"1.2"), true); }, "LockStudy:1.2|T"},
        {[](auto* c) { return c->LockStudy(CGUID(L"1.2"), false); }, "LockStudy:1.2|F"},
        {[](auto* c) {
             return c->AddData(L"/in", U({L"1.1", L"1.2"}), L"F", true, nullptr);
         },
         "AddData:/in|1.1,1.2|F|T"},
        {[](auto* c) { return c->ReplaceData(L"a", U({L"3"}), L"b", L"c"); }, "ReplaceData:a|3|b|c"},
        {[&](auto* c) { return c->SetStudyData(CGUID(L"1.2"), set); }, "SetStudyData:1.2|Doe^Jane"},
        {[&](auto* c) { return c->SetStudyProperties(CGUID(L"1.2"), set); }, "SetStudyProperties:1.2|Doe^Jane"},
        {[](auto* c) { return c->SetStatus(CGUID(L"1.2"), L"READ"); }, "SetStatus:1.2|READ"},
        {[](auto* c) {
             return c->DeleteHistory(U({L"7", L"8"}));
         },
         "DeleteHistory:7,8"},
        {[](auto* c) {
             return c->AddHistoryEntry(CGUID(L"1.1"), L"t1", CGUID(L"1.3"), L"t2", L"Doe^J", L"t3", L"20240102",
                                       L"101500", L"t4", L"t5");
         },
         "AddHistoryEntry:1.1|t1|1.3|t2|Doe^J|t3|20240102|101500|t4|t5"},
        {[](auto* c) {
             RGQ<CSDBHistoryEntry> entries;
             return c->QueryHistory(RG<CString>{L"k1", L"k2"}, RG<CString>{L"s1", L"s2"}, &entries);
         },
         "QueryHistory:k1,k2|s1,s2"},
        {[](auto* c) {
             RGQ<CSDBHistoryEntry> entries;
             return c->QueryHistory(RG<CString>(), RG<CString>(), &entries);
         },
         "QueryHistory:|"},
        {[](auto* c) { return c->DeleteData(CGUID(L"1.2"), RG<CGUID>()); }, "DeleteData:1.2|"},
        {[](auto* c) { return c->DeleteData(CGUID(L"1.2"), U({L"1.2.1"})); }, "DeleteData:1.2|1.2.1"},
        {[](auto* c) { return c->MoveData(CGUID(L"1.2"), L"archive"); }, "MoveData:1.2|archive"},
        {[](auto* c) { return c->UpdateData(CGUID(L"1.2"), L"/tmp/u"); }, "UpdateData:1.2|/tmp/u"},
        {[](auto* c) {
             CString path;
             return c->GetFilename(CGUID(L"1.2"), &path) && path == L"/studies/1.2";
         },
         "GetFilename:1.2"},
        {[](auto* c) { return c->ReleaseWriteLock(CGUID(L"1.2")); }, "ReleaseWriteLock:1.2"},
        {[](auto* c) {
             EDBError error{};
             CString user, computer;
             COleDateTime time;
             return c->GetOriginLock(L"PACS", L"pacs.local", L"Import", &error, &user, &computer, &time);
         },
         "SetOriginLock:PACS|pacs.local|T|Import|" + me + "|" + host},
        {[](auto* c) { return c->ReleaseOriginLock(L"PACS", L"pacs.local"); },
         "SetOriginLock:PACS|pacs.local|F||" + me + "|" + host},
        {[](auto* c) { return c->AddFolder(L"F", L"text"); }, "AddFolder:F|text"},
        {[](auto* c) { return c->RenameFolder(L"F", L"G"); }, "RenameFolder:F|G"},
        {[](auto* c) { return c->DeleteFolder(L"F"); }, "DeleteFolder:F"},
        {[](auto* c) { return c->StartMaintenance() == 1; }, "StartMaintenance:"},
        {[](auto* c) {
             RG<CString> names;
             CString name;
             return c->CompressQuery(L"a", L"b", &names, &name) && names.GetSize() == 2 && name == L"J2K";
         },
         "CompressQuery:a|b"},
        {[](auto* c) { return c->CompressSet(L"all", L"J2K", true); }, "CompressSet:all|J2K|T"},
        {[](auto* c) {
             RG<CString> names;
             CString name;
             return c->CompressQueryStudy(CGUID(L"1.2"), &names, &name) && name == L"RLE";
         },
         "CompressQueryStudy:1.2"},
        {[](auto* c) { return c->CompressStudy(CGUID(L"1.2"), L"JPEG"); }, "CompressStudy:1.2|JPEG"},
        {[](auto* c) { return c->SetFlags(CGUID(L"1.2"), 0x80000001ul); }, "SetFlags:1.2|2147483649"},
        {[](auto* c) {
             return c->Trigger(CGUID(L"1.2"), U({L"3", L"4"}), 5, CGUID(L"1.9"), true);
         },
         "Trigger:1.2|3,4|5|1.9|T"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_TRUE(c.call(client.get()));
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{c.expected});
    }

    // The lock names the connection's account, whatever the request said;
    // the refusal reaches the client with the holder.
    EDB_LockResult result{};
    EDBError error{};
    CString user = L"mallory", computer;
    COleDateTime time;
    EXPECT_FALSE(
        client->GetWriteLock(CGUID(L"1.2"), L"Viewer", EDB_LockType{2}, &result, &error, &user, &computer, &time));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"GetWriteLock:1.2|Viewer|" + me + "|" + host + "|2"});
    EXPECT_EQ(user, L"holder");
    EXPECT_EQ(computer, L"ws-9");
    EXPECT_EQ(error, EDBError{3});
    EXPECT_EQ(time, COleDateTime(2024, 1, 2, 3, 4, 5));

    // History entries come back member for member.
    RGQ<CSDBHistoryEntry> entries;
    ASSERT_TRUE(client->QueryHistory(RG<CString>{L"k"}, RG<CString>{L"s"}, &entries));
    ASSERT_EQ(entries.GetSize(), 1);
    const CSDBHistoryEntry& e = *entries[0];
    EXPECT_EQ(Join({e.m_value1, e.m_value2, e.m_value3, e.m_value4, e.m_value5, e.m_value6, e.m_value7, e.m_value8,
                    e.m_value9, e.m_value10}),
              "1.1|k|1.3|four|1.5|s|101500|20240102|1.9|ten");
    CGUID added;
    ASSERT_TRUE(client->AddData(L"/in", RG<CGUID>(), CString(), true, &added));
    EXPECT_EQ(added, CGUID(L"9.9"));
    client->Close();
}

// Flag values other than 0 and 1, and a list behind a clear presence bit.
TEST_F(LocalServerTest, FlagsAndPresenceAsTheServiceReadsThem) {
    CDMOD_LockStudy_01 lock;
    lock.m_studyInstanceUid = CString(L"1.2");
    lock.m_lock = 2u;
    EXPECT_EQ(ReturnCode(Raw(Bytes(lock)).get()), 0u);
    CDMOD_SetOriginLock_01 origin;
    origin.m_aeTitle = CString(L"AE");
    origin.m_hostName = CString(L"h");
    origin.m_lock = 2u;
    COstrelBlock originReply = Raw(Bytes(origin));
    ASSERT_TRUE(originReply);
    EXPECT_EQ(std::string(originReply->code, 4), "ROrL");
    CDMOD_DeleteData_02 del;
    del.m_studyInstanceUid = CString(L"1.2");
    del.m_uids.Add(std::make_unique<CD_OSTREL_UI>(L"1.2.1"));
    del.SetPresent(CDMOD_DeleteData_02::bitUids, true);
    std::string bytes = Bytes(del);
    bytes[12] = 0; // the presence bits
    EXPECT_EQ(ReturnCode(Raw(bytes).get()), 0u);
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "LockStudy:1.2|F");
    EXPECT_EQ(calls[1].substr(0, 21), "SetOriginLock:AE|h|T|");
    EXPECT_EQ(calls[2], "DeleteData:1.2|");
}

// A request cut short of its fixed part is refused with code 1 and calls
// nothing; a lock request of another version is no lock request.
TEST_F(LocalServerTest, RequestsCutShortAreRefused) {
    const std::vector<std::string> blocks = {
        Cut<CDMOD_LockStudy_01>(),
        Cut<CDMOD_AddData_01>(),
        Cut<CDMOD_ReplaceData_01>(),
        Cut<CDMOD_SetStudyData_01>(),
        Cut<CDMOD_SetStudyProperties_01>(),
        Cut<CDMOD_SetStatus_01>(),
        Cut<CDMOD_DeleteHistory_01>(),
        Cut<CDMOD_AddHistoryEntry_01>(),
        Cut<CDMOD_GetHistory_01>(),
        Cut<CDMOD_DeleteData_02>(),
        Cut<CDMOD_MoveData_02>(),
        Cut<CDMOD_UpdateData_02>(),
        Cut<CDMOD_GetFilename_01>(),
        Cut<CDMOD_GetWriteLock_03>(),
        Cut<CDMOD_ReleaseWriteLock_01>(),
        Cut<CDMOD_SetOriginLock_01>(),
        Cut<CDMOD_AddFolder_01>(),
        Cut<CDMOD_RenameFolder_01>(),
        Cut<CDMOD_DeleteFolder_01>(),
        Cut<CDMOD_CompressQuery_01>(),
        Cut<CDMOD_CompressSet_01>(),
        Cut<CDMOD_CompressQueryStudy_01>(),
        Cut<CDMOD_CompressStudy_01>(),
        Cut<CDMOD_SetFlags_01>(),
        Cut<CDMOD_Trigger_01>(),
    };
    for (const std::string& block : blocks) {
        SCOPED_TRACE(block.substr(0, 4));
        EXPECT_EQ(ReturnCode(Raw(block).get()), CSDB_Local_Server::kRefusedRequest);
    }
    EXPECT_TRUE(TakeCalls().empty());

    CDMOD_GetWriteLock_03 other;
    std::string bytes = Bytes(other);
    reinterpret_cast<OSTREL_ID*>(bytes.data())->SetVersion(0x20002);
    EXPECT_EQ(ReturnCode(Raw(bytes).get()), 1u);
    EXPECT_TRUE(TakeCalls().empty());
}

// The lock reply by the agreed version: the older one carries no error.
TEST_F(LocalServerTest, LockReplyByAgreedVersion) {
    CDMOD_GetWriteLock_03 request;
    request.m_studyInstanceUid = CString(L"1.2");
    request.m_userName = CString(L"mallory");
    for (const auto& [version, size, replyVersion] : {std::tuple{3u, 432u, 0x20000u}, std::tuple{4u, 176u, 0x20001u}}) {
        SCOPED_TRACE(version);
        COstrelBlock reply = Raw(Bytes(request), version);
        ASSERT_TRUE(reply);
        EXPECT_EQ(std::string(reply->code, 4), "RDWL");
        EXPECT_EQ(reply->GetLength(), size);
        EXPECT_EQ(reply->GetVersion(), replyVersion);
    }
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].find("mallory"), std::string::npos);
}

// A typed reply that cannot be written, and an operation that throws, are
// answered with a non-zero code: the client sees a failure, not success.
TEST_F(LocalServerTest, UnwritableRepliesAndThrowingOperationsFail) {
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"work"));
    ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
    m_state->failTypedReplies = true;
    CGUID study(L"kept");
    EXPECT_FALSE(client->AddData(L"/in", RG<CGUID>(), CString(), true, &study));
    EXPECT_EQ(client->GetError(), CSDB_QR_Server::kFallbackError);
    m_state->lastError = 42;
    RGQ<CSDBHistoryEntry> entries;
    EXPECT_FALSE(client->QueryHistory(RG<CString>{L"k"}, RG<CString>{L"s"}, &entries));
    EXPECT_EQ(client->GetError(), 42u);
    m_state->failTypedReplies = false;

    m_state->throwing = true;
    EXPECT_FALSE(client->SetStatus(CGUID(L"1.2"), L"READ"));
    EXPECT_EQ(client->GetError(), CSDB_QR_Server::kFallbackError);
    m_state->throwing = false;
    // The session lives on.
    EXPECT_TRUE(client->SetStatus(CGUID(L"1.2"), L"READ"));

    // An operation's failure carries the database's error, or the fallback.
    m_state->ok = false;
    m_state->lastError = 0;
    EXPECT_FALSE(client->DeleteFolder(L"F"));
    EXPECT_EQ(client->GetError(), CSDB_QR_Server::kFallbackError);
    m_state->lastError = 7;
    EXPECT_FALSE(client->DeleteFolder(L"F"));
    EXPECT_EQ(client->GetError(), 7u);
    // The typed replies go out whatever the operation said.
    CString path;
    EXPECT_TRUE(client->GetFilename(CGUID(L"1.2"), &path));
    client->Close();
}

// The folders of many studies travel in one request and come back in their
// order; a study whose folder the database does not give has an empty one,
// and a UID that is not set asks nothing of it.
TEST_F(LocalServerTest, TheFoldersOfManyStudiesComeInOneRequestInTheirOrder) {
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"work"));
    ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
    RG<CString> paths;
    ASSERT_TRUE(client->GetFilenames(U({L"1.2", L"", L"1.3"}), &paths));
    EXPECT_EQ(paths, (RG<CString>{L"/studies/1.2", L"", L"/studies/1.3"}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"GetFilename:1.2", "GetFilename:1.3"}));
    // Folders the database refuses are empty; the request itself is answered.
    m_state->ok = false;
    ASSERT_TRUE(client->GetFilenames(U({L"1.4"}), &paths));
    EXPECT_EQ(paths, RG<CString>{L""});
    // None asked, none answered.
    ASSERT_TRUE(client->GetFilenames(RG<CGUID>(), &paths));
    EXPECT_TRUE(paths.IsEmpty());
    client->Close();
}

} // namespace localserver_test
