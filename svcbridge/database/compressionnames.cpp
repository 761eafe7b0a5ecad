/*
 * Translates between compression names, compression kinds and numeric transfer modes. Names are
 * cut at colons, the first part choosing the kind and the second holding the parameters; transfer
 * modes go through a fixed table instead. Nothing here keeps state, and input that is not
 * recognised ends in ctUnspecified or an empty text, not in an error.
 */
#include "svcbridge/database/compressionnames.h"

#include "basecraft/rg.h"
#include "basecraft/strutil.h"

namespace NSLUtil {

namespace {

RG<CString> Parts(const CString& name) {
    RG<CString> parts;
    NGStrUtil::Split(&parts, name, L":");
    return parts;
}

} // namespace

ECompressionType GetCompressionType(CString name) {
    // Has to come before the split: the first part of "JPEG::LL" is "JPEG", which would be taken
    // for the lossy kind.
    if (name == L"JPEG::LL") return ctJpegLossless;
    const RG<CString> parts = Parts(name);
    if (parts.IsEmpty()) return ctUnspecified;
    const CString& word = parts[0];
    if (word == L"JPEG") return ctJpegLossy;
    if (word == L"CLARIVO") return ctTrevaneClarivo;
    if (word == L"JPEG2000LL") return ctJpeg2000Lossless;
    if (word == L"JPEG2000") return ctJpeg2000Lossy;
    return ctUnspecified;
}

CString FromCompressionType(ECompressionType type, CString parameters) {
    const CString suffix = parameters.IsEmpty() ? CString() : CString(L":") + parameters;
    switch (type) {
    // The retired kind shares the lossy name, so a name made from it reads back as ctJpegLossy.
    case ctOstrelJpegRetired:
    case ctJpegLossy: return CString(L"JPEG") + suffix;
    case ctJpegLossless: return L"JPEG:LL";
    case ctTrevaneClarivo: return L"CLARIVO";
    case ctJpeg2000Lossless: return L"JPEG2000LL";
    case ctJpeg2000Lossy: return L"JPEG2000";
    default: return CString();
    }
}

CString GetCompressionParameters(CString name) {
    const RG<CString> parts = Parts(name);
    // "JPEG:50" gives "50" and "WAVELET:60 1024" gives "60 1024", as only colons separate;
    // "CLARIVO" has one part and gives an empty text.
    return parts.GetSize() >= 2 ? parts[1] : CString();
}

CString FromTransferMode(int mode) {
    // The low byte holds the quality as two decimal digits in hexadecimal
    // digits; bit 8 selects the wavelet kind.
    struct SMode {
        int mode;
        const wchar_t* name;
    };
    static constexpr SMode kModes[] = {
        {0x010, L"JPEG:10"},         {0x020, L"JPEG:20"},         {0x030, L"JPEG:30"},
        {0x040, L"JPEG:40"},         {0x050, L"JPEG:50"},         {0x060, L"JPEG:60"},
        {0x070, L"JPEG:70"},         {0x080, L"JPEG:80"},         {0x090, L"JPEG:90"},
        {0x160, L"WAVELET:60 1024"}, {0x170, L"WAVELET:70 1024"}, {0x180, L"WAVELET:80 1024"},
        {0x190, L"WAVELET:90 1024"}, {0x195, L"WAVELET:95 1024"}, {0x199, L"WAVELET:99 1024"},
    };
    // Bits above the low twelve do not affect the choice: 0x2160 becomes 0x160 and gives
    // "WAVELET:60 1024".
    const int selected = mode & 0xFFF;
    // Only exact entries match; 0x055 lies between two of them and gives an empty text, not the
    // nearest quality.
    for (const SMode& entry : kModes)
        if (entry.mode == selected) return entry.name;
    return CString();
}

} // namespace NSLUtil
