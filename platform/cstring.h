// CString: the system's one string type, wide text with value semantics.
// Format keeps the meaning of the Windows wide printf family (%s and %c
// take wide text) but is type-checked: arguments are captured by type, so
// a CString, a wide or a narrow (UTF-8) string may stand for any %s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

// One argument of CString::Format, kept with its kind.
class CFormatArg {
public:
    enum class EKind { Signed, Unsigned, Double, WideText, NarrowText, Pointer };

    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    CFormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            m_kind = EKind::Signed;
            m_i = static_cast<std::int64_t>(v);
        } else {
            m_kind = EKind::Unsigned;
            m_u = static_cast<std::uint64_t>(v);
        }
    }
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    CFormatArg(T v) : CFormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    CFormatArg(double v) : m_kind(EKind::Double), m_d(v) {}
    CFormatArg(const wchar_t* s) : m_kind(EKind::WideText), m_ws(s) {}
    CFormatArg(const char* s) : m_kind(EKind::NarrowText), m_s(s) {}
    CFormatArg(const CString& s);
    CFormatArg(const std::wstring& s) : m_kind(EKind::WideText), m_ws(s.c_str()) {}
    CFormatArg(const std::string& s) : m_kind(EKind::NarrowText), m_s(s.c_str()) {}
    CFormatArg(const void* p) : m_kind(EKind::Pointer), m_p(p) {}

    EKind Kind() const { return m_kind; }
    std::int64_t AsSigned() const;
    std::uint64_t AsUnsigned() const;
    double AsDouble() const;
    const wchar_t* Wide() const { return m_ws; }
    const char* Narrow() const { return m_s; }
    const void* Pointer() const { return m_p; }

private:
    EKind m_kind;
    union {
        std::int64_t m_i;
        std::uint64_t m_u;
        double m_d;
        const wchar_t* m_ws;
        const char* m_s;
        const void* m_p;
    };
};

class CString {
public:
    CString() = default;
    CString(const wchar_t* text) : m_s(text ? text : L"") {}
    CString(const wchar_t* text, int length)
        : m_s(text ? std::wstring(text, length > 0 ? length : 0) : std::wstring()) {}
    CString(wchar_t ch, int repeat = 1) : m_s(repeat > 0 ? repeat : 0, ch) {}
    CString(std::wstring text) : m_s(std::move(text)) {}
    CString(std::wstring_view text) : m_s(text) {}
    // Narrow text is UTF-8, as at every OS call of this system.
    CString(const char* utf8);
    CString(const std::string& utf8);

    static CString FromUtf8(std::string_view utf8);
    // Each byte becomes the character of the same value (ISO 8859-1).
    static CString FromLatin1(std::string_view bytes);
    // UTF-16 little-endian bytes, where a file or wire format fixes them;
    // unpaired surrogates become U+FFFD.
    static CString FromUtf16LE(const void* bytes, std::size_t byteCount);

    std::string ToUtf8() const;
    std::string ToUtf16LE() const;
    // The UTF-16 code units, for interfaces that take them in memory.
    std::u16string ToUtf16() const;
    // Number of UTF-16 code units the text would take.
    int Utf16Length() const;

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const wchar_t* GetString() const { return m_s.c_str(); }
    operator const wchar_t*() const { return m_s.c_str(); }
    const std::wstring& Str() const { return m_s; }
    std::wstring& Str() { return m_s; }

    wchar_t GetAt(int i) const { return m_s.at(static_cast<std::size_t>(i)); }
    void SetAt(int i, wchar_t ch) { m_s.at(static_cast<std::size_t>(i)) = ch; }
    wchar_t operator[](int i) const { return GetAt(i); }

    CString& operator=(const wchar_t* text) {
        m_s = text ? text : L"";
        return *this;
    }
    CString& operator=(wchar_t ch) {
        m_s.assign(1, ch);
        return *this;
    }
    CString& operator+=(const CString& s) {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const wchar_t* s) {
        if (s) m_s += s;
        return *this;
    }
    CString& operator+=(wchar_t ch) {
        m_s += ch;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const wchar_t* b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const wchar_t* a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, wchar_t b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(wchar_t a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
    friend auto operator<=>(const CString& a, const CString& b) { return a.m_s <=> b.m_s; }
    friend auto operator<=>(const CString& a, const wchar_t* b) { return a.m_s <=> std::wstring_view(b ? b : L""); }

    // Ordinal comparisons: negative, zero or positive.
    int Compare(const wchar_t* other) const;
    // Case-insensitive by simple lower-casing of each character.
    int CompareNoCase(const wchar_t* other) const;
    // Locale-aware: by the collation of the process's locale (LC_COLLATE),
    // texts that collate alike ordered ordinally, so that only equal texts
    // give zero. Negative, zero or positive.
    int Collate(const wchar_t* other) const;
    // The same on lower-cased texts; ties ordered as CompareNoCase orders them.
    int CollateNoCase(const wchar_t* other) const;

    // Positions are zero-based; -1 when not found.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* set) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    // Number of replacements made.
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Delete(int index, int count = 1);

    // White space is what iswspace says it is.
    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* set);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* set);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* set);

    template <class... A>
    void Format(const wchar_t* format, const A&... args) {
        const CFormatArg list[] = {CFormatArg(args)..., CFormatArg(0)};
        m_s = FormatList(format, list, sizeof...(A));
    }
    template <class... A>
    void AppendFormat(const wchar_t* format, const A&... args) {
        const CFormatArg list[] = {CFormatArg(args)..., CFormatArg(0)};
        m_s += FormatList(format, list, sizeof...(A));
    }
    static std::wstring FormatList(const wchar_t* format, const CFormatArg* args, std::size_t count);

private:
    std::wstring m_s;
};

inline CFormatArg::CFormatArg(const CString& s) : m_kind(EKind::WideText), m_ws(s.GetString()) {}

// Builds a CString from a format in one expression.
template <class... A>
CString FormatString(const wchar_t* format, const A&... args) {
    CString s;
    s.Format(format, args...);
    return s;
}

std::wostream& operator<<(std::wostream& os, const CString& s);

// How GoogleTest shows a CString in a failure: quoted UTF-8 rather than the
// object's bytes. Defined by the tests' support library (testsupport/), so
// that every test finds it beside the type.
void PrintTo(const CString& s, std::ostream* os);

template <>
struct std::hash<CString> {
    std::size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.Str()); }
};
