// The RIS layer's access check, audit records and result translation as
// the implementation answers them: the script's answer or its failure
// (12744, no answer), audit lines in the configured file from this process
// and another one, and the location of a study asked of the database
// service in a process of its own.
#include "basecraft/gkey.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/implementation.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/tests/listservice.h"
#include "testsupport/freshprocess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace NSourceTest;

// Every test here drives a CImplementation directly: a request goes in as an NDcm::CSet, and the
// test compares the result code, the tags that come back and the messages logged under fixed
// numbers. The objects are built with an empty key path, so a script or the translate switch
// reaches them only through their setters. Audit set-up lasts for the life of a process, so the
// tests that send audit records run in fresh ones. The translation tests need a running list
// service, and the last test needs it absent.
constexpr NDcm::CTag kAnswer{0x3109, 0x1011};
constexpr NDcm::CTag kLocation{0x3109, 0x1010};

class HandlersTest : public CSourceFixture {
protected:
    // No service answers on this pipe. WithoutTheServiceATranslationFailsAndChangesNothing depends
    // on that: with a service there, its lookup could succeed.
    HandlersTest() : CSourceFixture(L"\\\\.\\pipe\\LvTaskLaneNoService\\Database") {}
};

TEST_F(HandlersTest, CheckAccessAnswersByTheScriptOrFailsWithoutAnswer) {
    const struct {
        // Names the case in the trace of a failed check.
        const char* what;
        const wchar_t* script;
        RISRESULT result;
        const char* answer; // null: none
    } cases[] = {
        {"granted for the patient", L"function Rule::Evaluate() { return dcmset.GetValue(0x00100020) == 'ID-1'; }",
         RIS_S_TRANSACTION_DONE, "TRUE"},
        {"refused for the user", L"function Rule::Evaluate() { return dcmset.GetValue(0x31091012) != 'guest'; }",
         RIS_S_TRANSACTION_DONE, "FALSE"},
        {"empty script", L"", RIS_E_TRANSACTION_FAILED, nullptr},
        {"syntax error", L"function Rule::Evaluate() { return ;;) true; }", RIS_E_TRANSACTION_FAILED, nullptr},
        // Ended by the host's default time-out.
        {"endless loop", L"function Rule::Evaluate() { for (;;) {} }", RIS_E_TRANSACTION_FAILED, nullptr},
    };
    CImplementation implementation{CString()};
    NDcm::CSet request;
    // The scripts read these values by tag number: the first finds 'ID-1' and yields true, while
    // the second compares 'guest' with 'guest' using != and yields false.
    request.InsertValue(NDcm::tagPatientID, L"ID-1");
    request.InsertValue(NDcm::CTag(0x3109, 0x1012), L"guest");
    request.InsertValue(NDcm::CTag(0x3109, 0x1029), L"ACCESS_VIEW");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One object serves all cases, so a new script must take effect even after an earlier one
        // has run.
        implementation.SetCheckAccessScript(c.script);
        // The log keeps growing from case to case, so each case compares with the count just
        // before it: the first failing script takes it from n to n + 1, the next from n + 1 to n +
        // 2.
        const std::size_t errors = m_log.Logged(12744).size();
        NDcm::CSet answer;
        EXPECT_EQ(implementation.Transaction(RIS_T_CHECK_ACCESS, request, &answer), c.result);
        if (c.answer) {
            // A refusal is also a completed transaction; only this text tells it from a grant, so
            // a caller has to read the answer and not just the result code.
            EXPECT_EQ(answer.GetString(kAnswer).ToUtf8(), c.answer);
            EXPECT_EQ(m_log.Logged(12744).size(), errors);
        } else {
            // A failed script leaves no answer tag at all, so it can be taken neither for a grant
            // nor for a refusal.
            EXPECT_EQ(answer.FindTag(kAnswer), answer.end());
            const auto logged = m_log.Logged(12744);
            // Stops the test here on a mismatch, because back() on an empty vector is undefined.
            ASSERT_EQ(logged.size(), errors + 1);
            EXPECT_EQ(logged.back().rfind("Script error: ", 0), 0u) << logged.back();
        }
    }
}

