// The auto-transmit protocol: its time and weekday rules, origins, trigger
// texts, and what it stores and reads back from its registry sub-key.
#include "forwardia/forwardiaprotocol.h"

#include "forwardia_fixture.h"
#include "platform/oledatetime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 2026-12-14 is a Monday.
COleDateTime FwdAt(int day, int hour, int minute, int second) {
    return COleDateTime(2026, 12, day, hour, minute, second);
}
// Day numbers within December 2026, for FwdAt; Monday the 14th puts Friday on the 18th and the
// weekend on the 19th and 20th.
constexpr int kMon = 14, kFri = 18, kSat = 19, kSun = 20;

// Upper-case digits are needed because the text is compared with what SQLite's hex() returns. The
// loop takes each byte as unsigned char, since a negative char would index outside the digit
// table.
std::string FwdHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) hex += std::string{digits[c >> 4], digits[c & 15]};
    return hex;
}

// One row of the window table: the four rule values put into a protocol, the moment asked about
// and the answer expected. low and high are seconds since midnight, so 32400 is 09:00 and 61200 is
// 17:00.
struct SFwdWindowCase {
    const char* what;
    DWORD active, low, high, days;
    COleDateTime time;
    bool expected;
};

// The rows pin down the bits of active: 0x001 lets every moment through, 0x100 applies the time
// window, 0x200 applies the weekday mask, and 0x002 asks for moments inside instead of outside.
// With neither rule applied the answer is true.
TEST(ForwardiaProtocol, CheckDateTimeFollowsWindowDaysAndInsideBit) {
    // Outside is not the plain opposite of inside: with both rules on, time and day must each lie
    // outside. Saturday noon fails with 0x300 because noon is within 09:00 to 17:00, although
    // Saturday is not in mask 124. A low above high wraps past midnight: 79200 to 21600 runs from
    // 22:00 to 06:00, and second 21600 still counts while 21601 does not. Equal ends cover the
    // whole day, so inside holds at every time tested and outside at none, not even at 01:00
    // itself.
    const SFwdWindowCase cases[] = {
        {"always: night", 0x301, 32400, 61200, 124, FwdAt(kSun, 3, 0, 0), true},
        {"always: Saturday", 0x301, 32400, 61200, 124, FwdAt(kSat, 23, 59, 59), true},
        {"inside: Monday at start", 0x302, 32400, 61200, 124, FwdAt(kMon, 9, 0, 0), true},
        {"inside: Friday at end", 0x302, 32400, 61200, 124, FwdAt(kFri, 17, 0, 0), true},
        {"inside: Monday after end", 0x302, 32400, 61200, 124, FwdAt(kMon, 17, 0, 1), false},
        {"inside: Saturday noon", 0x302, 32400, 61200, 124, FwdAt(kSat, 12, 0, 0), false},
        {"inside: Monday before start", 0x302, 32400, 61200, 124, FwdAt(kMon, 8, 59, 59), false},
        {"outside: Saturday evening", 0x300, 32400, 61200, 124, FwdAt(kSat, 20, 0, 0), true},
        {"outside: Monday evening", 0x300, 32400, 61200, 124, FwdAt(kMon, 20, 0, 0), false},
        {"outside: Saturday noon", 0x300, 32400, 61200, 124, FwdAt(kSat, 12, 0, 0), false},
        {"midnight window: 23:30", 0x102, 79200, 21600, 124, FwdAt(kMon, 23, 30, 0), true},
        {"midnight window: 05:59:59", 0x102, 79200, 21600, 124, FwdAt(kMon, 5, 59, 59), true},
        {"midnight window: 06:00:00", 0x102, 79200, 21600, 124, FwdAt(kMon, 6, 0, 0), true},
        {"midnight window: 06:00:01", 0x102, 79200, 21600, 124, FwdAt(kMon, 6, 0, 1), false},
        {"midnight window: noon", 0x102, 79200, 21600, 124, FwdAt(kMon, 12, 0, 0), false},
        {"equal ends, inside: noon", 0x102, 3600, 3600, 124, FwdAt(kMon, 12, 0, 0), true},
        {"equal ends, inside: night", 0x102, 3600, 3600, 124, FwdAt(kSun, 0, 0, 0), true},
        {"equal ends, outside: never", 0x100, 3600, 3600, 124, FwdAt(kMon, 12, 0, 0), false},
        {"equal ends, outside: never at the end", 0x100, 3600, 3600, 124, FwdAt(kSun, 1, 0, 0), false},
        {"no rule applies", 0x000, 32400, 61200, 124, FwdAt(kSun, 3, 0, 0), true},
        {"no rule applies, inside", 0x002, 32400, 61200, 0, FwdAt(kSat, 3, 0, 0), true},
        {"days only: Sunday not in mask", 0x202, 32400, 61200, 124, FwdAt(kSun, 12, 0, 0), false},
        {"days only: Sunday in mask", 0x202, 32400, 61200, 0x02, FwdAt(kSun, 3, 0, 0), true},
        {"days only, outside: Sunday", 0x200, 32400, 61200, 124, FwdAt(kSun, 12, 0, 0), true},
    };
    for (const SFwdWindowCase& c : cases) {
        // A new protocol for each row keeps one row's rules from reaching the next.
        CForwardiaProtocol p;
        p.m_triggerActive = c.active;
        p.m_triggerTimeLow = c.low;
        p.m_triggerTimeHigh = c.high;
        p.m_daysOfWeek = c.days;
        EXPECT_EQ(p.CheckDateTime(c.time), c.expected) << c.what;
    }
}

