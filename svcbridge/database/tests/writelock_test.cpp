// The study write and origin locks over real pipes against a double of the
// local database service that keeps one holder per study: the answers at
// both agreed versions, the holder named by the peer's credentials, the
// scoped lock's single release, and the lock time of the reply.
#include "basecraft/userinfo.h"
#include "platform/localpipe.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/tests/qrdouble.h"
#include "svcbridge/generated/dbmessages.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <type_traits>

using namespace NQrTest;

namespace {

// The listener and the clients must use the same name; Start also derives from it the socket path
// it waits for.
const wchar_t* const kPipe = L"\\\\.\\pipe\\LvLockTest\\Database";

// Shared by the test thread and the double's sessions, which take the lock before touching the
// maps and the logs. The version is set before the listener thread starts.
struct SLockState {
    std::mutex lock;
    unsigned version = 4;
    // study -> holder user, computer
    std::map<std::wstring, std::pair<CString, CString>> holders;
    // Keyed by AE title and host joined with "@", holding the same user and computer pair as the
    // study locks.
    std::map<std::wstring, std::pair<CString, CString>> origins;
    // What each lock request said: requester, user, computer, host, type or flag.
    struct SRequest {
        // Write lock requests leave host empty and put the lock type in value; origin lock
        // requests put the take or release flag there.
        CString requester, user, computer, host;
        unsigned value;
    };
    std::vector<SRequest> requests;
    std::vector<SRequest> originRequests;
    // Logs every release message that arrives, even for a study nobody holds, so its size counts
    // messages sent rather than locks freed.
    std::vector<CString> releases;
};

template <class M>
bool ReadBlock(M* message, const OSTREL_ID* block) {
    unsigned long length = block->GetLength();
    return message->Read(block, &length, nullptr) != 0;
}

// Grants a study to its first asker; the holder is the account the
// connection's credentials name, whatever the request says.
class CLockDouble : public CQRDouble {
public:
    // Takes on the name the listener registers, and the version the test chose. With 3 here, the
    // version common to both sides comes out as 3, which selects the older reply further down.
    CLockDouble(std::shared_ptr<SDoubleState> qr, std::shared_ptr<SLockState> state)
        : CQRDouble(std::move(qr)), m_locks(std::move(state)) {
        SetProtocolName(L"OSTREL-DBS-LOCAL");
        SetProtocolVersionSelf(m_locks->version);
    }
    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override {
        // A unique_lock rather than a lock_guard, because each branch lets go of it before writing
        // its reply or handing the message to the base class.
        std::unique_lock guard(m_locks->lock);
        const CString holder = GetUsername();
        if (Is(request, CDMOD_GetWriteLock_03::kCode, CDMOD_GetWriteLock_03::kVersion)) {
            CDMOD_GetWriteLock_03 get;
            if (!ReadBlock(&get, request)) return false;
            m_locks->requests.push_back({get.m_requester.GetText(), get.m_userName.GetText(),
                                         get.m_computerName.GetText(), CString(), get.m_lockType.GetValue()});
            const std::wstring study = get.m_studyInstanceUid.GetText().GetString();
            // emplace inserts only when the study has no entry, so the iterator points at the
            // current holder either way: the asker itself on a grant, the earlier one on a
            // refusal. The study alone decides, so a second request over the same connection is
            // refused too.
            auto [it, granted] = m_locks->holders.emplace(study, std::make_pair(holder, CString(L"ws-holder")));
            // Generic because both reply versions share these fields. The error exists only in the
            // version 4 reply and is set there.
            const auto fill = [&](auto* ret) {
                ret->m_success = granted ? 1u : 0u;
                ret->m_result = granted ? get.m_lockType.GetValue() : 0u;
                ret->m_userName = it->second.first;
                ret->m_computerName = it->second.second;
                ret->m_dateTime = CString(L"20240102030405");
            };
            guard.unlock();
            if (GetProtocolVersionCommon() < 4) {
                CDMOD_RetWriteLock_03 ret;
                fill(&ret);
                return WriteReply(ret, reply);
            }
            CDMOD_RetWriteLock_04 ret;
            fill(&ret);
            // The client reports 0xFFFF as kDBErrorNone, while the 3 of a refusal reaches the
            // caller unchanged.
            ret.m_error = granted ? 0xFFFFu : 3u;
            return WriteReply(ret, reply);
        }
        if (Is(request, CDMOD_ReleaseWriteLock_01::kCode, CDMOD_ReleaseWriteLock_01::kVersion)) {
            CDMOD_ReleaseWriteLock_01 release;
            if (!ReadBlock(&release, request)) return false;
            m_locks->releases.push_back(release.m_studyInstanceUid.GetText());
            // Erasing a study without a holder does nothing, and the answer is 0 all the same.
            m_locks->holders.erase(release.m_studyInstanceUid.GetText().GetString());
            guard.unlock();
            CDMOD_Return_01 ret;
            ret.m_value = 0u;
            return WriteReply(ret, reply);
        }
        if (Is(request, CDMOD_SetOriginLock_01::kCode, CDMOD_SetOriginLock_01::kVersion)) {
            CDMOD_SetOriginLock_01 set;
            if (!ReadBlock(&set, request)) return false;
            m_locks->originRequests.push_back({set.m_requester.GetText(), set.m_userName.GetText(),
                                               set.m_computerName.GetText(), set.m_hostName.GetText(),
                                               set.m_lock.GetValue()});
            const std::wstring key = (set.m_aeTitle.GetText() + L"@" + set.m_hostName.GetText()).GetString();
            CDMOD_RetOriginLock_02 ret;
            // A flag of 0 releases: the entry goes and only the success field is filled. Any other
            // value tries to take the lock, first come first served as for studies.
            if (set.m_lock.GetValue() == 0) {
                m_locks->origins.erase(key);
                ret.m_success = 1u;
            } else {
                auto [it, granted] = m_locks->origins.emplace(key, std::make_pair(holder, CString(L"ws-holder")));
                ret.m_success = granted ? 1u : 0u;
                ret.m_error = granted ? 0xFFFFu : 5u;
                ret.m_userName = it->second.first;
                ret.m_computerName = it->second.second;
                // Eight digits without a time of day, unlike the write lock's reply, so the client
                // has to read it as midnight.
                ret.m_dateTime = CString(L"20231231");
            }
            guard.unlock();
            return WriteReply(ret, reply);
        }
        guard.unlock();
        return CQRDouble::OnMsg(request, reply);
    }

private:
    // Compares exactly four bytes of the code, then the version. A known code with another version
    // is no match and goes on to CQRDouble.
    static bool Is(const OSTREL_ID* block, const char* code, std::uint32_t version) {
        return std::memcmp(block->code, code, 4) == 0 && block->GetVersion() == version;
    }
    std::shared_ptr<SLockState> m_locks;
};

class CLockListener : public CSClientMgrBase {
public:
    CLockListener(const CString& pipe, std::shared_ptr<SDoubleState> qr, std::shared_ptr<SLockState> state)
        : CSClientMgrBase(pipe), m_qr(std::move(qr)), m_state(std::move(state)) {
        // The factory captures copies of the shared pointers instead of this, so each connection
        // gets a session of its own over the one common state.
        AddProtocol(L"OSTREL-DBS-LOCAL", [q = m_qr, s = m_state] { return new CLockDouble(q, s); });
    }

protected:
    CSProtocol* CreateProtocol() override { return new CLockDouble(m_qr, m_state); }

private:
    std::shared_ptr<SDoubleState> m_qr;
    std::shared_ptr<SLockState> m_state;
};

class WriteLockTest : public CServiceRegistryTest {
protected:
    // The version has to be stored before the thread starts, since sessions read it when they are
    // constructed. Waiting for the socket file keeps a client from connecting too early. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    void Start(unsigned version) {
        m_state->version = version;
        m_listener = new CLockListener(kPipe, std::make_shared<SDoubleState>(), m_state);
        ASSERT_TRUE(m_listener->CreateThreadEx(nullptr, false));
        std::string socket;
        ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(kPipe, &socket));
        ASSERT_TRUE(NSessionTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
    }
    void TearDown() override {
        // Empty when a test never called Start or has already stopped its listener, as the version
        // loop does.
        if (m_listener) {
            m_listener->TerminateThread(COstrelTick(0));
            m_listener = ref_ptr<CLockListener>();
        }
        CServiceRegistryTest::TearDown();
    }
    ref_ptr<CSDB_Local_Client> Connect() {
        ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"work"));
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. A
        // failed open is recorded and the client is still returned.
        EXPECT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
        return client;
    }
    // Takes the state's lock itself, so a test must not call it while holding that lock: the mutex
    // is not recursive.
    size_t Releases() {
        std::lock_guard guard(m_state->lock);
        return m_state->releases.size();
    }

    std::shared_ptr<SLockState> m_state = std::make_shared<SLockState>();
    ref_ptr<CLockListener> m_listener;
};

