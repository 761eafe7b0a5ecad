// The window card's number work: the names of the window functions as the
// card lists them, the scales between a function's slope or parameter and
// its slider's position, and the name of the preset group of an image.
#pragma once

#include "modelcore/windowlevel.h"
#include "platform/cstring.h"

#include <utility>
#include <vector>

class CDSeries;

namespace NLVWindowFunctions {

// The seven functions with their display texts, LINEAR to palette colour;
// made once, on first use.
const std::vector<std::pair<EDWindowFunction, CString>>& GetWindowFunctionNames();

// The slope slider of a function runs from 1 to its maximum (2 for a
// function without slope).
int GetSlopeSliderMax(EDWindowFunction function);
int SlopeToSliderPos(EDWindowFunction function, double slope);
double SliderPosToSlope(EDWindowFunction function, int position);
// Only the second sigmoid has a parameter: -1 to 1 on -100 to 100.
int Param0ToSliderPos(EDWindowFunction function, double param);
double SliderPosToParam0(EDWindowFunction function, int position);

// "CT, CHEST" when the modality keeps its presets per body part for that
// body part, else the modality.
CString GetPresetGroupName(const CString& modality, const CString& bodyPart);
// Empty without a series.
CString GetSeriesPresetGroupName(const CDSeries* series);

} // namespace NLVWindowFunctions
