/*
 * Converts between UTF-8, Latin-1, UTF-16 and one wide string, and gives that string comparison,
 * search, editing and printf-like formatting. The decoders put a whole code point into one
 * wchar_t, so surrogate pairs are joined on the way in and split again on the way out. Positions
 * and counts outside the text are clamped, ignored or answered with -1 rather than thrown on.
 * FormatList walks a format once, gathers each specification into a CField and takes arguments in
 * order; texts go through TextOf and Pad, numbers through FormatNumber, which turns to snprintf
 * only for what Digits cannot write.
 */
#include "platform/cstring.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <ostream>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The leading byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past U+10FFFF have no UTF-8 form. A wchar_t may hold them all the
    // same, and a negative one arrives here as a huge value.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]. Malformed input yields one U+FFFD
// for each maximal ill-formed subpart (the Unicode recommendation that
// Python and the web follow), and no input makes the decoder read past the end.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    // The caller must ensure i < s.size(). This byte is consumed whatever follows, so a loop over
    // the text advances even on malformed input.
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t cp;
    // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes without a leader,
    // and F5 upwards would pass U+10FFFF; they all fall through to the replacement.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else
        return kReplacement;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return kReplacement;
        const auto b = static_cast<unsigned char>(s[i]);
        // The offending byte is not consumed, as it may begin the next character: E2 82 41 gives
        // one U+FFFD and then 'A'. ED A0 80, an encoded surrogate, already fails at A0 and gives
        // three.
        if (b < (k == 0 ? lo : 0x80) || b > (k == 0 ? hi : 0xBF)) return kReplacement;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// Both mappings follow the LC_CTYPE category of the current locale and turn one character into
// exactly one, so changing case never changes a text's length.
wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }
wchar_t Upper(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }
bool IsSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

} // namespace

CString::CString(const char* utf8) : CString(FromUtf8(utf8 ? utf8 : "")) {}
CString::CString(const std::string& utf8) : CString(FromUtf8(utf8)) {}

CString CString::FromUtf8(std::string_view utf8) {
    // Most texts are ASCII (tags, UIDs, keys of the definition tables):
    // widened byte by byte, without decoding each.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return FromLatin1(utf8);
    std::wstring w;
    w.reserve(utf8.size());
    // DecodeUtf8 moves i itself, by one to four bytes, which is why the loop has no step of its
    // own.
    for (std::size_t i = 0; i < utf8.size();) w += static_cast<wchar_t>(DecodeUtf8(utf8, i));
    return CString(std::move(w));
}

CString CString::FromLatin1(std::string_view bytes) {
    std::wstring w(bytes.size(), L'\0');
    // The step through unsigned char matters where char is signed: 0xE9 must become U+00E9, not a
    // sign-extended negative value.
    std::transform(bytes.begin(), bytes.end(), w.begin(),
                   [](char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); });
    return CString(std::move(w));
}

CString CString::FromUtf16LE(const void* bytes, std::size_t byteCount) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    // An odd last byte is half a unit and is dropped.
    const std::size_t n = byteCount / 2;
    std::wstring w;
    w.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t u = p[2 * i] | (p[2 * i + 1] << 8);
        // A high surrogate counts only with a low one right after it, and i + 1 < n keeps the
        // look-ahead inside the buffer. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const char32_t lo = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                w += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only the lone surrogate itself is replaced; the unit after it is decoded in the next
        // round on its own.
        if (u >= 0xD800 && u <= 0xDFFF) u = kReplacement;
        w += static_cast<wchar_t>(u);
    }
    return CString(std::move(w));
}

std::string CString::ToUtf8() const {
    std::string out;
    out.reserve(m_s.size());
    for (wchar_t c : m_s) AppendUtf8(out, static_cast<char32_t>(c));
    return out;
}

