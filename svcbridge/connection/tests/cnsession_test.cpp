// The connection service's client and server session over a real socket:
// the server is the test double in a process of its own, which sends with
// DCMTK's storescu to a storescp of the test. Also the client's caches fed
// with event blocks directly.
#include "basecraft/gkey.h"
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/littleendian.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/generated/cnmessages.h"
#include "svcbridge/tests/childprocess.h"
#include "svcbridge/tests/dcmdumppeer.h"
#include "svcbridge/tests/registryroot.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tag.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using NSessionTest::Spawn;
using NSessionTest::Stop;
using NTest::WaitUntil;

// Both files serve twice: SetUp passes them to the peer process as its study, and the tests
// compare what storescp received against them.
const std::string kCt = NTest::kPydicomData + "test_files/CT_small.dcm";
const std::string kMr = NTest::kPydicomData + "test_files/MR_small.dcm";

// A client that records the modes of the transmit events and what its
// cache held right after each.
class CWatchingClient : public CSCN_CIClient {
public:
    // One transmit event together with the number of jobs the client listed once its own handler
    // had run. A test can so check the cache after each step and not only at the end.
    struct SSeen {
        int mode;
        int completion;
        int cached;
    };
    // Returns a copy taken under the lock, so a WaitUntil predicate can call this again and again
    // while the transport is still delivering events.
    std::vector<SSeen> Seen() {
        std::lock_guard guard(m_lock);
        return m_seen;
    }
    // The event handler as the transport calls it.
    bool Deliver(unsigned long id, std::vector<unsigned char> data) {
        // An empty vector is allowed and arrives as length 0, which the test of wrong block sizes
        // uses.
        return OnEventEx(id, data.data(), static_cast<unsigned long>(data.size()));
    }

protected:
    bool OnEvent(const CSCNTransmitEventInfo& info) override {
        // The base handler must run first, because it updates the cache that the next call reads.
        // Called afterwards, every cached count would lag one event behind.
        const bool result = CSCN_CIClient::OnEvent(info);
        RG<CGUID> jobs;
        GetOngoingTransmList(&jobs);
        // The lock is taken only now, so it is not held while the client works out its list and
        // Seen() is not kept waiting for that.
        std::lock_guard guard(m_lock);
        m_seen.push_back({info.GetMode(), info.GetCompletion(), jobs.GetSize()});
        return result;
    }

private:
    std::mutex m_lock;
    std::vector<SSeen> m_seen;
};

// Builds the block with the event class's own GetEventData, so its layout and size are the ones
// the client expects. The mode is a plain int so that a test can also pass values such as 7 that
// the client does not handle.
std::vector<unsigned char> TransmitBlock(int mode, const wchar_t* job, int completion) {
    CSCNTransmitEventInfo info;
    info.SetMode(CSCNTransmitEventInfo::EMode(mode));
    info.SetJobUID(CGUID(job));
    info.SetCompletion(completion);
    RG<unsigned char> block;
    info.GetEventData(&block);
    return block.Vector();
}

// The counterpart for receive events. The origin UID 1.2.3 and the value 10 are fixed, since the
// tests look only at the job UID and the mode.
std::vector<unsigned char> ReceiveBlock(int mode, const wchar_t* job) {
    CSCNReceiveEventInfo info(CSCNReceiveEventInfo::EMode(mode), CGUID(L"1.2.3"), 10);
    info.SetJobUID(CGUID(job));
    RG<unsigned char> block;
    info.GetEventData(&block);
    return block.Vector();
}

using NTest::DataSetContent;

// ---- the caches, fed directly --------------------------------------------

class ConnectionClientCache : public CServiceRegistryTest {};

