// The PACS source's requests through a session of the PACS client with its
// stand-in bean answering the fixtures: every request that goes out has
// its template's elements and attributes in order and is valid against
// the request schema (xmllint); worklist queries by level and worklist
// kind; the study-data cache, the fetch and the exam notes.
#include "pacsstandin.h"
#include "tagstream/set.h"
#include "tasklane/sources/pacs/pacsconnectionmgr.h"
#include "tasklane/sources/pacs/pacstags.h"
#include "tasklane/sources/pacs/pacsutils.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

namespace T = NPacsTags;
using NPacsTest::Fixture;

constexpr NDcm::CTag kPatientName{0x0010, 0x0010};
constexpr NDcm::CTag kAccession{0x0008, 0x0050};
// Only ps:eky is filled in here, and the patterns of the expected requests look for that 501, so a
// match shows that this very reference was passed on.
const wchar_t kNodeRef[] = L"<noderef xmlns=\"x-schema:NexdataSchema.xml\" xmlns:ps=\"http://pacs.example/Drevant\" "
                           L"refclass=\"pravel\" ps:pky=\"\" ps:eky=\"501\" ps:pidd=\"\"/>";

class PacsRequestsTest : public NPacsTest::CSourceTest {
protected:
    // A client of the worklist, as its Open leaves it.
    static std::unique_ptr<CClientPACS> Client(const CString& worklistId) {
        auto client = std::make_unique<CClientPACS>(nullptr, CSource(worklistId, L"view"), CGUID(L"1.2.3"));
        // The manager logs on with the default account that the fixture's SetUp stored in its
        // settings; no test supplies a user of its own.
        std::unique_ptr<CKelviSession> session = CPACSConnectionMgr::Instance()->GetSession();
        EXPECT_TRUE(session);
        // The template is built from the session's log-on response, so this must come before the
        // session is moved into the client below. After the move the local pointer is null.
        CClientPACSTestAccess::SetQueryTemplate(
            client.get(), NPacsUtils::CreateWorklistQueryTemplate(session->GetLogonResponseTBR(), worklistId));
        CClientPACSTestAccess::SetSession(client.get(), std::move(session));
        EXPECT_TRUE(client->LoadLookupTable());
        return client;
    }

    // The data requests the bean was sent (log-on, log-off and exam keys aside).
    std::vector<std::string> DataRequests() const {
        std::vector<std::string> out;
        for (const std::string& call : Calls("doRequest")) {
            // A recorded call is the method's name, a space and the request, so "doRequest
            // <nexdatarequest ..." becomes "<nexdatarequest ...". Without a space, npos + 1 wraps
            // to 0 and the whole text is kept.
            const std::string text = call.substr(call.find(' ') + 1);
            // The exam key request is matched by the start of its tag because attributes follow
            // the name, while the log-on element is matched with its closing bracket.
            if (text.find("<logon>") == std::string::npos && text.find("<logoff/>") == std::string::npos &&
                text.find("<getexamkeyforstudy") == std::string::npos)
                out.push_back(text);
        }
        return out;
    }

    // A set of query keys. The node reference is inserted even when none is given, so a "missing"
    // reference in these tests means an empty value, not an absent element.
    static std::unique_ptr<NDcm::CSet> Keys(const wchar_t* level, const CString& nodeRef = CString()) {
        auto keys = std::make_unique<NDcm::CSet>();
        keys->InsertValue(T::kQueryLevel, level);
        keys->InsertValue(kPatientName, L"");
        keys->InsertValue(kAccession, L"");
        keys->InsertValue(T::kNodeRef, nodeRef);
        return keys;
    }
};

