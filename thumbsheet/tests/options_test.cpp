// The options record and the colour table as the host sets and reads them.
#include "thumbsheet/colortable.h"
#include "thumbsheet/options.h"

#include <gtest/gtest.h>

#include <cwchar>

// Options are addressed by the numbers 100 to 115 and colours by the indices 0 to 15, and these
// tests check the defaults, the values at the edges and what a refused write leaves behind.
// Numbers outside either range change nothing and read as zero.
TEST(PIOptions, NewRecordHoldsTheDefaultsAndFontsReadAsZero) {
    const CPIOptions o;
    const struct {
        int option;
        int value;
    } defaults[] = {{100, 0}, {101, 0},   {102, 1}, {103, 0}, {104, 0}, {105, 0}, {106, 0}, {107, 1}, {108, 0},
                    {109, 0}, {110, 200}, {111, 1}, {112, 1}, {113, 0}, {114, 1}, {115, 1}, {99, 0},  {116, 0}};
    for (const auto& d : defaults) EXPECT_EQ(o.GetOption(d.option), d.value) << d.option;
    EXPECT_STREQ(o.m_lfNormal.lfFaceName, L"Arial");
    EXPECT_EQ(o.m_lfNormal.lfWeight, 400);
    EXPECT_EQ(o.m_lfStudy.lfWeight, 700);
}

TEST(PIOptions, BoolOptionsStoreAnyNonZeroAsTrueAndUnknownNumbersAreRefused) {
    CPIOptions o;
    EXPECT_TRUE(o.SetOption(111, 0));
    // Any non-zero value is stored as 1, so 5 does not read back as 5.
    EXPECT_TRUE(o.SetOption(111, 5));
    EXPECT_EQ(o.GetOption(111), 1);
    EXPECT_TRUE(o.SetOption(110, 350));
    EXPECT_EQ(o.GetOption(110), 350);
    EXPECT_TRUE(o.SetOption(103, -4));
    // Integer options are stored as given, negative values included.
    EXPECT_EQ(o.GetOption(103), -4);
    for (int refused : {99, 116, 105, 108, -1}) {
        // A copy taken before the refused write shows that no other option was changed by it. The
        // font options 105 and 108 are refused because they take only text.
        const CPIOptions before = o;
        EXPECT_FALSE(o.SetOption(refused, 1)) << refused;
        for (int n = 100; n <= 115; ++n) EXPECT_EQ(o.GetOption(n), before.GetOption(n)) << refused << " " << n;
    }
}

TEST(PIOptions, FontTextsSetOnlyTheFontOptionsAndAreNeverReadBack) {
    CPIOptions o;
    EXPECT_TRUE(o.SetOptionStr(105, L"Tahoma,-13,400,1"));
    // True means that the number names a font option, not that the text could be read.
    EXPECT_TRUE(o.SetOptionStr(108, L"not a font"));
    EXPECT_FALSE(o.SetOptionStr(107, L"Arial,-11,700,0"));
    EXPECT_STREQ(o.m_lfStudy.lfFaceName, L"Tahoma");
    EXPECT_STREQ(o.m_lfNormal.lfFaceName, L"Arial"); // malformed: unchanged
    for (int n : {105, 108, 100}) EXPECT_TRUE(o.GetOptionStr(n).IsEmpty());
}

TEST(PIColorTable, IndicesOutsideTheTableAreIgnoredAndReadAsZero) {
    CPIColorTable t;
    EXPECT_EQ(t.GetColor(0), RGB(255, 0, 0));
    EXPECT_EQ(t.GetColor(1), RGB(255, 255, 255));
    EXPECT_EQ(t.GetColor(9), RGB(0, 0, 0));
    EXPECT_EQ(t.GetColor(10), RGB(128, 128, 128));
    t.SetColor(16, RGB(1, 2, 3));
    t.SetColor(-1, RGB(1, 2, 3));
    EXPECT_EQ(t.GetColor(16), 0u);
    EXPECT_EQ(t.GetColor(-1), 0u);
    // Shows that the two ignored writes did not land on another entry; this works because no
    // default has this colour.
    for (int i = 0; i < 16; ++i) EXPECT_NE(t.GetColor(i), RGB(1, 2, 3)) << i;
    t.SetColor(15, RGB(1, 2, 3));
    EXPECT_EQ(t.GetColor(15), RGB(1, 2, 3));
}
