// Checking data sets against tag-usage lists: the first problem decides the
// status, every problem is logged, and an association remembers which
// unexpected tags it has already reported.
#include "basecraft/exceptions.h"
#include "tagstream/net/association.h"
#include "tagstream/set.h"
#include "tagstream/status.h"
#include "tagstream/tagusage.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace NDcm {
namespace {

// An association without transport: only its memory of reported tags is used.
class CNoTransport : public CAssoc {
public:
    CNoTransport() : CAssoc(false) {}
    void CloseTransport(WORD) override {}
    bool IsBlocking() const override { return false; }
    void CancelBlockingCall() override {}
    bool IsDataAvailable(void*, unsigned int) override { return false; }
    int WaitForData(WORD) override { return 2; }
    bool Read(void*, int) override { return false; }
    bool Write(const CBuffer*, int) override { return false; }
};

const CTag kA(0x0000, 0x0002);
const CTag kB(0x0000, 0x0100);
const CTag kC(0x0000, 0x0110);
const CTag kD(0x0000, 0x0700);
const CTag kExtra(0x0000, 0x0600);

class SetValid : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir.Path() + "/log.txt"};
};

TEST_F(SetValid, StatusHoldsTheFirstProblemAndTheLogHoldsAll) {
    struct Case {
        const char* name;
        void (*fill)(CSet*);
        int expected;
        int missing, empty; // log lines 10398 and 10399
    };
    const CTagUsage usage[] = {{kA, 1}, {kB, 2}, {kC, 3}, {CTag(), 1}};
    const Case cases[] = {
        {"empty set", [](CSet*) {}, 0x0120, 2, 0},
        {"type 2 present but empty passes",
         [](CSet* s) {
             s->InsertValue(kA, L"1.2.3");
             s->InsertEmptyValue(kB);
         },
         0, 0, 0},
        {"type 1 empty",
         [](CSet* s) {
             s->InsertEmptyValue(kA);
             s->InsertValue(kB, 1);
         },
         0x0121, 0, 1},
        {"empty type 1 first, then a missing type 2", [](CSet* s) { s->InsertEmptyValue(kA); }, 0x0121, 1, 1},
        {"type 3 may be missing",
         [](CSet* s) {
             s->InsertValue(kA, L"1.2");
             s->InsertValue(kB, 7);
         },
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before10398 = m_log.Logged(10398).size(), before10399 = m_log.Logged(10399).size();
        CSet set;
        c.fill(&set);
        CStatus status;
        EXPECT_EQ(set.IsValid(&status, usage, false, nullptr, nullptr), c.expected == 0);
        EXPECT_EQ(status.GetValue(), c.expected);
        EXPECT_EQ(int(m_log.Logged(10398).size() - before10398), c.missing);
        EXPECT_EQ(int(m_log.Logged(10399).size() - before10399), c.empty);
    }
    // The status names the first offending attribute.
    CSet set;
    CStatus status;
    set.IsValid(&status, usage, false, nullptr, nullptr);
    EXPECT_EQ(status.GetAttribute(), kA);
}

TEST_F(SetValid, UnexpectedElementsWarnOncePerAssociationAndLeaveTheStatus) {
    const CTagUsage usage[] = {{kB, 2}, {CTag(), 1}};
    CNoTransport assoc;
    for (int round = 0; round < 2; ++round) {
        CSet set;
        set.InsertValue(kB, 1);
        set.InsertValue(kExtra, L"DEST");
        CStatus status;
        EXPECT_TRUE(set.IsValid(&status, usage, false, nullptr, &assoc));
        EXPECT_EQ(status.GetValue(), 0);
    }
    ASSERT_EQ(m_log.Logged(10397).size(), 1u);
    EXPECT_EQ(m_log.Logged(10397)[0], "(0000, 0600): element not allowed in message/IOD");
    EXPECT_TRUE(assoc.HasReportedTag(kExtra));

    // Without an association every set is reported; allowed others never are.
    CSet set;
    set.InsertValue(kB, 1);
    set.InsertValue(kExtra, L"DEST");
    CStatus status;
    set.IsValid(&status, usage, false, nullptr, nullptr);
    set.IsValid(&status, usage, false, nullptr, nullptr);
    set.IsValid(&status, usage, true, nullptr, nullptr);
    EXPECT_EQ(m_log.Logged(10397).size(), 3u);
}

TEST_F(SetValid, ValuesThatMustRepeatTheRequest) {
    // The response's (0000,0120) must equal the request's (0000,0110).
    const CTagUsage usage[] = {{CTag(0x0000, 0x0120), 4, CTag(0x0000, 0x0110)}, {kD, 4}, {CTag(), 1}};
    CSet request;
    request.InsertValue(CTag(0x0000, 0x0110), 17);
    request.InsertValue(kD, 2);

    CSet same;
    same.InsertValue(CTag(0x0000, 0x0120), 17);
    CStatus ok;
    EXPECT_TRUE(same.IsValid(&ok, usage, false, &request, nullptr));

    CSet other;
    other.InsertValue(CTag(0x0000, 0x0120), 18);
    other.InsertValue(kD, 2);
    CStatus bad;
    EXPECT_FALSE(other.IsValid(&bad, usage, false, &request, nullptr));
    EXPECT_EQ(bad.GetValue(), 0x0106);
    EXPECT_EQ(m_log.Logged(10400).size(), 1u);

    // A request without the value to compare with is a caller's error.
    CSet empty;
    CStatus status;
    EXPECT_THROW(other.IsValid(&status, usage, false, &empty, nullptr), CGArgumentException);
}

} // namespace
} // namespace NDcm
