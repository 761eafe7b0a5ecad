// The layout-definition language: the scanner's tokens and errors, and
// whole layouts read into trees or refused with their reasons.
#include "basecraft/rg.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/language/grammar.h"
#include "layoutrules/language/keywordtable.h"
#include "layoutrules/language/parser.h"
#include "layoutrules/language/scanner.h"
#include "layoutrules/language/value.h"
#include "layoutrules/layout.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Keyword(int token) {
    std::size_t count = 0;
    const CLayoutKeyword* table = LayoutKeywordTable(&count);
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].token == token) return CString(table[i].text).ToUtf8();
    return "?" + std::to_string(token);
}

// Every token of the text, then "end" or the scan error.
std::string Scan(const std::wstring& text) {
    const CString source(text);
    CVLayoutScanner scanner(source);
    std::string out;
    for (int i = 0; i < 100; ++i) {
        CVLayoutValue value{};
        const int token = scanner.NextToken(&value);
        if (token == 0) break;
        char number[64];
        switch (token) {
        case TokenInteger: out += "int " + std::to_string(value.integer); break;
        case TokenHex: out += "hex " + std::to_string(value.hex); break;
        case TokenDouble:
            std::snprintf(number, sizeof number, "%g", value.real);
            out += std::string("double ") + number;
            break;
        case TokenString:
            out += "string [" + value.string->ToUtf8() + "]";
            delete value.string;
            break;
        case '(':
        case ')':
        case ',': out += static_cast<char>(token); break;
        default: out += Keyword(token);
        }
        out += " | ";
    }
    const CString error = scanner.GetError();
    return out + (error.IsEmpty() ? "end" : "error: " + error.ToUtf8());
}

TEST(LayoutScanner, TokensValuesAndErrors) {
    const struct {
        const wchar_t* text;
        const char* expected;
    } cases[] = {
        {L"0x80060", "hex 524384 | end"},
        {L"0X1f", "hex 31 | end"},
        {L"0x", "hex 0 | end"},
        {L"0 ", "int 0 | end"},
        {L"12 -3 05 -", "int 12 | int -3 | int 5 | int 0 | end"},
        {L"1.5 2. -.5", "double 1.5 | double 2 | double -0.5 | end"},
        {L"1.2.3", "double 1.2 | error: Unexpected character '.'."},
        {L"99999999999 -99999999999 0x1FFFFFFFF", "int 2147483647 | int -2147483648 | hex 4294967295 | end"},
        {L"SplitHor2", "SplitHor | int 2 | end"},
        {L"S]S] ", "error: Unexpected keyword 'S]S]'."},
        {L"[[", "[ | [ | end"},
        {L"]] ", "error: Unexpected keyword ']]'."},
        {L"] ]", "] | ] | end"},
        {L"[L[S L]", "[L | [S | L] | end"},
        {L"layoutname (", "error: Unexpected keyword 'layoutname'."},
        {L"Foo;", "error: Unexpected character ';' near keyword 'Foo'."},
        {L"Foo\x01", "error: Unexpected character ' 1' near keyword 'Foo'."},
        {L"\"a\nb\"(),", "string [a\nb] | ( | ) | , | end"},
        {L"\"abc", "error: Could not locate end of string 'abc'."},
        {L"No \"", "No | error: Could not locate end of string ''."},
        {L"# 12", "error: Unexpected character '#'."},
        {L"  \t\r\n ", "end"},
        {L"FirstCutlineSet LastCutlineSet IS IN NOT LT GT Sigmoid",
         "FirstLastCutlineSet | FirstLastCutlineSet | IS | IN | NOT | LT | GT | Sigmoid | end"},
    };
    for (const auto& c : cases) EXPECT_EQ(Scan(c.text), c.expected) << CString(c.text).ToUtf8();
}

TEST(LayoutScanner, KeywordTableHoldsEveryKeywordOnce) {
    std::size_t count = 0;
    const CLayoutKeyword* table = LayoutKeywordTable(&count);
    ASSERT_EQ(count, 82u);
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring text = table[i].text;
        EXPECT_EQ(FindLayoutKeyword(text.data(), text.size()), table[i].token) << CString(text).ToUtf8();
        EXPECT_EQ(Scan(text + L" "), Keyword(table[i].token) + " | end");
    }
}

