// Print film texts: Image Display Formats turned into layout texts, and
// Film Size IDs with their orientation into millimetres.
#include "modelcore/dcmformatparser.h"
#include "modelcore/dcmsizeparser.h"
#include "testsupport/compiledlocale.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Gives the layout, or the error text behind "error: ", so that one table can hold good and bad
// formats alike.
std::string Ldl(const wchar_t* format) {
    // Braces, because with parentheses this line would declare a function.
    CDcmFormatParser parser{CString(format)};
    return parser.Parse() == 1 ? parser.GetLdl().ToUtf8() : "error: " + parser.GetError().ToUtf8();
}

TEST(FilmFormatParser, LayoutTextsAndErrors) {
    const struct {
        // Blanks and line breaks between the parts are ignored, but the specifier must be in
        // capitals. For STANDARD 1 and 99 pass while 0 and 100 are refused, and a number too long
        // for an integer is out of range too, not wrapped.
        const wchar_t* format;
        // STANDARD gives columns first, the layout rows first: 2,3 becomes [[3,2]]. Bands share
        // the film in inverse proportion to their image counts: ROW\2,1 weighs 1/2 and 1, so the
        // first band takes 0.5/1.5 = 0.333333 of the height. COL\1,02,2 weighs 1, 1/2 and 1/2,
        // giving widths of 0.5, 0.25 and 0.25.
        std::string expected;
    } cases[] = {
        {L"STANDARD\\2,3", "{ \"STANDARD\\2,3\" }\r\n[[3,2]]"},
        {L"STANDARD\\1,1", "{ \"STANDARD\\1,1\" }\r\n[[1,1]]"},
        {L"STANDARD\\99,099", "{ \"STANDARD\\99,99\" }\r\n[[99,99]]"},
        {L" STANDARD \\ 2 ,\r\n 3 ", "{ \"STANDARD\\2,3\" }\r\n[[3,2]]"},
        {L"ROW\\2,1", "{ \"ROW\\2,1\" }\r\n[[   (0,0.000000)-(1,0.333333)[1,2]\r\n"
                      "  (0,0.333333)-(1,1.000000)[1,1]\r\n]]"},
        {L"COL\\1,02,2", "{ \"COL\\1,02,2\" }\r\n[[   (0.000000,0)-(0.500000,1)[1,1]\r\n"
                         "  (0.500000,0)-(0.750000,1)[2,1]\r\n  (0.750000,0)-(1.000000,1)[2,1]\r\n]]"},
        {L"ROW\\4", "{ \"ROW\\4\" }\r\n[[   (0,0.000000)-(1,1.000000)[1,4]\r\n]]"},
        {L"STANDARD\\0,2", "error: Number out of range"},
        {L"STANDARD\\100,1", "error: Number out of range"},
        {L"STANDARD\\2,99999999999999999999", "error: Number out of range"},
        {L"STANDARD\\2,3,4", "error: Trailing specifiers"},
        {L"STANDARD\\2", "error: Missing ','"},
        {L"STANDARD\\,3", "error: Missing # columns"},
        {L"STANDARD\\2,", "error: Missing # rows"},
        {L"standard\\2,3", "error: Bad specifier"},
        {L"STANDARD 2,3", "error: Missing '\\'"},
        {L"", "error: Missing specifier"},
        {L"\\2,3", "error: Missing specifier"},
        {L"\u00c9\\2,3", "error: Missing specifier"},
        {L"ROW\\2,1X", "error: Trailing specifiers"},
        {L"ROW\\", "error: Missing ROW specification"},
        {L"COL\\3,,1", "error: Missing COL specification"},
        {L"ROW\\0", "error: Number out of range"},
        {L"CUSTOM\\4", "error: CUSTOM not supported"},
        {L"CUSTOM\\", "error: Missing # of custom format (not supported)"},
        {L"GRID\\2,2", "error: Bad specifier"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ldl(c.format), c.expected) << CString(c.format).ToUtf8();
}

TEST(FilmFormatParser, CopiesCarryInputLayoutAndError) {
    CDcmFormatParser parser{CString(L"STANDARD\\2,3")};
    // The constructor only takes the input; layout and error stay empty until Parse.
    EXPECT_TRUE(parser.GetLdl().IsEmpty());
    EXPECT_TRUE(parser.GetError().IsEmpty());
    ASSERT_EQ(parser.Parse(), 1);
    EXPECT_TRUE(parser.GetError().IsEmpty());

    CDcmFormatParser failing{CString(L"ROW\\")};
    ASSERT_EQ(failing.Parse(), 0);
    EXPECT_TRUE(failing.GetLdl().IsEmpty());
    // The copy is never parsed itself, so its error can only come from the original.
    const CDcmFormatParser copy(failing);
    EXPECT_EQ(copy.GetError(), CString(L"Missing ROW specification"));

    // An assigned parser takes the other's input too: parsing it again
    // gives the same layout.
    failing = parser;
    EXPECT_EQ(failing.GetLdl(), parser.GetLdl());
    // With its old input, "ROW\", this would return 0 again.
    ASSERT_EQ(failing.Parse(), 1);
    EXPECT_EQ(failing.GetLdl(), parser.GetLdl());
}

// The band numbers are read by the layout language, which wants a decimal
// point: a user locale with a decimal comma must not change them.
TEST(FilmFormatParser, BandNumbersIgnoreTheUserLocale) {
    NTest::CTempDir dir;
    const std::string locales = NTest::CompiledLocales("de_DE", dir);
    // Skipping has to come before the environment and the locale are changed, as nothing after it
    // would put them back.
    if (locales.empty()) GTEST_SKIP() << "de_DE locale sources not installed";
#if defined(__SANITIZE_ADDRESS__)
    // glibc's newlocale keeps its copy of LOCPATH for good.
    __lsan_disable();
#endif
    ::setenv("LOCPATH", locales.c_str(), 1);
    // Only noted here and asserted further down: a failing ASSERT leaves the test at once, and the
    // German locale and LOCPATH would stay set for the tests after it.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    char probe[16];
    // Shows that printf does write a comma under this locale; otherwise the layout check below
    // would pass without testing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const std::string ldl = Ldl(L"ROW\\2,1");
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
#if defined(__SANITIZE_ADDRESS__)
    // Pairs with the disable above; leaks are looked for again from here on.
    __lsan_enable();
#endif
    ASSERT_TRUE(german);
    ASSERT_EQ(std::string(probe), "0,5") << "the locale writes a decimal comma";
    EXPECT_EQ(ldl, "{ \"ROW\\2,1\" }\r\n[[   (0,0.000000)-(1,0.333333)[1,2]\r\n"
                   "  (0,0.333333)-(1,1.000000)[1,1]\r\n]]");
}

TEST(FilmSizeParser, EveryStandardFilmSize) {
    // The defined terms of Film Size ID but A3, which is refused.
    const struct {
        const wchar_t* id;
        // In millimetres: inches times 25.4, centimetres times 10. The underscore in 8_5INX11IN
        // stands for the decimal point, so its width is 8.5 * 25.4 = 215.9.
        double width, height;
    } sizes[] = {
        {L"8INX10IN", 203.2, 254.0},  {L"8_5INX11IN", 215.9, 279.4}, {L"10INX12IN", 254.0, 304.8},
        {L"10INX14IN", 254.0, 355.6}, {L"11INX14IN", 279.4, 355.6},  {L"11INX17IN", 279.4, 431.8},
        {L"14INX14IN", 355.6, 355.6}, {L"14INX17IN", 355.6, 431.8},  {L"24CMX24CM", 240.0, 240.0},
        {L"24CMX30CM", 240.0, 300.0}, {L"A4", 210.0, 297.0},
    };
    for (const auto& s : sizes) {
        // A new parser for each size, so that no dimension is left over from the one before.
        CDcmSizeParser parser;
        ASSERT_TRUE(parser.Parse(s.id, L"PORTRAIT")) << CString(s.id).ToUtf8();
        EXPECT_NEAR(parser.m_width, s.width, 1e-9) << CString(s.id).ToUtf8();
        EXPECT_NEAR(parser.m_height, s.height, 1e-9) << CString(s.id).ToUtf8();
        EXPECT_TRUE(parser.m_portrait);
    }
    CDcmSizeParser parser;
    EXPECT_FALSE(parser.Parse(L"A3", L"PORTRAIT"));
}

// The orientation and A4 are matched whatever their case, while INX and IN need capitals. Blanks
// around the orientation or an inch size are dropped, but not those before A4 or within a size.
TEST(FilmSizeParser, OrientationsSpellingsAndFailures) {
    const struct {
        const wchar_t* size;
        const wchar_t* orientation;
        bool ok;
        // Landscape does not swap the two: A4 stays 210 by 297 and only the flag changes. 10INX0IN
        // fails at its second number, when the width of 254 is already stored; a bad orientation
        // leaves both at 0, even beside a valid size.
        double width, height;
        bool portrait;
    } cases[] = {
        {L"a4", L"landscape", true, 210, 297, false},
        {L"A4", L"  Portrait ", true, 210, 297, true},
        {L" 14INX17IN ", L"LANDSCAPE", true, 355.6, 431.8, false},
        {L"8.5INX11IN", L"PORTRAIT", true, 215.9, 279.4, true},
        {L"A4", L"SQUARE", false, 0, 0, true},
        {L"14INX17IN", L"", false, 0, 0, true},
        {L" A4", L"PORTRAIT", false, 0, 0, true},
        {L"14inx17in", L"PORTRAIT", false, 0, 0, true},
        {L"14 INX17IN", L"PORTRAIT", false, 0, 0, true},
        {L"0INX10IN", L"PORTRAIT", false, 0, 0, true},
        {L"10INX0IN", L"PORTRAIT", false, 254, 0, true},
        {L"14INX17", L"PORTRAIT", false, 355.6, 0, true},
        {L"14INX17INX", L"PORTRAIT", false, 355.6, 0, true},
        {L"14MMX17MM", L"PORTRAIT", false, 0, 0, true},
        {L"1.2.3INX4IN", L"PORTRAIT", false, 0, 0, true},
        {L"14INx17IN", L"PORTRAIT", false, 355.6, 0, true},
        {L"X17IN", L"PORTRAIT", false, 0, 0, true},
        {L"", L"PORTRAIT", false, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.size).ToUtf8() + " / " + CString(c.orientation).ToUtf8());
        CDcmSizeParser parser;
        // ASSERT, since the dimensions mean nothing once the outcome is wrong; the trace above
        // names the case.
        ASSERT_EQ(parser.Parse(c.size, c.orientation), c.ok);
        // A failure after the first dimension leaves the new width.
        EXPECT_NEAR(parser.m_width, c.width, 1e-9);
        EXPECT_NEAR(parser.m_height, c.height, 1e-9);
        EXPECT_EQ(parser.m_portrait, c.portrait);
    }
}

} // namespace
