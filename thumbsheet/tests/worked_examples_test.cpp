// The worked examples of the thumbnail index as one table: each row builds
// what its example names and checks the outcome.
#include "areafake.h"
#include "recordsfake.h"

#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/summary.h"

#include "thumbsheet/options.h"
#include "thumbsheet/records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The check takes no arguments: each builds its own records and areas, and its expectations count
// for the test running it.
struct CExample {
    const char* name;
    std::function<void()> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter, instead
// of the bytes of the struct.
void PrintTo(const CExample& e, std::ostream* os) { *os << e.name; }

// For texts that Parse accepts only. It leaves the font alone otherwise, and this one starts
// without values.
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

// 26 capitals and 14 small letters. lfFaceName has room for 32 characters, the closing zero
// included, so 31 of them remain.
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
         // The numbers stand in the order of LOGFONT's members, from height to pitch and family.
         // The strike-out flag is read as yes or no: 255 comes out as 1, while the character set
         // keeps its 128.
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
         // Three fields instead of four, nothing at all, one quote, and three quotes: none is a
         // short form or holds exactly one quoted face.
         for (const wchar_t* text : {L"Arial,-11,700", L"", L"\"one quote", L"a\"b\"c\"d"}) {
             // Starts from a known font, so that any member Parse touched would show.
             LOGFONTW f = FontOf(L"Tahoma,-13,400,1");
             NPIFontText::Parse(text, &f);
             ExpectFont(f, L"Tahoma", -13, 400, 1);
         }
     }},
    {"FirstMiddleLastOverFourTwoAndOneImages",
     [] {
         CPIStudyRec study(L"st", L"Study");
         // Of four images the middle one is index 2. With two it falls together with the last,
         // with one all three are the same image, and none is counted twice.
         for (const auto& [count, shown] : {std::pair<int, const char*>{4, "x-xx"}, {2, "xx"}, {1, "x"}}) {
             CPISeriesRec* series = SeriesOf(&study, count);
             series->SetDisplayMode(kModeFirstMiddleLast);
             EXPECT_EQ(Shown(*series), shown);
             // The mode stays as set even where the series is too short to tell it from showing
             // everything.
             EXPECT_EQ(series->GetDisplayMode(), kModeFirstMiddleLast);
         }
     }},
    {"OneOfThreeOverSevenFrames",
     [] {
         CPIStudyRec study(L"st", L"Study");
         CPIImageRec* image = SeriesOf(&study, 0)->AddImage(L"mf", 7, L"", L"");
         // Every third frame from the first: 0, 3 and 6. One of N is kept as mode N + 2, here 5.
         image->SetOneOfN(3);
         EXPECT_EQ(Shown(*image), "x--x--x");
         EXPECT_EQ(image->GetDisplayMode(), 5);
     }},
    {"ModeCycleOfSeriesAndImages",
     [] {
         CPIStudyRec study(L"st", L"Study");
         CPISeriesRec* series = SeriesOf(&study, 3);
         CPIImageRec* image = series->AddImage(L"mf", 3, L"", L"");
         // A series stays within 1, 2 and 3, the next mode being mode % 3 + 1: 5 gives 3, and 12
         // gives 1.
         const int seriesNext[] = {2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1}; // from 1 to 12
         for (int mode = 1; mode <= 12; ++mode) {
             // Modes above 3 are set by their N, which is mode - 2: 4 is one of 2, and 12 is one
             // of 10.
             if (mode <= 3)
                 series->SetDisplayMode(mode);
             else
                 series->SetOneOfN(mode - 2);
             series->CycleDisplayMode();
             EXPECT_EQ(series->GetDisplayMode(), seriesNext[mode - 1]) << mode;
             if (mode <= 3)
                 image->SetDisplayMode(mode);
             else
                 image->SetOneOfN(mode - 2);
             image->CycleDisplayMode();
             // An image also goes 1, 2, 3 and back to 1, but from each mode above 3 it goes to 3,
             // unlike a series.
             EXPECT_EQ(image->GetDisplayMode(), mode == 1 ? 2 : mode == 3 ? 1 : 3) << mode;
         }
     }},
    {"UidHashWrapsAt32Bits",
     [] {
         // The values fit a hash that starts at 0 and takes hash * 33 + code unit, modulo 2^32.
         // For "1.2" that is 49, then 49 * 33 + 46 = 1663, then 1663 * 33 + 50 = 54929. The last
         // row is 55357 * 33 + 56832, from its two surrogates.
         EXPECT_EQ(PIUidHash(L""), 0u);
         EXPECT_EQ(PIUidHash(L"1.2"), 54929u);
         EXPECT_EQ(PIUidHash(L"1.2.840.10008.5.1.4.1.1.2"), 1725082500u);
         EXPECT_EQ(PIUidHash(L"1.2.826.0.1.3680043.8.498.12345678901234567890"), 1085681011u);
         EXPECT_EQ(PIUidHash(L"\U0001F600"), 1883613u); // two UTF-16 code units
     }},
    {"SummaryOfSevenImagesInAHundredPixels",
     [] {
         CFakeHost host; // headless, the default study font is 13 pixels high
         std::string log;
         CRootArea root(&host, &log);
         CPIStudyRec study(L"st", L"Study");
         CPISeriesRec* series = SeriesOf(&study, 7);
         auto summary = std::make_unique<CPISummarySeries>(&root, series->GetDisplayMode());
         std::vector<CPIImageRec*> images;
         for (int i = 0; i < 7; ++i) images.push_back(series->GetImage(i));
         summary->SetItems(images);
         // The sizes come from the root given to the constructor, so the summary can be measured
         // before it joins the tree.
         EXPECT_EQ(summary->GetCellSize(), 5); // 13 / 3 = 4, raised to 5
         EXPECT_EQ(summary->GetButtonSize(), 10);
         // The 12 is the button's 10 with a pixel above and below, more than one line of squares
         // takes.
         EXPECT_EQ(summary->MeasureVertical(100), 12); // 85 / 6 = 14 per line, one line
         root.AddChild(std::move(summary));
         root.RemoveAllChildren();
     }},
    {"SevenCellsInThreeColumns",
     [] {
         CFakeHost host;
         std::string log;
         CRootArea root(&host, &log);
         CPIStudyRec study(L"st", L"Study");
         CPIImageRec* image = SeriesOf(&study, 0)->AddImage(L"mf", 7, L"", L"");
         auto* group =
             static_cast<CPIAreaFrameGroup*>(root.AddChild(std::make_unique<CPIAreaFrameGroup>(&root, image)));
         for (int i = 0; i < 7; ++i) group->AddFrameCell(image->GetFrame(i));
         // 150 / 50 = 3 columns, and seven cells need three rows of 50.
         EXPECT_EQ(group->MeasureHeight(150, 50), 150);
         group->LayoutVertical(CRect(0, 0, 150, 150), 50);
         std::vector<CPIArea*> cells;
         group->GetChildren(kAreaFrame, &cells);
         // Cell 6 stands alone in the last row, so it alone has edge style 2.
         for (std::size_t i = 0; i < cells.size(); ++i)
             EXPECT_EQ(static_cast<CPIAreaFrame*>(cells[i])->GetEdgeStyle(), i == 6 ? 2 : 1) << i;
         EXPECT_EQ(cells[6]->GetRect(), CRect(0, 100, 50, 150));
         // Done while the study still exists: it is destroyed before the root, whose cells were
         // built on its frames.
         root.RemoveAllChildren();
     }},
};

// Carries nothing of its own; it ties the one test body to the table's rows.
class WorkedExample : public testing::TestWithParam<CExample> {};

TEST_P(WorkedExample, Holds) { GetParam().check(); }

// The last argument names each test after its row; without it GoogleTest would number them.
INSTANTIATE_TEST_SUITE_P(ThumbSheet, WorkedExample, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<CExample>& info) { return std::string(info.param.name); });

} // namespace
