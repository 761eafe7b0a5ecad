#include "archlink/session/atlregex.h"

#include <regex>
#include <string>

namespace NAtlRegex {
namespace {

// The ECMAScript form; false for braces that do not pair up.
bool Translate(const std::wstring& atl, std::wstring* out) {
    int open = 0;
    bool inClass = false;
    for (std::size_t i = 0; i < atl.size(); ++i) {
        const wchar_t c = atl[i];
        if (c == L'\\' && i + 1 < atl.size()) {
            const wchar_t n = atl[++i];
            switch (n) {
            case L'a': *out += L"[a-zA-Z0-9]"; break;
            case L'b': *out += L"[ \\t]"; break;
            case L'c': *out += L"[a-zA-Z]"; break;
            case L'd': *out += L"[0-9]"; break;
            case L'h': *out += L"[0-9a-fA-F]"; break;
            case L'n': *out += L"\\r?\\n"; break;
            case L'q': *out += L"(?:\"[^\"]*\"|'[^']*')"; break;
            case L'w': *out += L"[a-zA-Z]+"; break;
            case L'z': *out += L"[0-9]+"; break;
            default: *out += L'\\'; *out += n; break;
            }
            continue;
        }
        if (inClass) {
            if (c == L']') inClass = false;
            *out += c;
        } else if (c == L'[') {
            inClass = true;
            *out += c;
        } else if (c == L'{') {
            ++open;
            *out += L'(';
        } else if (c == L'}') {
            if (--open < 0) return false;
            *out += L')';
        } else if (c == L'(') {
            *out += L"(?:";
        } else if (c == L'.') {
            *out += L"[\\s\\S]";
        } else {
            *out += c;
        }
    }
    return open == 0;
}

} // namespace

int Match(const CString& expression, const CString& text, bool* matched, CString* group) {
    *matched = false;
    group->Empty();
    std::wstring ecma;
    if (!Translate(std::wstring(expression.GetString()), &ecma)) return static_cast<int>(std::regex_constants::error_brace) + 1;
    std::wregex re;
    try {
        // The breadth-first matcher: the default one recurses once per
        // character that ".*" takes, which a page of some ten kilobytes
        // turns into a stack overflow.
        re.assign(ecma, std::regex_constants::ECMAScript | std::regex_constants::__polynomial);
    } catch (const std::regex_error& e) {
        return static_cast<int>(e.code()) + 1;
    }
    // ATL's match anchors at the start of the text.
    const std::wstring subject(text.GetString());
    std::wsmatch m;
    try {
        *matched = std::regex_search(subject, m, re, std::regex_constants::match_continuous);
    } catch (const std::regex_error& e) {
        return static_cast<int>(e.code()) + 1;
    }
    if (*matched && m.size() > 1 && m[1].matched) *group = CString(m[1].str().c_str());
    return 0;
}

} // namespace NAtlRegex