TEST(ForwardiaProtocol, OriginsCountOnlyForTriggersThatHaveThem) {
    CForwardiaProtocol p;
    p.m_allOrigins = false;
    // These triggers have no origin to compare, so IsOrigin accepts any UID, even an empty one,
    // although m_allOrigins is off and the list is empty.
    for (EForwardiaTriggers t : {eForwardiaKeyImagesDefined, eForwardiaSaveAfterViewing, eForwardiaSaveAfterAcquisition,
                                 eForwardiaStudyStatusChanged, eForwardiaInputFolder, eForwardiaDisabled}) {
        p.SetTrigger(t);
        EXPECT_FALSE(p.IsOriginRelevant()) << t;
        EXPECT_TRUE(p.IsOrigin(CGUID(L"1.2.3"))) << t;
        EXPECT_TRUE(p.IsOrigin(CGUID())) << t;
    }
    // For these triggers the list decides, and an empty list with m_allOrigins off matches
    // nothing.
    for (EForwardiaTriggers t :
         {eForwardiaStudyReceived, eForwardiaSaveAfterQC, eForwardiaQCMatchSuccessful, eForwardiaQCMatchFailed}) {
        p.SetTrigger(t);
        EXPECT_TRUE(p.IsOriginRelevant()) << t;
        EXPECT_FALSE(p.IsOrigin(CGUID(L"1.2.3"))) << t;
        EXPECT_FALSE(p.IsOrigin(CGUID())) << t;
    }
    p.SetTrigger(eForwardiaStudyReceived);
    p.m_originUids = RG<CGUID>{CGUID(L"1.2.3"), CGUID(L"1.2.4")};
    EXPECT_TRUE(p.IsOrigin(CGUID(L"1.2.4")));
    EXPECT_FALSE(p.IsOrigin(CGUID(L"1.2.5")));
    // m_allOrigins overrides the list: 1.2.5 was refused just above and is accepted now, with the
    // list unchanged.
    p.m_allOrigins = true;
    EXPECT_TRUE(p.IsOrigin(CGUID(L"1.2.5")));
}

