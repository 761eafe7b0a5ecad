// The integration client through the real JNI against the stand-in bean:
// clients with beans of their own in one VM, the folders and host the bean
// is given, the log-on request as the bean parses it, every kind of failure,
// the STS check, and threads attached only for the call.
#include "archlink/session/kelvisession.h"
#include "archlink/session/nexdatarequest.h"
#include "basecraft/javabridge.h"
#include "modelcore/study.h"
#include "platform/javavm.h"
#include "standin_fixture.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using NTest::CStandinTest;
using NTest::StandinAppData;

// Each test scripts the bean's answers with Answer, AnswerResponse or AnswerFault before the
// client call that needs them, and afterwards reads what reached the bean through Calls. A record
// there is the identity of the bean, a space, and the arguments joined by "|", so cutting at the
// first space tells one bean from another. An answer serves every later call of its name until it
// is replaced, so the order of scripting and calling matters.
class KelviTest : public CStandinTest {};

TEST_F(KelviTest, TwoClientsHaveTwoBeansInOneVm) {
    ref_ptr<CKelvi> first = CKelvi::CreateInstance();
    JavaVM* vm = CGJvm::Instance()->GetJavaVM();
    ASSERT_NE(nullptr, vm);
    // Only this client names a database host and port. The later check of setDatabaseHost expects
    // a single record, so the first client must not have called it with some default.
    ref_ptr<CKelvi> second = CKelvi::CreateInstance(L"db.example", 20000);
    EXPECT_EQ(vm, CGJvm::Instance()->GetJavaVM());

    const auto inits = Calls("Init");
    ASSERT_EQ(2u, inits.size());
    const std::string folders =
        StandinAppData() + "|" + StandinAppData() + "/data/log|" + StandinAppData() + "/data/work/pacs";
    EXPECT_EQ(folders, inits[0].substr(inits[0].find(' ') + 1));
    const std::string firstBean = inits[0].substr(0, inits[0].find(' '));
    const std::string secondBean = inits[1].substr(0, inits[1].find(' '));
    EXPECT_NE(firstBean, secondBean);
    EXPECT_EQ(std::vector<std::string>{secondBean + " db.example|20000"}, Calls("setDatabaseHost"));

    AnswerResponse("logoff", "");
    // The log-offs run in the reverse order of creation, so requests[0] has to come from the
    // second bean. The Quorm call carries sessionid -2 and the Kelv call -1. Comparing find() with
    // 0 makes each check a match of the beginning only; the rest of the request is left open.
    second->LogoffFromQuorm();
    first->LogoffFromKelv();
    const auto requests = Calls("doRequest");
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0u, requests[0].find(secondBean + " <?xml version=\"1.0\" ?><nexdatarequest sessionid=\"-2\" "));
    EXPECT_EQ(0u, requests[1].find(firstBean + " <?xml version=\"1.0\" ?><nexdatarequest sessionid=\"-1\" "));
}

