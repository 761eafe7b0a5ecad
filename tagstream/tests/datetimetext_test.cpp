/*
 * Checks the reading and writing of DICOM date and time text for the VRs DA, TM and DT. A text
 * goes two ways: into a COleDateTime, which is range checked and carries a status, and into a
 * SYSTEMTIME, which holds the milliseconds and takes the fields as written. One test compares both
 * with a file of generated cases, and the others pin edge cases, ranges, formatted input and the
 * way back to text. Small helpers turn dates into plain values that gtest can compare and print.
 */
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/datetimetext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace datetimetext_test {

using namespace NDcm;
using namespace NDcm::NDateTime;

std::string U(const CString& text) { return text.ToUtf8(); }

// The status has to be asked, because m_dt 0.0 stands both for a rejected text and for midnight of
// 1899-12-30.
bool IsValid(const COleDateTime& v) { return v.GetStatus() == COleDateTime::valid; }

// Year down to second, in the order of the expected lists; milliseconds are left out and checked
// through SYSTEMTIME instead.
std::vector<int> Fields(const COleDateTime& v) {
    return {v.GetYear(), v.GetMonth(), v.GetDay(), v.GetHour(), v.GetMinute(), v.GetSecond()};
}

EVR VrOf(const std::string& name) {
    if (name == "DA") return EVR_DA;
    if (name == "TM") return EVR_TM;
    // Any other name counts as DT, so a misspelt VR in the case file would be read as a DT and not
    // reported.
    return EVR_DT;
}

// Random texts of every form, with what Python's datetime made of each
// (tests/gen_datetime_cases.py, run by the build).
TEST(DateTimeText, AgreesWithPythonDatetime) {
    std::ifstream in(LV_DATETIME_CASES);
    ASSERT_TRUE(in) << LV_DATETIME_CASES;
    int cases = 0, wrong = 0;
    for (std::string line; std::getline(in, line);) {
        // A line holds six fields parted by tabs: VR, text, validity as 1 or not, the six date
        // fields parted by blanks, milliseconds, and the text written back.
        std::stringstream fields(line);
        std::string vrName, text, valid, expectedFields, ms, back;
        std::getline(fields, vrName, '\t');
        std::getline(fields, text, '\t');
        std::getline(fields, valid, '\t');
        std::getline(fields, expectedFields, '\t');
        std::getline(fields, ms, '\t');
        std::getline(fields, back, '\t');
        const EVR vr = VrOf(vrName);
        std::vector<int> expected(6);
        std::stringstream(expectedFields) >> expected[0] >> expected[1] >> expected[2] >> expected[3] >> expected[4] >>
            expected[5];

        const COleDateTime value = GetOleDateTimeFromString(CString::FromUtf8(text), vr);
        SYSTEMTIME st;
        const bool read = GetDateTimeFromString(&st, CString::FromUtf8(text), vr);
        // The text written back is compared for rejected input too; an invalid date writes as an
        // empty string, so the last field must be empty there.
        bool ok = IsValid(value) == (valid == "1") && U(GetStringFromDateTime(value, vr)) == back;
        // Only valid lines convert ms, as std::stoi throws on text without a number. The result of
        // the SYSTEMTIME reading counts only here, because that reading can succeed on a date that
        // is out of range.
        if (valid == "1")
            ok = ok && read && Fields(value) == expected && st.wMilliseconds == std::stoi(ms);
        else
            ok = ok && value.m_dt == 0.0;
        // Every wrong case is counted, but only the first ten are printed.
        if (!ok && ++wrong <= 10) {
            ADD_FAILURE() << vrName << " \"" << text << "\": expected " << valid << " " << expectedFields << " ms "
                          << ms << " \"" << back << "\", got " << IsValid(value) << " " << value.GetYear() << "-"
                          << value.GetMonth() << "-" << value.GetDay() << " " << value.GetHour() << ":"
                          << value.GetMinute() << ":" << value.GetSecond() << " ms " << st.wMilliseconds << " \""
                          << U(GetStringFromDateTime(value, vr)) << "\"";
        }
        ++cases;
    }
    // Without the count, an empty or shortened case file would pass.
    EXPECT_EQ(cases, 10000);
    EXPECT_EQ(wrong, 0);
}

TEST(DateTimeText, EdgeCases) {
    struct Case {
        EVR vr;
        const wchar_t* text;
        bool valid;
        std::vector<int> fields;
        int ms;
    };
    // A TM value lies on 1899-12-30, day zero of OLE dates. Fractions are cut to milliseconds, not
    // rounded: .999999 gives 999 and the second stays 59. A UTC offset is read over without
    // shifting the time, so 10:20:30.5+0100 keeps hour 10.
    const std::vector<Case> cases = {
        {EVR_DA, L"20240229", true, {2024, 2, 29, 0, 0, 0}, 0},
        {EVR_DA, L"2024.02.29", true, {2024, 2, 29, 0, 0, 0}, 0},
        {EVR_DA, L"  20240229 ", true, {2024, 2, 29, 0, 0, 0}, 0},
        {EVR_DA, L"2024-02-29", false, {}, 0}, // the scan reads month 0
        {EVR_DA, L"20230229", false, {}, 0},
        {EVR_DA, L"20241301", false, {}, 0},
        {EVR_DA, L"20240100", false, {}, 0},
        {EVR_TM, L"1230", true, {1899, 12, 30, 12, 30, 0}, 0},
        {EVR_TM, L"12:30:15.25", true, {1899, 12, 30, 12, 30, 15}, 250},
        {EVR_TM, L"12", true, {1899, 12, 30, 12, 0, 0}, 0},
        {EVR_TM, L"123015.29", true, {1899, 12, 30, 12, 30, 15}, 290},
        {EVR_TM, L"235959.999999", true, {1899, 12, 30, 23, 59, 59}, 999},
        {EVR_TM, L"12:30", true, {1899, 12, 30, 12, 30, 0}, 0},
        {EVR_TM, L"240000", false, {}, 0},
        {EVR_TM, L"126000", false, {}, 0},
        {EVR_DT, L"20240229", true, {2024, 2, 29, 0, 0, 0}, 0},
        {EVR_DT, L"20240229102030.5+0100", true, {2024, 2, 29, 10, 20, 30}, 500},
        {EVR_DT, L"202402291020-0500", true, {2024, 2, 29, 10, 20, 0}, 0},
        {EVR_DT, L"2024022910+1000", true, {2024, 2, 29, 10, 0, 0}, 0},
        {EVR_DT, L"2024", false, {}, 0},
        {EVR_DT, L"20240230", false, {}, 0},
    };
    for (const Case& c : cases) {
        const COleDateTime value = GetOleDateTimeFromString(c.text, c.vr);
        EXPECT_EQ(IsValid(value), c.valid) << U(c.text);
        // Rejected rows have no fields to compare; what they must show is the zero value.
        if (!c.valid) {
            EXPECT_EQ(value.m_dt, 0.0) << U(c.text);
            continue;
        }
        EXPECT_EQ(Fields(value), c.fields) << U(c.text);
        SYSTEMTIME st;
        ASSERT_TRUE(GetDateTimeFromString(&st, c.text, c.vr)) << U(c.text);
        EXPECT_EQ(st.wMilliseconds, c.ms) << U(c.text);
        // The weekday is not worked out: 2024-02-29 was a Thursday, which would be 4.
        EXPECT_EQ(st.wDayOfWeek, 0) << U(c.text);
    }
}

TEST(DateTimeText, WhatDoesNotRead) {
    SYSTEMTIME st;
    // A value other than zero, so that the clearing by a failed call can be seen.
    st.wYear = 1;
    EXPECT_FALSE(GetDateTimeFromString(&st, L"", EVR_DA));
    EXPECT_EQ(st.wYear, 0); // cleared
    EXPECT_FALSE(GetDateTimeFromString(&st, L"   ", EVR_TM));
    EXPECT_FALSE(GetDateTimeFromString(&st, L"x", EVR_TM));
    EXPECT_FALSE(GetDateTimeFromString(&st, L"20240229", EVR_LO));
    EXPECT_FALSE(IsValid(GetOleDateTimeFromString(L"20240229", EVR_CS)));
    // Read without range checks: the fields are the text's.
    ASSERT_TRUE(GetDateTimeFromString(&st, L"20241340", EVR_DA));
    // The COleDateTime reading turns such a month down, as 20241301 in EdgeCases shows.
    EXPECT_EQ(st.wMonth, 13);
    EXPECT_EQ(st.wDay, 40);
}

TEST(DateTimeText, ValuesToText) {
    const COleDateTime value(2024, 2, 29, 10, 20, 30);
    EXPECT_EQ(U(GetStringFromDateTime(value, EVR_DA)), "20240229");
    EXPECT_EQ(U(GetStringFromDateTime(value, EVR_TM)), "102030");
    EXPECT_EQ(U(GetStringFromDateTime(value, EVR_DT)), "20240229102030");
    EXPECT_EQ(U(GetStringFromDateTime(value, EVR_LO)), "");
    COleDateTime invalid = value;
    // The date itself was good, so the empty text below comes from the status.
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(U(GetStringFromDateTime(invalid, EVR_DA)), "");
    // The year is padded to four digits, 150 to 0150, which keeps the text at 14 digits.
    EXPECT_EQ(U(GetStringFromDateTime(COleDateTime(150, 1, 2, 3, 4, 5), EVR_DT)), "01500102030405");
}

TEST(DateTimeText, Ranges) {
    COleDateTime from, to;
    EXPECT_TRUE(GetDateTimeRange(L"20240101-", EVR_DA, &from, &to));
    EXPECT_TRUE(IsValid(from));
    EXPECT_EQ(Fields(from), (std::vector<int>{2024, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(IsValid(to));
    // An open end is a valid date of value zero, not an invalid one.
    EXPECT_EQ(to.m_dt, 0.0);

    EXPECT_TRUE(GetDateTimeRange(L"-", EVR_DA, &from, &to));
    EXPECT_TRUE(IsValid(from) && IsValid(to));
    EXPECT_EQ(from.m_dt, 0.0);
    EXPECT_EQ(to.m_dt, 0.0);

    EXPECT_TRUE(GetDateTimeRange(L"20240101", EVR_DA, &from, nullptr));
    EXPECT_TRUE(GetDateTimeRange(L"20240101", EVR_DA, &from, &to));
    // The call with "-" had left this date valid, so a single date without a hyphen actively marks
    // the end invalid. That tells it apart from an open range.
    EXPECT_FALSE(IsValid(to));
    // A null end is accepted for a single date only; a range needs somewhere to put its second
    // half.
    EXPECT_FALSE(GetDateTimeRange(L"20240101-20240131", EVR_DA, &from, nullptr));
    EXPECT_TRUE(GetDateTimeRange(L" 0800 - 1200 ", EVR_TM, &from, &to));
    EXPECT_EQ(from.GetHour(), 8);
    EXPECT_EQ(to.GetHour(), 12);
    EXPECT_FALSE(GetDateTimeRange(L"x-y", EVR_DA, &from, &to));
    EXPECT_FALSE(GetDateTimeRange(L"20240101", EVR_LO, &from, &to));
}

TEST(DateTimeText, FormattedInput) {
    int calls = 0;
    COleDateTime stored;
    // Counts the calls, to show that empty and unreadable texts never reach the setter.
    const auto set = [&](const COleDateTime& date) {
        ++calls;
        stored = date;
        return true;
    };
    // Empty input succeeds without a call, while unreadable input fails without one.
    EXPECT_TRUE(ParseFormattedString(L"", EVR_TM, set));
    EXPECT_TRUE(ParseFormattedString(L"", EVR_DA, set));
    EXPECT_FALSE(ParseFormattedString(L"x", EVR_TM, set));
    EXPECT_FALSE(ParseFormattedString(L"x", EVR_DA, set));
    EXPECT_FALSE(ParseFormattedString(L"2024-02-30", EVR_DA, set));
    EXPECT_EQ(calls, 0);

    // Hyphens are accepted here, though GetOleDateTimeFromString rejects the same text as a DA.
    EXPECT_TRUE(ParseFormattedString(L"2024-02-29", EVR_DA, set));
    EXPECT_EQ(Fields(stored), (std::vector<int>{2024, 2, 29, 0, 0, 0}));
    // A readable date still fails when the setter refuses it.
    EXPECT_FALSE(ParseFormattedString(L"2024-02-29", EVR_DA, [](const COleDateTime&) { return false; }));

    // The invariant locale writes dates as the United States do.
    ::setenv("LC_ALL", "C", 1);
    COleDateTime date;
    // There is no month 29, so this text reads only with the month first.
    ASSERT_TRUE(ParseLocalDate(L"02/29/2024", &date));
    EXPECT_EQ(Fields(date), (std::vector<int>{2024, 2, 29, 0, 0, 0}));
    ASSERT_TRUE(ParseLocalDate(L"29 Feb 2024", &date));
    EXPECT_EQ(Fields(date), (std::vector<int>{2024, 2, 29, 0, 0, 0}));
    EXPECT_FALSE(ParseLocalDate(L"02/30/2024", &date));
}

} // namespace datetimetext_test
