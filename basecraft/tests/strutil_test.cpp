/*
 * Checks NGStrUtil's string editing, joining and splitting, its byte and multi-string conversions,
 * and its date and time texts. Many tests walk a table of inputs and expected results, and paired
 * functions are also run back to back, such as Split with Join. Output lists are often filled
 * beforehand, so that a function that appends where it should replace is caught. The date tests
 * format fixed moments under the invariant locale, the user's locale and locales selected through
 * CCompiledLocale; the expected text is a literal or comes from date(1).
 */
#include "basecraft/strutil.h"

#include "testsupport/compiledlocale.h"
#include "platform/oledatetime.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Narrow text for failure messages and for comparison with the output of commands.
std::string U8(const CString& s) { return s.ToUtf8(); }

RG<CString> List(std::initializer_list<const wchar_t*> items) {
    RG<CString> rg;
    for (const wchar_t* s : items) rg.Add(CString(s));
    return rg;
}

TEST(StrUtil, ReplaceAll) {
    // The result tells whether a match was found. In "aaa" the match at 0 uses up two letters and
    // the single one left is copied, giving "ba". Searching replacements again would let "a" to
    // "aa" grow without end.
    const struct {
        const wchar_t *text, *from, *to, *expected;
        bool replaced;
    } cases[] = {
        {L"a.b.c", L".", L"::", L"a::b::c", true},
        {L"abc", L"x", L"y", L"abc", false},
        {L"aaa", L"aa", L"b", L"ba", true}, // non-overlapping, left to right
        {L"xyxy", L"xy", L"", L"", true},
        {L"abc", L"", L"z", L"abc", false}, // nothing to look for
        {L"", L"a", L"b", L"", false},
        {L"aXa", L"a", L"aa", L"aaXaa", true}, // the replacement is not searched again
    };
    for (const auto& c : cases) {
        CString text(c.text);
        EXPECT_EQ(NGStrUtil::ReplaceAll(&text, c.from, c.to), c.replaced) << U8(c.text);
        EXPECT_EQ(text, c.expected) << U8(c.text);
    }
}

TEST(StrUtil, LineEnds) {
    // The flags tell whether the text changed. InsertCRs leaves a line feed alone that already has
    // a CR before it, and RemoveCRs takes away just the one CR directly before a line feed.
    const struct {
        const wchar_t *text, *withCRs, *withoutCRs;
        bool inserted, removed;
    } cases[] = {
        {L"one\r\ntwo\n", L"one\r\ntwo\r\n", L"one\ntwo\n", true, true},
        {L"only\r\n", L"only\r\n", L"only\n", false, true},
        {L"\n\nx", L"\r\n\r\nx", L"\n\nx", true, false},
        {L"a\r\r\nb", L"a\r\r\nb", L"a\r\nb", false, true}, // one pass: the CR left over stays
        {L"no breaks", L"no breaks", L"no breaks", false, false},
        {L"", L"", L"", false, false},
    };
    for (const auto& c : cases) {
        // Both functions edit in place, so each gets its own copy of the input.
        CString a(c.text), b(c.text);
        EXPECT_EQ(NGStrUtil::InsertCRs(&a), c.inserted) << U8(c.text);
        EXPECT_EQ(a, c.withCRs) << U8(c.text);
        EXPECT_EQ(NGStrUtil::RemoveCRs(&b), c.removed) << U8(c.text);
        EXPECT_EQ(b, c.withoutCRs) << U8(c.text);
    }
}

TEST(StrUtil, TrimAround) {
    // Spaces go at both ends of the text and on both sides of the key character. In the first case
    // the two spaces between A and B touch neither, so they stay.
    const struct {
        const wchar_t *text, *expected;
    } cases[] = {
        {L" A  B \\ C ", L"A  B\\C"},
        {L"   ", L""},
        {L"", L""},
        {L"\\ a \\", L"\\a\\"},
        {L"a  \\  \\  b", L"a\\\\b"},
        {L"a   b", L"a   b"}, // no key: inner runs stay
        {L"\ta \t", L"\ta \t"}, // only 0x20 counts as a space
        {L"  x  ", L"x"},
    };
    for (const auto& c : cases) {
        CString text(c.text);
        NGStrUtil::TrimAround(&text, L'\\');
        EXPECT_EQ(text, c.expected) << U8(c.text);
    }
}

