// libFuzzer target: automation arguments built from any bytes (numbers,
// texts, empties, nested, multi-dimensional and offset arrays, references,
// script array objects, null objects) read as UID entries, as tag formats
// and as parallel tag and value arrays of a query.
#include "basecraft/logstream.h"
#include "common/services/comqueryitem.h"
#include "common/services/lvcomcommandhandler.h"
#include "common/services/lvcomutils.h"
#include "platform/comvariant.h"
#include "platform/typelib.h"
#include "tagstream/set.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Offers no interface at all, so a reader that asks this handler for one has to cope with null.
class CFuzzHandler : public CLVComCommandHandler {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
};

// Reads the input strictly forwards. Past the end Byte() yields 0 without moving on, so an input
// of any length, even an empty one, still decodes to a complete pair of arguments.
class CFuzzBytes {
public:
    CFuzzBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool Empty() const { return m_at >= m_size; }
    uint32_t Word() {
        uint32_t v = 0;
        // The first byte read becomes the highest one: 01 02 03 04 gives 0x01020304.
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    // A short text, most of it from the characters of UIDs and tags.
    CString Text() {
        static const wchar_t kChars[] = L"0123456789.;\\@xX abcdefABCDEF\t-+\u00e9\u4e2d";
        // The length, 0 to 23, is fixed before the characters are read. If the input ends early,
        // the rest of the text is filled with '0', the first entry of kChars.
        const int length = Byte() % 24;
        std::wstring s;
        for (int i = 0; i < length; ++i) {
            const uint8_t b = Byte();
            // The size of kChars is reduced by one to leave out its terminating null. Bytes from
            // 200 up bypass the table and become the characters U+00C8 to U+00FF.
            s.push_back(b < 200 ? kChars[b % (sizeof(kChars) / sizeof(wchar_t) - 1)] : static_cast<wchar_t>(b));
        }
        return CString(s);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The names are the decimal digits of their ids, which is the mapping GetIDsOfNames relies on. All
// four are listed whatever the object holds, so with two values the names "2" and "3" exist, but
// Invoke refuses them.
const TYPELIB_MEMBER kFuzzMembers[] = {{0, L"0", nullptr}, {1, L"1", nullptr}, {2, L"2", nullptr}, {3, L"3", nullptr}};
const GUID kFuzzArrayGuid{0x6a2e0b21, 0x3c3e, 0x4d22, {0x8b, 0x72, 0x22, 0x20, 0, 0, 0, 1}};
const TYPELIB_TYPE kFuzzArrayType{L"FuzzArray", TKIND_DISPATCH, kFuzzArrayGuid, nullptr, kFuzzMembers, 4,
                                  nullptr, nullptr, nullptr};
const TYPELIB_TABLE kFuzzArrayTable{L"FuzzArrayLib", {0x6a2e0b21, 0x3c3e, 0x4d22, {0x8b, 0x72, 0, 0, 0, 0, 0, 2}},
                                    1, 0, 0, nullptr, &kFuzzArrayType, 1};

// A script array object whose answers come from the bytes.
class CFuzzScriptArray final : public TComRefCount<IDispatch> {
public:
    // Each low bit of failures makes one method fail: 1 GetTypeInfoCount, 2 GetTypeInfo, 4
    // GetIDsOfNames, 8 Invoke. With 5, for example, the type count and the name lookup fail while
    // the other two still answer.
    CFuzzScriptArray(std::vector<CComVariant> values, uint8_t failures) : m_values(std::move(values)), m_fail(failures) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch, object);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return (m_fail & 1) ? E_FAIL : S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (m_fail & 2) return E_FAIL;
        CComPtr<ITypeLib> lib;
        // The path must be the one LLVMFuzzerInitialize registers, otherwise each request for type
        // information ends in E_FAIL.
        if (FAILED(LoadTypeLib(L"/lumivue/fuzz/comargs", &lib))) return E_FAIL;
        return lib->GetTypeInfoOfGuid(kFuzzArrayGuid, info);
    }
    // Only the first character of the first name counts, and it may give an id outside the list;
    // Invoke does the range check.
    HRESULT GetIDsOfNames(REFIID, wchar_t** names, UINT, LCID, DISPID* ids) override {
        if (m_fail & 4) return DISP_E_UNKNOWNNAME;
        *ids = names[0][0] - L'0';
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if ((m_fail & 8) || id < 0 || static_cast<size_t>(id) >= m_values.size()) return DISP_E_MEMBERNOTFOUND;
        // The caller receives its own copy, so the value stays in the object and can be asked for
        // again.
        return VariantCopy(result, &m_values[static_cast<size_t>(id)]);
    }

private:
    // Private, so that outside code can neither delete the object directly nor put it on the
    // stack; its life is ruled by the reference count.
    ~CFuzzScriptArray() override = default;
    std::vector<CComVariant> m_values;
    uint8_t m_fail;
};

// Declared ahead because FuzzArray and FuzzValue call each other for nested values.
CComVariant FuzzValue(CFuzzBytes& in, int depth);

CComVariant FuzzArray(CFuzzBytes& in, int depth, VARTYPE type) {
    const uint8_t shape = in.Byte();
    const UINT dims = 1 + (shape & 0x80 ? 1 : 0);
    // The lower bound is read as signed, -128 to 127, and applies to both dimensions.
    const LONG lower = (shape & 0x40) ? static_cast<int8_t>(in.Byte()) : 0;
    SAFEARRAYBOUND bounds[2];
    ULONG total = 1;
    for (UINT d = 0; d < dims; ++d) {
        // Each dimension has 0 to 8 elements. A single empty dimension makes total 0, so an array
        // without elements is returned.
        bounds[d] = {static_cast<ULONG>(in.Byte() % 9), lower};
        total *= bounds[d].cElements;
    }
    CComVariant out;
    SAFEARRAY* array = SafeArrayCreate(type, dims, bounds);
    if (!array) return out;
    // Once the bytes run out, the remaining elements keep the zeros SafeArrayCreate gave them.
    for (ULONG k = 0; k < total && !in.Empty(); ++k) {
        // Turns the running number into one index per dimension, the first running fastest. With 3
        // by 2 elements and lower bound -1, k = 4 gives the indices 0 and 0.
        LONG at[2] = {lower + static_cast<LONG>(k % (bounds[0].cElements ? bounds[0].cElements : 1)),
                      lower + static_cast<LONG>(dims == 2 && bounds[0].cElements ? k / bounds[0].cElements : 0)};
        if (type == VT_VARIANT) {
            const CComVariant element = FuzzValue(in, depth + 1);
            SafeArrayPutElement(array, at, static_cast<const VARIANT*>(&element));
        } else if (type == VT_BSTR) {
            const CComVariant element(in.Text().GetString());
            // For VT_BSTR the call takes the string itself, not a pointer to it, and stores a
            // copy; element may therefore free its own.
            SafeArrayPutElement(array, at, element.bstrVal);
        } else {
            const LONG number = static_cast<LONG>(in.Word());
            SafeArrayPutElement(array, at, &number);
        }
    }
    // From here out owns the array and destroys it when cleared.
    out.vt = static_cast<VARTYPE>(VT_ARRAY | type);
    out.parray = array;
    return out;
}

CComVariant FuzzValue(CFuzzBytes& in, int depth) {
    CComVariant out;
    // Below depth 3 containers are possible; from there on only cases 0 to 4 are, which bounds the
    // recursion. Choice 9 falls to default and makes variant arrays twice as likely as the other
    // kinds.
    switch (in.Byte() % (depth > 2 ? 5 : 10)) {
    case 0: break;
    case 1: out.vt = VT_I4; out.lVal = static_cast<LONG>(in.Word()); break;
    case 2: out = in.Text().GetString(); break;
    // Sets a type from 0 to 23 over a zeroed payload. Text, object and variant types are turned
    // into VT_R8: byte 33 gives 9, VT_DISPATCH, and so becomes a double of 0.
    case 3: out.vt = static_cast<VARTYPE>(in.Byte() % 24); out.llVal = 0; if (out.vt == VT_BSTR || out.vt == VT_DISPATCH || out.vt == VT_UNKNOWN || out.vt == VT_VARIANT) out.vt = VT_R8; break;
    case 4: out.vt = (in.Byte() & 1) ? VT_INT : VT_UINT; out.lVal = static_cast<LONG>(in.Word()); break;
    case 5: out = FuzzArray(in, depth, VT_VARIANT); break;
    case 6: out = FuzzArray(in, depth, VT_BSTR); break;
    case 7: out = FuzzArray(in, depth, VT_I4); break;
    case 8: {
        if (in.Byte() & 1) {
            out.vt = VT_DISPATCH;
            out.pdispVal = nullptr;
            break;
        }
        const uint8_t fail = in.Byte();
        std::vector<CComVariant> values;
        const int count = in.Byte() % 5;
        for (int i = 0; i < count; ++i) values.push_back(FuzzValue(in, depth + 1));
        auto* object = new CFuzzScriptArray(std::move(values), fail);
        // This reference belongs to out, which releases it when cleared.
        object->AddRef();
        out.vt = VT_DISPATCH;
        out.pdispVal = object;
        break;
    }
    default: out = FuzzArray(in, depth, VT_VARIANT); break;
    }
    return out;
}

// References to a value live as long as the value they point at.
struct CFuzzArgument {
    CComVariant value;
    // These fields only borrow from value. As inner and outer are plain VARIANTs, nothing clears
    // them, and the data is freed once, by value. The references point into this struct, so it
    // must stay in place while a form is in use.
    SAFEARRAY* referenced = nullptr;
    VARIANT inner{};
    VARIANT outer{};
    BSTR text = nullptr;
    // The value itself, or one of the reference forms over it.
    const VARIANT& Form(uint8_t how) {
        switch (how % 4) {
        case 1:
            // An array reference is made only over a variant array; other values are passed as
            // they are.
            if (value.vt != (VT_ARRAY | VT_VARIANT)) return value;
            referenced = value.parray;
            outer.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
            outer.byref = &referenced;
            return outer;
        case 2:
            // A variant array gets two levels here: outer refers to inner, which refers to the
            // array. Other values get one level.
            if (value.vt == (VT_ARRAY | VT_VARIANT)) {
                referenced = value.parray;
                inner.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
                inner.byref = &referenced;
                outer.vt = VT_BYREF | VT_VARIANT;
                outer.pvarVal = &inner;
            } else {
                outer.vt = VT_BYREF | VT_VARIANT;
                outer.pvarVal = &value;
            }
            return outer;
        case 3:
            if (value.vt != VT_BSTR) return value;
            text = value.bstrVal;
            outer.vt = VT_BYREF | VT_BSTR;
            outer.pbstrVal = &text;
            return outer;
        default: return value;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Log lines about refused arguments would only slow the fuzzer down.
    g_logstrm.SetType(CBitMaskT<CGLogStream::EType>());
    g_logstrm.SetLevel(CGLogStream::NONE);
    // Must happen before the first input, since the script objects load their type information
    // from this table.
    AddModuleTypeLib(L"/lumivue/fuzz/comargs", &kFuzzArrayTable);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzBytes in(data, size);
    // One byte holds four choices of two bits, lowest first. 0xE4 passes first plainly and then as
    // an array reference, second as a variant reference and then as a text reference, where its
    // type allows.
    const uint8_t forms = in.Byte();
    CFuzzArgument first;
    // first takes its bytes before second, so a short input tends to leave second empty.
    first.value = FuzzValue(in, 0);
    CFuzzArgument second;
    second.value = FuzzValue(in, 0);

    RGQ<CComQueryItem> items;
    CString error;
    CComQueryItem::ReadFromVariant(&items, first.Form(forms), &error);

    CFuzzHandler handler;
    NDcm::CSet query;
    NLVComUtils::ReadOleArrays(&query, first.Form(forms >> 2), second.Form(forms >> 4), &handler);

    try {
        if (auto array = NLVComUtils::PNewSafeArray(second.Form(forms >> 6))) {
            RG<CString> formats;
            NLVComUtils::ReadFormatArray(&formats, array.get(), &error);
        }
    } catch (const _com_error&) {
        // A null script object: the one error that leaves the reader.
    }
    return 0;
}
