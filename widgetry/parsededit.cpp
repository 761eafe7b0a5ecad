#include "widgetry/parsededit.h"

#include "platform/ui/backend.h"

#include <algorithm>

namespace {

constexpr UINT kReturn = 13;
constexpr WPARAM kVkReturn = 0x0D;

// Case mapping of the C locale: only A to Z and a to z change.
UINT AsciiLower(UINT ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; }
UINT AsciiUpper(UINT ch) { return ch >= 'a' && ch <= 'z' ? ch - ('a' - 'A') : ch; }

} // namespace

// Reads a format text token by token; a backslash makes the next character plain.
class CUIParsedEdit::CScan {
public:
    enum EToken { kEnd, kRange, kExclude, kChar, kError };

    explicit CScan(const CString& text) : m_text(text) {}

    // The token at the read position, and with it the character a kChar stands for.
    EToken Next(wchar_t* ch) {
        if (m_pos >= m_text.GetLength()) return kEnd;
        const wchar_t c = m_text[m_pos++];
        if (c == L'-') return kRange;
        if (c == L'~') return kExclude;
        if (c == L'\\') {
            if (m_pos >= m_text.GetLength()) return kError;
            *ch = m_text[m_pos++];
            return kChar;
        }
        *ch = c;
        return kChar;
    }
    // The token after the next, without moving on.
    EToken Peek(wchar_t* ch) {
        const int at = m_pos;
        const EToken token = Next(ch);
        m_pos = at;
        return token;
    }

private:
    CString m_text;
    int m_pos = 0;
};

CUIParsedEdit::CUIParsedEdit() = default;

CUIParsedEdit::CUIParsedEdit(const CString& format) { ParseFormat(format); }

BOOL CUIParsedEdit::Create(DWORD style, const RECT& rect, const CString& format, CWnd* parent, UINT id) {
    if (!CEdit::Create(style, rect, parent, id)) return FALSE;
    return ParseFormat(format);
}

void CUIParsedEdit::SetStyle(const CString& format) { ParseFormat(format); }

bool CUIParsedEdit::ParseFormat(const CString& format) {
    m_dwStyle = 0;
    m_sAllowed.Empty();
    m_sExcluded.Empty();
    CScan scan(format);
    wchar_t ch = 0;
    // The style section, up to "A".
    for (;;) {
        const CScan::EToken token = scan.Next(&ch);
        if (token == CScan::kEnd || token == CScan::kError) return true;
        if (token != CScan::kChar) continue;
        if (ch == L'A') break;
        switch (ch) {
        case L'T': m_dwStyle |= kTrim; break;
        case L'B': m_dwStyle |= kBeep; break;
        case L'L': m_dwStyle |= kLower; break;
        case L'U': m_dwStyle |= kUpper; break;
        case L'R': m_dwStyle |= kReturnCommits; break;
        case L'M': {
            unsigned long limit = 0;
            wchar_t digit = 0;
            while (scan.Peek(&digit) == CScan::kChar && digit >= L'0' && digit <= L'9') {
                scan.Next(&digit);
                limit = std::min<unsigned long>(limit * 10 + static_cast<unsigned long>(digit - L'0'), 0x7FFFFFFE);
            }
            if (limit >= 1 && m_hWnd) SetLimitText(static_cast<UINT>(limit));
            break;
        }
        default: break;
        }
    }
    // The character section: items for the allowed set, after "~" for the excluded one.
    CString* set = &m_sAllowed;
    bool first = true;
    for (;;) {
        const CScan::EToken token = scan.Next(&ch);
        if (token == CScan::kError) return !first;
        first = false;
        if (token == CScan::kEnd) return true;
        if (token == CScan::kExclude) {
            set = &m_sExcluded;
            continue;
        }
        if (token == CScan::kRange) {
            // A dash where a character belongs stands for itself.
            *set += L'-';
            continue;
        }
        wchar_t to = 0;
        if (scan.Peek(&to) != CScan::kRange) {
            *set += ch;
            continue;
        }
        scan.Next(&to);
        const CScan::EToken end = scan.Next(&to);
        if (end == CScan::kError) return true;
        if (end != CScan::kChar) continue; // a range without an end adds nothing
        for (wchar_t c = ch; c <= to && c >= ch; ++c) {
            *set += c;
            if (c == WCHAR_MAX) break;
        }
    }
}

bool CUIParsedEdit::ConvertChar(UINT* out, UINT ch) const {
    if (ch < 32) {
        *out = ch;
        return true;
    }
    if (m_dwStyle & kLower)
        ch = AsciiLower(ch);
    else if (m_dwStyle & kUpper)
        ch = AsciiUpper(ch);
    *out = ch;
    const auto c = static_cast<wchar_t>(ch);
    if (!m_sAllowed.IsEmpty() && m_sAllowed.Find(c) < 0) return false;
    return m_sExcluded.Find(c) < 0;
}

void CUIParsedEdit::OnBadInput() {
    if (m_dwStyle & kBeep) MessageBeep(0xFFFFFFFF);
}

void CUIParsedEdit::Commit() {
    ::SetFocus(nullptr);
    SetFocus();
}

BOOL CUIParsedEdit::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == kVkReturn && (m_dwStyle & kReturnCommits)) {
        SendMessage(WM_CHAR, kReturn, msg->lParam);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CUIParsedEdit::OnChar(WPARAM ch, LPARAM flags) {
    if (ch == kReturn && (m_dwStyle & kReturnCommits)) {
        Commit();
        return 0;
    }
    UINT converted = 0;
    if (!ConvertChar(&converted, static_cast<UINT>(ch))) {
        OnBadInput();
        return 0;
    }
    if (converted == ch) return Default();
    return SendMessage(WM_CHAR, converted, flags);
}

CString CUIParsedEdit::ReadText() {
    m_bReading = true;
    CString text;
    GetWindowText(text);
    m_bReading = false;
    if (m_dwStyle & kTrim) text.Trim();
    return text;
}

LRESULT CUIParsedEdit::OnGetText(WPARAM size, LPARAM buffer) {
    if (m_bReading) return Default();
    if (!buffer || size == 0) return 0;
    const CString text = ReadText();
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    const int n = std::min<int>(static_cast<int>(size) - 1, text.GetLength());
    std::copy_n(text.Str().c_str(), n, out);
    out[n] = L'\0';
    return n;
}

LRESULT CUIParsedEdit::OnGetTextLength(WPARAM, LPARAM) {
    if (m_bReading) return Default();
    return ReadText().GetLength();
}

LRESULT CUIParsedEdit::OnSetSel(WPARAM start, LPARAM end) {
    if (static_cast<int>(static_cast<std::intptr_t>(start)) == 0 && static_cast<int>(end) == -1 &&
        (m_dwStyle & kReturnCommits))
        Commit();
    return Default();
}

LRESULT CUIParsedEdit::OnPaste(WPARAM, LPARAM) {
    CString text;
    NUi::IUiBackend* backend = NUi::GetBackend();
    if (!backend || !backend->GetClipboardText(&text)) return 0;
    std::wstring converted;
    for (int i = 0; i < text.GetLength(); ++i) {
        UINT out = 0;
        if (!ConvertChar(&out, static_cast<UINT>(text[i]))) {
            OnBadInput();
            return 0;
        }
        converted.push_back(static_cast<wchar_t>(out));
    }
    for (wchar_t c : converted) SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    return 1;
}

BEGIN_MESSAGE_MAP(CUIParsedEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnChar)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
ON_MESSAGE(EM_SETSEL, OnSetSel)
ON_MESSAGE(WM_PASTE, OnPaste)
END_MESSAGE_MAP()
