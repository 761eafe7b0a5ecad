// The access check and audit records sent through the RIS: what the check
// decides from the answer, which records the scripted implementation gets,
// and refused result operations that run nothing.
#include "risfixture.h"

#include "basecraft/guid.h"
#include "basecraft/userinfo.h"
#include "modelcore/dicomiod.h"
#include "orderlink/risresults.h"
#include "orderlink/risstudy.h"
#include "orderlink/risutils.h"
#include "svcbridge/protocol.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

namespace {

using NTest::CRisTest;

class RisAccess : public CRisTest {
protected:
    // A checking implementation that also keeps the audit trail.
    CGKey Checker(const wchar_t* answer) {
        CGKey key = Scripted(L"Checker", L"Checker", {10, 11, 12, 13, 14});
        RG<CString> kinds;
        kinds.Add(L"18");
        key.SetTagRGCString(L"Transactions", kinds);
        key.SetTagCString(L"Access", answer);
        for (const wchar_t* f : {L"Transaction", L"Notification", L"ResultRetrieve", L"ResultStore", L"ResultRemove"})
            Assign(f, {L"Checker"});
        return key;
    }
    std::string Record(const std::string& outcome, const std::string& text) {
        return "Notification(33|" + outcome + "|" + text + "|" + NGUserInfo::GetUserNameW().ToUtf8() + ");";
    }
};

TEST_F(RisAccess, TheAnswerDecidesAndEachDecisionIsAudited) {
    const struct {
        const char* name;
        const wchar_t* answer;
        int kind;
        bool allowed;
        std::string calls;
        size_t errors10790;
    } cases[] = {
        {"TRUE", L"TRUE", ACCESS_VIEW, true, "Transaction(18);" + Record("", "Access check : ACCESS_VIEW"), 0},
        {"lower case", L"true", ACCESS_VIEW, false, "Transaction(18);" + Record("ERROR", "Access check : ACCESS_VIEW"), 0},
        {"one", L"1", ACCESS_PRINT, false, "Transaction(18);" + Record("ERROR", "Access check : ACCESS_PRINT"), 0},
        {"no answer", L"-", ACCESS_VIEW, false, "Transaction(18);", 1},
        // The text's trailing space does not survive as a DICOM text value.
        {"unknown kind", L"TRUE", 9, true, "Transaction(18);" + Record("", "Access check :"), 0},
    };
    CGKey checker = Checker(L"TRUE");
    ASSERT_TRUE(Init());
    CString before = Manager()->GetDll(0)->Implementation()->Access()->GetErrorText(NTest::kScriptedLog);
    size_t errorsBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        checker.SetTagCString(L"Access", c.answer);
        NDcm::CSet set;
        set.InsertValue(NDcm::CTag(0x0010, 0x0020), L"PID1");
        EXPECT_EQ(NRUtils::IsAccessAllowed(static_cast<EAccess>(c.kind), set), c.allowed);
        const std::string calls = Calls(0);
        EXPECT_EQ(calls.substr(before.GetLength()), c.calls);
        EXPECT_EQ(m_log->Logged(10790).size() - errorsBefore, c.errors10790);
        EXPECT_EQ(set.GetSize(), 1);
        before = CString::FromUtf8(calls);
        errorsBefore = m_log->Logged(10790).size();
    }
}

TEST_F(RisAccess, WithoutACheckerAccessIsAllowedUnlessTheConfiguredOneIsNotLoaded) {
    ASSERT_TRUE(Init());
    NDcm::CSet set;
    EXPECT_TRUE(NRUtils::IsAccessAllowed(ACCESS_DELETE, set));
    EXPECT_TRUE(m_log->Logged(10790).empty());
    Manager()->Terminate();

    // The configured checker's file is gone: nothing answers, yet the check
    // must not pass by default.
    Implementation(L"Checker", L"/nonexistent/checker.so");
    Assign(L"Transaction", {L"Checker"});
    ASSERT_TRUE(Init());
    EXPECT_EQ(m_log->Logged(10792).size(), 1u);
    EXPECT_EQ(m_log->Logged(10799).size(), 1u);
    EXPECT_FALSE(NRUtils::IsAccessAllowed(ACCESS_VIEW, set));
    EXPECT_EQ(m_log->Logged(10790).size(), 1u);
}

