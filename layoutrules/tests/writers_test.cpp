// The texts that the writers of layout definitions produce, byte for byte,
// in the C locale and under a German one (decimal comma, grouped numbers).
#include "layoutrules/formatoptions.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/hputils.h"
#include "layoutrules/keywords.h"
#include "testsupport/compiledlocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace writers_test {

CVTreeDefFormatOptions Definition(const wchar_t* lineEnd = L"\r\n", unsigned long parts = 14) {
    return CVTreeDefFormatOptions{parts, false, CString(lineEnd)};
}

CDWindowLevel Specified(double center, double width, EDWindowFunction function, double slope = 0, double param = 0) {
    return CDWindowLevel(CDMinMaxPrime::FromCW(center, width), function, slope, param, WT_DICOM, L"SpecifiedValue");
}

RG<CString> Values(std::initializer_list<const wchar_t*> texts) {
    RG<CString> values;
    for (const wchar_t* t : texts) values.Add(t);
    return values;
}

CVHangCriteria* Criteria(unsigned long tag, CVHangCriteria::EOperator op, std::initializer_list<const wchar_t*> v) {
    return new CVHangCriteria(tag, op, Values(v));
}

struct CCase {
    const char* what;
    CString text;
    const wchar_t* expected;
};

std::vector<CCase> WriterTexts() {
    const CVTreeDefFormatOptions& info = CVTreeDefFormatOptions::AreaInfo();
    std::vector<CCase> cases;

    CVSeriesProperties series;
    series.SetPropWindow(Specified(40, 400, WF_LINEAR));
    series.SetPropZoom(CVZoom(CVZoom::RELATIVE, 1));
    series.SetPropAnnotation(ANNOT_LEVEL_FULL);
    cases.push_back({"series properties", series.GetStrDef(L"\t", Definition()),
                     L"WindowProp(40,400,Linear) ZoomProp(Relative,1.000000) AnnotationProp(Full) "});
    cases.push_back({"without the properties part", series.GetStrDef(L"", Definition(L"\r\n", 2 | 8)), L""});

    CVViewportProperties viewport;
    viewport.SetPropWindow(CDWindowLevel(CDMinMaxPrime(0, 100), WT_AUTO, L"Auto"));
    viewport.SetPropPin(CUTLINE_SETS_ALL);
    viewport.SetPropCine(CINE_ON, 10, CINE_BOUNCE);
    cases.push_back({"viewport cine", viewport.GetStrDef(L"", Definition()), L"CineProp(On,10,Bounce) WindowProp(AutoRange) "});

    CVSeriesProperties readable;
    readable.SetPropWindow(Specified(40, 400, WF_LINEAR));
    readable.SetPropZoom(CVZoom(CVZoom::TRUE_SIZE, 2.5));
    readable.SetPropAnnotation(ANNOT_LEVEL_BASIC);
    cases.push_back({"readable properties", readable.GetStrDef(L"", info),
                     L"Window(40,400,Linear) - Zoom(TrueSize) - Annot(Basic) - "});

    CVSeriesProperties trueSize;
    trueSize.SetPropZoom(CVZoom(CVZoom::TRUE_SIZE, 2.5));
    trueSize.SetPropOrientation(L"A\\P");
    trueSize.SetPlugIn(L"Fusion");
    cases.push_back({"true size, orientation, plug-in", trueSize.GetStrDef(L"", Definition()),
                     L"ZoomProp(TrueSize,1.000000) OrientationProp(\"A\\P\") PlugIn(\"Fusion\") "});
    cases.push_back({"readable orientation, plug-in", trueSize.GetStrDef(L"", info),
                     L"Zoom(TrueSize) - A\\P - Fusion - "});

    CVSeriesProperties windows;
    windows.SetPropWindow(Specified(2047.5, 4095, WF_SIGMOID2, 4, 0.5));
    cases.push_back({"sigmoid window", windows.GetStrDef(L"", Definition()),
                     L"WindowProp(2047.5,4095,SigmoidTwo,4.000000,0.500000) "});
    windows.SetPropWindow(Specified(1e6 + 12, 2.5e-5, WF_LOGARITHMIC, 1234567.25));
    // Where "%g" would use an exponent, which the layout scanner cannot read,
    // centre and width take six decimals.
    cases.push_back({"large and small numbers", windows.GetStrDef(L"", Definition()),
                     L"WindowProp(1000012.000000,0.000025,Logarithmic,1234567.250000) "});
    windows.SetPropWindow(CDWindowLevel(CDMinMaxPrime(0, 100), WT_USER, L"User"));
    cases.push_back({"window without a range keyword", windows.GetStrDef(L"", Definition()),
                     L"WindowProp(InvalidWindowRange) "});

    CVViewportProperties pinned;
    pinned.SetPropPin(CUTLINE_SETS_FIRST_LAST);
    cases.push_back({"pin", pinned.GetStrDef(L"", Definition()), L"PinProp FirstLastCutlineSet "});
    cases.push_back({"readable pin", pinned.GetStrDef(L"", info), L"Pin FirstLastCutlineSet - "});
    CVViewportProperties manual;
    manual.SetPropCine(CINE_MANUAL, 5, CINE_UP);
    cases.push_back({"readable manual cine", manual.GetStrDef(L"", info), L"Cine(Manual) - "});

    const CVHangCriteria larger(0x00180081, CVHangCriteria::LARGER_THAN, Values({L"90"}));
    cases.push_back({"criterion", larger.GetStrDef(L"", Definition()), L"HangCriteria(0x180081,LargerThan,\"90\")\r\n"});
    const CVHangCriteria modality(0x00080060, CVHangCriteria::IS_EQUAL_TO, Values({L"CT", L"MR"}));
    cases.push_back({"criterion with two values", modality.GetStrDef(L"\t", Definition(L" ")),
                     L"\tHangCriteria(0x80060,IsEqualTo,\"CT\" \"MR\") "});
    cases.push_back({"readable criterion", modality.GetStrDef(L"", info), L"IsEqualTo CT or MR - "});
    const CVHangCriteria notEqual(0x00080060, CVHangCriteria::IS_NOT_EQUAL_TO, Values({L"CT", L"MR"}));
    cases.push_back({"readable negative criterion", notEqual.GetStrDef(L"", info), L"IsNotEqualTo CT and MR - "});
    cases.push_back({"criterion without its part", modality.GetStrDef(L"", Definition(L"\r\n", 4)), L""});

    CString error;
    CVHangSeriesInfo hang;
    cases.push_back({"hang info without criteria", hang.GetStrDef(L"", Definition()), L""});
    hang.AddDICOMCriteria(Criteria(0x00080060, CVHangCriteria::IS_EQUAL_TO, {L"CT"}), &error);
    hang.SetTimeCriteria(MOST_RECENT, &error);
    cases.push_back({"hang info", hang.GetStrDef(L"", Definition()),
                     L"\r\n\tHangCriteria(0x80060,IsEqualTo,\"CT\")\r\n\tTimeOrder(MostRecent)"});
    hang.AddDICOMCriteria(Criteria(0x00080060, CVHangCriteria::IS_EQUAL_TO, {L"CT", L"MR"}), &error);
    hang.SetPropAnnotation(ANNOT_LEVEL_NONE, &error);
    cases.push_back({"readable area information", hang.GetStrDef(L"", info),
                     L"Annot(None) - IsEqualTo CT or MR - MostRecent - "});

    cases.push_back({"identifier", NHPUtils::MakeIdentifier(L"Chest PA/LAT", L'_'), L"Chest_PA_LAT"});
    cases.push_back({"identifier with digits", NHPUtils::MakeIdentifier(L"Thorax 2 Ansichten", L'_'),
                     L"Thorax_2_Ansichten"});
    cases.push_back({"identifier beyond ASCII", NHPUtils::MakeIdentifier(L"\u00e9 \u4e2d\U0001F600", L'_'),
                     L"00e9_4e2dd83dde00"});
    cases.push_back({"empty identifier", NHPUtils::MakeIdentifier(L"", L'_'), L""});
    return cases;
}

