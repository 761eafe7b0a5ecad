// The database client in DICOM mode against a scripted C-FIND SCP: what it
// proposes and sends, how it ends a query at its limit, and how it takes a
// peer's failure or cancel; and against DCMTK's storescp, which offers no
// C-FIND at all.
#include "svcbridge/database/dicomfind.h"

#include "basecraft/gkey.h"
#include "platform/lasterror.h"
#include "svcbridge/database/qrclient.h"
#include "svcbridge/database/tests/findscpdouble.h"
#include "svcbridge/tests/registryroot.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dicomquery_test {

using NDcm::CSet;
using NDcm::CTag;
using NQrTest::CFindScpDouble;
using NQrTest::SFindScript;
using NSvcBridge::uidPatientRootFind;
using NSvcBridge::uidStudyRootFind;

constexpr CTag kLevel{0x0008, 0x0052};
constexpr CTag kRetrieveAE{0x0008, 0x0054};
constexpr CTag kAvailability{0x0008, 0x0056};
constexpr CTag kModality{0x0008, 0x0060};

// The retrieve AE title has three cases: nullptr leaves the element out of the match, an empty
// string inserts it without a value, and other text sets it. The lambda copies the pointers, not
// the characters, so the strings must outlive the script; the callers here pass literals.
std::function<void(CSet*)> Study(const wchar_t* uid, const wchar_t* retrieveAE = nullptr) {
    return [=](CSet* set) {
        set->InsertValue(kLevel, L"STUDY");
        set->InsertValue(NDcm::tagStudyInstanceUID, uid);
        if (retrieveAE) set->InsertValue(kRetrieveAE, retrieveAE);
    };
}

// Builds matches whose UIDs end in 1, 2 and so on up to count, so that a test can tell from the
// UIDs which matches were kept and in what order: Studies(2) ends in .7.1 and .7.2. A count of 0
// gives an empty list.
std::vector<std::function<void(CSet*)>> Studies(int count) {
    std::vector<std::function<void(CSet*)>> matches;
    for (int i = 1; i <= count; ++i) {
        const std::wstring uid = L"1.2.826.0.1.3680043.9999.7." + std::to_wstring(i);
        // The string is captured by value because uid ends with each turn of the loop, while the
        // lambda is called later.
        matches.push_back([uid](CSet* set) {
            set->InsertValue(kLevel, L"STUDY");
            set->InsertValue(NDcm::tagStudyInstanceUID, CString(uid.c_str()));
        });
    }
    return matches;
}

// The smallest query that the client takes at study level; tests add their own keys to it. Where
// it is written as *StudyQuery() in a call, the temporary lives until that call has returned.
std::unique_ptr<CSet> StudyQuery() {
    auto query = std::make_unique<CSet>();
    query->InsertValue(kLevel, L"STUDY");
    return query;
}

std::vector<std::string> Uids(const RGQ<CSet>& results) {
    std::vector<std::string> uids;
    for (int i = 0; i < results.GetSize(); ++i)
        uids.push_back(results[i]->GetString(NDcm::tagStudyInstanceUID).ToUtf8());
    return uids;
}

// The connection test takes index 0 of what the double has seen, so in the tests that use Connect
// the first query is Seen(1), and the association count is one more than the number of queries
// sent.
class DicomQueryTest : public CServiceRegistryTest {
protected:
    // A client in DICOM mode at the SCP; the connection test is its first
    // association.
    ref_ptr<CSDB_QR_Client> Connect(CFindScpDouble& scp) {
        // These are EXPECT checks because the ASSERT macros return without a value and so cannot
        // stand in a function that returns the client.
        EXPECT_TRUE(scp.IsListening());
        ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(L"work", nullptr));
        EXPECT_TRUE(client->OpenDICOMConnection(L"SCRIPTED", L"127.0.0.1", scp.GetPort(), L"LUMIVUE"));
        // Waiting here settles the first association before a test goes on, so that a later wait
        // for two associations is a wait for the query's own.
        EXPECT_TRUE(scp.WaitForAssociations(1));
        return client;
    }
};

