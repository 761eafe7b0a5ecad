#include "layoutrules/language/keywordtable.h"

#include "layoutrules/language/grammar.h"

#include <cwchar>
#include <iterator>

namespace {

// Tried in this order; the first whole match wins. The short forms and the
// first/last cutline synonyms are read, never written.
const CLayoutKeyword kKeywords[] = {
    {L"[L", TOKEN_LAYOUT_BOX_BEGIN},
    {L"L]", TOKEN_LAYOUT_BOX_END},
    {L"[S", TOKEN_SERIES_BOX_BEGIN},
    {L"S]", TOKEN_SERIES_BOX_END},
    {L"[V", TOKEN_VIEWPORT_BOX_BEGIN},
    {L"V]", TOKEN_VIEWPORT_BOX_END},
    {L"[", TOKEN_BOX_BEGIN},
    {L"]", TOKEN_BOX_END},
    {L"LayoutName", TOKEN_LAYOUT_NAME},
    {L"SplitNone", TOKEN_SPLIT_NONE},
    {L"SplitHor", TOKEN_SPLIT_HOR},
    {L"SplitVer", TOKEN_SPLIT_VER},
    {L"No", TOKEN_AREA_INDEX},
    {L"KeyImagesOnly", TOKEN_KEY_IMAGES_ONLY_ON},
    {L"KeyImagesOnlyOff", TOKEN_KEY_IMAGES_ONLY_OFF},
    {L"ShowTooltabs", TOKEN_SHOW_TOOLTABS},
    {L"HideTooltabs", TOKEN_HIDE_TOOLTABS},
    {L"ShowPictorial", TOKEN_SHOW_PICTORIAL},
    {L"HidePictorial", TOKEN_HIDE_PICTORIAL},
    {L"ShowSelector", TOKEN_SHOW_SELECTOR},
    {L"HideSelector", TOKEN_HIDE_SELECTOR},
    {L"ShowReports", TOKEN_SHOW_REPORTS},
    {L"HideReports", TOKEN_HIDE_REPORTS},
    {L"HangCriteria", TOKEN_HANG_CRITERIA},
    {L"IsEqualTo", TOKEN_IS_EQUAL_TO},
    {L"IsNotEqualTo", TOKEN_IS_NOT_EQUAL_TO},
    {L"Contains", TOKEN_CONTAINS},
    {L"ContainsNot", TOKEN_CONTAINS_NOT},
    {L"LessThan", TOKEN_LESS_THAN},
    {L"LargerThan", TOKEN_LARGER_THAN},
    {L"WindowProp", TOKEN_WINDOW_PROPERTY},
    {L"AutoRange", TOKEN_AUTO_RANGE},
    {L"FullRange", TOKEN_FULL_RANGE},
    {L"UsedRange", TOKEN_USED_RANGE},
    {L"Linear", TOKEN_LINEAR},
    {L"VOILUT", TOKEN_VOILUT},
    {L"Logarithmic", TOKEN_LOGARITHMIC},
    {L"Exponential", TOKEN_EXPONENTIAL},
    {L"SigmoidOne", TOKEN_SIGMOID1},
    {L"SigmoidTwo", TOKEN_SIGMOID2},
    {L"ZoomProp", TOKEN_ZOOM_PROPERTY},
    {L"Relative", TOKEN_RELATIVE},
    {L"Absolute", TOKEN_ABSOLUTE},
    {L"TrueSize", TOKEN_TRUE_SIZE},
    {L"AnnotationProp", TOKEN_ANNOTATION_PROPERTY},
    {L"OrientationProp", TOKEN_ORIENTATION_PROPERTY},
    {L"PlugIn", TOKEN_PLUGIN},
    {L"None", TOKEN_NONE},
    {L"Basic", TOKEN_BASIC},
    {L"Full", TOKEN_FULL},
    {L"PinProp", TOKEN_PIN_PROPERTY},
    {L"CineProp", TOKEN_CINE_PROPERTY},
    {L"On", TOKEN_ON},
    {L"Manual", TOKEN_MANUAL},
    {L"Detect", TOKEN_DETECT},
    {L"Up", TOKEN_UP},
    {L"Down", TOKEN_DOWN},
    {L"Bounce", TOKEN_BOUNCE},
    {L"TimeOrder", TOKEN_TIME_ORDER},
    {L"MostRecent", TOKEN_MOST_RECENT},
    {L"SecondMostRecent", TOKEN_SECOND_MOST_RECENT},
    {L"ThirdMostRecent", TOKEN_THIRD_MOST_RECENT},
    {L"FourthMostRecent", TOKEN_FOURTH_MOST_RECENT},
    {L"FourthLeastRecent", TOKEN_FOURTH_LEAST_RECENT},
    {L"ThirdLeastRecent", TOKEN_THIRD_LEAST_RECENT},
    {L"SecondLeastRecent", TOKEN_SECOND_LEAST_RECENT},
    {L"LeastRecent", TOKEN_LEAST_RECENT},
    {L"FirstLastCutlineSet", TOKEN_FIRSTLAST_CUTLINE_SETS},
    {L"FirstCutlineSet", TOKEN_FIRSTLAST_CUTLINE_SETS},
    {L"LastCutlineSet", TOKEN_FIRSTLAST_CUTLINE_SETS},
    {L"AllCutlineSets", TOKEN_ALL_CUTLINE_SETS},
    {L"NoCutlineSets", TOKEN_NO_CUTLINE_SETS},
    {L"Viewport", TOKEN_SCOPE_VIEWPORT},
    {L"OneSeries", TOKEN_SCOPE_ONE_SERIES},
    {L"Study", TOKEN_SCOPE_STUDY},
    {L"All", TOKEN_SCOPE_ALL},
    {L"Sigmoid", TOKEN_SIGMOID_TBR},
    {L"IS", TOKEN_EQUAL_TBR},
    {L"NOT", TOKEN_NOT_EQUAL_TBR},
    {L"IN", TOKEN_IN_TBR},
    {L"LT", TOKEN_LESS_THAN_TBR},
    {L"GT", TOKEN_GREATER_THAN_TBR},
};

static_assert(std::size(kKeywords) == 82);

} // namespace

const CLayoutKeyword* LayoutKeywordTable(std::size_t* count) {
    *count = std::size(kKeywords);
    return kKeywords;
}

int FindLayoutKeyword(const wchar_t* word, std::size_t length) {
    for (const CLayoutKeyword& keyword : kKeywords)
        if (std::wcslen(keyword.text) == length && std::wmemcmp(keyword.text, word, length) == 0)
            return keyword.token;
    return 0;
}
