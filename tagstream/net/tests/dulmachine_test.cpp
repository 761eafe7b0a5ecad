// The upper-layer state machine of an association, driven by a raw peer
// on the other end of a socket pair: requests, rejections, releases,
// aborts, the ARTIM time-out, and PDUs that a peer gets wrong.
#include "tagstream/net/assoctcp.h"
#include "testsupport/deadline.h"

#include "basecraft/memfile.h"
#include "tagstream/net/command.h"
#include "tagstream/net/tests/netpeer.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sstream>
#include <thread>

using namespace NNetTest;
using NDcm::CPresCtxt;

namespace {

// The six-byte header gives the type, a reserved byte and a big-endian length of 4. In the body,
// the third byte is the source and the fourth the reason. Source 0 is the service user, 2 the
// provider.
const Bytes kAbortUser = {7, 0, 0, 0, 0, 4, 0, 0, 0, 0};
// The provider's aborts, by reason.
const Bytes kAbortUnrecognized = {7, 0, 0, 0, 0, 4, 0, 0, 2, 1};
const Bytes kAbortUnexpected = {7, 0, 0, 0, 0, 4, 0, 0, 2, 2};
const Bytes kAbortInvalidParameter = {7, 0, 0, 0, 0, 4, 0, 0, 2, 6};
// A release PDU has nothing but reserved zeros after its header, so the tests can compare the
// whole PDU byte for byte.
const Bytes kReleaseRQ = {5, 0, 0, 0, 0, 4, 0, 0, 0, 0};
const Bytes kReleaseRP = {6, 0, 0, 0, 0, 4, 0, 0, 0, 0};

// Reads an A-ASSOCIATE-AC of the peer's side against its own proposal.
bool ReadAnswer(CRawPeer& peer, CPduAssociate* proposal) {
    // ReadPdu gives an empty vector on a time-out or a close, so emptiness has to be tested before
    // the type byte is looked at.
    const Bytes pdu = peer.ReadPdu();
    if (pdu.empty() || pdu[0] != pduAssociateAC) return false;
    CMemFile2 body(1024);
    // Decode takes the body alone, so the six header bytes are left out. The type they carried is
    // handed over by SetType, which therefore has to come before Decode.
    body.Write(pdu.data() + 6, UINT(pdu.size() - 6));
    proposal->SetType(pduAssociateAC);
    return proposal->Decode(nullptr, nullptr, &body) && proposal->IsValid();
}

} // namespace

TEST(DulMachine, FreshAssociationDefaults) {
    CPair pair = Make(false);
    IDcmAssoc& assoc = *pair.m_assoc;
    // No request has been read yet, so there is no maximum from the peer; -1 stands in its place.
    EXPECT_EQ(assoc.GetPeerMaxPduLength(), -1);
    EXPECT_EQ(assoc.GetMaxPduLength(), 16384);
    EXPECT_EQ(assoc.GetMaxOpsInvoked(), 1);
    EXPECT_EQ(assoc.GetTimeout(), 0);
    EXPECT_EQ(assoc.GetArtimTimeout(), 60);
    EXPECT_EQ(pair.m_assoc->Machine().GetState(), NDcm::staIdle);
    // The peer has sent nothing and the wait is zero, so this returns at once.
    EXPECT_FALSE(assoc.WaitForIncoming(0));
}

TEST(DulMachine, QueueHoldsTenEventsForTheOwner) {
    // There is no socket behind this association (-1): the machine is driven by posted events
    // alone.
    CAssocTCP assoc(false, -1);
    NDcm::CDulMachine& machine = assoc.Machine();
    // The first poster owns the machine; a data request is ignored in Sta1.
    machine.PostEvent(NDcm::evtDataRequest);
    // The event was handled within PostEvent on this thread, so nothing is left in the queue.
    EXPECT_EQ(machine.GetQueuedEventCount(), 0);
    std::thread other([&] {
        // This thread does not own the machine, so its events are queued for the owner instead of
        // being handled here.
        for (int i = 0; i < 11; ++i) machine.PostEvent(NDcm::evtDataRequest);
    });
    other.join();
    // Eleven were posted and ten are kept. The one that found the queue full did not block its
    // poster, or the join above would not have returned.
    EXPECT_EQ(machine.GetQueuedEventCount(), 10);
    // Not in Sta3: nothing is posted.
    EXPECT_FALSE(machine.AcceptAssociation());
    EXPECT_EQ(machine.GetQueuedEventCount(), 10);
    // An abort in Sta1 only empties the queue.
    EXPECT_TRUE(machine.AbortAssociation());
    EXPECT_EQ(machine.GetQueuedEventCount(), 0);
    // With no association to abort, the call succeeds but does not count as a local abort.
    EXPECT_FALSE(machine.IsLocallyAborted());
}

