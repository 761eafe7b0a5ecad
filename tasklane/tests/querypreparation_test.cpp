// Query preparation: the "%TODAY" expressions at a pinned day and zone, the
// time bounds they leave for the results, and "%USERNAME%".
#include "tasklane/lists/querypreparation.h"

#include "basecraft/userinfo.h"
#include "tagstream/element.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "testsupport/timezone.h"

#include <gtest/gtest.h>

namespace {

using NQueryPrep::CDateTimeFilter;

constexpr NDcm::CTag kStartDate(0x0032, 0x1000);
constexpr NDcm::CTag kStartTime(0x0032, 0x1001);

// 2026-12-31 10:30:00 UTC: already 2027-01-01 00:30 fourteen hours east, so
// the day comes from the local calendar and the offsets cross a year.
long long PinnedNow() { return 1798713000LL; }

class QueryPrep : public NTest::CTimeZoneTest {
protected:
    void SetUp() override {
        Use("XXX-14");
        m_old = NQueryPrep::SetClock(&PinnedNow);
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
    }
    void TearDown() override {
        m_log.reset();
        NQueryPrep::SetClock(m_old);
        NTest::CTimeZoneTest::TearDown();
    }

    NTest::CTempDir m_dir;
    std::unique_ptr<NTest::CLogCapture> m_log;
    NQueryPrep::Clock m_old = nullptr;
};

NDcm::CElement& ElementOf(NDcm::CSet& set, NDcm::CTag tag) {
    for (NDcm::CElement& e : set)
        if (e.GetTag() == tag) return e;
    throw std::logic_error("no such element");
}

CString Text(const NDcm::CSet& set, NDcm::CTag tag) {
    const NDcm::CValue* v = set.FindValue(tag);
    return v ? v->GetUnformattedString() : CString(L"<absent>");
}

TEST_F(QueryPrep, TodayExpressionsExpandCharacterForCharacterAtAPinnedDay) {
    const struct {
        const wchar_t* stored;
        const wchar_t* expanded;
        const wchar_t* lower;
        const wchar_t* upper;
        // The working copy that warning 12723 shows, when malformed.
        const wchar_t* malformed;
    } cases[] = {
        {L"%TODAY%", L"20270101", L"", L"", nullptr},
        {L"%TODAY-1%", L"20261231", L"", L"", nullptr},
        {L"%TODAY+1%", L"20270102", L"", L"", nullptr},
        {L"%TODAY-7%-%TODAY%", L"20261225-20270101", L"", L"", nullptr},
        {L"%TODAY-0.5%-", L"20261231-", L"20261231\\120000", L"", nullptr},
        {L"-%TODAY+0.25%", L"-20270101", L"", L"20270101\\060000", nullptr},
        {L"%TODAY-1%-%TODAY-0.5%", L"20261231-20261231", L"", L"20261231\\120000", nullptr},
        {L"%TODAY-1.5%", L"20261230", L"", L"20261230\\120000", nullptr},
        {L"%TODAYabc%", L"20270101", L"", L"", nullptr},
        {L"%TODAY-1.0%", L"20261231", L"", L"", nullptr},
        {L"%TODAY 2e1%", L"20270121", L"", L"", nullptr},
        {L"%TODAY-1", L"%TODAY-1", L"", L"", L"%TODAY-1"},
        // Offsets that leave the years of a date are as malformed.
        // Expressions expanded before it are dropped with the copy.
        {L"%TODAY-1%-%TODAY+3000000%", L"%TODAY-1%-%TODAY+3000000%", L"", L"", L"20261231-%TODAY+3000000%"},
        {L"%TODAY-1e400%", L"%TODAY-1e400%", L"", L"", L"%TODAY-1e400%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.stored).ToUtf8());
        const int before = static_cast<int>(m_log->Logged(12723).size());
        NDcm::CSet set;
        ASSERT_TRUE(set.InsertValue(NDcm::tagStudyDate, c.stored));
        CString lower, upper;
        NQueryPrep::ExpandTodayExpression(&ElementOf(set, NDcm::tagStudyDate), &lower, &upper);
        EXPECT_EQ(Text(set, NDcm::tagStudyDate), CString(c.expanded));
        EXPECT_EQ(lower, CString(c.lower));
        EXPECT_EQ(upper, CString(c.upper));
        const auto logged = m_log->Logged(12723);
        ASSERT_EQ(static_cast<int>(logged.size()), before + (c.malformed ? 1 : 0));
        if (c.malformed) {
            EXPECT_EQ(logged.back(), "Incorrect datum format in query" + CString(c.malformed).ToUtf8());
        }
    }
}

TEST_F(QueryPrep, FormatOffsetDateGoesBackFromLocalMidnight) {
    CString text;
    ASSERT_TRUE(NQueryPrep::FormatOffsetDate(-0.25, true, &text));
    EXPECT_EQ(text, L"20261231\\180000");
    ASSERT_TRUE(NQueryPrep::FormatOffsetDate(0, false, &text));
    EXPECT_EQ(text, L"20270101");
    EXPECT_FALSE(NQueryPrep::FormatOffsetDate(-800000, false, &text));
}

TEST_F(QueryPrep, FilterBlanksThePairedTimeKeyAndChecksTheBoundsOfEachDateKey) {
    NDcm::CSet keys;
    keys.InsertValue(NDcm::tagStudyDate, L"%TODAY-0.5%-");
    keys.InsertValue(NDcm::tagStudyTime, L"0800-0900");
    keys.InsertValue(kStartDate, L"-%TODAY+0.25%");
    keys.InsertValue(kStartTime, L"1000");
    const CDateTimeFilter filter(&keys);
    ASSERT_EQ(filter.GetSize(), 2);
    EXPECT_EQ(Text(keys, NDcm::tagStudyDate), L"20261231-");
    EXPECT_EQ(Text(keys, NDcm::tagStudyTime), L"");
    EXPECT_EQ(Text(keys, kStartDate), L"-20270101");
    EXPECT_EQ(Text(keys, kStartTime), L"");

    const struct {
        const wchar_t *date, *time, *startDate, *startTime;
        bool match;
    } results[] = {
        {L"20261231", L"120000", L"20270101", L"060000", true},
        {L"20261231", L"115959.999", L"20270101", L"060000", false},
        {L"20261231", L"120000.5", L"20270101", L"055959", true},
        {L"20270101", L"000000", L"20270101", L"060000.1", false},
        // Without a time the date-time text is empty: below any lower
        // bound, within any upper one.
        {L"20261231", nullptr, L"20270101", L"060000", false},
        {L"20261231", L"130000", L"20270101", nullptr, true},
    };
    for (const auto& r : results) {
        NDcm::CSet result;
        result.InsertValue(NDcm::tagStudyDate, r.date);
        if (r.time) result.InsertValue(NDcm::tagStudyTime, r.time);
        result.InsertValue(kStartDate, r.startDate);
        if (r.startTime) result.InsertValue(kStartTime, r.startTime);
        EXPECT_EQ(filter.Match(result), r.match) << CString(r.time ? r.time : L"-").ToUtf8() << " "
                                                 << CString(r.startTime ? r.startTime : L"-").ToUtf8();
    }
}

TEST_F(QueryPrep, WholeDayOffsetsKeepTheStoredTimeKey) {
    NDcm::CSet keys;
    keys.InsertValue(NDcm::tagStudyDate, L"%TODAY%-%TODAY+1%");
    keys.InsertValue(NDcm::tagStudyTime, L"0800-0900");
    const CDateTimeFilter filter(&keys);
    EXPECT_EQ(filter.GetSize(), 0);
    EXPECT_EQ(Text(keys, NDcm::tagStudyDate), L"20270101-20270102");
    EXPECT_EQ(Text(keys, NDcm::tagStudyTime), L"0800-0900");
}

TEST_F(QueryPrep, UnpairedDateKeyIsItsOwnTimeKey) {
    EXPECT_EQ(CDateTimeFilter::GetTimeTag(kStartDate), kStartTime);
    const NDcm::CTag acquisition(0x0008, 0x0022);
    EXPECT_EQ(CDateTimeFilter::GetTimeTag(acquisition), acquisition);
    ASSERT_EQ(m_log->Logged(12724).size(), 1u);
    EXPECT_EQ(m_log->Logged(12724).back(), "Could not find time field for date field: (0008, 0022)");
    // Such a date keeps its expanded days rather than being blanked as its own time key.
    NDcm::CSet keys;
    keys.InsertValue(acquisition, L"%TODAY-0.5%-");
    const CDateTimeFilter filter(&keys);
    EXPECT_FALSE(Text(keys, acquisition).IsEmpty());
    EXPECT_EQ(Text(keys, acquisition).Find(L"%TODAY"), -1);
}

TEST_F(QueryPrep, UserNameReplacesTextKeysButNotDates) {
    NDcm::CSet keys;
    keys.InsertValue(NDcm::tagPatientName, L"%USERNAME%^X");
    keys.InsertValue(NDcm::tagPatientID, L"a%USERNAME%b%USERNAME%");
    keys.InsertValue(NDcm::tagStudyDate, L"%USERNAME%");
    NQueryPrep::ReplaceQueryVariable(&keys, L"%USERNAME%", L"jdoe");
    EXPECT_EQ(Text(keys, NDcm::tagPatientName), L"jdoe^X");
    EXPECT_EQ(Text(keys, NDcm::tagPatientID), L"ajdoebjdoe");
    EXPECT_EQ(Text(keys, NDcm::tagStudyDate), L"%USERNAME%");
    // The placeholder is matched with its case.
    NQueryPrep::ReplaceQueryVariable(&keys, L"JDOE", L"x");
    EXPECT_EQ(Text(keys, NDcm::tagPatientName), L"jdoe^X");
}

TEST_F(QueryPrep, MatchesQueryExpandsTheStoredQueryForEachSet) {
    NDcm::CSet query;
    query.InsertValue(NDcm::tagPatientName, L"SMITH*");
    query.InsertValue(NDcm::tagPatientID, L"%USERNAME%");
    query.InsertValue(NDcm::tagStudyDate, L"%TODAY-0.5%-");
    const CString user = NGUserInfo::GetUserNameW();

    NDcm::CSet set;
    set.InsertValue(NDcm::tagPatientName, L"SMITH^JOHN");
    set.InsertValue(NDcm::tagPatientID, user);
    set.InsertValue(NDcm::tagStudyDate, L"20261231");
    set.InsertValue(NDcm::tagStudyTime, L"130000");
    EXPECT_TRUE(NQueryPrep::MatchesQuery(query, set));
    // The stored query itself stays as it was.
    EXPECT_EQ(Text(query, NDcm::tagStudyDate), L"%TODAY-0.5%-");

    set.InsertValue(NDcm::tagStudyTime, L"110000");
    EXPECT_FALSE(NQueryPrep::MatchesQuery(query, set));
    set.InsertValue(NDcm::tagStudyTime, L"130000");
    set.InsertValue(NDcm::tagPatientName, L"JONES^JOHN");
    EXPECT_FALSE(NQueryPrep::MatchesQuery(query, set));
    set.InsertValue(NDcm::tagPatientName, L"SMITH^JOHN");
    set.InsertValue(NDcm::tagPatientID, user + L"x");
    EXPECT_FALSE(NQueryPrep::MatchesQuery(query, set));
}

} // namespace
