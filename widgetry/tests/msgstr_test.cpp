// Localised message texts: slots filled in order, values beyond the slots or
// into a text that was not found appended after a blank, and the slot check.
#include "widgetry/msgstr.h"

#include "basecraft/guid.h"
#include "platform/ui/resources.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<int, unsigned int, unsigned long, double, const wchar_t*, CString, CGUID>;

struct LogLine {
    int id;
    std::string text;
};

struct Case {
    const char* name;
    unsigned int id;
    int slots;
    bool check;
    std::vector<Value> values;
    const wchar_t* expected;
    std::vector<LogLine> logged;
};

class MsgStr : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CString error;
        s_bundle = NUi::CResourceBundle::Load(CString::FromUtf8(LV_MSGSTR_BUNDLE), &error);
        ASSERT_TRUE(s_bundle) << error.ToUtf8();
        NUi::AddResourceBundle(s_bundle);
    }
    static void TearDownTestSuite() {
        NUi::RemoveResourceBundle(s_bundle.get());
        s_bundle.reset();
    }
    void TearDown() override { CUIMsgStr::SetCheckValid(false); }

    static std::shared_ptr<const NUi::CResourceBundle> s_bundle;
};
std::shared_ptr<const NUi::CResourceBundle> MsgStr::s_bundle;

TEST_F(MsgStr, EdgeCases) {
    // The bundle's texts: 50001 "Study %1 has %2 images", 50002 "%1 and again %1",
    // 50003 "%1", 50004 "%1 and %3", 50005 "Only %12 here", 50006 "Value %1, later %2".
    const unsigned int kMissing = 49999;
    const std::vector<Case> cases = {
        {"both slots", 50001, 2, false, {L"CT1", 42}, L"Study CT1 has 42 images", {}},
        {"third value appended",
         50001,
         2,
         false,
         {L"CT1", 42, 7},
         L"Study CT1 has 42 images 7",
         {{11626, "CUIMsgStr: Tried to stream in on slot 3 of 2"}}},
        {"unknown id",
         kMissing,
         1,
         false,
         {L"a", 5},
         L" a 5",
         {{11625, "CUIMsgStr: Tried to stream in on an invalid string"},
          {11625, "CUIMsgStr: Tried to stream in on an invalid string"}}},
        {"no text, no slot",
         CUIMsgStr::kNoText,
         0,
         false,
         {L"x"},
         L" x",
         {{11626, "CUIMsgStr: Tried to stream in on slot 1 of 0"}}},
        {"no text, one slot", CUIMsgStr::kNoText, 1, false, {L"x"}, L"", {}},
        {"ten slots",
         50001,
         10,
         false,
         {L"a"},
         L"Study %1 has %2 images a",
         {{11625, "CUIMsgStr: Tried to stream in on an invalid string"}}},
        {"negative slots",
         50001,
         -1,
         false,
         {L"a"},
         L"Study %1 has %2 images a",
         {{11625, "CUIMsgStr: Tried to stream in on an invalid string"}}},
        {"slot used twice", 50002, 1, false, {L"X"}, L"X and again X", {}},
        {"value holding a later slot", 50006, 2, false, {L"%2", 3}, L"Value 3, later 3", {}},
        {"slot left unfilled", 50001, 2, false, {L"a"}, L"Study a has %2 images", {}},
        {"numbers", 50006, 2, false, {0.5, 1234567.0}, L"Value 0.5, later 1.23457e+06", {}},
        {"unsigned and negative", 50006, 2, false, {4294967295u, -12}, L"Value 4294967295, later -12", {}},
        {"unsigned long and UID",
         50006,
         2,
         false,
         {123456789012ul, CGUID(L"1.2.840.10008.1.2")},
         L"Value 123456789012, later 1.2.840.10008.1.2",
         {}},
        {"two-digit mark filled as text", 50005, 1, false, {L"A"}, L"Only A2 here", {}},
        {"check: declared slot missing",
         50003,
         2,
         true,
         {L"v"},
         L"%1 v",
         {{11628, "CUIMsgStr: Slot %2 in string with ID 50003 was not found"}, {11625, ""}}},
        {"check: slot not declared",
         50004,
         1,
         true,
         {L"v"},
         L"%1 and %3 v",
         {{11629, "CUIMsgStr: Slot %3 in string with ID 50004 should not have been found"}, {11625, ""}}},
        {"check: two-digit mark is no slot",
         50005,
         1,
         true,
         {},
         L"Only %12 here",
         {{11628, "CUIMsgStr: Slot %1 in string with ID 50005 was not found"}}},
        {"check: unknown id",
         kMissing,
         0,
         true,
         {},
         L"",
         {{11627, "CUIMsgStr: String id 49999 was not found in the string resources"}}},
        {"check: sound text", 50001, 2, true, {L"CT1", 42}, L"Study CT1 has 42 images", {}},
        {"check: no text id", CUIMsgStr::kNoText, 0, true, {}, L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        CUIMsgStr::SetCheckValid(c.check);
        CUIMsgStr msg(c.id, c.slots);
        for (const Value& v : c.values) std::visit([&](const auto& x) { msg << x; }, v);
        EXPECT_EQ(msg.ToString(), CString(c.expected));
        EXPECT_EQ(static_cast<CString>(msg), CString(c.expected));

        std::vector<std::string> all;
        for (int id : {11625, 11626, 11627, 11628, 11629})
            for (const std::string& line : log.Logged(id)) all.push_back(std::to_string(id) + " " + line);
        for (const LogLine& l : c.logged) {
            const auto& got = log.Logged(l.id);
            EXPECT_FALSE(got.empty()) << l.id;
            if (!l.text.empty() && !got.empty()) {
                EXPECT_EQ(got.front(), l.text);
            }
        }
        EXPECT_EQ(all.size(), c.logged.size());
    }
}

TEST_F(MsgStr, CopiesKeepTheirOwnState) {
    CUIMsgStr a(50001, 2);
    a << L"MR";
    CUIMsgStr b(a);
    b << 3;
    a << 9;
    EXPECT_EQ(a.ToString(), CString(L"Study MR has 9 images"));
    EXPECT_EQ(b.ToString(), CString(L"Study MR has 3 images"));
    CUIMsgStr c(CUIMsgStr::kNoText, 0);
    c = b;
    c << L"more";
    EXPECT_EQ(c.ToString(), CString(L"Study MR has 3 images more"));
}

} // namespace
