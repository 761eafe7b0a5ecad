// Association PDUs: header checks, writing and reading the A-ASSOCIATE
// items, the validity rules, and bodies cut short or built to mislead.
#include "tagstream/net/pduassociate.h"

#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/file.h"
#include "tagstream/dump.h"
#include "tagstream/net/tests/netpeer.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <random>

using namespace NNetTest;
using NDcm::CPresCtxt;

namespace {

// The body of a PDU (after its 6-byte header) in a memory file.
std::unique_ptr<CMemFile2> Body(const Bytes& pdu) {
    auto file = std::make_unique<CMemFile2>(1024);
    // The PDU must hold at least its 6 header bytes, or the unsigned subtraction wraps around.
    file->Write(pdu.data() + 6, UINT(pdu.size() - 6));
    return file;
}

Bytes Encoded(CMemFile2& file) { return Bytes(file.GetData(), file.GetData() + file.GetLength()); }

// A body of the fixed fields followed by the given items.
Bytes WithItems(const Bytes& items) {
    // The length field stays zero because Body() drops the header before decoding. Behind it come
    // protocol version 1 and two reserved bytes.
    Bytes pdu = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    // Two blank AE titles of 16 characters. With the 32 reserved bytes below and the 4 bytes
    // above, the fixed part of the body is 68 bytes, the minimum that HeaderChecks expects.
    pdu.insert(pdu.end(), 32, ' ');
    pdu.insert(pdu.end(), 32, 0);
    pdu.insert(pdu.end(), items.begin(), items.end());
    return pdu;
}

// The smallest user information that passes validation: item 0x50 around one maximum length
// sub-item 0x51, 12 bytes with both headers.
Bytes MaxLengthUserInfo() {
    Bytes user, max;
    PutU32(&max, 16384);
    PutItem(&user, 0x51, max);
    Bytes item;
    PutItem(&item, 0x50, user);
    return item;
}

// The default is the standard DICOM application context name; ValidityRules passes an overlong one
// instead.
Bytes AppContext(const std::string& uid = "1.2.840.10008.3.1.1.1") {
    Bytes item;
    PutItem(&item, 0x10, Text(uid));
    return item;
}

// One proposed context: the id and three reserved bytes, then abstract syntax 0x30 and transfer
// syntax 0x40 nested inside item 0x20. Answers use item 0x21 and are built by the tests
// themselves.
Bytes ContextItem(int id, const std::string& as, const std::string& ts) {
    Bytes content = {BYTE(id), 0, 0, 0};
    PutItem(&content, 0x30, Text(as));
    PutItem(&content, 0x40, Text(ts));
    Bytes item;
    PutItem(&item, 0x20, content);
    return item;
}

// Chains join from left to right, so the items stand in the PDU in the order in which a test
// writes them.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// False covers both a body that could not be read and one that was read but breaks a rule; the
// tests tell these apart by the id of the logged message. The AE titles are not asked for.
bool DecodeRQ(const Bytes& pdu, CPduAssociate* out) {
    out->SetType(pduAssociateRQ);
    return out->Decode(nullptr, nullptr, Body(pdu).get()) && out->IsValid();
}

} // namespace