TEST_F(KelviTest, LogonSendsEscapedValuesTheBeanReadsBack) {
    ref_ptr<CKelvi> client = CKelvi::CreateInstance();
    AnswerResponse("logon", "<logonresponse><pacs-db-version><major-version>2</major-version><minor-version>1"
                            "</minor-version></pacs-db-version><group>rad</group></logonresponse>");
    // This password and the user name "dr <who>" together hold all five characters for which XML
    // has predefined entities, so a missed escape shows up either in the parsed values or in the
    // raw request.
    const CString password = L"a<b&\"c'";
    std::unique_ptr<CKelviSession> session = client->LogonToKelv(L"dr <who>", password, true);
    // No answer for "logoff" is scripted in this test, so the session's log-off is turned off.
    session->DisableLogoff();
    EXPECT_EQ(NPacs::eDbVersion2_x, session->GetVersion());
    EXPECT_TRUE(session->GetLdap());
    EXPECT_EQ(password, session->GetPassword());
    ASSERT_TRUE(session->GetLogonResponseTBR());
    EXPECT_EQ(CString(L"logonresponse"), session->GetLogonResponseTBR()->get_nodeName());

    const auto bean = Calls("password")[0].substr(0, Calls("password")[0].find(' '));
    EXPECT_EQ(std::vector<std::string>{bean + " a<b&\"c'"}, Calls("password"));
    EXPECT_EQ(std::vector<std::string>{bean + " dr <who>"}, Calls("user"));
    const std::string host = CKelvi::GetHostName().ToUtf8();
    const std::string address = CKelvi::GetIPAddress().ToUtf8();
    EXPECT_FALSE(host.empty());
    // The request is compared as a whole, so the order of the attributes counts. The user name
    // must be escaped in both places, as the attribute un and as element text, while the password
    // may appear only as element text.
    EXPECT_EQ(std::vector<std::string>{bean +
                                       " <?xml version=\"1.0\" ?><nexdatarequest un=\"dr &lt;who&gt;\" "
                                       "hostname=\"" +
                                       host + "\" ipaddress=\"" + address +
                                       "\" ldap=\"1\" sessionid=\"-1\" xmlns=\"x-schema:NexdataSchema.xml\">"
                                       "<logon><username>dr &lt;who&gt;</username><password>a&lt;b&amp;&quot;c"
                                       "&apos;</password></logon></nexdatarequest>"},
              Calls("doRequest"));
    std::string out;
    // The identity and the one space after it are cut off (bean.size() + 1), which leaves the bare
    // XML. xmllint then judges it as a second parser, independent of the bean's.
    NTest::WriteFile(m_dir / "logon.xml", Calls("doRequest")[0].substr(bean.size() + 1));
    EXPECT_EQ(0, NTest::Run("xmllint --noout '" + (m_dir / "logon.xml") + "' 2>&1", &out)) << out;

    std::string resolved;
    NTest::Run("getent ahostsv4 \"$(hostname)\" | head -1 | cut -d' ' -f1", &resolved);
    EXPECT_EQ(resolved.substr(0, resolved.find('\n')), address);
}

TEST_F(KelviTest, FailuresOfTheBeanAndTheServer) {
    // Init throws: the client is not made.
    Answer("init", "THROW bean refuses");
    try {
        CKelvi::CreateInstance();
        ADD_FAILURE() << "a client whose bean failed was made";
    } catch (const CPACSConnectionFailure& e) {
        EXPECT_EQ(CString(L"PACS connection failed: failed to initialize KelvIntegration bean"), e.GetContext());
        // The cause must still have its Java type, not just a copied text. The ASSERT also ends
        // the test before the next check would go through a null cause.
        ASSERT_NE(nullptr, dynamic_cast<const CGJavaException*>(e.GetCause()));
        EXPECT_EQ(CString(L"Method call failed (java.lang.IllegalStateException: bean refuses)"),
                  e.GetCause()->GetMessage());
    }
    // The scripted failure is a file, so it is removed here; otherwise the next Init would throw
    // as well and there would be no client for the rest of the test.
    NTest::Run("rm '" + StandinAppData() + "/kelvfixtures/init.xml'");
    ref_ptr<CKelvi> client = CKelvi::CreateInstance();

    // A Java exception in doRequest is no PACS exception.
    Answer("logon", "THROW server gone");
    try {
        client->LogonToKelv(L"u", L"pw", false);
        ADD_FAILURE() << "no exception";
    } catch (const CPACSException&) {
        ADD_FAILURE() << "a Java exception became a PACS exception";
    } catch (const CGJavaException& e) {
        EXPECT_EQ(CString(L"Method call failed (java.lang.IllegalStateException: server gone)"), e.GetMessage());
    }

    // A refused log-on keeps its request, without the password.
    AnswerFault("logon", 5);
    try {
        // The "<" in the password matters for the check below: it searches for "s3cret" without
        // it, so a leaked password is found whether or not the "<" was escaped.
        client->LogonToQuorm(L"u", L"s3cret<");
        ADD_FAILURE() << "no exception";
    } catch (const CPACSRequestFailed& e) {
        EXPECT_EQ(5ul, e.GetHise());
        EXPECT_NE(-1, e.GetContext().Find(L"<password></password>")) << e.GetContext().ToUtf8();
        EXPECT_EQ(-1, e.GetContext().Find(L"s3cret")) << e.GetContext().ToUtf8();
        EXPECT_NE(-1, e.GetContext().Find(L"sessionid=\"-2\""));
    }

    // Two kinds of bad answer are kept apart: text that is not well-formed XML gives
    // CPACSUnknownException, while a well-formed error response whose hise is not a number gives
    // CPACSConnectionFailure.
    Answer("logoff", "<nexdataresponse");
    EXPECT_THROW(client->LogoffFromKelv(), CPACSUnknownException);
    AnswerResponse("logoff", "<errorresponse hise=\"x\"/>");
    EXPECT_THROW(client->LogoffFromKelv(), CPACSConnectionFailure);
    // The client still works after each of these.
    AnswerResponse("logoff", "");
    EXPECT_NO_THROW(client->LogoffFromKelv());
}

