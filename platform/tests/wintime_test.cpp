/*
 * Checks conversions between calendar fields, 64-bit FILETIME counts and DATE values, mostly by
 * going one way, comparing with a reference, then coming back. The references are tables of known
 * values, the date command, and the original input of randomly drawn round trips. Fields turns a
 * SYSTEMTIME into text, so most comparisons are of strings and a failure shows both readings. The
 * time zone tests first set a zone with Use, because the local conversions depend on it. The
 * COleDateTime tests rest on the same helpers but count weekdays from 1, where SYSTEMTIME counts
 * from 0.
 */
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "testsupport/tempdir.h"

#include "testsupport/systemtime.h"
#include "testsupport/timezone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NTest::St;

// The layout matters to the callers: it must match the format given to date(1) below, and with a
// four-digit year the first 19 characters are exactly the date and the time to the second.
std::string Fields(const SYSTEMTIME& st) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d w%d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return buf;
}

// Known instants (FILETIME values from Python's datetime, the last two the
// documented Windows limits) and their fields with the day of the week.
TEST(WinTime, KnownInstantsBothWays) {
    const struct {
        SYSTEMTIME st;
        ULONGLONG ft;
        // Sunday is 0 here. The weekday of 30827 can be read off 2027 because 400 Gregorian years
        // are 146097 days, exactly 20871 weeks, and the two years lie 72 such cycles apart.
        int dayOfWeek;
    } cases[] = {
        {St(1601, 1, 1), 0ULL, 1},
        {St(1900, 3, 1), 94405824000000000ULL, 4}, // 1900 has no 29 February
        {St(1970, 1, 1), 116444736000000000ULL, 4},
        {St(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ULL, 2}, // 2000 has one
        {St(2024, 2, 29, 23, 59, 59, 999), 133537247999990000ULL, 4},
        {St(2025, 3, 14, 13, 5, 9, 7), 133864311090070000ULL, 5},
        {St(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ULL, 5},
        {St(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ULL, 5}, // weekday of 2027-12-31: 400-year cycle
    };
    for (const auto& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(NPlat::SystemTimeToFileTime(c.st, &ft)) << Fields(c.st);
        EXPECT_EQ(NPlat::ToU64(ft), c.ft) << Fields(c.st);
        SYSTEMTIME back;
        ASSERT_TRUE(NPlat::FileTimeToSystemTime(NPlat::ToFileTime(c.ft), &back));
        SYSTEMTIME expected = c.st;
        // The weekday is an output only: it plays no part in the conversion to FILETIME, so the
        // expected one is put in just before the comparison.
        expected.wDayOfWeek = static_cast<WORD>(c.dayOfWeek);
        EXPECT_EQ(Fields(back), Fields(expected));
    }
}

TEST(WinTime, LargestFileTime) {
    SYSTEMTIME st;
    // This is the largest count that is still positive as a signed 64-bit number. One more sets
    // the top bit, and from there on the conversion must refuse.
    ASSERT_TRUE(NPlat::FileTimeToSystemTime(NPlat::ToFileTime(0x7FFFFFFFFFFFFFFFULL), &st));
    EXPECT_EQ(Fields(st), "30828-09-14 02:48:05.477 w4");
    EXPECT_FALSE(NPlat::FileTimeToSystemTime(NPlat::ToFileTime(0x8000000000000000ULL), &st));
    EXPECT_FALSE(NPlat::FileTimeToSystemTime(NPlat::ToFileTime(~0ULL), &st));
    // The fields of that last value are out of the range that converts back.
    FILETIME ft;
    EXPECT_FALSE(NPlat::SystemTimeToFileTime(St(30828, 9, 14, 2, 48, 5, 477), &ft));
}

TEST(WinTime, InvalidFieldsAreRefused) {
    // The rows lie just outside a limit of the calendar, the clock or the FILETIME range, whose
    // zero is the start of 1601. 1900 and 2100 divide by 100 but not by 400, so they have no 29
    // February.
    const SYSTEMTIME bad[] = {
        St(1600, 12, 31),      St(30828, 1, 1),          St(0, 1, 1),
        St(2023, 0, 1),        St(2023, 13, 1),          St(2023, 1, 0),
        St(2023, 1, 32),       St(2023, 4, 31),          St(2023, 2, 29),
        St(1900, 2, 29),       St(2100, 2, 29),          St(2023, 1, 1, 24),
        St(2023, 1, 1, 0, 60), St(2023, 1, 1, 0, 0, 60), St(2023, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& st : bad) {
        // A recognisable pattern goes in first, so that a failed call that still writes its output
        // shows up. The first member is the low half, hence 0x9ABC12345678 when the two are
        // joined.
        FILETIME ft{0x12345678, 0x9ABC};
        EXPECT_FALSE(NPlat::SystemTimeToFileTime(st, &ft)) << Fields(st);
        EXPECT_EQ(NPlat::ToU64(ft), 0x9ABC12345678ULL) << "written on failure: " << Fields(st);
    }
    // The day of the week is not checked.
    SYSTEMTIME odd = St(2000, 2, 29);
    odd.wDayOfWeek = 77;
    FILETIME ft;
    EXPECT_TRUE(NPlat::SystemTimeToFileTime(odd, &ft));
}

// Random instants from 1601 to 9999 against GNU date's calendar, in one run
// of date(1) over a file of epoch seconds.
TEST(WinTime, AgreesWithDateCommand) {
    std::mt19937_64 rng(77);
    const long long first = -11644473600LL; // 1601-01-01 in Unix seconds
    const long long last = 253402300799LL; // 9999-12-31 23:59:59
    std::uniform_int_distribution<long long> pick(first, last);
    // The fixed entries make sure that both ends of the range, the epoch and the days around a
    // leap day are tried whatever the generator draws.
    std::vector<long long> seconds = {first, last, 0, 951782400LL /* 2000-02-29 */, -2203977600LL /* 1900-03-01 */};
    for (int i = 0; i < 400; ++i) seconds.push_back(pick(rng));

    NTest::CTempDir dir;
    std::string input;
    for (long long s : seconds) input += "@" + std::to_string(s) + "\n";
    NTest::WriteFile(dir / "in", input);
    std::string out;
    // The seconds are whole, so .000 is literal text, and %w counts from Sunday as 0 just as
    // wDayOfWeek does. Both TZ and -u keep the machine's own zone out of the result.
    ASSERT_EQ(NTest::Run("TZ=UTC0 date -u -f '" + (dir / "in") + "' '+%Y-%m-%d %H:%M:%S.000 w%w'", &out), 0);

    std::istringstream lines(out);
    std::string line;
    for (long long s : seconds) {
        // date prints one line for each input line in the same order, so the output is read in
        // step with the seconds.
        ASSERT_TRUE(std::getline(lines, line));
        // Seconds before 1970 are negative and wrap in the cast, but unsigned arithmetic is modulo
        // 2^64, so the sum still comes out right: for the first entry the product cancels the
        // epoch offset and ft is 0.
        const ULONGLONG ft = NPlat::kUnixEpochAsFileTime + static_cast<ULONGLONG>(s) * NPlat::kFileTimeUnitsPerSecond;
        SYSTEMTIME st;
        ASSERT_TRUE(NPlat::FileTimeToSystemTime(NPlat::ToFileTime(ft), &st));
        EXPECT_EQ(Fields(st), line) << "@" << s;
        FILETIME back;
        ASSERT_TRUE(NPlat::SystemTimeToFileTime(st, &back));
        EXPECT_EQ(NPlat::ToU64(back), ft);
    }
}

TEST(WinTime, RoundTripKeepsMilliseconds) {
    std::mt19937_64 rng(5);
    // The upper bound is the last millisecond of 30827. Larger counts may still convert to fields,
    // but those of year 30828 are refused on the way back.
    std::uniform_int_distribution<ULONGLONG> pick(0, 0x7FFF35F4F06C58F0ULL);
    for (int i = 0; i < 2000; ++i) {
        const ULONGLONG v = pick(rng);
        SYSTEMTIME st;
        ASSERT_TRUE(NPlat::FileTimeToSystemTime(NPlat::ToFileTime(v), &st));
        FILETIME back;
        ASSERT_TRUE(NPlat::SystemTimeToFileTime(st, &back)) << Fields(st);
        // A count is in units of 100 ns, 10000 to the millisecond: 123456789 is 12.3456789 s and
        // comes back as 123450000, or 12.345 s.
        EXPECT_EQ(NPlat::ToU64(back), v - v % 10000) << v; // below the millisecond is dropped
    }
}

// Runs a test body in a time zone given as a POSIX rule (no zone files needed).
class CTimeZone : public NTest::CTimeZoneTest {};

// Reads the fields as they stand, with no zone applied, so it serves for both the UTC and the
// local column. EXPECT is used since ASSERT needs a function returning void.
ULONGLONG Ft(int y, int mo, int d, int h, int mi = 0) {
    FILETIME ft;
    EXPECT_TRUE(NPlat::SystemTimeToFileTime(St(y, mo, d, h, mi), &ft));
    return NPlat::ToU64(ft);
}

TEST_F(CTimeZone, LocalFileTimeFollowsDaylightSaving) {
    // POSIX offsets are what is added to local time to get UTC, so CET-1 is one hour east. Summer
    // time starts on the last Sunday of March at 02:00 and ends on the last Sunday of October at
    // 03:00 local time.
    Use("CET-1CEST,M3.5.0,M10.5.0/3");
    const struct {
        ULONGLONG utc, local;
    } cases[] = {
        {Ft(2025, 1, 15, 12), Ft(2025, 1, 15, 13)},        {Ft(2025, 7, 15, 12), Ft(2025, 7, 15, 14)},
        {Ft(2025, 3, 30, 0, 59), Ft(2025, 3, 30, 1, 59)}, // just before the spring change
        {Ft(2025, 3, 30, 1, 0), Ft(2025, 3, 30, 3, 0)}, // at it
        {Ft(2024, 12, 31, 23, 30), Ft(2025, 1, 1, 0, 30)}, // across the year
    };
    // None of the local times falls in the hour that spring skips or the one that autumn repeats,
    // so each has a single UTC value and the way back can be checked exactly.
    for (const auto& c : cases) {
        FILETIME local, utc;
        ASSERT_TRUE(NPlat::FileTimeToLocalFileTime(NPlat::ToFileTime(c.utc), &local));
        EXPECT_EQ(NPlat::ToU64(local), c.local);
        ASSERT_TRUE(NPlat::LocalFileTimeToFileTime(NPlat::ToFileTime(c.local), &utc));
        EXPECT_EQ(NPlat::ToU64(utc), c.utc);
    }
}

TEST_F(CTimeZone, ShiftsThatLeaveTheRangeFail) {
    FILETIME out;
    Use("XXX-5"); // east of Greenwich: the largest value cannot move forward
    EXPECT_FALSE(NPlat::FileTimeToLocalFileTime(NPlat::ToFileTime(0x7FFFFFFFFFFFFFFFULL), &out));
    EXPECT_FALSE(NPlat::FileTimeToLocalFileTime(NPlat::ToFileTime(0x8000000000000000ULL), &out));
    EXPECT_FALSE(NPlat::LocalFileTimeToFileTime(NPlat::ToFileTime(0), &out));
    ASSERT_TRUE(NPlat::FileTimeToLocalFileTime(NPlat::ToFileTime(0), &out));
    EXPECT_EQ(NPlat::ToU64(out), 5ULL * 3600 * NPlat::kFileTimeUnitsPerSecond);

    Use("YYY+5"); // west: the smallest cannot move back
    EXPECT_FALSE(NPlat::FileTimeToLocalFileTime(NPlat::ToFileTime(0), &out));
    EXPECT_FALSE(NPlat::LocalFileTimeToFileTime(NPlat::ToFileTime(0x7FFFFFFFFFFFFFFFULL), &out));

    // With no offset the same largest value passes unchanged, which shows that the refusals above
    // come from the shift and not from the value.
    Use("UTC0");
    ASSERT_TRUE(NPlat::FileTimeToLocalFileTime(NPlat::ToFileTime(0x7FFFFFFFFFFFFFFFULL), &out));
    EXPECT_EQ(NPlat::ToU64(out), 0x7FFFFFFFFFFFFFFFULL);
}

TEST_F(CTimeZone, LocalTimeIsSystemTimeShifted) {
    Use("ZZZ-3");
    SYSTEMTIME utc, local;
    // Taken twice around the local reading, so that a change of minute
    // between the calls cannot fail the test.
    NPlat::GetSystemTime(&utc);
    NPlat::GetLocalTime(&local);
    SYSTEMTIME utc2;
    NPlat::GetSystemTime(&utc2);
    const int localMinutes = local.wHour * 60 + local.wMinute;
    // Three hours are 180 minutes, and the remainder by 1440 carries past midnight: 22:30 UTC
    // gives 1350 + 180 = 1530, then 90, which is 01:30.
    const int a = (utc.wHour * 60 + utc.wMinute + 180) % 1440, b = (utc2.wHour * 60 + utc2.wMinute + 180) % 1440;
    EXPECT_TRUE(localMinutes == a || localMinutes == b) << Fields(utc) << " / " << Fields(local);
}

// ---------------------------------------------------------------- COleDateTime

TEST(OleDateTime, FieldsToDateValue) {
    // DATE values and weekdays (1 = Sunday) from Python's datetime.
    const struct {
        int y, mo, d, h, mi, s;
        // The whole part counts days from 1899-12-30 and the fraction is the time of day whatever
        // the sign: -18109.99997685 is day -18109 plus 0.99997685 * 86400 = 86398 seconds, or
        // 23:59:58.
        double dt;
        int dayOfWeek;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0, 7},
        {1899, 12, 31, 6, 0, 0, 1.25, 1},
        {1899, 12, 29, 6, 0, 0, -1.25, 6}, // before the epoch the time still counts away from zero
        {1899, 12, 29, 18, 0, 0, -1.75, 6},
        {1900, 1, 1, 0, 0, 0, 2.0, 2},
        {100, 1, 1, 0, 0, 0, -657434.0, 6},
        {1600, 2, 29, 12, 0, 0, -109512.5, 3},
        {1850, 6, 1, 23, 59, 58, -18109.99997685185, 7},
        {2025, 3, 14, 13, 5, 9, 45730.54524305555, 6},
        {9999, 12, 31, 23, 59, 59, 2958465.999988426, 6},
    };
    for (const auto& c : cases) {
        const COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid) << c.y << "-" << c.mo << "-" << c.d;
        // A billionth of a day is about 0.09 ms, far less than the second that the fields resolve.
        EXPECT_NEAR(t.m_dt, c.dt, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
        EXPECT_EQ(t.GetDayOfWeek(), c.dayOfWeek) << c.y << "-" << c.mo << "-" << c.d;

        // The same instant read back from the bare DATE value.
        const COleDateTime fromValue(c.dt);
        EXPECT_EQ(fromValue.GetYear(), c.y);
        EXPECT_EQ(fromValue.GetDay(), c.d);
        EXPECT_EQ(fromValue.GetSecond(), c.s);
    }
}

TEST(OleDateTime, DateValuesNearTheEpoch) {
    // Between -1 and 0 the value is the epoch day itself; rounding to the
    // nearest second may carry into the next day in either direction.
    const struct {
        double dt;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {-0.5, 1899, 12, 30, 12, 0, 0},       {0.5, 1899, 12, 30, 12, 0, 0},         {-1.0, 1899, 12, 29, 0, 0, 0},
        {0.999999999, 1899, 12, 31, 0, 0, 0}, {-1.999999999, 1899, 12, 28, 0, 0, 0},
    };
    // For 0.999999999 the time is 86399.9999 seconds, which rounds to 86400 and so becomes
    // midnight of 31 December. Both 0.5 and -0.5 have a whole part of zero and mean noon of the
    // same day.
    for (const auto& c : cases) {
        const COleDateTime t(c.dt);
        SYSTEMTIME st;
        ASSERT_TRUE(t.GetAsSystemTime(st)) << c.dt;
        // The cut at 19 characters leaves out the milliseconds and the weekday, which the expected
        // side does not set.
        EXPECT_EQ(Fields(st).substr(0, 19), Fields(St(c.y, c.mo, c.d, c.h, c.mi, c.s)).substr(0, 19)) << c.dt;
    }
}

TEST(OleDateTime, FieldRoundTrip) {
    std::mt19937 rng(3);
    for (int i = 0; i < 3000; ++i) {
        // Years run from 100 to 9999, the whole range of the type. Days stop at 28 so that every
        // drawn date exists in its month.
        const int y = 100 + static_cast<int>(rng() % 9900), mo = 1 + static_cast<int>(rng() % 12),
                  d = 1 + static_cast<int>(rng() % 28), h = static_cast<int>(rng() % 24),
                  mi = static_cast<int>(rng() % 60), s = static_cast<int>(rng() % 60);
        const COleDateTime t(y, mo, d, h, mi, s);
        SYSTEMTIME st;
        ASSERT_TRUE(t.GetAsSystemTime(st));
        ASSERT_EQ(Fields(st).substr(0, 19), Fields(St(y, mo, d, h, mi, s)).substr(0, 19)) << t.m_dt;
        EXPECT_EQ(st.wDayOfWeek + 1, t.GetDayOfWeek());
        EXPECT_EQ(COleDateTime(st), t);
    }
}

TEST(OleDateTime, InvalidValues) {
    const int bad[][6] = {
        {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2023, 2, 29, 0, 0, 0},
        {2023, 0, 1, 0, 0, 0},  {2023, 13, 1, 0, 0, 0}, {2023, 1, 0, 0, 0, 0},
        {2023, 1, 1, 24, 0, 0}, {2023, 1, 1, 0, -1, 0}, {2023, 1, 1, 0, 0, 60},
    };
    for (const auto& f : bad) {
        // A fresh object for each row, so that the invalid status must come from this call and not
        // from the row before.
        COleDateTime t;
        EXPECT_EQ(t.SetDateTime(f[0], f[1], f[2], f[3], f[4], f[5]), 1) << f[0] << "-" << f[1] << "-" << f[2];
        EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(t.GetYear(), -1);
        EXPECT_EQ(t.GetSecond(), -1);
    }
    // Valid status, but a value outside years 100 to 9999 (or not a number).
    for (double dt : {-657435.0, 2958466.5, std::nan(""), 1e300}) {
        // The first two values lie just past the ends: -657434 is 0100-01-01, so -657435 is the
        // day before, and 2958466.5 is noon on the day after 9999-12-31.
        const COleDateTime t(dt);
        SYSTEMTIME st;
        EXPECT_FALSE(t.GetAsSystemTime(st)) << dt;
        EXPECT_EQ(t.GetYear(), -1) << dt;
        EXPECT_EQ(t.GetDayOfWeek(), -1) << dt;
    }
    COleDateTime null;
    // Here the status alone must make the getter answer -1, with no bad fields or value given.
    null.SetStatus(COleDateTime::null);
    EXPECT_EQ(null.GetHour(), -1);
}

} // namespace