TEST_F(DicomQueryTest, EachLevelProposesItsInformationModelAndSendsItsReturnKeys) {
    SFindScript script;
    script.m_accepted = {uidStudyRootFind, uidPatientRootFind};
    CFindScpDouble scp(script);
    ref_ptr<CSDB_QR_Client> client = Connect(scp);
    // The connection test proposes both models in one association, Study Root first; the vectors
    // are compared element by element, so the order counts too.
    EXPECT_EQ(scp.Seen(0).m_proposed, (std::vector<CGUID>{uidStudyRootFind, uidPatientRootFind}));
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusOpen);

    struct SCase {
        const wchar_t* level;
        CGUID model;
        std::vector<CTag> keys;
    };
    // Each row names the one model that the level must propose and the keys that must reach the
    // peer. The loop's query holds few of them itself: at STUDY level only the Study Instance UID
    // comes from the caller, so the other six must have been added on the way.
    const std::vector<SCase> cases = {
        {L"PATIENT", uidPatientRootFind, {NDcm::tagPatientName, NDcm::tagPatientID}},
        {L"STUDY",
         uidStudyRootFind,
         {{0x0008, 0x0050},
          {0x0008, 0x0061},
          {0x0008, 0x1030},
          NDcm::tagPatientID,
          NDcm::tagStudyInstanceUID,
          {0x0020, 0x0010},
          {0x0032, 0x000A}}},
        {L"SERIES",
         uidStudyRootFind,
         {kModality, {0x0008, 0x103E}, NDcm::tagStudyInstanceUID, NDcm::tagSeriesInstanceUID, {0x0020, 0x0011}}},
        {L"IMAGE",
         uidStudyRootFind,
         {NDcm::tagSOPInstanceUID, NDcm::tagStudyInstanceUID, NDcm::tagSeriesInstanceUID, {0x0020, 0x0013}}},
    };
    // Index of the next query's association. The first turn waits for 1 + 1 = 2 associations,
    // reads Seen(1) and leaves 2 for the next turn.
    int association = 1;
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.level).ToUtf8());
        CSet query;
        query.InsertValue(kLevel, c.level);
        // Both UIDs go into the query at each level, because an IMAGE query is refused without
        // either of them and a SERIES query without the study's. One query body can then serve all
        // four rows.
        query.InsertValue(NDcm::tagStudyInstanceUID, L"1.2.3");
        query.InsertValue(NDcm::tagSeriesInstanceUID, L"1.2.3.4");
        query.InsertValue(NDcm::tagPatientName, L"DOE^J*");
        query.InsertValue(kAvailability, L"ONLINE");
        RGQ<CSet> results;
        EXPECT_TRUE(client->Query(query, &results, 0));
        ASSERT_TRUE(scp.WaitForAssociations(association + 1));
        const NQrTest::SFindSeen& seen = scp.Seen(association++);
        // Unlike the connection test, a query proposes only the model that it needs, even though
        // this peer would accept both.
        EXPECT_EQ(seen.m_proposed, std::vector<CGUID>{c.model});
        ASSERT_TRUE(seen.m_identifier);
        for (CTag key : c.keys)
            EXPECT_NE(seen.m_identifier->FindTag(key), seen.m_identifier->end()) << key.ToString().ToUtf8();
        // The caller's own keys keep their values; availability is the SCP's to tell.
        EXPECT_EQ(seen.m_identifier->GetString(NDcm::tagPatientName), CString(L"DOE^J*"));
        EXPECT_EQ(seen.m_identifier->GetString(NDcm::tagStudyInstanceUID), CString(L"1.2.3"));
        EXPECT_EQ(seen.m_identifier->FindTag(kAvailability), seen.m_identifier->end());
    }
}

