// The SCP association thread with our requester over TCP: the default
// services and their refusals, commands it does not know (answered, the
// association kept), cancels during a query, who may associate with it,
// and its end when the server stops.
#include "basecraft/gkey.h"
#include "tagstream/net/query.h"
#include "tagstream/set.h"
#include "tagstream/status.h"
#include "tagstream/tags.h"
#include "testsupport/deadline.h"

#include "tagstream/net/tests/storingscp.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace scp_test {

using namespace NNetTest;
using namespace NDcm;
using namespace std::chrono_literals;

const char kCT[] = "1.2.840.10008.5.1.4.1.1.2";
const char kStudyFind[] = "1.2.840.10008.5.1.4.1.2.2.1";
const char kStudyMove[] = "1.2.840.10008.5.1.4.1.2.2.2";

std::unique_ptr<IDcmAssocRQ> Associate(unsigned port, const std::vector<const char*>& sopClasses,
                                       const wchar_t* called = L"OSTREL_DICOM40", const wchar_t* calling = L"LUMIVUE") {
    std::unique_ptr<IDcmAssocRQ> assoc = IDcmListener::CreateAssocRQ(L"127.0.0.1", port, ref_ptr<IDcmFeedback>());
    if (!assoc) return nullptr;
    assoc->SetTimeout(20);
    RG<CPresCtxt> proposals;
    for (const char* uid : sopClasses) proposals.Add(CPresCtxt(CGUID(CString::FromUtf8(uid)), CGUID()));
    assoc->Request(called, calling, proposals);
    return assoc;
}

std::wstring Text(const CAssocResult& result) {
    std::wostringstream os;
    os << result;
    return os.str();
}

// A query of three matches, each a set with its number as Patient ID.
class CThreeMatches : public IQuery {
public:
    bool Start(CStatus*, CQueryCtx*) override { return true; }
    std::unique_ptr<CSet> Next(CStatus* status, CQueryCtx* ctx) override {
        if (ctx->m_counter == 3) {
            status->SetValue(0, CString());
            return nullptr;
        }
        // Time for a cancel to arrive while the query runs.
        std::this_thread::sleep_for(100ms);
        auto match = std::make_unique<CSet>();
        CString id;
        id.Format(L"%u", ++ctx->m_counter);
        match->InsertValue(tagPatientID, id);
        status->SetValue(0xFF00, CString());
        return match;
    }
};

class CQueryingScp : public CStoringScp {
public:
    using CStoringScp::CStoringScp;

protected:
    std::unique_ptr<IQuery> CreateQueryInstance() override { return std::make_unique<CThreeMatches>(); }
};

// The C-FIND responses to a query with a PatientID key: their statuses and
// the IDs of the matches. A cancel for the message id is sent right after
// the request when cancelId is not 0.
std::vector<std::pair<int, CString>> Find(IDcmAssoc& assoc, int cancelId = 0) {
    CCommandRQ rq(msgCFind, CGUID(kStudyFind), CGUID());
    CSet identifier;
    identifier.InsertValue(tagPatientID, CString());
    std::vector<std::pair<int, CString>> responses;
    if (!assoc.SendCommand(&rq, &identifier)) return responses;
    if (cancelId != 0) {
        CCommandRQ cancel(msgCCancel, CGUID(), CGUID());
        cancel.GetSet().InsertValue(tagMessageIDBeingRespondedTo,
                                    unsigned(cancelId == -1 ? rq.GetMessageIndex() : cancelId));
        assoc.SendCommand(&cancel, nullptr, true, CGUID(kStudyFind));
    }
    for (;;) {
        CCommandRSP rsp;
        if (!assoc.ReceiveCommand(&rsp)) break;
        CSet match;
        if (rsp.HasData() && !assoc.ReceiveDataSet(&match, nullptr)) break;
        responses.emplace_back(rsp.GetStatus().GetValue(), match.GetString(tagPatientID));
        if (rsp.GetStatus().GetValue() != 0xFF00 && rsp.GetStatus().GetValue() != 0xFF01) break;
    }
    return responses;
}