TEST(StrUtil, JoinAndJoinTrimmed) {
    EXPECT_EQ(NGStrUtil::Join(RG<CString>(), L"\\"), L"");
    EXPECT_EQ(NGStrUtil::Join(List({L"a"}), L"\\"), L"a");
    // Join takes the pieces as they are; the empty one still gets its separators, hence two commas
    // in a row.
    EXPECT_EQ(NGStrUtil::Join(List({L" a ", L"", L"b"}), L", "), L" a , , b");
    EXPECT_EQ(NGStrUtil::Join(List({L"a", L"b"}), nullptr), L"ab");

    // The piece of blanks trims to nothing but still counts, which leaves a separator at the end.
    EXPECT_EQ(NGStrUtil::JoinTrimmed(List({L" a ", L"b", L"  "}), L"\\"), L"a\\b\\");
    EXPECT_EQ(NGStrUtil::JoinTrimmed(List({L"\ta\t", L" b c "}), L"|"), L"\ta\t|b c");
    EXPECT_EQ(NGStrUtil::JoinTrimmed(RG<CString>(), L"\\"), L"");
}

TEST(StrUtil, Split) {
    // n separators give n + 1 pieces, except that an empty text gives none. "a;;;b" is cut at the
    // first ";;" and leaves ";b" as the rest.
    const struct {
        const wchar_t *text, *separator;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"a;b;", L";", {L"a", L"b", L""}},
        {L"", L";", {}},
        {L";", L";", {L"", L""}},
        {L"abc", L";", {L"abc"}},
        {L"a;;;b", L";;", {L"a", L";b"}},
        {L"aXbxc", L"x", {L"aXb", L"c"}}, // case-sensitive
        {L"a;b", L"", {L"a;b"}}, // no separator: one piece, no endless loop
        {L"a;b", nullptr, {L"a;b"}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone afterwards, also where the result is an empty list.
        RG<CString> out = List({L"left over"});
        NGStrUtil::Split(&out, c.text, c.separator);
        std::vector<std::wstring> got;
        for (const CString& s : out) got.push_back(s.Str());
        EXPECT_EQ(got, c.pieces) << U8(c.text);
        // With a real separator Join restores the text exactly, including the empty text, whose
        // empty list joins to nothing.
        if (c.separator && *c.separator) {
            EXPECT_EQ(NGStrUtil::Join(out, c.separator), c.text) << U8(c.text);
        }
    }
}

TEST(StrUtil, LocaleIndependentCopyIn) {
    // A byte becomes the character of the same value, so 0xE9 gives U+00E9. The NUL at index 2
    // ends the copy before the count of 4 does, and 0x42 is not reached.
    const char bytes[] = {0x41, static_cast<char>(0xE9), 0x00, 0x42};
    EXPECT_EQ(NGStrUtil::LocaleIndependentCopy(bytes, 4), CString(L"A\u00e9"));
    EXPECT_EQ(NGStrUtil::LocaleIndependentCopy(bytes, 1), L"A");
    EXPECT_EQ(NGStrUtil::LocaleIndependentCopy(bytes, 0), L"");
    // A negative count acts like zero.
    EXPECT_EQ(NGStrUtil::LocaleIndependentCopy(bytes, -3), L"");
    EXPECT_EQ(NGStrUtil::LocaleIndependentCopy(nullptr, 4), L"");

    // Every byte value maps to itself, whatever the process locale; the
    // buffer has no NUL, so the length alone must stop the copy.
    std::vector<char> all;
    // Zero is left out, as it would end the copy at once.
    for (int b = 1; b <= 255; ++b) all.push_back(static_cast<char>(b));
    const CString text = NGStrUtil::LocaleIndependentCopy(all.data(), static_cast<int>(all.size()));
    // Stops the test on a short result, since the loop below indexes 255 characters.
    ASSERT_EQ(text.GetLength(), 255);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(text[i], static_cast<wchar_t>(i + 1));
}

TEST(StrUtil, LocaleIndependentCopyOut) {
    // The filler shows which bytes were written: three characters go out although there is room
    // for five, and U+20AC keeps just its low byte 0xAC.
    char out[6] = {'#', '#', '#', '#', '#', '#'};
    NGStrUtil::LocaleIndependentCopy(out, 5, CString(L"A\u00e9\u20ac"));
    EXPECT_EQ(std::string(out, 6), std::string("A\xe9\xac###")); // low 8 bits, no NUL added

    // With a size of 2 the third byte still holds 0xAC from the call before.
    NGStrUtil::LocaleIndependentCopy(out, 2, CString(L"wxyz"));
    EXPECT_EQ(std::string(out, 6), std::string("wx\xac###")); // never more than size
    // A null destination is accepted; the check is that the call returns.
    NGStrUtil::LocaleIndependentCopy(nullptr, 2, CString(L"wxyz"));
}