TEST_F(DicomQueryTest, AStudyQueryWithTheSeriesModalityIsSentAsItStandsAndLogged) {
    SFindScript script;
    script.m_accepted = {uidStudyRootFind};
    CFindScpDouble scp(script);
    ref_ptr<CSDB_QR_Client> client = Connect(scp);
    std::unique_ptr<CSet> query = StudyQuery();
    // Modality is an attribute of the series, not of the study. The client does not drop the key
    // or refuse the query for that: the value arrives unchanged, and one log entry, 11149, records
    // it.
    query->InsertValue(kModality, L"CT");
    RGQ<CSet> results;
    EXPECT_TRUE(client->Query(*query, &results, 0));
    ASSERT_TRUE(scp.WaitForAssociations(2));
    EXPECT_EQ(scp.Seen(1).m_identifier->GetString(kModality), CString(L"CT"));
    EXPECT_EQ(m_log.Logged(11149).size(), 1u);
}

TEST_F(DicomQueryTest, QueriesThatCannotBeAnsweredAreRefusedUnsent) {
    SFindScript script;
    script.m_accepted = {uidStudyRootFind, uidPatientRootFind};
    CFindScpDouble scp(script);
    ref_ptr<CSDB_QR_Client> client = Connect(scp);
    struct SCase {
        const wchar_t* level;
        bool studyUid;
        bool seriesUid;
        int maxResults;
        int loggedId;
    };
    // A missing level and the lower-case "study" both give 11150, so the level is matched by case.
    // SERIES needs the study UID (11153); IMAGE needs the study UID (11153) and the series UID
    // (11154). A negative limit is refused with 11151 even when the keys are complete.
    const SCase cases[] = {
        {L"", true, true, 0, 11150},       {L"study", true, true, 0, 11150},  {L"SERIES", false, true, 0, 11153},
        {L"IMAGE", false, true, 0, 11153}, {L"IMAGE", true, false, 0, 11154}, {L"STUDY", true, true, -1, 11151},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.level).ToUtf8() + " " + std::to_string(c.maxResults));
        CSet query;
        if (*c.level) query.InsertValue(kLevel, c.level);
        if (c.studyUid) query.InsertValue(NDcm::tagStudyInstanceUID, L"1.2.3");
        if (c.seriesUid) query.InsertValue(NDcm::tagSeriesInstanceUID, L"1.2.3.4");
        // The ids 11150 and 11153 each occur in two rows and the log is kept across the loop, so
        // each row is checked for one entry more than before, not for a total.
        const std::size_t logged = m_log.Logged(c.loggedId).size();
        RGQ<CSet> results;
        EXPECT_FALSE(client->Query(query, &results, c.maxResults));
        EXPECT_EQ(results.GetSize(), 0);
        EXPECT_EQ(m_log.Logged(c.loggedId).size(), logged + 1);
    }
    // A well-formed query after them is the second association of all.
    RGQ<CSet> results;
    EXPECT_TRUE(client->Query(*StudyQuery(), &results, 0));
    // One association for the connection test and one for the query just sent. Had any of the six
    // refused queries reached the peer, the count would be higher.
    EXPECT_EQ(scp.GetAssociationCount(), 2);
}

