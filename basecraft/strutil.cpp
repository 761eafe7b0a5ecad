#include "basecraft/strutil.h"

#include "platform/oledatetime.h"
#include "platform/timelocale.h"
#include "platform/wintime.h"

#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

namespace NGStrUtil {

bool ReplaceAll(CString* text, CString oldText, CString newText) { return text->Replace(oldText, newText) > 0; }

bool RemoveCRs(CString* text) { return text->Replace(L"\r\n", L"\n") > 0; }

bool InsertCRs(CString* text) {
    const std::wstring& s = text->Str();
    std::wstring out;
    out.reserve(s.size() + s.size() / 16);
    bool changed = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'\n' && (i == 0 || s[i - 1] != L'\r')) {
            out += L'\r';
            changed = true;
        }
        out += s[i];
    }
    if (changed) text->Str().swap(out);
    return changed;
}

void TrimAround(CString* text, wchar_t key) {
    const std::wstring& s = text->Str();
    std::wstring out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != L' ') {
            out += s[i++];
            continue;
        }
        if (out.empty() || out.back() == key) {
            ++i;
            continue;
        }
        // A run of spaces survives only between two characters neither of
        // which is the key.
        std::size_t end = i;
        while (end < s.size() && s[end] == L' ') ++end;
        if (end < s.size() && s[end] != key) out.append(end - i, L' ');
        i = end;
    }
    text->Str().swap(out);
}

CString LocaleIndependentCopy(const char* bytes, int length) {
    if (!bytes || length <= 0) return CString();
    // The text ends at its first NUL; it is sized once, not grown per character.
    const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(length));
    const std::size_t count =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : static_cast<std::size_t>(length);
    std::wstring out(count, L'\0');
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    return CString(std::move(out));
}

void LocaleIndependentCopy(char* target, unsigned int size, CString text) {
    if (!target) return;
    const std::wstring& s = text.Str();
    const std::size_t n = s.size() < size ? s.size() : size;
    for (std::size_t i = 0; i < n; ++i) target[i] = static_cast<char>(static_cast<unsigned char>(s[i] & 0xFF));
}

void MultiSZFromRGStr(RG<wchar_t>* out, const RG<CString>& items) {
    std::size_t total = 1;
    for (const CString& s : items) total += static_cast<std::size_t>(s.GetLength()) + 1;
    if (total < 2) total = 2;
    std::vector<wchar_t>& v = out->Vector();
    v.assign(total, L'\0');
    std::size_t pos = 0;
    for (const CString& s : items) {
        std::copy(s.Str().begin(), s.Str().end(), v.begin() + static_cast<std::ptrdiff_t>(pos));
        pos += static_cast<std::size_t>(s.GetLength()) + 1;
    }
}

namespace {

// The strings of a double-NUL-ended buffer; reads never go past count
// characters, even when the buffer lacks its final NULs.
template <class Ch, class Convert>
void StringsFromMulti(RG<CString>* out, const Ch* buffer, int count, Convert convert) {
    out->RemoveAll();
    if (!buffer || count < 3) return;
    const auto n = static_cast<std::size_t>(count);
    for (std::size_t pos = 0; pos < n - 1;) {
        std::size_t len = 0;
        while (pos + len < n && buffer[pos + len] != Ch(0)) ++len;
        out->Add(convert(std::basic_string_view<Ch>(buffer + pos, len)));
        pos += len + 1;
    }
}

} // namespace

void RGStrFromMultiSZ(RG<CString>* out, const wchar_t* buffer, int count) {
    StringsFromMulti(out, buffer, count, [](std::wstring_view s) { return CString(s); });
}

void RGStrFromMultiChar(RG<CString>* out, const char* buffer, int count) {
    StringsFromMulti(out, buffer, count, [](std::string_view s) { return CString::FromUtf8(s); });
}

// ------------------------------------------------------- dates and times

