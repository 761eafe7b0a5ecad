#include "pixelvane/vlutils.h"

#include "modelcore/image.h"
#include "tagstream/tags.h"

#include <cstdio>
#include <cwchar>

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

CString ToString(const CDWindowLevel& window) {
    if (window.GetType() == WT_AUTO) return L"AUTO";
    if (window.GetType() == WT_FULL_RANGE) return L"FULLRANGE";
    if (!window.IsValid()) return CString();
    CString text;
    const EDWindowFunction f = window.GetWindowFunction();
    if (f == WF_LINEAR || f == WF_PALETTE)
        text.Format(L"%lg %lg", window.GetCenter(), window.GetWidth());
    else
        text.Format(L"%lg %lg %s %lg %lg", window.GetCenter(), window.GetWidth(), CDWindowLevel::ToString(f), window.GetSlope(), window.GetParam0());
    return text;
}

CDWindowLevel ToWindowLevel(const CString& text, EDWindowType type) {
    if (text.CompareNoCase(L"FULLRANGE") == 0) return CDWindowLevel(WT_FULL_RANGE);
    double center = 0, width = 0, slope = 0, param = 0;
    wchar_t keyword[256] = {};
    const int read = std::swscanf(text.GetString(), L"%lg %lg %255ls %lg %lg", &center, &width, keyword, &slope, &param);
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

} // namespace NVLUtils
