// The response readers over texts the server may send: error responses
// with and without a log element or a usable fault code, texts that are no
// XML, the database versions, groups and exam keys.
#include "archlink/session/pacsresponse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace NPacsResponse;

// Puts the body inside a root with a default namespace, so unprefixed elements in the body belong
// to it too. The readers depend on that: the same error element under a root without the namespace
// is passed over.
CString Response(const std::string& body) {
    return CString::FromUtf8("<?xml version=\"1.0\"?><nexdataresponse xmlns=\"x-schema:NexdataSchema.xml\">" + body +
                             "</nexdataresponse>");
}

TEST(PacsResponses, ErrorResponsesBecomeRequestFailures) {
    // Each row pairs a body with the fault code and detail expected from it. Blanks around the
    // number are allowed, and "-1" wraps to 4294967295 as an unsigned 32-bit value. A log element
    // without a level still gets the colon, hence ": no level", while no log element at all gives
    // "<Unknown error>".
    const struct {
        std::string body;
        unsigned long hise;
        const char* detail;
    } cases[] = {
        {"<errorresponse hise=\"5\"><log level=\"ERROR\">user locked</log></errorresponse>", 5, "ERROR: user locked"},
        {"<errorresponse hise=\"2\"/>", 2, "<Unknown error>"},
        {"<errorresponse hise=\" 24 \"><log>no level</log></errorresponse>", 24, ": no level"},
        {"<errorresponse hise=\"-1\"/>", 4294967295ul, "<Unknown error>"},
    };
    for (const auto& c : cases) {
        try {
            Read(L"the request", Response(c.body));
            // Reached only when Read returns, so a missing exception fails the row instead of
            // passing unnoticed.
            ADD_FAILURE() << c.body;
        } catch (const CPACSRequestFailed& e) {
            EXPECT_EQ(c.hise, e.GetHise()) << c.body;
            EXPECT_EQ(std::string(c.detail), e.GetDetail().ToUtf8()) << c.body;
            EXPECT_EQ(CString(L"the request"), e.GetContext());
        }
    }
    try {
        Read(L"r", Response("<errorresponse hise=\"2\"/>"));
    } catch (const CPACSRequestFailed& e) {
        const std::string text = e.ToString().ToUtf8();
        const std::string end = "Server error: <Unknown error>";
        // The position of the last match must equal the text length less the 29 characters of the
        // ending, so nothing may follow the detail.
        EXPECT_EQ(text.size() - end.size(), text.rfind(end)) << text;
    }
}

TEST(PacsResponses, UnreadableAnswersAreConnectionOrUnknownFailures) {
    // An error response whose code is a word, missing or empty yields no number. It is reported as
    // a connection failure, with the COM error kept as its cause.
    for (const char* body : {"<errorresponse hise=\"abc\"/>", "<errorresponse/>", "<errorresponse hise=\"\"/>"}) {
        try {
            Read(L"req", Response(body));
            ADD_FAILURE() << body;
        } catch (const CPACSConnectionFailure& e) {
            EXPECT_EQ(CString(L"req"), e.GetContext());
            ASSERT_NE(nullptr, e.GetCause()) << body;
            EXPECT_NE(nullptr, dynamic_cast<const CGExceptionWrapComError*>(e.GetCause())) << body;
        }
    }
    // Texts that are not well-formed XML raise a different type: the message stays empty and the
    // parser's complaint is in the detail.
    for (const char* text : {"", "<nexdataresponse>", "no xml at all", "<a></b>"}) {
        try {
            Read(L"req", CString::FromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const CPACSUnknownException& e) {
            EXPECT_EQ(CString(L"req"), e.GetContext());
            EXPECT_TRUE(e.GetMessage().IsEmpty());
            EXPECT_FALSE(e.GetDetail().IsEmpty()) << text;
        }
    }
    // An error element outside the namespace is no error response.
    EXPECT_NO_THROW(Read(L"req", CString(L"<nexdataresponse><errorresponse hise=\"5\"/></nexdataresponse>")));
}

TEST(PacsResponses, VersionsGroupsAndExamKeys) {
    // An empty argument leaves its element out altogether, so version("8", "") tests a missing
    // minor version, while version("2", " ") tests one that is present but blank.
    const auto version = [](const std::string& major, const std::string& minor) {
        std::string body = "<logonresponse><pacs-db-version>";
        if (!major.empty()) body += "<major-version>" + major + "</major-version>";
        if (!minor.empty()) body += "<minor-version>" + minor + "</minor-version>";
        return GetVersionInfo(Read(L"", Response(body + "</pacs-db-version></logonresponse>")));
    };
    EXPECT_EQ(NPacs::eDbVersion8, version("8", "3"));
    // The minor version decides only under major 2: 0 gives 2_0 and 1 gives 2_x. A minor that is
    // no number counts as 0.
    EXPECT_EQ(NPacs::eDbVersion2_0, version("2", "0"));
    EXPECT_EQ(NPacs::eDbVersion2_x, version("2", "1"));
    EXPECT_EQ(NPacs::eDbVersion2_0, version("2", "x"));
    EXPECT_EQ(NPacs::eDbVersion2_0, version("2", " "));
    EXPECT_EQ(NPacs::eDbVersion3, version("3", "7"));
    // Leading digits are enough, so "3rc" reads as 3.
    EXPECT_EQ(NPacs::eDbVersion3, version("3rc", "0"));
    EXPECT_EQ(NPacs::eUnknownVersion, version("5", "0"));
    // Both elements must be present: a known major alone gives the unknown version.
    EXPECT_EQ(NPacs::eUnknownVersion, version("8", ""));
    EXPECT_EQ(NPacs::eUnknownVersion, version("", "0"));
    EXPECT_EQ(NPacs::eUnknownVersion, GetVersionInfo(Read(L"", Response("<logonresponse/>"))));
    // Versions are compared by size, so the enumerators must keep this order.
    EXPECT_GT(NPacs::eDbVersion3, NPacs::eDbVersion2_x);

    RG<CString> groups;
    // Shows that the list is emptied before it is filled: with this entry kept, the size would be
    // 3.
    groups.Add(L"stale");
    // Only groups directly below the log-on response count; the one nested in x is skipped.
    GetGroupSettings(&groups, Read(L"", Response("<logonresponse><group>rad</group><x><group>no</group></x>"
                                                 "<group>a&amp;b</group></logonresponse>")));
    ASSERT_EQ(2, groups.GetSize());
    EXPECT_EQ(CString(L"rad"), groups[0]);
    EXPECT_EQ(CString(L"a&b"), groups[1]);

    const auto key = [](const std::string& inner) {
        return GetExamCKey(
            Read(L"", Response("<getexamkeyforstudyresponse><rp>" + inner + "</rp></getexamkeyforstudyresponse>")));
    };
    // Digits are read up to the first other character, and text without leading digits gives 0.
    EXPECT_EQ(123, key("<exam_ckey>123abc</exam_ckey>"));
    EXPECT_EQ(0, key("<exam_ckey/>"));
    EXPECT_EQ(0, key("<exam_ckey>abc</exam_ckey>"));
    // A number too large for a 32-bit int stops at the largest one instead of wrapping.
    EXPECT_EQ(2147483647, key("<exam_ckey>99999999999999</exam_ckey>"));
    // -1 means that there is no exam_ckey element, which callers can tell from the 0 of an empty
    // one.
    EXPECT_EQ(-1, key(""));
    EXPECT_EQ(-1, key("<exam_key>4</exam_key>"));
}

} // namespace