// A layout of one series area with one viewport carrying the given texts.
std::wstring OneArea(const std::wstring& series, const std::wstring& viewport) {
    return L"[L LayoutName(\"n\") SplitNone [S No(1) SplitNone " + series + L" [V No(1) " + viewport + L" V] S] L]";
}

const std::wstring kSeries = L"[S No(1) SplitNone [V No(1) V] S]";

class LayoutParse : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(LayoutParse, AcceptsOrRefusesWithTheReason) {
    const struct {
        std::wstring text;
        bool valid;
        const char* parseError;
        const char* scanError;
    } cases[] = {
        {L"   ", false, "Empty layout definition.", ""},
        {OneArea(L"", L""), true, "", ""},
        {L"[L LayoutName(\"n\") SplitHor 2 " + kSeries + kSeries + L" L]", true, "", ""},
        {L"[L LayoutName(\"n\") SplitHor 2 " + kSeries + L" L]", false,
         "Inconsistency between area splitter (2) and number of area children (1).", ""},
        {L"[L SplitNone " + kSeries + L" L]", false, "Could not find layout name.", ""},
        {L"[L LayoutName(\"n\") " + kSeries + L" L]", false, "Could not find area splitter.", ""},
        {L"[L LayoutName(\"n\") SplitNone L]", false, "No series areas specified.", ""},
        {L"[L LayoutName(\"n\") SplitNone [S SplitNone [V No(1) V] S] L]", false, "Could not find area index.", ""},
        {L"[L LayoutName(\"n\") SplitNone [S No(1) SplitNone S] L]", false, "No viewport areas specified.", ""},
        {L"[L LayoutName(\"n\") SplitNone Study KeyImagesOnly " + kSeries + L" L]", false,
         "No series areas specified.", ""},
        {OneArea(L"", L"") + L" trailing words", true, "", ""},
        {OneArea(L"", L"") + L" L]", false, "", ""},
        {L"[L LayoutName(\"n\") SplitVer 2 [ SplitHor 2 " + kSeries + kSeries + L" ] " + kSeries + L" L]", true, "",
         ""},
        {L"[L LayoutName(\"n\") SplitNone [S No(1) SplitNone [ SplitHor 2 [V No(1) V] [V No(2) V] ] S] L]", true,
         "", ""},
        {L"[L LayoutName(\"n\") SplitNone [S No(1) SplitNone [ SplitHor 3 [V No(1) V] ] S] L]", false,
         "Inconsistency between area splitter (3) and number of area children (1).", ""},
        {OneArea(L"ZoomProp(Relative,1.2.3)", L""), false, "", "Unexpected character '.'."},
        {OneArea(L"WindowProp(40,400)", L""), false, "", ""},
        {OneArea(L"WindowProp(40,400,)", L""), false, "Could not find window function.", ""},
        {OneArea(L"WindowProp(2047.5,400.5,Linear)", L""), true, "", ""},
        {OneArea(L"WindowProp(40,400,Linear,1)", L""), false, "", ""},
        {OneArea(L"ZoomProp(Relative,2)", L""), false, "", ""},
        {OneArea(L"ZoomProp(1.5)", L""), false, "Could not find zoom type.", ""},
        {OneArea(L"AnnotationProp()", L""), false, "Could not find annotation type.", ""},
        {OneArea(L"HangCriteria(524384,IsEqualTo,\"MR\")", L""), false, "Could not find DICOM tag.", ""},
        {OneArea(L"HangCriteria(0x80060,,\"MR\")", L""), false, "Could not find hang-criteria operator.", ""},
        {OneArea(L"HangCriteria(0x80060,IsEqualTo,)", L""), false, "No DICOM values specified.", ""},
        {OneArea(L"HangCriteria(0x80060,IsEqualTo,\"MR\",\"CT\")", L""), false, "", ""},
        {OneArea(L"HangCriteria(0x80060,IsEqualTo,\"MR\" \"CT\")", L""), true, "", ""},
        {OneArea(L"", L"PinProp"), false, "Specify at least one hang criteria for the pinned viewport.", ""},
        {OneArea(L"", L"PinProp TimeOrder(MostRecent)"), true, "", ""},
        {OneArea(L"", L"HangCriteria(0x80060,IS,\"MR\")"), false,
         "Add pin or cine for the specified hang criteria, or remove the hang criteria.", ""},
        {OneArea(L"", L"CineProp(On,10,Up) HangCriteria(0x80060,IS,\"MR\")"), true, "", ""},
        {OneArea(L"", L"PinProp CineProp(On,10,Up) TimeOrder(MostRecent)"), false,
         "Specify at least one hang criteria for the pinned viewport.", ""},
        {OneArea(L"", L"CineProp(,10,Up)"), false, "Could not find cine type.", ""},
        {OneArea(L"", L"CineProp(On,10,)"), false, "Could not find cine direction.", ""},
        {OneArea(L"TimeOrder(MostRecent) HangCriteria(0x80060,IS,\"MR\")", L""), false, "No viewport areas specified.", ""},
        {OneArea(L"TimeOrder(MostRecent) TimeOrder(LeastRecent)", L""), false, "No viewport areas specified.", ""},
        {OneArea(L"PlugIn(\"p\") OrientationProp(\"o\")", L""), false, "No viewport areas specified.", ""},
        {OneArea(L"ZoomProp(Relative,1.0) WindowProp(AutoRange)", L""), false, "No viewport areas specified.", ""},
        {OneArea(L"TimeOrder()", L""), false, "Could not find time order value.", ""},
        {L"[L LayoutName(\"unclosed) SplitNone", false, "",
         "Could not locate end of string 'unclosed) SplitNone'."},
    };
    for (const auto& c : cases) {
        ref_ptr<CVLayout> layout(new CVLayout(CString(c.text), CCtlMonitorConfig{1, 1}));
        const std::string text = CString(c.text).ToUtf8();
        EXPECT_EQ(layout->IsValid(), c.valid) << text;
        EXPECT_EQ(layout->GetLastParseError().ToUtf8(), c.parseError) << text;
        EXPECT_EQ(layout->GetLastScanError().ToUtf8(), c.scanError) << text;
    }
}

