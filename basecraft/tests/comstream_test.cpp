// VARIANT values written to a wide stream, as log messages take them.
#include "basecraft/comstream.h"
#include "platform/comauto.h"

#include <gtest/gtest.h>

#include <sstream>

// Named: the unity build joins the tests' anonymous namespaces.
namespace comstream_test {

// An exception from the insertion passes through to the caller, which the type mismatch test
// relies on.
std::wstring Written(const VARIANT& v) {
    std::wostringstream out;
    out << v;
    return out.str();
}

TEST(VariantStream, WritesEachTypeAsItsText) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(Written(v), L"");
    // Retagging without VariantClear leaks nothing here, since no value before the BSTR owns
    // memory.
    v.vt = VT_NULL;
    EXPECT_EQ(Written(v), L"");
    v.vt = VT_I4;
    v.lVal = -7;
    EXPECT_EQ(Written(v), L"-7");
    v.vt = VT_UI1;
    v.bVal = 200;
    // The byte comes out as a number, not as the character with code 200.
    EXPECT_EQ(Written(v), L"200");
    v.vt = VT_R8;
    v.dblVal = 0.25;
    EXPECT_EQ(Written(v), L"0.25");
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    // VARIANT_TRUE is -1, and the text is that number rather than a word.
    EXPECT_EQ(Written(v), L"-1");
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(L"x\0y", 3);
    // Both lengths are explicit because the text holds a null: without the 3, the expected string
    // would end after "x".
    EXPECT_EQ(Written(v), std::wstring(L"x\0y", 3));
    VariantClear(&v);
}

TEST(VariantStream, AValueWithoutTextThrowsItsComError) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    try {
        Written(v);
        // This failure is non-fatal, so the array is still released below.
        ADD_FAILURE() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
    VariantClear(&v);
}

} // namespace comstream_test