// Transmit events come in under 0x10004 and receive events under 0x10005. The first event matters
// most: with the cache marked as filled, the list calls below and the one inside OnEvent need no
// service, and none is running here.
TEST_F(ConnectionClientCache, EventsKeepTheCachesByJob) {
    ref_ptr<CWatchingClient> client(new CWatchingClient());
    // Progress for an unknown job adds it; Ended for an unknown job marks the cache filled.
    client->Deliver(0x10004, TransmitBlock(2, L"9.9", 0));
    client->Deliver(0x10004, TransmitBlock(3, L"1.1", 10));
    client->Deliver(0x10004, TransmitBlock(1, L"2.2", 0));
    client->Deliver(0x10004, TransmitBlock(3, L"1.1", 60));
    client->Deliver(0x10004, TransmitBlock(7, L"3.3", 0)); // any other mode: ignored
    const auto seen = client->Seen();
    // All five blocks have the right size, so each reaches OnEvent and is recorded, even the one
    // with mode 7. Being ignored shows only in the cached count, which stays at 2.
    ASSERT_EQ(seen.size(), 5u);
    // The counts follow the events: 0 after the end of the unknown 9.9, 1 once progress adds 1.1,
    // 2 once 2.2 starts, then still 2 because the second progress for 1.1 updates its entry
    // instead of adding one.
    EXPECT_EQ(seen[0].cached, 0);
    EXPECT_EQ(seen[1].cached, 1);
    EXPECT_EQ(seen[2].cached, 2);
    EXPECT_EQ(seen[3].cached, 2);
    EXPECT_EQ(seen[4].cached, 2);
    // Filled: answered from the cache alone, without a session.
    RG<CGUID> jobs;
    ASSERT_TRUE(client->GetOngoingTransmList(&jobs));
    ASSERT_EQ(jobs.GetSize(), 2);
    EXPECT_EQ(jobs[0], CGUID(L"1.1"));
    CSCNTransmitEventInfo info;
    ASSERT_TRUE(client->GetOngoingTransmission(CGUID(L"1.1"), &info));
    // The later progress value, 60, has replaced the earlier 10.
    EXPECT_EQ(info.GetCompletion(), 60);
    // Mode 2 ends job 1.1 and takes it out of the cache, which leaves only 2.2.
    client->Deliver(0x10004, TransmitBlock(2, L"1.1", 100));
    ASSERT_TRUE(client->GetOngoingTransmList(&jobs));
    EXPECT_EQ(jobs.GetSize(), 1);

    // Two events for one receive job must leave a single entry that carries the later mode.
    client->Deliver(0x10005, ReceiveBlock(1, L"5.5"));
    client->Deliver(0x10005, ReceiveBlock(3, L"5.5"));
    RGQ<CSCNReceiveEventInfo> receives;
    // The sequence starts with one element in it. A size of 1 after the call therefore shows that
    // the call replaces the old content; appending would give 2.
    receives.Add(std::make_unique<CSCNReceiveEventInfo>());
    ASSERT_TRUE(client->GetOngoingReceiveSeq(&receives));
    ASSERT_EQ(receives.GetSize(), 1);
    EXPECT_EQ(receives[0]->GetJobUID(), CGUID(L"5.5"));
    EXPECT_EQ(receives[0]->GetMode(), CSCNReceiveEventInfo::Progress);
}

// No session is opened, so each request fails. The test fixes what a failure does to the caller's
// output lists, which differs between the two list calls.
TEST_F(ConnectionClientCache, FailedListsWithoutAService) {
    ref_ptr<CWatchingClient> client(new CWatchingClient());
    RG<CGUID> uids = {CGUID(L"1.1")};
    RG<CString> names = {L"kept"}, aeTitles = {L"AE"};
    // The destination list is emptied, the origin list kept.
    EXPECT_FALSE(client->GetOriginList(&uids, &names, nullptr, nullptr, &aeTitles));
    EXPECT_EQ(uids.GetSize(), 1);
    EXPECT_EQ(aeTitles.GetSize(), 1);
    EXPECT_FALSE(client->GetDestinationList(&uids, &names));
    EXPECT_TRUE(uids.IsEmpty());
    EXPECT_TRUE(names.IsEmpty());
    // A name that could not be looked up and an empty name both give an invalid UID, but they are
    // logged under different numbers, 11021 and 11020.
    EXPECT_FALSE(client->GetDestinationUID(L"PACS").IsValid());
    EXPECT_EQ(m_log.Logged(11021).size(), 1u);
    EXPECT_FALSE(client->GetDestinationUID(L"").IsValid());
    EXPECT_EQ(m_log.Logged(11020).size(), 1u);
    // An import that cannot be asked for is a failure, not the session's last code.
    EXPECT_EQ(
        client->ImportData(L"A", L"h", 1, L"B", NDcm::CCommandRQ::priorityLow, NDcm::CSet(), CGUID(L"1")).GetValue(),
        CSCN_CIClient::kImportFailed);
    // The test sets no pipe name of its own, so reading it yields the default.
    EXPECT_EQ(CSCN_CIClient::ReadPipeName(), CString(CSCN_CIClient::kDefaultPipe));
}

TEST_F(ConnectionClientCache, BlocksOfAnotherSizeAreDroppedWithAWarning) {
    ref_ptr<CWatchingClient> client(new CWatchingClient());
    // A transmit block has 472 bytes and a receive block 248, and the client accepts no other
    // size. The loop tries one byte less and one byte more of each.
    for (std::size_t size : {471u, 473u}) {
        auto block = TransmitBlock(1, L"1.1", 0);
        block.resize(size);
        client->Deliver(0x10004, block);
        auto receive = ReceiveBlock(1, L"1.1");
        // Turns the transmit size into the matching receive size: 471 gives 247 and 473 gives 249.
        // For 471 the unsigned subtraction wraps around, and adding 248 brings it back to 247.
        receive.resize(size - 472 + 248);
        client->Deliver(0x10005, receive);
    }
    client->Deliver(0x10004, {});
    // Dropped blocks never get as far as OnEvent, so nothing is recorded. The transmit warning
    // comes three times, for 471, 473 and 0 bytes, and the receive warning twice.
    EXPECT_TRUE(client->Seen().empty());
    EXPECT_EQ(m_log.Logged(11018).size(), 3u);
    EXPECT_EQ(m_log.Logged(11019).size(), 2u);
    EXPECT_EQ(m_log.Logged(11018)[0], "No info for ongoing transmit event");
}

// ---- client and double over a socket ---------------------------------------

