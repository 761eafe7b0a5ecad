// The language's built-in functions. Nothing here reaches files, processes
// or the network: CreateObject and GetObject always fail with error 429.
#include "platform/vbscript/interp.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <cwctype>
#include <iterator>

namespace vbs {

// One row of the function table: the script's name for the function, the fewest and most arguments
// it takes, and the code behind it. CallBuiltin enforces the two counts, so an implementation may
// read its first min arguments unchecked and must test a.size() before it reads any later one.
struct Interp::Builtin {
    const wchar_t* name;
    int min, max;
    Value (*fn)(Interp&, std::vector<Value>&);
};

namespace {

// Bound on the texts that Sized, Replace and Join build, 16,777,216 characters; beyond it they
// raise error 7, so a short script cannot ask for unlimited memory.
constexpr std::size_t kMaxText = 1u << 24;

using Args = std::vector<Value>;

// Looks at the first n arguments only, so a Null in a later, optional argument does not count.
bool AnyNull(const Args& a, std::size_t n) {
    for (std::size_t k = 0; k < n && k < a.size(); ++k)
        if (a[k].t == T::Null) return true;
    return false;
}
long Long(const Value& v) { return static_cast<long>(ToLong(v)); }
// Maps character by character, so the length never changes. LowerS works the same way, and Replace
// depends on that when it uses positions found in a lowered copy to cut the original.
Text Upper(Text s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}
Text LowerS(Text s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}
// The size is tested before the text is allocated.
Value Sized(std::size_t n, wchar_t c) {
    if (n > kMaxText) Raise(7);
    return Value::Str(Text(n, c));
}
// Gives the day number with the time as its fraction. A text is tried as month/day/year first and
// then as year-month-day, so "3/4/2024" is the 4th of March; a text that fits neither raises error
// 13. Values of other types are taken as the day number itself.
double DateOf(const Value& v) {
    if (v.t == T::Date) return v.d;
    if (v.t == T::String) {
        int m = 0, d = 0, y = 0;
        if (std::swscanf(v.s.c_str(), L"%d/%d/%d", &m, &d, &y) == 3) return MakeDate(y, m, d);
        if (std::swscanf(v.s.c_str(), L"%d-%d-%d", &y, &m, &d) == 3) return MakeDate(y, m, d);
        Raise(13);
    }
    return ToDouble(v);
}
// Runs the real conversion and treats its error as the answer, so IsDate accepts exactly the texts
// that DateOf can convert. Numbers are refused here although DateOf would take them.
bool LooksLikeDate(const Value& v) {
    if (v.t == T::Date) return true;
    if (v.t != T::String) return false;
    try {
        DateOf(v);
        return true;
    } catch (const Error&) {
        return false;
    }
}
// Local time: whole days from MakeDate plus the seconds since midnight over 86400, so 18:00 adds
// 64800 / 86400 = 0.75.
double Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return MakeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}
// The index which follows SplitDate's output order: 0 year, 1 month, 2 day, 3 hour, 4 minute, 5
// second.
int Part(const Value& v, int which) {
    int f[6];
    SplitDate(DateOf(v), &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    return f[which];
}
// Turns an interval name, in any case, into its position in the list. DateAdd's unit table and
// DateDiff's switch are both keyed by these positions, so the order here must change together with
// them. An unknown name raises error 5; there is no return after it, so Raise must not come back.
long long Interval(const Text& i) {
    const Text l = LowerS(i);
    static const wchar_t* const names[] = {L"yyyy", L"q", L"m", L"y", L"d", L"w", L"ww", L"h", L"n", L"s"};
    for (long long k = 0; k < 10; ++k)
        if (l == names[k]) return k;
    Raise(5);
}

Value Len(Interp&, Args& a) {
    if (a[0].t == T::Null) return a[0];
    return Value::Num(static_cast<long long>(ToStr(a[0]).size()));
}
// The length is checked before the text, so a negative length raises error 5 even when the text is
// Null. A length past the end gives the whole text, since substr stops there.
Value Left(Interp&, Args& a) {
    const long n = Long(a[1]);
    if (n < 0) Raise(5);
    if (a[0].t == T::Null) return a[0];
    return Value::Str(ToStr(a[0]).substr(0, static_cast<std::size_t>(n)));
}
Value Right(Interp&, Args& a) {
    const long n = Long(a[1]);
    if (n < 0) Raise(5);
    if (a[0].t == T::Null) return a[0];
    const Text s = ToStr(a[0]);
    return Value::Str(static_cast<std::size_t>(n) >= s.size() ? s : s.substr(s.size() - static_cast<std::size_t>(n)));
}
Value Mid(Interp&, Args& a) {
    const long start = Long(a[1]);
    // -1 marks a missing length and means up to the end. A -1 that the script passes itself is
    // still refused below, because that test also looks at the argument count.
    const long n = a.size() > 2 ? Long(a[2]) : -1;
    if (start < 1 || (a.size() > 2 && n < 0)) Raise(5);
    if (a[0].t == T::Null) return a[0];
    const Text s = ToStr(a[0]);
    if (static_cast<std::size_t>(start) > s.size()) return Value::Str(L"");
    return Value::Str(
        s.substr(static_cast<std::size_t>(start - 1), n < 0 ? Text::npos : static_cast<std::size_t>(n)));
}
// Positions are 1-based and 0 means not found. With three or more arguments the first is the start
// position and the texts move up by one, which k accounts for. InStr(3, "abcabc", "a") searches
// from index 2, finds index 3 and returns 4.
Value InStr(Interp&, Args& a) {
    std::size_t k = 0;
    long start = 1;
    if (a.size() >= 3) {
        if (a[0].t == T::Null) Raise(94);
        start = Long(a[0]);
        if (start < 1) Raise(5);
        k = 1;
    }
    const bool text = a.size() == 4 && Long(a[3]) == 1;
    if (a[k].t == T::Null || a[k + 1].t == T::Null) return Value::Null();
    Text s = ToStr(a[k]), f = ToStr(a[k + 1]);
    if (text) {
        s = LowerS(s);
        f = LowerS(f);
    }
    // This test comes before the one for an empty search text, so searching an empty text gives 0
    // even for an empty search text.
    if (static_cast<std::size_t>(start) > s.size()) return Value::Num(0);
    if (f.empty()) return Value::Num(start);
    const std::size_t at = s.find(f, static_cast<std::size_t>(start - 1));
    return Value::Num(at == Text::npos ? 0 : static_cast<long long>(at + 1));
}
Value InStrRev(Interp&, Args& a) {
    if (AnyNull(a, 2)) return Value::Null();
    Text s = ToStr(a[0]), f = ToStr(a[1]);
    const long start = a.size() > 2 ? Long(a[2]) : -1;
    if (start == 0 || start < -1) Raise(5);
    if (a.size() > 3 && Long(a[3]) == 1) {
        s = LowerS(s);
        f = LowerS(f);
    }
    if (start != -1 && static_cast<std::size_t>(start) > s.size()) return Value::Num(0);
    // The match must lie wholly within the first last characters, hence the search begins at last
    // - f.size(). For InStrRev("abcabc", "bc", 5) that is index 3; the match at index 4 is out of
    // reach, the one at index 1 is taken, and the result is 2.
    const std::size_t last = start == -1 ? s.size() : static_cast<std::size_t>(start);
    if (f.empty()) return Value::Num(static_cast<long long>(last));
    // Keeps the unsigned subtraction below from wrapping round.
    if (f.size() > last) return Value::Num(0);
    const std::size_t at = s.rfind(f, last - f.size());
    return Value::Num(at == Text::npos ? 0 : static_cast<long long>(at + 1));
}
Value UCase(Interp&, Args& a) { return a[0].t == T::Null ? a[0] : Value::Str(Upper(ToStr(a[0]))); }
Value LCase(Interp&, Args& a) { return a[0].t == T::Null ? a[0] : Value::Str(LowerS(ToStr(a[0]))); }
Value TrimSides(const Value& v, bool left, bool right) {
    if (v.t == T::Null) return v;
    Text s = ToStr(v);
    std::size_t b = 0, e = s.size();
    if (left)
        while (b < e && s[b] == L' ') ++b;
    if (right)
        while (e > b && s[e - 1] == L' ') --e;
    return Value::Str(s.substr(b, e - b));
}
Value Trim(Interp&, Args& a) { return TrimSides(a[0], true, true); }
Value LTrim(Interp&, Args& a) { return TrimSides(a[0], true, false); }
Value RTrim(Interp&, Args& a) { return TrimSides(a[0], false, true); }
// The result begins at the start position: what stands before it is dropped, not copied.
// Replace("abab", "a", "x", 2) works on "bab" and gives "bxb".
Value Replace(Interp&, Args& a) {
    if (AnyNull(a, 3)) return Value::Null();
    const Text s = ToStr(a[0]), f = ToStr(a[1]), r = ToStr(a[2]);
    const long start = a.size() > 3 ? Long(a[3]) : 1;
    long count = a.size() > 4 ? Long(a[4]) : -1;
    if (start < 1 || count < -1) Raise(5);
    const bool text = a.size() > 5 && Long(a[5]) == 1;
    if (static_cast<std::size_t>(start) > s.size()) return Value::Str(L"");
    Text src = s.substr(static_cast<std::size_t>(start - 1));
    if (f.empty()) return Value::Str(src);
    // The search runs on hay and needle, lowered when text comparison is asked for, while the
    // output is cut from src, so the untouched parts keep their case.
    const Text hay = text ? LowerS(src) : src, needle = text ? LowerS(f) : f;
    Text out;
    std::size_t p = 0;
    // A count of -1 never reaches 0 and so replaces every match; a count of 0 replaces none. The
    // search resumes after the match in the source, so inserted text is never searched again.
    while (count != 0) {
        const std::size_t at = hay.find(needle, p);
        if (at == Text::npos) break;
        out += src.substr(p, at - p);
        out += r;
        if (out.size() > kMaxText) Raise(7);
        p = at + needle.size();
        if (count > 0) --count;
    }
    out += src.substr(p);
    return Value::Str(out);
}
// Builds a one-dimensional array with lower bound 0. Without items the upper bound is -1, which is
// what UBound then reports. The items come by value, so moving them out leaves the caller's own
// vector alone.
Value MakeArray(std::vector<Value> items) {
    Value v;
    v.t = T::Array;
    v.a = std::make_shared<Array>();
    v.a->lower = {0};
    v.a->upper = {static_cast<long>(items.size()) - 1};
    v.a->data.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return v;
}
Value Split(Interp&, Args& a) {
    if (a[0].t == T::Null) return Value::Null();
    const Text s = ToStr(a[0]);
    const Text d = a.size() > 1 ? ToStr(a[1]) : Text(L" ");
    long count = a.size() > 2 ? Long(a[2]) : -1;
    std::vector<Value> parts;
    if (s.empty()) return MakeArray({});
    if (d.empty()) return MakeArray({Value::Str(s)});
    std::size_t p = 0;
    // Stops one part short of count, because the rest of the text is added as the last part after
    // the loop. Split("a,b,c", ",", 2) cuts off "a" and then adds "b,c".
    while (count == -1 || static_cast<long>(parts.size()) + 1 < count) {
        const std::size_t at = s.find(d, p);
        if (at == Text::npos) break;
        parts.push_back(Value::Str(s.substr(p, at - p)));
        if (parts.size() > (1u << 20)) Raise(7);
        p = at + d.size();
    }
    parts.push_back(Value::Str(s.substr(p)));
    return MakeArray(std::move(parts));
}
Value Join(Interp&, Args& a) {
    // Only a one-dimensional array can be joined; anything else raises error 13. A Null element
    // adds no text but keeps its delimiter.
    if (a[0].t != T::Array || a[0].a->lower.size() != 1) Raise(13);
    const Text d = a.size() > 1 ? ToStr(a[1]) : Text(L" ");
    Text out;
    for (std::size_t k = 0; k < a[0].a->data.size(); ++k) {
        if (k) out += d;
        if (a[0].a->data[k].t != T::Null) out += ToStr(a[0].a->data[k]);
        if (out.size() > kMaxText) Raise(7);
    }
    return Value::Str(out);
}
Value StrComp(Interp&, Args& a) {
    if (AnyNull(a, 2)) return Value::Null();
    const bool text = a.size() > 2 && Long(a[2]) == 1;
    // Both sides are made strings first, so numbers too reach Compare as text.
    return Value::Num(Compare(Value::Str(ToStr(a[0])), Value::Str(ToStr(a[1])), text));
}
Value Space(Interp&, Args& a) {
    const long n = Long(a[0]);
    if (n < 0) Raise(5);
    return Sized(static_cast<std::size_t>(n), L' ');
}
// Repeats the first character of a text, or the character whose code is the low byte of a number:
// 321 & 0xFF is 65, so String(3, 321) gives "AAA".
Value String(Interp&, Args& a) {
    const long n = Long(a[0]);
    if (n < 0) Raise(5);
    if (a[1].t == T::Null) return a[1];
    wchar_t c;
    if (a[1].t == T::String) {
        if (a[1].s.empty()) Raise(5);
        c = a[1].s[0];
    } else {
        c = static_cast<wchar_t>(Long(a[1]) & 0xFF);
    }
    return Sized(static_cast<std::size_t>(n), c);
}
Value Chr(Interp&, Args& a) {
    const long n = Long(a[0]);
    if (n < 0 || n > 255) Raise(5);
    return Value::Str(Text(1, static_cast<wchar_t>(n)));
}
Value Asc(Interp&, Args& a) {
    const Text s = ToStr(a[0]);
    if (s.empty()) Raise(5);
    return Value::Num(static_cast<long long>(s[0]));
}
Value CStr(Interp&, Args& a) { return Value::Str(ToStr(a[0])); }
// The range is tested after ToLong has made a whole number of the argument. The type tag is set by
// hand so that the result is an Int whatever its size.
Value CInt(Interp&, Args& a) {
    const long long n = ToLong(a[0]);
    if (n < -32768 || n > 32767) Raise(6);
    Value v;
    v.t = T::Int;
    v.i = n;
    return v;
}
Value CLng(Interp&, Args& a) {
    Value v;
    v.t = T::Long;
    v.i = ToLong(a[0]);
    return v;
}
Value CDbl(Interp&, Args& a) { return Value::Dbl(ToDouble(a[0])); }
Value CBool(Interp&, Args& a) { return Value::Bool(ToBool(a[0])); }
Value CDate(Interp&, Args& a) { return Value::Date(DateOf(a[0])); }
Value IsEmpty(Interp&, Args& a) { return Value::Bool(a[0].t == T::Empty); }
Value IsNull(Interp&, Args& a) { return Value::Bool(a[0].t == T::Null); }
// An Empty value counts as numeric, and a string does when ParseNumber can read it.
Value IsNumeric(Interp&, Args& a) {
    double d;
    return Value::Bool(a[0].IsNumeric() || a[0].t == T::Empty || (a[0].t == T::String && ParseNumber(a[0].s, &d)));
}
Value IsArray(Interp&, Args& a) { return Value::Bool(a[0].t == T::Array); }
Value IsDate(Interp&, Args& a) { return Value::Bool(LooksLikeDate(a[0])); }
Value IsObject(Interp&, Args& a) { return Value::Bool(a[0].t == T::Object); }
// The list is indexed by the value's type tag, as is the one in VarType, so both must follow the
// order of the enumeration T. An object value without an object is the one case told apart
// beforehand.
Value TypeName(Interp&, Args& a) {
    static const wchar_t* const names[] = {L"Empty",  L"Null", L"Boolean", L"Integer", L"Long",
                                           L"Double", L"Date", L"String",  L"Object",  L"Variant()"};
    if (a[0].t == T::Object && !a[0].o) return Value::Str(L"Nothing");
    return Value::Str(names[static_cast<int>(a[0].t)]);
}
Value VarType(Interp&, Args& a) {
    static const int codes[] = {0, 1, 11, 2, 3, 5, 7, 8, 9, 8204};
    return Value::Num(codes[static_cast<int>(a[0].t)]);
}
Value ArrayFn(Interp&, Args& a) { return MakeArray(a); }
// Dimensions are numbered from 1 in the script and from 0 in the vectors. A value that is no array
// raises error 13, a dimension it does not have error 9.
Value Bound(Args& a, bool upper) {
    if (a[0].t != T::Array) Raise(13);
    const long dim = a.size() > 1 ? Long(a[1]) : 1;
    if (dim < 1 || static_cast<std::size_t>(dim) > a[0].a->lower.size()) Raise(9);
    return Value::Num(upper ? a[0].a->upper[static_cast<std::size_t>(dim - 1)]
                            : a[0].a->lower[static_cast<std::size_t>(dim - 1)]);
}
Value LBound(Interp&, Args& a) { return Bound(a, false); }
Value UBound(Interp&, Args& a) { return Bound(a, true); }
// Lets a rounding function keep the kind of its argument: integers and booleans give an integer,
// everything else, dates and strings included, a double.
Value Keep(const Value& like, double r) {
    if (like.t == T::Int || like.t == T::Long || like.t == T::Bool) return Value::Num(static_cast<long long>(r));
    return Value::Dbl(r);
}
Value Abs(Interp&, Args& a) {
    if (a[0].t == T::Null) return a[0];
    const Value n = a[0].t == T::String ? Value::Dbl(ToDouble(a[0])) : a[0];
    return Keep(n, std::fabs(ToDouble(n)));
}
// Rounds down, where Fix cuts towards zero: Int(-2.5) is -3 and Fix(-2.5) is -2.
Value Int(Interp&, Args& a) {
    if (a[0].t == T::Null) return a[0];
    return Keep(a[0], std::floor(ToDouble(a[0])));
}
Value Fix(Interp&, Args& a) {
    if (a[0].t == T::Null) return a[0];
    return Keep(a[0], std::trunc(ToDouble(a[0])));
}
Value Round(Interp&, Args& a) {
    if (a[0].t == T::Null) return a[0];
    const long places = a.size() > 1 ? Long(a[1]) : 0;
    if (places < 0 || places > 15) Raise(5);
    const double scale = std::pow(10.0, places);
    // In the default rounding mode nearbyint takes halves to the even neighbour, so Round(2.5) is
    // 2 and Round(3.5) is 4.
    const double r = std::nearbyint(ToDouble(a[0]) * scale) / scale;
    return Keep(a[0], r);
}
Value Sgn(Interp&, Args& a) {
    const double d = ToDouble(a[0]);
    return Value::Num(d > 0 ? 1 : d < 0 ? -1 : 0);
}
Value Sqr(Interp&, Args& a) {
    const double d = ToDouble(a[0]);
    if (d < 0) Raise(5);
    return Value::Dbl(std::sqrt(d));
}
Value NowFn(Interp&, Args&) { return Value::Date(Now()); }
Value DateFn(Interp&, Args&) { return Value::Date(std::floor(Now())); }
Value TimeFn(Interp&, Args&) {
    const double n = Now();
    return Value::Date(n - std::floor(n));
}
Value Year(Interp&, Args& a) { return a[0].t == T::Null ? a[0] : Value::Num(Part(a[0], 0)); }
Value Month(Interp&, Args& a) { return a[0].t == T::Null ? a[0] : Value::Num(Part(a[0], 1)); }
Value Day(Interp&, Args& a) { return a[0].t == T::Null ? a[0] : Value::Num(Part(a[0], 2)); }
Value Hour(Interp&, Args& a) { return a[0].t == T::Null ? a[0] : Value::Num(Part(a[0], 3)); }
Value Minute(Interp&, Args& a) { return a[0].t == T::Null ? a[0] : Value::Num(Part(a[0], 4)); }
Value Second(Interp&, Args& a) { return a[0].t == T::Null ? a[0] : Value::Num(Part(a[0], 5)); }
Value Weekday(Interp&, Args& a) {
    if (a[0].t == T::Null) return a[0];
    const long first = a.size() > 1 ? Long(a[1]) : 1;
    if (first < 0 || first > 7) Raise(5);
    // day 0, 1899-12-30, was a Saturday (7)
    const long long day = static_cast<long long>(std::floor(DateOf(a[0])));
    // Numbers the day from Sunday 1 to Saturday 7. The second remainder is for days before day 0,
    // where % gives a negative result. Day 2, 1900-01-01, gives (2 + 6) % 7 + 1 = 2, a Monday.
    const long long sunday1 = (((day + 6) % 7) + 7) % 7 + 1;
    const long f = first == 0 ? 1 : first;
    // Counts from the chosen first day instead; adding 7 keeps the remainder from going negative.
    // With Monday (2) as the first day, a Sunday gives (1 - 2 + 7) % 7 + 1 = 7.
    return Value::Num((sunday1 - f + 7) % 7 + 1);
}
Value DateSerial(Interp&, Args& a) { return Value::Date(MakeDate(Long(a[0]), Long(a[1]), Long(a[2]))); }
Value DateAdd(Interp&, Args& a) {
    const long long k = Interval(ToStr(a[0]));
    const double n = std::trunc(ToDouble(a[1]));
    const double d = DateOf(a[2]);
    // Checked before n is cast to long; even times 12 months the product stays within 32 bits.
    if (std::fabs(n) > 4e6) Raise(5);
    // Years, quarters and months have no fixed length in days, so they are counted as months on
    // the calendar; the other intervals are a fixed number of days or a fraction of one.
    if (k <= 2) {
        int y, m, day, h, mi, s;
        SplitDate(d, &y, &m, &day, &h, &mi, &s);
        const long months = static_cast<long>(n) * (k == 0 ? 12 : k == 1 ? 3 : 1);
        long ny = y + (m - 1 + months) / 12;
        long nm = (m - 1 + months) % 12;
        // Division and remainder cut towards zero, so going back past January needs this
        // correction. January less one month gives 0 years and remainder -1, which becomes index
        // 11, December, of the year before.
        if (nm < 0) {
            nm += 12;
            --ny;
        }
        // the day is clipped to the last of the month
        const double first = MakeDate(ny, nm + 1, 1);
        // The length of the target month, as the distance to the first of the next. For December
        // that asks MakeDate for month 13, which it has to carry into the next year. In 2024,
        // January 31 plus one month finds 29 days and lands on February 29.
        const long last = static_cast<long>(MakeDate(ny, nm + 2, 1) - first);
        const double frac = std::fabs(d - std::trunc(d));
        return Value::Date(first + std::min<long>(day, last) - 1 + frac);
    }
    static const double unit[] = {0, 0, 0, 1, 1, 1, 7, 1 / 24.0, 1 / 1440.0, 1 / 86400.0};
    const double r = d + n * unit[k];
    int y, m, day, h, mi, s;
    SplitDate(r, &y, &m, &day, &h, &mi, &s);
    return Value::Date(r);
}
// Most intervals count the boundaries crossed rather than the time elapsed: from December 31 to
// January 1 is one year, one quarter and one month. The sign is positive when the second date is
// the later one.
Value DateDiff(Interp&, Args& a) {
    const long long k = Interval(ToStr(a[0]));
    const double d1 = DateOf(a[1]), d2 = DateOf(a[2]);
    int y1, m1, dd1, h1, mi1, s1, y2, m2, dd2, h2, mi2, s2;
    SplitDate(d1, &y1, &m1, &dd1, &h1, &mi1, &s1);
    SplitDate(d2, &y2, &m2, &dd2, &h2, &mi2, &s2);
    // Whole seconds, rounded, so that the inexact binary fraction of a time cannot push it to the
    // wrong side of a minute or an hour.
    auto secs = [](double d) { return std::llround(d * 86400.0); };
    switch (k) {
    case 0: return Value::Num(y2 - y1);
    case 1: return Value::Num((y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3));
    case 2: return Value::Num((y2 * 12 + m2) - (y1 * 12 + m1));
    case 3:
    case 4: return Value::Num(static_cast<long long>(std::floor(d2)) - static_cast<long long>(std::floor(d1)));
    // Unlike "ww" below, this counts full spans of seven days: 13 days apart gives 1.
    case 5: return Value::Num((static_cast<long long>(std::floor(d2)) - static_cast<long long>(std::floor(d1))) / 7);
    case 6: {
        // Sundays crossed
        auto week = [](double d) {
            const long long day = static_cast<long long>(std::floor(d)) + 6; // day 1 a Sunday
            // Rounds down for negative values as well, so that each week before day 0 also gets a
            // number of its own. Day 0 gives 6 / 7 = 0 and day 1 gives 7 / 7 = 1, the step falling
            // on the Sunday.
            return day >= 0 ? day / 7 : (day - 6) / 7;
        };
        return Value::Num(week(d2) - week(d1));
    }
    // Each side is cut to its hour before subtracting, so 10:59 to 11:01 counts as one hour.
    case 7: return Value::Num(secs(d2) / 3600 - secs(d1) / 3600);
    case 8: return Value::Num(secs(d2) / 60 - secs(d1) / 60);
    default: return Value::Num(secs(d2) - secs(d1));
    }
}
Value NoObjects(Interp&, Args&) { Raise(429); }

// The names are in lower case because FindBuiltin compares them exactly. The counts must match
// what each function reads without checking.
const Interp::Builtin kBuiltins[] = {
    {L"len", 1, 1, Len},
    {L"left", 2, 2, Left},
    {L"right", 2, 2, Right},
    {L"mid", 2, 3, Mid},
    {L"instr", 2, 4, InStr},
    {L"instrrev", 2, 4, InStrRev},
    {L"ucase", 1, 1, UCase},
    {L"lcase", 1, 1, LCase},
    {L"trim", 1, 1, Trim},
    {L"ltrim", 1, 1, LTrim},
    {L"rtrim", 1, 1, RTrim},
    {L"replace", 3, 6, Replace},
    {L"split", 1, 4, Split},
    {L"join", 1, 2, Join},
    {L"strcomp", 2, 3, StrComp},
    {L"space", 1, 1, Space},
    {L"string", 2, 2, String},
    {L"chr", 1, 1, Chr},
    {L"asc", 1, 1, Asc},
    {L"cstr", 1, 1, CStr},
    {L"cint", 1, 1, CInt},
    {L"clng", 1, 1, CLng},
    {L"cdbl", 1, 1, CDbl},
    {L"cbool", 1, 1, CBool},
    {L"cdate", 1, 1, CDate},
    {L"isempty", 1, 1, IsEmpty},
    {L"isnull", 1, 1, IsNull},
    {L"isnumeric", 1, 1, IsNumeric},
    {L"isarray", 1, 1, IsArray},
    {L"isdate", 1, 1, IsDate},
    {L"isobject", 1, 1, IsObject},
    {L"typename", 1, 1, TypeName},
    {L"vartype", 1, 1, VarType},
    {L"array", 0, 1 << 16, ArrayFn},
    {L"lbound", 1, 2, LBound},
    {L"ubound", 1, 2, UBound},
    {L"abs", 1, 1, Abs},
    {L"int", 1, 1, Int},
    {L"fix", 1, 1, Fix},
    {L"round", 1, 2, Round},
    {L"sgn", 1, 1, Sgn},
    {L"sqr", 1, 1, Sqr},
    {L"now", 0, 0, NowFn},
    {L"date", 0, 0, DateFn},
    {L"time", 0, 0, TimeFn},
    {L"year", 1, 1, Year},
    {L"month", 1, 1, Month},
    {L"day", 1, 1, Day},
    {L"hour", 1, 1, Hour},
    {L"minute", 1, 1, Minute},
    {L"second", 1, 1, Second},
    {L"weekday", 1, 2, Weekday},
    {L"dateserial", 3, 3, DateSerial},
    {L"dateadd", 3, 3, DateAdd},
    {L"datediff", 3, 5, DateDiff},
    {L"createobject", 1, 2, NoObjects},
    {L"getobject", 0, 2, NoObjects},
};

} // namespace

// The pointer leads into the constant table, so it stays valid and nobody frees it; null means the
// name is not a built-in.
const Interp::Builtin* FindBuiltin(const std::wstring& name) {
    for (const auto& b : kBuiltins)
        if (name == b.name) return &b;
    return nullptr;
}

// The one place where argument counts are checked; b must not be null. A wrong count raises error
// 450 with the function's name added to the message, before the function runs.
Value CallBuiltin(const Interp::Builtin* b, Interp& in, std::vector<Value>& args) {
    if (static_cast<int>(args.size()) < b->min || static_cast<int>(args.size()) > b->max)
        RaiseText(450, ErrorText(450) + L": '" + b->name + L"'");
    return b->fn(in, args);
}

} // namespace vbs