TEST_F(HandlersTest, AuditRecordsGoToTheConfiguredFileFromEveryProcess) {
    // The audit trail is set up once a process, from the key as the first
    // record finds it.
    NTest::InFreshProcess([&] {
        const std::string file = m_dir / "audit.log";
        {
            CGKey audit, logging;
            ASSERT_TRUE(audit.OpenVestral(L"AuditTrail", true));
            ASSERT_TRUE(audit.SetTagBool(L"Enable", true));
            ASSERT_TRUE(logging.Open(audit, L"Logging", true));
            ASSERT_TRUE(logging.SetTagCString(L"LogType", L"FILE"));
            ASSERT_TRUE(logging.SetTagCString(L"FileName", CString::FromUtf8(file)));
        }
        // The key is complete before this object sends its first record; values set later would
        // come too late for this process.
        CImplementation implementation{CString()};
        NDcm::CSet failed;
        // This value decides the severity mark of the line: ERROR is written as <E>, OK as <I>.
        failed.InsertValue(NDcm::CTag(0x3109, 0x1002), L"ERROR");
        failed.InsertValue(NDcm::CTag(0x3109, 0x1012), L"doe");
        failed.InsertValue(NDcm::CTag(0x3109, 0x1042), L"ws1");
        failed.InsertValue(NDcm::CTag(0x3109, 0x1028), L"ACCESS_VIEW");
        failed.InsertValue(NDcm::tagPatientID, L"ID-1");
        failed.InsertValue(NDcm::tagPatientName, L"Doe^John");
        failed.InsertValue(NDcm::tagStudyInstanceUID, L"1.2.3");
        NDcm::CSet anonymous;
        anonymous.InsertValue(NDcm::CTag(0x3109, 0x1002), L"OK");
        anonymous.InsertValue(NDcm::CTag(0x3109, 0x1028), L"ACCESS_QUERY");
        anonymous.InsertValue(NDcm::tagPatientID, L"ID-2");
        EXPECT_EQ(implementation.Notification(RIS_N_AUDIT_LOG, failed), RIS_S_OK);
        EXPECT_EQ(implementation.Notification(RIS_N_AUDIT_LOG, anonymous), RIS_S_OK);
        // Two records have been sent, yet the message appears once, because the set-up belongs to
        // the first record alone.
        EXPECT_EQ(m_log.Logged(12739), std::vector<std::string>{"Audit trail logging: ON"});

        const pid_t writer = NSessionTest::Spawn({LV_AUDIT_WRITER, "other", "ACCESS_PRINT"});
        ASSERT_GT(writer, 0);
        EXPECT_EQ(NSessionTest::ExitCode(writer), 0);
        // Sent after the other process has written and ended, so the fourth line shows that this
        // process still appends and does not overwrite the third.
        EXPECT_EQ(implementation.Notification(RIS_N_AUDIT_LOG, anonymous), RIS_S_OK);

        std::ifstream in(file);
        std::vector<std::string> lines;
        // Only lines containing "> [" count as records, and each is cut to start at its first '<',
        // which drops whatever stands before the severity mark.
        for (std::string line; std::getline(in, line);)
            if (line.find("> [") != std::string::npos) lines.push_back(line.substr(line.find('<')));
        ASSERT_EQ(lines.size(), 4u) << NTest::ReadFile(file);
        auto text = [](const std::string& line) { return line.substr(line.find("] ") + 2); };
        EXPECT_EQ(lines[0].substr(0, 3), "<E>");
        EXPECT_EQ(text(lines[0]), "doe, ws1, ACCESS_VIEW, ID-1, Doe^John, 1.2.3");
        EXPECT_EQ(lines[1].substr(0, 3), "<I>");
        // The user's place is kept even when empty, hence the leading comma, while a missing
        // workstation, patient name or study is left out together with its separator.
        EXPECT_EQ(text(lines[1]), ", ACCESS_QUERY, ID-2");
        EXPECT_EQ(text(lines[2]), "other, ACCESS_PRINT");
        EXPECT_EQ(text(lines[3]), ", ACCESS_QUERY, ID-2");
    });
}

