// CVLayoutScanner: cuts a layout-definition text into the tokens of the
// parser, one per call. An error ends the text there (token 0) and leaves
// its reason in the error text.
#pragma once

#include "platform/cstring.h"

#include <cstddef>

union CVLayoutValue;

class CVLayoutScanner {
public:
    // The scanner reads the text in place; it must outlive the scanner.
    explicit CVLayoutScanner(const CString& text) : m_text(text.Str()) {}
    CVLayoutScanner(const CVLayoutScanner&) = delete;
    CVLayoutScanner& operator=(const CVLayoutScanner&) = delete;

    // The code of the next token (0 at the end or after an error) and its value.
    int NextToken(CVLayoutValue* value);
    CString GetError() const { return m_error; }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    wchar_t Get() { return m_text[m_pos++]; }
    void Unget() { --m_pos; }
    int Number(wchar_t first, CVLayoutValue* value);
    int String(CVLayoutValue* value);
    int Word(wchar_t first);
    int Fail(const CString& error);

    const std::wstring& m_text;
    std::size_t m_pos = 0;
    bool m_failed = false;
    CString m_error;
};
