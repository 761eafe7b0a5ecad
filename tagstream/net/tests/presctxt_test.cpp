// Presentation contexts: the default proposal, equality, the acceptor's
// choice of a transfer syntax, the requestor's merge of the answer and the
// check of received items, with their log lines.
#include "tagstream/net/presctxtitem.h"

#include "basecraft/guidts.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <sstream>

using NDcm::CPresCtxt;

namespace {

const CGUID kCT(L"1.2.840.10008.5.1.4.1.1.2");
const CGUID kJpeg(L"1.2.840.10008.1.2.4.50");
const CGUID kExplicit = NDcm::uidTSExplicitLittleEndian;
const CGUID kImplicit = NDcm::uidTSImplicitLittleEndian;

// The id defaults to 1, an odd number in range, so that a test which is not about ids need not
// give one.
CItemPresCtxt Proposal(RG<CGUID> ts, int id = 1) {
    return CItemPresCtxt(CItemPresCtxt::typeRQ, id, CPresCtxt(kCT, ts));
}

// The abstract syntax stays empty, as an accepting peer's item carries none; the id ties the
// answer to its proposal. The cast lets a case give the result as the plain number sent on the
// wire.
CItemPresCtxt Answer(int id, int result, RG<CGUID> ts) {
    CPresCtxt ctx(CGUID(), ts);
    ctx.m_result = CPresCtxt::EResult(result);
    return CItemPresCtxt(CItemPresCtxt::typeAC, id, ctx);
}

} // namespace

TEST(PresCtxt, DefaultProposalAndEquality) {
    // An empty transfer syntax asks for the default list, explicit before implicit little endian.
    const CPresCtxt ctx(kCT, CGUID());
    EXPECT_EQ(ctx.m_transferSyntaxes, (RG<CGUID>{kExplicit, kImplicit}));
    EXPECT_EQ(ctx.m_result, CPresCtxt::resultNone);
    EXPECT_EQ(ctx.m_role, NDcm::roleDefault);
    // Role and result do not count.
    CPresCtxt other(kCT, RG<CGUID>{kExplicit, kImplicit}, NDcm::roleSCP);
    other.m_result = CPresCtxt::acceptance;
    EXPECT_TRUE(ctx == other);
    // The order of transfer syntaxes counts: the same two swapped make another context.
    EXPECT_FALSE(ctx == CPresCtxt(kCT, RG<CGUID>{kImplicit, kExplicit}));

    std::wostringstream text;
    text << CPresCtxt(CGUID(L"1.2.3"), RG<CGUID>{CGUID(L"4.5"), CGUID(L"6.7")});
    EXPECT_EQ(text.str(),
              L"presentation context with abstract syntax 1.2.3\n\t0 Transfer syntax 4.5\n\t1 Transfer syntax 6.7");
}

TEST(PresCtxt, AcceptorChoosesProposersOrderWithImplicitLast) {
    struct Case {
        RG<CGUID> proposed;
        RG<CGUID> acceptable;
        int result;
        CGUID chosen;
    };
    // In the first case implicit is passed over while another syntax may match, explicit is not
    // acceptable, and so JPEG wins. In the fifth the acceptor lists explicit first, yet JPEG is
    // chosen because the proposer put it first. An empty acceptable list gives result 3, a list
    // without a match gives 4.
    const Case cases[] = {
        {{kImplicit, kExplicit, kJpeg}, {kImplicit, kJpeg}, 0, kJpeg},
        {{kImplicit}, {kImplicit}, 0, kImplicit},
        {{kImplicit, kExplicit}, {kImplicit, kExplicit}, 0, kExplicit},
        {{kExplicit, kImplicit}, {kImplicit}, 0, kImplicit},
        {{kJpeg, kExplicit}, {kExplicit, kJpeg}, 0, kJpeg},
        {{kJpeg}, {}, 3, CGUID(L"AS.not.supported")},
        {{kJpeg, kExplicit}, {kImplicit}, 4, CGUID(L"TS.not.supported")},
    };
    for (const Case& c : cases) {
        // Negotiate turns the proposal itself into the answer, so each case needs a fresh item.
        CItemPresCtxt item = Proposal(c.proposed);
        EXPECT_EQ(item.Negotiate(c.acceptable), c.result == 0);
        EXPECT_TRUE(item.IsAnswer());
        EXPECT_EQ(item.GetResult(), c.result);
        // A refused context also ends with exactly one entry, a marker text in place of a transfer
        // syntax.
        EXPECT_EQ(item.Context().m_transferSyntaxes, RG<CGUID>{c.chosen}) << c.chosen.ToString().ToUtf8();
    }
}

