// What the automation tests share: arrays built as script callers send
// them, a handler that keeps the last error, and the log in English.
#pragma once

#include "basecraft/guserinfo.h"
#include "common/services/lvcomcommandhandler.h"
#include "platform/comvariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NComTest {

class CHandler : public CLVComCommandHandler {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    // The recorded text; empty for none.
    std::string Last() {
        wchar_t* text = nullptr;
        GetLastError(&text);
        const std::string out = text ? CString(text).ToUtf8() : std::string();
        SysFreeString(text);
        return out;
    }
};

inline CComVariant Number(long n) {
    CComVariant v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

inline CComVariant Typed(VARTYPE type, long n = 0) {
    CComVariant v;
    v.vt = type;
    v.lVal = n;
    return v;
}

// A one-dimensional VARIANT array from lower on.
inline CComVariant Array(const std::vector<CComVariant>& elements, LONG lower = 0) {
    CComVariant out;
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = SafeArrayCreateVector(VT_VARIANT, lower, static_cast<ULONG>(elements.size()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const LONG at = lower + static_cast<LONG>(i);
        SafeArrayPutElement(out.parray, &at, static_cast<const VARIANT*>(&elements[i]));
    }
    return out;
}

// A two-by-two VARIANT array of texts.
inline CComVariant Square() {
    CComVariant out;
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG i = 0; i < 2; ++i)
        for (LONG k = 0; k < 2; ++k) {
            const LONG at[2] = {i, k};
            const CComVariant text(L"1.2.3");
            SafeArrayPutElement(out.parray, at, static_cast<const VARIANT*>(&text));
        }
    return out;
}

// English log lines for every test of the program.
class CEnglishLog : public ::testing::Environment {
public:
    void SetUp() override { CGUserInfo::Instance()->SetLanguage(L"en-us"); }
};

} // namespace NComTest