class ConnectionSession : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        // The process id in the pipe name keeps test processes that run at the same time from
        // connecting to each other's peer.
        m_pipe = "\\\\.\\pipe\\LvCn" + std::to_string(::getpid()) + "\\ClientInterface";
        m_peerLog = m_dir / "peer.log";
        // The arguments follow the peer's command line: the pipe, its log file, then the study
        // files it sends for a submitted job.
        m_peer = Spawn({LV_CN_PEER, m_pipe, m_peerLog, kCt, kMr});
        ASSERT_GT(m_peer, 0);
        m_client = new CWatchingClient();
        ASSERT_EQ(m_client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(m_pipe).GetString(), 20000), 1);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed assertion, and the client may then not
        // exist yet. It is closed before the peer is stopped, so the session ends from the
        // client's side.
        if (m_client) m_client->Close();
        m_client = nullptr;
        Stop(m_peer);
        Stop(m_storescp);
        CServiceRegistryTest::TearDown();
    }

    // The answer to a raw block: the code of a "Retu", or -1 for another reply.
    long long Raw(const char* code, std::uint32_t version, std::size_t length, std::string* replyCode = nullptr) {
        // Bypasses the client's typed requests so that a test can choose any code, version and
        // length. Only the three header fields are written here. A result of -2 means that no
        // answer came at all, which keeps it apart from the -1 for another kind of reply.
        COstrelBlock block(OstrelAllocBlock(length));
        std::memcpy(block->code, code, 4);
        block->SetLength(static_cast<std::uint32_t>(length));
        block->SetVersion(version);
        OSTREL_ID* answer = nullptr;
        if (!m_client->SendMsg(block.get(), &answer, INFINITE_TICK)) return -2;
        // The wrapper owns the answer block and releases it on each of the return paths below.
        const COstrelBlock reply(answer);
        // Code and version are joined into one string, the version in decimal: a "CRDL" reply of
        // version 0x20000 reads "CRDL131072".
        if (replyCode) *replyCode = std::string(reply->code, 4) + std::to_string(reply->GetVersion());
        if (std::memcmp(reply->code, "Retu", 4) != 0) return -1;
        // Code, length and version take 12 bytes, so the result value of a "Retu" block starts at
        // byte 12.
        return NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(reply.get()) + 12);
    }
    // The double's count of the calls that reached it. Asking for the status does not raise the
    // count, so two readings around a refused request must be equal.
    int Calls() {
        int calls = 0, stored = 0;
        EXPECT_TRUE(m_client->GetTransmissionStatus(CNSvc_TT_Pending, &calls, &stored));
        return calls;
    }
    // The number of transmissions the double holds. It grows over a test, so callers compare the
    // values before and after a step.
    int Stored() {
        int calls = 0, stored = 0;
        EXPECT_TRUE(m_client->GetTransmissionStatus(CNSvc_TT_Pending, &calls, &stored));
        return stored;
    }
    // Stores a destination and returns its UID, which the service assigns. The UID is found as the
    // last entry of the list, so this depends on the double appending new destinations. The values
    // set here are the ones SubmitJobBuildsOneTransmissionPerDestination expects to find again in
    // its transmissions.
    CGUID AddDestination(const wchar_t* name, unsigned port = 0) {
        CSCNDestination destination;
        destination.m_text1 = name;
        destination.m_text3 = L"STORE";
        destination.m_text4 = L"127.0.0.1";
        destination.m_number10 = port;
        destination.m_number4 = 21;
        destination.m_number5 = 22;
        destination.m_text13 = L"dest-13";
        destination.m_flag1 = true;
        destination.m_sendTime = 1234;
        destination.m_furtherUid1 = CGUID(L"1.5.1");
        EXPECT_TRUE(m_client->ModifyDestination(destination));
        RG<CGUID> uids;
        RG<CString> names;
        EXPECT_TRUE(m_client->GetDestinationList(&uids, &names));
        return uids[uids.GetSize() - 1];
    }
    // The last transmission the double stored.
    CSCNTransmission LastTransmission() {
        RG<CGUID> uids;
        RG<CString> names;
        EXPECT_TRUE(m_client->GetTransmissionList(CNSvc_TT_Pending, &uids, &names));
        CSCNTransmission transmission;
        // With an empty list the default transmission is returned, so the caller's comparisons
        // fail normally instead of an index running below zero.
        if (!uids.IsEmpty()) {
            EXPECT_TRUE(m_client->GetTransmission(CNSvc_TT_Pending, uids[uids.GetSize() - 1], &transmission));
        }
        return transmission;
    }

    std::string m_pipe;
    std::string m_peerLog;
    // Both process ids stay at -1 until something is spawned; tests without a storescp leave the
    // second one so.
    pid_t m_peer = -1;
    pid_t m_storescp = -1;
    ref_ptr<CWatchingClient> m_client;
};