// A copy would leave two objects each releasing the same lock, so ownership can only be moved.
static_assert(!std::is_copy_constructible_v<CAutoWriteLock> && !std::is_copy_assignable_v<CAutoWriteLock>);
static_assert(std::is_nothrow_move_constructible_v<CAutoWriteLock>);

// The double echoes the type as the result of a grant, which is why granted locks are expected to
// give EDB_LockResult{2}.
const EDB_LockType kType{2};

ref_ptr<CSDB_QR_Client> Base(const ref_ptr<CSDB_Local_Client>& client) { return ref_ptr<CSDB_QR_Client>(client.get()); }

// The second asker is refused and told the holder; the holder is the
// first connection's account, not the user its request named. Version 3
// answers with the older reply, whose refusal carries no error.
TEST_F(WriteLockTest, SecondAskerIsRefusedAndToldTheHolderAtEachVersion) {
    for (unsigned version : {3u, 4u}) {
        SCOPED_TRACE(version);
        // Fresh state for each round; otherwise the holder left from version 3 would make the
        // first request of the version 4 round a refusal.
        m_state = std::make_shared<SLockState>();
        Start(version);
        ref_ptr<CSDB_Local_Client> first = Connect(), second = Connect();
        EXPECT_EQ(first->GetProtocolVersionCommon(), version);

        EDB_LockResult result{};
        EDBError error{};
        // The user goes both ways: in as the name to request the lock for, out as the holder the
        // reply names.
        CString user = L"mallory", computer;
        COleDateTime time;
        ASSERT_TRUE(first->GetWriteLock(CGUID(L"1.2.3"), L"Viewer", kType, &result, &error, &user, &computer, &time));
        EXPECT_EQ(result, EDB_LockResult{2});
        EXPECT_EQ(error, kDBErrorNone);

        user = CString();
        EXPECT_FALSE(second->GetWriteLock(CGUID(L"1.2.3"), L"Viewer", kType, &result, &error, &user, &computer, &time));
        EXPECT_EQ(result, EDB_LockResult{0});
        // The version 3 reply has no error field, so its refusal shows only in the return value
        // and the result 0.
        EXPECT_EQ(error, version < 4 ? kDBErrorNone : EDBError{3});
        EXPECT_EQ(user, first->GetUsername());
        EXPECT_NE(user, L"mallory");
        EXPECT_EQ(computer, L"ws-holder");
        EXPECT_EQ(time, COleDateTime(2024, 1, 2, 3, 4, 5));

        // The requests: the named user when one is given, else the logged-on one.
        std::lock_guard guard(m_state->lock);
        ASSERT_EQ(m_state->requests.size(), 2u);
        EXPECT_EQ(m_state->requests[0].user, L"mallory");
        EXPECT_EQ(m_state->requests[1].user, NGUserInfo::GetUserNameW());
        EXPECT_EQ(m_state->requests[1].computer, NGUserInfo::GetComputerNameW());
        EXPECT_EQ(m_state->requests[1].requester, L"Viewer");
        EXPECT_EQ(m_state->requests[1].value, 2u);
        first->Close();
        second->Close();
        // The next round starts another listener on the same pipe name, so this one is stopped
        // here instead of in TearDown.
        m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<CLockListener>();
    }
}

