// Dates and times of the user's locale over ICU: the short forms shown, and
// the lenient reading of what a user types, in en_US and de_DE.
#include "platform/nls.h"

#include "platform/collator.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Dates and times are formatted and read under a locale that each test picks by setting LC_ALL,
// which the fixture puts back afterwards. The variable belongs to the whole process, so a test
// sets it before the calls that depend on it, and a change in the middle of a test must show in
// the next answer. Two helpers keep the cases short: one builds a SYSTEMTIME from plain numbers,
// the other turns typed text into a fixed form that compares as a string.
class Nls : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied, because the pointer from getenv may no longer hold after the tests
        // call setenv.
        if (const char* v = std::getenv("LC_ALL")) m_saved = v;
    }
    void TearDown() override {
        // An empty saved value stands for a variable that was not set; one set to nothing is
        // removed too, which means the same to the C locale rules.
        if (m_saved.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", m_saved.c_str(), 1);
    }
    static SYSTEMTIME Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        SYSTEMTIME t;
        t.wYear = static_cast<WORD>(y);
        t.wMonth = static_cast<WORD>(mo);
        t.wDay = static_cast<WORD>(d);
        t.wHour = static_cast<WORD>(h);
        t.wMinute = static_cast<WORD>(mi);
        t.wSecond = static_cast<WORD>(s);
        return t;
    }
    // Gives what was read as year, month, day, a space, then hour, minute, second, or "-" if the
    // text is refused. A time without a date falls on 30 December 1899, day zero of OLE dates:
    // "3:30 PM" gives "18991230 153000".
    static std::string Read(const char* text) {
        COleDateTime v;
        if (!NPlat::VarDateFromStr(CString::FromUtf8(text), &v)) return "-";
        char buf[32];
        snprintf(buf, sizeof buf, "%04d%02d%02d %02d%02d%02d", v.GetYear(), v.GetMonth(), v.GetDay(), v.GetHour(),
                 v.GetMinute(), v.GetSecond());
        return buf;
    }
    std::string m_saved;
};

TEST_F(Nls, ShortFormsOfTheLocale) {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(NPlat::GetDateFormatW(Time(2024, 3, 7)).ToUtf8(), "3/7/24");
    // Two digits would give 2020 back: the year is written whole.
    EXPECT_EQ(NPlat::GetDateFormatW(Time(1920, 3, 7)).ToUtf8(), "3/7/1920");
    // This day lies in the gap of the change to the Gregorian calendar, where ICU's default
    // calendar goes from 4 to 15 October 1582; it must come out as given, not shifted by ten days.
    EXPECT_EQ(NPlat::GetDateFormatW(Time(1582, 10, 10)).ToUtf8(), "10/10/1582");
    EXPECT_EQ(NPlat::GetDateFormatW(Time(1, 1, 1)).ToUtf8(), "1/1/0001");
    EXPECT_EQ(NPlat::GetDateFormatW(Time(2024, 3, 7)).ToUtf8(), "3/7/24") << "a year written whole stays with its date";
    const std::string pm = NPlat::GetTimeFormatW(Time(2024, 3, 7, 15, 30, 45)).ToUtf8();
    // Only the digits are compared exactly, since the space before PM differs between ICU
    // versions: plain or narrow no-break.
    EXPECT_EQ(pm.substr(0, 7), "3:30:45");
    EXPECT_NE(pm.find("PM"), std::string::npos);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(NPlat::GetDateFormatW(Time(2024, 3, 7)).ToUtf8(), "07.03.24");
    EXPECT_EQ(NPlat::GetTimeFormatW(Time(2024, 3, 7, 15, 30, 45)).ToUtf8(), "15:30:45");
    EXPECT_EQ(NPlat::GetUserTimeLocale(), CString(L"de_DE"));
    setenv("LC_ALL", "C", 1);
    // The C locale has no language of its own and maps to ICU's root; the date below need only be
    // there, whatever its form.
    EXPECT_EQ(NPlat::GetUserTimeLocale(), CString(L"root"));
    EXPECT_FALSE(NPlat::GetDateFormatW(Time(2024, 3, 7)).IsEmpty());
}

// The formats read on a thread of their own at a program's start: calls
// from other threads meanwhile wait for it and answer as without it.
TEST_F(Nls, CallsDuringTheStartOfTheFormatsAnswerAsWithout) {
    // Set before any thread starts, because setenv must not run beside a getenv in another thread.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    NPlat::StartLocaleFormats();
    // Sized beforehand, so each thread writes to its own element without a lock; the joins make
    // the results visible to the checks.
    std::vector<std::string> dates(4), patterns(4);
    std::vector<int> order(4);
    {
        std::vector<std::thread> callers;
        for (std::size_t i = 0; i < dates.size(); ++i)
            callers.emplace_back([&, i] {
                dates[i] = NPlat::GetDateFormatW(Time(2024, 3, 7)).ToUtf8();
                patterns[i] = NPlat::GetShortDatePattern().ToUtf8();
                // German order puts ä with a, before B, so the result is negative. By bare code
                // points U+00E4 would come after B.
                order[i] = NPlat::CollateIgnoringCase(L"\u00e4pfel", L"Birnen");
            });
        for (std::thread& caller : callers) caller.join();
    }
    for (std::size_t i = 0; i < dates.size(); ++i) {
        EXPECT_EQ(dates[i], "07.03.24");
        EXPECT_EQ(patterns[i], "dd.MM.yy");
        EXPECT_LT(order[i], 0);
    }
    NPlat::StartLocaleFormats(); // once a process: a second start does nothing
    EXPECT_EQ(NPlat::GetDateFormatW(Time(2024, 3, 7)).ToUtf8(), "07.03.24");
}

