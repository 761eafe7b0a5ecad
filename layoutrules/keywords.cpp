#include "layoutrules/keywords.h"

#include <initializer_list>
#include <utility>

namespace {

bool Lookup(int value, std::initializer_list<std::pair<int, const wchar_t*>> table, const wchar_t* invalid,
            CString& out) {
    for (const auto& [v, text] : table)
        if (v == value) {
            out = text;
            return true;
        }
    out = invalid;
    return false;
}

} // namespace

bool WindowFunctionToString(EDWindowFunction function, CString& out) {
    return Lookup(function,
                  {{WF_LINEAR, L"Linear"},
                   {WF_VOILUT, L"VOILUT"},
                   {WF_EXPONENTIAL, L"Exponential"},
                   {WF_LOGARITHMIC, L"Logarithmic"},
                   {WF_SIGMOID1, L"SigmoidOne"},
                   {WF_SIGMOID2, L"SigmoidTwo"}},
                  L"InvalidWindowFunction", out);
}

CString WindowRangeToString(const CDWindowLevel& window) {
    CString out;
    Lookup(window.GetType(), {{WT_AUTO, L"AutoRange"}, {WT_FULL_RANGE, L"FullRange"}}, L"InvalidWindowRange", out);
    return out;
}

bool ZoomTypeToString(CVZoom::EType type, CString& out) {
    return Lookup(type, {{CVZoom::RELATIVE, L"Relative"}, {CVZoom::ABSOLUTE, L"Absolute"}, {CVZoom::TRUE_SIZE, L"TrueSize"}},
                  L"InvalidZoomType", out);
}

bool AnnotationToString(EVAnnotLevel level, CString& out) {
    return Lookup(level, {{ANNOT_LEVEL_NONE, L"None"}, {ANNOT_LEVEL_BASIC, L"Basic"}, {ANNOT_LEVEL_FULL, L"Full"}},
                  L"InvalidAnnotation", out);
}

CString CutlineSetsToString(ECutlineSetsType type) {
    CString out;
    Lookup(type,
           {{CUTLINE_SETS_NONE, L"NoCutlineSets"},
            {CUTLINE_SETS_FIRST_LAST, L"FirstLastCutlineSet"},
            {CUTLINE_SETS_ALL, L"AllCutlineSets"}},
           L"InvalidCutlineSetsType", out);
    return out;
}

bool CineTypeToString(EVCineType type, CString& out) {
    return Lookup(type, {{CINE_DETECT, L"Detect"}, {CINE_MANUAL, L"Manual"}, {CINE_ON, L"On"}}, L"InvalidCineType",
                  out);
}

bool CineDirToString(EVCineDir dir, CString& out) {
    return Lookup(dir, {{CINE_DOWN, L"Down"}, {CINE_UP, L"Up"}, {CINE_BOUNCE, L"Bounce"}}, L"InvalidCineDirection",
                  out);
}