TEST(StrUtil, MultiStringRoundTrip) {
    const std::vector<RG<CString>> lists = {RG<CString>(), List({L"a"}), List({L"a", L"bc", L"\u00e9\u4e2d"}),
                                            List({L"", L"x"})};
    for (const RG<CString>& list : lists) {
        // The old content must be replaced, not extended.
        RG<wchar_t> buffer = {L'z'};
        NGStrUtil::MultiSZFromRGStr(&buffer, list);
        std::wstring expected;
        // Each string is followed by its NUL, and one more NUL closes the list: "a", "bc" becomes
        // a, NUL, b, c, NUL, NUL.
        for (const CString& s : list) expected += s.Str() + L'\0';
        expected += L'\0';
        // An empty list would have the closing NUL alone; two are expected, so that the buffer
        // still ends in a double NUL.
        if (expected.size() < 2) expected += L'\0';
        EXPECT_EQ(std::wstring(buffer.GetData(), static_cast<std::size_t>(buffer.GetSize())), expected);

        RG<CString> back = List({L"left over"});
        NGStrUtil::RGStrFromMultiSZ(&back, buffer.GetData(), buffer.GetSize());
        // This covers a list with an empty first string too, whose leading NUL must not be taken
        // for the end.
        EXPECT_EQ(back, list);
    }
}

