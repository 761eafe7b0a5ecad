// CPIOptions: the numbered options through which the host tunes a thumbnail
// index (what clicks and drags do, which headers and summaries show, header
// fonts, thumbnail and zoom sizes). Nothing is kept between runs.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/gdi.h"

enum EPIOption {
    kOptDragDrop = 100,
    kOptSelection = 101,
    kOptRequestThumbnails = 102,
    kOptStudyHeader = 103,
    kOptStudyCount = 104,
    kOptStudyFont = 105,
    kOptSeriesHeader = 106,
    kOptSeriesCount = 107,
    kOptNormalFont = 108,
    kOptMinThumbnailSize = 109,
    kOptZoomSize = 110,
    kOptSeriesSummary = 111,
    kOptMultiFrameSummary = 112,
    kOptHighlightColor = 113,
    kOptShiftRightZoom = 114,
    kOptRightDragWindowing = 115,
};

class CPIOptions {
public:
    CPIOptions();

    // Bool options take any non-zero value as true; false, and nothing
    // changed, for a number outside 100 to 115 and for the two font options.
    bool SetOption(int option, int value);
    // 0 or 1 for bool options; 0 for the font options and unknown numbers.
    int GetOption(int option) const;
    // Sets the study (105) or normal (108) font from its text; true for
    // those two even when the text is malformed, false for any other number.
    bool SetOptionStr(int option, const CString& text);
    // The fonts are held as LOGFONTs, not as their texts: always empty.
    CString GetOptionStr(int option) const;

    bool m_bDragDrop = false;
    bool m_bSelection = false;
    bool m_bRequestThumbnails = true;
    int m_nStudyHeader = 0; // 0 always, 1 when more than one study, else never
    bool m_bStudyCount = false;
    int m_nSeriesHeader = 0; // 0 always, 1 when the study has more than one series, else never
    bool m_bSeriesCount = true;
    LOGFONTW m_lfStudy;
    LOGFONTW m_lfNormal;
    int m_nMinThumbnailSize = 0;
    int m_nZoomSize = 200;
    bool m_bSeriesSummary = true;
    bool m_bMultiFrameSummary = true;
    bool m_bHighlightColor1 = false;
    bool m_bShiftRightZoom = true;
    bool m_bRightDragWindowing = true;
};

namespace NPIFontText {

// Reads a font text into font: the short form "face,height,weight,italic"
// or the long form of 13 numbers each followed by a blank and the face in
// double quotes. A text of neither form leaves font as it was, except that
// one with exactly two double quotes leaves it cleared with the face set.
// Faces are cut to 31 characters.
void Parse(const CString& text, LOGFONTW* font);

} // namespace NPIFontText