namespace {

// The LC_TIME locale that stands in for a Windows locale identifier.
class CTimeLocale : public NPlat::CTimeLocale {
public:
    explicit CTimeLocale(unsigned long lcid) : NPlat::CTimeLocale(lcid == LOCALE_INVARIANT) {}
};

// One piece of a strftime format: literal text, or one conversion with its
// flags, width and modifier ("%-d", "%Ey").
struct SToken {
    bool conversion;
    std::wstring text;
    wchar_t code; // the conversion character; 0 for literal text
};

std::vector<SToken> Tokenize(std::wstring_view f) {
    std::vector<SToken> tokens;
    for (std::size_t i = 0; i < f.size();) {
        if (f[i] != L'%' || i + 1 >= f.size()) {
            if (tokens.empty() || tokens.back().conversion) tokens.push_back({false, L"", 0});
            tokens.back().text += f[i++];
            continue;
        }
        std::size_t j = i + 1;
        while (j < f.size() && std::wcschr(L"_-0^#", f[j]) && f[j]) ++j;
        while (j < f.size() && f[j] >= L'0' && f[j] <= L'9') ++j;
        if (j < f.size() && (f[j] == L'E' || f[j] == L'O')) ++j;
        if (j >= f.size()) {
            tokens.push_back({false, std::wstring(f.substr(i)), 0});
            break;
        }
        tokens.push_back({true, std::wstring(f.substr(i, j + 1 - i)), f[j]});
        i = j + 1;
    }
    return tokens;
}

std::wstring Join(const std::vector<SToken>& tokens) {
    std::wstring out;
    for (const SToken& t : tokens) out += t.text;
    return out;
}

// Replaces the composite conversions (%X, %r, %T, %x, %D, ...) by what they
// stand for, so that single fields can be removed or changed.
std::vector<SToken> Expand(const std::wstring& format, const CTimeLocale& loc, int depth = 0) {
    std::vector<SToken> out;
    for (SToken& t : Tokenize(format)) {
        const wchar_t* sub = nullptr;
        std::wstring owned;
        if (t.conversion && depth < 4) {
            switch (t.code) {
            case L'X': owned = loc.WideFormat(CTimeLocale::TimeFormat, L"%H:%M:%S"); break;
            case L'r': owned = loc.WideFormat(CTimeLocale::TimeFormatAmPm, L"%I:%M:%S %p"); break;
            case L'x': owned = loc.WideFormat(CTimeLocale::DateFormat, L"%m/%d/%y"); break;
            case L'T': sub = L"%H:%M:%S"; break;
            case L'R': sub = L"%H:%M"; break;
            case L'D': sub = L"%m/%d/%y"; break;
            case L'F': sub = L"%Y-%m-%d"; break;
            default: break;
            }
        }
        if (sub) owned = sub;
        if (owned.empty()) {
            if (!out.empty() && !out.back().conversion && !t.conversion)
                out.back().text += t.text;
            else
                out.push_back(std::move(t));
            continue;
        }
        for (SToken& e : Expand(owned, loc, depth + 1)) {
            if (!out.empty() && !out.back().conversion && !e.conversion)
                out.back().text += e.text;
            else
                out.push_back(std::move(e));
        }
    }
    return out;
}

bool IsLiteral(const std::vector<SToken>& t, std::size_t i) { return i < t.size() && !t[i].conversion; }
bool IsBlank(const std::wstring& s) { return s.find_first_not_of(L" \t") == std::wstring::npos; }

// Drops each conversion for which drop() is true together with the text
// that belongs to it: a suffix glued to it ("05秒"), else the separator
// before it (":05", " PM").
template <class Pred>
void DropFields(std::vector<SToken>* tokens, Pred drop) {
    std::vector<SToken>& t = *tokens;
    for (std::size_t i = 0; i < t.size();) {
        if (!t[i].conversion || !drop(t[i].code)) {
            ++i;
            continue;
        }
        std::size_t first = i, last = i;
        const bool suffix = IsLiteral(t, i + 1) && !std::iswspace(static_cast<wint_t>(t[i + 1].text[0])) &&
                            (i + 2 >= t.size() || t[i + 2].conversion);
        if (suffix && !IsBlank(t[i + 1].text))
            last = i + 1;
        else if (i > 0 && IsLiteral(t, i - 1) && (i >= 2 || IsBlank(t[i - 1].text)))
            first = i - 1;
        else if (IsLiteral(t, i + 1) && IsBlank(t[i + 1].text))
            last = i + 1;
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(first), t.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        i = first;
    }
}

// The long date built from the order of the short one: the weekday, the day
// without padding, the month's full name and the year in four digits.
std::wstring LongDateFormat(const CTimeLocale& loc) {
    const std::vector<SToken> shortDate = Expand(L"%x", loc);
    enum EField { None, Day, Month, Year };
    std::vector<EField> order;
    for (const SToken& t : shortDate) {
        if (!t.conversion) continue;
        if (t.code == L'd' || t.code == L'e')
            order.push_back(Day);
        else if (t.code == L'm' || t.code == L'b' || t.code == L'B' || t.code == L'h')
            order.push_back(Month);
        else if (t.code == L'y' || t.code == L'Y' || t.code == L'C')
            order.push_back(Year);
    }
    const EField first = order.empty() ? Month : order.front();
    if (first == Year) return L"%Y %B %-d, %A";
    if (first == Day) return L"%A, %-d %B %Y";
    return L"%A, %B %-d, %Y";
}

CString FormatWith(const CTimeLocale& loc, const std::wstring& format, const std::tm& tm) {
    // The buffer of the Windows calls holds 63 characters: a longer result is no result.
    return CString(loc.Format(format, tm, 63));
}

} // namespace