TEST(DulMachine, ProtocolVersion) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    {
        CPair pair = Make(false);
        // The version field is a bit mask. 2 sets only bit 1, so version 1 (bit 0) is not on offer
        // and the request is rejected.
        ASSERT_TRUE(pair.m_peer.Send(AssociateRQ({{1, kVerification, {kImplicitLE}}}, 2)));
        EXPECT_FALSE(pair.m_assoc->ReceiveRequest());
        // An A-ASSOCIATE-RJ whose last three bytes are the result 1 (permanent), source 2 and
        // reason 2; as a CAssocResult that is {true, 0x202}.
        EXPECT_EQ(pair.m_peer.ReadPdu(), (Bytes{3, 0, 0, 0, 0, 4, 0, 1, 2, 2}));
        EXPECT_TRUE(pair.m_peer.WaitClosed(NTest::kDeadlineMs));
        EXPECT_EQ(pair.m_assoc->Machine().GetState(), NDcm::staAwaitTransportClose);
        ASSERT_EQ(log.Logged(10454).size(), 1u);
        EXPECT_EQ(log.Logged(10454)[0], "protocol version not supported, expected 0x1 received: 0x00000002");
    }
    CPair pair = Make(false);
    // 3 sets bits 0 and 1: a peer that offers a further version besides version 1 is still
    // accepted.
    ASSERT_TRUE(pair.m_peer.Send(AssociateRQ({{1, kVerification, {kImplicitLE}}}, 3)));
    EXPECT_TRUE(pair.m_assoc->ReceiveRequest());
}

TEST(DulMachine, ArtimTimeOutClosesAnIdleConnection) {
    CPair pair = Make(false);
    pair.m_assoc->SetArtimTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pair.m_assoc->ReceiveRequest());
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the call waited for the timer and did not fail at once; it leaves
    // 100 ms of slack under the full second.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, NTest::TimeOutBound(std::chrono::seconds(1)));
    // After the time-out the machine is back in its idle state, unlike after a rejection, where it
    // stays waiting for the transport to close.
    EXPECT_EQ(pair.m_assoc->Machine().GetState(), NDcm::staIdle);
    EXPECT_TRUE(pair.m_peer.WaitClosed(NTest::kDeadlineMs));
}

// The ARTIM time-out bounds the whole request, not only the wait for its
// first byte: a peer that stops within it loses the connection, also
// when the association itself has no time-out.
TEST(DulMachine, ArtimTimeOutClosesAStalledRequest) {
    const Bytes request = AssociateRQ({{1, kVerification, {kImplicitLE}}});
    // The peer stops inside the six-byte header, right after it, and one byte short of the end, so
    // that the header read and the body read are both caught waiting.
    for (std::size_t sent : {std::size_t(3), std::size_t(6), request.size() - 1}) {
        SCOPED_TRACE(sent);
        CPair pair = Make(false);
        pair.m_assoc->SetArtimTimeout(1);
        ASSERT_TRUE(pair.m_peer.Send(Bytes(request.begin(), request.begin() + long(sent))));
        const auto start = std::chrono::steady_clock::now();
        // The call runs on a thread of its own, so that a read that never returns shows up as a
        // missed deadline and does not hang the test.
        auto received = std::async(std::launch::async, [&] { return pair.m_assoc->ReceiveRequest(); });
        const bool ended = received.wait_for(NTest::kDeadline) == std::future_status::ready;
        // Closing the peer ends a read that waits on.
        if (!ended) pair.m_peer.Close();
        EXPECT_TRUE(ended);
        EXPECT_LT(std::chrono::steady_clock::now() - start, NTest::TimeOutBound(std::chrono::seconds(1)));
        EXPECT_FALSE(received.get());
        EXPECT_EQ(pair.m_assoc->Machine().GetState(), NDcm::staIdle);
        // The limit on the request must not stay behind as the association's own time-out, which
        // is still 0, its default.
        EXPECT_EQ(pair.m_assoc->GetTimeout(), 0);
    }
}