TEST_F(KelviTest, StsMatchIsTrueOnlyForTrue) {
    ref_ptr<CKelvi> client = CKelvi::CreateInstance();
    AnswerResponse("logon", "<logonresponse/>");
    std::unique_ptr<CKelviSession> session = client->LogonToKelv(L"u", L"p", false);
    session->DisableLogoff();
    CDStudy study;
    study.InsertValue(NDcm::tagStudyInstanceUID, L"1.2.840.99");
    const struct {
        const char* answer;
        bool match;
    } cases[] = {{"true", true}, {"TRUE", false}, {"True", false}, {"true ", false}, {"", false}, {"false", false}};
    for (const auto& c : cases) {
        Answer("sts", c.answer);
        EXPECT_EQ(c.match, session->CheckSTSMatch(&study, L"sts-7")) << c.answer;
    }
    // back() is the call of the last row. The study is named by its Study Instance UID, followed
    // by the text the caller passed.
    EXPECT_NE(std::string::npos, Calls("checkStsMatch").back().find(" 1.2.840.99|sts-7"));
    // Unlike in doRequest, a Java exception in this call does reach the caller as a PACS
    // exception.
    Answer("sts", "THROW no port");
    try {
        session->CheckSTSMatch(&study, L"x");
        ADD_FAILURE() << "no exception";
    } catch (const CPACSConnectionFailure& e) {
        EXPECT_EQ(CString(L"PACS connection failed: failed to retrieve STS port"), e.GetContext());
    }
}

TEST_F(KelviTest, ThreadsAreDetachedOnlyWhenTheCallAttachedThem) {
    ref_ptr<CKelvi> client = CKelvi::CreateInstance();
    JavaVM* vm = CGJvm::Instance()->GetJavaVM();
    AnswerResponse("logoff", "");
    bool detachedAfter = false, attachedByOwner = false, stillAttached = false;
    // A new thread starts unattached. The probe reports AttachedHere only if it had to attach the
    // thread itself, so true means that the log-off detached what it had attached. join() comes
    // before the flags are read, so plain bools are enough.
    std::thread([&] {
        client->LogoffFromKelv();
        NPlat::CJavaThread probe(vm);
        detachedAfter = probe.AttachedHere();
    }).join();
    std::thread([&] {
        // Here the owner attaches first, so the probe after the call must find the thread attached
        // and report false. A call that always detached would pull the VM away from under the
        // owner.
        NPlat::CJavaThread owner(vm);
        attachedByOwner = owner.AttachedHere();
        client->LogoffFromKelv();
        NPlat::CJavaThread probe(vm);
        stillAttached = !probe.AttachedHere();
    }).join();
    EXPECT_TRUE(detachedAfter);
    EXPECT_TRUE(attachedByOwner);
    EXPECT_TRUE(stillAttached);

    // Requests from many threads at once, one bean: each gets its answer.
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 5; ++j) {
                client->LogoffFromQuorm();
                ++done;
            }
        });
    for (auto& t : threads) t.join();
    // Four threads with five calls each make 20. An exception leaving a thread would end the
    // process, so reaching the count means that no call threw.
    EXPECT_EQ(20, done.load());
}

} // namespace
