/*
 * Implements the ownership and conversion rules of BSTR, VARIANT and SAFEARRAY values. A VARIANT
 * owns its text, array or interface reference unless VT_BYREF is set, and an array owns its
 * elements; copying and clearing recurse between the two, since a VARIANT can hold an array and an
 * array can hold VARIANTs. VariantChangeType takes an owned, dereferenced copy of its source,
 * reads it into a Scalar and writes that out as the wanted type. VariantCopy, VariantChangeType
 * and SafeArrayPutElement build the new value before they release the old one, so a failure leaves
 * the destination as it was. Nothing here takes a lock, so callers must not change one value from
 * two threads at once.
 */
#include "platform/comauto.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <new>
#include <string>

// A const at namespace scope is local to its file unless an extern declaration is in view, so each
// of these needs one for other files to link against it.
const IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IConnectionPointContainer{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IProvideClassInfo{0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IProvideClassInfo2{0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IObjectSafety{0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

// IID_IUnknown comes out as {00000000-0000-0000-C000-000000000046}. The text is always 38
// characters, which with the terminator fits the buffer of 40.
CString GuidToString(const GUID& g) {
    wchar_t buf[40];
    std::swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                  g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return CString(buf);
}

// ---- BSTR: [length in characters][text][NUL]
namespace {
using BstrLen = std::size_t;
// Valid only for a pointer made by SysAllocStringLen: for any other wide string the bytes in front
// are not a length, and freeing from there would corrupt the heap.
BstrLen* BstrHead(BSTR s) { return reinterpret_cast<BstrLen*>(s) - 1; }
} // namespace

// The caller owns the result and frees it with SysFreeString. A null text gives length zero
// characters to be filled in later; a text may contain NULs, as the stored length and not the
// terminator says where it ends.
BSTR SysAllocStringLen(const wchar_t* text, UINT length) {
    // The length is widened before the terminator is added, so that the largest UINT does not wrap
    // to zero where size_t is wider.
    void* block = std::malloc(sizeof(BstrLen) + (std::size_t{length} + 1) * sizeof(wchar_t));
    if (!block) return nullptr;
    *static_cast<BstrLen*>(block) = length;
    auto* s = reinterpret_cast<wchar_t*>(static_cast<BstrLen*>(block) + 1);
    if (text)
        std::memcpy(s, text, length * sizeof(wchar_t));
    else
        std::memset(s, 0, length * sizeof(wchar_t));
    s[length] = L'\0';
    return s;
}

// Null stays null rather than becoming an empty text. The length is taken up to the first NUL, so
// text with NULs inside has to go through SysAllocStringLen.
BSTR SysAllocString(const wchar_t* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR s) {
    if (s) std::free(BstrHead(s));
}

// A null BSTR counts as an empty text, which lets callers pass one without a test of their own.
UINT SysStringLen(BSTR s) { return s ? static_cast<UINT>(*BstrHead(s)) : 0; }

// ---- VARIANT
void VariantInit(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->llVal = 0;
}

// Releases what the value owns and leaves it VT_EMPTY, so clearing twice is harmless. The VARIANT
// must have been initialised: the type of raw memory would send a garbage pointer to be freed.
HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    // With VT_BYREF the pointer leads to somebody else's storage, which stays untouched.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY)
            SafeArrayDestroy(v->parray);
        else if (v->vt == VT_BSTR)
            SysFreeString(v->bstrVal);
        else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal)
            v->punkVal->Release();
    }
    VariantInit(v);
    return S_OK;
}

// Makes dest an independent owner: texts and arrays are duplicated and interfaces gain a
// reference. A by-reference value is copied as the bare pointer, so both then refer to the same
// storage; VariantCopyInd is the one that follows it.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    // The bitwise copy already serves plain numbers and null pointers; the branches below replace
    // or count only what is owned.
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            if (src->parray) {
                const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
                if (FAILED(hr)) return hr;
            }
        } else if (src->vt == VT_BSTR) {
            if (src->bstrVal) {
                copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
                if (!copy.bstrVal) return E_OUTOFMEMORY;
            }
        } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    // Cleared only once the copy is complete. This keeps dest intact on failure, and lets src lie
    // inside an array that dest itself owns.
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