// A peer that sends its request a byte at a time, each well within the
// time-out of one read, still loses the connection when the whole request
// has not come within the ARTIM time-out.
TEST(DulMachine, ArtimTimeOutClosesADrippingRequest) {
    const Bytes request = AssociateRQ({{1, kVerification, {kImplicitLE}}});
    CPair pair = Make(false);
    pair.m_assoc->SetArtimTimeout(1);
    std::atomic<bool> stop{false};
    std::thread drip([&] {
        // The whole request would take far longer than the test's deadline.
        for (std::size_t i = 0; i < request.size() && !stop; ++i) {
            // Send fails once the association has closed its end, which stops the thread early;
            // MSG_NOSIGNAL in Send keeps that from raising SIGPIPE.
            if (!pair.m_peer.Send(Bytes{request[i]})) return;
            // 400 ms is under the 1 s time-out, so a timer restarted at each byte would never
            // fire. The request has 172 bytes, about 69 s at this pace.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    auto received = std::async(std::launch::async, [&] { return pair.m_assoc->ReceiveRequest(); });
    const bool ended = received.wait_for(NTest::kDeadline) == std::future_status::ready;
    // Taken before the join, since the sending thread may still be asleep for up to 400 ms, which
    // would count as waiting time.
    const auto waited = std::chrono::steady_clock::now() - start;
    stop = true;
    // The thread has to be gone before Close below, because both use the peer's descriptor without
    // a lock.
    drip.join();
    if (!ended) pair.m_peer.Close();
    EXPECT_TRUE(ended);
    EXPECT_LT(waited, NTest::TimeOutBound(std::chrono::seconds(1)));
    EXPECT_FALSE(received.get());
    EXPECT_EQ(pair.m_assoc->Machine().GetState(), NDcm::staIdle);
}

TEST(DulMachine, PeerReleaseIsAnsweredAtOnce) {
    CPair pair = Established();
    ASSERT_TRUE(pair.m_peer.Send(kReleaseRQ));
    BYTE data[1];
    // The owner only reads. The release request is met and answered inside this call, which then
    // fails because no data will follow.
    EXPECT_FALSE(pair.m_assoc->ReadPData(data, 1));
    EXPECT_EQ(pair.m_peer.ReadPdu(), kReleaseRP);
    EXPECT_TRUE(pair.m_peer.WaitClosed(NTest::kDeadlineMs));
    EXPECT_EQ(pair.m_assoc->Machine().GetState(), NDcm::staAwaitTransportClose);
    EXPECT_FALSE(pair.m_assoc->IsEstablished());
}

TEST(DulMachine, DataDuringOwnReleaseIsDropped) {
    CPair pair = Established();
    // The peer still sends data before it answers the release.
    ASSERT_TRUE(pair.m_peer.Send(PData(1, 0x03, EchoRQ(1))));
    // Data and answer both lie in the socket before Release starts, so one thread can play both
    // sides, and Release meets the data PDU first while it waits for the answer.
    ASSERT_TRUE(pair.m_peer.Send(kReleaseRP));
    EXPECT_TRUE(pair.m_assoc->Release());
    // The first PDU the peer gets is the release request, so the data PDU drew no abort or reply
    // ahead of it.
    EXPECT_EQ(pair.m_peer.ReadPdu(), kReleaseRQ);
    EXPECT_TRUE(pair.m_peer.WaitClosed(NTest::kDeadlineMs));
}

TEST(DulMachine, RequesterRejected) {
    CPair pair = Make(true);
    // A requester starts out waiting for its transport, where an acceptor starts idle.
    EXPECT_EQ(pair.m_assoc->Machine().GetState(), NDcm::staAwaitTransport);
    // The rejection is put into the socket before the request goes out, so Request finds its
    // answer waiting. The last three bytes are result 2 (transient), source 1 and reason 1.
    ASSERT_TRUE(pair.m_peer.Send(Bytes{3, 0, 0, 0, 0, 4, 0, 2, 1, 1}));
    EXPECT_FALSE(pair.m_assoc->Request(L"THEM", L"US", {CPresCtxt(CGUID(kVerification), CGUID())}));
    EXPECT_EQ(pair.m_assoc->Machine().GetState(), NDcm::staIdle);
    const CAssocResult result = pair.m_assoc->GetResult();
    EXPECT_FALSE(result.m_permanent);
    // The source is in the high byte and the reason in the low byte: 1 and 1 give 0x101.
    EXPECT_EQ(result.m_sourceAndReason, 0x101);
    std::wostringstream text;
    text << result;
    EXPECT_EQ(text.str(), L"rejection transient; no-reason-given");
    EXPECT_EQ(pair.m_peer.ReadPdu()[0], pduAssociateRQ);
}

TEST(DulMachine, ResultTexts) {
    struct Case {
        CAssocResult result;
        const wchar_t* text;
    };
    // The reason is read together with its source: 0x107 is source 1, reason 7. An unknown source
    // prints both numbers (0x305 gives 3 and 5), and a reserved reason of a known source prints
    // its number in decimal (0x0A gives 10).
    const Case cases[] = {
        {{false, 0}, L"accepted"},
        {{true, 0x107}, L"rejection permanent; called-AE-title-not-recognized"},
        {{false, 0x305}, L"rejection transient; unknown: source = 3 reason/diag = 5"},
        {{true, 0x202}, L"rejection permanent; protocol-version-not-supported"},
        {{false, 0x10A}, L"rejection transient; reserved (10)"},
    };
    for (const Case& c : cases) {
        std::wostringstream text;
        text << c.result;
        EXPECT_EQ(text.str(), c.text);
    }
}

TEST(DulMachine, AsyncOperationsWindow) {
    struct Case {
        WORD ownInvoked, ownPerformed;
        bool sent;
    };
    // The window is sent only when one of the two counts differs from 1, as 1 and 1 is what holds
    // when no window is sent.
    for (const Case& c : {Case{1, 1, false}, Case{1, 2, true}, Case{3, 1, true}}) {
        CPair pair = Make(true);
        pair.m_assoc->SetAsyncOpsWindow(c.ownInvoked, c.ownPerformed);
        // The waiting abort ends Request as soon as it looks for an answer; only the request it
        // wrote is examined here.
        ASSERT_TRUE(pair.m_peer.Send(kAbortUser));
        EXPECT_FALSE(pair.m_assoc->Request(L"THEM", L"US", {CPresCtxt(CGUID(kVerification), CGUID())}));
        const Bytes rq = pair.m_peer.ReadPdu();
        ASSERT_FALSE(rq.empty());
        CMemFile2 body(1024);
        body.Write(rq.data() + 6, UINT(rq.size() - 6));
        CPduAssociate read;
        ASSERT_TRUE(read.Decode(nullptr, nullptr, &body));
        EXPECT_EQ(read.UserInfo().m_hasWindow, c.sent);
    }
    struct Negotiation {
        WORD requested, own, agreed;
    };
    // Zero means no limit, so the other side's number stands: 0 and 5 give 5, 4 and 0 give 4. With
    // two real limits the smaller one wins: 3 and 5 give 3.
    for (const Negotiation& n : {Negotiation{0, 5, 5}, Negotiation{3, 5, 3}, Negotiation{4, 0, 4}}) {
        CPair pair = Make(false);
        pair.m_assoc->SetAsyncOpsWindow(n.own, 1);
        CPduAssociate proposal;
        proposal.AddPresCtxts({CPresCtxt(CGUID(kVerification), CGUID(kImplicitLE))});
        proposal.SetAppInfo(NDcm::GetAppInfoSelf());
        proposal.UserInfo().m_maxLength = 16384;
        proposal.UserInfo().m_hasWindow = true;
        proposal.UserInfo().m_invoked = n.requested;
        proposal.UserInfo().m_performed = 1;
        CMemFile2 file(4096);
        ASSERT_TRUE(proposal.Encode(L"LUMIVUE", L"RAWPEER", &file));
        ASSERT_TRUE(pair.m_peer.Send(Bytes(file.GetData(), file.GetData() + file.GetLength())));
        ASSERT_TRUE(pair.m_assoc->ReceiveRequest());
        // Contexts are accepted between ReceiveRequest and Accept: the first brings them in, the
        // second sends the answers.
        pair.m_assoc->AcceptPresCtxt(0, RG<CGUID>{CGUID(kImplicitLE)});
        ASSERT_TRUE(pair.m_assoc->Accept());
        EXPECT_EQ(pair.m_assoc->GetMaxOpsInvoked(), n.agreed);
        // The answer is decoded into the same proposal object, so the checks after this see the
        // acceptor's numbers and no longer those set above.
        ASSERT_TRUE(ReadAnswer(pair.m_peer, &proposal));
        EXPECT_EQ(proposal.UserInfo().m_invoked, n.agreed);
        EXPECT_EQ(proposal.GetAppInfo().m_implementationVersionName, L"Davrel_DCM06_1");
    }
}

// Context ids may be any odd numbers in any order: each answer goes back
// under its own id, and data on a context are found by its id.
TEST(DulMachine, AnyOddContextIds) {
    CPair pair = Established({{1, "1.2.840.10008.5.1.4.1.1.2", {kExplicitLE, kImplicitLE}},
                              {5, kVerification, {kImplicitLE}},
                              {7, "1.2.840.10008.5.1.4.1.1.4", {kImplicitLE}}});
    ASSERT_EQ(pair.m_assoc->GetPresCtxtCount(), 3);
    ASSERT_NE(pair.m_assoc->FindPresCtxtById(5), nullptr);
    EXPECT_EQ(pair.m_assoc->FindPresCtxtById(5)->Context().m_abstractSyntax, CGUID(kVerification));
    EXPECT_EQ(pair.m_assoc->FindPresCtxtById(7)->Context().m_abstractSyntax, CGUID(L"1.2.840.10008.5.1.4.1.1.4"));
    // 3 is a valid odd id but was not proposed, so the lookup gives null and not the context next
    // to it.
    EXPECT_EQ(pair.m_assoc->FindPresCtxtById(3), nullptr);

    // The peer on a thread of its own; the association stays with its owner.
    auto peerSide = std::async(std::launch::async, [&] {
        // An early return leaves empty vectors, which fail the checks further down.
        std::pair<Bytes, Bytes> received;
        if (!pair.m_peer.Send(PData(5, 0x03, EchoRQ(42)))) return received;
        received.first = pair.m_peer.ReadPdu();
        // The release goes out only after the echo response has been read, so the owner's second
        // ReceiveCommand is the call that meets it.
        if (pair.m_peer.Send(kReleaseRQ)) received.second = pair.m_peer.ReadPdu();
        return received;
    });
    NDcm::CCommandRQ echo;
    ASSERT_TRUE(pair.m_assoc->ReceiveCommand(&echo));
    // Receiving the command selected the context by the id in the PDV, 5, which is the second in
    // the list.
    EXPECT_EQ(pair.m_assoc->GetSelectedPresCtxt()->m_abstractSyntax, CGUID(kVerification));
    EXPECT_TRUE(echo.SendResponse(pair.m_assoc.get(), nullptr));
    NDcm::CCommandRQ none;
    EXPECT_FALSE(pair.m_assoc->ReceiveCommand(&none));
    const auto [response, release] = peerSide.get();
    // The command set starts at byte 12, after the PDU header (6), the PDV length (4), the context
    // id (byte 10) and the control byte (byte 11).
    ASSERT_GT(response.size(), 12u);
    EXPECT_EQ(response[0], pduDataTF);
    EXPECT_EQ(response[10], 5);
    EXPECT_EQ(response[11], 0x03);
    const Bytes command(response.begin() + 12, response.end());
    // A response carries the command field of its request with the top bit set: 0x0030 becomes
    // 0x8030. Element 0x0120 repeats the message id of the request, 42.
    EXPECT_EQ(CommandValue(command, 0x0100), US(0x8030));
    EXPECT_EQ(CommandValue(command, 0x0120), US(42));
    EXPECT_EQ(release, kReleaseRP);
}

TEST(DulMachine, AnswerCarriesThePeersIds) {
    CPair pair = Make(false);
    ASSERT_TRUE(pair.m_peer.Send(
        AssociateRQ({{1, "1.2.3", {kImplicitLE}}, {5, kVerification, {kImplicitLE}}, {7, "1.2.4", {kExplicitLE}}})));
    ASSERT_TRUE(pair.m_assoc->ReceiveRequest());
    // AcceptPresCtxt takes the position in the list, not the id: 0 is id 1, and 1 is id 5.
    pair.m_assoc->AcceptPresCtxt(0, RG<CGUID>{CGUID(kImplicitLE)});
    pair.m_assoc->AcceptPresCtxt(1, RG<CGUID>{CGUID(kImplicitLE)});
    // The third is left unanswered: it goes back as not supported.
    ASSERT_TRUE(pair.m_assoc->Accept());
    const Bytes ac = pair.m_peer.ReadPdu();
    std::vector<std::pair<int, int>> answers;
    // The items start after the 6-byte header and 68 fixed bytes. Each has a type, a reserved byte
    // and a two-byte length, which does not count those four bytes.
    for (std::size_t at = 74; at + 4 <= ac.size();) {
        const std::size_t length = std::size_t(ac[at + 2] << 8 | ac[at + 3]);
        // Type 0x21 is the answer to one context, with its id in the first content byte and its
        // result in the third; 0 is acceptance.
        if (ac[at] == 0x21) answers.emplace_back(ac[at + 4], ac[at + 6]);
        at += 4 + length;
    }
    EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{1, 0}, {5, 0}, {7, 3}}));
}