// Without handlers of its own the SCP answers C-ECHO and refuses the rest
// with the statuses of each case; every answer keeps the association.
TEST(Scp, DefaultServices) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CScpServer server;
    ASSERT_TRUE(server.IsListening());
    std::unique_ptr<IDcmAssocRQ> assoc = Associate(server.Port(), {kVerification, kCT, kStudyFind, kStudyMove});
    ASSERT_TRUE(assoc && assoc->IsEstablished());

    CSet identifier;
    identifier.InsertValue(tagPatientID, L"*");
    CSet image;
    image.InsertValue(tagSOPInstanceUID, L"1.2.3");
    CCommandRQ echo(msgCEcho, CGUID(kVerification), CGUID());
    CCommandRQ find(msgCFind, CGUID(kStudyFind), CGUID());
    CCommandRQ move(msgCMove, CGUID(kStudyMove), CGUID());
    CCommandRQ storeWithout(msgCStore, CGUID(kCT), CGUID(L"1.2.3"));
    CCommandRQ store(msgCStore, CGUID(kCT), CGUID(L"1.2.3"));
    CCommandRQ get(msgNGet, CGUID(kVerification), CGUID(L"1.2.3"));
    CCommandRQ conflict(msgCEcho, CGUID(kVerification), CGUID());
    CCommandRQ unknown(EMsg(0x0FFE), CGUID(kVerification), CGUID());
    struct Case {
        const char* name;
        CCommandRQ* rq;
        const CSet* data;
        const char* context; // the SOP class whose context carries it
        int status;
        const wchar_t* comment;
    } cases[] = {
        {"C-ECHO", &echo, nullptr, kVerification, 0, L""},
        {"C-FIND with the default query", &find, &identifier, kStudyFind, 0x0110, L"peer: SCP does not support queries"},
        {"C-MOVE without a destination", &move, &identifier, kStudyMove, 0x0120, L""},
        {"C-STORE without a data set", &storeWithout, nullptr, kCT, 0x0115, L""},
        {"C-STORE", &store, &image, kCT, 0x0110, L"peer: C-STORE is not supported by this SCP"},
        {"N-GET", &get, nullptr, kVerification, 0x0211, L""},
        {"SOP class of another context", &conflict, nullptr, kCT, 0x0110,
         L"peer: 1.2.840.10008.1.1: SOP class of message conflicts with selected Presentation Context"},
        {"unknown operation", &unknown, nullptr, kVerification, 0x0211, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(assoc->SendCommand(c.rq, c.data, true, CGUID(CString::FromUtf8(c.context))));
        CCommandRSP rsp;
        ASSERT_TRUE(assoc->ReceiveCommand(&rsp));
        EXPECT_EQ(rsp.GetMsg(), c.rq->GetMsg());
        EXPECT_EQ(rsp.GetMessageIndex(), c.rq->GetMessageIndex());
        EXPECT_EQ(rsp.GetStatus().GetValue(), c.status);
        EXPECT_EQ(rsp.GetStatus().GetComment(), CString(c.comment));
        EXPECT_FALSE(rsp.HasData());
    }
    // A cancel outside a query has no answer and ends nothing.
    CCommandRQ cancel(msgCCancel, CGUID(), CGUID());
    cancel.GetSet().InsertValue(tagMessageIDBeingRespondedTo, 1u);
    ASSERT_TRUE(assoc->SendCommand(&cancel, nullptr, true, CGUID(kVerification)));
    CCommandRQ last(msgCEcho, CGUID(kVerification), CGUID());
    EXPECT_TRUE(assoc->PerformRequest(nullptr, nullptr, &last, nullptr));
    EXPECT_TRUE(assoc->Release());
    EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
    EXPECT_EQ(log.Logged(10373), std::vector<std::string>{"unrecognized operation: 0x0110"});
    EXPECT_EQ(log.Logged(10449).size(), 1u);
}

// A cancel of the running query ends it with status 0xFE00; a cancel of
// another message is logged and the query goes on to its end.
TEST(Scp, CancelDuringAQuery) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CScpServer server(
        [](std::unique_ptr<IDcmAssocAC> assoc) { return new CQueryingScp(std::move(assoc), nullptr, 30); });
    ASSERT_TRUE(server.IsListening());
    std::unique_ptr<IDcmAssocRQ> assoc = Associate(server.Port(), {kStudyFind});
    ASSERT_TRUE(assoc && assoc->IsEstablished());

    using R = std::vector<std::pair<int, CString>>;
    EXPECT_EQ(Find(*assoc), (R{{0xFF00, L"1"}, {0xFF00, L"2"}, {0xFF00, L"3"}, {0, L""}}));
    EXPECT_EQ(Find(*assoc, 999), (R{{0xFF00, L"1"}, {0xFF00, L"2"}, {0xFF00, L"3"}, {0, L""}}));
    EXPECT_EQ(log.Logged(10377).size(), 1u);
    const R cancelled = Find(*assoc, -1);
    ASSERT_FALSE(cancelled.empty());
    EXPECT_LT(cancelled.size(), 4u);
    EXPECT_EQ(cancelled.back().first, 0xFE00);
    EXPECT_TRUE(assoc->Release());
}

