// COleSafeArray: a VARIANT that owns one SAFEARRAY, as automation arguments
// arrive and leave. Failed array calls throw a new COleException (the
// catcher deletes it); elements are read as VARIANTs whatever the array's
// element type, so that callers look at one shape.
#pragma once

#include "platform/comauto.h"
#include "platform/ui/olecontainer.h"

class COleSafeArray : public VARIANT {
public:
    COleSafeArray() { VariantInit(this); }
    // Takes the array; vt is its VARIANT type (VT_ARRAY | element type).
    COleSafeArray(SAFEARRAY* array, VARTYPE type) : COleSafeArray() {
        vt = type;
        parray = array;
    }
    COleSafeArray(const COleSafeArray&) = delete;
    COleSafeArray& operator=(const COleSafeArray&) = delete;
    ~COleSafeArray() { VariantClear(this); }

    // A one-dimensional array of count elements of type from lower on.
    void CreateOneDim(VARTYPE type, ULONG count, LONG lower = 0);
    UINT GetDim() const;
    LONG GetLBound(UINT dim) const;
    LONG GetUBound(UINT dim) const;
    // The element at index of a one-dimensional array as a new VARIANT (the
    // caller clears it).
    void GetVariantElement(LONG index, VARIANT* out) const;
    // Puts the value (a VARIANT for a VARIANT array, else the matching
    // member) at index; texts and interfaces are copied.
    void PutElement(LONG index, const void* value);
    // Hands the array over to the caller and leaves this object empty.
    VARIANT Detach();
};
