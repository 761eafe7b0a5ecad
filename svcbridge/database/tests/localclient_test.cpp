// The local database client over real pipes against a double of the local
// database service that keeps one lock holder per study: the lock answers
// at both agreed versions, the holder named by the peer's credentials, the
// scoped lock's single release, the lock time of the reply, every other
// request's fields, the replies, and loading a stored study folder.
#include "basecraft/userinfo.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/storelayout.h"
#include "caseshelf/tests/fileset.h"
#include "modelcore/iodtype.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "modelcore/tests/filetest.h"
#include "platform/localpipe.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/tests/qrdouble.h"
#include "svcbridge/generated/dbmessages.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

// Named: the unity build joins the tests' anonymous namespaces.
namespace localclient_test {

using namespace NQrTest;
using CNode = NTest::CFileSet::CNode;

// Start listens on this name and Connect opens it, so one listener has to be gone before the next
// Start. TearDown sees to that between tests, and the two-version test does it itself at the end
// of each round.
const wchar_t* const kPipe = L"\\\\.\\pipe\\LvLocalTest\\Database";

// Shared between the test and the doubles that serve its connections. The test reads back what
// arrived and sets what the next answers shall be. It is held by shared_ptr, so a double still at
// work keeps it alive after the fixture has let go.
struct SLockState {
    std::mutex lock;
    // Each double reads this once, in its constructor, so a change reaches only connections made
    // afterwards.
    unsigned version = 4;
    // study -> holder user, computer
    std::map<std::wstring, std::pair<CString, CString>> holders;
    // Keyed "title@host" from the texts as they arrived. A host name the client cut short is
    // therefore stored under its short form, and two requests cut alike still meet at the same
    // entry.
    std::map<std::wstring, std::pair<CString, CString>> origins;
    // What each lock request said: requester, user, computer, host, type or flag.
    struct SRequest {
        // For a write lock, host stays empty and value is the lock type. For an origin lock, value
        // is the flag: 0 releases, anything else takes.
        CString requester, user, computer, host;
        unsigned value;
    };
    // Refused requests are recorded as well, in order of arrival, so a test can index them by the
    // order of its calls.
    std::vector<SRequest> requests;
    std::vector<SRequest> originRequests;
    // One entry per release message, whether or not the study was held. A release sent twice shows
    // up as two entries, which is what the scoped lock tests count.
    std::vector<CString> releases;
    // Every other local request as it came, and the code that fails it (0: none).
    std::vector<std::string> blocks;
    // Concerns only the requests kept in blocks. Write lock, release and origin lock requests are
    // answered without looking at it.
    unsigned failCode = 0;
};

// Read takes the length by address, so it gets a local copy rather than the header's own value.
// False means the block did not parse as M, and OnMsg then gives up without a reply.
template <class M>
bool ReadBlock(M* message, const OSTREL_ID* block) {
    unsigned long length = block->GetLength();
    return message->Read(block, &length, nullptr) != 0;
}

// Grants a study to its first asker; the holder is the account the
// connection's credentials name, whatever the request says.
class CLocalDouble : public CQRDouble {
public:
    // The version set here is the highest this side offers; the two ends then agree on a common
    // one. With 3 here the client reports 3 as the common version and gets the older lock reply.
    CLocalDouble(std::shared_ptr<SDoubleState> qr, std::shared_ptr<SLockState> state)
        : CQRDouble(std::move(qr)), m_locks(std::move(state)) {
        SetProtocolName(L"OSTREL-DBS-LOCAL");
        SetProtocolVersionSelf(m_locks->version);
    }
    // Lock requests are matched first, by code and version, then the remaining local requests by
    // the start of their code, and what is left goes to CQRDouble. The state is locked on entry,
    // and each branch that answers unlocks it before writing the reply. An early return on an
    // unreadable block leaves the unlocking to the guard.
    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override {
        std::unique_lock guard(m_locks->lock);
        const CString holder = GetUsername();
        if (Is(request, CDMOD_GetWriteLock_03::kCode, CDMOD_GetWriteLock_03::kVersion)) {
            CDMOD_GetWriteLock_03 get;
            if (!ReadBlock(&get, request)) return false;
            m_locks->requests.push_back({get.m_requester.GetText(), get.m_userName.GetText(),
                                         get.m_computerName.GetText(), CString(), get.m_lockType.GetValue()});
            const std::wstring study = get.m_studyInstanceUid.GetText().GetString();
            // emplace leaves an existing entry alone and returns it, so one call both decides the
            // grant and finds the holder to report. If study 1.2.3 is free, the asker is stored
            // and granted; if it is taken, placed.first is the earlier holder. The asker is not
            // compared, so a connection asking again for its own study is refused too.
            const auto placed = m_locks->holders.emplace(study, std::make_pair(holder, CString(L"ws-holder")));
            const auto it = placed.first;
            const bool granted = placed.second;
            // Generic because the two reply versions are unrelated types with these fields in
            // common. A grant of type 2 answers success 1 and result 2, a refusal success 0 and
            // result 0; both name the holder.
            const auto fill = [&](auto* ret) {
                ret->m_success = granted ? 1u : 0u;
                ret->m_result = granted ? get.m_lockType.GetValue() : 0u;
                ret->m_userName = it->second.first;
                ret->m_computerName = it->second.second;
                ret->m_dateTime = CString(L"20240102030405");
            };
            guard.unlock();
            // The agreed version decides, not the double's own. The older reply has no error
            // field, which is why a refused client at version 3 is expected to report
            // kDBErrorNone.
            if (GetProtocolVersionCommon() < 4) {
                CDMOD_RetWriteLock_03 ret;
                fill(&ret);
                return WriteReply(ret, reply);
            }
            CDMOD_RetWriteLock_04 ret;
            fill(&ret);
            // The client is expected to turn 0xFFFF into kDBErrorNone and to hand 3 through as it
            // is.
            ret.m_error = granted ? 0xFFFFu : 3u;
            return WriteReply(ret, reply);
        }
        if (Is(request, CDMOD_ReleaseWriteLock_01::kCode, CDMOD_ReleaseWriteLock_01::kVersion)) {
            CDMOD_ReleaseWriteLock_01 release;
            if (!ReadBlock(&release, request)) return false;
            m_locks->releases.push_back(release.m_studyInstanceUid.GetText());
            // Whoever asks, the study becomes free. Erasing one that nobody holds does nothing,
            // and the reply is the same success.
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
            // Taking and releasing share one message, told apart by this flag. A release succeeds
            // even when there is no entry under the key.
            if (set.m_lock.GetValue() == 0) {
                m_locks->origins.erase(key);
                ret.m_success = 1u;
            } else {
                auto [it, granted] = m_locks->origins.emplace(key, std::make_pair(holder, CString(L"ws-holder")));
                ret.m_success = granted ? 1u : 0u;
                ret.m_error = granted ? 0xFFFFu : 5u;
                ret.m_userName = it->second.first;
                ret.m_computerName = it->second.second;
                // A date without a time, unlike the write lock's reply, so the client has to come
                // out at midnight of 31 December 2023.
                ret.m_dateTime = CString(L"20231231");
            }
            guard.unlock();
            return WriteReply(ret, reply);
        }
        // A single byte is compared for "D", so every code starting with that letter lands here.
        // The block is stored whole, header included, which lets the tests check the code in its
        // first four bytes and decode the rest.
        if (std::memcmp(request->code, "D", 1) == 0 || std::memcmp(request->code, "RDat", 4) == 0 ||
            std::memcmp(request->code, "TRIG", 4) == 0) {
            m_locks->blocks.emplace_back(reinterpret_cast<const char*>(request), request->GetLength());
            // Copied while the state is still locked, so the reply below is built from one value
            // even if the test changes the code meanwhile.
            const unsigned failCode = m_locks->failCode;
            guard.unlock();
            // Four kinds of request have a reply of their own. The others, and every request while
            // a failure code is set, get the plain return message, so a failing AddData sees a
            // different message type from a succeeding one.
            if (failCode == 0) {
                if (Is(request, "DAdd", 0x20000)) {
                    CDMOD_RetAddData_01 ret;
                    ret.m_studyInstanceUid = CString(L"9.9");
                    return WriteReply(ret, reply);
                }
                if (Is(request, "DGFi", 0x20000)) {
                    CDMOD_RetFilename_01 ret;
                    ret.m_fileName = CString(L"/studies/9.9");
                    return WriteReply(ret, reply);
                }
                if (Is(request, "DCoQ", 0x20000) || Is(request, "DCQS", 0x20000)) {
                    CDMOD_RetCompressQuery_01 ret;
                    for (const wchar_t* name : {L"JPEG", L"J2K"})
                        ret.m_names.Add(std::make_unique<CD_OSTREL_CHAR<16>>(name));
                    // Deliberately not the first of the listed names, so a client that took the
                    // list's head for this field would be caught.
                    ret.m_name = CString(L"J2K");
                    return WriteReply(ret, reply);
                }
                if (Is(request, "DGHi", 0x20000)) {
                    // One entry per key, every field told apart.
                    CDMOD_GetHistory_01 get, ret;
                    if (!ReadBlock(&get, request)) return false;
                    for (int i = 0; i < get.m_entries.GetSize(); ++i) {
                        // The second and sixth values are echoed from the request and the rest are
                        // constants that differ from one another. A test can thus tell which key
                        // an entry belongs to, and a field copied to the wrong member shows.
                        auto item = std::make_unique<CDSEQ_ResultHistory_01>();
                        item->m_value1 = CString(L"1.1");
                        item->m_value2 = get.m_entries[i]->m_value2.GetText();
                        item->m_value3 = CString(L"1.3");
                        item->m_value4 = CString(L"four");
                        item->m_value5 = CString(L"1.5");
                        item->m_value6 = get.m_entries[i]->m_value6.GetText();
                        item->m_value7 = CString(L"101500");
                        item->m_value8 = CString(L"20240102");
                        item->m_value9 = CString(L"1.9");
                        item->m_value10 = CString(L"ten");
                        ret.m_entries.Add(std::move(item));
                    }
                    return WriteReply(ret, reply);
                }
            }
            CDMOD_Return_01 ret;
            ret.m_value = failCode;
            return WriteReply(ret, reply);
        }
        guard.unlock();
        return CQRDouble::OnMsg(request, reply);
    }

private:
    static bool Is(const OSTREL_ID* block, const char* code, std::uint32_t version) {
        // Four bytes are compared and no terminator, so the code in the block need not end in a
        // zero. The version has to match exactly; a newer message of the same code is not taken
        // for this one.
        return std::memcmp(block->code, code, 4) == 0 && block->GetVersion() == version;
    }
    std::shared_ptr<SLockState> m_locks;
};

// Makes one double per connection and gives them all the same two states. That sharing is what
// lets a second connection be refused a study the first one holds.
class CLocalListener : public CSClientMgrBase {
public:
    CLocalListener(const CString& pipe, std::shared_ptr<SDoubleState> qr, std::shared_ptr<SLockState> state)
        : CSClientMgrBase(pipe), m_qr(std::move(qr)), m_state(std::move(state)) {
        // The lambda holds its own copies of the shared pointers instead of this, so it does not
        // depend on the listener's members.
        AddProtocol(L"OSTREL-DBS-LOCAL", [q = m_qr, s = m_state] { return new CLocalDouble(q, s); });
    }

protected:
    CSProtocol* CreateProtocol() override { return new CLocalDouble(m_qr, m_state); }

private:
    std::shared_ptr<SDoubleState> m_qr;
    std::shared_ptr<SLockState> m_state;
};

// A test calls Start once, then Connect for each client it needs. GoogleTest builds a new fixture
// for each test, so locks, recorded requests and the failure code do not carry over.
class LocalClientTest : public CServiceRegistryTest {
protected:
    // The version has to be stored before the listener exists, because doubles read it as
    // connections come in. The assertion leaves only this function: a test goes on after a failed
    // Start, and its Connect then fails as well.
    void Start(unsigned version) {
        m_state->version = version;
        m_listener = new CLocalListener(kPipe, std::make_shared<SDoubleState>(), m_state);
        ASSERT_TRUE(NSessionTest::StartListening(m_listener.get(), kPipe));
    }
    void TearDown() override {
        // Empty when a test never called Start or has already stopped the listener itself.
        if (m_listener) {
            m_listener->TerminateThread(COstrelTick(0));
            m_listener = ref_ptr<CLocalListener>();
        }
        CServiceRegistryTest::TearDown();
    }
    // The check is an EXPECT because a fatal assertion cannot be used in a function that returns a
    // value. The client is handed out even when opening failed.
    ref_ptr<CSDB_Local_Client> Connect() {
        ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"work"));
        EXPECT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
        return client;
    }
    // Takes the state's lock itself. The mutex is not recursive, so a test must not call this
    // while it holds a guard on the same state.
    size_t Releases() {
        std::lock_guard guard(m_state->lock);
        return m_state->releases.size();
    }

    std::shared_ptr<SLockState> m_state = std::make_shared<SLockState>();
    ref_ptr<CLocalListener> m_listener;
};

