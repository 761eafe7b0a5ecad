// The worked examples of the thumbnail index as one table: each row builds
// what its example names and checks the outcome.
#include "thumbsheet/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct CExample {
    const char* name;
    std::function<void()> check;
};

void PrintTo(const CExample& e, std::ostream* os) { *os << e.name; }

LOGFONTW FontOf(const wchar_t* text) {
    LOGFONTW font;
    NPIFontText::Parse(text, &font);
    return font;
}

void ExpectFont(const LOGFONTW& f, const wchar_t* face, LONG height, LONG weight, BYTE italic) {
    EXPECT_STREQ(f.lfFaceName, face);
    EXPECT_EQ(f.lfHeight, height);
    EXPECT_EQ(f.lfWeight, weight);
    EXPECT_EQ(f.lfItalic, italic);
}

const std::wstring kFace40 = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

const CExample kExamples[] = {
    {"StudyFontBoldArial", [] { ExpectFont(FontOf(L"Arial,-11,700,0"), L"Arial", -11, 700, 0); }},
    {"ItalicTahoma", [] { ExpectFont(FontOf(L"Tahoma,-13,400,1"), L"Tahoma", -13, 400, 1); }},
    {"FaceOf40CharactersCutTo31",
     [] {
         const LOGFONTW f = FontOf((kFace40 + L",-11,400,0").c_str());
         EXPECT_EQ(std::wstring(f.lfFaceName), kFace40.substr(0, 31));
     }},
    {"LongFormReadsThirteenNumbersAndTheQuotedFace",
     [] {
         const LOGFONTW f = FontOf(L"-16 7 900 900 600 1 0 255 128 3 2 5 34 \"Liberation Serif\"");
         ExpectFont(f, L"Liberation Serif", -16, 600, 1);
         EXPECT_EQ(f.lfWidth, 7);
         EXPECT_EQ(f.lfEscapement, 900);
         EXPECT_EQ(f.lfOrientation, 900);
         EXPECT_EQ(f.lfUnderline, 0);
         EXPECT_EQ(f.lfStrikeOut, 1);
         EXPECT_EQ(f.lfCharSet, 128);
         EXPECT_EQ(f.lfOutPrecision, 3);
         EXPECT_EQ(f.lfClipPrecision, 2);
         EXPECT_EQ(f.lfQuality, 5);
         EXPECT_EQ(f.lfPitchAndFamily, 34);
     }},
    {"QuotedFaceWithoutThirteenNumbersLeavesOnlyTheFace",
     [] { ExpectFont(FontOf(L"-16 0 0 \"Courier\""), L"Courier", 0, 0, 0); }},
    {"TextOfNeitherFormLeavesTheFontAsItWas",
     [] {
         for (const wchar_t* text : {L"Arial,-11,700", L"", L"\"one quote", L"a\"b\"c\"d"}) {
             LOGFONTW f = FontOf(L"Tahoma,-13,400,1");
             NPIFontText::Parse(text, &f);
             ExpectFont(f, L"Tahoma", -13, 400, 1);
         }
     }},
};

class WorkedExample : public testing::TestWithParam<CExample> {};

TEST_P(WorkedExample, Holds) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(ThumbSheet, WorkedExample, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<CExample>& info) { return std::string(info.param.name); });

} // namespace
