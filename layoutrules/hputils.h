// NHPUtils: names of hanging protocols made fit for script identifiers and
// registry keys, and the place of the indicator boxes in a layout miniature.
#pragma once

#include "platform/cstring.h"

class CRect;

namespace NHPUtils {

// ASCII letters and digits stay, other ASCII characters become
// `replacement`, every other UTF-16 unit its four lower-case hex digits.
CString MakeIdentifier(const CString& text, wchar_t replacement);

// The first indicator box of `area` (top left of a series area, bottom left
// of a viewport) and the step to the next one. The sizes follow the screen
// height and the rescale factor (percent) of the first call in the process.
void CalcRectInfo(CRect* box, int* step, const CRect& area, bool seriesArea, int rescale);

} // namespace NHPUtils
