#include "basecraft/datetime.h"

#include "basecraft/comstream.h"
#include "platform/com.h"

#include "platform/oledatetime.h"

#include "testsupport/systemtime.h"
#include "testsupport/timezone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>

namespace {

using NTest::St;

std::string Text(const CGDateTime& t, bool withDate) { return t.ToString(withDate).ToUtf8(); }

TEST(GDateTime, ToString) {
    const struct {
        SYSTEMTIME st;
        const char *withDate, *timeOnly;
    } cases[] = {
        {St(2025, 3, 14, 13, 5, 9, 7), "2025-03-14 13:05:09.007", "13:05:09.007"},
        {St(1601, 1, 1), "1601-01-01 00:00:00.000", "00:00:00.000"},
        {St(2024, 2, 29, 23, 59, 59, 999), "2024-02-29 23:59:59.999", "23:59:59.999"},
        {St(30827, 12, 31, 9, 8, 7, 60), "30827-12-31 09:08:07.060", "09:08:07.060"},
    };
    for (const auto& c : cases) {
        const CGDateTime t(c.st);
        EXPECT_EQ(Text(t, true), c.withDate);
        EXPECT_EQ(Text(t, false), c.timeOnly);
        EXPECT_EQ(t.GetMilliSeconds(), c.st.wMilliseconds);
        std::wostringstream os;
        os << t;
        EXPECT_EQ(CString(os.str()).ToUtf8(), c.withDate);
    }
}

TEST(GDateTime, ConstructionAndConversion) {
    const SYSTEMTIME st = St(2000, 2, 29, 12, 34, 56, 789);
    const ULONGLONG value = 125963012967890000ULL; // from Python's datetime
    FILETIME ft = NPlat::ToFileTime(value);

    EXPECT_EQ(CGDateTime(st).GetValue(), value);
    EXPECT_EQ(CGDateTime(ft).GetValue(), value);
    EXPECT_EQ(CGDateTime(value).GetValue(), value);
    CGDateTime t;
    t = ft;
    EXPECT_EQ(t.GetValue(), value);
    t = CGDateTime(ULONGLONG{5});
    t = st;
    EXPECT_EQ(t.GetValue(), value);

    SYSTEMTIME back;
    t.ToSystemTime(&back);
    EXPECT_EQ(back.wYear, 2000);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 2);
    EXPECT_EQ(back.wMilliseconds, 789);
    FILETIME ftBack;
    t.ToFileTime(&ftBack);
    EXPECT_EQ(NPlat::ToU64(ftBack), value);

    // Fields out of range give no instant.
    EXPECT_EQ(CGDateTime(St(2023, 2, 29)).GetValue(), 0u);
    // Values past the last FILETIME have no fields; the text still comes out.
    EXPECT_EQ(CGDateTime(~0ULL).ToString(false).GetLength(), 12);
}

TEST(GDateTime, TicksMoveTheValue) {
    const ULONGLONG start = 133864311090070000ULL;
    CGDateTime t{start};
    t += 600000; // ten minutes
    EXPECT_EQ(t.GetValue(), start + 6000000000ULL);
    t -= 600000;
    EXPECT_EQ(t.GetValue(), start);

    t += INFINITE_TICK; // counts as 0xFFFFFFFF ms, not as 2^31 - 1
    EXPECT_EQ(t.GetValue(), start + 0xFFFFFFFFULL * 10000ULL);
    t -= INFINITE_TICK;
    EXPECT_EQ(t.GetValue(), start);

    t += 0;
    EXPECT_EQ(t.GetValue(), start);
    t += -1000; // a negative tick goes back
    EXPECT_EQ(t.GetValue(), start - 10000000ULL);
    t -= -1000;
    EXPECT_EQ(t.GetValue(), start);

    CGDateTime later{start};
    later += 1;
    EXPECT_LT(CGDateTime{start}, later);
    EXPECT_EQ(Text(later, false), "13:05:09.008");
}

TEST(GDateTime, NowIsLocalTimeAndNeverGoesBack) {
    SYSTEMTIME st;
    NPlat::GetLocalTime(&st);
    const CGDateTime wall(st);
    const CGDateTime a;
    const CGDateTime b;
    EXPECT_LE(a, b);
    // The clock starts from the local time at load and then runs on the
    // monotonic clock; the two agree far better than a minute.
    const ULONGLONG minute = 60ULL * NPlat::kFileTimeUnitsPerSecond;
    const ULONGLONG diff =
        a.GetValue() > wall.GetValue() ? a.GetValue() - wall.GetValue() : wall.GetValue() - a.GetValue();
    EXPECT_LT(diff, minute) << Text(a, true) << " vs " << Text(wall, true);
    // Whole milliseconds only.
    EXPECT_EQ(a.GetValue() % 10000, 0u);
}