TEST(Pdu, HeaderChecks) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    struct Case {
        BYTE type;
        DWORD length;
        // 0 means that P-DATA has no upper limit, as the case with length 0xFFFFFFFF shows.
        int ownMax;
        bool valid;
        // Part of the message expected for a refused header, null for an accepted one.
        const char* reason;
    };
    // The limits are tried on both sides: with a maximum of 16384, a P-DATA length of 16384 passes
    // and 16385 does not; an association body of 68 passes and 67 does not.
    const Case cases[] = {
        {4, 5, 16384, false, "P-DATA-TF: incorrect size: expected more than 6 found 5"},
        {4, 5, 0, false, "incorrect size: expected more than 6 found 5; peer may not support Max PDU Length = 0"},
        {4, 16384, 16384, true, nullptr},
        {4, 16385, 16384, false, "incorrect size: should be less than ML: 16384 found 16385"},
        {4, 0xFFFFFFFF, 0, true, nullptr},
        {5, 6, 16384, false, "A-RELEASE-RQ: incorrect size: expected 4 found 6"},
        {7, 4, 16384, true, nullptr},
        {0, 4, 16384, false, "unknown type: 0: invalid type: 0"},
        {8, 4, 16384, false, "invalid type: 8"},
        // Association bodies are bounded before anything of them is read.
        {1, 0xFFFFFFFF, 16384, false, "A-ASSOCIATE-RQ: incorrect size: should not exceed 1048576 found 4294967295"},
        {2, 67, 16384, false, "expected at least 68 found 67"},
        {1, 68, 16384, true, nullptr},
    };
    for (const Case& c : cases) {
        // The length is big-endian behind a reserved byte: 16385 is written as 00 00 40 01.
        const BYTE raw[6] = {c.type,        0, BYTE(c.length >> 24), BYTE(c.length >> 16), BYTE(c.length >> 8),
                             BYTE(c.length)};
        const NDcm::CPduHeader header = NDcm::CPduHeader::Parse(raw);
        EXPECT_EQ(header.m_length, c.length);
        EXPECT_EQ(header.Check(c.ownMax), c.valid) << int(c.type) << " " << c.length;
        if (c.reason) {
            // The log gathers the messages of all cases, so only the newest one belongs to this
            // header.
            EXPECT_NE(log.Logged(10469).back().find(c.reason), std::string::npos) << log.Logged(10469).back();
        }
    }
    EXPECT_EQ(NDcm::PduTypeName(9), L"unknown type: 9");
    EXPECT_EQ(NDcm::PduTypeToEvent(pduAbort), 15);
    EXPECT_EQ(NDcm::PduTypeToEvent(9), 18);
}