TEST(PresCtxt, RequestorMergesTheAnswer) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir.Path() + "/log.txt");

    CItemPresCtxt accepted = Proposal({kExplicit, kImplicit});
    ASSERT_TRUE(accepted.MergeAnswer(Answer(1, 0, {kImplicit})));
    EXPECT_EQ(accepted.Context().m_transferSyntaxes, RG<CGUID>{kImplicit});
    EXPECT_EQ(accepted.GetResult(), 0);
    // A second answer to the same proposal.
    EXPECT_FALSE(accepted.MergeAnswer(Answer(1, 0, {kImplicit})));
    EXPECT_EQ(log.Logged(10462).size(), 1u);

    CItemPresCtxt rejected = Proposal({kExplicit});
    // The merge succeeds for a refusal too: its return value tells whether the answer fitted the
    // proposal, and GetResult whether the peer accepted.
    ASSERT_TRUE(rejected.MergeAnswer(Answer(1, 4, {CGUID(L"TS.not.supported")})));
    EXPECT_EQ(rejected.GetResult(), 4);

    CItemPresCtxt wrong = Proposal({kExplicit});
    // JPEG was never proposed, so the peer may not choose it.
    EXPECT_FALSE(wrong.MergeAnswer(Answer(1, 0, {kJpeg})));
    EXPECT_EQ(log.Logged(10464).size(), 1u);

    // Two transfer syntaxes: the check lets the item stand with a warning,
    // the merge refuses it.
    const CItemPresCtxt two = Answer(3, 0, {kExplicit, kImplicit});
    EXPECT_TRUE(two.Check());
    EXPECT_EQ(log.Logged(10460).size(), 1u);
    // This must stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(log.Logged(10461).size(), 1u);
    EXPECT_NE(log.Logged(10461)[0].find("Defaulting to first Transfer Syntax: 1.2.840.10008.1.2.1"), std::string::npos);
    // Id 3 matches the answer and both syntaxes were proposed, which leaves their number as the
    // only ground for refusal.
    CItemPresCtxt target = Proposal({kExplicit, kImplicit}, 3);
    EXPECT_FALSE(target.MergeAnswer(two));
    EXPECT_EQ(log.Logged(10463).size(), 1u);
}

TEST(PresCtxt, ReceivedItemCheck) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir.Path() + "/log.txt");
    struct Case {
        CItemPresCtxt item;
        bool valid;
    };
    // Ids must lie from 1 to 255; the even id 4 still passes the check.
    const Case cases[] = {
        {Proposal({kExplicit}, 0), false},
        {Proposal({kExplicit}, 256), false},
        {Proposal({kExplicit}, 4), true},
        {CItemPresCtxt(CItemPresCtxt::typeRQ, 5, CPresCtxt(CGUID(), RG<CGUID>{kExplicit})), false},
        {Proposal({}, 7), false},
        // A rejected answer needs no transfer syntax.
        {Answer(9, 3, {}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.item.Check(), c.valid) << c.item.GetId();
    // The counts run over the whole table, so a new case can change them; ids 0 and 256 make up
    // these two.
    EXPECT_EQ(log.Logged(10456).size(), 2u);
    for (int id : {10457, 10458, 10459}) EXPECT_EQ(log.Logged(id).size(), 1u) << id;
}