TEST(DulMachine, HostileLengthsAreAbortedWithoutReadingThem) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    {
        // A request that claims 4 GiB and sends a few bytes: it is refused
        // at its header, not waited for.
        CPair pair = Make(false);
        Bytes huge = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        huge.resize(106, 0);
        ASSERT_TRUE(pair.m_peer.Send(huge));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(pair.m_assoc->ReceiveRequest());
        // Well short of the 60 s ARTIM time-out that waiting for the rest would take.
        EXPECT_LT(std::chrono::steady_clock::now() - start, NTest::kDeadline);
        EXPECT_EQ(pair.m_peer.ReadPdu(), kAbortInvalidParameter);
        EXPECT_TRUE(pair.m_peer.WaitClosed(NTest::kDeadlineMs));
    }
    // 16385 is one over the default maximum of 16384. 0xFFFFFFFF would wrap to 5 if the six header
    // bytes were added to it in 32 bits, and so slip under a limit checked after the sum.
    for (DWORD length : {DWORD(16385), DWORD(0xFFFFFFFF)}) {
        // Data over the maximum this side agreed to.
        CPair pair = Established();
        Bytes data = {4, 0, BYTE(length >> 24), BYTE(length >> 16), BYTE(length >> 8), BYTE(length)};
        data.resize(200, 0);
        ASSERT_TRUE(pair.m_peer.Send(data));
        BYTE pdv[6];
        EXPECT_FALSE(pair.m_assoc->ReadPData(pdv, 6));
        EXPECT_EQ(pair.m_peer.ReadPdu(), kAbortInvalidParameter);
        EXPECT_TRUE(pair.m_peer.WaitClosed(NTest::kDeadlineMs));
    }
    // One refused request and two refused data PDUs: each is logged exactly once.
    EXPECT_EQ(log.Logged(10469).size(), 3u);
}