// A copy would be a second owner of the same lock, and both would release it. Ownership can only
// be moved.
static_assert(!std::is_copy_constructible_v<CAutoWriteLock> && !std::is_copy_assignable_v<CAutoWriteLock>);
static_assert(std::is_nothrow_move_constructible_v<CAutoWriteLock>);

// Different from 0, so that a granted result, which repeats the type, cannot be mistaken for a
// refusal's 0.
const EDB_LockType kType{2};

// Begin and end are counted apart, so a test can see that a wait cursor was taken back on early
// exits too.
class CCountingCursor : public ISWaitCursor {
public:
    void BeginWaitCursor() override { ++m_begun; }
    void EndWaitCursor() override { ++m_ended; }
    std::atomic<int> m_begun{0}, m_ended{0};
};

// CAutoWriteLock takes a pointer to the base client. The new ref_ptr shares the count with the one
// passed in, so the client lives as long as either of them.
ref_ptr<CSDB_QR_Client> Base(const ref_ptr<CSDB_Local_Client>& client) { return ref_ptr<CSDB_QR_Client>(client.get()); }

// The second asker is refused and told the holder; the holder is the
// first connection's account, not the user its request named. Version 3
// answers with the older reply, whose refusal carries no error.
TEST_F(LocalClientTest, SecondAskerIsRefusedAndToldTheHolderAtEachVersion) {
    for (unsigned version : {3u, 4u}) {
        SCOPED_TRACE(version);
        // Neither client releases 1.2.3, so with the old state the study would still be held in
        // the second round and its first asker would be refused.
        m_state = std::make_shared<SLockState>();
        Start(version);
        ref_ptr<CSDB_Local_Client> first = Connect(), second = Connect();
        EXPECT_EQ(first->GetProtocolVersionCommon(), version);

        EDB_LockResult result{};
        EDBError error{};
        // The user goes in as well as out: a name given here is sent in the request, and the
        // holder's name comes back in the same variable.
        CString user = L"mallory", computer;
        COleDateTime time;
        ASSERT_TRUE(first->GetWriteLock(CGUID(L"1.2.3"), L"Viewer", kType, &result, &error, &user, &computer, &time));
        EXPECT_EQ(result, EDB_LockResult{2});
        EXPECT_EQ(error, kDBErrorNone);

        // Emptied so that the second request falls back to the logged-on user. Otherwise it would
        // send the name the first call left here.
        user = CString();
        EXPECT_FALSE(second->GetWriteLock(CGUID(L"1.2.3"), L"Viewer", kType, &result, &error, &user, &computer, &time));
        EXPECT_EQ(result, EDB_LockResult{0});
        // At version 4 the double's 3 arrives; at version 3 the refusal shows only in the return
        // value and the result.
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
        // The next round listens on the same pipe name, so this listener has to end first.
        m_listener->TerminateThread(COstrelTick(0));
        m_listener = ref_ptr<CLocalListener>();
    }
}