// Granted, released twice: one release. Refused: none. No client: error 8.
TEST_F(WriteLockTest, ScopedLockReleasesAGrantedLockOnce) {
    Start(4);
    ref_ptr<CSDB_Local_Client> client = Connect();
    {
        CAutoWriteLock held(Base(client), CGUID(L"1.2.9"), kType);
        EDB_LockResult result{};
        ASSERT_TRUE(held.GetWriteLock(&result));
        EXPECT_EQ(result, EDB_LockResult{2});
        EXPECT_EQ(held.GetServer(), client.get());

        CAutoWriteLock refused(Base(client), CGUID(L"1.2.9"), kType);
        EXPECT_FALSE(refused.GetWriteLock(&result));
        // No server is kept after a refusal, while the holder's details from the reply stay
        // readable.
        EXPECT_EQ(refused.GetServer(), nullptr);
        EXPECT_EQ(refused.GetUser(), client->GetUsername());
        EXPECT_EQ(refused.GetComputer(), L"ws-holder");
        EXPECT_EQ(refused.GetDateTime(), COleDateTime(2024, 1, 2, 3, 4, 5));

        // Moving hands the lock on; the moved-from object releases nothing.
        CAutoWriteLock moved(std::move(held));
        held.Release();
        EXPECT_EQ(Releases(), 0u);
        moved.Release();
        EXPECT_EQ(Releases(), 1u);
        // Releasing also resets the result, from the 2 of the grant to 0.
        EXPECT_EQ(moved.GetResult(), EDB_LockResult{0});
    }
    // The block's end has destroyed all three lock objects, and none of their destructors sent a
    // further release.
    EXPECT_EQ(Releases(), 1u);

    // A lock never asked for releases nothing either: the study is not ours.
    { CAutoWriteLock idle(Base(client), CGUID(L"1.2.10"), kType); }
    EXPECT_EQ(Releases(), 1u);

    CAutoWriteLock none(ref_ptr<CSDB_QR_Client>(), CGUID(L"1.2.9"), kType);
    // The 7 is a marker: without a client the result is not written at all, unlike the failed
    // exchange in NoServiceAndQueryRetrieveClients, which sets it to 0.
    EDB_LockResult untouched{7};
    EXPECT_FALSE(none.GetWriteLock(&untouched));
    EXPECT_EQ(none.GetError(), kDBErrorNoService);
    EXPECT_EQ(untouched, EDB_LockResult{7});
}