TEST_F(RisAccess, RefusedResultOperationsRunNothingAndGrantedOnesAreAudited) {
    Checker(L"no");
    ASSERT_TRUE(Init());
    ref_ptr<IRisSafeResult> out;
    EXPECT_EQ(Manager()->RetrieveResult(new CRRisStudy, 0, &out), RIS_E_ACCESS_DENIED);
    EXPECT_EQ(Manager()->StoreResult(new CRRisSafeResult), RIS_E_ACCESS_DENIED);
    EXPECT_EQ(Manager()->RemoveResult(new CRRisSafeResult), RIS_E_ACCESS_DENIED);
    EXPECT_EQ(Calls(0), "Transaction(18);" + Record("ERROR", "Access check : ACCESS_VIEW") + "Transaction(18);" +
                            Record("ERROR", "Access check : ACCESS_SAVE") + "Transaction(18);" +
                            Record("ERROR", "Access check : ACCESS_DELETE"));
    Manager()->Terminate();

    Checker(L"TRUE");
    ASSERT_TRUE(Init());
    EXPECT_EQ(Manager()->RemoveResult(new CRRisSafeResult), RIS_S_OK);
    EXPECT_EQ(Calls(0), "Transaction(18);" + Record("", "Access check : ACCESS_DELETE") + "RemoveResult;" +
                            Record("", "Report remove"));
}

TEST_F(RisAccess, EventRecordsKeepTheCallersSetAndARefusedRecordIsLogged) {
    CGKey key = Checker(L"TRUE");
    key.SetTagDWORD(L"Notify", static_cast<DWORD>(RIS_E_NOT_IMPLEMENTED));
    ASSERT_TRUE(Init());
    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(0x0010, 0x0020), L"PID1");
    NRUtils::LogAuditTrail(L"Study exported", set, false);
    EXPECT_EQ(set.GetSize(), 1);
    EXPECT_EQ(Calls(0), Record("ERROR", "Study exported"));
    const auto refused = m_log->Logged(10787);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], "Audit record not taken by the RIS: result 0x80040001");
}

TEST_F(RisAccess, AnObjectsValuesGoWithTheRequest) {
    Checker(L"TRUE");
    ASSERT_TRUE(Init());
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::CTag(0x0008, 0x0016), CGUID(L"1.2.840.10008.5.1.4.1.1.7"));
    set->InsertValue(NDcm::CTag(0x0008, 0x0018), CGUID(L"1.2.3.4.5"));
    set->InsertValue(NDcm::CTag(0x0010, 0x0020), L"PID9");
    const std::unique_ptr<CDDicomIOD> image = CDDicomIOD::CreateInstance(std::move(set), CGUID(L"1.2.840.10008.1.2.1"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(NRUtils::IsAccessAllowed(ACCESS_PRINT, image.get()));
    // The audit record of the decision carries the object's patient.
    EXPECT_EQ(Manager()->GetDll(0)->Implementation()->Access()->GetErrorText(RisCode(0x7FFF0001u)), L"-|-|PID9|Access check : ACCESS_PRINT");
}

TEST_F(RisAccess, ASessionWhoseClientIsUnknownIsDeniedWithoutAsking) {
    Checker(L"TRUE");
    ASSERT_TRUE(Init());
    // A server session that has no connection: its peer's account cannot be read.
    const ref_ptr<CSProtocol> session(new CSProtocol(false));
    EXPECT_FALSE(NRUtils::IsAccessAllowed(*session, ACCESS_VIEW, CGUID(L"1.2.3")));
    EXPECT_EQ(Calls(0), "");
}

} // namespace
