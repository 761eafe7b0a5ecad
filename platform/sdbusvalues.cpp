// VARIANTs in and out of D-Bus messages: the basic types one to one, a
// VARIANT as "v" with the type its value has, arrays as D-Bus arrays (one
// level per dimension), objects as paths.
#include "platform/sdbusautomation.h"

#include <cstdint>

namespace NPlat::NBusAuto {
namespace {

// The VARIANT type of a basic D-Bus type; VT_EMPTY where there is none.
VARTYPE VarTypeOf(char type) {
    // Texts and signatures share VT_BSTR, so a "g" that was read goes out again as "s". ReadArray
    // takes VT_EMPTY as the sign to refuse an element type.
    switch (type) {
    case 's':
    case 'g': return VT_BSTR;
    case 'i': return VT_I4;
    case 'u': return VT_UI4;
    case 'n': return VT_I2;
    case 'q': return VT_UI2;
    case 'y': return VT_UI1;
    case 'b': return VT_BOOL;
    case 'd': return VT_R8;
    case 'x': return VT_I8;
    case 't': return VT_UI8;
    case 'o': return VT_DISPATCH;
    case 'v': return VT_VARIANT;
    default: return VT_EMPTY;
    }
}

// Where the element of a SAFEARRAY of vt goes for SafeArrayPutElement: a
// text or an interface as itself, anything else by its address.
const void* PutAddress(const VARIANT& v, VARTYPE vt) {
    // The test is on the array's type, not on v.vt: in an array of VARIANTs an item that holds a
    // text must go in whole, as &v.
    if (vt == VT_BSTR) return v.bstrVal;
    if (vt == VT_DISPATCH) return v.pdispVal;
    if (vt == VT_VARIANT) return &v;
    return &v.llVal; // every numeric member of the union starts there
}

// Reads one value of a single-character type. vt is set only after the read succeeded, so a failed
// read leaves VT_EMPTY. sd-bus answers 0 at the end of a container, which counts as a mismatch
// just like a negative code.
HRESULT ReadBasic(sd_bus_message* m, char type, VARIANT* value, IObjectPaths& paths) {
    VariantInit(value);
    int r = 0;
    switch (type) {
    case 's':
    case 'g':
    case 'o': {
        const char* text = nullptr;
        r = sd_bus_message_read_basic(m, type, &text);
        // text points into memory of the message, so it is turned into an object or a BSTR before
        // returning. The break leads to the test of r below the switch.
        if (r <= 0) break;
        if (type == 'o') {
            IDispatch* object = nullptr;
            const HRESULT hr = paths.ObjectOf(text, &object);
            if (FAILED(hr)) return hr;
            value->vt = VT_DISPATCH;
            // The reference got from ObjectOf passes to value without another AddRef; clearing
            // value releases it.
            value->pdispVal = object;
            return S_OK;
        }
        const CString wide = CString::FromUtf8(text);
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocStringLen(wide.GetString(), static_cast<UINT>(wide.GetLength()));
        return value->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    case 'b': {
        // sd-bus writes a boolean as an int, which is wider than boolVal, so it goes through a
        // local and becomes VARIANT_TRUE (-1) or VARIANT_FALSE (0).
        int b = 0;
        r = sd_bus_message_read_basic(m, type, &b);
        value->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case 'i': r = sd_bus_message_read_basic(m, type, &value->lVal); break;
    case 'u': r = sd_bus_message_read_basic(m, type, &value->ulVal); break;
    case 'n': r = sd_bus_message_read_basic(m, type, &value->iVal); break;
    case 'q': r = sd_bus_message_read_basic(m, type, &value->uiVal); break;
    case 'y': r = sd_bus_message_read_basic(m, type, &value->bVal); break;
    case 'd': r = sd_bus_message_read_basic(m, type, &value->dblVal); break;
    case 'x': r = sd_bus_message_read_basic(m, type, &value->llVal); break;
    case 't': r = sd_bus_message_read_basic(m, type, &value->ullVal); break;
    default: return DISP_E_TYPEMISMATCH;
    }
    if (r <= 0) return DISP_E_TYPEMISMATCH;
    value->vt = VarTypeOf(type);
    return S_OK;
}

// Collects the elements first, because their number is known only at the end of the container.
// element comes without the leading 'a': "aai" arrives as "ai" and gives a VT_ARRAY | VT_VARIANT
// whose items are VT_ARRAY | VT_I4. A dictionary "a{sv}" arrives as "{sv}", finds no type and is
// refused before the container is entered.
HRESULT ReadArray(sd_bus_message* m, const std::string& element, VARIANT* value, IObjectPaths& paths) {
    // Basic elements make an array of their type; variants and inner arrays
    // an array of VARIANTs.
    VARTYPE vt = element.size() == 1 ? VarTypeOf(element[0]) : static_cast<VARTYPE>(VT_EMPTY);
    if (element[0] == 'a') vt = VT_VARIANT;
    if (vt == VT_EMPTY) return DISP_E_TYPEMISMATCH;
    if (sd_bus_message_enter_container(m, 'a', element.c_str()) <= 0) return DISP_E_TYPEMISMATCH;
    std::vector<VARIANT> items;
    HRESULT hr = S_OK;
    for (;;) {
        // Positive means the end, zero that elements remain, negative an error. An empty array
        // therefore leaves at once with S_OK and becomes a vector of size 0.
        const int more = sd_bus_message_at_end(m, false);
        if (more < 0) hr = DISP_E_TYPEMISMATCH;
        if (more != 0) break;
        VARIANT item;
        hr = ReadValue(m, element, &item, paths);
        if (FAILED(hr)) break;
        items.push_back(item);
    }
    // Leaving the container moves the read position behind the array, where the caller's next read
    // starts. After a failed element it stays entered, so m cannot be read on from there.
    if (SUCCEEDED(hr) && sd_bus_message_exit_container(m) < 0) hr = DISP_E_TYPEMISMATCH;
    SAFEARRAY* array = nullptr;
    if (SUCCEEDED(hr)) {
        array = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(items.size()));
        if (!array) hr = E_OUTOFMEMORY;
    }
    for (std::size_t i = 0; SUCCEEDED(hr) && i < items.size(); ++i) {
        const LONG index = static_cast<LONG>(i);
        hr = SafeArrayPutElement(array, &index, PutAddress(items[i], vt));
    }
    // SafeArrayPutElement stored its own copies and references, so the items are cleared on
    // success as well as on failure.
    for (VARIANT& item : items) VariantClear(&item);
    if (FAILED(hr)) {
        if (array) SafeArrayDestroy(array);
        return hr;
    }
    VariantInit(value);
    value->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    value->parray = array;
    return S_OK;
}

// The element at the indices as a VARIANT of its own (copied).
HRESULT ElementOf(SAFEARRAY* array, const LONG* indices, VARIANT* out) {
    // out is valid from the start and gets its vt only after a successful copy, so AppendDimension
    // can clear it whatever the result.
    VariantInit(out);
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &vt))) return DISP_E_BADVARTYPE;
    HRESULT hr;
    switch (vt) {
    // Here the element brings its own vt; the other types yield the bare value, and vt is set
    // afterwards.
    case VT_VARIANT: return SafeArrayGetElement(array, indices, out);
    case VT_BSTR: hr = SafeArrayGetElement(array, indices, &out->bstrVal); break;
    case VT_DISPATCH: hr = SafeArrayGetElement(array, indices, &out->pdispVal); break;
    case VT_UNKNOWN: hr = SafeArrayGetElement(array, indices, &out->punkVal); break;
    default: hr = SafeArrayGetElement(array, indices, &out->llVal); break;
    }
    if (SUCCEEDED(hr)) out->vt = vt;
    return hr;
}

