// Sessions through the stand-in bean: one log-off per session with its own
// id and none after DisableLogoff or when it fails, exam keys and node
// references, exam notes with the server error that is ignored and the one
// that is not, requests by node, and the log-on response after Terminate.
#include "archlink/session/examnote.h"
#include "archlink/session/kelvisession.h"
#include "basecraft/xmlutil.h"
#include "standin_fixture.h"

#include <gtest/gtest.h>

namespace {

using NTest::CStandinTest;

// Gives each test a client whose log-on is answered with database version 3.0 and whose log-off
// gets an empty response. A test replaces an answer by writing it again under the same request
// name.
class PacsSessionTest : public CStandinTest {
protected:
    // The base class goes first because it deletes the answers left by earlier tests; answers
    // written before it would be lost.
    void SetUp() override {
        CStandinTest::SetUp();
        m_client = CKelvi::CreateInstance();
        AnswerResponse("logon", "<logonresponse><pacs-db-version><major-version>3</major-version><minor-version>0"
                                "</minor-version></pacs-db-version></logonresponse>");
        AnswerResponse("logoff", "");
    }
    // The requests the bean was sent, without the bean's number.
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        // Each recorded call starts with the bean's number and a blank, so the request is what
        // follows the first blank.
        for (const std::string& call : Calls("doRequest")) out.push_back(call.substr(call.find(' ') + 1));
        return out;
    }
    // Counts the requests that hold a log-off directly inside a request with this session id. Each
    // comparison adds 0 or 1.
    int Logoffs(const std::string& sessionId) const {
        int n = 0;
        for (const std::string& r : Requests())
            n += r.find("<nexdatarequest sessionid=\"" + sessionId +
                        "\" xmlns=\"x-schema:NexdataSchema.xml\">"
                        "<logoff/>") != std::string::npos;
        return n;
    }

    ref_ptr<CKelvi> m_client;
};

TEST_F(PacsSessionTest, EachSessionLogsOffOnceUnlessDisabled) {
    {
        // The three sessions live until the end of this block, and their destructors send the
        // log-offs. That is why the count is still 0 on the last line inside it.
        auto kelv = m_client->LogonToKelv(L"u", L"p", false);
        EXPECT_EQ(NPacs::eDbVersion3, kelv->GetVersion());
        auto quorm = m_client->LogonToQuorm(L"u", L"p");
        EXPECT_EQ(CString(L"-2"), quorm->GetSessionId());
        auto kept = m_client->LogonToKelv(L"u", L"p", false);
        kept->DisableLogoff();
        EXPECT_EQ(0, Logoffs("-1") + Logoffs("-2"));
    }
    // Two sessions from LogonToKelv ended, yet one log-off is expected, since the other had its
    // log-off disabled.
    EXPECT_EQ(1, Logoffs("-1"));
    EXPECT_EQ(1, Logoffs("-2"));

    // A log-off that fails is logged, never thrown.
    Answer("logoff", "THROW gone");
    // Resetting the returned pointer ends the session inside the macro, so an exception from the
    // log-off would be caught here.
    EXPECT_NO_THROW(m_client->LogonToQuorm(L"u", L"p").reset());
    // The failed request reached the bean and was recorded, which makes it the second one for this
    // id.
    EXPECT_EQ(2, Logoffs("-2"));
    EXPECT_EQ(1, m_log->Count({"PACS log-off of session -2 failed", "gone"}));
}

