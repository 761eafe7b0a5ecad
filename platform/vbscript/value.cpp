/*
 * Provides what script values rest on: memory accounting, errors, conversions, calendar arithmetic
 * and exchange with COM VARIANTs. HeapScope selects the heap that HeapAllocate charges on the
 * current thread, while array elements are counted apart, in one counter for the whole process.
 * Conversions to numbers and text raise a numbered Error when a value has no such form. Dates are
 * doubles counting days from 1899-12-30, built by MakeDate and split by SplitDate. Array elements
 * lie flat with the first index running fastest, an order that Array::Index, FromSafeArray and
 * ToVariant must share.
 */
#include "platform/vbscript/value.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <new>

namespace vbs {

namespace {
// The heap charged by allocations on this thread; null means that blocks are not accounted for.
thread_local Heap* t_heap = nullptr;

// Each block carries its heap and size in front, aligned for any type.
struct SBlockHead {
    // Kept with the block because it may be freed under another scope or on another thread, where
    // t_heap is a different heap.
    Heap* heap;
    std::size_t bytes;
};
// The caller's memory starts this far into the raw block. Using the strictest fundamental
// alignment as the offset keeps that address aligned, and the assertion makes sure the header fits
// in front of it.
constexpr std::size_t kHead = alignof(std::max_align_t);
static_assert(sizeof(SBlockHead) <= kHead);
} // namespace

Heap* NewHeap(std::size_t limit) { return new Heap(limit); }

// The heap is shared by its holders and its live blocks, and whoever drops the last reference
// deletes it. fetch_sub returns the count before the subtraction, hence the comparison with 1.
void ReleaseHeap(Heap* heap) noexcept {
    if (heap && heap->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete heap;
}

// Scopes nest: each remembers the heap it replaced and puts it back. They must end in reverse
// order on the thread that opened them.
HeapScope::HeapScope(Heap* heap) : m_previous(t_heap) { t_heap = heap; }
HeapScope::~HeapScope() { t_heap = m_previous; }

// Charges the bytes first and allocates afterwards, so threads sharing a heap cannot both take the
// last free space. The header is not charged. A limit of 0 means unlimited, though usage is still
// counted.
void* HeapAllocate(std::size_t bytes) {
    Heap* heap = t_heap;
    // Keeps kHead + bytes below from wrapping round to a tiny allocation.
    if (bytes > SIZE_MAX - kHead) throw std::bad_alloc();
    if (heap && heap->limit != 0) {
        const std::size_t before = heap->used.fetch_add(bytes, std::memory_order_relaxed);
        // The first test guards the subtraction in the second, which would wrap for a request
        // larger than the limit. With a limit of 100 and 90 in use, a request for 20 fails because
        // 90 > 80, and the charge is taken back.
        if (bytes > heap->limit || before > heap->limit - bytes) {
            heap->used.fetch_sub(bytes, std::memory_order_relaxed);
            throw Error{7,
                        L"Out of memory: the script needs more than its heap limit of " +
                            std::to_wstring(heap->limit >> 20) + L" MiB",
                        true};
        }
    } else if (heap) {
        heap->used.fetch_add(bytes, std::memory_order_relaxed);
    }
    void* raw = nullptr;
    try {
        raw = ::operator new(kHead + bytes);
    } catch (...) {
        if (heap) heap->used.fetch_sub(bytes, std::memory_order_relaxed);
        throw;
    }
    // Each live block holds a reference, so a heap outlives its creator's release until the last
    // block is freed. It is taken only after the allocation succeeded, so the failure path has
    // only the charge to undo.
    if (heap) heap->refs.fetch_add(1, std::memory_order_relaxed);
    new (raw) SBlockHead{heap, bytes};
    return static_cast<unsigned char*>(raw) + kHead;
}

void HeapFree(void* block) noexcept {
    if (!block) return;
    void* raw = static_cast<unsigned char*>(block) - kHead;
    // Copied out because the header goes away with the block it describes.
    const SBlockHead head = *static_cast<SBlockHead*>(raw);
    ::operator delete(raw);
    if (head.heap) {
        // The charge must be returned before the reference, since ReleaseHeap may delete the heap.
        head.heap->used.fetch_sub(head.bytes, std::memory_order_relaxed);
        ReleaseHeap(head.heap);
    }
}

// Picks the narrowest type that holds n: 32767 is an Int, 32768 a Long and 2147483648 a Double.
Value Value::Num(long long n) {
    Value v;
    if (n >= -32768 && n <= 32767) {
        v.t = T::Int;
        v.i = n;
    } else if (n >= -2147483648LL && n <= 2147483647LL) {
        v.t = T::Long;
        v.i = n;
    } else {
        v.t = T::Double;
        v.d = static_cast<double>(n);
    }
    return v;
}

// Turns one subscript per dimension into a position in the flat data, raising 9 for a wrong count
// or a subscript out of bounds. For bounds 0 to 1, 0 to 2 and 0 to 3, element (1, 2, 3) is at 1 +
// 2 * 2 + 3 * 6 = 23, the last of 24.
std::size_t Array::Index(const std::vector<long>& at) const {
    if (at.size() != lower.size()) Raise(9);
    std::size_t index = 0, stride = 1;
    for (std::size_t k = 0; k < at.size(); ++k) {
        if (at[k] < lower[k] || at[k] > upper[k]) Raise(9);
        index += static_cast<std::size_t>(at[k] - lower[k]) * stride;
        stride *= static_cast<std::size_t>(upper[k] - lower[k] + 1);
    }
    return index;
}

// Runtime errors have numbers below 1000, syntax errors start at 1002. Scripts can raise numbers
// of their own, so an unlisted one gets a general text rather than failing.
std::wstring ErrorText(long n) {
    switch (n) {
    case 5: return L"Invalid procedure call or argument";
    case 6: return L"Overflow";
    case 7: return L"Out of memory";
    case 9: return L"Subscript out of range";
    case 10: return L"This array is fixed or temporarily locked";
    case 11: return L"Division by zero";
    case 13: return L"Type mismatch";
    case 28: return L"Out of stack space";
    case 35: return L"Sub or Function not defined";
    case 70: return L"Permission denied";
    case 91: return L"Object variable not set";
    case 92: return L"For loop not initialized";
    case 94: return L"Invalid use of Null";
    case 424: return L"Object required";
    case 429: return L"ActiveX component can't create object";
    case 438: return L"Object doesn't support this property or method";
    case 450: return L"Wrong number of arguments or invalid property assignment";
    case 500: return L"Variable is undefined";
    case 501: return L"Illegal assignment";
    case 1002: return L"Syntax error";
    case 1005: return L"Expected '('";
    case 1006: return L"Expected ')'";
    case 1010: return L"Expected identifier";
    case 1011: return L"Expected '='";
    case 1012: return L"Expected 'If'";
    case 1013: return L"Expected 'To'";
    case 1014: return L"Expected 'End'";
    case 1015: return L"Expected 'Function'";
    case 1016: return L"Expected 'Sub'";
    case 1017: return L"Expected 'Then'";
    case 1018: return L"Expected 'Wend'";
    case 1019: return L"Expected 'Loop'";
    case 1020: return L"Expected 'Next'";
    case 1021: return L"Expected 'Case'";
    case 1022: return L"Expected 'Select'";
    case 1023: return L"Expected expression";
    case 1024: return L"Expected statement";
    case 1025: return L"Expected end of statement";
    case 1032: return L"Invalid character";
    case 1033: return L"Unterminated string constant";
    case 1041: return L"Name redefined";
    case 1045: return L"Expected literal constant";
    default: return L"Unknown runtime error";
    }
}

namespace {
// Comes to 4194304 elements, shared by the arrays of all interpreters in the process.
constexpr std::size_t kMaxLiveElements = 1u << 22;
std::atomic<std::size_t> g_liveElements{0};
} // namespace

// Counts n elements before they are created, or raises 7 and leaves the count as it was. Each
// success needs one ReleaseElements with the same n, otherwise the shared counter drifts for every
// later script.
void ReserveElements(std::size_t n) {
    const std::size_t before = g_liveElements.fetch_add(n);
    // The second comparison catches an n so large that before + n wraps round to a small sum.
    if (before + n > kMaxLiveElements || n > kMaxLiveElements) {
        g_liveElements.fetch_sub(n);
        Raise(7);
    }
}

void ReleaseElements(std::size_t n) noexcept { g_liveElements.fetch_sub(n); }

// Throws in every case, so the switch branches below that end in Raise need no break.
void Raise(long number) { throw Error{number, ErrorText(number)}; }
void RaiseText(long number, std::wstring text) { throw Error{number, std::move(text)}; }

// Accepts blanks around a decimal number or a &H number and writes *out only on success. Empty or
// blank text is not a number, so converting "" raises 13 although Empty converts to 0.
bool ParseNumber(std::wstring_view in, double* out) {
    std::size_t b = 0, e = in.size();
    while (b < e && std::iswspace(in[b])) ++b;
    while (e > b && std::iswspace(in[e - 1])) --e;
    if (b == e) return false;
    const std::wstring s(in.substr(b, e - b));
    if (s.size() > 2 && s[0] == L'&' && (s[1] == L'h' || s[1] == L'H')) {
        long long v = 0;
        for (std::size_t k = 2; k < s.size(); ++k) {
            // Allows at most nine digits after the prefix, so v cannot overflow.
            if (!std::iswxdigit(s[k]) || k > 10) return false;
            v = v * 16 + (std::iswdigit(s[k]) ? s[k] - L'0' : (std::towlower(s[k]) - L'a' + 10));
        }
        *out = static_cast<double>(v);
        return true;
    }
    // wcstod alone would also take words such as "inf" and "nan" and hexadecimal with 0x; this
    // filter refuses them beforehand.
    for (wchar_t c : s)
        if (!(std::iswdigit(c) || c == L'.' || c == L'e' || c == L'E' || c == L'+' || c == L'-')) return false;
    wchar_t* end = nullptr;
    const double v = std::wcstod(s.c_str(), &end);
    // Something left over, as in "1-2", means the text is not one single number.
    if (!end || *end) return false;
    *out = v;
    return true;
}

double ToDouble(const Value& v) {
    switch (v.t) {
    case T::Empty: return 0;
    case T::Null: Raise(94);
    case T::Bool:
    case T::Int:
    case T::Long: return static_cast<double>(v.i);
    case T::Double:
    case T::Date: return v.d;
    case T::String: {
        double d = 0;
        if (!ParseNumber(v.s, &d)) Raise(13);
        return d;
    }
    // An object is not reduced to a value here: a set reference raises 438, Nothing raises 91.
    case T::Object: Raise(v.o ? 438 : 91);
    case T::Array: Raise(13);
    }
    Raise(13);
}

// Rounds before checking the range, so 2147483647.4 still fits. Narrower limits, such as the one
// that makes CInt(40000) overflow, are not applied here.
long long ToLong(const Value& v) {
    if (v.t == T::Bool || v.t == T::Int || v.t == T::Long) return v.i;
    const double d = std::nearbyint(ToDouble(v)); // ties to even, as the language rounds
    // Written as a negation so that NaN, for which both comparisons are false, raises too instead
    // of reaching the cast.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) Raise(6);
    return static_cast<long long>(d);
}

bool ToBool(const Value& v) {
    if (v.t == T::String) {
        std::wstring l;
        for (wchar_t c : v.s) l += static_cast<wchar_t>(std::towlower(c));
        if (l == L"true") return true;
        if (l == L"false") return false;
    }
    return ToDouble(v) != 0;
}

std::wstring FormatDouble(double x) {
    if (std::isnan(x)) return L"NaN";
    if (std::isinf(x)) return x > 0 ? L"Infinity" : L"-Infinity";
    wchar_t buf[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
    std::swprintf(buf, 64, L"%.15G", x);
    std::wstring s = buf;
    const std::size_t e = s.find(L'E');
    std::wstring mant = e == std::wstring::npos ? s : s.substr(0, e);
    std::wstring exp = e == std::wstring::npos ? L"" : s.substr(e);
    // Zeros are cut only behind a decimal point; without this test 100 would shrink to 1.
    if (mant.find(L'.') != std::wstring::npos) {
        while (!mant.empty() && mant.back() == L'0') mant.pop_back();
        if (!mant.empty() && mant.back() == L'.') mant.pop_back();
    }
    if (!exp.empty()) {
        // E+020 -> E+20
        std::wstring sign = exp.substr(1, 1), digits = exp.substr(2);
        while (digits.size() > 1 && digits[0] == L'0') digits.erase(0, 1);
        // The sign is kept even when positive: 0.00001 becomes 1E-5 and 1e20 becomes 1E+20.
        exp = L"E" + sign + digits;
    }
    return mant + exp;
}

// Days from 1899-12-30 for a proleptic Gregorian date.
static long long DaysFromCivil(long long y, long long m, long long d) {
    // Years are counted from March, which puts the leap day at the very end. January and February
    // therefore belong to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day within the March-based year, 0 for 1 March. For 2024-03-01 era is 5, yoe 24 and doy 0,
    // so doe is 8766 and the result is 730485 + 8766 - 719468 + 25569 = 45352.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569; // 1970-01-01 is day 25569
}

double MakeDate(long y, long m, long d) {
    // Month and day roll over as DateSerial does.
    long long mm = m - 1;
    // Division rounds toward zero, so negative months need the - 11 to land in the earlier year:
    // month 0 of 2024 gives mm = -1, year 2023 and then month 12.
    long long yy = y + (mm >= 0 ? mm / 12 : (mm - 11) / 12);
    mm = ((mm % 12) + 12) % 12 + 1;
    if (yy < 100 || yy > 9999) Raise(5);
    // The day is added unchecked, which makes day 0 the last day of the month before and turns 31
    // February 2024 into 2 March. A caller that wants the month's end must limit the day itself.
    return static_cast<double>(DaysFromCivil(yy, mm, 1) + d - 1);
}

void SplitDate(double date, int* y, int* m, int* day, int* h, int* mi, int* s) {
    // The bounds cover years 100 to 9999. The lower one is a day before the first date because
    // times on that day run down towards it. NaN fails the test as well.
    if (!(date > -657435.0 && date < 2958466.0)) Raise(5);
    long long days = static_cast<long long>(std::floor(date));
    // Measured from the day nearer to zero: -1.25 is day -1 at a quarter of a day, so 6:00 on
    // 1899-12-29.
    double frac = std::fabs(date - static_cast<double>(static_cast<long long>(date)));
    long long secs = std::llround(frac * 86400.0);
    // Rounding to seconds can fill the day: 0.999999 gives 86400 seconds, which is midnight of the
    // next day.
    if (secs >= 86400) {
        secs -= 86400;
        days += date >= 0 ? 1 : -1;
    }
    if (date < 0) days = static_cast<long long>(std::ceil(date)); // the time part counts away from day 0
    // Runs DaysFromCivil backwards, from the day count to era, year of era and day of the
    // March-based year.
    long long z = days - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0: day 30 gives 152 / 153 = 0 and day 31 gives 157 / 153 = 1,
    // April. Values 10 and 11 are January and February, which is why the year then goes up by one.
    const long long mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
    *h = static_cast<int>(secs / 3600);
    *mi = static_cast<int>(secs / 60 % 60);
    *s = static_cast<int>(secs % 60);
}

std::wstring FormatDate(double d) {
    int y, m, day, h, mi, s;
    SplitDate(d, &y, &m, &day, &h, &mi, &s);
    wchar_t buf[64];
    // A value within day 0 prints as a time alone, and a whole day as a date alone. Exactly 0 has
    // neither part set and still prints its date, so the result is not empty.
    const bool hasDate = std::floor(d) != 0, hasTime = d != std::floor(d);
    std::wstring out;
    if (hasDate || !hasTime) {
        std::swprintf(buf, 64, L"%d/%d/%d", m, day, y);
        out = buf;
    }
    if (hasTime) {
        // Hours 0 and 12 both show as 12, told apart by AM and PM.
        std::swprintf(buf, 64, L"%d:%02d:%02d %ls", h % 12 == 0 ? 12 : h % 12, mi, s, h < 12 ? L"AM" : L"PM");
        if (!out.empty()) out += L' ';
        out += buf;
    }
    return out;
}

// Null, objects and arrays have no text and raise an error; Empty gives "".
Text ToStr(const Value& v) {
    switch (v.t) {
    case T::Empty: return L"";
    case T::Null: Raise(94);
    case T::Bool: return v.i ? L"True" : L"False";
    case T::Int:
    case T::Long: return Text(std::to_wstring(v.i));
    case T::Double: return Text(FormatDouble(v.d));
    case T::Date: return Text(FormatDate(v.d));
    case T::String: return v.s;
    case T::Object: Raise(v.o ? 438 : 91);
    case T::Array: Raise(13);
    }
    Raise(13);
}

// Copying an Array copies the pointers held by its elements, so nested arrays are cloned in turn.
// Otherwise a write into the copy's inner array would show in the original.
std::shared_ptr<Array> CloneArray(const std::shared_ptr<Array>& a) {
    if (!a) return a;
    auto c = std::make_shared<Array>(*a);
    for (auto& e : c->data)
        if (e.t == T::Array) e.a = CloneArray(e.a);
    return c;
}

static Value FromSafeArray(SAFEARRAY* sa) {
    Value v;
    v.t = T::Array;
    v.a = std::make_shared<Array>();
    // No SAFEARRAY gives an array without dimensions, on which Index raises 9 for any subscript.
    if (!sa) return v;
    const UINT dims = SafeArrayGetDim(sa);
    std::size_t total = 1;
    for (UINT k = 1; k <= dims; ++k) {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(sa, k, &lo);
        SafeArrayGetUBound(sa, k, &hi);
        v.a->lower.push_back(lo);
        v.a->upper.push_back(hi);
        // An empty dimension makes the total 0, so the loop below never divides by a zero length.
        total *= static_cast<std::size_t>(hi - lo + 1 > 0 ? hi - lo + 1 : 0);
    }
    v.a->data.resize(total);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(sa, &vt);
    std::vector<LONG> at(dims);
    for (std::size_t n = 0; n < total; ++n) {
        // Splits the flat position into subscripts, the reverse of Array::Index: with lengths 2
        // and 3, position 5 is 5 % 2 = 1 and then 2, so (1, 2).
        std::size_t rest = n;
        for (UINT k = 0; k < dims; ++k) {
            const std::size_t len = static_cast<std::size_t>(v.a->upper[k] - v.a->lower[k] + 1);
            at[k] = v.a->lower[k] + static_cast<LONG>(rest % len);
            rest /= len;
        }
        VARIANT e;
        VariantInit(&e);
        if (vt == VT_VARIANT) {
            if (SUCCEEDED(SafeArrayGetElement(sa, at.data(), &e))) v.a->data[n] = FromVariant(e);
        } else {
            e.vt = vt;
            if (SUCCEEDED(SafeArrayGetElement(sa, at.data(), &e.llVal))) v.a->data[n] = FromVariant(e);
        }
        // SafeArrayGetElement hands out a copy of a string or a counted reference to an object,
        // which has to be released here.
        VariantClear(&e);
    }
    return v;
}

Value FromVariant(const VARIANT& in) {
    if (in.vt == (VT_BYREF | VT_VARIANT)) return in.pvarVal ? FromVariant(*in.pvarVal) : Value();
    // What automation calls answer most, taken without a copy of the VARIANT.
    if (in.vt == VT_BSTR) return Value::Str(in.bstrVal ? std::wstring(in.bstrVal, SysStringLen(in.bstrVal)) : L"");
    VARIANT v;
    VariantInit(&v);
    // Resolves the remaining by-reference forms into an owned copy, so the switch sees plain types
    // only and the VariantClear at the end releases nothing of the caller's.
    if (FAILED(VariantCopyInd(&v, &in))) return Value();
    Value out;
    // The array flag is combined with the element type in vt, so it must be tested before the
    // switch.
    if (v.vt & VT_ARRAY) {
        out = FromSafeArray(v.parray);
    } else {
        switch (v.vt) {
        case VT_EMPTY: break;
        case VT_NULL: out.t = T::Null; break;
        case VT_BOOL: out = Value::Bool(v.boolVal != 0); break;
        case VT_I1: out = Value::Num(v.cVal); break;
        case VT_UI1: out = Value::Num(v.bVal); break;
        case VT_I2: out = Value::Num(v.iVal); break;
        case VT_UI2: out = Value::Num(v.uiVal); break;
        case VT_I4:
        case VT_INT:
            // Stays Long even for a small value, unlike the other integer types, which Num
            // narrows.
            out.t = T::Long;
            out.i = v.lVal;
            break;
        case VT_UI4:
        case VT_UINT: out = Value::Num(v.ulVal); break;
        case VT_I8: out = Value::Num(v.llVal); break;
        case VT_UI8: out = Value::Dbl(static_cast<double>(v.ullVal)); break;
        case VT_R4: out = Value::Dbl(v.fltVal); break;
        case VT_R8: out = Value::Dbl(v.dblVal); break;
        case VT_BSTR: out = Value::Str(v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L""); break;
        case VT_DISPATCH:
            out.t = T::Object;
            out.o = v.pdispVal;
            break;
        case VT_UNKNOWN: {
            out.t = T::Object;
            IDispatch* d = nullptr;
            // An object without IDispatch leaves the pointer empty, and the script sees Nothing.
            // On success Attach takes over the reference that QueryInterface already counted.
            if (v.punkVal && SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
                out.o.Attach(d);
            break;
        }
        default: out.t = T::Null; break;
        }
    }
    VariantClear(&v);
    return out;
}

// VariantInit overwrites the target without releasing it, so pass one that owns nothing.
// Afterwards the caller owns the content and must call VariantClear.
void ToVariant(const Value& v, VARIANT* out) {
    VariantInit(out);
    switch (v.t) {
    case T::Empty: break;
    case T::Null: out->vt = VT_NULL; break;
    case T::Bool:
        out->vt = VT_BOOL;
        out->boolVal = v.i ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case T::Int:
        out->vt = VT_I2;
        // The narrowing loses nothing as long as an Int stays in the 16-bit range that Num keeps
        // to.
        out->iVal = static_cast<short>(v.i);
        break;
    case T::Long:
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(v.i);
        break;
    case T::Double:
    case T::Date:
        out->vt = VT_R8;
        out->dblVal = v.d;
        break;
    case T::String:
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(v.s.data(), static_cast<UINT>(v.s.size()));
        break;
    case T::Object:
        if (v.o) {
            out->vt = VT_DISPATCH;
            out->pdispVal = v.o;
            // Balances the Release that VariantClear will perform on the result.
            v.o->AddRef();
        } else {
            out->vt = VT_DISPATCH;
            out->pdispVal = nullptr;
        }
        break;
    case T::Array: {
        std::vector<SAFEARRAYBOUND> b;
        for (std::size_t k = 0; k < v.a->lower.size(); ++k)
            b.push_back({static_cast<ULONG>(v.a->upper[k] - v.a->lower[k] + 1), static_cast<LONG>(v.a->lower[k])});
        SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(b.size()), b.data());
        // The result stays VT_EMPTY if the array cannot be created.
        if (!sa) break;
        std::vector<LONG> at(b.size());
        for (std::size_t n = 0; n < v.a->data.size(); ++n) {
            std::size_t rest = n;
            for (std::size_t k = 0; k < b.size(); ++k) {
                // Takes the flat position apart in the same order as Index, so each element keeps
                // its subscripts.
                at[k] = b[k].lLbound + static_cast<LONG>(rest % b[k].cElements);
                rest /= b[k].cElements;
            }
            VARIANT e;
            ToVariant(v.a->data[n], &e);
            SafeArrayPutElement(sa, at.data(), &e);
            // SafeArrayPutElement stored its own copy, so the temporary is released on each pass.
            VariantClear(&e);
        }
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = sa;
        break;
    }
    }
}

} // namespace vbs