// Who may associate: the called AE title must be ours unless that check is
// off; the calling AE titles and hosts are open until the settings name some.
class ScpAccess : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = std::getenv("LUMIVUE_ROOT");
        m_oldRoot = root ? root : "";
        ::setenv("LUMIVUE_ROOT", (m_dir / "root").c_str(), 1);
        CGKey::SetUseRegistry(true);
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    }
    void TearDown() override { ::setenv("LUMIVUE_ROOT", m_oldRoot.c_str(), 1); }

    // Writes the settings, or removes the ones given empty.
    static void Settings(const wchar_t* title, bool check, const RG<CString>& callers, const RG<CString>& hosts) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"DICOM", true));
        key.SetTagCString(L"AETitle", title);
        key.SetTagBool(L"CheckCalledAETitle", check);
        key.SetTagRGCString(L"AcceptedCallingAETitles", callers);
        key.SetTagRGCString(L"AcceptedHosts", hosts);
    }

    NTest::CTempDir m_dir;
    std::string m_oldRoot;
};

TEST_F(ScpAccess, CalledAndCallingTitlesAndHosts) {
    NTest::CLogCapture log(m_dir / "log.txt");
    CScpServer server;
    ASSERT_TRUE(server.IsListening());
    {
        SCOPED_TRACE("no settings: the default own AE title, anyone");
        EXPECT_TRUE(Associate(server.Port(), {kVerification})->IsEstablished());
        std::unique_ptr<IDcmAssocRQ> other = Associate(server.Port(), {kVerification}, L"SOMEONE");
        EXPECT_FALSE(other->IsEstablished());
        EXPECT_EQ(Text(other->GetResult()), L"rejection permanent; called-AE-title-not-recognized");
    }
    const struct {
        const char* name;
        const wchar_t* title;
        bool check;
        RG<CString> callers, hosts;
        const wchar_t* called;
        const wchar_t* calling;
        const wchar_t* result;
    } cases[] = {
        {"own title set", L"READER1", true, {}, {}, L"READER1", L"ANY", L"accepted"},
        {"called title of another",
         L"READER1",
         true,
         {},
         {},
         L"OSTREL_DICOM40",
         L"ANY",
         L"rejection permanent; called-AE-title-not-recognized"},
        {"called title not checked", L"READER1", false, {}, {}, L"WHATEVER", L"ANY", L"accepted"},
        {"a listed caller", L"READER1", true, {L"MODALITY", L"PACS  "}, {}, L"READER1", L"PACS", L"accepted"},
        {"an unlisted caller",
         L"READER1",
         true,
         {L"MODALITY", L"PACS"},
         {},
         L"READER1",
         L"ANY",
         L"rejection permanent; calling-AE-title-not-recognized"},
        {"a listed host", L"READER1", true, {}, {L"10.9.9.9", L"localhost"}, L"READER1", L"ANY", L"accepted"},
        {"an unlisted host",
         L"READER1",
         true,
         {},
         {L"10.9.9.9"},
         L"READER1",
         L"ANY",
         L"rejection permanent; no-reason-given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(c.title, c.check, c.callers, c.hosts);
        std::unique_ptr<IDcmAssocRQ> assoc = Associate(server.Port(), {kVerification}, c.called, c.calling);
        ASSERT_TRUE(assoc);
        EXPECT_EQ(Text(assoc->GetResult()), c.result);
        EXPECT_EQ(assoc->IsEstablished(), c.result == std::wstring(L"accepted"));
        if (assoc->IsEstablished()) {
            EXPECT_TRUE(assoc->Release());
        }
    }
    EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
    EXPECT_EQ(log.Logged(10370).size(), 4u);
}

// Stopping the server ends the thread of an association that waits for
// its next request.
TEST(Scp, StopsWhileWaitingForARequest) {
    std::unique_ptr<IDcmAssocRQ> assoc;
    auto server = std::make_unique<CScpServer>(nullptr, WORD(0));
    ASSERT_TRUE(server->IsListening());
    assoc = Associate(server->Port(), {kVerification});
    ASSERT_TRUE(assoc && assoc->IsEstablished());
    CCommandRQ echo(msgCEcho, CGUID(kVerification), CGUID());
    EXPECT_TRUE(assoc->PerformRequest(nullptr, nullptr, &echo, nullptr));
    const auto start = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, NTest::kDeadline);
    CCommandRQ again(msgCEcho, CGUID(kVerification), CGUID());
    EXPECT_FALSE(assoc->PerformRequest(nullptr, nullptr, &again, nullptr));
}