// Writes one dimension and calls itself for the next, with one 'a' less each time. A 2 by 3 array
// of VT_I4 under "aai" opens one array of "ai", in it two arrays of "i", and appends three numbers
// to each. All levels share indices and set only their own slot, so at the last dimension it names
// a full element.
HRESULT AppendDimension(sd_bus_message* m, const std::string& signature, SAFEARRAY* array, UINT dim,
                        std::vector<LONG>& indices, IObjectPaths& paths) {
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, dim, &lower)) || FAILED(SafeArrayGetUBound(array, dim, &upper)))
        return DISP_E_BADINDEX;
    const std::string element = signature.substr(1);
    if (sd_bus_message_open_container(m, 'a', element.c_str()) < 0) return DISP_E_TYPEMISMATCH;
    // The bounds are the array's own and need not start at 0: 1 to 3 gives three elements. An
    // upper bound below the lower one gives an empty D-Bus array.
    for (LONG i = lower; i <= upper; ++i) {
        indices[dim - 1] = i;
        HRESULT hr;
        if (dim < SafeArrayGetDim(array)) {
            hr = AppendDimension(m, element, array, dim + 1, indices, paths);
        } else {
            VARIANT item;
            hr = ElementOf(array, indices.data(), &item);
            if (SUCCEEDED(hr)) hr = AppendValue(m, element, item, paths);
            VariantClear(&item);
        }
        if (FAILED(hr)) return hr;
    }
    return sd_bus_message_close_container(m) < 0 ? DISP_E_TYPEMISMATCH : S_OK;
}