// A VT_BYREF|VT_VARIANT is followed until a value is reached that is no such reference. A
// by-reference type outside the list gives DISP_E_BADVARTYPE, with dest unchanged.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
    const VARTYPE base = src->vt & ~VT_BYREF;
    if (base == VT_VARIANT) return VariantCopyInd(dest, src->pvarVal);
    // This value only borrows the pointers it picks up, so it must not be cleared: that would free
    // the text, array or interface under its real owner.
    VARIANT value;
    VariantInit(&value);
    value.vt = base;
    if (base & VT_ARRAY) {
        value.parray = *static_cast<SAFEARRAY**>(src->byref);
    } else {
        switch (base) {
        case VT_I2: value.iVal = *src->piVal; break;
        case VT_UI2: value.uiVal = *static_cast<unsigned short*>(src->byref); break;
        case VT_BOOL: value.boolVal = *src->pboolVal; break;
        case VT_I4:
        case VT_INT: value.lVal = *src->plVal; break;
        case VT_UI4:
        case VT_UINT: value.ulVal = *static_cast<ULONG*>(src->byref); break;
        case VT_ERROR: value.scode = *static_cast<HRESULT*>(src->byref); break;
        case VT_R4: value.fltVal = *static_cast<float*>(src->byref); break;
        case VT_R8: value.dblVal = *src->pdblVal; break;
        case VT_I1: value.cVal = *static_cast<signed char*>(src->byref); break;
        case VT_UI1: value.bVal = *src->pbVal; break;
        case VT_I8: value.llVal = *static_cast<LONGLONG*>(src->byref); break;
        case VT_UI8: value.ullVal = *static_cast<ULONGLONG*>(src->byref); break;
        case VT_BSTR: value.bstrVal = *src->pbstrVal; break;
        case VT_DISPATCH:
        case VT_UNKNOWN: value.punkVal = *static_cast<IUnknown**>(src->byref); break;
        default: return DISP_E_BADVARTYPE;
        }
    }
    return VariantCopy(dest, &value); // duplicates what the reference points at
}