TEST_F(ConnectionSession, SendsAStudyWithStorescuAndFollowsItsProgress) {
    const std::string received = m_dir / "received";
    std::filesystem::create_directories(received);
    const unsigned port = NNetTest::FreePort();
    m_storescp = Spawn({"storescp", "-aet", "STORE", "-od", received, std::to_string(port)});
    ASSERT_GT(m_storescp, 0);
    // storescp listens before the job begins.
    ASSERT_TRUE(WaitUntil([&] { return NNetTest::CRawPeer::Connect(port).IsOpen(); }));
    AddDestination(L"PACS", port);

    CSCNSubmitJob job;
    job.m_destinations.Add(L"PACS");
    job.m_studyUid = CGUID(L"1.3.6.1.4.1.5962.1.2.1.20040119072730.12322");
    ASSERT_TRUE(m_client->SubmitJob(job));
    ASSERT_TRUE(WaitUntil([&] {
        const auto seen = m_client->Seen();
        // The check for an empty list must come first, since back() on an empty vector is
        // undefined. Ended is the last event of a job, so the list is complete once it shows up.
        return !seen.empty() && seen.back().mode == CSCNTransmitEventInfo::Ended;
    }));
    const auto seen = m_client->Seen();
    // Two files make four events: Started, Progress at 50 after the first file, Progress at 100
    // after the second, and Ended. The job stays cached at 100 percent and leaves the cache only
    // with Ended.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].mode, CSCNTransmitEventInfo::Started);
    EXPECT_EQ(seen[0].cached, 1);
    EXPECT_EQ(seen[1].mode, CSCNTransmitEventInfo::Progress);
    EXPECT_EQ(seen[1].completion, 50);
    EXPECT_EQ(seen[2].completion, 100);
    EXPECT_EQ(seen[2].cached, 1);
    EXPECT_EQ(seen[3].cached, 0);
    EXPECT_EQ(seen[2].mode, CSCNTransmitEventInfo::Progress);

    // What arrived is what was sent, element for element.
    std::set<std::string> arrived;
    for (const auto& entry : std::filesystem::directory_iterator(received))
        arrived.insert(DataSetContent(entry.path().string()));
    // A set makes the comparison independent of the order of arrival and of the names storescp
    // chose. Equal contents would collapse into one entry, so a size of 2 also proves that the two
    // files differ.
    ASSERT_EQ(arrived.size(), 2u);
    for (const std::string& sent : {kCt, kMr}) {
        const std::string lines = DataSetContent(sent);
        // Guards against a dump that failed: empty content on both sides would otherwise count as
        // a match.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(arrived.count(lines), 1u) << sent;
    }
}

TEST_F(ConnectionSession, SubmitJobBuildsOneTransmissionPerDestination) {
    const CGUID first = AddDestination(L"A");
    const CGUID second = AddDestination(L"B");
    AddDestination(L"DUP");
    const CGUID lastDup = AddDestination(L"DUP");
    // Index 992 goes into images993 and the 992 others into images992. Appending those gives 993
    // UIDs, so the two lists lie on either side of the limit.
    RG<CGUID> images992, images993;
    for (int i = 0; i < 993; ++i)
        (i < 992 ? images992 : images993).Add(CGUID(CString::FromUtf8("1.2.3." + std::to_string(i))));
    images993.Append(images992);

    // The expected side of a case: what SubmitJob returns, how many transmissions it adds, the
    // message it logs (0 for none), and the destination of the last transmission added.
    struct SCase {
        const char* what;
        std::vector<const wchar_t*> names;
        int sync;
        unsigned delay;
        int override;
        const RG<CGUID>* images;
        bool result;
        int added;
        int logId;
        CGUID destination;
    };
    const RG<CGUID> none;
    // The refusals differ in how much they leave behind. Synchronous together with a delay adds
    // nothing. An unknown second name fails the call, but the transmission for the first name is
    // already stored. With 993 images the job is still accepted, with a message. Of two
    // destinations with the same name, the later one is used.
    const SCase cases[] = {
        {"two destinations", {L"A", L"B"}, 0, 0, 0, &none, true, 2, 0, second},
        {"delayed", {L"A"}, 0, 300, 0, &none, true, 1, 0, first},
        {"synchronous", {L"B"}, 1, 0, 0, &none, true, 1, 0, second},
        {"both", {L"A"}, 1, 5, 0, &none, false, 0, 11023, first},
        {"override", {L"A"}, 0, 0, 1, &none, true, 1, 0, first},
        {"992 images", {L"A"}, 0, 0, 0, &images992, true, 1, 0, first},
        {"993 images", {L"A"}, 0, 0, 0, &images993, true, 1, 11027, first},
        {"unknown second", {L"A", L"a"}, 0, 0, 0, &none, false, 1, 11025, first},
        {"same name twice", {L"DUP"}, 0, 0, 0, &none, true, 1, 0, lastDup},
        {"no names", {}, 0, 0, 0, &none, true, 0, 0, first},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSCNSubmitJob job;
        for (const wchar_t* name : c.names) job.m_destinations.Add(name);
        job.m_studyUid = CGUID(L"1.2.840.99");
        job.m_imageUids = *c.images;
        job.m_text1 = L"one";
        job.m_text5 = L"five";
        job.SendSynchronous = c.sync;
        job.Delay = c.delay;
        job.m_overrideOptions = c.override;
        job.m_number4 = 41;
        job.m_number5 = 51;
        job.m_text13 = L"over";
        // The log and the store grow over all cases, so both are read before the call and only the
        // difference is checked.
        const std::size_t logged = c.logId ? m_log.Logged(c.logId).size() : 0;
        const int before = Stored();
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        EXPECT_EQ(m_client->SubmitJob(job), c.result);
        EXPECT_EQ(Stored() - before, c.added);
        if (c.logId) {
            EXPECT_EQ(m_log.Logged(c.logId).size(), logged + 1);
        }
        // Nothing was added, so the last transmission would belong to an earlier case.
        if (c.added == 0) continue;
        const CSCNTransmission t = LastTransmission();
        EXPECT_EQ(t.m_text17, CString(L"new")); // sent without a UID of its own
        EXPECT_EQ(t.m_destinationUid, c.destination);
        EXPECT_EQ(t.m_studyUid, CGUID(L"1.2.840.99"));
        EXPECT_EQ(t.m_jobText1, CString(L"one"));
        EXPECT_EQ(t.m_jobText5, CString(L"five"));
        EXPECT_EQ(t.m_number11, 1u);
        EXPECT_EQ(t.m_value8, 1u);
        EXPECT_EQ(t.m_furtherUid1, CGUID(L"1.5.1"));
        // The submission time is taken from the clock during the call, so it is compared with a
        // tolerance of a minute.
        EXPECT_NEAR(static_cast<double>(t.m_submissionTime), static_cast<double>(now), 60.0);
        EXPECT_EQ(t.m_jobStatus, c.sync ? 256u : 1u);
        // A delay is added to the submission time, so 300 gives a send time 300 seconds after it,
        // and m_flag1 is cleared. Without a delay, both the 1234 and the flag come from the
        // destination.
        EXPECT_EQ(t.m_sendTime, c.delay ? t.m_submissionTime + c.delay : 1234);
        EXPECT_EQ(t.m_flag1, c.delay == 0);
        // With the override set, the job's own 41, 51 and "over" win. Otherwise the destination's
        // 21, 22 and "dest-13" are used and the job's values are left aside.
        EXPECT_EQ(t.m_number4, c.override ? 41u : 21u);
        EXPECT_EQ(t.m_number5, c.override ? 51u : 22u);
        EXPECT_EQ(t.m_text13, CString(c.override ? L"over" : L"dest-13"));
        // 992 UIDs are carried in full. With 993 the list is not cut to the limit but left out
        // entirely, which is what message 11027 goes with.
        EXPECT_EQ(t.m_imageUids.GetSize(), c.images == &images992 ? 992 : 0);
    }
    // The name "a" does not match the destination "A": the lookup respects case, and the message
    // names the one that was missing.
    EXPECT_EQ(m_log.Logged(11025).back(), "Cannot find destination a");
}

