// NLVDispatch::CArgs: the arguments of one dispatch call as the members of
// a dual interface take them (the generated DispatchInvoke uses it): each
// converted to its parameter's declared type, outputs as the references
// the caller passed, and the retval handed to the caller's result.
#pragma once

#include "platform/comauto.h"

#include <type_traits>
#include <vector>

namespace NLVDispatch {

class CArgs {
public:
    CArgs(DISPPARAMS* params, VARIANT* result);
    ~CArgs();
    CArgs(const CArgs&) = delete;
    CArgs& operator=(const CArgs&) = delete;

    // The call passes count arguments (a setter's value as the named
    // property-put argument, or unnamed); other named arguments are refused.
    bool Expect(UINT count, bool put);
    // The argument at index (declaration order), converted; the value lives
    // as long as this object (the callee does not own it).
    bool In(UINT index, BSTR* value);
    bool In(UINT index, LONG* value);
    bool In(UINT index, short* value);
    bool In(UINT index, VARIANT* value);
    bool In(UINT index, IDispatch** value);
    template <class E>
        requires std::is_enum_v<E>
    bool In(UINT index, E* value) {
        LONG v = 0;
        if (!In(index, &v)) return false;
        *value = static_cast<E>(v);
        return true;
    }
    // An output argument: a reference of the parameter's type (a VARIANT
    // reference for VARIANT*).
    bool Out(UINT index, VARIANT** value);
    bool Out(UINT index, BSTR** value);
    bool Out(UINT index, LONG** value);
    // The retval goes to the caller's result when the call succeeded and a
    // result was asked for; else it is freed. Takes what it is given.
    void Result(HRESULT hr, LONG value);
    void Result(HRESULT hr, BSTR value);
    void Result(HRESULT hr, IDispatch* value);
    void Result(HRESULT hr, VARIANT& value);
    // Why the call does not fit the member.
    HRESULT Error() const { return m_error; }

private:
    // The argument at index, by its value (references followed); null when missing.
    const VARIANT* Arg(UINT index) const;
    bool Converted(UINT index, VARTYPE vt, VARIANT** value);
    bool Fail(HRESULT hr) {
        m_error = hr;
        return false;
    }

    DISPPARAMS* m_params;
    VARIANT* m_result;
    std::vector<VARIANT*> m_temporaries;
    HRESULT m_error = S_OK;
};

} // namespace NLVDispatch
