/*
 * Copies picture bytes out of a VARIANT: follows one variant reference, finds the SAFEARRAY held
 * directly or by reference, and takes it only with one dimension and one-byte elements.
 */
#include "thumbsheet/variantbytes.h"

namespace NPIVariant {

std::unique_ptr<std::vector<BYTE>> ByteArray(const VARIANT& value) {
    const VARIANT* v = &value;
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) v = v->pvarVal;
    SAFEARRAY* array = nullptr;
    if ((v->vt & ~VT_BYREF & ~VT_TYPEMASK) != VT_ARRAY) return nullptr;
    array = (v->vt & VT_BYREF) ? (v->byref ? *static_cast<SAFEARRAY**>(v->byref) : nullptr) : v->parray;
    if (!array || SafeArrayGetDim(array) != 1 || array->cbElements != 1) return nullptr;
    const ULONG count = array->rgsabound[0].cElements;
    // An empty array may lack data and gives an empty vector, not null.
    if (count && !array->pvData) return nullptr;
    const auto* data = static_cast<const BYTE*>(array->pvData);
    return std::make_unique<std::vector<BYTE>>(data, data + count);
}

} // namespace NPIVariant