TEST(Pdu, RequestRoundTrip) {
    CPduAssociate rq;
    rq.SetType(pduAssociateRQ);
    rq.SetAppInfo(NDcm::GetAppInfoSelf());
    rq.UserInfo().m_maxLength = 32768;
    rq.UserInfo().m_hasWindow = true;
    rq.UserInfo().m_invoked = 3;
    // A zero here is a value of its own and has to survive the round trip, which m_hasWindow makes
    // possible to tell from an absent window.
    rq.UserInfo().m_performed = 0;
    const CGUID ct(L"1.2.840.10008.5.1.4.1.1.2");
    // The three contexts cover no role, SCP alone and both roles. The first names no transfer
    // syntax and is expected back with the default pair.
    rq.AddPresCtxts({CPresCtxt(CGUID(kVerification), CGUID()), CPresCtxt(ct, CGUID(kImplicitLE), NDcm::roleSCP),
                     CPresCtxt(CGUID(L"1.2.840.10008.5.1.4.1.1.7"), CGUID(kExplicitLE), NDcm::roleSCPSCU)});
    CMemFile2 file(4096);
    // Sixteen characters fill the field without padding.
    ASSERT_TRUE(rq.Encode(L"ABCDEFGHIJKLMNOP", L"CALLER", &file));
    const Bytes pdu = Encoded(file);
    EXPECT_EQ(pdu[0], 1);
    // The length counts what follows the 6-byte header, not the whole PDU.
    EXPECT_EQ(GetU32(&pdu[2]), pdu.size() - 6);
    // The called title starts at 10, after the header, the version and two reserved bytes; the
    // calling title follows at 26, filled up with spaces to 16 characters.
    EXPECT_EQ(std::string(pdu.begin() + 10, pdu.begin() + 26), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(std::string(pdu.begin() + 26, pdu.begin() + 42), "CALLER          ");

    CPduAssociate read;
    // The body does not carry the PDU type, so it has to be set before decoding.
    read.SetType(pduAssociateRQ);
    CString called, calling;
    ASSERT_TRUE(read.Decode(&called, &calling, Body(pdu).get()));
    EXPECT_TRUE(read.IsValid());
    EXPECT_EQ(called, L"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(calling, L"CALLER");
    ASSERT_EQ(read.GetPresCtxtCount(), 3);
    // Context ids are odd and follow the position: index 0, 1, 2 gives id 1, 3, 5. FindById(5)
    // below therefore finds index 2.
    EXPECT_EQ(read.GetPresCtxtItem(1)->GetId(), 3);
    EXPECT_EQ(read.GetPresCtxtItem(1)->Context().m_abstractSyntax, ct);
    EXPECT_EQ(read.GetPresCtxtItem(0)->Context().m_transferSyntaxes,
              (RG<CGUID>{NDcm::uidTSExplicitLittleEndian, NDcm::uidTSImplicitLittleEndian}));
    EXPECT_EQ(read.GetPresCtxtItem(0)->Context().m_role, NDcm::roleDefault);
    EXPECT_EQ(read.GetPresCtxtItem(1)->Context().m_role, NDcm::roleSCP);
    EXPECT_EQ(read.GetPresCtxtItem(2)->Context().m_role, NDcm::roleSCPSCU);
    EXPECT_EQ(read.UserInfo().m_maxLength, 32768);
    EXPECT_TRUE(read.UserInfo().m_hasWindow);
    EXPECT_EQ(read.UserInfo().m_invoked, 3);
    EXPECT_EQ(read.UserInfo().m_performed, 0);
    const NDcm::CAppInfo info = read.GetAppInfo();
    EXPECT_EQ(info.m_applicationContextName, L"1.2.840.10008.3.1.1.1");
    EXPECT_EQ(info.m_implementationUID.ToString(), L"1.2.999.31.4107.2.20060808.1");
    EXPECT_EQ(info.m_implementationVersionName, L"Davrel_DCM06_1");
    EXPECT_EQ(read.FindById(5), read.GetPresCtxtItem(2));
    EXPECT_EQ(read.FindByAbstractSyntax(ct), read.GetPresCtxtItem(1));
    EXPECT_EQ(read.FindByAbstractAndTransferSyntax(ct, CGUID(kImplicitLE)), read.GetPresCtxtItem(1));
    // The context exists but was proposed with implicit VR only, so both syntaxes must match for a
    // find.
    EXPECT_EQ(read.FindByAbstractAndTransferSyntax(ct, CGUID(kExplicitLE)), nullptr);
}

TEST(Pdu, WritingFailures) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CPduAssociate rq;
    rq.SetAppInfo(NDcm::GetAppInfoSelf());
    rq.UserInfo().m_maxLength = 16384;
    CMemFile2 file(4096);
    // Seventeen characters, one more than the field holds; the title is refused and not cut.
    EXPECT_FALSE(rq.Encode(L"ABCDEFGHIJKLMNOPQ", L"CALLER", &file));
    ASSERT_EQ(log.Logged(10476).size(), 1u);
    EXPECT_NE(
        log.Logged(10476)[0].find("Failed to send PDU to ABCDEFGHIJKLMNOPQ: AE title too long: ABCDEFGHIJKLMNOPQ"),
        std::string::npos);
    // An empty called title and an empty calling title are told apart by their message ids, 10473
    // and 10474.
    EXPECT_FALSE(rq.Encode(L"", L"CALLER", &file));
    EXPECT_EQ(log.Logged(10473).size(), 1u);
    EXPECT_FALSE(rq.Encode(L"CALLED", L"", &file));
    EXPECT_EQ(log.Logged(10474).size(), 1u);
}

TEST(Pdu, ValidityRules) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const Bytes ctx = ContextItem(1, kVerification, kImplicitLE);
    CPduAssociate pdu;

    // The complete request passes, so each failure below comes from the one thing that its case
    // changes.
    EXPECT_TRUE(DecodeRQ(WithItems(AppContext() + ctx + MaxLengthUserInfo()), &pdu));

    CPduAssociate noMax;
    Bytes emptyUser;
    PutItem(&emptyUser, 0x50, Bytes());
    // User information is present but lacks the maximum length, and that alone makes the request
    // invalid.
    EXPECT_FALSE(DecodeRQ(WithItems(AppContext() + ctx + emptyUser), &noMax));
    EXPECT_EQ(log.Logged(10467).size(), 1u);

    // A 65-character application context makes the PDU invalid, a
    // 65-character implementation class UID is only logged.
    const std::string long65(65, '1');
    CPduAssociate longContext;
    EXPECT_FALSE(DecodeRQ(WithItems(AppContext(long65) + ctx + MaxLengthUserInfo()), &longContext));
    EXPECT_EQ(log.Logged(10455).size(), 1u);
    Bytes user, max;
    PutU32(&max, 16384);
    PutItem(&user, 0x51, max);
    PutItem(&user, 0x52, Text(long65));
    Bytes userItem;
    PutItem(&userItem, 0x50, user);
    CPduAssociate longImpl;
    EXPECT_TRUE(DecodeRQ(WithItems(AppContext() + ctx + userItem), &longImpl));
    // The count runs on from the case before: both overlong UIDs log the same message, though only
    // the first invalidates its PDU. The limit for a UID is 64 characters.
    EXPECT_EQ(log.Logged(10455).size(), 2u);

    // User information before the context: read whole, one information line.
    CPduAssociate outOfOrder;
    EXPECT_TRUE(DecodeRQ(WithItems(AppContext() + MaxLengthUserInfo() + ctx), &outOfOrder));
    EXPECT_EQ(outOfOrder.GetPresCtxtCount(), 1);
    EXPECT_EQ(log.Logged(13645).size(), 1u);

    // Role selection SCU 0 / SCP 0 gives the default role.
    Bytes roleUser = MaxLengthUserInfo();
    Bytes role;
    // A role item holds a 2-byte UID length, the UID, then one byte each for SCU and SCP.
    PutU16(&role, unsigned(std::strlen(kVerification)));
    role = role + Text(kVerification) + Bytes{0, 0};
    Bytes roles;
    PutItem(&roles, 0x54, role);
    Bytes withRole = WithItems(AppContext() + ctx);
    Bytes user2, max2;
    PutU32(&max2, 16384);
    PutItem(&user2, 0x51, max2);
    // The role item goes into the same user information as the maximum length, without which the
    // request would be invalid for another reason.
    user2 = user2 + roles;
    PutItem(&withRole, 0x50, user2);
    CPduAssociate rolePdu;
    ASSERT_TRUE(DecodeRQ(withRole, &rolePdu));
    EXPECT_EQ(rolePdu.GetPresCtxtItem(0)->Context().m_role, NDcm::roleDefault);

    // An answer in a request.
    Bytes acItem;
    // Item 0x21 is the answer form of a context and belongs in an A-ASSOCIATE-AC only.
    PutItem(&acItem, 0x21, Bytes{1, 0, 0, 0});
    CPduAssociate mixed;
    EXPECT_FALSE(DecodeRQ(WithItems(AppContext() + acItem + MaxLengthUserInfo()), &mixed));
    EXPECT_EQ(log.Logged(10470).size(), 1u);
}