TEST_F(LayoutParse, RefusedLayoutHoldsTheDefaultLayoutAndLogsWhy) {
    ref_ptr<CVLayout> layout(new CVLayout(L"[L LayoutName(\"Chest\") SplitHor 2 " + kSeries + L" L]",
                                          CCtlMonitorConfig{1, 2}));
    EXPECT_FALSE(layout->IsValid());
    EXPECT_EQ(layout->GetName(), L"Chest");
    // The default layout of 1 x 2 monitors: one series area, two viewports.
    const CVLayoutDef& root = layout->GetLayoutDef();
    ASSERT_EQ(root.GetChildCount(), 1);
    EXPECT_NE(dynamic_cast<const CVSeriesAreaDef*>(root.GetChild(0)), nullptr);
    EXPECT_EQ(root.GetChild(0)->GetChild(0)->GetChildCount(), 2);
    EXPECT_TRUE(layout->GetLastScanError().IsEmpty());
    const std::string log = m_log.Text();
    EXPECT_NE(log.find("10722] Parsing layout definition 'Chest' failed:\r\nInconsistency between area splitter (2) "
                       "and number of area children (1).. "),
              std::string::npos)
        << log;
    EXPECT_EQ(m_log.Logged(10723).size(), 0u);
    EXPECT_NE(log.find("10724] Layout Definition: \r\n[L LayoutName(\"Chest\") SplitHor 2 [S"), std::string::npos);
    EXPECT_EQ(m_log.Logged(10727).back(), "combi error");

    // A scan error where the layout is not complete: no reason from the
    // parser, the scanner's in 10723.
    ref_ptr<CVLayout> scan(new CVLayout(L"[L LayoutName(\"Hand\") SplitHor 2 " + kSeries + L" #",
                                        CCtlMonitorConfig{1, 1}));
    EXPECT_TRUE(scan->GetLastParseError().IsEmpty());
    EXPECT_EQ(scan->GetLastScanError(), L"Unexpected character '#'.");
    EXPECT_EQ(m_log.Logged(10722).size(), 1u);
    EXPECT_NE(m_log.Text().find("10723] Scanning layout definition 'Hand' failed:\r\nUnexpected character '#'.. "),
              std::string::npos);

    // A plain syntax error: no reason, "parse error" for the parser, and the
    // definition.
    ref_ptr<CVLayout> syntax(new CVLayout(OneArea(L"", L"") + L" L]", CCtlMonitorConfig{1, 1}));
    EXPECT_EQ(m_log.Logged(10722).size(), 1u);
    EXPECT_EQ(m_log.Logged(10727).back(), "parse error");
    EXPECT_EQ(m_log.Logged(10724).size(), 3u);

    // An empty text is the default layout, accepted, and logs nothing.
    const std::size_t lines = m_log.Logged(10724).size();
    ref_ptr<CVLayout> empty(new CVLayout(CString(), CCtlMonitorConfig{1, 1}));
    EXPECT_TRUE(empty->IsValid());
    EXPECT_TRUE(empty->GetName().IsEmpty());
    EXPECT_EQ(m_log.Logged(10724).size(), lines);
    // A clone of a refused layout is refused with the same reasons.
    ref_ptr<CVLayout> clone = layout->Clone();
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_FALSE(clone->IsValid());
    EXPECT_EQ(clone->GetLastParseError(), layout->GetLastParseError());
    EXPECT_EQ(clone->GetLastScanError(), layout->GetLastScanError());
    EXPECT_EQ(clone->GetStrDef(L"", true), layout->GetStrDef(L"", true));
}

