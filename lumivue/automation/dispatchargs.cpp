/*
 * Unpacks the arguments of one dispatch call and packs its result. Expect comes first, as it is
 * what rules out a null argument array; In and Out then fetch each argument, and Result ends the
 * call. A step that returns false leaves its reason in Error().
 */
#include "lumivue/automation/dispatchargs.h"

namespace NLVDispatch {

constexpr HRESULT kNoNamedArgs = static_cast<HRESULT>(0x80020007u);

CArgs::CArgs(DISPPARAMS* params, VARIANT* result) : m_params(params), m_result(result) {}

CArgs::~CArgs() {
    for (VARIANT* v : m_temporaries) {
        VariantClear(v);
        delete v;
    }
}

bool CArgs::Expect(UINT count, bool put) {
    const UINT given = m_params ? m_params->cArgs : 0;
    const UINT named = m_params ? m_params->cNamedArgs : 0;
    // At most one named argument passes, and only as the value of a property put.
    if (named > 1 || (named == 1 && (!put || m_params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
        return Fail(kNoNamedArgs);
    if (given != count) return Fail(DISP_E_BADPARAMCOUNT);
    if (given && !m_params->rgvarg) return Fail(E_POINTER);
    return true;
}

// The array holds the arguments last first: of three, index 0 is rgvarg[2]. Only references to a
// VARIANT are followed here; typed ones are left to the conversion.
const VARIANT* CArgs::Arg(UINT index) const {
    if (!m_params || index >= m_params->cArgs) return nullptr;
    const VARIANT* v = &m_params->rgvarg[m_params->cArgs - 1 - index];
    while (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    return v;
}

bool CArgs::Converted(UINT index, VARTYPE vt, VARIANT** value) {
    const VARIANT* arg = Arg(index);
    if (!arg) return Fail(DISP_E_BADPARAMCOUNT);
    auto* converted = new VARIANT;
    VariantInit(converted);
    // Stored before converting, so that the destructor frees it on failure too. The list holds
    // pointers, so its growth does not move values already handed out.
    m_temporaries.push_back(converted);
    const HRESULT hr = vt == VT_VARIANT ? VariantCopyInd(converted, arg) : VariantChangeType(converted, arg, 0, vt);
    // Overflow keeps its own code, as when 70000 is passed for a short; other failures count as a
    // type mismatch.
    if (FAILED(hr)) return Fail(hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH);
    *value = converted;
    return true;
}

bool CArgs::In(UINT index, BSTR* value) {
    VARIANT* v = nullptr;
    if (!Converted(index, VT_BSTR, &v)) return false;
    *value = v->bstrVal;
    return true;
}

bool CArgs::In(UINT index, LONG* value) {
    VARIANT* v = nullptr;
    if (!Converted(index, VT_I4, &v)) return false;
    *value = v->lVal;
    return true;
}

bool CArgs::In(UINT index, short* value) {
    VARIANT* v = nullptr;
    if (!Converted(index, VT_I2, &v)) return false;
    *value = v->iVal;
    return true;
}

// A shallow copy: strings and arrays in it still belong to the temporary, so the callee must not
// clear it.
bool CArgs::In(UINT index, VARIANT* value) {
    VARIANT* v = nullptr;
    if (!Converted(index, VT_VARIANT, &v)) return false;
    *value = *v;
    return true;
}

// Nothing is converted or counted: the pointer is borrowed from the caller's argument. Empty and
// null variants give a null pointer.
bool CArgs::In(UINT index, IDispatch** value) {
    const VARIANT* arg = Arg(index);
    if (!arg) return Fail(DISP_E_BADPARAMCOUNT);
    if (arg->vt == VT_EMPTY || arg->vt == VT_NULL) {
        *value = nullptr;
        return true;
    }
    if (arg->vt == VT_DISPATCH) {
        *value = arg->pdispVal;
        return true;
    }
    if (arg->vt == (VT_BYREF | VT_DISPATCH) && arg->byref) {
        *value = *reinterpret_cast<IDispatch**>(arg->byref);
        return true;
    }
    return Fail(DISP_E_TYPEMISMATCH);
}

// Reads the array directly, because Arg would follow the very reference wanted here. The old
// content is cleared so that the callee can overwrite it without a leak.
bool CArgs::Out(UINT index, VARIANT** value) {
    if (!m_params || index >= m_params->cArgs) return Fail(DISP_E_BADPARAMCOUNT);
    VARIANT& arg = m_params->rgvarg[m_params->cArgs - 1 - index];
    if (arg.vt != (VT_BYREF | VT_VARIANT) || !arg.pvarVal) return Fail(DISP_E_TYPEMISMATCH);
    VariantClear(arg.pvarVal);
    *value = arg.pvarVal;
    return true;
}

bool CArgs::Out(UINT index, BSTR** value) {
    if (!m_params || index >= m_params->cArgs) return Fail(DISP_E_BADPARAMCOUNT);
    VARIANT& arg = m_params->rgvarg[m_params->cArgs - 1 - index];
    if (arg.vt != (VT_BYREF | VT_BSTR) || !arg.pbstrVal) return Fail(DISP_E_TYPEMISMATCH);
    // Freed and set to null, so the caller holds a valid string even if the callee writes none.
    SysFreeString(*arg.pbstrVal);
    *arg.pbstrVal = nullptr;
    *value = arg.pbstrVal;
    return true;
}

bool CArgs::Out(UINT index, LONG** value) {
    if (!m_params || index >= m_params->cArgs) return Fail(DISP_E_BADPARAMCOUNT);
    VARIANT& arg = m_params->rgvarg[m_params->cArgs - 1 - index];
    if (arg.vt != (VT_BYREF | VT_I4) || !arg.plVal) return Fail(DISP_E_TYPEMISMATCH);
    *value = arg.plVal;
    return true;
}

void CArgs::Result(HRESULT hr, LONG value) {
    if (SUCCEEDED(hr) && m_result) {
        VariantClear(m_result);
        m_result->vt = VT_I4;
        m_result->lVal = value;
    }
}

void CArgs::Result(HRESULT hr, BSTR value) {
    if (SUCCEEDED(hr) && m_result) {
        VariantClear(m_result);
        m_result->vt = VT_BSTR;
        m_result->bstrVal = value;
        return;
    }
    SysFreeString(value);
}

void CArgs::Result(HRESULT hr, IDispatch* value) {
    if (SUCCEEDED(hr) && m_result) {
        VariantClear(m_result);
        m_result->vt = VT_DISPATCH;
        m_result->pdispVal = value;
        return;
    }
    if (value) value->Release();
}

// The content moves to the result, and value is emptied so that a later clear does not free it
// twice.
void CArgs::Result(HRESULT hr, VARIANT& value) {
    if (SUCCEEDED(hr) && m_result) {
        VariantClear(m_result);
        *m_result = value;
        VariantInit(&value);
        return;
    }
    VariantClear(&value);
}

} // namespace NLVDispatch
