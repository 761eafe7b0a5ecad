#include "layoutrules/language/scanner.h"

#include "layoutrules/language/grammar.h"
#include "layoutrules/language/keywordtable.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <limits>
#include <string>

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int HexDigit(wchar_t c) {
    if (IsDigit(c)) return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Numbers too large for their type keep the largest value it holds: a
// layout is never refused for a number alone.
int ToInteger(const std::wstring& text) {
    const bool negative = !text.empty() && text[0] == L'-';
    std::int64_t value = 0;
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<int>::min())
                                        : std::int64_t(std::numeric_limits<int>::max());
    for (wchar_t c : text)
        if (IsDigit(c) && value < limit) value = std::min<std::int64_t>(value * 10 + (c - L'0'), limit);
    return static_cast<int>(negative ? -value : value);
}

unsigned long ToHex(const std::wstring& digits) {
    std::uint64_t value = 0;
    for (wchar_t c : digits) value = std::min<std::uint64_t>(value * 16 + HexDigit(c), 0xFFFFFFFFu);
    return static_cast<unsigned long>(value);
}

// Always with a decimal point, whatever the user's locale.
double ToDouble(const std::wstring& text) {
    const std::string narrow(text.begin(), text.end());
    double value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (error == std::errc::result_out_of_range) return narrow[0] == '-' ? -DBL_MAX : DBL_MAX;
    if (error != std::errc()) return 0;
    return value;
}

} // namespace

int CVLayoutScanner::NextToken(CVLayoutValue* value) {
    if (m_failed) return 0;
    wchar_t c = 0;
    do {
        if (AtEnd()) return 0;
        c = Get();
    } while (std::iswspace(static_cast<wint_t>(c)));
    if (IsDigit(c) || c == L'-') return Number(c, value);
    if (c == L'"') return String(value);
    if (c == L'(' || c == L')' || c == L',') return c;
    if (std::iswalpha(static_cast<wint_t>(c)) || c == L'[' || c == L']') return Word(c);
    return Fail(L"Unexpected character '" + CString(c) + L"'.");
}

int CVLayoutScanner::Number(wchar_t first, CVLayoutValue* value) {
    std::wstring text(1, first);
    if (first == L'0' && !AtEnd()) {
        const wchar_t next = Get();
        if (next == L'x' || next == L'X') {
            std::wstring digits;
            while (!AtEnd()) {
                const wchar_t c = Get();
                if (HexDigit(c) < 0) {
                    Unget();
                    break;
                }
                digits += c;
            }
            value->hex = ToHex(digits);
            return TokenHex;
        }
        Unget();
    }
    bool point = false;
    while (!AtEnd()) {
        const wchar_t c = Get();
        if (IsDigit(c) || (c == L'.' && !point)) {
            point = point || c == L'.';
            text += c;
        } else {
            Unget();
            break;
        }
    }
    if (point) {
        value->real = ToDouble(text);
        return TokenDouble;
    }
    value->integer = ToInteger(text);
    return TokenInteger;
}

int CVLayoutScanner::String(CVLayoutValue* value) {
    const std::size_t start = m_pos;
    while (!AtEnd())
        if (Get() == L'"') {
            value->string = new CString(m_text.substr(start, m_pos - 1 - start));
            return TokenString;
        }
    return Fail(L"Could not locate end of string '" + CString(m_text.substr(start)) + L"'.");
}

int CVLayoutScanner::Word(wchar_t) {
    // "[" only ever starts a word, so "[[" is two of them.
    const std::size_t start = m_pos - 1;
    bool ended = false;
    wchar_t end = 0;
    while (!AtEnd()) {
        end = Get();
        if (!std::iswalpha(static_cast<wint_t>(end)) && end != L']') {
            Unget();
            ended = true;
            break;
        }
    }
    const std::wstring word = m_text.substr(start, m_pos - start);
    if (const int token = FindLayoutKeyword(word.data(), word.size())) return token;
    if (!ended || std::iswspace(static_cast<wint_t>(end))) return Fail(L"Unexpected keyword '" + CString(word) + L"'.");
    CString shown(end);
    if (!std::iswprint(static_cast<wint_t>(end))) {
        wchar_t hex[16];
        std::swprintf(hex, std::size(hex), L"%2x", static_cast<unsigned>(end));
        shown = hex;
    }
    return Fail(L"Unexpected character '" + shown + L"' near keyword '" + CString(word) + L"'.");
}

int CVLayoutScanner::Fail(const CString& error) {
    m_error = error;
    m_failed = true;
    return 0;
}