TEST(Pdu, AnswerMergedIntoProposal) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CPduAssociate own;
    // These get the ids 1 and 3, each with the default pair of transfer syntaxes.
    own.AddPresCtxts({CPresCtxt(CGUID(kVerification), CGUID()), CPresCtxt(CGUID(L"1.2.3"), CGUID())});
    // The answer mentions only context 1.
    Bytes answer = {1, 0, 0, 0};
    // The third byte before this sub-item is the result, 0 for acceptance. An answer names no
    // abstract syntax, so that has to come from the proposal with the same id.
    PutItem(&answer, 0x40, Text(kImplicitLE));
    Bytes item;
    PutItem(&item, 0x21, answer);
    Bytes ac = WithItems(AppContext() + item + MaxLengthUserInfo());
    ac[0] = 2;
    // The object that made the proposal is switched to the answer type, so that Decode merges into
    // its contexts. The type byte set above is cut off by Body() and has no effect on decoding.
    own.SetType(pduAssociateAC);
    ASSERT_TRUE(own.Decode(nullptr, nullptr, Body(ac).get()));
    EXPECT_TRUE(own.IsValid());
    EXPECT_EQ(own.GetPresCtxtItem(0)->GetResult(), 0);
    // The two proposed syntaxes are narrowed to the one accepted.
    EXPECT_EQ(own.GetPresCtxtItem(0)->Context().m_transferSyntaxes, RG<CGUID>{CGUID(kImplicitLE)});
    // Context 3 is not in the answer and counts as refused, yet the PDU as a whole stays valid.
    EXPECT_EQ(own.GetPresCtxtItem(1)->GetResult(), CPresCtxt::noReason);

    // An answer for a context that was never proposed.
    CPduAssociate other;
    other.AddPresCtxts({CPresCtxt(CGUID(kVerification), CGUID())});
    Bytes stray = {9, 0, 0, 0};
    PutItem(&stray, 0x40, Text(kImplicitLE));
    Bytes strayItem;
    PutItem(&strayItem, 0x21, stray);
    other.SetType(pduAssociateAC);
    // Only id 1 was proposed here, and the answer is for id 9. The verdict is taken from
    // IsValid(), so the result of Decode is not looked at.
    other.Decode(nullptr, nullptr, Body(WithItems(AppContext() + strayItem + MaxLengthUserInfo())).get());
    EXPECT_FALSE(other.IsValid());
    EXPECT_EQ(log.Logged(10472).size(), 1u);
}

