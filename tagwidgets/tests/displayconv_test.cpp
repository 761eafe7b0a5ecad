// Display conversion: person names by their component group, dates and
// times of the user's locale and back (every shown value reads back as
// itself), codes through the tables, and values no rule touches.
#include "tagwidgets/displayconv.h"

#include "basecraft/guserinfo.h"
#include "platform/oledatetime.h"
#include "tagwidgets/translator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using NVevavAzo::GetDicomString;
using NVevavAzo::GetDisplayString;

// Each check passes one UTF-8 value through GetDisplayString or GetDicomString and compares the
// UTF-8 result, and with a tag given it is the tag that picks the rule. Two pieces of process-wide
// state steer the outcome: LC_ALL, which the tests set before they convert, and the pair of name
// groups given to SetPNTranslation. The fixture puts both back after each test, so the tests can
// run in any order. A test that leaves further global state changed has to restore it in the same
// place.
constexpr unsigned int kName = 0x00100010;
constexpr unsigned int kBirthDate = 0x00100030;
constexpr unsigned int kStudyTime = 0x00080030;
constexpr unsigned int kAcquisitionDateTime = 0x0008002A;
constexpr unsigned int kModality = 0x00080060;
constexpr unsigned int kPatientId = 0x00100020;

std::string Shown(unsigned int tag, const char* value) {
    return GetDisplayString(NDcm::CTag(tag), CString::FromUtf8(value)).ToUtf8();
}
std::string Back(unsigned int tag, const char* text) {
    return GetDicomString(NDcm::CTag(tag), CString::FromUtf8(text)).ToUtf8();
}

class DisplayConversion : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because a later setenv may invalidate the pointer from
        // getenv. A variable that is not set leaves m_saved empty, which TearDown takes as the
        // sign to unset it again.
        if (const char* v = std::getenv("LC_ALL")) m_saved = v;
        CGUserInfo::Instance()->SetLanguage(L"en-us");
    }
    void TearDown() override {
        if (m_saved.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", m_saved.c_str(), 1);
        // PersonNames leaves the pair of its last table row in force, and its own first checks run
        // before it sets any pair.
        NVevavAzo::SetPNTranslation(NVevavAzo::pnAlphabetic, NVevavAzo::pnAlphabetic);
    }
    std::string m_saved;
};

TEST_F(DisplayConversion, PersonNames) {
    // Empty trailing components leave no separators behind. On the way back the blank after the
    // comma is dropped, and a trailing comma adds no component, so "Doe,John," gives "Doe^John"
    // and not "Doe^John^".
    EXPECT_EQ(Shown(kName, "Doe^John^^^"), "Doe, John");
    EXPECT_EQ(Shown(kName, "Cher"), "Cher");
    EXPECT_EQ(Back(kName, "Doe, John"), "Doe^John");
    EXPECT_EQ(Back(kName, "Doe,John,"), "Doe^John");
    struct Case {
        int preferred, alternative;
        const char* value;
        const char* shown;
    };
    // The groups between "=" count from 0. Row one takes group 1; in row two group 1 is empty, so
    // the alternative 2 is taken; row three has group 0 alone and falls back to it. In row four
    // neither 5 nor 7 names a group, and the one group with text is shown. In the last row the
    // preferred group 2 is absent, so the alternative 0 wins although group 1 has text.
    const Case cases[] = {
        {1, 2, "Yamada^Tarou=山田^太郎=やまだ^たろう", "山田, 太郎"},
        {1, 2, "Yamada^Tarou==やまだ^たろう", "やまだ, たろう"},
        {1, 2, "Yamada^Tarou", "Yamada, Tarou"},
        {5, 7, "=Yamada^Tarou=", "Yamada, Tarou"},
        {0, 1, "==", ""},
        {2, 0, "A^B=C^D", "A, B"},
    };
    for (const Case& c : cases) {
        NVevavAzo::SetPNTranslation(static_cast<NVevavAzo::EPersonNameRep>(c.preferred),
                                    static_cast<NVevavAzo::EPersonNameRep>(c.alternative));
        EXPECT_EQ(Shown(kName, c.value), c.shown) << c.value;
    }
}