TEST(ForwardiaProtocol, WeekdayFlagsAndTriggerTexts) {
    // Indexed by day number, 1 for Sunday to 7 for Saturday; entry 0 only fills the unused place.
    // Each flag is 1 shifted left by the day, so Monday, day 2, gives 0x04.
    const DWORD flags[] = {0, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    for (int day = 1; day <= 7; ++day) EXPECT_EQ(NForwardiaWeekday::GetFlag(day), flags[day]) << day;
    // A day beyond the week is not refused: 33 gives the flag of day 1, as a shift count taken
    // modulo 32 would.
    EXPECT_EQ(NForwardiaWeekday::GetFlag(33), 0x02u);
    DWORD working = 0;
    for (int day = 2; day <= 6; ++day) working |= NForwardiaWeekday::GetFlag(day);
    // Monday to Friday add up to 4 + 8 + 16 + 32 + 64 = 124, the mask used in the window table and
    // as the default when reading.
    EXPECT_EQ(working, 124u);

    EXPECT_EQ(NForwardiaTriggers::GetText(eForwardiaDisabled), L"<Disabled>");
    EXPECT_EQ(NForwardiaTriggers::GetText(eForwardiaKeyImagesDefined), L"Key Images Defined (Status=Authorized)");
    EXPECT_EQ(NForwardiaTriggers::GetText(eForwardiaInputFolder), L"Images received in input folder");
    // Numbers that name no trigger give an empty text, so a stray value can be passed to GetText.
    EXPECT_EQ(NForwardiaTriggers::GetText(static_cast<EForwardiaTriggers>(10)), L"");
    EXPECT_EQ(NForwardiaTriggers::GetText(static_cast<EForwardiaTriggers>(0xFFFFFFFFu)), L"");
}

using ForwardiaProtocolStore = NForwardiaTest::CForwardiaKeyTest;

TEST_F(ForwardiaProtocolStore, ASubKeyWithOnlyANameReadsTheReadDefaults) {
    CGKey sub;
    ASSERT_TRUE(sub.Open(m_key, L"1.2.40", true));
    ASSERT_TRUE(sub.SetTagCString(L"Name", L"Only a name"));
    sub.Close();

    CForwardiaProtocol p;
    // Trigger and delay are set to values other than the defaults, to show that reading replaces
    // them when the sub-key lacks the value, instead of leaving the old ones in place.
    p.SetTrigger(eForwardiaInputFolder);
    p.m_delayTime = 99;
    ASSERT_TRUE(p.ReadFromRegistry(m_key, CGUID(L"1.2.40")));
    EXPECT_EQ(p.GetUid(), CGUID(L"1.2.40"));
    EXPECT_EQ(p.GetName(), L"Only a name");
    EXPECT_EQ(p.GetDescription(), L"");
    EXPECT_EQ(p.GetScript(), L"");
    EXPECT_EQ(p.GetTrigger(), eForwardiaStudyReceived);
    // Two read defaults differ from what the constructor sets: a missing value reads as all
    // origins off and new IODs on, while a new protocol has them the other way round.
    EXPECT_FALSE(p.m_allOrigins);
    EXPECT_TRUE(p.GetSendNewIODs());
    EXPECT_EQ(p.m_triggerActive, 0x301u);
    EXPECT_EQ(p.m_triggerTimeLow, 32400u);
    EXPECT_EQ(p.m_triggerTimeHigh, 61200u);
    EXPECT_EQ(p.m_daysOfWeek, 124u);
    EXPECT_EQ(p.m_schedule, 1u);
    EXPECT_EQ(p.m_transmissionTime, 61200u);
    EXPECT_EQ(p.m_delayTime, 5u);
    EXPECT_EQ(p.m_sendPriority, 0u);
    EXPECT_EQ(p.m_transmissionType, 0u);
    EXPECT_EQ(p.m_transmissionFormat, 0u);
    EXPECT_TRUE(p.GetSendImages());
    EXPECT_TRUE(p.GetSendKeyNotes());
    EXPECT_FALSE(p.GetSendRefKeyImages());
    EXPECT_TRUE(p.GetSendStructuredReports());
    EXPECT_TRUE(p.GetSendPresentationStates());
    EXPECT_TRUE(p.GetSendOtherIODs());
    EXPECT_FALSE(p.GetSendStudyStatusID());
    EXPECT_FALSE(p.m_edited);
    EXPECT_FALSE(p.m_deleteAfterSend);
    EXPECT_FALSE(p.m_archive);
    EXPECT_EQ(p.m_originUids.GetSize(), 0);
    EXPECT_EQ(p.m_destinationUids.GetSize(), 0);
    // Nothing was stored while reading.
    EXPECT_EQ(StoredValues("1.2.40").size(), 1u);
}

TEST_F(ForwardiaProtocolStore, TextsAndListsAreReadWithPlaceholdersExpanded) {
    ASSERT_TRUE(CGKey::AddExpand(L"FWDOUT", L"/srv/out"));
    CGKey sub;
    ASSERT_TRUE(sub.Open(m_key, L"1.2.44", true));
    ASSERT_TRUE(sub.SetTagCString(L"Folder", L"%FWDOUT%/ct"));
    // Placeholders are expanded in list entries as well as in single texts. The entries are joined
    // by CR LF and the marker becomes an empty line, so the script ends in a line break.
    ASSERT_TRUE(sub.SetTagRGCString(L"Script", RG<CString>{L"copy %FWDOUT%", L"<empty>"}));
    sub.Close();
    CForwardiaProtocol p;
    ASSERT_TRUE(p.ReadFromRegistry(m_key, CGUID(L"1.2.44")));
    EXPECT_EQ(p.m_folder, L"/srv/out/ct");
    EXPECT_EQ(p.GetScript(), L"copy /srv/out\r\n");
}

// The UID is taken over even when the sub-key cannot be opened, while the name stays as it was.
// Callers must therefore go by the return value and not by the UID.
TEST_F(ForwardiaProtocolStore, AMissingSubKeyFailsButTakesTheUid) {
    CForwardiaProtocol p;
    p.SetName(L"kept");
    EXPECT_FALSE(p.ReadFromRegistry(m_key, CGUID(L"7.7")));
    EXPECT_EQ(p.GetUid(), CGUID(L"7.7"));
    EXPECT_EQ(p.GetName(), L"kept");
}

TEST_F(ForwardiaProtocolStore, ConstructorDefaultsSurviveAWriteAndARead) {
    CForwardiaProtocol fresh;
    fresh.SetUid(CGUID(L"1.2.41"));
    // These are the two values whose constructor and read defaults differ. Writing has to store
    // them even though they were never changed; if it left them out, the read below would return
    // the opposite of both.
    EXPECT_TRUE(fresh.m_allOrigins);
    EXPECT_FALSE(fresh.GetSendNewIODs());
    ASSERT_TRUE(fresh.WriteToRegistry(m_key));

    CForwardiaProtocol back;
    ASSERT_TRUE(back.ReadFromRegistry(m_key, CGUID(L"1.2.41")));
    EXPECT_TRUE(back.m_allOrigins);
    EXPECT_FALSE(back.GetSendNewIODs());
    EXPECT_EQ(back.GetTrigger(), eForwardiaStudyReceived);
    EXPECT_EQ(back.m_triggerActive, 0x301u);
}

TEST_F(ForwardiaProtocolStore, WhatIsWrittenIsWhatSqliteFindsAndWhatReadsBack) {
    CForwardiaProtocol p;
    p.SetUid(CGUID(L"1.2.42"));
    p.SetName(L"Night shift");
    p.SetDescription(L"CT to PACS");
    p.SetScript(L"first\r\n\r\nthird");
    p.SetTrigger(eForwardiaSaveAfterViewing);
    p.m_allOrigins = false;
    // The empty UID in the middle checks that a gap in the list keeps its place through writing
    // and reading.
    p.m_originUids = RG<CGUID>{CGUID(L"1.5.1"), CGUID(), CGUID(L"1.5.3")};
    p.m_destinationUids = RG<CGUID>{CGUID(L"1.6.1")};
    p.m_triggerActive = 0x302;
    p.m_triggerTimeLow = 79200;
    p.m_triggerTimeHigh = 21600;
    // 0x82 is Sunday, 0x02, plus Saturday, 0x80; the store shows it as decimal 130, just as 0x302
    // shows as 770.
    p.m_daysOfWeek = 0x82;
    p.m_delayTime = 30;
    p.m_folder = L"/data/out";
    p.m_archive = true;
    p.SetSendNewIODs(true);
    ASSERT_TRUE(p.WriteToRegistry(m_key));

    // Each entry of a list ends in a NUL.
    const auto values = StoredValues("1.2.42");
    // The count covers values that were never set here too, such as CompressionParameters, which
    // is stored as an empty string. A value added to or dropped from WriteToRegistry changes this
    // number.
    EXPECT_EQ(values.size(), 30u);
    EXPECT_EQ(values.at("Trigger"), "4:3");
    EXPECT_EQ(values.at("TriggerActive"), "4:770");
    EXPECT_EQ(values.at("TriggerTimeLow"), "4:79200");
    EXPECT_EQ(values.at("TriggerFlagDaysOfWeek"), "4:130");
    EXPECT_EQ(values.at("DelayTime"), "4:30");
    EXPECT_EQ(values.at("AllOrigins"), "4:0");
    EXPECT_EQ(values.at("Archive"), "4:1");
    EXPECT_EQ(values.at("NewIODs"), "4:1");
    EXPECT_EQ(values.at("Name"), "1:" + FwdHex("Night shift"));
    EXPECT_EQ(values.at("CompressionParameters"), "1:");
    // The length must be given, as a string built from the bare literal would end at the first
    // NUL: 6 + 8 + 6 = 20 bytes with the terminators. The literal is split before 1.5.3 because \0
    // followed by the digit 1 would be read as a single octal escape.
    EXPECT_EQ(values.at("OriginUIDs"), "7:" + FwdHex(std::string("1.5.1\0<empty>\0"
                                                                 "1.5.3\0",
                                                                 20)));
    EXPECT_EQ(values.at("Script"), "7:" + FwdHex(std::string("first\0<empty>\0third\0", 20)));

    CForwardiaProtocol back;
    ASSERT_TRUE(back.ReadFromRegistry(m_key, CGUID(L"1.2.42")));
    EXPECT_EQ(back.GetName(), L"Night shift");
    EXPECT_EQ(back.GetDescription(), L"CT to PACS");
    EXPECT_EQ(back.GetScript(), L"first\r\n\r\nthird");
    EXPECT_EQ(back.GetTrigger(), eForwardiaSaveAfterViewing);
    EXPECT_FALSE(back.m_allOrigins);
    // An ASSERT, so that a list of the wrong length ends the test before the elements are indexed.
    ASSERT_EQ(back.m_originUids.GetSize(), 3);
    EXPECT_EQ(back.m_originUids[1], CGUID());
    EXPECT_EQ(back.m_originUids[2], CGUID(L"1.5.3"));
    ASSERT_EQ(back.m_destinationUids.GetSize(), 1);
    EXPECT_EQ(back.m_triggerActive, 0x302u);
    EXPECT_EQ(back.m_triggerTimeLow, 79200u);
    EXPECT_EQ(back.m_triggerTimeHigh, 21600u);
    EXPECT_EQ(back.m_daysOfWeek, 0x82u);
    EXPECT_EQ(back.m_delayTime, 30u);
    EXPECT_EQ(back.m_folder, L"/data/out");
    EXPECT_TRUE(back.m_archive);
    EXPECT_TRUE(back.GetSendNewIODs());
}

TEST_F(ForwardiaProtocolStore, EmptyLinesTravelAsTheEmptyMarker) {
    CForwardiaProtocol p;
    p.SetUid(CGUID(L"1.2.43"));
    p.SetScript(L"a\r\n\r\nc");
    ASSERT_TRUE(p.WriteToRegistry(m_key));
    CGKey sub;
    ASSERT_TRUE(sub.Open(m_key, L"1.2.43"));
    RG<CString> raw;
    // Reading the list directly from the key shows the marker itself, which ReadFromRegistry would
    // already have turned back into an empty line.
    ASSERT_TRUE(sub.GetTagRGCString(&raw, L"Script"));
    ASSERT_EQ(raw.GetSize(), 3);
    EXPECT_EQ(raw[1], L"<empty>");

    // A true empty entry in the stored list is dropped on reading; the
    // marker stands for an empty line.
    ASSERT_TRUE(sub.SetTagRGCString(L"Script", RG<CString>{L"x", L"", L"<empty>", L"y"}));
    // The same rule holds for UID lists: the marker becomes an empty UID and the true empty entry
    // vanishes, so four stored entries give three and 2.9 moves to index 2.
    ASSERT_TRUE(sub.SetTagRGCString(L"DestinationUIDs", RG<CString>{L"1.9", L"<empty>", L"", L"2.9"}));
    sub.Close();
    CForwardiaProtocol back;
    ASSERT_TRUE(back.ReadFromRegistry(m_key, CGUID(L"1.2.43")));
    EXPECT_EQ(back.GetScript(), L"x\r\n\r\ny");
    ASSERT_EQ(back.m_destinationUids.GetSize(), 3);
    EXPECT_EQ(back.m_destinationUids[1], CGUID());
    EXPECT_EQ(back.m_destinationUids[2], CGUID(L"2.9"));
}

} // namespace