TEST(StrUtil, MultiStringReading) {
    RG<CString> out;
    NGStrUtil::RGStrFromMultiSZ(&out, L"a\0b\0\0", 5);
    EXPECT_EQ(out, List({L"a", L"b"}));
    // A count of 2 reads as an empty list. The list still held "a" and "b" from the call before,
    // so this also shows that it is cleared.
    NGStrUtil::RGStrFromMultiSZ(&out, L"a\0\0", 2);
    EXPECT_TRUE(out.IsEmpty());
    NGStrUtil::RGStrFromMultiSZ(&out, nullptr, 9);
    EXPECT_TRUE(out.IsEmpty());

    // A buffer without its final NULs: the count bounds the read (AddressSanitizer
    // watches the heap block's end).
    const std::vector<wchar_t> unterminated = {L'a', L'b', L'c', L'd'};
    NGStrUtil::RGStrFromMultiSZ(&out, unterminated.data(), 4);
    EXPECT_EQ(out, List({L"abcd"}));

    // The explicit length of 9 is needed because a plain literal would end at its first NUL.
    const std::string utf8("caf\xc3\xa9\0x\0\0", 9);
    const std::vector<char> bytes(utf8.begin(), utf8.end());
    NGStrUtil::RGStrFromMultiChar(&out, bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(out, List({L"caf\u00e9", L"x"}));
    // Three bytes end just before the two-byte character, so nothing is cut in half.
    NGStrUtil::RGStrFromMultiChar(&out, bytes.data(), 3);
    EXPECT_EQ(out, List({L"caf"}));
}

// ---------------------------------------------------------------- dates and times

COleDateTime At(int y, int mo, int d, int h, int mi, int s) { return COleDateTime(y, mo, d, h, mi, s); }

TEST(StrUtilDate, InvalidAndNullValues) {
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    EXPECT_EQ(NGStrUtil::GetFormattedTime(invalid, LOCALE_USER_DEFAULT, 0), L"<Invalid>");
    EXPECT_EQ(NGStrUtil::GetFormattedDate(invalid, LOCALE_USER_DEFAULT, 0), L"<Invalid>");
    // February 30 makes the value invalid at construction, without a call of SetStatus.
    EXPECT_EQ(NGStrUtil::GetFormattedDate(At(2025, 2, 30, 0, 0, 0), LOCALE_USER_DEFAULT, 0), L"<Invalid>");
    EXPECT_EQ(NGStrUtil::GetFormattedTime(null, LOCALE_USER_DEFAULT, 0), L"");
    EXPECT_EQ(NGStrUtil::GetFormattedDate(null, LOCALE_USER_DEFAULT, 0), L"");
    // Valid status but a DATE beyond year 9999: no fields, no text.
    EXPECT_EQ(NGStrUtil::GetFormattedDate(COleDateTime(1e9), LOCALE_USER_DEFAULT, 0), L"");
}

TEST(StrUtilDate, InvariantLocale) {
    const COleDateTime t = At(2025, 3, 14, 13, 5, 9);
    // The invariant locale has a 24-hour clock without a marker, so the flags in the last row
    // change nothing.
    const struct {
        unsigned long flags;
        const wchar_t* expected;
    } times[] = {
        {0, L"13:05:09"},
        {TIME_NOSECONDS, L"13:05"},
        {TIME_NOMINUTESORSECONDS, L"13"},
        {TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, L"13:05:09"},
    };
    for (const auto& c : times)
        EXPECT_EQ(NGStrUtil::GetFormattedTime(t, LOCALE_INVARIANT, c.flags), c.expected) << c.flags;

    EXPECT_EQ(NGStrUtil::GetFormattedDate(t, LOCALE_INVARIANT, DATE_SHORTDATE), L"03/14/25");
    EXPECT_EQ(NGStrUtil::GetFormattedDate(t, LOCALE_INVARIANT, DATE_LONGDATE), L"Friday, March 14, 2025");
    // Before 1899-12-30 the OLE date is negative; weekday from Python's datetime.
    const COleDateTime old = At(1850, 6, 1, 23, 59, 58);
    EXPECT_EQ(NGStrUtil::GetFormattedDate(old, LOCALE_INVARIANT, DATE_LONGDATE), L"Saturday, June 1, 1850");
    // In a negative DATE the fraction still counts forward from midnight: -1.25 is 06:00 on
    // 1899-12-29. Treating the value as a plain number line would give a wrong time here.
    EXPECT_EQ(NGStrUtil::GetFormattedTime(old, LOCALE_INVARIANT, 0), L"23:59:58");
    // This moment is the DATE 0.0, which is a valid midnight and not a null value.
    EXPECT_EQ(NGStrUtil::GetFormattedTime(At(1899, 12, 30, 0, 0, 0), LOCALE_INVARIANT, 0), L"00:00:00");
}

// The moment is fixed, so callers must compare with 2025-03-14 13:05:09. The format stands in
// single quotes and must not contain one.
std::string DateCommand(const std::string& format) {
    std::string out;
    NTest::Run("date -d '2025-03-14 13:05:09' '+" + format + "'", &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The user's locale, whatever the environment names, formats as date(1) does.
TEST(StrUtilDate, UserLocaleAgreesWithDateCommand) {
    const COleDateTime t = At(2025, 3, 14, 13, 5, 9);
    EXPECT_EQ(U8(NGStrUtil::GetFormattedTime(t, LOCALE_USER_DEFAULT, 0)), DateCommand("%X"));
    EXPECT_EQ(U8(NGStrUtil::GetFormattedDate(t, LOCALE_USER_DEFAULT, DATE_SHORTDATE)), DateCommand("%x"));
}

using NTest::CCompiledLocale;

TEST_F(CCompiledLocale, TwelveHourClockAndMonthFirstDates) {
    // A machine without the locale skips the test instead of failing it.
    if (!Use("en_US")) GTEST_SKIP() << "en_US locale sources not installed";
    const COleDateTime t = At(2025, 3, 14, 13, 5, 9);
    // The date command runs in a child process, so the two agree only if the selected locale
    // reaches child processes too.
    EXPECT_EQ(U8(NGStrUtil::GetFormattedTime(t, LOCALE_USER_DEFAULT, 0)), DateCommand("%X"));
    EXPECT_EQ(U8(NGStrUtil::GetFormattedDate(t, LOCALE_USER_DEFAULT, 0)), DateCommand("%x"));

    // TIME_NOTIMEMARKER drops the PM but keeps the 12-hour clock, so 13 still shows as 01; it
    // takes TIME_FORCE24HOURFORMAT to get 13.
    const struct {
        unsigned long flags;
        const wchar_t* expected;
    } times[] = {
        {0, L"01:05:09 PM"},
        {TIME_NOSECONDS, L"01:05 PM"},
        {TIME_NOMINUTESORSECONDS, L"01 PM"},
        {TIME_NOTIMEMARKER, L"01:05:09"},
        {TIME_FORCE24HOURFORMAT, L"13:05:09"},
        {TIME_FORCE24HOURFORMAT | TIME_NOSECONDS, L"13:05"},
    };
    // LOCALE_SYSTEM_DEFAULT is used here, so it must follow the selected locale as the user
    // default does.
    for (const auto& c : times)
        EXPECT_EQ(NGStrUtil::GetFormattedTime(t, LOCALE_SYSTEM_DEFAULT, c.flags), c.expected) << c.flags;
    EXPECT_EQ(NGStrUtil::GetFormattedDate(t, LOCALE_USER_DEFAULT, DATE_LONGDATE), L"Friday, March 14, 2025");
    // The invariant locale stays what it is.
    EXPECT_EQ(NGStrUtil::GetFormattedTime(t, LOCALE_INVARIANT, 0), L"13:05:09");
}

TEST_F(CCompiledLocale, DayFirstDatesAndLocalNames) {
    if (!Use("de_DE")) GTEST_SKIP() << "de_DE locale sources not installed";
    // A one-digit day shows the padding: the short date writes 04, the long date 4.
    const COleDateTime t = At(2025, 3, 4, 13, 5, 9);
    EXPECT_EQ(NGStrUtil::GetFormattedTime(t, LOCALE_USER_DEFAULT, 0), L"13:05:09");
    EXPECT_EQ(NGStrUtil::GetFormattedTime(t, LOCALE_USER_DEFAULT, TIME_NOSECONDS), L"13:05");
    EXPECT_EQ(NGStrUtil::GetFormattedDate(t, LOCALE_USER_DEFAULT, 0), L"04.03.2025");
    EXPECT_EQ(NGStrUtil::GetFormattedDate(t, LOCALE_USER_DEFAULT, DATE_LONGDATE), L"Dienstag, 4 M\u00e4rz 2025");
}

} // namespace