// Granted, released twice: one release. Refused: none. No client: error 8.
TEST_F(LocalClientTest, ScopedLockReleasesAGrantedLockOnce) {
    Start(4);
    ref_ptr<CSDB_Local_Client> client = Connect();
    {
        CAutoWriteLock held(Base(client), CGUID(L"1.2.9"), kType);
        EDB_LockResult result{};
        ASSERT_TRUE(held.GetWriteLock(&result));
        EXPECT_EQ(result, EDB_LockResult{2});
        // The server is set only while a lock is held: the refused object below gives null
        // although it was built with the same client.
        EXPECT_EQ(held.GetServer(), client.get());

        CAutoWriteLock refused(Base(client), CGUID(L"1.2.9"), kType);
        EXPECT_FALSE(refused.GetWriteLock(&result));
        EXPECT_EQ(refused.GetServer(), nullptr);
        EXPECT_EQ(refused.GetUser(), client->GetUsername());
        EXPECT_EQ(refused.GetComputer(), L"ws-holder");
        EXPECT_EQ(refused.GetDateTime(), COleDateTime(2024, 1, 2, 3, 4, 5));

        // Moving hands the lock on; the moved-from object releases nothing.
        CAutoWriteLock moved(std::move(held));
        held.Release();
        // held was moved from, so its Release sends nothing, while the study stays locked through
        // moved.
        EXPECT_EQ(Releases(), 0u);
        moved.Release();
        EXPECT_EQ(Releases(), 1u);
        EXPECT_EQ(moved.GetResult(), EDB_LockResult{0});
    }
    // The block's end destroyed moved, held and refused. The count is still 1, so no destructor
    // repeated the release or sent one for a lock it never had.
    EXPECT_EQ(Releases(), 1u);

    // A lock never asked for releases nothing either: the study is not ours.
    { CAutoWriteLock idle(Base(client), CGUID(L"1.2.10"), kType); }
    EXPECT_EQ(Releases(), 1u);

    CAutoWriteLock none(ref_ptr<CSDB_QR_Client>(), CGUID(L"1.2.9"), kType);
    // The value 7 is a marker. Without a client the out-parameter is not written at all, whereas a
    // client that is merely not connected sets it to 0, as a later test shows.
    EDB_LockResult untouched{7};
    EXPECT_FALSE(none.GetWriteLock(&untouched));
    EXPECT_EQ(none.GetError(), kDBErrorNoService);
    EXPECT_EQ(untouched, EDB_LockResult{7});
}