TEST_F(PacsSessionTest, ExamKeysNodeReferencesAndNotes) {
    auto session = m_client->LogonToKelv(L"u", L"p", false);
    session->DisableLogoff();
    // The answer stays in force until the next call overwrites it, so several lookups can share
    // one.
    const auto keyAnswer = [](const std::string& key) {
        AnswerResponse("getexamkeyforstudy",
                       "<getexamkeyforstudyresponse><rp>" + key + "</rp></getexamkeyforstudyresponse>");
    };
    keyAnswer("<exam_ckey>123abc</exam_ckey>");
    EXPECT_EQ(123, session->ToExamCKey(CGUID(L"1.2.3")));
    // The request is compared character by character, including the blank after the equals sign
    // and the single quotes inside the attribute value.
    EXPECT_EQ("<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><getexamkeyforstudy "
              "study_instance_uid= \"'1.2.3'\"/></nexdatarequest>",
              Requests().back());
    // Building the reference looks up the exam key first: the 123 read from "123abc" becomes
    // dx:eky, and the other two keys stay empty. The dx namespace is the one the setup stored in
    // the registry.
    EXPECT_EQ("<noderef xmlns=\"x-schema:NexdataSchema.xml\" refclass=\"pravel\" dx:pky=\"\" dx:eky=\"123\" "
              "dx:pidd=\"\" xmlns:dx=\"http://pacs.example/Drevant\"/>",
              session->ToNodeRef(CGUID(L"1.2.3")).ToUtf8());
    // An empty key element is an answer of 0, not an unknown study.
    keyAnswer("<exam_ckey/>");
    EXPECT_EQ(0, session->ToExamCKey(CGUID(L"1.2.3")));

    // Unknown study: no node reference, and the notes request has no content.
    keyAnswer("");
    EXPECT_EQ(-1, session->ToExamCKey(CGUID(L"9.9")));
    EXPECT_EQ(CString(), session->ToNodeRef(CGUID(L"9.9")));
    RGQ<CExamNote> notes;
    // One note is already in the list, to show that GetExamNotes appends: 1 plus the 2 notes of
    // the answer makes 3, and the element called other is skipped.
    notes.Add(std::make_unique<CExamNote>());
    AnswerResponse("getinfo", "<dx:dxexamnote id=\"1\">first</dx:dxexamnote><other/>"
                              "<dx:dxexamnote id=\"2\">second</dx:dxexamnote>");
    session->GetExamNotes(&notes, CGUID(L"9.9"));
    EXPECT_EQ("<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><getinfo "
              "name=\"getexamnotes\"/></nexdatarequest>",
              Requests().back());
    ASSERT_EQ(3, notes.GetSize());
    // The new notes follow the old one in the order of the response.
    EXPECT_NE(-1, notes[1]->GetXml().Find(L"first"));
    EXPECT_NE(-1, notes[2]->GetXml().Find(L"second"));

    // Fault 2 is quiet and leaves the list; fault 6 is raised.
    keyAnswer("<exam_ckey>55</exam_ckey>");
    AnswerFault("getinfo", 2);
    EXPECT_NO_THROW(session->GetExamNotes(&notes, CGUID(L"1.2.3")));
    EXPECT_EQ(3, notes.GetSize());
    // Proves that the request was sent with the reference for key 55, so the silence comes from
    // how the fault is handled and not from a call left out.
    EXPECT_NE(std::string::npos, Requests().back().find("<getinfo name=\"getexamnotes\"><noderef "));
    EXPECT_NE(std::string::npos, Requests().back().find(" dx:eky=\"55\" "));
    AnswerFault("getinfo", 6);
    try {
        // This overload takes a finished node reference, where the earlier calls passed the
        // study's id.
        session->GetExamNotes(&notes, session->ToNodeRef(CGUID(L"1.2.3")));
        ADD_FAILURE() << "fault 6 was swallowed";
    } catch (const CPACSRequestFailed& e) {
        EXPECT_EQ(6ul, e.GetHise());
    }
    // The raised fault leaves the list as it was, just as the quiet one does.
    EXPECT_EQ(3, notes.GetSize());
}

TEST_F(PacsSessionTest, RequestsByNodeAndTheLogonResponse) {
    auto session = m_client->LogonToKelv(L"u", L"p", false);
    session->DisableLogoff();
    // The copy is taken while the log-on response is still held, which the last check of this test
    // relies on.
    CKelviSession copy(*session);
    EXPECT_EQ(session->GetUser(), copy.GetUser());
    copy.DisableLogoff();

    IXMLDOMDocument2Ptr request = NGXml::CreateDocumentX(CString(), false, true, true);
    ASSERT_TRUE(request->loadXML(L"<nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><studyread a=\"1\"/>"
                                 L"</nexdatarequest>"));
    AnswerResponse("studyread", "<studyreadresponse n=\"4\"/>");
    // Returns the element inside the response root, not the root itself. With an empty root there
    // is no such element and the result is null, as the second call shows.
    IXMLDOMNodePtr answer = session->DoRequestTBR(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(CString(L"studyreadresponse"), answer->get_nodeName());
    AnswerResponse("studyread", "");
    EXPECT_FALSE(session->DoRequestTBR(request));
    // This form takes the request as text and returns the whole document, so the root is found
    // even though the body is empty.
    IXMLDOMDocument2Ptr document = session->DoRequest(L"<nexdatarequest><studyread/></nexdatarequest>");
    EXPECT_TRUE(document->selectSingleNode(L"/nexdata:nexdataresponse"));

    ASSERT_TRUE(session->GetLogonResponseTBR());
    // Terminate drops the log-on response of this session only; the copy made earlier keeps its
    // own.
    session->Terminate();
    EXPECT_FALSE(session->GetLogonResponseTBR());
    EXPECT_TRUE(copy.GetLogonResponseTBR());
}

} // namespace
