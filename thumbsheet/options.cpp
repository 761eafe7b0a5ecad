/*
 * Maps option numbers to typed fields and back. Ints from the host pass through a switch and are
 * either folded to a bool or stored as they come. Fonts take a text route instead: the parser
 * splits the text and small helpers turn the pieces into LOGFONTW fields. The constructor sends
 * its default fonts through that same parser, so they are written just as a host would write them.
 */
#include "thumbsheet/options.h"

#include "basecraft/strutil.h"
#include "thumbsheet/numtext.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {

int IntOf(const CString& text) { return NPIText::LeadingInt(text); }
// Keeps the low eight bits, so 256 becomes 0 and -1 becomes 255.
BYTE ByteOf(const CString& text) { return static_cast<BYTE>(IntOf(text) & 0xFF); }
// Any non-zero number counts as set, so "2" gives 1, while a text without a leading number gives
// 0.
BYTE FlagOf(const CString& text) { return IntOf(text) != 0 ? 1 : 0; }

void SetFace(LOGFONTW* font, const CString& face) {
    // At most 31 characters are copied, which leaves one element of lfFaceName for the terminator.
    const int n = std::min(face.GetLength(), LF_FACESIZE - 1);
    std::wmemcpy(font->lfFaceName, face.Str().c_str(), n);
    font->lfFaceName[n] = L'\0';
}

LOGFONTW Cleared() {
    LOGFONTW font;
    font.lfWeight = 0;
    return font;
}

} // namespace

namespace NPIFontText {

void Parse(const CString& text, LOGFONTW* font) {
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, text, L",");
    // The piece count alone picks the short form: "Arial,-11,700,0" has four pieces and gives
    // height -11, weight 700 and no italic.
    if (pieces.GetSize() == 4) {
        *font = Cleared();
        SetFace(font, pieces[0]);
        font->lfHeight = IntOf(pieces[1]);
        font->lfWeight = IntOf(pieces[2]);
        font->lfItalic = FlagOf(pieces[3]);
        return;
    }
    NGStrUtil::Split(&pieces, text, L"\"");
    // Two double quotes cut the text into three pieces: the numbers, the face, and whatever
    // follows the closing quote, which is not read.
    if (pieces.GetSize() != 3) return;
    *font = Cleared();
    SetFace(font, pieces[1]);
    RG<CString> numbers;
    NGStrUtil::Split(&numbers, pieces[0], L" ");
    // Thirteen numbers, each followed by a blank, split into 14 pieces, the last one being the
    // empty text after the final blank. The face is already set when this test fails.
    if (numbers.GetSize() != 14) return;
    font->lfHeight = IntOf(numbers[0]);
    font->lfWidth = IntOf(numbers[1]);
    font->lfEscapement = IntOf(numbers[2]);
    font->lfOrientation = IntOf(numbers[3]);
    font->lfWeight = IntOf(numbers[4]);
    font->lfItalic = FlagOf(numbers[5]);
    font->lfUnderline = FlagOf(numbers[6]);
    font->lfStrikeOut = FlagOf(numbers[7]);
    font->lfCharSet = ByteOf(numbers[8]);
    font->lfOutPrecision = ByteOf(numbers[9]);
    font->lfClipPrecision = ByteOf(numbers[10]);
    font->lfQuality = ByteOf(numbers[11]);
    font->lfPitchAndFamily = ByteOf(numbers[12]);
}

} // namespace NPIFontText

CPIOptions::CPIOptions() {
    NPIFontText::Parse(L"Arial,-11,700,0", &m_lfStudy);
    NPIFontText::Parse(L"Arial,-11,400,0", &m_lfNormal);
}

bool CPIOptions::SetOption(int option, int value) {
    const bool on = value != 0;
    switch (option) {
    case kOptDragDrop: m_bDragDrop = on; break;
    case kOptSelection: m_bSelection = on; break;
    case kOptRequestThumbnails: m_bRequestThumbnails = on; break;
    // Stored without a range check, because the header modes tell 0, 1 and other values apart.
    case kOptStudyHeader: m_nStudyHeader = value; break;
    case kOptStudyCount: m_bStudyCount = on; break;
    case kOptSeriesHeader: m_nSeriesHeader = value; break;
    case kOptSeriesCount: m_bSeriesCount = on; break;
    case kOptMinThumbnailSize: m_nMinThumbnailSize = value; break;
    case kOptZoomSize: m_nZoomSize = value; break;
    case kOptSeriesSummary: m_bSeriesSummary = on; break;
    case kOptMultiFrameSummary: m_bMultiFrameSummary = on; break;
    case kOptHighlightColor: m_bHighlightColor1 = on; break;
    case kOptShiftRightZoom: m_bShiftRightZoom = on; break;
    case kOptRightDragWindowing: m_bRightDragWindowing = on; break;
    // The two font numbers end here as well, since an int cannot carry a font text.
    default: return false;
    }
    return true;
}

int CPIOptions::GetOption(int option) const {
    switch (option) {
    case kOptDragDrop: return m_bDragDrop;
    case kOptSelection: return m_bSelection;
    case kOptRequestThumbnails: return m_bRequestThumbnails;
    case kOptStudyHeader: return m_nStudyHeader;
    case kOptStudyCount: return m_bStudyCount;
    case kOptSeriesHeader: return m_nSeriesHeader;
    case kOptSeriesCount: return m_bSeriesCount;
    case kOptMinThumbnailSize: return m_nMinThumbnailSize;
    case kOptZoomSize: return m_nZoomSize;
    case kOptSeriesSummary: return m_bSeriesSummary;
    case kOptMultiFrameSummary: return m_bMultiFrameSummary;
    case kOptHighlightColor: return m_bHighlightColor1;
    case kOptShiftRightZoom: return m_bShiftRightZoom;
    case kOptRightDragWindowing: return m_bRightDragWindowing;
    default: return 0;
    }
}

bool CPIOptions::SetOptionStr(int option, const CString& text) {
    if (option == kOptStudyFont)
        NPIFontText::Parse(text, &m_lfStudy);
    else if (option == kOptNormalFont)
        NPIFontText::Parse(text, &m_lfNormal);
    else
        return false;
    return true;
}

CString CPIOptions::GetOptionStr(int) const { return CString(); }