void ExpectTable() {
    for (const CCase& c : WriterTexts()) EXPECT_EQ(c.text.Str(), std::wstring(c.expected)) << c.what;
}

TEST(LayoutWriters, TextsAreByteExact) { ExpectTable(); }

// Values without a keyword write a text the language does not read back.
TEST(LayoutWriters, KeywordWritersNameInvalidValues) {
    CString out;
    struct CKeyword {
        bool known;
        CString text;
        const wchar_t* expected;
    };
    const CKeyword cases[] = {
        {WindowFunctionToString(WF_VOILUT, out), out, L"VOILUT"},
        {WindowFunctionToString(WF_PALETTE, out), out, L"InvalidWindowFunction"},
        {true, WindowRangeToString(CDWindowLevel(WT_FULL_RANGE)), L"FullRange"},
        {ZoomTypeToString(CVZoom::ABSOLUTE, out), out, L"Absolute"},
        {ZoomTypeToString(static_cast<CVZoom::EType>(0), out), out, L"InvalidZoomType"},
        {AnnotationToString(static_cast<EVAnnotLevel>(3), out), out, L"InvalidAnnotation"},
        {true, CutlineSetsToString(CUTLINE_SETS_NONE), L"NoCutlineSets"},
        {false, CutlineSetsToString(static_cast<ECutlineSetsType>(-1)), L"InvalidCutlineSetsType"},
        {CineTypeToString(CINE_DETECT, out), out, L"Detect"},
        {CineTypeToString(CINE_DEFAULT, out), out, L"InvalidCineType"},
        {CineDirToString(CINE_DOWN, out), out, L"Down"},
        {CineDirToString(static_cast<EVCineDir>(0), out), out, L"InvalidCineDirection"},
        {true, TimeOrderToString(FOURTH_LEAST_RECENT), L"FourthLeastRecent"},
        {false, TimeOrderToString(TIME_ORDER_NONE), L"InvalidTimeOrderValue"},
    };
    for (const CKeyword& k : cases) {
        EXPECT_EQ(k.text.Str(), std::wstring(k.expected));
        EXPECT_EQ(k.known, std::wstring(k.expected).find(L"Invalid") != 0) << CString(k.expected).ToUtf8();
    }
}

class CLayoutWritersGerman : public NTest::CCompiledLocale {
protected:
    void TearDown() override {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
        NTest::CCompiledLocale::TearDown();
    }
};

TEST_F(CLayoutWritersGerman, TextsDoNotFollowTheUsersLocale) {
    ASSERT_TRUE(Use("de_DE")) << "the de_DE locale sources are missing (Debian's locales package)";
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    std::locale::global(std::locale(""));
    char probe[32];
    std::snprintf(probe, sizeof probe, "%g", 2047.5);
    ASSERT_STREQ(probe, "2047,5") << "the German locale is not in force";
    ExpectTable();
}

} // namespace writers_test
