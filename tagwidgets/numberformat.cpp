#include "tagwidgets/numberformat.h"

#include "platform/cruntime.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace NVevavAzo {

namespace {

bool IsIntegerConversion(char c) { return c && std::strchr("diouxX", c); }
bool IsRealConversion(char c) { return c && std::strchr("eEfgG", c); }

// At most three decimal digits at i; -1 when there are none.
bool ReadSmallNumber(const CString& text, int* i, int* value, bool required) {
    int n = 0, digits = 0;
    while (*i < text.GetLength() && text[*i] >= L'0' && text[*i] <= L'9') {
        if (++digits > 3) return false;
        n = n * 10 + (text[*i] - L'0');
        ++*i;
    }
    if (digits == 0) {
        *value = required ? -2 : -1;
        return !required;
    }
    *value = n;
    return true;
}

// The leading integer of a text as the C library's conversion to int reads
// it: blanks, a sign, digits; 0 when there are none. Kept within int.
int LeadingInt(const CString& text) {
    int i = 0;
    while (i < text.GetLength() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    bool negative = false;
    if (i < text.GetLength() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long v = 0;
    for (; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        v = v * 10 + (text[i] - L'0');
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

// The leading real number, read in the C locale whatever the process's.
double LeadingReal(const CString& text) {
    const std::string utf8 = text.ToUtf8();
    return NPlat::NarrowToDoubleC(utf8.c_str(), nullptr);
}

} // namespace

bool CNumberFormat::Parse(const CString& format) {
    *this = CNumberFormat();
    int i = 0;
    if (format.GetLength() < 2 || format[0] != L'%') return false;
    ++i;
    int flags = 0;
    while (i < format.GetLength() && std::wcschr(L"-+ #0", format[i]) && format[i] != L'\0') {
        if (flags == 5) return false;
        m_flags[flags++] = static_cast<char>(format[i++]);
    }
    if (!ReadSmallNumber(format, &i, &m_width, false)) return false;
    if (i < format.GetLength() && format[i] == L'.') {
        ++i;
        if (!ReadSmallNumber(format, &i, &m_precision, false)) return false;
        if (m_precision < 0) m_precision = 0; // "%.f" is precision 0
    }
    if (i != format.GetLength() - 1) return false;
    const wchar_t conversion = format[i];
    if (conversion > 0x7F) return false;
    m_conversion = static_cast<char>(conversion);
    return IsIntegerConversion(m_conversion) || IsRealConversion(m_conversion);
}

CString CNumberFormat::Apply(const CString& text) const {
    // Rebuilt from the parsed parts only.
    std::string directive = "%";
    directive += m_flags;
    if (m_width >= 0) directive += std::to_string(m_width);
    if (m_precision >= 0) directive += "." + std::to_string(m_precision);
    directive += m_conversion;
    // Width and precision below 1000 and a double below 1e309 fit.
    char out[2400];
    int n = -1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (IsIntegerConversion(m_conversion)) {
        const int value = LeadingInt(text);
        if (m_conversion == 'd' || m_conversion == 'i')
            n = std::snprintf(out, sizeof out, directive.c_str(), value);
        else
            n = std::snprintf(out, sizeof out, directive.c_str(), static_cast<unsigned int>(value));
    } else {
        // "." as the decimal point, whatever the process's locale.
        n = NPlat::FormatDoubleC(out, sizeof out, directive.c_str(), LeadingReal(text));
    }
#pragma GCC diagnostic pop
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof out) return text;
    return CString::FromUtf8(std::string_view(out, static_cast<std::size_t>(n)));
}

} // namespace NVevavAzo