TEST_F(PacsRequestsTest, EveryRequestCarriesItsTemplateAndIsValid) {
    auto client = Client(L"patients.er");
    RGQ<NDcm::CSet> results;
    auto patientKeys = Keys(L"PATIENT");
    // Replaces the empty name from Keys. The trailing DICOM wildcard must reach the PACS as its
    // own: O'B* is expected as O'B% below, with the apostrophe unchanged.
    patientKeys->InsertValue(kPatientName, L"O'B*");
    ASSERT_TRUE(client->QueryByLevel(*patientKeys, &results));
    ASSERT_EQ(2, results.GetSize());
    // The first patient's reference goes back in as the key of the study query, which turns that
    // query into an expandwlnode for the node with ps:pky 11.
    const CString patientRef = results[0]->GetString(T::kNodeRef);
    ASSERT_TRUE(client->QueryByLevel(*Keys(L"STUDY", patientRef), &results));
    // QueryByLevel appends to the results: the two patients stay at 0 and 1, and the two studies
    // follow, so results[2] is the first study.
    ASSERT_EQ(4, results.GetSize());
    EXPECT_EQ(L"A1", results[2]->GetString(kAccession));

    const auto study = Keys(L"STUDY", kNodeRef);
    IXMLDOMNodePtr data = client->GetStudyData(*study);
    ASSERT_TRUE(data);
    // The same interface pointer shows that the second call was answered from the cache. The
    // expected list agrees, with a single getstudydata for both calls.
    EXPECT_EQ(data.GetInterfacePtr(), client->GetStudyData(*study).GetInterfacePtr());
    EXPECT_EQ(CGUID(L"1.2.826.0.1.3680043.116.1"), CClientPACSTestAccess::Cache(*client).GetStudyUid());
    // One fetch accounts for two of the expected requests: the doaction that starts it, then one
    // whose checkfetchstatus attribute asks how it stands.
    EXPECT_TRUE(client->FetchStudy(*study));
    EXPECT_EQ(1, m_log->Count({"Fetched data now online"}));
    IXMLDOMNodePtr notes = client->RequestExamNotes(kNodeRef);
    ASSERT_TRUE(notes);
    EXPECT_EQ(L"seen", notes->get_text());

    const std::string ns = " xmlns=\"x-schema:NexdataSchema.xml\">";
    const std::string ref = "<noderef[^>]*ps:eky=\"501\"[^>]*/>";
    // These are regular expressions in the order of the calls above. The [^>]* parts leave a node
    // reference's other attributes open, while everything else in the request is spelled out.
    const std::vector<std::string> expected = {
        "<nexdatarequest" + ns + "<queryworklist wlid=\"patients.er\" wlclass=\"PatientWorklist\" queryname=\"\" "
            "name=\"ER patients\"><val name=\"pnm\">O'B%</val><val name=\"pid\"/></queryworklist></nexdatarequest>",
        "<nexdatarequest" + ns + "<expandwlnode wlid=\"patients.er\" wlclass=\"PatientWorklist\" queryname=\"\" "
            "level=\"\" name=\"ER patients\"><noderef[^>]*ps:pky=\"11\"[^>]*/></expandwlnode></nexdatarequest>",
        "<nexdatarequest" + ns + "<getstudydata>" + ref + "</getstudydata></nexdatarequest>",
        "<nexdatarequest" + ns + "<doaction action=\"fetch\" checkfetchstatus=\"fetch\">" + ref +
            "</doaction></nexdatarequest>",
        "<nexdatarequest" + ns + "<doaction action=\"fetch\" checkfetchstatus=\"checkfetchstatus\">" + ref +
            "</doaction></nexdatarequest>",
        "<nexdatarequest" + ns + "<getinfo name=\"getexamnotes\">" + ref + "</getinfo></nexdatarequest>",
    };
    const std::vector<std::string> sent = DataRequests();
    // Must stop the test on a mismatch, because the loop indexes expected by the position in sent.
    ASSERT_EQ(expected.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i]);
        // regex_match has to cover the whole text, so an extra attribute or element fails here
        // even if the schema would allow it.
        EXPECT_TRUE(std::regex_match(sent[i], std::regex(expected[i])));
        EXPECT_EQ("", NPacsTest::ValidateRequest(sent[i]));
    }
}

