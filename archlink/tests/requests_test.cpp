// The request texts byte for byte, values that would rewrite a request
// escaped (checked by xmllint, which also reads the values back), and the
// exception family with the table of fault codes.
#include "archlink/session/nexdatarequest.h"
#include "archlink/session/pacsexception.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace NNexdata;

const char kNs[] = "http://pacs.example/Drevant";

TEST(NexdataRequests, TextsAreByteExact) {
    const SLogon logon{L"anna", L"secret", L"ws7", L"10.1.2.3", false, L"-1"};
    SLogon ldapQuorm = logon;
    ldapQuorm.ldap = true;
    ldapQuorm.sessionId = L"-2";
    const struct {
        CString text;
        const char* expected;
    } cases[] = {
        {LogonRequest(logon),
         "<?xml version=\"1.0\" ?><nexdatarequest un=\"anna\" hostname=\"ws7\" ipaddress=\"10.1.2.3\" ldap=\"0\" "
         "sessionid=\"-1\" xmlns=\"x-schema:NexdataSchema.xml\"><logon><username>anna</username><password>secret"
         "</password></logon></nexdatarequest>"},
        {LogonRequest(ldapQuorm),
         "<?xml version=\"1.0\" ?><nexdatarequest un=\"anna\" hostname=\"ws7\" ipaddress=\"10.1.2.3\" ldap=\"1\" "
         "sessionid=\"-2\" xmlns=\"x-schema:NexdataSchema.xml\"><logon><username>anna</username><password>secret"
         "</password></logon></nexdatarequest>"},
        {LogoffRequest(L"-2"),
         "<?xml version=\"1.0\" ?><nexdatarequest sessionid=\"-2\" xmlns=\"x-schema:NexdataSchema.xml\"><logoff/>"
         "</nexdatarequest>"},
        {ExamKeyRequest(L"1.2.3"),
         "<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><getexamkeyforstudy "
         "study_instance_uid= \"'1.2.3'\"/></nexdatarequest>"},
        {NodeRef(42, CString::FromUtf8(kNs)),
         "<noderef xmlns=\"x-schema:NexdataSchema.xml\" refclass=\"pravel\" dx:pky=\"\" dx:eky=\"42\" dx:pidd=\"\" "
         "xmlns:dx=\"http://pacs.example/Drevant\"/>"},
        {ExamNotesRequest(NodeRef(7, CString::FromUtf8(kNs))),
         "<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><getinfo name=\"getexamnotes\">"
         "<noderef xmlns=\"x-schema:NexdataSchema.xml\" refclass=\"pravel\" dx:pky=\"\" dx:eky=\"7\" dx:pidd=\"\" "
         "xmlns:dx=\"http://pacs.example/Drevant\"/></getinfo></nexdatarequest>"},
        {ExamNotesRequest(CString()),
         "<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"><getinfo "
         "name=\"getexamnotes\"/></nexdatarequest>"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(c.expected), c.text.ToUtf8());
}

// Runs xmllint on the request and gives what the XPath selects.
std::string XmllintValue(const NTest::CTempDir& dir, const CString& request, const std::string& xpath) {
    const std::string file = dir / "request.xml";
    NTest::WriteFile(file, request.ToUtf8());
    std::string out;
    const int status = NTest::Run(
        "xmllint --noout '" + file + "' 2>&1 && xmllint --xpath \"" + xpath + "\" '" + file + "' 2>&1", &out);
    if (status != 0) return "xmllint failed: " + out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(NexdataRequests, ValuesAreEscapedSoNoneRewritesTheRequest) {
    NTest::CTempDir dir;
    const CString password = L"a<b&\"c'";
    const CString user = L"x\"/><logoff/><a b='";
    const CString request = LogonRequest({user, password, L"h&h", L"1.2.3.4", false, L"-1"});
    EXPECT_EQ("a<b&\"c'", XmllintValue(dir, request, "string(//*[local-name()='password'])"));
    EXPECT_EQ(user.ToUtf8(), XmllintValue(dir, request, "string(//*[local-name()='username'])"));
    EXPECT_EQ(user.ToUtf8(), XmllintValue(dir, request, "string(/*/@un)"));
    EXPECT_EQ("h&h", XmllintValue(dir, request, "string(/*/@hostname)"));
    EXPECT_EQ("0", XmllintValue(dir, request, "count(//*[local-name()='logoff'])"));

    const CString uid = L"1.2'3\"<";
    EXPECT_EQ("'1.2'3\"<'", XmllintValue(dir, ExamKeyRequest(uid), "string(//@study_instance_uid)"));
    EXPECT_EQ(std::string("&amp;&lt;&gt;&quot;&apos;plain"), EscapeXml(L"&<>\"'plain").ToUtf8());
}

TEST(PacsExceptions, FaultCodesAndTexts) {
    const struct {
        unsigned long hise;
        const char* text;
    } known[] = {{0, "Operation completed succesfully"},
                 {2, "Server error"},
                 {4, "Action failed"},
                 {5, "Access denied"},
                 {6, "Data not present"},
                 {8, "Study locked"},
                 {9, "Server overload"},
                 {10, "Query too wide"},
                 {24, "Query invalid"},
                 {25, "No default user pidd"},
                 {26, "Unable to retrieve RPPS"},
                 {27, "Unable to unzip RPPS"},
                 {28, "Unable to save RPPS"},
                 {29, "Unable to create IOD"},
                 {30, "Unable to retieve sound file"},
                 {31, "Unable to decode sound file"}};
    for (const auto& k : known) EXPECT_EQ(std::string(k.text), CPACSRequestFailed::GetFaultString(k.hise).ToUtf8());
    for (unsigned long hise : {1ul, 3ul, 7ul, 11ul, 23ul, 32ul, 4294967295ul})
        EXPECT_EQ("Unknown error code: " + std::to_string(hise), CPACSRequestFailed::GetFaultString(hise).ToUtf8());
}

TEST(PacsExceptions, TextsCopiesAndCauses) {
    const CPACSRequestFailed failed(L"<req/>", 5, L"ERROR: no");
    EXPECT_EQ(5ul, failed.GetHise());
    EXPECT_EQ(CString(L"<req/>"), failed.GetContext());
    const std::unique_ptr<CGException> copy(failed.CreateCopy());
    const auto* typed = dynamic_cast<CPACSRequestFailed*>(copy.get());
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(5ul, typed->GetHise());
    const std::string text = copy->ToString().ToUtf8();
    EXPECT_EQ(text.size() - std::string("Access denied: ERROR: no").size(), text.rfind("Access denied: ERROR: no"))
        << text;
    EXPECT_NE(std::string::npos, text.find("CPACSRequestFailed")) << text;

    // Without a detail only the message; without a message nothing.
    const CPACSUnknownException unknown(L"ctx", L"odd", CString());
    EXPECT_EQ(text.npos, unknown.ToString().ToUtf8().find("odd:"));
    const CPACSConnectionFailure failure(L"request", CPACSUnknownException(L"c", L"inner", L"why"));
    const std::string lines = failure.ToString().ToUtf8();
    EXPECT_NE(std::string::npos, lines.find("inner: why\n")) << lines;
    EXPECT_EQ(lines.size() - 2, lines.rfind(": ")) << lines;
    const std::unique_ptr<CGException> failureCopy(failure.CreateCopy());
    ASSERT_NE(nullptr, dynamic_cast<CPACSConnectionFailure*>(failureCopy.get()));
    ASSERT_NE(nullptr, failureCopy->GetCause());
    EXPECT_EQ(CString(L"inner"), failureCopy->GetCause()->GetMessage());
}

} // namespace