TEST(DulMachine, UnexpectedRequestLeavesTheNegotiationAlone) {
    CPair pair = Established({{1, kVerification, {kImplicitLE}}});
    ASSERT_TRUE(pair.m_peer.Send(AssociateRQ({{3, "1.2.3", {kImplicitLE}}})));
    BYTE pdv[6];
    EXPECT_FALSE(pair.m_assoc->ReadPData(pdv, 6));
    // Were the context of the second request added to the negotiated one, the count would be 2.
    EXPECT_EQ(pair.m_assoc->GetPresCtxtCount(), 1);
    EXPECT_EQ(pair.m_peer.ReadPdu(), kAbortUnexpected);
}

// Requests that cannot be answered as they stand end in an abort at once,
// with the reason the provider found, and no A-ASSOCIATE-AC.
TEST(DulMachine, RequestsThatCannotBeAnsweredAreAborted) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    std::vector<CRawContext> many;
    // The ids run through 1, 3 and so on to 255 for i = 127, then start again at 1 for i = 128.
    // The 200 contexts therefore hold repeated ids, while the first 128 are all different.
    for (int i = 0; i < 200; ++i) many.push_back({(2 * i + 1) & 0xFF, kVerification, {kImplicitLE}});
    Bytes unknownType = {0x0B, 0, 0, 0, 0, 4, 0, 0, 0, 0};
    // The cases expect an abort, not a rejection. A maximum PDU length of 1 is refused because not
    // even the six-byte header of a PDV would fit in it.
    const struct {
        const char* what;
        Bytes request;
        Bytes answer;
        int loggedId;
    } cases[] = {
        {"even id", AssociateRQ({{1, kVerification, {kImplicitLE}}, {4, kVerification, {kExplicitLE}}}),
         kAbortInvalidParameter, 10457},
        {"id twice", AssociateRQ({{3, kVerification, {kImplicitLE}}, {3, kVerification, {kExplicitLE}}}),
         kAbortInvalidParameter, 10478},
        {"200 contexts", AssociateRQ(many), kAbortInvalidParameter, 10478},
        {"maximum PDU length 1", AssociateRQ({{1, kVerification, {kImplicitLE}}}, 1, 1), kAbortInvalidParameter, 10297},
        {"unknown PDU type", unknownType, kAbortUnrecognized, 10469},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPair pair = Make(false);
        ASSERT_TRUE(pair.m_peer.Send(c.request));
        EXPECT_FALSE(pair.m_assoc->ReceiveRequest());
        EXPECT_EQ(pair.m_peer.ReadPdu(), c.answer);
        EXPECT_TRUE(pair.m_peer.WaitClosed(NTest::kDeadlineMs));
        EXPECT_FALSE(log.Logged(c.loggedId).empty());
    }
    // The largest proposal there can be: 128 odd ids, each answered.
    std::vector<CRawContext> all(many.begin(), many.begin() + 128);
    CPair pair = Established(all);
    // Established leaves m_assoc empty when the handshake fails, so this has to stop the test
    // before the pointer is used.
    ASSERT_TRUE(pair.m_assoc);
    EXPECT_EQ(pair.m_assoc->GetPresCtxtCount(), 128);
}