// Assigning over a held lock releases it first.
TEST_F(LocalClientTest, MoveAssignmentReleasesWhatItHeld) {
    Start(4);
    ref_ptr<CSDB_Local_Client> client = Connect();
    CAutoWriteLock a(Base(client), CGUID(L"1.5"), kType), b(Base(client), CGUID(L"1.6"), kType);
    ASSERT_TRUE(a.GetWriteLock(nullptr));
    ASSERT_TRUE(b.GetWriteLock(nullptr));
    a = std::move(b);
    // This release is for 1.5, which a gave up when it was assigned to. The lock on 1.6 only
    // changed owner and is still in force.
    EXPECT_EQ(Releases(), 1u);
    EXPECT_EQ(a.GetUIDStudy(), CGUID(L"1.6"));
    a.Release();
    // Declared after a and b and so destroyed before them: the state is unlocked again by the time
    // their destructors run, should one have to talk to the double.
    std::lock_guard guard(m_state->lock);
    EXPECT_EQ(m_state->releases, (std::vector<CString>{L"1.5", L"1.6"}));
}

TEST_F(LocalClientTest, OriginLockTakenRefusedAndReleased) {
    Start(4);
    ref_ptr<CSDB_Local_Client> first = Connect(), second = Connect();
    EDBError error{};
    CString user, computer;
    COleDateTime time;
    // Longer than the 1024 characters that reach the service. Both clients send the same cut name,
    // so the second still collides with the first.
    const CString longHost(L'h', 1500);
    ASSERT_TRUE(first->GetOriginLock(L"PACS", longHost, L"Import", &error, &user, &computer, &time));
    EXPECT_FALSE(second->GetOriginLock(L"PACS", longHost, L"Import", &error, &user, &computer, &time));
    EXPECT_EQ(error, EDBError{5});
    EXPECT_EQ(user, first->GetUsername());
    EXPECT_EQ(time, COleDateTime(2023, 12, 31, 0, 0, 0));
    EXPECT_TRUE(first->ReleaseOriginLock(L"PACS", longHost));
    EXPECT_TRUE(second->GetOriginLock(L"PACS", longHost, L"Import", &error, &user, &computer, &time));

    std::lock_guard guard(m_state->lock);
    // Four messages in order: taken, refused, released, taken again. Index 2 is therefore the
    // release, which carries flag 0 and no requester but still names the logged-on user.
    ASSERT_EQ(m_state->originRequests.size(), 4u);
    EXPECT_EQ(m_state->originRequests[0].host.GetLength(), 1024);
    EXPECT_EQ(m_state->originRequests[0].requester, L"Import");
    EXPECT_EQ(m_state->originRequests[2].value, 0u);
    EXPECT_EQ(m_state->originRequests[2].requester, CString());
    EXPECT_EQ(m_state->originRequests[2].user, NGUserInfo::GetUserNameW());
}

