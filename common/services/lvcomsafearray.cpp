/*
 * Wraps the SAFEARRAY calls so that a failure becomes a thrown COleException, and sends reads and
 * writes through ComSafeArrayOf first, which refuses a VARIANT that holds no array. CreateOneDim
 * fills the object, PutElement and GetVariantElement copy values in and out, and Detach gives the
 * array away.
 */
#include "common/services/lvcomsafearray.h"

namespace {

void ComSafeArrayCheck(HRESULT hr) {
    if (FAILED(hr)) throw new COleException(hr);
}

SAFEARRAY* ComSafeArrayOf(const VARIANT& v) {
    if (!(v.vt & VT_ARRAY) || !v.parray) throw new COleException(E_INVALIDARG);
    return v.parray;
}

} // namespace

void COleSafeArray::CreateOneDim(VARTYPE type, ULONG count, LONG lower) {
    SAFEARRAY* array = SafeArrayCreateVector(type, lower, count);
    if (!array) throw new COleException(E_OUTOFMEMORY);
    // The old content goes only after the new array exists, so that a failed allocation leaves the
    // object as it was.
    VariantClear(this);
    vt = static_cast<VARTYPE>(VT_ARRAY | type);
    parray = array;
}

UINT COleSafeArray::GetDim() const { return SafeArrayGetDim(ComSafeArrayOf(*this)); }

LONG COleSafeArray::GetLBound(UINT dim) const {
    LONG bound = 0;
    ComSafeArrayCheck(SafeArrayGetLBound(ComSafeArrayOf(*this), dim, &bound));
    return bound;
}

LONG COleSafeArray::GetUBound(UINT dim) const {
    LONG bound = 0;
    ComSafeArrayCheck(SafeArrayGetUBound(ComSafeArrayOf(*this), dim, &bound));
    return bound;
}

void COleSafeArray::GetVariantElement(LONG index, VARIANT* out) const {
    SAFEARRAY* array = ComSafeArrayOf(*this);
    if (SafeArrayGetDim(array) != 1) throw new COleException(DISP_E_BADINDEX);
    VARTYPE type = VT_EMPTY;
    ComSafeArrayCheck(SafeArrayGetVartype(array, &type));
    VariantInit(out);
    switch (type) {
    case VT_VARIANT: ComSafeArrayCheck(SafeArrayGetElement(array, &index, out)); break;
    case VT_BSTR: {
        BSTR text = nullptr;
        ComSafeArrayCheck(SafeArrayGetElement(array, &index, &text));
        out->vt = VT_BSTR;
        out->bstrVal = text;
        break;
    }
    case VT_I4:
    case VT_INT:
    case VT_UINT:
    case VT_UI4: {
        // These four types are 32 bits wide, so one LONG takes the bits unchanged and vt tells the
        // reader how to see them.
        LONG number = 0;
        ComSafeArrayCheck(SafeArrayGetElement(array, &index, &number));
        out->vt = type;
        out->lVal = number;
        break;
    }
    default: throw new COleException(DISP_E_BADVARTYPE);
    }
}

void COleSafeArray::PutElement(LONG index, const void* value) {
    ComSafeArrayCheck(SafeArrayPutElement(ComSafeArrayOf(*this), &index, value));
}

VARIANT COleSafeArray::Detach() {
    VARIANT out = *this;
    // Resets without freeing: the returned VARIANT now owns the array, and the destructor finds
    // nothing to clear.
    VariantInit(this);
    return out;
}