// Protocol errors of an established peer end the association at once with
// an abort, not with a release that waits for the peer.
TEST(DulMachine, ProtocolErrorsOfAnEstablishedPeerAbort) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    // The first command set starts with an element whose length reads 0x55555555 while two bytes
    // follow. The second case is a sound C-ECHO-RQ on id 9, where only id 1 was negotiated.
    const struct {
        const char* what;
        Bytes pdu;
        Bytes answer;
    } cases[] = {
        {"command set that does not decode", PData(1, 0x03, Bytes{0, 0, 0, 0, 0x55, 0x55, 0x55, 0x55, 1, 2}),
         kAbortUnrecognized},
        {"data on a context never proposed", PData(9, 0x03, EchoRQ(1)), kAbortUnexpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPair pair = Established();
        ASSERT_TRUE(pair.m_assoc);
        ASSERT_TRUE(pair.m_peer.Send(c.pdu));
        NDcm::CCommandRQ rq;
        EXPECT_FALSE(pair.m_assoc->ReceiveCommand(&rq));
        EXPECT_EQ(pair.m_peer.ReadPdu(), c.answer);
        // The peer sends nothing after its faulty PDU, so a close seen here did not depend on any
        // answer from it.
        EXPECT_TRUE(pair.m_peer.WaitClosed(NTest::kDeadlineMs));
        EXPECT_FALSE(pair.m_assoc->IsEstablished());
    }
}