// A calling or called AE title may only hold printable ASCII without the
// backslash: any other is refused as not recognised, and the title reaches
// the log with its other bytes escaped, never as a line of its own.
TEST_F(ScpAccess, TitlesWithControlOrHighBytesAreRefused) {
    NTest::CLogCapture log(m_dir / "log.txt");
    CScpServer server;
    ASSERT_TRUE(server.IsListening());
    const struct {
        const char* called;
        const char* calling;
        Bytes answer;
    } cases[] = {
        {kOwnAE, "EVIL\nFORGED", {3, 0, 0, 0, 0, 4, 0, 1, 1, 3}},
        {kOwnAE, "EVIL\x1b[2J", {3, 0, 0, 0, 0, 4, 0, 1, 1, 3}},
        {kOwnAE, "CAF\xc3\xa9", {3, 0, 0, 0, 0, 4, 0, 1, 1, 3}},
        {kOwnAE, "BACK\\SLASH", {3, 0, 0, 0, 0, 4, 0, 1, 1, 3}},
        {"OSTREL\rDICOM40", "RAWPEER", {3, 0, 0, 0, 0, 4, 0, 1, 1, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calling);
        CRawPeer peer = CRawPeer::Connect(server.Port());
        ASSERT_TRUE(peer.IsOpen());
        ASSERT_TRUE(peer.Send(AssociateRQ({{1, kVerification, {kImplicitLE}}}, 1, 16384, c.called, c.calling)));
        EXPECT_EQ(peer.ReadPdu(), c.answer);
    }
    EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
    for (const std::string& line : NTest::ReadLines(m_dir / "log.txt"))
        EXPECT_EQ(line.rfind("FORGED", 0), std::string::npos) << line;
    const std::vector<std::string> received = log.Logged(10369);
    ASSERT_FALSE(received.empty());
    EXPECT_NE(received[0].find("EVIL\\x0AFORGED@"), std::string::npos) << received[0];
    // A sound title is still served.
    EXPECT_TRUE(Associate(server.Port(), {kVerification})->IsEstablished());
}

// Without the library's key anyone is accepted; that the key is missing is
// logged once, not for every association.
TEST_F(ScpAccess, MissingSettingsAreLoggedOnce) {
    NTest::CLogCapture log(m_dir / "log.txt");
    CScpServer server;
    ASSERT_TRUE(server.IsListening());
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<IDcmAssocRQ> assoc = Associate(server.Port(), {kVerification});
        ASSERT_TRUE(assoc->IsEstablished());
        EXPECT_TRUE(assoc->Release());
    }
    EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
    EXPECT_LE(log.Logged(10591).size(), 1u);
}

// The UIDs of a C-STORE come from the peer: one that is not a UID, or a data
// set that is another instance than the command names, is refused with a
// failure status and nothing of it is kept.
TEST(Scp, StoreOfAnotherOrMalformedInstanceKeepsNothing) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const std::string folder = dir / "store";
    ::mkdir(folder.c_str(), 0755);
    CStoreFolder store(folder);
    CScpServer server(&store, 30);
    ASSERT_TRUE(server.IsListening());
    std::unique_ptr<IDcmAssocRQ> assoc = Associate(server.Port(), {kCT});
    ASSERT_TRUE(assoc && assoc->IsEstablished());
    const wchar_t kCTWide[] = L"1.2.840.10008.5.1.4.1.1.2";
    const struct {
        const wchar_t* commandInstance;
        const wchar_t* dataInstance;
        const wchar_t* dataClass;
        int status;
    } cases[] = {
        {L"../escaped", L"../escaped", kCTWide, 0x0106},
        {L"/tmp/absolute", L"/tmp/absolute", kCTWide, 0x0106},
        {L"1.2..3", L"1.2..3", kCTWide, 0x0106},
        {L"1.2.3.4", L"1.2.3.5", kCTWide, 0xA900},
        {L"1.2.3.4", L"1.2.3.4", L"1.2.840.10008.5.1.4.1.1.4", 0xA900},
        {L"1.2.3.4", L"1.2.3.4", kCTWide, 0x0000},
    };
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.commandInstance).ToUtf8() + " / " + CString(c.dataInstance).ToUtf8());
        CSet data;
        data.InsertValue(tagSOPClassUID, c.dataClass);
        data.InsertValue(tagSOPInstanceUID, c.dataInstance);
        data.InsertValue(tagPatientID, L"ID-1");
        CCommandRQ rq(msgCStore, CGUID(kCT), CGUID(c.commandInstance));
        CCommandRSP rsp;
        assoc->PerformRequest(&rsp, nullptr, &rq, &data);
        EXPECT_EQ(rsp.GetStatus().GetValue(), c.status);
        if (c.status == 0) ++stored;
        EXPECT_EQ(int(NTest::ListDir(folder).size()), stored);
    }
    EXPECT_TRUE(assoc->Release());
    EXPECT_TRUE(server.WaitIdle(NTest::kDeadlineMs));
}

} // namespace scp_test