// The keys go in the query's character sets, or with an empty (0008,0005)
// key that asks the node for those of its answers; a key that the query's
// sets cannot write is refused before anything reaches the node.
TEST_F(DicomQueryTest, TheQuerysCharacterSetsGoWithItsKeys) {
    SFindScript script;
    script.m_accepted = {uidStudyRootFind, uidPatientRootFind};
    CFindScpDouble scp(script);
    ref_ptr<CSDB_QR_Client> client = Connect(scp);
    struct SCase {
        const wchar_t* charset;
        const wchar_t* name;
    };
    // The empty key is for the node alone: a reader takes it for no character set.
    CSet identifier;
    // Calls the preparation step directly, with a query that names no character set, because the
    // added key has to be present and empty: FindValue must return a value, and that value must
    // hold nothing.
    ASSERT_TRUE(NSvcBridge::PrepareFindIdentifier(&identifier, *StudyQuery(), L"STUDY"));
    ASSERT_NE(identifier.FindValue(NDcm::tagSpecificCharacterSet), nullptr);
    EXPECT_TRUE(identifier.FindValue(NDcm::tagSpecificCharacterSet)->IsEmpty());
    // Each name can be written in the set beside it: U+00FC is in Latin-1 (ISO_IR 100), and the
    // two kanji are in UTF-8 (ISO_IR 192). Both the set and the name must come back from the
    // double as they were given.
    const SCase sent[] = {{L"ISO_IR 100", L"M\u00FCller*"}, {L"ISO_IR 192", L"\u5C71\u7530*"}};
    int association = 1;
    for (const SCase& c : sent) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        std::unique_ptr<CSet> query = StudyQuery();
        query->InsertValue(NDcm::tagSpecificCharacterSet, c.charset);
        query->InsertValue(NDcm::tagPatientName, c.name);
        RGQ<CSet> results;
        EXPECT_TRUE(client->Query(*query, &results, 0));
        ASSERT_TRUE(scp.WaitForAssociations(association + 1));
        const CSet& received = *scp.Seen(association++).m_identifier;
        EXPECT_EQ(received.GetString(NDcm::tagSpecificCharacterSet), CString(c.charset));
        EXPECT_EQ(received.GetString(NDcm::tagPatientName), CString(c.name));
    }
    // The same kanji now stand under ISO_IR 100, which has no code for them. The query must fail
    // as a whole; it may not go out with replacement characters, which would search for another
    // name.
    std::unique_ptr<CSet> query = StudyQuery();
    query->InsertValue(NDcm::tagSpecificCharacterSet, L"ISO_IR 100");
    query->InsertValue(NDcm::tagPatientName, L"\u5C71\u7530*");
    RGQ<CSet> results;
    EXPECT_FALSE(client->Query(*query, &results, 0));
    EXPECT_EQ(m_log.Logged(11163),
              std::vector<std::string>{"SCRIPTED: the query key (0010, 0010) holds characters that its Specific "
                                       "Character Set 'ISO_IR 100' cannot write; the query is not sent"});
    // The index has moved from 1 to 3 over the two sent queries, which equals the connection test
    // plus those two. The refused query must not add a fourth association.
    EXPECT_EQ(scp.GetAssociationCount(), association);
}

TEST_F(DicomQueryTest, ResultsNameTheNodeAsRetrieveAETitleUnlessThePeerNamesOne) {
    SFindScript script;
    script.m_accepted = {uidStudyRootFind};
    // The three cases of the retrieve AE title in order: present but empty, named by the peer, and
    // absent. The first and the last must both end up with the node's own title, and the peer's
    // "ARCHIVE" must not be overwritten.
    script.m_matches = {Study(L"1.2.1", L""), Study(L"1.2.2", L"ARCHIVE"), Study(L"1.2.3")};
    CFindScpDouble scp(script);
    ref_ptr<CSDB_QR_Client> client = Connect(scp);
    RGQ<CSet> results;
    ASSERT_TRUE(client->Query(*StudyQuery(), &results, 0));
    ASSERT_EQ(results.GetSize(), 3);
    EXPECT_EQ(results[0]->GetString(kRetrieveAE), CString(L"SCRIPTED"));
    EXPECT_EQ(results[1]->GetString(kRetrieveAE), CString(L"ARCHIVE"));
    EXPECT_EQ(results[2]->GetString(kRetrieveAE), CString(L"SCRIPTED"));
    EXPECT_EQ(m_log.Logged(11160).size(), 1u);
}

