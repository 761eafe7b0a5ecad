// CComVariant: a VARIANT that owns its content (ATL's shape): copies are
// deep, assignment replaces the content, destruction frees it.
#pragma once

#include "platform/comauto.h"

class CComVariant : public VARIANT {
public:
    CComVariant() { VariantInit(this); }
    CComVariant(const CComVariant& other) : CComVariant() { VariantCopy(this, &other); }
    CComVariant(const VARIANT& other) : CComVariant() { VariantCopy(this, &other); }
    // A string variant (VT_BSTR) with the text.
    CComVariant(const wchar_t* text) : CComVariant() { *this = text; }
    ~CComVariant() { VariantClear(this); }

    CComVariant& operator=(const CComVariant& other) {
        if (this != &other) Copy(&other);
        return *this;
    }
    CComVariant& operator=(const wchar_t* text) {
        VariantClear(this);
        vt = VT_BSTR;
        bstrVal = SysAllocString(text ? text : L"");
        return *this;
    }

    HRESULT Clear() { return VariantClear(this); }
    HRESULT Copy(const VARIANT* source) {
        VariantClear(this);
        return VariantCopy(this, source);
    }
    // In place, or from the source when one is given.
    HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr) {
        return VariantChangeType(this, source ? source : this, 0, type);
    }
};