// A failed exchange reads as a refusal with nothing in it; a client of a
// query/retrieve server needs no locks at all.
TEST_F(LocalClientTest, NoServiceAndQueryRetrieveClients) {
    ref_ptr<CSDB_Local_Client> closed(new CSDB_Local_Client);
    // The 9 and the texts below are markers: a failed exchange has to overwrite them with 0 and
    // empty texts, not leave them standing.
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
    // True here means that the caller may go ahead, not that a lock is held; the result of 0 says
    // so.
    EXPECT_TRUE(lock.GetWriteLock(&result));
    EXPECT_EQ(result, EDB_LockResult{0});
    EXPECT_EQ(lock.GetError(), kDBErrorNone);
}

template <class M>
std::unique_ptr<M> Decode(const std::string& block) {
    // A block that does not parse fails the test here but still yields a message, so the caller's
    // field checks run on whatever was read.
    auto message = std::make_unique<M>();
    unsigned long length = block.size();
    EXPECT_EQ(message->Read(block.data(), &length, nullptr), 1);
    return message;
}

RG<CGUID> Uids(std::initializer_list<const wchar_t*> texts) {
    RG<CGUID> uids;
    for (const wchar_t* t : texts) uids.Add(CGUID(t));
    return uids;
}

CString UidList(const CD_OSTREL_VM<CD_OSTREL_UI>& list) {
    CString joined;
    // The comma goes before every item but the first, so {1.1, 1.2} gives "1.1,1.2" and an empty
    // list gives an empty text.
    for (int i = 0; i < list.GetSize(); ++i) joined += (i ? L"," : L"") + list[i]->GetText();
    return joined;
}

