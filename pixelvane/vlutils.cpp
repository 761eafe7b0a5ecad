/*
 * Converts display settings to and from the text kept in the configuration, and reads image
 * attributes to recognise certain X-ray images and their planes. A window/level is written as a
 * keyword or as numbers and a function name, and ToWindowLevel counts the fields it can scan to
 * tell the forms apart. Number formatting and scanning both use the C locale, so the two must be
 * changed together.
 */
#include "pixelvane/vlutils.h"

#include "basecraft/rg.h"
#include "modelcore/image.h"
#include "platform/cruntime.h"
#include "tagstream/tags.h"

#include <cwctype>
#include <string>

namespace NVLUtils {

CString ToString(CVZoom::EType type) {
    return type == CVZoom::TRUE_SIZE ? L"TRUE SIZE" : type == CVZoom::ABSOLUTE ? L"ABSOLUTE" : L"RELATIVE";
}

CVZoom::EType ToZoomType(const CString& text) {
    if (text == L"TRUE SIZE") return CVZoom::TRUE_SIZE;
    if (text == L"ABSOLUTE") return CVZoom::ABSOLUTE;
    return CVZoom::RELATIVE;
}

CString ToString(EVQuality quality) { return quality == QUALITY_REPLICATION ? L"REPLICATION" : L"INTERPOLATION"; }

EVQuality ToQuality(const CString& text) {
    return text == L"REPLICATION" ? QUALITY_REPLICATION : QUALITY_INTERPOLATION;
}

namespace {

// "%lg" with a decimal point in every locale, since the text is stored in
// the configuration and read back by users of other locales.
CString FormatNumber(double value) {
    // "%lg" keeps six significant digits, so 40.1234567 is stored as 40.1235 and is read back as
    // that.
    char buffer[64] = {};
    NPlat::FormatDoubleC(buffer, sizeof buffer, "%lg", value);
    return CString::FromUtf8(buffer);
}

// Reads like swscanf "%lg %lg %255s %lg %lg" would, but with the C
// locale's numbers: the count of fields read before the first mismatch.
int ScanWindowText(const wchar_t* text, double* center, double* width, CString* keyword, double* slope,
                   double* param) {
    const wchar_t* p = text;
    const auto skipBlanks = [&p] {
        while (*p && std::iswspace(static_cast<wint_t>(*p))) ++p;
    };
    // The target and the position change only after a number was found, so a mismatch leaves the
    // caller's value as it was.
    const auto number = [&](double* value) {
        skipBlanks();
        wchar_t* end = nullptr;
        const double v = NPlat::WideToDoubleC(p, &end);
        if (!end || end == p) return false;
        *value = v;
        p = end;
        return true;
    };
    // "40 400" gives 2, "40 400 X 1 0" gives 5, and text that does not start with a number gives
    // 0.
    if (!number(center)) return 0;
    if (!number(width)) return 1;
    skipBlanks();
    const wchar_t* start = p;
    while (*p && !std::iswspace(static_cast<wint_t>(*p)) && p - start < 255) ++p;
    // Blanks were skipped before, so an empty word means the text has ended: the plain centre and
    // width form.
    if (p == start) return 2;
    *keyword = CString(std::wstring(start, p).c_str());
    if (!number(slope)) return 3;
    if (!number(param)) return 4;
    return 5;
}

} // namespace

CString ToString(const CDWindowLevel& window) {
    // These two kinds are written as keywords before validity is tested, so their text does not
    // depend on it.
    if (window.GetType() == WT_AUTO) return L"AUTO";
    if (window.GetType() == WT_FULL_RANGE) return L"FULLRANGE";
    if (!window.IsValid()) return CString();
    CString text = FormatNumber(window.GetCenter()) + L" " + FormatNumber(window.GetWidth());
    const EDWindowFunction f = window.GetWindowFunction();
    // Linear and palette windows leave out the function, slope and parameter, and so take the
    // two-field form.
    if (f != WF_LINEAR && f != WF_PALETTE)
        text += L" " + CDWindowLevel::ToString(f) + L" " + FormatNumber(window.GetSlope()) + L" " +
                FormatNumber(window.GetParam0());
    return text;
}

CDWindowLevel ToWindowLevel(const CString& text, EDWindowType type) {
    if (text.CompareNoCase(L"FULLRANGE") == 0) return CDWindowLevel(WT_FULL_RANGE);
    double center = 0, width = 0, slope = 0, param = 0;
    CString keyword;
    const int read = ScanWindowText(text.GetString(), &center, &width, &keyword, &slope, &param);
    // Counts of 3 and 4 mean a function without both of its numbers, and the whole text is then
    // refused: "40 400 X 1" gives WT_NONE. Text after the fifth field is not looked at.
    if (read == 2) return CDWindowLevel(CDMinMaxPrime::FromCW(center, width), type, text);
    if (read == 5)
        return CDWindowLevel(CDMinMaxPrime::FromCW(center, width), CDWindowLevel::FromString(keyword), slope, param,
                             type, text);
    return CDWindowLevel(WT_NONE);
}

bool IsTamrixImage(const CDImage* image) {
    if (!image) return false;
    const CString sopClass = image->GetString(NDcm::tagSOPClassUID);
    return (sopClass == L"1.2.840.10008.5.1.4.1.1.12.1" || sopClass == L"1.2.840.10008.5.1.4.1.1.12.3") &&
           image->GetString(NDcm::CTag(0x0008, 0x0070)) == L"Trevane MEDICAL SYSTEMS" &&
           image->GetString(NDcm::CTag(0x0008, 0x1090)) == L"QV";
}

EBiplaneType GetBiplaneType(const CDDicomIOD* iod) {
    if (!iod) return BIPLANE_UNKNOWN;
    // The private attribute decides first and must match exactly, case included; Image Type is
    // consulted only when none of the four texts fits.
    const CString plane = iod->GetString(NDcm::CTag(0x0019, 0x11DE));
    if (plane == L"MONOPLANE FRT") return MONOPLANE_FRONTAL;
    if (plane == L"MONOPLANE LAT") return MONOPLANE_LATERAL;
    if (plane == L"BIPLANE FRT") return BIPLANE_FRONTAL;
    if (plane == L"BIPLANE LAT") return BIPLANE_LATERAL;
    RG<CString> types;
    // Image Type must have exactly three values; with two or four the plane stays unknown.
    if (!iod->GetValue(NDcm::CTag(0x0008, 0x0008), &types) || types.GetSize() != 3) return BIPLANE_UNKNOWN;
    // The maker's own system names its planes frontal and lateral.
    const bool own = iod->GetString(NDcm::CTag(0x0008, 0x0070)) == L"Trevane MEDICAL SYSTEMS" &&
                     iod->GetString(NDcm::CTag(0x0008, 0x1090)) == L"Zorbex";
    // Blanks and case do not matter here: "biplane a " counts as BIPLANE A.
    CString third = types[2];
    third.Trim();
    if (third.CompareNoCase(L"BIPLANE A") == 0) return own ? BIPLANE_FRONTAL : BIPLANE_A;
    if (third.CompareNoCase(L"BIPLANE B") == 0) return own ? BIPLANE_LATERAL : BIPLANE_B;
    return BIPLANE_UNKNOWN;
}

} // namespace NVLUtils
