// VARIANT conversions, BSTR texts and n-dimensional SAFEARRAYs.
#include "platform/comauto.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Owns one VARIANT, so that a string or array in it is freed even when an ASSERT leaves the test
// early. Declaring the move constructor removes the copy operations, so two objects cannot end up
// clearing the same BSTR.
struct CVar {
    VARIANT v;
    CVar() { VariantInit(&v); }
    ~CVar() { VariantClear(&v); }
    static CVar I4(LONG x) {
        CVar c;
        c.v.vt = VT_I4;
        c.v.lVal = x;
        return c;
    }
    static CVar R8(double x) {
        CVar c;
        c.v.vt = VT_R8;
        c.v.dblVal = x;
        return c;
    }
    static CVar Bool(bool x) {
        CVar c;
        c.v.vt = VT_BOOL;
        c.v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
        return c;
    }
    static CVar Str(const wchar_t* s) {
        CVar c;
        c.v.vt = VT_BSTR;
        c.v.bstrVal = SysAllocString(s);
        return c;
    }
    // Takes over the bits and then empties the source; without that both destructors would free
    // the same string or array.
    CVar(CVar&& o) noexcept : v(o.v) { VariantInit(&o.v); }
};

// v must hold a VT_BSTR, since the tag is not checked. The length comes from the BSTR, so embedded
// nulls are kept.
std::wstring AsText(const VARIANT& v) { return std::wstring(v.bstrVal, SysStringLen(v.bstrVal)); }