TEST_F(PacsRequestsTest, WorklistQueriesByLevelAndKind) {
    struct Case {
        const wchar_t* worklist;
        const wchar_t* level;
        bool withNodeRef;
        const char* sent; // empty: nothing
        bool result;
        int sets;
    };
    // A study worklist answers both levels with a queryworklist. A patient worklist needs a
    // patient's node reference to go down to its studies. The last two rows show that the level is
    // compared with its case and that an empty one is refused.
    const Case cases[] = {
        {L"studies.today", L"PATIENT", false, "<queryworklist", true, 2},
        {L"studies.today", L"STUDY", false, "<queryworklist", true, 2},
        {L"patients.er", L"PATIENT", false, "<queryworklist", true, 2},
        {L"patients.er", L"STUDY", true, "<expandwlnode", true, 2},
        {L"patients.er", L"STUDY", false, "", false, 0},
        {L"studies.today", L"Study", false, "", false, 0},
        {L"studies.today", L"", false, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.worklist).ToUtf8() + " " + CString(c.level).ToUtf8());
        auto client = Client(c.worklist);
        // Set beforehand so that the check at the end of the loop can tell a query that clears the
        // flag from one that leaves it alone.
        CClientPACSTestAccess::SetLimited(client.get(), true);
        // The bean's calls add up over the rows, so each row compares against the count before its
        // own query.
        const size_t before = DataRequests().size();
        RGQ<NDcm::CSet> results;
        auto keys = Keys(c.level);
        // A patient node's reference: the patient-level answer's first.
        if (c.withNodeRef) keys->InsertValue(T::kNodeRef, L"<noderef xmlns=\"x-schema:NexdataSchema.xml\" ps:pky=\"11\" "
                                                          L"xmlns:ps=\"http://pacs.example/Drevant\"/>");
        EXPECT_EQ(c.result, client->QueryByLevel(*keys, &results));
        EXPECT_EQ(c.sets, results.GetSize());
        const std::vector<std::string> sent = DataRequests();
        if (*c.sent) {
            ASSERT_EQ(before + 1, sent.size());
            EXPECT_NE(std::string::npos, sent.back().find(c.sent));
        } else {
            EXPECT_EQ(before, sent.size());
        }
        // Only a queryworklist clears the limited-result flag.
        EXPECT_EQ(std::string(c.sent) != "<queryworklist", CClientPACSTestAccess::IsLimited(*client));
    }
    // The three failing rows leave these messages: one for the patient worklist without a
    // reference, two for the levels "Study" and "".
    EXPECT_EQ(1, m_log->Count({"Noderef missing for query"}));
    EXPECT_EQ(2u, m_log->Logged(13449).size());

    // Three nodes of which the second lacks its node reference.
    Answer("queryworklist", NTest::ReadFile(Fixture("brokenwlnodes.xml")));
    auto client = Client(L"studies.today");
    RGQ<NDcm::CSet> results;
    EXPECT_FALSE(client->QueryByLevel(*Keys(L"STUDY"), &results));
    // The query fails on the second node but does not take back the set already made from the
    // first, and the third node adds nothing. A caller can therefore find results after a failure.
    EXPECT_EQ(1, results.GetSize());
    EXPECT_EQ(1u, m_log->Logged(13453).size());
}

TEST_F(PacsRequestsTest, StudyUidUnknownToThePacsAnswersEmpty) {
    AnswerResponse("getexamkeyforstudy", "<getexamkeyforstudyresponse><rp/></getexamkeyforstudyresponse>");
    auto client = Client(L"studies.today");
    auto keys = Keys(L"PATIENT");
    // A study UID among the keys makes the client ask for the study's exam key first; the answer
    // set above holds an empty rp, so there is none.
    keys->InsertValue(T::kStudyInstanceUid, L"1.2.826.0.1.3680043.116.9");
    RGQ<NDcm::CSet> results;
    // An unknown study is a successful query with no results, not a failure.
    EXPECT_TRUE(client->QueryByLevel(*keys, &results));
    EXPECT_EQ(0, results.GetSize());
    // DataRequests leaves out the exam key request, so this says that no worklist query followed
    // it. The loop below counts the exam key request itself.
    EXPECT_TRUE(DataRequests().empty());
    int examKeys = 0;
    for (const std::string& call : Calls("doRequest"))
        examKeys += call.find("<getexamkeyforstudy study_instance_uid= \"'1.2.826.0.1.3680043.116.9'\"") !=
                    std::string::npos;
    EXPECT_EQ(1, examKeys);
}

TEST_F(PacsRequestsTest, NodeReferencesThatCannotBeUsedSendNothing) {
    auto client = Client(L"patients.er");
    // A cut-off element that does not parse as XML; the calls with plain Keys further down cover
    // the empty reference.
    const auto broken = Keys(L"STUDY", L"<noderef");
    EXPECT_FALSE(client->GetStudyData(*broken));
    EXPECT_FALSE(client->FetchStudy(*broken));
    EXPECT_FALSE(client->GetStudyData(*Keys(L"STUDY")));
    EXPECT_FALSE(client->FetchStudy(*Keys(L"STUDY")));
    EXPECT_FALSE(client->RequestExamNotes(L"<noderef"));
    // Has to be checked before the getinfo exchange at the end, which does send a request.
    EXPECT_TRUE(DataRequests().empty());
    EXPECT_EQ(2u, m_log->Logged(13455).size());
    EXPECT_EQ(1u, m_log->Logged(13454).size());
    EXPECT_EQ(1u, m_log->Logged(13458).size());

    // A failed exchange of exam notes is logged and answers nothing.
    AnswerFault("getinfo", 7);
    // Here the reference is usable, so it is the bean's fault answer that makes the result null.
    EXPECT_FALSE(client->RequestExamNotes(kNodeRef));
    EXPECT_EQ(1u, m_log->Logged(13459).size());
}

} // namespace