std::u16string CString::ToUtf16() const {
    std::u16string out;
    out.reserve(m_s.size());
    for (wchar_t c : m_s) {
        auto cp = static_cast<char32_t>(c);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        if (cp >= 0x10000) {
            // The reverse of the joining in FromUtf16LE: 0x1F600 leaves 0xF600, whose upper bits
            // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string CString::ToUtf16LE() const {
    const std::u16string units = ToUtf16();
    std::string out;
    out.reserve(units.size() * 2);
    // Splitting by shifts puts the low byte first whatever the byte order of the machine. Neither
    // a byte order mark nor a terminator is added.
    for (char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    }
    return out;
}

// Must agree with ToUtf16: a character that becomes U+FFFD there takes one unit, hence the upper
// bound in the test for two.
int CString::Utf16Length() const {
    int n = 0;
    for (wchar_t c : m_s) n += (static_cast<char32_t>(c) >= 0x10000 && static_cast<char32_t>(c) <= 0x10FFFF) ? 2 : 1;
    return n;
}

// A null pointer compares as the empty text, here and in the other comparisons.
int CString::Compare(const wchar_t* other) const {
    const int c = m_s.compare(other ? other : L"");
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The first pair that differs after lower-casing decides; if one text is the beginning of the
// other, the shorter comes first.
int CString::CompareNoCase(const wchar_t* other) const {
    std::wstring_view b(other ? other : L"");
    const std::size_t n = std::min(m_s.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t x = Lower(m_s[i]), y = Lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (m_s.size() == b.size()) return 0;
    return m_s.size() < b.size() ? -1 : 1;
}

namespace {

// wcscoll reads up to the first NUL; a tie is settled by the caller.
int Collated(const std::wstring& a, const std::wstring& b) {
    const int c = std::wcscoll(a.c_str(), b.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int CString::Collate(const wchar_t* other) const {
    const std::wstring b(other ? other : L"");
    const int c = Collated(m_s, b);
    // Compare looks at the whole of m_s, so characters after an embedded NUL, which the collation
    // did not see, still count.
    return c ? c : Compare(b.c_str());
}

int CString::CollateNoCase(const wchar_t* other) const {
    std::wstring a(m_s), b(other ? other : L"");
    std::transform(a.begin(), a.end(), a.begin(), Lower);
    std::transform(b.begin(), b.end(), b.begin(), Lower);
    const int c = Collated(a, b);
    return c ? c : CompareNoCase(other);
}

int CString::Find(wchar_t ch, int start) const {
    // A start equal to the length is allowed. No character is found there, but an empty sub in the
    // overload below is, at that very position.
    if (start < 0 || start > GetLength()) return -1;
    const auto p = m_s.find(ch, static_cast<std::size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    const auto p = m_s.find(sub, static_cast<std::size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const {
    const auto p = m_s.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* set) const {
    if (!set) return -1;
    const auto p = m_s.find_first_of(set);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
    // Clamping first keeps the subtraction from wrapping below zero: Right(9) of "abc" is the
    // whole text and Right(-1) is empty.
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(m_s.size() - static_cast<std::size_t>(count)));
}

// The whole length is more than can remain after first, and the other overload cuts it down to the
// rest.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    // Depends on first being clamped already, so that the upper bound is not negative. Mid(3, 10)
    // of "abcde" becomes Mid(3, 2), "de"; a first past the end gives an empty text.
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString& CString::MakeUpper() {
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), Upper);
    return *this;
}
CString& CString::MakeLower() {
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), Lower);
    return *this;
}
CString& CString::MakeReverse() {
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh) {
    int n = 0;
    for (auto& c : m_s)
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    return n;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText) {
    // An empty oldText would match at every position without moving pos on, and the loop would not
    // end.
    if (!oldText || !*oldText) return 0;
    // These views may point into m_s itself, so the result is built in out and m_s stays untouched
    // until the swap.
    const std::wstring_view from(oldText), to(newText ? newText : L"");
    std::wstring out;
    int n = 0;
    std::size_t pos = 0;
    for (;;) {
        const auto hit = m_s.find(from, pos);
        if (hit == std::wstring::npos) break;
        out.append(m_s, pos, hit - pos);
        out.append(to);
        // The search goes on behind the match in the old text, so inserted text is not searched
        // again: "a" to "aa" ends, and "aa" to "b" in "aaa" gives "ba" with a count of 1.
        pos = hit + from.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::wstring::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(wchar_t ch) {
    const auto before = m_s.size();
    std::erase(m_s, ch);
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, wchar_t ch) {
    // A negative index inserts at the front, one past the end appends. The result is the new
    // length, also when a null text inserts nothing.
    index = std::clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text) {
    index = std::clamp(index, 0, GetLength());
    if (text) m_s.insert(static_cast<std::size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count) {
    // erase throws for a position past the end, so a bad index is ignored here. A count reaching
    // past the end just removes the rest.
    if (index >= 0 && index < GetLength() && count > 0)
        m_s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft() {
    const auto it = std::find_if_not(m_s.begin(), m_s.end(), IsSpace);
    m_s.erase(m_s.begin(), it);
    return *this;
}
CString& CString::TrimLeft(wchar_t ch) {
    const auto it = std::find_if(m_s.begin(), m_s.end(), [ch](wchar_t c) { return c != ch; });
    m_s.erase(m_s.begin(), it);
    return *this;
}
CString& CString::TrimLeft(const wchar_t* set) {
    if (!set) return *this;
    // When all characters are in set the search returns npos, which min turns into the full
    // length, and the text becomes empty.
    m_s.erase(0, std::min(m_s.find_first_not_of(set), m_s.size()));
    return *this;
}
CString& CString::TrimRight() {
    while (!m_s.empty() && IsSpace(m_s.back())) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(wchar_t ch) {
    while (!m_s.empty() && m_s.back() == ch) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(const wchar_t* set) {
    if (!set) return *this;
    const auto p = m_s.find_last_not_of(set);
    // p is the last character to keep: "ab--" trimmed of "-" has p = 1 and is cut from 2. With
    // npos nothing is to be kept.
    m_s.erase(p == std::wstring::npos ? 0 : p + 1);
    return *this;
}

std::wostream& operator<<(std::wostream& os, const CString& s) { return os << s.Str(); }

// ---------------------------------------------------------------- Format

std::int64_t CFormatArg::AsSigned() const {
    switch (m_kind) {
    case EKind::Signed: return m_i;
    // Values above INT64_MAX wrap to negative ones here, and AsUnsigned wraps them back, so a
    // 64-bit unsigned argument survives the round trip bit for bit.
    case EKind::Unsigned: return static_cast<std::int64_t>(m_u);
    case EKind::Double:
        // A double out of range (or NaN) has no integer value; saturate
        // rather than convert, which would be undefined.
        if (!(m_d == m_d)) return 0;
        // The literal rounds to 2^63 as a double, the first value that no longer fits, hence >=
        // and not >.
        if (m_d >= 9223372036854775807.0) return INT64_MAX;
        if (m_d <= -9223372036854775808.0) return INT64_MIN;
        return static_cast<std::int64_t>(m_d);
    case EKind::Pointer: return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(m_p));
    // Text has no numeric value here: the pointer is neither read nor shown as a number.
    default: return 0;
    }
}

std::uint64_t CFormatArg::AsUnsigned() const { return static_cast<std::uint64_t>(AsSigned()); }

double CFormatArg::AsDouble() const {
    switch (m_kind) {
    case EKind::Double: return m_d;
    case EKind::Signed: return static_cast<double>(m_i);
    case EKind::Unsigned: return static_cast<double>(m_u);
    default: return 0.0;
    }
}

namespace {

// One parsed specification. A width or precision of -1 means that none was given, which differs
// from 0. The '-' flag is kept in leftAlign and not in flags, because Pad needs it as well as
// FormatNumber.
struct CField {
    std::string flags;
    int width = -1;
    int precision = -1;
    bool leftAlign = false;
    int lengthBits = 32; // 8, 16, 32 or 64: the integer size the format names
};

void Pad(std::wstring& out, std::wstring_view body, const CField& field) {
    // Width is a minimum: a longer body is written whole. Both are counted in wide characters, not
    // in bytes.
    const int fill = field.width > static_cast<int>(body.size()) ? field.width - static_cast<int>(body.size()) : 0;
    if (!field.leftAlign) out.append(static_cast<std::size_t>(fill), L' ');
    out.append(body);
    if (field.leftAlign) out.append(static_cast<std::size_t>(fill), L' ');
}

std::wstring TextOf(const CFormatArg& a, int precision) {
    std::wstring s;
    if (a.Kind() == CFormatArg::EKind::WideText) {
        s = a.Wide() ? a.Wide() : L"(null)";
    } else if (a.Kind() == CFormatArg::EKind::NarrowText) {
        s = CString::FromUtf8(a.Narrow() ? a.Narrow() : "(null)").Str();
    } else {
        return L"";
    }
    // The cut comes after decoding, so it counts characters and cannot split a UTF-8 sequence. It
    // also applies to the "(null)" shown for a null pointer.
    if (precision >= 0 && static_cast<std::size_t>(precision) < s.size()) s.resize(static_cast<std::size_t>(precision));
    return s;
}

std::wstring Widen(const char* s) {
    std::wstring w;
    for (; *s; ++s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return w;
}

// An integer's digits in base (8, 10 or 16; upper-case letters when asked).
template <class T>
std::wstring Digits(T value, int base, bool upper) {
    // Enough for any 64-bit value: the longest is 22 octal digits, and nothing here writes a
    // terminator.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    std::wstring out(digits, end);
    if (upper)
        for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(c));
    return out;
}

std::wstring FormatNumber(const CField& field, wchar_t conv, const CFormatArg& a) {
    // A bare integer (no flags, width or precision: most numbers of the
    // program's texts) is written without printf, whose format string and
    // buffer cost more than its digits.
    const bool bare = field.flags.empty() && !field.leftAlign && field.width < 0 && field.precision < 0;
    // The specification is rebuilt in the order printf demands: flags, width, precision, size,
    // conversion. Flag 0 with width 8 and X on a 64-bit value becomes "%08llX".
    std::string f = "%" + field.flags;
    if (field.leftAlign) f += '-';
    if (field.width >= 0) f += std::to_string(field.width);
    if (field.precision >= 0) f += "." + std::to_string(field.precision);
    // Width and precision are capped by the parser, so one retry with the
    // exact size always suffices; a large %f may still need more than the
    // first guess.
    std::string buf;
    auto print = [&buf](const char* fmt, auto value) {
        buf.assign(128, '\0');
        int n = std::snprintf(buf.data(), buf.size(), fmt, value);
        // snprintf returns the length it needed without the terminator, so n equal to the buffer
        // size is already cut short. 1e300 under %f needs 308 characters and takes the second pass
        // with 309 bytes.
        if (n >= static_cast<int>(buf.size())) {
            buf.assign(static_cast<std::size_t>(n) + 1, '\0');
            n = std::snprintf(buf.data(), buf.size(), fmt, value);
        }
        buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    switch (conv) {
    case L'd':
    case L'i': {
        // The value is cut to the size the format names, whatever the argument's type: %d of
        // 4294967297 prints 1 and %hhd of 300 prints 44. Afterwards it is printed as long long, so
        // "lld" fits every size.
        std::int64_t v = a.AsSigned();
        if (field.lengthBits == 16)
            v = static_cast<std::int16_t>(v);
        else if (field.lengthBits == 8)
            v = static_cast<std::int8_t>(v);
        else if (field.lengthBits == 32)
            v = static_cast<std::int32_t>(v);
        if (bare) return Digits(v, 10, false);
        f += "lld";
        print(f.c_str(), static_cast<long long>(v));
        break;
    }
    case L'u':
    case L'x':
    case L'X':
    case L'o': {
        // Cutting to size matters most for negative arguments: -1 under %x gives ffffffff, where
        // the full 64 bits would give sixteen f's.
        std::uint64_t v = a.AsUnsigned();
        if (field.lengthBits == 16)
            v = static_cast<std::uint16_t>(v);
        else if (field.lengthBits == 8)
            v = static_cast<std::uint8_t>(v);
        else if (field.lengthBits == 32)
            v = static_cast<std::uint32_t>(v);
        if (bare) return Digits(v, conv == L'u' ? 10 : conv == L'o' ? 8 : 16, conv == L'X');
        f += "ll";
        f += static_cast<char>(conv);
        print(f.c_str(), static_cast<unsigned long long>(v));
        break;
    }
    // What is left are the floating-point conversions, as FormatList passes on no other letters.
    // Integer arguments are converted to double, so %f of 3 works.
    default: {
        f += static_cast<char>(conv);
        print(f.c_str(), a.AsDouble());
        break;
    }
    }
    return Widen(buf.c_str());
}

} // namespace

std::wstring CString::FormatList(const wchar_t* format, const CFormatArg* args, std::size_t count) {
    std::wstring out;
    if (!format) return out;
    std::size_t next = 0;
    // A missing argument gives a null pointer instead of a read past args; each conversion then
    // puts an empty text or 0 in its place. count excludes the extra element that Format and
    // AppendFormat add to keep the array from being empty.
    auto take = [&](const CFormatArg*& a) {
        a = next < count ? &args[next] : nullptr;
        ++next;
    };
    for (const wchar_t* p = format; *p;) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        // Remembers the '%', so that an unknown or unfinished specification can be written out
        // unchanged.
        const wchar_t* start = p++;
        if (*p == L'%') {
            out += L'%';
            ++p;
            continue;
        }
        CField field;
        // wcschr also finds the terminating zero of its string, so without the test of *p the loop
        // would run past the end of the format.
        for (; *p && std::wcschr(L"-+ #0", *p); ++p) {
            if (*p == L'-')
                field.leftAlign = true;
            else
                field.flags += static_cast<char>(*p);
        }
        const CFormatArg* a = nullptr;
        // Widths and precisions are capped while they are read, so that no
        // format or argument can overflow them.
        constexpr int kMaxWidth = 4096, kMaxPrecision = 400;
        if (*p == L'*') {
            // The width is taken before the value it applies to: "%*d" with 5 and 42 gives three
            // spaces and 42.
            take(a);
            std::int64_t w = a ? a->AsSigned() : 0;
            if (w < 0) {
                field.leftAlign = true;
                // INT64_MIN has no positive counterpart, and negating it would overflow.
                w = w == INT64_MIN ? INT64_MAX : -w;
            }
            field.width = static_cast<int>(std::min<std::int64_t>(w, kMaxWidth));
            ++p;
        } else {
            // Without digits the width stays -1. The max makes the first digit start from 0, so
            // "12" runs through 1 to 12.
            for (; *p >= L'0' && *p <= L'9'; ++p)
                field.width = std::min(std::max(field.width, 0) * 10 + (*p - L'0'), kMaxWidth);
        }
        if (*p == L'.') {
            ++p;
            // A point without digits means precision 0, so "%.s" writes no text at all.
            field.precision = 0;
            if (*p == L'*') {
                take(a);
                const std::int64_t v = a ? a->AsSigned() : 0;
                // A negative precision from an argument counts as none given, as in printf.
                field.precision = v < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(v, kMaxPrecision));
                ++p;
            } else {
                for (; *p >= L'0' && *p <= L'9'; ++p)
                    field.precision = std::min(field.precision * 10 + (*p - L'0'), kMaxPrecision);
            }
        }
        // Size prefixes: h, hh, l, ll, L, I64, I32, I, z, j, t, w. A narrow/wide
        // prefix on %s or %c changes nothing: the argument's own type decides.
        for (;;) {
            // The look-ahead stays within the format: p[1] is read only when *p is not the
            // terminator, and p[2] only when p[1] has matched.
            if (*p == L'h') {
                field.lengthBits = (p[1] == L'h') ? 8 : 16;
                p += (p[1] == L'h') ? 2 : 1;
            } else if (*p == L'l' && p[1] == L'l') {
                field.lengthBits = 64;
                p += 2;
            } else if (*p == L'l' || *p == L'w' || *p == L'L') {
                // A single l leaves the size at 32 bits, as long has on Windows: %ld of 5000000000
                // prints 705032704.
                ++p;
            } else if (*p == L'I' && p[1] == L'6' && p[2] == L'4') {
                field.lengthBits = 64;
                p += 3;
            } else if (*p == L'I' && p[1] == L'3' && p[2] == L'2') {
                field.lengthBits = 32;
                p += 3;
            } else if (*p == L'I' || *p == L'z' || *p == L'j' || *p == L't') {
                field.lengthBits = 64;
                ++p;
            } else
                break;
        }
        const wchar_t conv = *p;
        // The format ended inside a specification: the rest is copied as it stands, so "50%" stays
        // "50%".
        if (!conv) {
            out.append(start);
            break;
        }
        // Moved on before the switch, so that start to p covers the whole specification,
        // conversion letter included, in the default case.
        ++p;
        switch (conv) {
        case L's':
        case L'S': {
            take(a);
            Pad(out, a ? TextOf(*a, field.precision) : L"", field);
            break;
        }
        case L'c':
        case L'C': {
            take(a);
            if (a && (a->Kind() == CFormatArg::EKind::WideText || a->Kind() == CFormatArg::EKind::NarrowText)) {
                Pad(out, TextOf(*a, 1), field); // a text where a character was asked: its first character
                break;
            }
            // A missing argument leaves only the padding, while a given character 0 is written as
            // a real NUL into the result.
            const wchar_t ch = a ? static_cast<wchar_t>(a->AsSigned()) : L'\0';
            Pad(out, std::wstring_view(&ch, a ? 1 : 0), field);
            break;
        }
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A': {
            take(a);
            if (a && (a->Kind() == CFormatArg::EKind::WideText || a->Kind() == CFormatArg::EKind::NarrowText))
                Pad(out, TextOf(*a, -1), field); // a text where a number was asked: show it, never read it as one
            else
                out += FormatNumber(field, conv, a ? *a : CFormatArg(0));
            break;
        }
        case L'p': {
            take(a);
            // The address is printed in upper-case hex, zero-filled to two digits per byte of a
            // pointer, and 64 bits are asked for so that its upper half is not cut off.
            CField ps = field;
            ps.flags = "0";
            ps.width = static_cast<int>(sizeof(void*) * 2);
            ps.lengthBits = 64;
            out += FormatNumber(ps, L'X', a ? CFormatArg(static_cast<std::uint64_t>(a->AsUnsigned())) : CFormatArg(0));
            break;
        }
        default:
            // %n and unknown conversions are written out as they stand.
            out.append(start, p);
            break;
        }
    }
    return out;
}
