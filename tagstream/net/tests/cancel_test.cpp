// Ending blocked calls from another thread: an abort while the owner of an
// association waits in a read, and a cancelled accept of a listener.
#include "tagstream/net/assoctcp.h"
#include "tagstream/net/listener.h"
#include "testsupport/deadline.h"

#include "tagstream/net/tests/netpeer.h"

#include <gtest/gtest.h>

#include <future>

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
    EXPECT_TRUE(peer.WaitClosed(NTest::kDeadlineMs));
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
