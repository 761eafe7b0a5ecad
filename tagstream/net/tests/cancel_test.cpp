// Ending blocked calls from another thread: an abort while the owner of an
// association waits in a read, and a cancelled accept of a listener.
#include "tagstream/net/assoctcp.h"
#include "tagstream/net/listener.h"
#include "testsupport/deadline.h"

#include "tagstream/net/tests/netpeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sys/socket.h>
#include <thread>

using namespace NNetTest;
using namespace std::chrono_literals;

TEST(Cancel, AbortFromAnotherThreadEndsABlockedRead) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    CRawPeer peer(fds[1]);
    CAssocTCP assoc(false, fds[0]);
    assoc.SetFeedback(ref_ptr<IDcmFeedback>());
    ASSERT_TRUE(peer.Send(AssociateRQ({{1, kVerification, {kImplicitLE}}})));
    ASSERT_TRUE(assoc.ReceiveRequest());
    assoc.AcceptPresCtxt(0, RG<CGUID>{CGUID(kImplicitLE)});
    ASSERT_TRUE(assoc.Accept());

    // The peer sends nothing more: the owner blocks until the abort ends its read.
    std::thread other([&] {
        std::this_thread::sleep_for(300ms);
        assoc.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    BYTE pdv[6];
    EXPECT_FALSE(assoc.ReadPData(pdv, sizeof pdv));
    const auto blocked = std::chrono::steady_clock::now() - start;
    other.join();
    EXPECT_GE(blocked, 1200ms);
    EXPECT_LT(blocked, NTest::kDeadline);
    EXPECT_TRUE(assoc.Machine().IsLocallyAborted());
    EXPECT_FALSE(assoc.IsEstablished());
    // The abort reached the peer, after the A-ASSOCIATE-AC, before the connection closed.
    const Bytes ac = peer.ReadPdu(NTest::kDeadlineMs);
    ASSERT_FALSE(ac.empty());
    EXPECT_EQ(ac[0], 0x02);
    const Bytes abort = peer.ReadPdu(NTest::kDeadlineMs);
    ASSERT_EQ(abort.size(), 10u);
    EXPECT_EQ(abort[0], 0x07);
    EXPECT_TRUE(peer.WaitClosed(NTest::kDeadlineMs));
}

// A requester whose peer takes the A-ASSOCIATE-RQ and never answers: an
// abort from another thread ends the wait and reaches the peer.
TEST(Cancel, AbortFromAnotherThreadWhileAwaitingTheAnswerIsSent) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    CRawPeer peer(fds[1]);
    CAssocTCP assoc(true, fds[0]);
    assoc.SetFeedback(ref_ptr<IDcmFeedback>());
    std::vector<int> types;
    std::thread other([&] {
        const Bytes request = peer.ReadPdu(NTest::kDeadlineMs);
        if (!request.empty()) types.push_back(request[0]);
        // An abort meets the owner waiting for the answer.
        NTest::WaitUntil([&] { return assoc.IsBlocking(); });
        assoc.Abort();
        for (Bytes pdu; !(pdu = peer.ReadPdu(NTest::kDeadlineMs)).empty();) types.push_back(pdu[0]);
    });
    const RG<NDcm::CPresCtxt> proposals{NDcm::CPresCtxt(CGUID(kVerification), CGUID(kImplicitLE))};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(assoc.Request(L"SILENT", L"CALLER", proposals));
    EXPECT_LT(std::chrono::steady_clock::now() - start, NTest::kDeadline);
    other.join();
    EXPECT_EQ(types, (std::vector<int>{0x01, 0x07}));
    EXPECT_TRUE(assoc.Machine().IsLocallyAborted());
}

// An association whose first read is preceded by an abort of another
// thread: the abort comes after the owner decided to wait for the peer and
// before its read starts waiting, where no blocking call can be cancelled.
class CAbortBeforeFirstRead : public CAssocTCP {
public:
    using CAssocTCP::CAssocTCP;
    bool Read(void* buffer, int length) override {
        if (!m_aborted.exchange(true)) std::thread([this] { Abort(); }).join();
        return CAssocTCP::Read(buffer, length);
    }

private:
    std::atomic<bool> m_aborted{false};
};

TEST(Cancel, AbortJustBeforeTheOwnerWaitsForTheAnswerEndsTheWait) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    CRawPeer peer(fds[1]);
    CAbortBeforeFirstRead assoc(true, fds[0]);
    const RG<NDcm::CPresCtxt> proposals{NDcm::CPresCtxt(CGUID(kVerification), CGUID(kImplicitLE))};
    // The thread that sets the feedback owns the association.
    auto requested = std::async(std::launch::async, [&] {
        assoc.SetFeedback(ref_ptr<IDcmFeedback>());
        return assoc.Request(L"SILENT", L"CALLER", proposals);
    });
    const Bytes request = peer.ReadPdu(NTest::kDeadlineMs);
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(request[0], 0x01);
    // The peer never answers: only the abort can end the owner's wait.
    const bool ended = requested.wait_for(NTest::kDeadline) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the owner still waits for the answer after the abort";
    std::vector<int> types;
    if (ended)
        for (Bytes pdu; !(pdu = peer.ReadPdu(NTest::kDeadlineMs)).empty();) types.push_back(pdu[0]);
    // Frees an owner that still waits.
    peer.Close();
    EXPECT_FALSE(requested.get());
    EXPECT_EQ(types, (std::vector<int>{0x07}));
    EXPECT_TRUE(assoc.Machine().IsLocallyAborted());
}

TEST(Cancel, CancelAcceptEndsAWaitingAccept) {
    std::unique_ptr<IDcmListener> listener;
    for (int tries = 0; !listener && tries < 5; ++tries) listener = IDcmListener__CreateInstance(FreePort());
    ASSERT_TRUE(listener);
    auto accepted =
        std::async(std::launch::async, [&] { return listener->Accept(ref_ptr<IDcmFeedback>()) != nullptr; });
    std::this_thread::sleep_for(200ms);
    const auto start = std::chrono::steady_clock::now();
    listener->CancelAccept();
    ASSERT_EQ(accepted.wait_for(NTest::kDeadline), std::future_status::ready);
    EXPECT_FALSE(accepted.get());
    EXPECT_LT(std::chrono::steady_clock::now() - start, NTest::kDeadline);
    // Later calls fail at once instead of waiting.
    EXPECT_EQ(listener->Accept(ref_ptr<IDcmFeedback>()), nullptr);
}
