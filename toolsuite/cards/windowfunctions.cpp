/*
 * Converts between window function values and slider positions, and supplies the function names
 * and preset group names. The conversions depend on their arguments alone; the one thing kept is
 * the name list. SlopeToSliderPos, SliderPosToSlope and GetSlopeSliderMax describe the same
 * stepped scales, so a changed breakpoint has to be changed in all of them.
 */
#include "toolsuite/cards/windowfunctions.h"

#include "toolsuite/toolsuiteids.h"

#include "modelcore/series.h"
#include "pixelvane/vlutils.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace NLVWindowFunctions {

namespace {

// trunc(x), toward zero.
int Trunc(double value) { return static_cast<int>(value); }

} // namespace

const std::vector<std::pair<EDWindowFunction, CString>>& GetWindowFunctionNames() {
    static std::unique_ptr<const std::vector<std::pair<EDWindowFunction, CString>>> s_qtype;
    static std::mutex s_sect;
    // The lock covers the first fill. The returned reference stays good after it is released,
    // because the list is const and never replaced once made.
    std::lock_guard<std::mutex> lock(s_sect);
    if (!s_qtype) {
        auto names = std::make_unique<std::vector<std::pair<EDWindowFunction, CString>>>();
        // Text ids are the first id plus the function's enum value, so the texts must stay in the
        // order of the enum, without gaps.
        for (int function = WF_LINEAR; function <= WF_PALETTE; ++function)
            names->emplace_back(static_cast<EDWindowFunction>(function),
                                CUIMsgStr(NToolSuiteIds::kTextWindowFunctionFirst + static_cast<unsigned>(function), 0)
                                    .ToString());
        s_qtype = std::move(names);
    }
    return *s_qtype;
}

int GetSlopeSliderMax(EDWindowFunction function) {
    switch (function) {
    case WF_EXPONENTIAL:
    case WF_LOGARITHMIC: return 27;
    case WF_SIGMOID1: return 55;
    case WF_SIGMOID2: return 99;
    default: return 2;
    }
}

int SlopeToSliderPos(EDWindowFunction function, double slope) {
    switch (function) {
    case WF_EXPONENTIAL:
    case WF_LOGARITHMIC:
        if (slope >= 1.1 && slope <= 2) return Trunc((slope - 1) * 10);
        if (slope > 2 && slope <= 10) return Trunc(slope - 2 + 10);
        if (slope > 10) return Trunc((slope - 10) / 10 + 18);
        return 1;
    case WF_SIGMOID1:
        if (slope >= 0.1 && slope <= 1) return Trunc(slope * 10);
        if (slope > 1 && slope <= 10) return Trunc(2 * slope + 8);
        if (slope > 10 && slope <= 30) return Trunc(slope + 18);
        if (slope > 30 && slope <= 100) return Trunc(slope / 10 + 45);
        // A slope off the scale, such as 0 or 200, lands on 16, which SliderPosToSlope reads as
        // (16 - 8) / 2 = 4, its own fallback.
        return 16;
    case WF_SIGMOID2: return std::clamp(Trunc(slope), 1, 100);
    default: return 1;
    }
}

double SliderPosToSlope(EDWindowFunction function, int position) {
    switch (function) {
    case WF_EXPONENTIAL:
    case WF_LOGARITHMIC:
        if (position >= 1 && position <= 10) return position / 10.0 + 1;
        if (position >= 11 && position <= 18) return (position - 10) + 2.0;
        if (position >= 19 && position <= 27) return (position - 18) * 10.0 + 10;
        return 3.0;
    case WF_SIGMOID1:
        if (position < 1) return 4.0;
        if (position <= 10) return position / 10.0;
        // The ranges meet without a jump: position 28 gives 10 and 29 gives 11, position 48 gives
        // 30 and 49 gives 40.
        if (position <= 28) return (position - 8) / 2.0;
        if (position <= 48) return position - 18.0;
        if (position <= 55) return (position - 45) * 10.0;
        return 4.0;
    case WF_SIGMOID2: return std::clamp(position, 1, 100);
    default: return 1.0;
    }
}

int Param0ToSliderPos(EDWindowFunction function, double param) {
    if (function != WF_SIGMOID2) return 0;
    // 0.25 gives 25; a parameter of 1.5 is held at 100.
    return std::clamp(Trunc(param * 100), -100, 100);
}

double SliderPosToParam0(EDWindowFunction function, int position) {
    if (function != WF_SIGMOID2) return 0.0;
    return std::clamp(position, -100, 100) / 100.0;
}

CString GetPresetGroupName(const CString& modality, const CString& bodyPart) {
    if (!bodyPart.IsEmpty() && NVLUtils::IsBodyPartSpecific(modality, bodyPart)) return modality + L", " + bodyPart;
    return modality;
}

CString GetSeriesPresetGroupName(const CDSeries* series) {
    if (!series) return CString();
    return GetPresetGroupName(series->GetModality(), series->GetBodyPart());
}

} // namespace NLVWindowFunctions
