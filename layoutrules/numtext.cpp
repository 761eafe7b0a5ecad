#include "layoutrules/numtext.h"

#include <charconv>
#include <string>

namespace NLayoutNum {

namespace {

CString Chars(double value, std::chars_format format) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, format, 6);
    return CString(std::string(buf, r.ptr));
}

bool IsCSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

} // namespace

CString General(double value) { return Chars(value, std::chars_format::general); }

CString Plain(double value) {
    const CString general = General(value);
    return general.Find(L'e') < 0 ? general : Fixed(value);
}

CString Fixed(double value) { return Chars(value, std::chars_format::fixed); }

bool Read(const CString& text, double* value) {
    const std::wstring& w = text.Str();
    std::size_t i = 0;
    while (i < w.size() && IsCSpace(w[i])) ++i;
    // Only the characters a number can hold matter; stop at the first other.
    std::string narrow;
    for (; i < w.size() && w[i] < 128; ++i) narrow += static_cast<char>(w[i]);
    const char* first = narrow.c_str();
    const char* last = first + narrow.size();
    // from_chars takes no plus sign; the C conversion does.
    if (first != last && *first == '+' && (first + 1 == last || first[1] != '-')) ++first;
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc()) return false;
    *value = v;
    return true;
}

} // namespace NLayoutNum