// How a query ends: the peer's final status, a cancel that we asked for or
// not, and matches that come after our cancel.
TEST_F(DicomQueryTest, TheFinalStatusDecidesTheResultAndBecomesTheError) {
    // The fields from matches to finalStatus script the peer, maxResults is the caller's limit
    // with 0 for none, and the last three are what must come of it. In waitForCancelAfter, 0
    // stands in the rows where no cancel is expected.
    struct SCase {
        const char* name;
        int matches;
        int waitForCancelAfter;
        bool ignoreCancel;
        int finalStatus;
        int maxResults;
        bool ok;
        int kept;
        bool cancelSent;
    };
    // The status 0xFE00 counts as success only if the client asked for the cancel: with limit 2
    // the query succeeds with two results, without a limit it fails but still keeps both. A
    // failure status such as 0xA700 fails the query even after our own cancel, and what had
    // arrived stays in the results. A warning, 0xB000, is a success.
    const SCase cases[] = {
        {"success", 3, 0, false, 0x0000, 0, true, 3, false},
        {"warning", 1, 0, false, 0xB000, 0, true, 1, false},
        {"failure after a match", 1, 0, false, 0xA700, 0, false, 1, false},
        {"unable to process", 0, 0, false, 0xC001, 0, false, 0, false},
        {"cancel nobody asked for", 2, 0, false, 0xFE00, 0, false, 2, false},
        {"limit answered by cancel", 5, 2, false, 0xFE00, 2, true, 2, true},
        {"limit, later matches dropped", 5, 2, true, 0x0000, 2, true, 2, true},
        {"limit, then the peer fails", 5, 1, false, 0xA700, 1, false, 1, true},
        {"limit never reached", 2, 0, false, 0x0000, 3, true, 2, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SFindScript script;
        script.m_accepted = {uidStudyRootFind};
        script.m_matches = Studies(c.matches);
        script.m_waitForCancelAfter = c.waitForCancelAfter;
        script.m_ignoreCancel = c.ignoreCancel;
        script.m_finalStatus = c.finalStatus;
        // A new double and a new client for each row, so that Seen(1) is that row's query and no
        // error is left over from the row before.
        CFindScpDouble scp(script);
        ref_ptr<CSDB_QR_Client> client = Connect(scp);
        RGQ<CSet> results;
        EXPECT_EQ(client->Query(*StudyQuery(), &results, c.maxResults), c.ok);
        // This must be an ASSERT, since the loop below indexes the results up to the expected
        // number.
        ASSERT_EQ(results.GetSize(), c.kept);
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(Uids(results)[i], "1.2.826.0.1.3680043.9999.7." + std::to_string(i + 1));
        // A successful query leaves the error at 0 even where the final status was not 0, as with
        // the warning 0xB000 or the cancel 0xFE00 that we asked for. A failed one hands on the
        // peer's status unchanged.
        EXPECT_EQ(client->GetError(), c.ok ? 0u : unsigned(c.finalStatus));
        ASSERT_TRUE(scp.WaitForAssociations(2));
        EXPECT_EQ(scp.Seen(1).m_cancelled, c.cancelSent);
    }
}

TEST_F(DicomQueryTest, ANodeWithoutFindIsStoredButNotOpen) {
    NTest::CTempDir store;
    NNetTest::CStoreScp storescp(store.Path(), m_dir / "storescp.log");
    ASSERT_TRUE(storescp.m_listening);
    ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(L"work", nullptr));
    // The call fails, yet the client keeps the node: the title, address, port and calling title
    // are all readable afterwards, and it counts as a DICOM client although its status is closed.
    EXPECT_FALSE(client->OpenDICOMConnection(L"STORESCP", L"127.0.0.1", storescp.m_port, L"LUMIVUE"));
    const std::string description = "STORESCP@127.0.0.1:" + std::to_string(storescp.m_port) + " (from LUMIVUE)";
    EXPECT_EQ(m_log.Logged(11148),
              std::vector<std::string>{"C-FIND SOP Class rejected by peer  (" + description + ")."});
    EXPECT_EQ(m_log.Logged(11173), std::vector<std::string>{"Could not establish a connection with: " + description});
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
    EXPECT_TRUE(client->IsDICOMQuery());
    EXPECT_FALSE(client->IsLocalDatabase());
    EXPECT_EQ(client->GetAETitle(), CString(L"STORESCP"));
    EXPECT_EQ(client->GetSystem(), CString(L"127.0.0.1"));
    EXPECT_EQ(client->GetPortNumber(), storescp.m_port);
    ASSERT_NE(client->GetDicomNode(), nullptr);
    EXPECT_EQ(client->GetDicomNode()->GetCallingAETitle(), CString(L"LUMIVUE"));
    // Echo does not open the client by another way: it fails, and the status stays closed.
    EXPECT_FALSE(client->Echo());
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
    // The service's own operations have no DICOM form.
    RG<CString> folders;
    unsigned long space[4] = {};
    EXPECT_FALSE(client->GetFolders(&folders));
    EXPECT_FALSE(client->GetDiskSpace(&space[0], &space[1], &space[2], &space[3], CString()));
    EXPECT_FALSE(client->OpenDatabase(L"other"));
}