namespace {

// One scalar on its way between types.
struct Scalar {
    // The kind says which field counts: i for Int and Bool, u for UInt, d for Real, s for Text.
    // Signed and unsigned are kept apart so that the full range of both 64-bit types fits.
    enum { Int, UInt, Real, Text, Bool, Empty } kind = Empty;
    LONGLONG i = 0;
    ULONGLONG u = 0;
    double d = 0;
    std::wstring s;
};

// Expects a value without VT_BYREF. Arrays and interfaces have no scalar form and end in
// DISP_E_TYPEMISMATCH.
HRESULT ReadScalar(const VARIANT& v, Scalar* out) {
    switch (v.vt) {
    case VT_EMPTY: out->kind = Scalar::Empty; return S_OK;
    case VT_I1: out->kind = Scalar::Int, out->i = v.cVal; return S_OK;
    case VT_I2: out->kind = Scalar::Int, out->i = v.iVal; return S_OK;
    case VT_I4:
    case VT_INT: out->kind = Scalar::Int, out->i = v.lVal; return S_OK;
    case VT_I8: out->kind = Scalar::Int, out->i = v.llVal; return S_OK;
    case VT_UI1: out->kind = Scalar::UInt, out->u = v.bVal; return S_OK;
    case VT_UI2: out->kind = Scalar::UInt, out->u = v.uiVal; return S_OK;
    case VT_UI4:
    case VT_UINT: out->kind = Scalar::UInt, out->u = v.ulVal; return S_OK;
    case VT_UI8: out->kind = Scalar::UInt, out->u = v.ullVal; return S_OK;
    case VT_R4: out->kind = Scalar::Real, out->d = v.fltVal; return S_OK;
    case VT_R8: out->kind = Scalar::Real, out->d = v.dblVal; return S_OK;
    // True becomes -1, so it converts to -1 as a number, and as text too unless VARIANT_ALPHABOOL
    // is given.
    case VT_BOOL: out->kind = Scalar::Bool, out->i = v.boolVal ? -1 : 0; return S_OK;
    case VT_ERROR: out->kind = Scalar::Int, out->i = v.scode; return S_OK;
    case VT_BSTR:
        out->kind = Scalar::Text;
        // A null text reads as empty. As a number it is then refused by ParseNumber, whereas
        // VT_EMPTY counts as 0.
        out->s.assign(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal));
        return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

// Numbers in the C locale, whatever the process's locale says.
HRESULT ParseNumber(const std::wstring& text, double* out) {
    std::string narrow;
    for (wchar_t c : text) {
        // Characters beyond ASCII must be refused before the narrowing cast, which could turn them
        // into digits.
        if (c > 0x7F) return DISP_E_TYPEMISMATCH;
        narrow += static_cast<char>(c);
    }
    const auto first = narrow.find_first_not_of(" \t");
    const auto last = narrow.find_last_not_of(" \t");
    if (first == std::string::npos) return DISP_E_TYPEMISMATCH;
    narrow = narrow.substr(first, last - first + 1);
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    // strtod_l sets errno on a range error but does not reset it on success, so an older ERANGE
    // would otherwise be taken for this call's.
    errno = 0;
    const double d = strtod_l(narrow.c_str(), &end, c);
    freelocale(c);
    // The whole trimmed text has to be used up: "12abc" and "1,5" are both refused, and so is a
    // NaN.
    if (end != narrow.c_str() + narrow.size() || std::isnan(d)) return DISP_E_TYPEMISMATCH;
    // ERANGE is reported for tiny numbers too. Only a result that became infinite, as from
    // "1e999", is an overflow; "1e-400" is accepted as the value strtod_l gives.
    if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
    *out = d;
    return S_OK;
}

// Fifteen digits keep 0.1 as "0.1". When they do not read back as the same double, seventeen are
// written, which identify any double: the sum 0.1 + 0.2 would come back from "0.3" as another
// number, so it becomes "0.30000000000000004".
std::wstring RealText(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", d);
    if (std::strtod(buf, nullptr) != d) std::snprintf(buf, sizeof buf, "%.17G", d);
    return std::wstring(buf, buf + std::strlen(buf));
}

// The scalar as a whole number: reals round half to even; false when it
// is no number.
HRESULT ToWhole(const Scalar& s, long double* out) {
    // A long double is used because a double cannot hold every whole number beyond 2^53; one with
    // 64 or more mantissa bits takes both 64-bit types exactly. With the default rounding mode 2.5
    // gives 2 and 3.5 gives 4.
    switch (s.kind) {
    case Scalar::Empty: *out = 0; return S_OK;
    case Scalar::Int:
    case Scalar::Bool: *out = static_cast<long double>(s.i); return S_OK;
    case Scalar::UInt: *out = static_cast<long double>(s.u); return S_OK;
    case Scalar::Real:
        if (!std::isfinite(s.d)) return DISP_E_OVERFLOW;
        *out = std::nearbyint(static_cast<long double>(s.d));
        return S_OK;
    case Scalar::Text: {
        double d = 0;
        const HRESULT hr = ParseNumber(s.s, &d);
        if (FAILED(hr)) return hr;
        *out = std::nearbyint(static_cast<long double>(d));
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

template <class T>
HRESULT ToInteger(const Scalar& s, T* out) {
    long double w = 0;
    const HRESULT hr = ToWhole(s, &w);
    if (FAILED(hr)) return hr;
    if (w < static_cast<long double>(std::numeric_limits<T>::min()) ||
        w > static_cast<long double>(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    *out = static_cast<T>(w);
    return S_OK;
}

HRESULT ToReal(const Scalar& s, double* out) {
    switch (s.kind) {
    case Scalar::Empty: *out = 0; return S_OK;
    case Scalar::Int:
    case Scalar::Bool: *out = static_cast<double>(s.i); return S_OK;
    case Scalar::UInt: *out = static_cast<double>(s.u); return S_OK;
    case Scalar::Real: *out = s.d; return S_OK;
    case Scalar::Text: return ParseNumber(s.s, out);
    }
    return DISP_E_TYPEMISMATCH;
}

} // namespace

// Converts between scalar types; arrays and interfaces pass only when they already have the wanted
// type. Since it works on its own copy, dest and src may be the same VARIANT.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, unsigned short flags, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    constexpr unsigned short VARIANT_ALPHABOOL = 0x2;
    VARIANT from;
    VariantInit(&from);
    HRESULT hr = VariantCopyInd(&from, src);
    if (FAILED(hr)) return hr;
    VARIANT result;
    VariantInit(&result);
    // Ownership moves to the result, and from is emptied so that the VariantClear below does not
    // free what the result now holds.
    if (from.vt == vt) {
        result = from;
        VariantInit(&from);
    } else if (vt == VT_VARIANT) {
        hr = DISP_E_BADVARTYPE;
    } else {
        Scalar s;
        hr = ReadScalar(from, &s);
        if (SUCCEEDED(hr)) {
            result.vt = vt;
            switch (vt) {
            case VT_BSTR: {
                std::wstring text;
                switch (s.kind) {
                case Scalar::Empty: break;
                case Scalar::Int: text = std::to_wstring(s.i); break;
                case Scalar::UInt: text = std::to_wstring(s.u); break;
                case Scalar::Real: text = RealText(s.d); break;
                case Scalar::Text: text = s.s; break;
                case Scalar::Bool:
                    text = (flags & VARIANT_ALPHABOOL) ? (s.i ? L"True" : L"False") : (s.i ? L"-1" : L"0");
                    break;
                }
                result.bstrVal = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
                if (!result.bstrVal) hr = E_OUTOFMEMORY;
                break;
            }
            case VT_I1: hr = ToInteger(s, &result.cVal); break;
            case VT_I2: hr = ToInteger(s, &result.iVal); break;
            case VT_I4:
            case VT_INT: hr = ToInteger(s, &result.lVal); break;
            case VT_I8: hr = ToInteger(s, &result.llVal); break;
            case VT_UI1: hr = ToInteger(s, &result.bVal); break;
            case VT_UI2: hr = ToInteger(s, &result.uiVal); break;
            case VT_UI4:
            case VT_UINT: hr = ToInteger(s, &result.ulVal); break;
            case VT_UI8: hr = ToInteger(s, &result.ullVal); break;
            case VT_R8: hr = ToReal(s, &result.dblVal); break;
            case VT_R4: {
                double d = 0;
                hr = ToReal(s, &d);
                // Only finite values are range-tested: 1e39 overflows, while an infinity passes
                // through as one.
                if (SUCCEEDED(hr) && std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                    hr = DISP_E_OVERFLOW;
                result.fltVal = static_cast<float>(d);
                break;
            }
            case VT_BOOL: {
                double d = 0;
                // Just these spellings are taken as words. Any other text, "TRUE" included, has to
                // parse as a number, where nonzero means true.
                if (s.kind == Scalar::Text) {
                    if (s.s == L"True" || s.s == L"true" || s.s == L"#TRUE#") {
                        result.boolVal = VARIANT_TRUE;
                        break;
                    }
                    if (s.s == L"False" || s.s == L"false" || s.s == L"#FALSE#") {
                        result.boolVal = VARIANT_FALSE;
                        break;
                    }
                }
                hr = ToReal(s, &d);
                result.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
                break;
            }
            default: hr = DISP_E_TYPEMISMATCH; break;
            }
        }
        // A failed conversion leaves nothing owned in the result, so resetting it is enough and no
        // clear is needed.
        if (FAILED(hr)) VariantInit(&result);
    }
    VariantClear(&from);
    if (FAILED(hr)) return hr;
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

// ---- SAFEARRAY
namespace {

// Zero marks a type that cannot be an array element; SafeArrayCreate refuses it on that ground.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

// The product over all dimensions: 3 by 4 gives 12. A single empty dimension makes it 0, and such
// an array has a null pvData.
std::size_t ElementCount(const SAFEARRAY* a) {
    std::size_t n = 1;
    for (unsigned d = 0; d < a->cDims; ++d) n *= a->rgsabound[d].cElements;
    return n;
}

// SAFEARRAY is taken to include room for the first bound, so three dimensions add two more.
std::size_t HeaderSize(UINT dims) { return sizeof(SAFEARRAY) + (dims > 1 ? dims - 1 : 0) * sizeof(SAFEARRAYBOUND); }

// The slot keeps its stale pointer afterwards, so the caller must overwrite or free it at once.
void ReleaseElement(VARTYPE vt, void* p) {
    if (vt == VT_BSTR)
        SysFreeString(*static_cast<BSTR*>(p));
    else if (vt == VT_VARIANT)
        VariantClear(static_cast<VARIANT*>(p));
    else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && *static_cast<IUnknown**>(p))
        (*static_cast<IUnknown**>(p))->Release();
}

// Copies one element into raw storage that holds nothing.
HRESULT CopyElement(VARTYPE vt, void* dest, const void* src, ULONG size) {
    if (vt == VT_BSTR) {
        const BSTR s = *static_cast<const BSTR*>(src);
        BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(dest) = copy;
        return S_OK;
    }
    if (vt == VT_VARIANT) {
        // VariantCopy clears its destination first, and without this it would release whatever the
        // raw bytes happened to spell.
        VariantInit(static_cast<VARIANT*>(dest));
        return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(src));
    }
    std::memcpy(dest, src, size);
    if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && *static_cast<IUnknown* const*>(src))
        (*static_cast<IUnknown* const*>(src))->AddRef();
    return S_OK;
}

// The first index varies fastest. With 3 elements from 1 and 4 elements from 0, indices {2, 3}
// give 1 + 3 * 3 = 10, the eleventh element. Each index is checked against its own dimension, so
// one too large cannot slip into the next row, and an empty dimension refuses every index.
HRESULT ElementAt(SAFEARRAY* a, const LONG* indices, void** p) {
    if (!a || !indices) return E_INVALIDARG;
    std::size_t offset = 0, stride = 1;
    for (unsigned d = 0; d < a->cDims; ++d) {
        const LONG i = indices[d] - a->rgsabound[d].lLbound;
        if (i < 0 || static_cast<ULONG>(i) >= a->rgsabound[d].cElements) return DISP_E_BADINDEX;
        offset += static_cast<std::size_t>(i) * stride;
        stride *= a->rgsabound[d].cElements;
    }
    *p = static_cast<BYTE*>(a->pvData) + offset * a->cbElements;
    return S_OK;
}

} // namespace

// Returns null for an unsupported type, no dimensions, null bounds or lack of memory alike. The
// caller owns the array and releases it with SafeArrayDestroy.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
    const ULONG size = ElementSize(vt);
    if (!size || dims == 0 || !bounds) return nullptr;
    auto* a = static_cast<SAFEARRAY*>(std::calloc(1, HeaderSize(dims)));
    if (!a) return nullptr;
    a->cDims = static_cast<unsigned short>(dims);
    a->vt = vt;
    a->cbElements = size;
    for (UINT d = 0; d < dims; ++d) a->rgsabound[d] = bounds[d];
    const std::size_t n = ElementCount(a);
    // Zeroed storage makes every element valid from the start: a null text or interface, or an
    // empty VARIANT. Destroying a partly filled array relies on this.
    a->pvData = n ? std::calloc(n, size) : nullptr;
    if (n && !a->pvData) {
        std::free(a);
        return nullptr;
    }
    return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower, ULONG count) {
    const SAFEARRAYBOUND bound{count, lower};
    return SafeArrayCreate(vt, 1, &bound);
}

// The elements go before their storage, as each may own a text, a reference or a further array.
// Null is accepted, so a VARIANT with a null array can be cleared.
HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    const std::size_t n = ElementCount(a);
    for (std::size_t i = 0; i < n; ++i) ReleaseElement(a->vt, static_cast<BYTE*>(a->pvData) + i * a->cbElements);
    std::free(a->pvData);
    std::free(a);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* a, SAFEARRAY** copy) {
    if (!a || !copy) return E_INVALIDARG;
    *copy = nullptr;
    SAFEARRAY* c = SafeArrayCreate(a->vt, a->cDims, a->rgsabound);
    if (!c) return E_OUTOFMEMORY;
    const std::size_t n = ElementCount(a);
    for (std::size_t i = 0; i < n; ++i) {
        const HRESULT hr = CopyElement(a->vt, static_cast<BYTE*>(c->pvData) + i * a->cbElements,
                                       static_cast<BYTE*>(a->pvData) + i * a->cbElements, a->cbElements);
        if (FAILED(hr)) {
            // The elements not yet copied are still zero, so destroying the whole array releases
            // just those copied so far.
            SafeArrayDestroy(c);
            return hr;
        }
    }
    *copy = c;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
    *bound = a->rgsabound[dim - 1].lLbound;
    return S_OK;
}

// Dimensions count from 1 and the bound is inclusive: 3 elements from 1 give 3. An empty dimension
// gives one less than its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
    *bound = a->rgsabound[dim - 1].lLbound + static_cast<LONG>(a->rgsabound[dim - 1].cElements) - 1;
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!a || !vt) return E_INVALIDARG;
    *vt = a->vt;
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, const LONG* indices, const void* value) {
    void* p = nullptr;
    HRESULT hr = ElementAt(a, indices, &p);
    if (FAILED(hr)) return hr;
    if (!value) return E_INVALIDARG;
    // Copy first, so that a failed copy leaves the element as it was.
    alignas(VARIANT) BYTE fresh[sizeof(VARIANT)];
    // Texts and interfaces come as themselves, everything else by address.
    const bool pointer = a->vt == VT_BSTR || a->vt == VT_DISPATCH || a->vt == VT_UNKNOWN;
    // For a text or interface, value is the pointer itself, while CopyElement expects the address
    // of an element; the address of the parameter supplies it.
    hr = CopyElement(a->vt, fresh, pointer ? static_cast<const void*>(&value) : value, a->cbElements);
    if (FAILED(hr)) return hr;
    // The old element goes only after the copy exists, so an element's own text can be stored back
    // into it. The bytes of the copy are then moved in, and fresh must not be released.
    ReleaseElement(a->vt, p);
    std::memcpy(p, fresh, a->cbElements);
    return S_OK;
}

// The caller owns what it receives and must free the text, clear the VARIANT or release the
// interface. The storage at value is overwritten without being released, so it should hold nothing
// owned beforehand.
HRESULT SafeArrayGetElement(SAFEARRAY* a, const LONG* indices, void* value) {
    void* p = nullptr;
    const HRESULT hr = ElementAt(a, indices, &p);
    if (FAILED(hr)) return hr;
    if (!value) return E_INVALIDARG;
    return CopyElement(a->vt, value, p, a->cbElements);
}