// One round trip for each kind of request, writing a record and reading it back, so that a field
// lost on either side of the socket shows up. The parts build on each other: the lists hold
// exactly what the test has stored up to that point.
TEST_F(ConnectionSession, EveryRequestCrossesTheSocket) {
    CSCNTransmitParam param;
    ASSERT_TRUE(m_client->GetTransmissionParam(&param));
    EXPECT_EQ(param.m_text7, CString(L"param-7"));
    EXPECT_EQ(param.m_number4, 13u);

    const CGUID destination = AddDestination(L"PACS");
    EXPECT_EQ(m_client->GetDestinationUID(L"PACS"), destination);
    EXPECT_FALSE(m_client->GetDestinationUID(L"pacs").IsValid());
    RG<CGUID> uids;
    RG<CString> names, texts2, texts3, texts4;
    ASSERT_TRUE(m_client->GetDestinationList(&uids, &names, &texts2, &texts3, &texts4));
    EXPECT_EQ(texts4[0], CString(L"127.0.0.1"));
    CSCNDestination readBack;
    ASSERT_TRUE(m_client->GetDestination(destination, &readBack));
    EXPECT_EQ(readBack.m_text13, CString(L"dest-13"));

    CSCNOrigin origin;
    origin.m_name = L"Modality";
    origin.m_aeTitle = L"CT01";
    origin.m_port = 104;
    ASSERT_TRUE(m_client->ModifyOrigin(origin));
    RG<CString> aeTitles;
    // Columns the caller does not want are passed as null.
    ASSERT_TRUE(m_client->GetOriginList(&uids, &names, nullptr, nullptr, &aeTitles));
    ASSERT_EQ(aeTitles.GetSize(), 1);
    EXPECT_EQ(aeTitles[0], CString(L"CT01"));
    CSCNOrigin originBack;
    ASSERT_TRUE(m_client->GetOrigin(uids[0], &originBack));
    EXPECT_EQ(originBack.m_port, 104u);

    CSCNTransmission transmission;
    transmission.m_text1 = L"job";
    transmission.m_longText = L"long";
    ASSERT_TRUE(m_client->ModifyTransmission(transmission));
    ASSERT_TRUE(m_client->GetTransmissionList(CNSvc_TT_Pending, &uids, &names));
    ASSERT_EQ(uids.GetSize(), 1);
    CSCNTransmission transmissionBack;
    ASSERT_TRUE(m_client->GetTransmission(CNSvc_TT_Pending, uids[0], &transmissionBack));
    EXPECT_EQ(transmissionBack.m_longText, CString(L"long"));
    // An invalid UID makes the call fail and is logged under 11022.
    EXPECT_FALSE(m_client->GetTransmission(CNSvc_TT_Pending, CGUID(), &transmissionBack));
    EXPECT_EQ(m_log.Logged(11022).size(), 1u);
    RGQ<CSCNTransmissionShort> rows;
    ASSERT_TRUE(m_client->GetTransmissionSeq(CNSvc_TT_Pending, &rows));
    ASSERT_EQ(rows.GetSize(), 1);
    // The short row takes its name from the m_text1 of the full record.
    EXPECT_EQ(rows[0]->m_name, CString(L"job"));

    CSCNReceive receive;
    receive.m_text1 = L"receive";
    ASSERT_TRUE(m_client->ModifyReceive(receive));
    ASSERT_TRUE(m_client->GetReceiveList(&uids, &names));
    ASSERT_EQ(names.GetSize(), 1);
    CSCNReceive receiveBack;
    ASSERT_TRUE(m_client->GetReceive(uids[0], &receiveBack));
    EXPECT_EQ(receiveBack.m_number4, 3u);
    RGQ<CSCNReceiveShort> receiveRows;
    ASSERT_TRUE(m_client->GetReceiveSeq(&receiveRows));
    EXPECT_EQ(receiveRows.GetSize(), 1);

    EXPECT_TRUE(m_client->StopTransmReceive(CNSvc_AT_Import, CGUID(L"1.2")));
    EXPECT_FALSE(m_client->StopTransmReceive(CNSvc_AT_Import, CGUID()));
    // The service's error code comes back through GetError: 87 for the empty UID here, 2 for the
    // unknown destination below.
    EXPECT_EQ(m_client->GetError(), 87u);
    EXPECT_FALSE(m_client->GetDestination(CGUID(L"9.9.9"), &readBack));
    EXPECT_EQ(m_client->GetError(), 2u);

    // Before any event the list comes from the service.
    RG<CGUID> jobs;
    EXPECT_TRUE(m_client->GetOngoingTransmList(&jobs));
    EXPECT_TRUE(jobs.IsEmpty());
    CSCNTransmitEventInfo info;
    EXPECT_FALSE(m_client->GetOngoingTransmission(CGUID(L"4.4"), &info));
    RGQ<CSCNReceiveEventInfo> running;
    ASSERT_TRUE(m_client->GetOngoingReceiveSeq(&running));
    ASSERT_EQ(running.GetSize(), 1);
    EXPECT_EQ(running[0]->GetSendingSystemName(), CString(L"CT01"));
    EXPECT_EQ(running[0]->GetJobCount(), 2);

    // "UATM": the double answers after 1,000 progress events of 100 jobs.
    ASSERT_TRUE(m_client->UpdateForwardiaMgr());
    // The events are counted by polling, since the reply to the request does not prove that the
    // client has handled them all. The exact count relies on no transmit event having come earlier
    // in this test.
    ASSERT_TRUE(WaitUntil([&] { return m_client->Seen().size() == 1000; }));
    ASSERT_TRUE(m_client->GetOngoingTransmList(&jobs));
    // A thousand events fold into one entry per job, so 100 remain.
    EXPECT_EQ(jobs.GetSize(), 100);
}