CString GetFormattedTime(const COleDateTime& time, unsigned long locale, unsigned long flags) {
    if (time.GetStatus() == COleDateTime::invalid) return L"<Invalid>";
    if (time.GetStatus() == COleDateTime::null) return CString();
    SYSTEMTIME st;
    if (!time.GetAsSystemTime(st)) return CString();

    const CTimeLocale loc(locale);
    std::vector<SToken> tokens = Expand(L"%X", loc);
    const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
    if (force24) {
        for (SToken& t : tokens) {
            if (t.conversion && (t.code == L'I' || t.code == L'l')) {
                t.code = t.code == L'I' ? L'H' : L'k';
                t.text.back() = t.code;
            }
        }
    }
    DropFields(&tokens, [flags, force24](wchar_t c) {
        if ((c == L'p' || c == L'P') && (force24 || (flags & TIME_NOTIMEMARKER))) return true;
        if (c == L'S' && (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))) return true;
        return c == L'M' && (flags & TIME_NOMINUTESORSECONDS) != 0;
    });

    std::tm tm{};
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    tm.tm_mday = 1;
    return FormatWith(loc, Join(tokens), tm);
}

CString GetFormattedDate(const COleDateTime& date, unsigned long locale, unsigned long flags) {
    if (date.GetStatus() == COleDateTime::invalid) return L"<Invalid>";
    if (date.GetStatus() == COleDateTime::null) return CString();
    SYSTEMTIME st;
    if (!date.GetAsSystemTime(st)) return CString();

    const CTimeLocale loc(locale);
    const std::wstring format = (flags & DATE_LONGDATE) ? LongDateFormat(loc) : Join(Expand(L"%x", loc));
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_wday = st.wDayOfWeek;
    tm.tm_yday =
        static_cast<int>(NPlat::DaysFromCivil(st.wYear, st.wMonth, st.wDay) - NPlat::DaysFromCivil(st.wYear, 1, 1));
    return FormatWith(loc, format, tm);
}

} // namespace NGStrUtil