// True is stored as -1 and therefore reads "-1". A whole double is written without a decimal
// point, and 1e20 switches to an exponent.
TEST(Variant, ChangesTypeToText) {
    const struct {
        CVar in;
        const wchar_t* text;
    } cases[] = {{CVar::I4(-42), L"-42"},           {CVar::R8(0.1), L"0.1"},
                 {CVar::R8(1234567.0), L"1234567"}, {CVar::R8(1e20), L"1E+20"},
                 {CVar::R8(-2.5), L"-2.5"},         {CVar::Bool(true), L"-1"},
                 {CVar::Bool(false), L"0"},         {CVar(), L""},
                 {CVar::Str(L"as is"), L"as is"}};
    for (const auto& c : cases) {
        CVar out;
        ASSERT_EQ(VariantChangeType(&out.v, &c.in.v, 0, VT_BSTR), S_OK) << c.in.v.vt;
        EXPECT_EQ(out.v.vt, VT_BSTR);
        EXPECT_EQ(AsText(out.v), c.text);
    }
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. At the limits,
// 2147483648.0 is one past the largest LONG and overflows, while -2147483648.0 is exactly the
// smallest and fits.
TEST(Variant, ChangesTypeToIntegersWithRangeChecks) {
    const struct {
        CVar in;
        VARTYPE to;
        HRESULT hr;
        long long value;
    } cases[] = {
        {CVar::Str(L" 512 "), VT_I4, S_OK, 512},
        {CVar::Str(L"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {CVar::Str(L""), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {CVar::Str(L"1e3"), VT_I4, S_OK, 1000},
        {CVar::R8(2.5), VT_I4, S_OK, 2},
        {CVar::R8(3.5), VT_I4, S_OK, 4},
        {CVar::R8(-2.5), VT_I4, S_OK, -2},
        {CVar::R8(2147483648.0), VT_I4, DISP_E_OVERFLOW, 0},
        {CVar::R8(-2147483648.0), VT_I4, S_OK, -2147483648LL},
        {CVar::I4(70000), VT_I2, DISP_E_OVERFLOW, 0},
        {CVar::I4(-1), VT_UI4, DISP_E_OVERFLOW, 0},
        {CVar::I4(255), VT_UI1, S_OK, 255},
        {CVar::Bool(true), VT_I4, S_OK, -1},
        {CVar(), VT_I4, S_OK, 0},
    };
    for (const auto& c : cases) {
        // Starts at 77 so that a failed conversion can be seen to leave both type and value alone.
        CVar out = CVar::I4(77);
        EXPECT_EQ(VariantChangeType(&out.v, &c.in.v, 0, c.to), c.hr) << c.in.v.vt << "->" << c.to;
        if (c.hr != S_OK) {
            EXPECT_EQ(out.v.vt, VT_I4) << "left as it was";
            EXPECT_EQ(out.v.lVal, 77);
            continue;
        }
        // Widening to 64 bits lets a single member, llVal, be compared for the different target
        // types.
        CVar wide;
        ASSERT_EQ(VariantChangeType(&wide.v, &out.v, 0, VT_I8), S_OK);
        EXPECT_EQ(wide.v.llVal, c.value);
    }
}

// Texts read as numbers in the C locale whatever the process's locale.
TEST(Variant, ReadsNumbersInTheCLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the storage that the returned pointer
    // refers to.
    const std::string saved = old ? old : "C";
    // German uses a decimal comma, so a conversion that followed the process's locale would not
    // read "0.5" as one half.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CVar in = CVar::Str(L"0.5");
    CVar out;
    EXPECT_EQ(VariantChangeType(&out.v, &in.v, 0, VT_R8), S_OK);
    EXPECT_EQ(out.v.dblVal, 0.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Variant, ChangesTypeInPlaceAndThroughReferences) {
    CVar v = CVar::I4(12);
    // Source and destination are the same variant, so the 12 has to be read before the destination
    // is overwritten.
    ASSERT_EQ(VariantChangeType(&v.v, &v.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(AsText(v.v), L"12");
    LONG target = 9;
    // A plain VARIANT and not a CVar, since it only borrows target and has nothing to free.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    CVar out;
    ASSERT_EQ(VariantChangeType(&out.v, &ref, 0, VT_R8), S_OK);
    EXPECT_EQ(out.v.dblVal, 9.0);
    CVar arr;
    arr.v.vt = VT_ARRAY | VT_VARIANT;
    arr.v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    EXPECT_EQ(VariantChangeType(&out.v, &arr.v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST(SafeArray, HoldsElementsOfManyDimensions) {
    // Each bound is a count followed by a lower bound, so the indexes run from 1 to 2, -1 to 1 and
    // 0 to 1, which makes 2 * 3 * 2 = 12 elements.
    const SAFEARRAYBOUND bounds[] = {{2, 1}, {3, -1}, {2, 0}};
    SAFEARRAY* a = SafeArrayCreate(VT_BSTR, 3, bounds);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 3u);
    LONG lo = 0, hi = 0;
    // Dimensions count from 1: number 2 is the middle one, whose upper bound is -1 + 3 - 1 = 1,
    // and number 4 does not exist.
    EXPECT_EQ(SafeArrayGetLBound(a, 2, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 2, &hi), S_OK);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 1);
    EXPECT_EQ(SafeArrayGetUBound(a, 4, &hi), DISP_E_BADINDEX);
    for (LONG i = 1; i <= 2; ++i)
        for (LONG j = -1; j <= 1; ++j)
            for (LONG k = 0; k <= 1; ++k) {
                const LONG at[] = {i, j, k};
                const std::wstring text = std::to_wstring(i) + L"," + std::to_wstring(j) + L"," + std::to_wstring(k);
                BSTR s = SysAllocString(text.c_str());
                ASSERT_EQ(SafeArrayPutElement(a, at, s), S_OK); // copied in
                SysFreeString(s);
            }
    const LONG outside[] = {3, 0, 0};
    BSTR s = nullptr;
    EXPECT_EQ(SafeArrayGetElement(a, outside, &s), DISP_E_BADINDEX);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    // Destroyed before the copy is read, so that a copy which shared its strings would not go
    // unnoticed.
    SafeArrayDestroy(a);
    const LONG at[] = {2, 0, 1};
    ASSERT_EQ(SafeArrayGetElement(copy, at, &s), S_OK);
    EXPECT_EQ(std::wstring(s, SysStringLen(s)), L"2,0,1");
    SysFreeString(s);
    SafeArrayDestroy(copy);
}

TEST(SafeArray, VariantsCopyTheirArrays) {
    CVar v;
    v.v.vt = VT_ARRAY | VT_VARIANT;
    v.v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    CVar text = CVar::Str(L"kept");
    const LONG one[] = {1};
    ASSERT_EQ(SafeArrayPutElement(v.v.parray, one, &text.v), S_OK);
    CVar copy;
    ASSERT_EQ(VariantCopy(&copy.v, &v.v), S_OK);
    EXPECT_NE(copy.v.parray, v.v.parray);
    // The original goes first here too: "kept" must survive in the copy's own array.
    VariantClear(&v.v);
    CVar element;
    ASSERT_EQ(SafeArrayGetElement(copy.v.parray, one, &element.v), S_OK);
    EXPECT_EQ(AsText(element.v), L"kept");
}

TEST(Bstr, KeepsItsLengthAndEmbeddedNuls) {
    // The length counts the null in the middle, giving 3; s[3] is the terminator that
    // SysAllocStringLen adds beyond it.
    BSTR s = SysAllocStringLen(L"a\0b", 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[3], L'\0');
    SysFreeString(s);
    // A null BSTR counts as a text of length 0, yet allocating from null gives null and not an
    // empty string.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

} // namespace