TEST_F(ConnectionSession, ImportStatusesReachTheClientUnchanged) {
    NDcm::CSet identifier;
    identifier.InsertValue(NDcm::CTag(0x0020, 0x000D), L"1.2.840.5.6");
    struct SCase {
        const wchar_t* calledAe;
        int status;
    };
    // The double chooses its status by the called AE title, so each title stands for one outcome.
    // The client must return that value as it is.
    for (const SCase c : {SCase{L"CANCEL", 0xFE00}, SCase{L"FAIL", 0xA700}}) {
        const NDcm::CStatus status = m_client->ImportData(c.calledAe, L"127.0.0.1", 104, L"LUMIVUE",
                                                          NDcm::CCommandRQ::priorityHigh, identifier, CGUID(L"7.7"));
        EXPECT_EQ(status.GetValue(), c.status);
    }
    // An empty identifier arrives empty.
    EXPECT_EQ(m_client->ImportData(L"CANCEL", L"h", 1, L"A", NDcm::CCommandRQ::priorityLow, NDcm::CSet(), CGUID(L"7.8"))
                  .GetValue(),
              0xFE00);
    RG<CGUID> uids;
    RG<CString> studies;
    ASSERT_TRUE(m_client->GetReceiveList(&uids, &studies));
    // Each of the three imports, including those that ended with an error status, left a receive
    // record whose name is the study UID of its identifier.
    ASSERT_EQ(studies.GetSize(), 3);
    EXPECT_EQ(studies[0], CString(L"1.2.840.5.6"));
    CSCNReceive first, empty;
    ASSERT_TRUE(m_client->GetReceive(uids[0], &first));
    // The called AE title and the request's UID have crossed in their own fields and were not
    // swapped.
    EXPECT_EQ(first.m_text3, CString(L"CANCEL"));
    EXPECT_EQ(first.m_text4, CString(L"7.7"));
    ASSERT_TRUE(m_client->GetReceive(uids[2], &empty));
    EXPECT_EQ(empty.m_number1, 0u);

    // A blob that is no data set is refused before the import runs.
    CDMOD_ImportData_01 request;
    request.m_aeTitle = CString(L"CANCEL");
    // Five bytes cannot hold even one element, whose tag and length alone take eight, so decoding
    // has to fail.
    auto* junk = new CSharedBufNew(true, nullptr, 5);
    std::memcpy(junk->GetWritableData(), "\x10\x00\x10\x00\xFF", 5);
    request.m_data.SetBuf(junk);
    OSTREL_ID* block = nullptr;
    ASSERT_TRUE(request.Write(&block));
    // The written block belongs to the caller. SendMsg only reads it, and this wrapper releases it
    // at the end of the test.
    const COstrelBlock owned(block);
    OSTREL_ID* answer = nullptr;
    ASSERT_TRUE(m_client->SendMsg(block, &answer, INFINITE_TICK));
    const COstrelBlock reply(answer);
    // The refusal is the result value 1 in the reply. The receive list keeps its three entries,
    // which shows that the import itself was never started.
    EXPECT_EQ(NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(reply.get()) + 12), 1u);
    ASSERT_TRUE(m_client->GetReceiveList(&uids, &studies));
    EXPECT_EQ(studies.GetSize(), 3);
}