// Assigning over a held lock releases it first.
TEST_F(WriteLockTest, MoveAssignmentReleasesWhatItHeld) {
    Start(4);
    ref_ptr<CSDB_Local_Client> client = Connect();
    CAutoWriteLock a(Base(client), CGUID(L"1.5"), kType), b(Base(client), CGUID(L"1.6"), kType);
    // The result pointer may be null when only the grant matters.
    ASSERT_TRUE(a.GetWriteLock(nullptr));
    ASSERT_TRUE(b.GetWriteLock(nullptr));
    // Here a gives up 1.5 and takes over 1.6 from b, so one release is logged before a.Release()
    // sends the second.
    a = std::move(b);
    EXPECT_EQ(Releases(), 1u);
    EXPECT_EQ(a.GetUIDStudy(), CGUID(L"1.6"));
    a.Release();
    // Taken only after the last exchange: the session needs this same mutex to log a release, so
    // holding it earlier would block the reply.
    std::lock_guard guard(m_state->lock);
    EXPECT_EQ(m_state->releases, (std::vector<CString>{L"1.5", L"1.6"}));
}

TEST_F(WriteLockTest, OriginLockTakenRefusedAndReleased) {
    Start(4);
    ref_ptr<CSDB_Local_Client> first = Connect(), second = Connect();
    EDBError error{};
    CString user, computer;
    COleDateTime time;
    // Longer than the request carries: the host arrives cut to 1024 characters. Taking and
    // releasing must cut alike, or the release would miss the double's key and the second client
    // would be refused again.
    const CString longHost(L'h', 1500);
    ASSERT_TRUE(first->GetOriginLock(L"PACS", longHost, L"Import", &error, &user, &computer, &time));
    EXPECT_FALSE(second->GetOriginLock(L"PACS", longHost, L"Import", &error, &user, &computer, &time));
    EXPECT_EQ(error, EDBError{5});
    EXPECT_EQ(user, first->GetUsername());
    EXPECT_EQ(time, COleDateTime(2023, 12, 31, 0, 0, 0));
    EXPECT_TRUE(first->ReleaseOriginLock(L"PACS", longHost));
    EXPECT_TRUE(second->GetOriginLock(L"PACS", longHost, L"Import", &error, &user, &computer, &time));

    std::lock_guard guard(m_state->lock);
    // In order: taken by first, refused to second, released by first, taken by second. Index 2 is
    // thus the release, with flag 0, no requester and the logged-on user.
    ASSERT_EQ(m_state->originRequests.size(), 4u);
    EXPECT_EQ(m_state->originRequests[0].host.GetLength(), 1024);
    EXPECT_EQ(m_state->originRequests[0].requester, L"Import");
    EXPECT_EQ(m_state->originRequests[2].value, 0u);
    EXPECT_EQ(m_state->originRequests[2].requester, CString());
    EXPECT_EQ(m_state->originRequests[2].user, NGUserInfo::GetUserNameW());
}

