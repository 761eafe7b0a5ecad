/*
 * Parses in base 10 as long long and then clamps, so "3000000000" gives INT_MAX instead of
 * wrapping.
 */
#include "thumbsheet/numtext.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace NPIText {

int LeadingInt(const CString& text) {
    wchar_t* end = nullptr;
    const long long v = std::wcstoll(text.Str().c_str(), &end, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace NPIText