// An identifier that its character set cannot carry would reach the service
// as some other query: nothing is sent, and the session serves on.
TEST_F(ConnectionSession, AnIdentifierThatCannotBeWrittenSendsNoImport) {
    NDcm::CSet identifier;
    // ISO_IR 100 is Latin-1, which has no code for the Japanese characters of the name below, so
    // the identifier cannot be encoded.
    identifier.InsertValue(NDcm::CTag(0x0008, 0x0005), L"ISO_IR 100");
    identifier.InsertValue(NDcm::CTag(0x0008, 0x0052), L"PATIENT");
    identifier.InsertValue(NDcm::CTag(0x0010, 0x0010), L"\u5C71\u7530^\u592A\u90CE");
    const int before = Calls();
    EXPECT_EQ(m_client
                  ->ImportData(L"CANCEL", L"127.0.0.1", 104, L"LUMIVUE", NDcm::CCommandRQ::priorityMedium, identifier,
                               CGUID(L"7.9"))
                  .GetValue(),
              CSCN_CIClient::kImportFailed);
    // An unchanged call count together with the empty receive list shows that the failure arose in
    // the client, before the service was asked for anything.
    EXPECT_EQ(Calls(), before);
    RG<CGUID> uids;
    RG<CString> studies;
    ASSERT_TRUE(m_client->GetReceiveList(&uids, &studies));
    EXPECT_EQ(studies.GetSize(), 0);
    EXPECT_EQ(m_client->GetStatus(), CSProtocol::statusOpen);
}

TEST_F(ConnectionSession, AnImportOutlastsTheSessionTimeOut) {
    // A client whose session time-out is far shorter than the import still
    // gets the import's own status; an ordinary request on it does time out.
    CGKey key;
    // The time-out has to be in the registry before the second client is created and opened. The
    // fixture's client was opened earlier, in SetUp.
    ASSERT_TRUE(key.OpenVestral(L"Services", true));
    ASSERT_TRUE(key.SetTagDWORD(L"SessionTimeout", NTest::kShortTimeoutMs));
    ref_ptr<CWatchingClient> client(new CWatchingClient());
    ASSERT_EQ(client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(m_pipe).GetString(), 20000), 1);
    // Makes sure the short time-out is really in force; otherwise the import below would prove
    // nothing.
    ASSERT_EQ(client->GetSessionTimeout(), COstrelTick(NTest::kShortTimeoutMs));
    NDcm::CSet identifier;
    identifier.InsertValue(NDcm::CTag(0x0020, 0x000D), L"1.2.840.5.7");
    EXPECT_EQ(client
                  ->ImportData(L"SLOW", L"127.0.0.1", 104, L"LUMIVUE", NDcm::CCommandRQ::priorityMedium, identifier,
                               CGUID(L"7.11"))
                  .GetValue(),
              0);
    // The long wait must not have closed the session either.
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusOpen);
    client->Close();
}