// Each request of the local client carries its arguments into the fields
// of its message, in order.
TEST_F(LocalClientTest, LocalRequestsCarryTheirArguments) {
    Start(4);
    ref_ptr<CSDB_Local_Client> client = Connect();
    // The first four characters of name are the message code expected on the wire; anything after
    // them is only a label, as in the two DDel cases. check gets the block of the succeeding run
    // only.
    struct SCase {
        const char* name;
        std::function<bool(CSDB_Local_Client*)> call;
        std::function<void(const std::string&)> check;
    };
    // Captured by reference in the DSPR case, so it has to outlive the loop over the cases.
    NDcm::CSet set;
    NSvcBridge::NQueryKeys::PutText(&set, NDcm::CTag(0x0010, 0x0010), L"Doe^Jane");
    const SCase cases[] = {
        {"DLSt", [](auto* c) { return c->LockStudy(CGUID(L"1.2"), true); },
         [](const std::string& b) {
             auto m = Decode<CDMOD_LockStudy_01>(b);
             EXPECT_EQ(m->m_studyInstanceUid.GetText(), L"1.2");
             EXPECT_EQ(m->m_lock.GetValue(), 1u);
         }},
        {"RDat",
         [](auto* c) {
             return c->ReplaceData(L"a", Uids({L"1.1", L"1.2"}), L"b", L"c");
         },
         [](const std::string& b) {
             auto m = Decode<CDMOD_ReplaceData_01>(b);
             EXPECT_EQ(m->m_text1.GetText() + m->m_text2.GetText() + m->m_text3.GetText(), L"abc");
             EXPECT_EQ(UidList(m->m_uids), L"1.1,1.2");
         }},
        {"DSPR", [&](auto* c) { return c->SetStudyProperties(CGUID(L"1.2"), set); },
         [](const std::string& b) {
             auto m = Decode<CDMOD_SetStudyProperties_01>(b);
             NDcm::CSet read;
             ASSERT_TRUE(NSvcBridge::ReadDcmSetFromOB(m->m_data, &read));
             EXPECT_EQ(NSvcBridge::NQueryKeys::GetText(read, NDcm::CTag(0x0010, 0x0010)), L"Doe^Jane");
         }},
        {"DSeS", [](auto* c) { return c->SetStatus(CGUID(L"1.2"), L"READ"); },
         [](const std::string& b) { EXPECT_EQ(Decode<CDMOD_SetStatus_01>(b)->m_status.GetText(), L"READ"); }},
        {"DDHi", [](auto* c) { return c->DeleteHistory(Uids({L"7"})); },
         [](const std::string& b) { EXPECT_EQ(UidList(Decode<CDMOD_DeleteHistory_01>(b)->m_uids), L"7"); }},
        {"DSis",
         [](auto* c) {
             return c->AddHistoryEntry(CGUID(L"1.1"), L"t1", CGUID(L"1.3"), L"t2", L"Doe^J", L"t3", L"20240102",
                                       L"101500", L"t4", L"t5");
         },
         [](const std::string& b) {
             auto m = Decode<CDMOD_AddHistoryEntry_01>(b);
             // Joined with a separator, so that two arguments swapped or run together give a
             // different text.
             EXPECT_EQ(m->m_uid1.GetText() + L"|" + m->m_text1.GetText() + L"|" + m->m_uid2.GetText() + L"|" +
                           m->m_text2.GetText() + L"|" + m->m_personName.GetText() + L"|" + m->m_text3.GetText() +
                           L"|" + m->m_date.GetText() + L"|" + m->m_time.GetText() + L"|" + m->m_text4.GetText() +
                           L"|" + m->m_text5.GetText(),
                       L"1.1|t1|1.3|t2|Doe^J|t3|20240102|101500|t4|t5");
         }},
        {"DDel whole study", [](auto* c) { return c->DeleteData(CGUID(L"1.2"), RG<CGUID>()); },
         [](const std::string& b) {
             auto m = Decode<CDMOD_DeleteData_02>(b);
             EXPECT_EQ(m->m_studyInstanceUid.GetText(), L"1.2");
             // An empty list is left out of the message rather than sent with no items. That
             // absence is how a request for the whole study differs from one for single series.
             EXPECT_FALSE(m->IsPresent(CDMOD_DeleteData_02::bitUids));
         }},
        {"DDel series", [](auto* c) { return c->DeleteData(CGUID(L"1.2"), Uids({L"1.2.1"})); },
         [](const std::string& b) {
             auto m = Decode<CDMOD_DeleteData_02>(b);
             EXPECT_TRUE(m->IsPresent(CDMOD_DeleteData_02::bitUids));
             EXPECT_EQ(UidList(m->m_uids), L"1.2.1");
         }},
        {"DMov", [](auto* c) { return c->MoveData(CGUID(L"1.2"), L"archive"); },
         [](const std::string& b) { EXPECT_EQ(Decode<CDMOD_MoveData_02>(b)->m_destination.GetText(), L"archive"); }},
        {"DUpd", [](auto* c) { return c->UpdateData(CGUID(L"1.2"), L"/tmp/u"); },
         [](const std::string& b) { EXPECT_EQ(Decode<CDMOD_UpdateData_02>(b)->m_fileName.GetText(), L"/tmp/u"); }},
        {"DFAd", [](auto* c) { return c->AddFolder(L"F", L"text"); },
         [](const std::string& b) { EXPECT_EQ(Decode<CDMOD_AddFolder_01>(b)->m_text.GetText(), L"text"); }},
        {"DFRe", [](auto* c) { return c->RenameFolder(L"F", L"G"); },
         [](const std::string& b) { EXPECT_EQ(Decode<CDMOD_RenameFolder_01>(b)->m_newName.GetText(), L"G"); }},
        {"DFDe", [](auto* c) { return c->DeleteFolder(L"F"); },
         [](const std::string& b) { EXPECT_EQ(Decode<CDMOD_DeleteFolder_01>(b)->m_folder.GetText(), L"F"); }},
        {"DMai", [](auto* c) { return c->StartMaintenance() == 1; }, [](const std::string&) {}},
        {"DCoS", [](auto* c) { return c->CompressSet(L"all", L"J2K", false); },
         [](const std::string& b) {
             auto m = Decode<CDMOD_CompressSet_01>(b);
             EXPECT_EQ(m->m_name.GetText(), L"J2K");
             EXPECT_EQ(m->m_flag.GetValue(), 0u);
         }},
        {"DCSt", [](auto* c) { return c->CompressStudy(CGUID(L"1.2"), L"JPEG"); },
         [](const std::string& b) { EXPECT_EQ(Decode<CDMOD_CompressStudy_01>(b)->m_name.GetText(), L"JPEG"); }},
        {"DSFl", [](auto* c) { return c->SetFlags(CGUID(L"1.2"), 0x80000001ul); },
         [](const std::string& b) { EXPECT_EQ(Decode<CDMOD_SetFlags_01>(b)->m_flags.GetValue(), 0x80000001u); }},
        {"TRIG",
         [](auto* c) {
             return c->Trigger(CGUID(L"1.2"), Uids({L"3", L"4"}), 5, CGUID(L"1.9"), true);
         },
         [](const std::string& b) {
             auto m = Decode<CDMOD_Trigger_01>(b);
             EXPECT_EQ(UidList(m->m_uids), L"3,4");
             EXPECT_EQ(m->m_kind.GetValue(), 5u);
             EXPECT_EQ(m->m_originUid.GetText(), L"1.9");
             EXPECT_EQ(m->m_flag.GetValue(), 1u);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned failCode : {0u, 5u}) {
            {
                // The inner block matters: the double takes this lock to answer, so holding it
                // during the call below would leave the client waiting for a reply that cannot
                // come.
                std::lock_guard guard(m_state->lock);
                m_state->blocks.clear();
                m_state->failCode = failCode;
            }
            EXPECT_EQ(c.call(client.get()), failCode == 0);
            std::lock_guard guard(m_state->lock);
            // Exactly one message per call, on failure too: nothing is retried and no second
            // request goes along.
            ASSERT_EQ(m_state->blocks.size(), 1u);
            EXPECT_EQ(m_state->blocks[0].substr(0, 4), std::string(c.name, 4));
            if (failCode == 0) c.check(m_state->blocks[0]);
        }
    }
    // The last call of the loop ran with failure code 5, and the client keeps the code it was
    // answered.
    EXPECT_EQ(client->GetError(), 5u);
}

// Replies land in the out-parameters on success only; a UID that is not set
// is not asked for.
TEST_F(LocalClientTest, LocalRepliesReachTheCaller) {
    Start(4);
    ref_ptr<CSDB_Local_Client> client = Connect();
    CGUID study(L"unchanged");
    EXPECT_TRUE(client->AddData(L"/in", RG<CGUID>(), CString(), true, &study));
    EXPECT_EQ(study, CGUID(L"9.9"));
    EXPECT_TRUE(client->AddData(L"/in", RG<CGUID>(), CString(), true, nullptr));
    {
        std::lock_guard guard(m_state->lock);
        auto add = Decode<CDMOD_AddData_01>(m_state->blocks.back());
        EXPECT_EQ(add->m_path.GetText(), L"/in");
        EXPECT_EQ(add->m_flag.GetValue(), 1u);
    }

    CString path = L"unchanged";
    EXPECT_TRUE(client->GetFilename(CGUID(L"1.2"), &path));
    EXPECT_EQ(path, L"/studies/9.9");

    // The old item shows that a successful query replaces the list instead of adding to it: two
    // names come back, not three.
    RG<CString> names{L"old"};
    CString name;
    EXPECT_TRUE(client->CompressQuery(L"a", L"b", &names, &name));
    EXPECT_EQ(names, (RG<CString>{L"JPEG", L"J2K"}));
    EXPECT_EQ(name, L"J2K");
    names = RG<CString>{L"old"};
    EXPECT_TRUE(client->CompressQueryStudy(CGUID(L"1.2"), &names, &name));
    EXPECT_EQ(names.GetSize(), 2);

    // The entry's members in the caller's order: the fifth and sixth, the
    // seventh and eighth swapped against the wire.
    RGQ<CSDBHistoryEntry> entries;
    entries.Add(std::make_unique<CSDBHistoryEntry>());
    // Keys and second keys are paired by position. With two against three, two entries are sent,
    // and the unpaired "s3" must not appear in the block.
    EXPECT_TRUE(client->QueryHistory(RG<CString>{L"k1", L"k2"}, RG<CString>{L"s1", L"s2", L"s3"}, &entries));
    ASSERT_EQ(entries.GetSize(), 2);
    const CSDBHistoryEntry& e = *entries[1];
    EXPECT_EQ(e.m_value2, L"k2");
    EXPECT_EQ(e.m_value5, L"1.5");
    EXPECT_EQ(e.m_value6, L"s2");
    EXPECT_EQ(e.m_value7, L"101500");
    EXPECT_EQ(e.m_value8, L"20240102");
    EXPECT_EQ(e.m_value10, L"ten");
    {
        std::lock_guard guard(m_state->lock);
        auto get = Decode<CDMOD_GetHistory_01>(m_state->blocks.back());
        ASSERT_EQ(get->m_entries.GetSize(), 2);
        // On the wire the second key sits at the item's fifth field (offset 160).
        const std::string& block = m_state->blocks.back();
        EXPECT_NE(block.find("s2"), std::string::npos);
        EXPECT_EQ(block.find("s3"), std::string::npos);
    }
    EXPECT_TRUE(client->QueryHistory(RG<CString>(), RG<CString>(), &entries));
    EXPECT_EQ(entries.GetSize(), 0);

    // Failures leave every out-parameter as it was.
    {
        std::lock_guard guard(m_state->lock);
        m_state->failCode = 6;
        // Emptied so that the count at the end covers only the calls made from here on.
        m_state->blocks.clear();
    }
    study = CGUID(L"kept");
    EXPECT_FALSE(client->AddData(L"/in", RG<CGUID>(), CString(), true, &study));
    EXPECT_EQ(study, CGUID(L"kept"));
    EXPECT_FALSE(client->GetFilename(CGUID(L"1.2"), &path));
    EXPECT_EQ(path, L"/studies/9.9");
    entries.Add(std::make_unique<CSDBHistoryEntry>());
    EXPECT_FALSE(client->QueryHistory(RG<CString>{L"k"}, RG<CString>{L"s"}, &entries));
    EXPECT_EQ(entries.GetSize(), 1);
    EXPECT_EQ(client->StartMaintenance(), 0);
    EXPECT_FALSE(client->GetFilename(CGUID(), &path));
    std::lock_guard guard(m_state->lock);
    // AddData, GetFilename, QueryHistory and StartMaintenance each sent one request. The
    // GetFilename with an unset UID failed without sending a fifth.
    EXPECT_EQ(m_state->blocks.size(), 4u);
}

// A stored study loads from its folder on a local session only; a session
// that is not local reads no file.
TEST_F(LocalClientTest, LoadDataReadsAStoredFolderOnALocalSession) {
    Start(4);
    NTest::CFileSet fs(NCaseShelf::STR_FILESET_STUDY);
    CNode* study = fs.Study(fs.Patient(L"P1"), L"2.25.1");
    fs.Object(fs.Series(study, L"2.25.11", L"1"), L"2.25.111", NTest::kMR, "SDY00000\\SRS00000\\IMG00000.DCM");
    fs.Object(fs.Series(study, L"2.25.12", L"2"), L"2.25.121", NTest::kMR, "SDY00000\\SRS00001\\IMG00000.DCM");
    ASSERT_TRUE(fs.Write());
    const CString path = CString::FromUtf8(fs.Path());

    CCountingCursor cursor;
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"work", &cursor));
    // The client has not been opened yet, so the path is refused although the folder holds a
    // complete study. The wait cursor is begun and ended all the same.
    EXPECT_EQ(client->LoadData(path, RG<CGUID>(), RG<CGUID>(), false), nullptr);
    EXPECT_EQ(cursor.m_ended.load(), 1);

    ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, kPipe, 10000), 1);
    ASSERT_TRUE(client->IsLocal());
    std::unique_ptr<CDPatient> all = client->LoadData(path, RG<CGUID>(), RG<CGUID>(), false);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(NTest::Describe(all.get()), "[2.25.11: 2.25.111][2.25.12: 2.25.121]");
    // The second argument narrows the load to the named series; an empty list, as in the call
    // before, loads them all.
    std::unique_ptr<CDPatient> one = client->LoadData(path, Uids({L"2.25.12"}), RG<CGUID>(), false);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(NTest::Describe(one.get()), "[2.25.12: 2.25.121]");
    EXPECT_EQ(cursor.m_begun.load(), cursor.m_ended.load());
}