TEST(Pdu, MisleadingLengthsStayInsideTheBody) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const Bytes good = AssociateRQ({{1, kVerification, {kImplicitLE}}, {3, "1.2.3", {kExplicitLE, kImplicitLE}}});
    // An item longer than what is left, a sub-item longer than its item,
    // and a role item whose UID length runs past it.
    Bytes longItem = WithItems(AppContext());
    // The item claims 0xFFFF bytes where only 4 follow.
    longItem.insert(longItem.end(), {0x20, 0, 0xFF, 0xFF, 1, 0, 0, 0});
    CPduAssociate a;
    EXPECT_FALSE(DecodeRQ(longItem, &a));
    Bytes longSub = WithItems(AppContext());
    // The item length of 8 is true, but its sub-item claims 0x1000 bytes after the context id and
    // the sub-item's own header have used up all 8.
    longSub.insert(longSub.end(), {0x20, 0, 0, 8, 1, 0, 0, 0, 0x30, 0, 0x10, 0});
    CPduAssociate b;
    EXPECT_FALSE(DecodeRQ(longSub, &b));
    Bytes badRole = WithItems(AppContext());
    // The user information is 12 bytes: a valid maximum length of 16384 takes 8, the header of the
    // role item 4. With a role length of 0 there is no room even for the 2-byte UID length.
    badRole.insert(badRole.end(), {0x50, 0, 0, 12, 0x51, 0, 0, 4, 0, 0, 0x40, 0, 0x54, 0, 0, 0});
    CPduAssociate c;
    EXPECT_FALSE(DecodeRQ(badRole, &c));
    EXPECT_EQ(log.Logged(10477).size(), 3u);

    // Random damage to a good request never reads outside it.
    std::mt19937 random(14);
    // The generator has a constant seed, so a round that fails can be repeated.
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = good;
        const int changes = 1 + int(random() % 4);
        // One to four bytes are overwritten, always behind the header; the same byte may be hit
        // twice.
        for (int i = 0; i < changes; ++i) damaged[6 + random() % (damaged.size() - 6)] = BYTE(random());
        // Cuts the PDU to between 6 bytes, which is an empty body, and its full size; it never
        // grows.
        damaged.resize(6 + random() % (damaged.size() - 5));
        CPduAssociate pdu;
        // The result is ignored since some damage leaves a valid request; a round passes when
        // decoding returns normally.
        DecodeRQ(damaged, &pdu);
    }
}

TEST(Pdu, ReadableDump) {
    NTest::CTempDir dir;
    CPduAssociate pdu;
    pdu.SetAppInfo(NDcm::GetAppInfoSelf());
    pdu.UserInfo().m_maxLength = 16384;
    pdu.AddPresCtxts({CPresCtxt(CGUID(kVerification), CGUID(kImplicitLE), NDcm::roleSCU)});
    // Negotiating against an empty list accepts nothing, which gives the refused result and the
    // "AS.not.supported" entry expected in the dump.
    pdu.GetPresCtxtItem(0)->Negotiate(RG<CGUID>());
    {
        auto* file = new CFile;
        ASSERT_TRUE(file->Open(CString::FromUtf8(dir / "dump.txt"), CFile::modeCreate | CFile::modeWrite));
        // The dump is destroyed at the end of this block, before the file is read back, so nothing
        // it may still hold is missing from the text.
        NDcm::CDump dump(file);
        pdu.Dump(&dump);
    }
    const std::string text = NTest::ReadFile(dir / "dump.txt");
    // Each piece is searched for on its own, so indentation and line ends are checked but not the
    // order of the sections.
    for (const char* line :
         {"Application Context: 1.2.840.10008.3.1.1.1", "Presentation Context:\n    context id: 1\n",
          "    result: abstract syntax not supported\n", "    abstract syntax: 1.2.840.10008.1.1",
          "    transfer syntax: \n        AS.not.supported\n", "    role: SCU\n", "User Information:\n",
          "    Maximum Length: ", "    Implementation UID: 1.2.999.31.4107.2.20060808.1",
          "    Implementation Version Name: Davrel_DCM06_1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}