TEST_F(ConnectionSession, ImportsAStudyWithMovescu) {
    // DCMTK's archive holds the CT and moves it to a storescp of the test.
    const std::string archive = m_dir / "archive", received = m_dir / "moved";
    std::filesystem::create_directories(archive);
    std::filesystem::create_directories(received);
    const unsigned qrPort = NNetTest::FreePort();
    // A free port is not reserved by asking for it, so the second request may return the same
    // number. The loop below repeats until the two differ.
    unsigned storePort = NNetTest::FreePort();
    while (storePort == qrPort) storePort = NNetTest::FreePort();
    // dcmqridx enters the copied file in the archive's index, which is where dcmqrscp looks up its
    // answers.
    ASSERT_EQ(NTest::Run("cp " + kCt + " " + archive + "/ct.dcm && dcmqridx " + archive + " " + archive + "/ct.dcm"),
              0);
    const std::string config = m_dir / "dcmqrscp.cfg";
    // The archive sends moved images to an AE title and finds the address in its own
    // configuration. The STORE entry therefore has to name the port on which the test's storescp
    // listens.
    std::ofstream(config) << NTest::DcmqrscpConfig(qrPort, archive,
                                                   "store = (STORE, 127.0.0.1, " + std::to_string(storePort) + ")\n");
    const pid_t qr = Spawn({"dcmqrscp", "-c", config});
    m_storescp = Spawn({"storescp", "-aet", "STORE", "-od", received, std::to_string(storePort)});
    ASSERT_GT(qr, 0);
    // Both peers listen before the import begins.
    for (const unsigned port : {qrPort, storePort})
        ASSERT_TRUE(WaitUntil([&] { return NNetTest::CRawPeer::Connect(port).IsOpen(); }));

    NDcm::CSet identifier;
    identifier.InsertValue(NDcm::CTag(0x0020, 0x000D), L"1.3.6.1.4.1.5962.1.2.1.20040119072730.12322");
    const NDcm::CStatus status = m_client->ImportData(L"QRSCP", L"127.0.0.1", qrPort, L"STORE",
                                                      NDcm::CCommandRQ::priorityMedium, identifier, CGUID(L"7.9"));
    // Stopped before the checks, and needed for the last one: the same import is repeated below
    // with nobody listening on the port.
    Stop(qr);
    EXPECT_EQ(status.GetValue(), 0);
    std::vector<std::string> moved;
    for (const auto& entry : std::filesystem::directory_iterator(received)) moved.push_back(entry.path().string());
    // The archive holds only the CT, so exactly one file may arrive.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(DataSetContent(moved[0]), DataSetContent(kCt));

    // An archive that is gone fails the import.
    EXPECT_NE(m_client
                  ->ImportData(L"QRSCP", L"127.0.0.1", qrPort, L"STORE", NDcm::CCommandRQ::priorityMedium, identifier,
                               CGUID(L"7.10"))
                  .GetValue(),
              0);
}

TEST_F(ConnectionSession, RefusedRequestsCallNothing) {
    struct SCase {
        const char* code;
        std::uint32_t version;
        std::size_t length;
        long long answer;
    };
    // Wrong codes, versions and lengths, each answered with 1. Length and version are checked
    // closely: "CMRe" is refused here at 975 bytes and served below at 976, and "CGDL" is refused
    // in version 0x20002 and served in 0x20000.
    const SCase cases[] = {
        {"CGDL", 0x20002, 12, 1},   {"CMDe", 0x20001, 1712, 1}, {"CMOr", 0x20000, 684, 1},  {"IMPD", 0x20000, 476, 1},
        {"XXXX", 0x20000, 12, 1},   {"CSTR", 0x20000, 79, 1},   {"CMDe", 0x20002, 1851, 1}, {"CMOr", 0x20002, 100, 1},
        {"CMTr", 0x20002, 2651, 1}, {"CMRe", 0x20000, 975, 1},  {"CGST", 0x20000, 12, 1},   {"IMPD", 0x4000, 475, 1},
        {"CTRG", 0x20000, 20, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.code, 4) + " " + std::to_string(c.length));
        const int before = Calls();
        EXPECT_EQ(Raw(c.code, c.version, c.length), c.answer);
        // The request was turned away before it reached the double, so the call count has not
        // moved.
        EXPECT_EQ(Calls(), before);
    }
    // The peer is another process and writes its log in its own time, so the file is polled. Five
    // of the cases count as unknown messages, the first of them "CGDL"; the others are refused
    // without this message.
    EXPECT_TRUE(WaitUntil([&] { return NTest::LoggedIn(m_peerLog, 11029).size() == 5; }));
    EXPECT_EQ(NTest::LoggedIn(m_peerLog, 11029)[0].rfind("Unknown messages: CGDL", 0), 0u);

    // Both list versions; the reply takes the request's version.
    AddDestination(L"PACS");
    std::string reply;
    // A list reply is not a "Retu" block, so Raw gives -1, and the reply's code and version are
    // checked through the string.
    EXPECT_EQ(Raw("CGDL", 0x20000, 12, &reply), -1);
    EXPECT_EQ(reply, "CRDL" + std::to_string(0x20000));
    EXPECT_EQ(Raw("CGOL", 0x20001, 12, &reply), -1);
    EXPECT_EQ(reply, "CROL" + std::to_string(0x20001));
    // A modify of full length whose fields are all empty is served.
    EXPECT_EQ(Raw("CMRe", 0x20000, 976), 0);

    // A failure without a reason, and an exception, answer 31.
    CSCNDestination refused;
    // The double reacts to the names REFUSED and THROW: the first makes the call fail, the second
    // makes it throw.
    refused.m_text1 = L"REFUSED";
    EXPECT_FALSE(m_client->ModifyDestination(refused));
    EXPECT_EQ(m_client->GetError(), 31u);
    CSCNReceive throwing;
    throwing.m_text1 = L"THROW";
    EXPECT_FALSE(m_client->ModifyReceive(throwing));
    EXPECT_EQ(m_client->GetError(), 31u);
    // The client sees the same 31 for both, so only the peer's log tells the exception apart and
    // names the request that caused it.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string log = NTest::ReadFile(m_peerLog);
        return log.find("(exception in call to connection service: CMRe)") != std::string::npos;
    }));
    // The session goes on.
    CSCNTransmitParam param;
    EXPECT_TRUE(m_client->GetTransmissionParam(&param));
}

} // namespace