TEST_F(DisplayConversion, DatesAndTimesOfTheLocale) {
    struct Case {
        const char* locale;
        unsigned int tag;
        const char* value;
        const char* shown;
    };
    // A year shows two digits only where they read back to the same century: 2024 becomes "24",
    // but 1920 stays "1920", since "20" would be taken for 2020.
    const Case cases[] = {
        {"en_US.UTF-8", kBirthDate, "20240307", "3/7/24"},
        {"de_DE.UTF-8", kBirthDate, "20240307", "07.03.24"},
        {"en_US.UTF-8", kBirthDate, "19200307", "3/7/1920"},
        {"de_DE.UTF-8", kStudyTime, "153045", "15:30:45"},
        {"de_DE.UTF-8", kAcquisitionDateTime, "20240307153045", "07.03.24, 15:30:45"},
        {"de_DE.UTF-8", kBirthDate, "2024030", "2024030"}, // no date: the tables, then the value
        {"de_DE.UTF-8", kBirthDate, "%TODAY", "%TODAY"},
        {"de_DE.UTF-8", kBirthDate, "20241399", "20241399"}, // fields that name no day
    };
    for (const Case& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(Shown(c.tag, c.value), c.shown) << c.locale << " " << c.value;
    }
    setenv("LC_ALL", "en_US.UTF-8", 1);
    const std::string time = Shown(kStudyTime, "153045");
    // The text is checked in two pieces, so the character between the seconds and "PM" may be a
    // plain or a no-break space, whichever the locale data uses.
    EXPECT_EQ(time.substr(0, 7), "3:30:45");
    EXPECT_NE(time.find("PM"), std::string::npos);
    // Blank text means no value, so it gives an empty result and is not handed back unchanged as
    // unreadable text would be.
    EXPECT_EQ(Back(kBirthDate, "  "), "");
    EXPECT_EQ(Back(kStudyTime, ""), "");
}

// Whatever is shown reads back as the value it came from.
TEST_F(DisplayConversion, ShownValuesReadBack) {
    // These are edges: a leap day, the zero day of OLE dates (18991230), the ends of their range
    // (years 100 and 9999), and 19460101 to 20451231, the first and last day of a hundred-year
    // span in which each two-digit year occurs once.
    const char* dates[] = {"20240307", "19991231", "20000101", "19460101", "19200229",
                           "18991230", "21000101", "01000101", "99991231", "20451231"};
    // Midnight, noon and the second before noon are where a 12-hour clock is most easily read back
    // wrongly.
    const char* times[] = {"000000", "120000", "115959", "153045", "235959", "000001"};
    const char* dateTimes[] = {"20240307153045", "19200229000000", "20001231235959", "99991231120000"};
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", "C"}) {
        setenv("LC_ALL", locale, 1);
        for (const char* v : dates) {
            const std::string shown = Shown(kBirthDate, v);
            // Without this check, a conversion that passed the date through untouched would also
            // pass the read-back below.
            EXPECT_NE(shown, v) << locale;
            EXPECT_EQ(Back(kBirthDate, shown.c_str()), v) << locale << " " << shown;
        }
        for (const char* v : times) {
            const std::string shown = Shown(kStudyTime, v);
            EXPECT_EQ(Back(kStudyTime, shown.c_str()), v) << locale << " " << shown;
        }
        for (const char* v : dateTimes) {
            const std::string shown = Shown(kAcquisitionDateTime, v);
            EXPECT_EQ(Back(kAcquisitionDateTime, shown.c_str()), v) << locale << " " << shown;
        }
    }
}

TEST_F(DisplayConversion, CodesThroughTheTables) {
    EXPECT_EQ(Shown(kModality, "CT"), "Computed Tomography");
    EXPECT_EQ(Shown(kModality, "ct"), "ct"); // exact case only
    // The way back ignores case, unlike the way to the display text.
    EXPECT_EQ(Back(kModality, "computed TOMOGRAPHY"), "CT");
    EXPECT_EQ(Shown(0x00080016, "1.2.840.10008.5.1.4.1.1.4"), "MR Image Storage");
    EXPECT_EQ(Back(0x00080016, "mr image storage"), "1.2.840.10008.5.1.4.1.1.4");
    // No rule and no table: unchanged both ways.
    EXPECT_EQ(Shown(kPatientId, "PAT^1"), "PAT^1");
    // The comma form is turned into components only for person-name tags; the tag decides, not the
    // look of the text.
    EXPECT_EQ(Back(kPatientId, "Doe, John"), "Doe, John");
    // This tag has a table, but text that the table lacks still comes back as it was typed.
    EXPECT_EQ(Back(kModality, "Unknown kind"), "Unknown kind");
}

TEST_F(DisplayConversion, DateTimeValues) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetDisplayString(COleDateTime(2024, 3, 7, 15, 30, 45)).ToUtf8(), "07.03.24, 15:30:45");
    COleDateTime invalid;
    // The status alone decides here: an invalid value gives empty text, not some default date.
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_TRUE(GetDisplayString(invalid).IsEmpty());
}

} // namespace
