// What a test host of the thumbnail index control needs: calls through
// IDispatch::Invoke with arguments in their natural order, pictures as
// byte arrays, and an event sink that records the events and may answer
// them at once.
#pragma once

#include "platform/comvariant.h"
#include "platform/ui/olecontrol.h"
#include "thumbsheet/control/ids.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace NPIHost {

inline CComVariant Long(LONG v) {
    CComVariant c;
    c.vt = VT_I4;
    c.lVal = v;
    return c;
}

inline CComVariant Bool(bool v) {
    CComVariant c;
    c.vt = VT_BOOL;
    c.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return c;
}

// A one-dimensional array of elements of type vt (VT_UI1: the bytes as they are).
inline CComVariant Array(const std::vector<BYTE>& bytes, VARTYPE vt = VT_UI1) {
    const ULONG size = vt == VT_UI1 ? 1 : 2;
    SAFEARRAY* array = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(bytes.size() / size));
    for (LONG i = 0; i < static_cast<LONG>(bytes.size() / size); ++i) {
        if (vt == VT_UI1) {
            SafeArrayPutElement(array, &i, &bytes[static_cast<size_t>(i)]);
        } else {
            const unsigned short v = static_cast<unsigned short>(bytes[static_cast<size_t>(2 * i)]);
            SafeArrayPutElement(array, &i, &v);
        }
    }
    CComVariant c;
    c.vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    c.parray = array;
    return c;
}

// Invokes a member with its arguments first to last; the result, or VT_ERROR with the failure in scode.
inline CComVariant Call(IDispatch* d, DISPID id, std::vector<CComVariant> args = {}, WORD flags = DISPATCH_METHOD) {
    std::vector<CComVariant> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS p{reversed.empty() ? nullptr : reversed.data(), isPut ? &put : nullptr,
                 static_cast<UINT>(reversed.size()), isPut ? 1u : 0u};
    CComVariant result;
    const HRESULT hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, &result, nullptr, nullptr);
    if (FAILED(hr)) {
        result.Clear();
        result.vt = VT_ERROR;
        result.scode = hr;
    }
    return result;
}

// The result as text: "true"/"false", a number, the text, "" for none, or "error 0x...".
inline std::string Show(const VARIANT& v) {
    char buffer[32];
    switch (v.vt) {
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_I4: return std::to_string(v.lVal);
    case VT_BSTR: return v.bstrVal ? CString(v.bstrVal).ToUtf8() : "";
    case VT_EMPTY: return "";
    case VT_ERROR:
        std::snprintf(buffer, sizeof buffer, "error 0x%08X", static_cast<unsigned>(v.scode));
        return buffer;
    default: return "vt " + std::to_string(v.vt);
    }
}

// An event: its DISPID and its arguments as texts, first to last.
struct SEvent {
    DISPID id;
    std::vector<std::string> args;
};

class CSink final : public TComRefCount<IDispatch> {
public:
    std::vector<SEvent> events;
    // Called for every event after it is recorded (the control is still firing it).
    std::function<void(const SEvent&)> answer;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch || iid == kThumbSheetEvents, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        SEvent e{id, {}};
        for (UINT i = p->cArgs; i-- > 0;) {
            const VARIANT& a = p->rgvarg[i];
            if (a.vt == (VT_BSTR | VT_BYREF)) {
                e.args.push_back(*a.pbstrVal ? CString(*a.pbstrVal).ToUtf8() : "");
                // The control frees what it finds there; the host may change it.
                SysFreeString(*a.pbstrVal);
                *a.pbstrVal = SysAllocString(L"changed by the host");
            } else {
                e.args.push_back(Show(a));
            }
        }
        events.push_back(e);
        if (answer) answer(events.back());
        return S_OK;
    }
    int Count(DISPID id) const {
        int n = 0;
        for (const SEvent& e : events) n += e.id == id;
        return n;
    }
};

} // namespace NPIHost