// The audit trail is set up once a process, and the other handler tests set
// it up with a key: the test runs in a fresh run of this program, whichever
// test ran before it here.
class HandlersWithoutAuditTrailTest : public HandlersTest {};

TEST_F(HandlersWithoutAuditTrailTest, WithoutTheAuditTrailKeyRecordsGoNowhere) {
    NTest::InFreshProcess([this] {
        CImplementation implementation{CString()};
        NDcm::CSet record;
        record.InsertValue(NDcm::CTag(0x3109, 0x1012), L"doe");
        EXPECT_EQ(implementation.Notification(RIS_N_AUDIT_LOG, record), RIS_S_OK);
        // The sender still gets RIS_S_OK; this message is the only sign that records are not kept.
        EXPECT_EQ(m_log.Logged(12738), std::vector<std::string>{"Audit trail logging: OFF"});
    });
}

class TranslateTest : public CListServiceTest {};

TEST_F(TranslateTest, ResultsAreMarkedWithTheLocationOfTheirStudy) {
    // Only the UID ending in .50 is stored; the one ending in .51 is just as valid but unknown to
    // the service.
    ASSERT_TRUE(Store({"1.2.826.0.1.3680043.2.114.50", "ID-1", "Doe^John", "20260101", "100000", "CT", "kept"}));
    CImplementation implementation{CString()};
    implementation.SetTranslate(true);
    const struct {
        const char* what;
        const wchar_t* study; // null: none
        const wchar_t* given; // a location already there, or null
        const char* location;
    } cases[] = {
        {"stored here", L"1.2.826.0.1.3680043.2.114.50", nullptr, "Local"},
        {"unknown to the service", L"1.2.826.0.1.3680043.2.114.51", nullptr, "Archive"},
        {"without a valid UID", L"not a uid", nullptr, "N/A"},
        {"without UID", nullptr, nullptr, "N/A"},
        {"already marked", L"1.2.826.0.1.3680043.2.114.50", L"Elsewhere", "Elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NDcm::CSet set;
        if (c.study) set.InsertValue(NDcm::tagStudyInstanceUID, c.study);
        // The study of this case is stored and would otherwise give "Local", so the expected
        // "Elsewhere" proves that an existing mark wins.
        if (c.given) NListTags::PutPrivate(&set, kLocation, c.given);
        // The same set is request and answer, so the location is added in place beside the UID it
        // is derived from.
        EXPECT_EQ(implementation.Transaction(RIS_T_PROCESS_DCMSET, set, &set), RIS_S_TRANSACTION_DONE);
        EXPECT_EQ(set.GetString(kLocation).ToUtf8(), c.location);
    }
}

// Without the service the result stays as it was and the request fails.
TEST_F(HandlersTest, WithoutTheServiceATranslationFailsAndChangesNothing) {
    CImplementation implementation{CString()};
    implementation.SetTranslate(true);
    NDcm::CSet set;
    set.InsertValue(NDcm::tagStudyInstanceUID, L"1.2.826.0.1.3680043.2.114.50");
    EXPECT_EQ(implementation.Transaction(RIS_T_PROCESS_DCMSET, set, &set), RIS_E_TRANSACTION_FAILED);
    // An unreachable service must not look like an unknown study, which would have been marked
    // "Archive".
    EXPECT_EQ(set.FindTag(kLocation), set.end());
    EXPECT_EQ(m_log.Logged(12746).size(), 1u);
}

} // namespace