// sd-bus reads as many bytes as type says from the address of item, so member must have that
// width, as the two-byte iVal has for 'n'. If the conversion fails, its code is returned and
// nothing is appended.
template <class T>
HRESULT AppendConverted(sd_bus_message* m, char type, const VARIANT& value, VARTYPE vt, T VARIANT::*member) {
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeType(&converted, &value, 0, vt);
    if (FAILED(hr)) return hr;
    const T item = converted.*member;
    VariantClear(&converted);
    return sd_bus_message_append_basic(m, type, &item) < 0 ? DISP_E_TYPEMISMATCH : S_OK;
}

} // namespace

// The by-reference flag is ignored but VT_ARRAY is not, so an array type matches no case and gives
// the empty string, which callers take as "cannot be sent".
std::string SignatureOf(VARTYPE vt) {
    switch (vt & ~VT_BYREF) {
    case VT_BSTR: return "s";
    case VT_I4:
    case VT_INT: return "i";
    case VT_UI4:
    case VT_UINT: return "u";
    case VT_I2: return "n";
    case VT_UI2: return "q";
    case VT_UI1: return "y";
    case VT_BOOL: return "b";
    case VT_R8: return "d";
    case VT_I8: return "x";
    case VT_UI8: return "t";
    case VT_DISPATCH: return "o";
    case VT_VARIANT: return "v";
    default: return std::string();
    }
}

// Picks the type under which a VARIANT travels when the signature asks only for "v". VT_I1 and
// VT_R4 have no D-Bus counterpart and widen to "n" and "d".
std::string SignatureOfVariant(const VARIANT& value) {
    const VARTYPE vt = value.vt;
    if (vt == (VT_BYREF | VT_VARIANT)) return value.pvarVal ? SignatureOfVariant(*value.pvarVal) : std::string();
    if (vt & VT_ARRAY) {
        if (!value.parray) return std::string();
        const VARTYPE element = vt & VT_TYPEMASK;
        // SignatureOf does not know VT_UNKNOWN, so it is handled here. Two dimensions of VT_BSTR
        // give "aas"; an element without a type makes the whole signature empty.
        const std::string inner = element == VT_UNKNOWN ? "o" : SignatureOf(element);
        return inner.empty() ? inner : std::string(SafeArrayGetDim(value.parray), 'a') + inner;
    }
    switch (vt & ~VT_BYREF) {
    // Nothing has no D-Bus type: it travels as an empty array.
    case VT_EMPTY:
    case VT_NULL: return "av";
    case VT_I1: return "n";
    case VT_R4: return "d";
    case VT_ERROR: return "i";
    case VT_UNKNOWN: return "o";
    default: return SignatureOf(vt);
    }
}

// Expects one complete type and reads it at the current position of m. On failure value holds
// nothing that needs clearing.
HRESULT ReadValue(sd_bus_message* m, const std::string& signature, VARIANT* value, IObjectPaths& paths) {
    VariantInit(value);
    if (signature.empty()) return DISP_E_TYPEMISMATCH;
    if (signature[0] == 'a') return ReadArray(m, signature.substr(1), value, paths);
    if (signature == "v") {
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_peek_type(m, &type, &contents) <= 0 || type != 'v' || !contents)
            return DISP_E_TYPEMISMATCH;
        const std::string inner = contents;
        if (sd_bus_message_enter_container(m, 'v', inner.c_str()) <= 0) return DISP_E_TYPEMISMATCH;
        // The contents take the place of the variant: a "v" holding an "i" gives a plain VT_I4,
        // and variants within variants collapse to the innermost value.
        const HRESULT hr = ReadValue(m, inner, value, paths);
        if (FAILED(hr)) return hr;
        if (sd_bus_message_exit_container(m) < 0) {
            VariantClear(value);
            return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }
    if (signature.size() != 1) return DISP_E_TYPEMISMATCH;
    return ReadBasic(m, signature[0], value, paths);
}