TEST_F(DicomQueryTest, AClientWithoutANodeAnswersFromNoNode) {
    ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client(L"work", nullptr));
    EXPECT_FALSE(client->IsDICOMQuery());
    EXPECT_EQ(client->GetDicomNode(), nullptr);
    // Without a node the port reads as all bits set, a value outside the range of TCP ports, so it
    // cannot be mistaken for a real one.
    EXPECT_EQ(client->GetPortNumber(), 0xFFFFFFFFu);
    EXPECT_EQ(client->GetAETitle(), CString());
    // Nobody listens on a free port: the test fails, the node stays.
    const unsigned port = NNetTest::FreePort();
    EXPECT_FALSE(client->OpenDICOMConnection(L"NOBODY", L"127.0.0.1", port, L"LUMIVUE"));
    EXPECT_EQ(m_log.Logged(11146).size(), 1u);
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusClosed);
    EXPECT_EQ(client->GetPortNumber(), port);
    // A node that answers later opens the client with the next test.
    SFindScript script;
    // The connection test offers both models, and one accepted model is enough to open the client.
    // Whether a given level can be queried shows only when its own model is proposed.
    script.m_accepted = {uidPatientRootFind};
    CFindScpDouble scp(script);
    EXPECT_TRUE(client->OpenDICOMConnection(L"SCRIPTED", L"127.0.0.1", scp.GetPort(), L"LUMIVUE"));
    EXPECT_EQ(client->GetStatus(), CSProtocol::statusOpen);
    // It accepts only Patient Root: a study query finds its model refused.
    RGQ<CSet> results;
    EXPECT_FALSE(client->Query(*StudyQuery(), &results, 0));
    // The UID in the message is that of Study Root C-FIND, the model that a STUDY query proposes
    // and this peer does not accept.
    EXPECT_EQ(m_log.Logged(11155),
              std::vector<std::string>{"1.2.840.10008.5.1.4.1.2.2.1: C-FIND SOP class rejected by peer"});
}

TEST_F(DicomQueryTest, APeerSilentAfterTheCancelIsAbortedAtTheTimeOut) {
    SFindScript script;
    script.m_accepted = {uidStudyRootFind};
    script.m_matches = Studies(3);
    // The double sends one of its three matches and then waits for the cancel, which the limit of
    // one result brings about at once.
    script.m_waitForCancelAfter = 1;
    script.m_silentAfterCancel = true;
    CFindScpDouble scp(script);
    ASSERT_TRUE(scp.IsListening());
    // FindOnNode is called without a client, so there is no connection test and the query itself
    // is association 0.
    const CSDicomNode node(L"SCRIPTED", L"127.0.0.1", scp.GetPort(), L"LUMIVUE");
    RGQ<CSet> results;
    const NSvcBridge::SFindOutcome outcome = NSvcBridge::FindOnNode(node, *StudyQuery(), &results, 1, 1);
    // The one result asked for is here; the association ended at the time-out.
    EXPECT_TRUE(outcome.m_ok);
    EXPECT_EQ(results.GetSize(), 1);
    EXPECT_EQ(m_log.Logged(11152).size(), 1u);
    ASSERT_TRUE(scp.WaitForAssociations(1));
    EXPECT_TRUE(scp.Seen(0).m_cancelled);
    EXPECT_TRUE(scp.Seen(0).m_endedAfterSilence);
}