TEST_F(LayoutParse, BuildsTheTreeWithItsValues) {
    const std::wstring text =
        L"[L LayoutName(\"Two\") SplitHor 2 KeyImagesOnlyOff Study HideTooltabs ShowPictorial ShowReports "
        L"[S No(3) SplitVer 2 WindowProp(40,400,SigmoidTwo,1.0,2.0) HangCriteria(0x80060,IN,\"MR\" \"CT\") "
        L"[V No(0) PinProp TimeOrder(MostRecent) V] [V No(1) CineProp(Detect,7,Bounce) "
        L"HangCriteria(0x80060,NOT,\"MR\") V] S] "
        L"[S No(4) SplitNone WindowProp(UsedRange) [V No(0) V] S] L]";
    ref_ptr<CVLayout> layout(new CVLayout(text, CCtlMonitorConfig{2, 1}));
    ASSERT_TRUE(layout->IsValid()) << layout->GetLastParseError().ToUtf8();
    EXPECT_EQ(layout->GetName(), L"Two");
    EXPECT_EQ(layout->GetModeKeyImagesOnly(), TRI_OFF);
    EXPECT_EQ(layout->GetModeScopeViewing(), SCOPE_STUDY);
    EXPECT_EQ(layout->GetModeShowTooltabs(), TRI_OFF);
    EXPECT_EQ(layout->GetModeShowPictorial(), TRI_ON);
    EXPECT_EQ(layout->GetModeShowSelector(), TRI_NOT_GIVEN);
    EXPECT_EQ(layout->GetModeShowReports(), TRI_ON);
    const CVLayoutDef& root = layout->GetLayoutDef();
    EXPECT_FALSE(root.IsSplitHorizontal());
    // The configuration is handed down: each series area gets one monitor.
    EXPECT_EQ(root.GetChild(0)->GetMonitorConfig().m_rows, 1);
    RG<const CVSeriesAreaDef*> series;
    root.GetSeriesAreaDef(&series);
    ASSERT_EQ(series.GetSize(), 2);
    EXPECT_EQ(series[0]->GetNumber(), 3);
    EXPECT_TRUE(series[0]->IsSplitHorizontal());
    CDWindowLevel window;
    ASSERT_TRUE(series[0]->GetHangSeriesInfo().GetPropWindow(&window));
    EXPECT_EQ(window.GetType(), WT_DERIVED);
    EXPECT_EQ(window.GetDicomName(), L"SpecifiedValue");
    EXPECT_EQ(window.GetCenter(), 40);
    EXPECT_EQ(window.GetWidth(), 400);
    EXPECT_EQ(window.GetWindowFunction(), WF_SIGMOID2);
    EXPECT_EQ(window.GetSlope(), 1.0);
    EXPECT_EQ(window.GetParam0(), 2.0);
    const CVHangCriteriaList& criteria = series[0]->GetHangSeriesInfo().GetHangCriteria();
    ASSERT_EQ(criteria.size(), 1u);
    EXPECT_EQ(criteria[0]->GetDICOMTag(), 0x80060u);
    EXPECT_EQ(criteria[0]->GetOperator(), CVHangCriteria::IS_EQUAL_TO);
    RG<CString> values;
    criteria[0]->GetValues(values);
    EXPECT_EQ(values.GetSize(), 2);
    ASSERT_TRUE(series[1]->GetHangSeriesInfo().GetPropWindow(&window));
    EXPECT_EQ(window.GetType(), WT_AUTO);
    RG<const CVViewportAreaDef*> viewports;
    root.GetViewportDef(&viewports);
    ASSERT_EQ(viewports.GetSize(), 3);
    ECutlineSetsType pin = CUTLINE_SETS_ALL;
    EXPECT_TRUE(viewports[0]->GetHangViewportInfo().GetPropPin(&pin));
    EXPECT_EQ(pin, CUTLINE_SETS_NONE);
    EXPECT_EQ(viewports[0]->GetHangViewportInfo().GetTimeOrder(), MOST_RECENT);
    EVCineType cine = CINE_DEFAULT;
    int speed = 0;
    EVCineDir dir = CINE_DOWN;
    EXPECT_TRUE(viewports[1]->GetHangViewportInfo().GetPropCine(&cine, &speed, &dir));
    EXPECT_EQ(cine, CINE_DETECT);
    EXPECT_EQ(speed, 7);
    EXPECT_EQ(dir, CINE_BOUNCE);
    EXPECT_EQ(viewports[1]->GetHangViewportInfo().GetHangCriteria()[0]->GetOperator(),
              CVHangCriteria::IS_NOT_EQUAL_TO);
    // Written back, the long forms stand for the short ones.
    const std::string written = layout->GetStrDef(L"", true).ToUtf8();
    EXPECT_NE(written.find("WindowProp(AutoRange)"), std::string::npos) << written;
    EXPECT_NE(written.find("HangCriteria(0x80060,IsNotEqualTo,\"MR\")"), std::string::npos) << written;
}

std::wstring Nested(int depth) {
    std::wstring text = L"[L LayoutName(\"deep\") SplitNone ";
    for (int i = 0; i < depth; ++i) text += L"[ SplitNone ";
    text += kSeries;
    for (int i = 0; i < depth; ++i) text += L" ]";
    return text + L" L]";
}

TEST_F(LayoutParse, StackGrowsToItsLimitAndReportsOverflow) {
    // Well past the first 200 states.
    {
        const CString text(Nested(1000));
        CVLayoutScanner scanner(text);
        CVLayoutParseContext context;
        EXPECT_EQ(ParseLayoutDefinition(context, scanner), 0);
        ASSERT_TRUE(context.result);
        EXPECT_EQ(context.name, L"deep");
    }
    const CString text(Nested(6000));
    CVLayoutScanner scanner(text);
    CVLayoutParseContext context;
    EXPECT_EQ(ParseLayoutDefinition(context, scanner), 2);
    EXPECT_FALSE(context.result);
    EXPECT_TRUE(context.error.IsEmpty());
    ASSERT_FALSE(m_log.Logged(10727).empty());
    EXPECT_EQ(m_log.Logged(10727).back(), "parser stack overflow");
}

} // namespace
