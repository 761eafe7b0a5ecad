#include "modelcore/dcmformatparser.h"

#include "platform/cruntime.h"

#include <cwctype>
#include <vector>

namespace {

enum class EToken { End, Word, Number, Error, Char };

// Reads the format text token by token; white space and line breaks
// between tokens do not count.
class CTokenizer {
public:
    explicit CTokenizer(const CString& text) : m_text(text) {}

    EToken Next() {
        while (m_pos < m_text.GetLength() && std::iswspace(static_cast<wint_t>(m_text[m_pos]))) ++m_pos;
        m_token.Empty();
        if (m_pos >= m_text.GetLength()) return EToken::End;
        const wchar_t c = m_text[m_pos];
        if (IsAsciiLetter(c)) return Run(IsAsciiLetter, EToken::Word);
        if (IsDigit(c)) return Run(IsDigit, EToken::Number);
        // A letter or digit of another script: the parse ends on it.
        if (std::iswalnum(static_cast<wint_t>(c))) return EToken::Error;
        m_token = CString(c);
        ++m_pos;
        return EToken::Char;
    }

    // The text of the last token.
    const CString& Text() const { return m_token; }

private:
    static bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
    static bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

    EToken Run(bool (*member)(wchar_t), EToken kind) {
        const int start = m_pos;
        while (m_pos < m_text.GetLength() && member(m_text[m_pos])) ++m_pos;
        m_token = m_text.Mid(start, m_pos - start);
        return kind;
    }

    CString m_text;
    int m_pos = 0;
    CString m_token;
};

// The value of a run of digits; any value above 99 reads as 100, so that a
// long run cannot overflow.
int Value(const CString& digits) {
    int value = 0;
    for (int i = 0; i < digits.GetLength() && value <= 99; ++i) value = value * 10 + (digits[i] - L'0');
    return value > 99 ? 100 : value;
}

bool InRange(int n) { return n >= 1 && n <= 99; }

// A number of the band list in the C locale: the layout language reads a
// decimal point whatever the user's locale.
CString Fixed(double value) {
    char buffer[64];
    NPlat::FormatDoubleC(buffer, sizeof buffer, "%lf", value);
    return CString::FromUtf8(buffer);
}

CString Head(const CString& specifier, const CString& numbers) {
    return L"{ \"" + specifier + L"\\" + numbers + L"\" }\r\n";
}

} // namespace

int CDcmFormatParser::Parse() {
    CTokenizer tokens(m_input);
    CString layout;
    const auto fail = [&](const CString& text) {
        m_error = text;
        return 0;
    };
    if (tokens.Next() != EToken::Word) return fail(L"Missing specifier");
    const CString specifier = tokens.Text();
    if (tokens.Next() != EToken::Char || tokens.Text() != L"\\") return fail(L"Missing '\\'");

    if (specifier == L"STANDARD") {
        if (tokens.Next() != EToken::Number) return fail(L"Missing # columns");
        const int columns = Value(tokens.Text());
        if (!InRange(columns)) return fail(L"Number out of range");
        if (tokens.Next() != EToken::Char || tokens.Text() != L",") return fail(L"Missing ','");
        if (tokens.Next() != EToken::Number) return fail(L"Missing # rows");
        const int rows = Value(tokens.Text());
        if (!InRange(rows)) return fail(L"Number out of range");
        if (tokens.Next() != EToken::End) return fail(L"Trailing specifiers");
        m_layout = Head(specifier, FormatString(L"%d,%d", columns, rows)) + FormatString(L"[[%d,%d]]", rows, columns);
        return 1;
    }

    if (specifier == L"ROW" || specifier == L"COL") {
        std::vector<int> counts;
        CString typed;
        EToken next;
        do {
            if (tokens.Next() != EToken::Number) return fail(L"Missing " + specifier + L" specification");
            const int n = Value(tokens.Text());
            if (!InRange(n)) return fail(L"Number out of range");
            if (!counts.empty()) typed += L',';
            typed += tokens.Text();
            counts.push_back(n);
            next = tokens.Next();
        } while (next == EToken::Char && tokens.Text() == L",");
        if (next != EToken::End) return fail(L"Trailing specifiers");

        // A band of n images gets a share of the page proportional to 1/n.
        double sum = 0;
        for (const int n : counts) sum += 1.0 / n;
        layout = Head(specifier, typed) + L"[[ ";
        double a = 0;
        for (const int n : counts) {
            const double b = a + (1.0 / n) / sum;
            if (specifier == L"ROW")
                layout += L"  (0," + Fixed(a) + L")-(1," + Fixed(b) + FormatString(L")[1,%d]\r\n", n);
            else
                layout += L"  (" + Fixed(a) + L",0)-(" + Fixed(b) + FormatString(L",1)[%d,1]\r\n", n);
            a = b;
        }
        m_layout = layout + L"]]";
        return 1;
    }

    if (specifier == L"CUSTOM")
        return fail(tokens.Next() == EToken::Number ? CString(L"CUSTOM not supported")
                                                    : CString(L"Missing # of custom format (not supported)"));
    return fail(L"Bad specifier");
}