// A time zone given as a POSIX rule for one test (no zone files needed).
class CGDateTimeZone : public NTest::CTimeZoneTest {};

TEST_F(CGDateTimeZone, ToOleDateTimeTakesTheValueAsUtc) {
    Use("CET-1CEST,M3.5.0,M10.5.0/3");
    const struct {
        SYSTEMTIME utc;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {St(2025, 1, 15, 12, 0, 0, 999), 2025, 1, 15, 13, 0, 0}, // milliseconds are dropped, not rounded
        {St(2025, 7, 15, 23, 30, 5), 2025, 7, 16, 1, 30, 5},
        {St(1850, 1, 15, 23, 59, 58), 1850, 1, 16, 0, 59, 58}, // a negative OLE date
        {St(9999, 12, 31, 22, 59, 59), 9999, 12, 31, 23, 59, 59},
    };
    for (const auto& c : cases) {
        const COleDateTime ole = CGDateTime(c.utc).ToOleDateTime();
        ASSERT_EQ(ole.GetStatus(), COleDateTime::valid) << c.y;
        EXPECT_EQ(ole, COleDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.y;
    }
}

TEST_F(CGDateTimeZone, ToOleDateTimeOutOfRangeIsInvalid) {
    Use("UTC0");
    // Past the OLE years (up to 9999), and past the last FILETIME.
    EXPECT_EQ(CGDateTime(St(9999, 12, 31, 23, 59, 59)).ToOleDateTime().GetStatus(), COleDateTime::valid);
    EXPECT_EQ(CGDateTime(St(10000, 1, 1)).ToOleDateTime().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(CGDateTime(~0ULL).ToOleDateTime().GetStatus(), COleDateTime::invalid);
    // One zone east, 9999-12-31 23:30 UTC is already in year 10000.
    Use("XXX-1");
    EXPECT_EQ(CGDateTime(St(9999, 12, 31, 23, 30, 0)).ToOleDateTime().GetStatus(), COleDateTime::invalid);
    // West of Greenwich the first instant of 1601 has no local time.
    Use("YYY+1");
    EXPECT_EQ(CGDateTime(ULONGLONG{0}).ToOleDateTime().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(CGDateTime(St(1601, 1, 1, 1)).ToOleDateTime().GetStatus(), COleDateTime::valid);
}

TEST(Hexify, PaddingAndStreamState) {
    const struct {
        unsigned long value;
        int width;
        const wchar_t* expected;
    } cases[] = {
        {0xBEEF, 8, L"0000beef"},
        {0xDEADBEEF, 4, L"deadbeef"}, // never cut to the width
        {0, 0, L"0"},
        {0, 3, L"000"},
        {0xABCDEF12345ULL, 0, L"def12345"}, // 32 bits are kept
        {255, -1, L"ff"},
    };
    for (const auto& c : cases) {
        std::wostringstream os;
        os << Hexify(c.value, c.width);
        EXPECT_EQ(os.str(), c.expected);
    }
    // Afterwards the stream writes decimal with spaces as fill.
    std::wostringstream os;
    os << Hexify(0x1F, 4) << L'|' << 31 << L'|' << std::setw(4) << 7;
    EXPECT_EQ(os.str(), L"001f|31|   7");
}

// Error information with a reference count that the test can watch.
class CErrorInfo : public IErrorInfo {
public:
    explicit CErrorInfo(const wchar_t* text) : m_text(text) {}
    unsigned long AddRef() override { return ++m_refs; }
    unsigned long Release() override { return --m_refs; }
    HRESULT GetDescription(CString* d) override {
        *d = m_text;
        return S_OK;
    }
    HRESULT GetSource(CString* s) override {
        *s = L"test";
        return S_OK;
    }
    unsigned long m_refs = 1;

private:
    CString m_text;
};

std::string Streamed(const _com_error& e) {
    std::wostringstream os;
    os << e;
    return CString(os.str()).ToUtf8();
}

TEST(ComErrorStream, DescriptionElseTextOfTheCode) {
    CErrorInfo info(L"the server said no");
    {
        const _com_error withInfo(E_FAIL, &info, true);
        EXPECT_EQ(Streamed(withInfo), "the server said no");
        EXPECT_EQ(info.m_refs, 2u); // the stream output gives back what it took
    }
    EXPECT_EQ(info.m_refs, 1u);

    // Facility 8 carries an OS error code in its low 16 bits.
    EXPECT_EQ(Streamed(_com_error(static_cast<HRESULT>(0x80080005u))), std::strerror(5));
    // Any other facility: the whole HRESULT, which has no OS text of its own.
    EXPECT_EQ(Streamed(_com_error(static_cast<HRESULT>(0x80070005u))), "EXCEPTION_UNKNOWN (0x80070005)");
}

} // namespace