// A loaded study's changes go to a new change set in the work folder, which
// dcmdump reads file by file and our loader reads back; the service is told
// its path. A session that is not local writes nothing.
TEST_F(LocalClientTest, UpdateDataWritesAChangeSetAndTellsTheService) {
    Start(4);
    NTest::CFileSet fs(NCaseShelf::STR_FILESET_STUDY);
    CNode* study = fs.Study(fs.Patient(L"P1"), L"2.25.1");
    fs.Object(fs.Series(study, L"2.25.11", L"1"), L"2.25.111", NTest::kMR, "SDY00000\\SRS00000\\IMG00000.DCM");
    fs.Object(fs.Series(study, L"2.25.12", L"2"), L"2.25.121", NTest::kMR, "SDY00000\\SRS00001\\IMG00000.DCM");
    ASSERT_TRUE(fs.Write());
    NTest::CTempDir work;
    const CString workFolder = CString::FromUtf8(work.Path());
    const unsigned long images = NDDicomIOD::typeImage;

    // Never opened, so it does not count as local.
    ref_ptr<CSDB_Local_Client> remote(new CSDB_Local_Client(L"work"));
    ref_ptr<CSDB_Local_Client> client = Connect();
    std::unique_ptr<CDPatient> patient =
        client->LoadData(CString::FromUtf8(fs.Path()), RG<CGUID>(), RG<CGUID>(), false);
    ASSERT_NE(patient, nullptr);
    // Points into patient, which owns the study and has to stay alive for all the updates below.
    CDStudy* loaded = patient->GetStudy(0);
    // Only what changed goes into the update.
    ASSERT_TRUE(loaded->GetSeries(1)->GetImage(0)->InsertValue(NDcm::CTag(0x0020, 0x4000), L"changed"));

    EXPECT_FALSE(remote->UpdateData(loaded, workFolder, images));
    // Has to be checked before the first successful update, which puts a folder here.
    EXPECT_TRUE(std::filesystem::is_empty(work.Path()));

    ASSERT_TRUE(client->UpdateData(loaded, workFolder, images));
    std::vector<std::filesystem::path> folders(std::filesystem::directory_iterator(work.Path()), {});
    ASSERT_EQ(folders.size(), 1u);
    const std::string update = folders[0].string();
    EXPECT_TRUE(CGUID::IsValidDicomUID(CGUID(CString::FromUtf8(folders[0].filename().string()))));
    int files = 0, changed = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(update)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string dump = NTest::DataSetDump(entry.path().string());
        EXPECT_EQ(dump.find("dcmdump failed"), std::string::npos) << entry.path();
        // dumps are searched for the new text, so the count tells how many files carry the change,
        // wherever in the change set they lie.
        if (dump.find("(0020,4000) LT [changed]") != std::string::npos) ++changed;
    }
    // The index holds the changed values of a stored object.
    EXPECT_GE(files, 1);
    EXPECT_EQ(changed, 1);
    NCaseShelf::CLoadStrategy reader(CString::FromUtf8(update), true, false);
    std::unique_ptr<CDPatient> back = reader.LoadAll();
    ASSERT_NE(back, nullptr);
    // Series 2.25.11 was not touched and so is missing from the change set; only the changed
    // image's series comes back.
    EXPECT_EQ(NTest::Describe(back.get()), "[2.25.12: 2.25.121]");
    {
        std::lock_guard guard(m_state->lock);
        ASSERT_FALSE(m_state->blocks.empty());
        auto upd = Decode<CDMOD_UpdateData_02>(m_state->blocks.back());
        EXPECT_EQ(upd->m_studyInstanceUid.GetText(), L"2.25.1");
        EXPECT_EQ(upd->m_fileName.GetText(), CString::FromUtf8(update));
    }

    // A work folder whose parent does not exist gives no update at all.
    EXPECT_FALSE(client->UpdateData(loaded, workFolder + L"/no/such", images));
    EXPECT_FALSE(client->UpdateData(nullptr, workFolder, images));
    // A refused update leaves its folder for the service to find later.
    m_state->failCode = 5;
    EXPECT_FALSE(client->UpdateData(loaded, workFolder, images));
    // One folder from the successful update and one from the refused one. The attempts with the
    // missing parent folder and with a null study left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.Path()), {}), 2);
}

// Date and time run together, with colons optional between the time's parts. Missing parts count
// as zero, so "2024010203" is three o'clock sharp, and a fraction of a second is dropped.
TEST(WriteLockTime, ReplyTextsGiveTheirMoment) {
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
    // In order: empty, a year alone, 31 February, month 13, hour 25, and letters in place of the
    // month. Each gives a time marked invalid, not a neighbouring date: 31 February does not roll
    // over into March.
    for (const wchar_t* bad : {L"", L"2024", L"20240231120000", L"20241301", L"20240101256000", L"2024ab01"}) {
        SCOPED_TRACE(CString(bad).ToUtf8());
        EXPECT_EQ(CSDB_Local_Client::ParseLockTime(bad).GetStatus(), COleDateTime::invalid);
    }
}

} // namespace localclient_test