// The signature decides what is written and value is converted to it; only under "v" does the
// value choose its own type. A failure may leave containers open in m, so the message is then of
// no further use.
HRESULT AppendValue(sd_bus_message* m, const std::string& signature, const VARIANT& value, IObjectPaths& paths) {
    if (value.vt & VT_BYREF) {
        VARIANT direct;
        VariantInit(&direct);
        // VariantCopyInd follows the reference, so the second call gets a direct value and the
        // code below can read the union members as they are.
        HRESULT hr = VariantCopyInd(&direct, &value);
        if (SUCCEEDED(hr)) hr = AppendValue(m, signature, direct, paths);
        VariantClear(&direct);
        return hr;
    }
    if (signature.empty()) return DISP_E_BADVARTYPE;
    if (signature == "v") {
        const std::string inner = SignatureOfVariant(value);
        if (inner.empty()) return DISP_E_BADVARTYPE;
        if (sd_bus_message_open_container(m, 'v', inner.c_str()) < 0) return DISP_E_TYPEMISMATCH;
        // The same value is written again under its own type. VT_EMPTY has the inner signature
        // "av", so this call reaches the array branch and writes an empty array into the variant.
        const HRESULT hr = AppendValue(m, inner, value, paths);
        if (FAILED(hr)) return hr;
        return sd_bus_message_close_container(m) < 0 ? DISP_E_TYPEMISMATCH : S_OK;
    }
    if (signature[0] == 'a') {
        if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
            if (sd_bus_message_open_container(m, 'a', signature.c_str() + 1) < 0) return DISP_E_TYPEMISMATCH;
            return sd_bus_message_close_container(m) < 0 ? DISP_E_TYPEMISMATCH : S_OK;
        }
        if (!(value.vt & VT_ARRAY) || !value.parray) return DISP_E_TYPEMISMATCH;
        std::vector<LONG> indices(SafeArrayGetDim(value.parray), 0);
        // The signature needs exactly one 'a' per dimension. In "aai" the first other character is
        // at 2, which fits two dimensions only; "aa" names no element, gives npos and is refused.
        if (indices.empty() || signature.find_first_not_of('a') != indices.size()) return DISP_E_TYPEMISMATCH;
        return AppendDimension(m, signature, value.parray, 1, indices, paths);
    }
    switch (signature.size() == 1 ? signature[0] : '\0') {
    case 's': {
        VARIANT text;
        VariantInit(&text);
        const HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
        if (FAILED(hr)) return hr;
        // A null BSTR is sent as an empty text.
        const std::string utf8 = CString(text.bstrVal ? text.bstrVal : L"").ToUtf8();
        VariantClear(&text);
        return sd_bus_message_append_basic(m, 's', utf8.c_str()) < 0 ? DISP_E_TYPEMISMATCH : S_OK;
    }
    case 'o': {
        IUnknown* object = nullptr;
        if (value.vt == VT_DISPATCH)
            object = value.pdispVal;
        else if (value.vt == VT_UNKNOWN)
            object = value.punkVal;
        else if (value.vt != VT_EMPTY && value.vt != VT_NULL)
            return DISP_E_TYPEMISMATCH;
        std::string path;
        // VT_EMPTY and VT_NULL arrive here as a null object, so PathOf decides which path, if any,
        // stands for no object.
        const HRESULT hr = paths.PathOf(object, &path);
        if (FAILED(hr)) return hr;
        return sd_bus_message_append_basic(m, 'o', path.c_str()) < 0 ? DISP_E_TYPEMISMATCH : S_OK;
    }
    case 'b': {
        VARIANT flag;
        VariantInit(&flag);
        const HRESULT hr = VariantChangeType(&flag, &value, 0, VT_BOOL);
        if (FAILED(hr)) return hr;
        // sd-bus takes a boolean through a pointer to int, so the 16-bit boolVal is not passed
        // directly.
        const int b = flag.boolVal ? 1 : 0;
        return sd_bus_message_append_basic(m, 'b', &b) < 0 ? DISP_E_TYPEMISMATCH : S_OK;
    }
    case 'i': return AppendConverted(m, 'i', value, VT_I4, &VARIANT::lVal);
    case 'u': return AppendConverted(m, 'u', value, VT_UI4, &VARIANT::ulVal);
    case 'n': return AppendConverted(m, 'n', value, VT_I2, &VARIANT::iVal);
    case 'q': return AppendConverted(m, 'q', value, VT_UI2, &VARIANT::uiVal);
    case 'y': return AppendConverted(m, 'y', value, VT_UI1, &VARIANT::bVal);
    case 'd': return AppendConverted(m, 'd', value, VT_R8, &VARIANT::dblVal);
    case 'x': return AppendConverted(m, 'x', value, VT_I8, &VARIANT::llVal);
    case 't': return AppendConverted(m, 't', value, VT_UI8, &VARIANT::ullVal);
    default: return DISP_E_BADVARTYPE;
    }
}

} // namespace NPlat::NBusAuto