// A loopback listener that never accepts: with a backlog of none and one
// connection waiting in it (the filler), the system drops every further
// connection request, so a connect waits as for a node that does not answer.
// Without the filler, connections complete and then hear nothing.
struct CUnacceptingListener {
    // The port doubles as the sign of success: it stays 0 if a step of the set-up fails and goes
    // back to 0 if the filler cannot connect. Users must check it before they build a node from
    // it.
    explicit CUnacceptingListener(bool full) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address has port 0, so bind picks a free port. getsockname then writes the chosen
        // port back into the same address, which the filler's connect below relies on.
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        if (!full) return;
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) m_port = 0;
    }
    ~CUnacceptingListener() { Close(); }
    // Refuses what waits and what comes: a caller that waits without end
    // gets its failure, so that the test ends.
    void Close() {
        // Close can run twice, once from the test and again from the destructor. Setting both
        // descriptors to -1 makes the second run do nothing; otherwise it could close a descriptor
        // that had since been given out again under the same number.
        if (m_filler != -1) ::close(m_filler);
        if (m_listener != -1) ::close(m_listener);
        m_filler = m_listener = -1;
    }
    int m_listener = -1;
    int m_filler = -1;
    unsigned m_port = 0;
};

// A node that does not take the connection, and one that takes it and
// never answers the association request: each query ends at the configured
// time-out with the failed association's error, not without end.
TEST_F(DicomQueryTest, ANodeThatDoesNotAnswerEndsTheQueryAtTheTimeOut) {
    {
        CGKey dicom;
        ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
        // The first row of the table runs into the connect time-out, the second into the read
        // time-out, so both are set. They must stay well below the deadline that the test itself
        // allows.
        ASSERT_TRUE(dicom.SetTagDWORD(L"ConnectTimeout", 1));
        ASSERT_TRUE(dicom.SetTagDWORD(L"ReadTimeout", 1));
    }
    struct SCase {
        const char* name;
        bool backlogFull;
        int loggedId;
        const char* logged;
    };
    const SCase cases[] = {
        {"never accepts", true, 10311, "Connection timed out"},
        {"accepts and stays silent", false, 10301, "SILENT: association timed out on receive"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = m_log.Logged(c.loggedId).size();
        CUnacceptingListener listener(c.backlogFull);
        ASSERT_NE(listener.m_port, 0u);
        const CSDicomNode node(L"SILENT", L"127.0.0.1", listener.m_port, L"LUMIVUE");
        RGQ<CSet> results;
        // The query runs on its own thread so that the test can stop waiting for it. The last
        // error is read on that thread straight after the call and travels back with the result.
        // The lambda holds node and results by reference, which is sound because get() returns
        // before they go out of scope.
        auto query = std::async(std::launch::async, [&] {
            const NSvcBridge::SFindOutcome outcome = NSvcBridge::FindOnNode(node, *StudyQuery(), &results, 0);
            return std::make_pair(outcome.m_ok, NPlat::GetLastError());
        });
        const bool ended = query.wait_for(NTest::kDeadline) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the query waited without end";
        // get() below has no time limit, and a future from std::async also blocks in its
        // destructor, so a query that is still waiting must be made to fail first, or the whole
        // test run would hang.
        if (!ended) listener.Close();
        // get() also ends the worker's use of results, so they may be read from here on.
        const auto [ok, error] = query.get();
        EXPECT_FALSE(ok);
        EXPECT_EQ(results.GetSize(), 0);
        // The error that callers show for an association that could not be made.
        if (c.backlogFull) {
            EXPECT_EQ(error, 0x20000012u);
        }
        const std::vector<std::string> lines = m_log.Logged(c.loggedId);
        // Checked with ASSERT because lines.back() needs at least one entry. The text is then
        // searched for within the line, since the entry may say more than the part given in the
        // table.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
    }
}

} // namespace dicomquery_test