// A failed exchange reads as a refusal with nothing in it; a client of a
// query/retrieve server needs no locks at all.
TEST_F(WriteLockTest, NoServiceAndQueryRetrieveClients) {
    ref_ptr<CSDB_Local_Client> closed(new CSDB_Local_Client);
    // The 9, "x" and "y" are there to be overwritten, proving that a failed exchange clears the
    // outputs instead of leaving old values.
    EDB_LockResult result{9};
    EDBError error{};
    CString user = L"x", computer = L"y";
    COleDateTime time;
    EXPECT_FALSE(closed->GetWriteLock(CGUID(L"1.2"), L"Viewer", kType, &result, &error, &user, &computer, &time));
    EXPECT_EQ(result, EDB_LockResult{0});
    EXPECT_EQ(user, CString());
    EXPECT_EQ(computer, CString());
    EXPECT_EQ(time.GetStatus(), COleDateTime::invalid);

    ref_ptr<CSDB_QR_Client> qr(new CSDB_QR_Client);
    CAutoWriteLock lock(qr, CGUID(L"1.2"), kType);
    result = EDB_LockResult{9};
    // This client was never opened, yet the lock is granted. The result is 0 as in a refusal, so
    // only the return value tells the two apart.
    EXPECT_TRUE(lock.GetWriteLock(&result));
    EXPECT_EQ(result, EDB_LockResult{0});
    EXPECT_EQ(lock.GetError(), kDBErrorNone);
}

TEST(WriteLockTime, ReplyTextsGiveTheirMoment) {
    // Missing parts of the time count as zero, so "2024010203" is three o'clock sharp. Colons
    // between the parts are optional and a fraction of a second is dropped.
    struct {
        const wchar_t* text;
        COleDateTime expected;
    } cases[] = {
        {L"20240102030405", COleDateTime(2024, 1, 2, 3, 4, 5)},
        {L"20240102", COleDateTime(2024, 1, 2, 0, 0, 0)},
        {L"202401020304:05", COleDateTime(2024, 1, 2, 3, 4, 5)},
        {L"2024010203:04:05.123456", COleDateTime(2024, 1, 2, 3, 4, 5)},
        {L"2024010203", COleDateTime(2024, 1, 2, 3, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(CSDB_Local_Client::ParseLockTime(c.text), c.expected);
    }
    // The date must be complete and real: a lone year, 31 February, month 13, hour 25 and letters
    // in place of the month all give an invalid time rather than a corrected one.
    for (const wchar_t* bad : {L"", L"2024", L"20240231120000", L"20241301", L"20240101256000", L"2024ab01"}) {
        SCOPED_TRACE(CString(bad).ToUtf8());
        EXPECT_EQ(CSDB_Local_Client::ParseLockTime(bad).GetStatus(), COleDateTime::invalid);
    }
}

} // namespace