TEST_F(Nls, PatternsAndSeparatorsOfTheShortForms) {
    struct Case {
        const char* locale;
        const char* date;
        const char* time;
        const char* dateSeparator;
    } cases[] = {
        {"en_US.UTF-8", "M/d/yy", "h:mm:ss a", "/"},
        {"de_DE.UTF-8", "dd.MM.yy", "HH:mm:ss", "."},
    };
    // Both locales run in one process, so a pattern or separator kept from en_US would fail the
    // de_DE round.
    for (const Case& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(NPlat::GetShortDatePattern().ToUtf8(), c.date) << c.locale;
        EXPECT_EQ(NPlat::GetTimePattern().ToUtf8(), c.time) << c.locale;
        EXPECT_EQ(NPlat::GetDateSeparator().ToUtf8(), c.dateSeparator) << c.locale;
        EXPECT_EQ(NPlat::GetTimeSeparator().ToUtf8(), ":") << c.locale;
    }
}

// Lenient means that spaces around the text, missing leading zeros, a four-digit year and missing
// seconds are accepted. The limits are as firm: the whole text must be read, so "3/7/24 trailing"
// fails, and a day that does not exist is refused, so "2/30/24" does not roll over to 1 March. A
// month with a year needs all four digits: "3/2023" reads, while "3/23" could as well be a month
// and a day.
TEST_F(Nls, LenientReading) {
    struct Case {
        const char* locale;
        const char* text;
        const char* expected; // "-" when it does not read
    };
    // The bytes E2 80 AF in one of the times are U+202F, the narrow no-break space that newer ICU
    // data puts before PM, so a time shown by the program can be read back.
    const Case cases[] = {
        {"en_US.UTF-8", "3/7/24", "20240307 000000"},
        {"en_US.UTF-8", " 3/7/2024 ", "20240307 000000"},
        {"en_US.UTF-8", "03/07/1920", "19200307 000000"},
        {"en_US.UTF-8", "Mar 7, 2024", "20240307 000000"},
        {"en_US.UTF-8", "3:30:45 PM", "18991230 153045"},
        {"en_US.UTF-8", "3:30:45\xE2\x80\xAFPM", "18991230 153045"},
        {"en_US.UTF-8", "3:30 PM", "18991230 153000"},
        {"en_US.UTF-8", "3/7/24, 3:30:45 PM", "20240307 153045"},
        {"en_US.UTF-8", "3/7/24 3:30 PM", "20240307 153000"},
        {"en_US.UTF-8", "2/30/24", "-"},
        {"en_US.UTF-8", "13/7/24", "-"},
        {"en_US.UTF-8", "3/7/24 trailing", "-"},
        {"en_US.UTF-8", "today", "-"},
        {"de_DE.UTF-8", "07.03.24", "20240307 000000"},
        {"de_DE.UTF-8", "7.3.2024", "20240307 000000"},
        {"de_DE.UTF-8", "07.03.2024", "20240307 000000"},
        {"de_DE.UTF-8", "7.3.24", "20240307 000000"},
        {"de_DE.UTF-8", "15:30:45", "18991230 153045"},
        {"de_DE.UTF-8", "15:30", "18991230 153000"},
        {"de_DE.UTF-8", "07.03.24, 15:30:45", "20240307 153045"},
        {"de_DE.UTF-8", "3/7/24", "-"},
        {"de_DE.UTF-8", "25:00:00", "-"},
        {"de_DE.UTF-8", "", "-"},
        // A month and a year alone, in the short date's order: the first of the month.
        {"de_DE.UTF-8", "03.2023", "20230301 000000"},
        {"de_DE.UTF-8", "3.2023", "20230301 000000"},
        {"de_DE.UTF-8", "2023.03", "-"},
        {"de_DE.UTF-8", "13.2023", "-"},
        {"de_DE.UTF-8", "15.03", "-"},
        {"en_US.UTF-8", "3/2023", "20230301 000000"},
        {"en_US.UTF-8", "3/23", "-"},
    };
    for (const Case& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        // The text is in the message because many cases share a locale and an expected value.
        EXPECT_EQ(Read(c.text), c.expected) << c.locale << " " << c.text;
    }
}

} // namespace
