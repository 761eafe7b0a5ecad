/*
 * Reads a film size and an orientation text into millimetres and a portrait flag. Parse settles
 * the orientation first, then either takes the fixed A4 size or lets CSizeTokens step through
 * number, unit, X, number and unit; a token method moves the position on only when it succeeds.
 * The results are plain members written along the way, so they count only after Parse has returned
 * true.
 */
#include "modelcore/dcmsizeparser.h"

#include "platform/cruntime.h"

#include <cmath>

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Compared without regard to ASCII case, whatever the locale's idea of
// the case of "i".
bool EqualsNoCase(const CString& text, const wchar_t* word) {
    int i = 0;
    for (; word[i]; ++i)
        if (i >= text.GetLength() || AsciiUpper(text[i]) != word[i]) return false;
    // Rejects a longer text that merely begins with the word, such as PORTRAITS.
    return i == text.GetLength();
}

// The tokens of a film size text, without white space anywhere.
class CSizeTokens {
public:
    explicit CSizeTokens(const CString& text) : m_text(text) {}

    // A number where "_" stands for the decimal point (8_5 is 8.5).
    bool Number(double* value) {
        const int start = m_pos;
        if (m_pos >= m_text.GetLength() || !IsDigit(m_text[m_pos])) return false;
        std::string run;
        for (; m_pos < m_text.GetLength(); ++m_pos) {
            const wchar_t c = m_text[m_pos];
            if (!IsDigit(c) && c != L'.' && c != L'_') break;
            run += c == L'_' ? '.' : static_cast<char>(c);
        }
        char* end = nullptr;
        *value = NPlat::NarrowToDoubleC(run.c_str(), &end);
        // The whole run must be one number: 8_5_1 becomes 8.5.1, which is not, and a run of digits
        // too long for a double is refused as infinite.
        if (end != run.c_str() + run.size() || !std::isfinite(*value)) {
            m_pos = start;
            return false;
        }
        return true;
    }
    // CM or IN, upper case: the factor to millimetres.
    bool Unit(double* factor) {
        if (m_pos + 2 > m_text.GetLength()) return false;
        const CString unit = m_text.Mid(m_pos, 2);
        if (unit == L"CM")
            *factor = 10;
        else if (unit == L"IN")
            *factor = 25.4;
        else
            return false;
        m_pos += 2;
        return true;
    }
    bool Letter(wchar_t letter) {
        if (m_pos >= m_text.GetLength() || m_text[m_pos] != letter) return false;
        ++m_pos;
        return true;
    }
    bool AtEnd() const { return m_pos >= m_text.GetLength(); }

private:
    CString m_text;
    int m_pos = 0;
};

} // namespace

bool CDcmSizeParser::Parse(const CString& filmSize, const CString& orientation) {
    m_portrait = true;
    CString direction = orientation;
    direction.Trim();
    if (EqualsNoCase(direction, L"LANDSCAPE"))
        m_portrait = false;
    else if (!EqualsNoCase(direction, L"PORTRAIT"))
        return false;

    if (EqualsNoCase(filmSize, L"A4")) {
        m_width = 210;
        m_height = 297;
        return true;
    }
    CString size = filmSize;
    size.Trim();
    CSizeTokens tokens(size);
    double number = 0, factor = 0;
    if (!tokens.Number(&number) || !tokens.Unit(&factor)) return false;
    // 8_5INX11IN gives 8.5 * 25.4 = 215.9 here and 11 * 25.4 = 279.4 for the height.
    m_width = number * factor;
    if (m_width == 0) return false;
    if (!tokens.Letter(L'X') || !tokens.Number(&number) || !tokens.Unit(&factor) || !tokens.AtEnd()) return false;
    // Tested before it is stored, so a zero height leaves m_height as it was.
    if (number * factor == 0) return false;
    m_height = number * factor;
    return true;
}
