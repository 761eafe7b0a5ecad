#include "macrohost/classlog.h"

#include "basecraft/eventlog.h"

namespace {
HRESULT Write(NGEventLog::EKind kind, int id, const wchar_t* format, BSTR message) {
    if (NGEventLog::IsBeingLogged(kind))
        NGEventLog::Log(kind, id, NGEventLog::CMessage(format) << CString(message ? message : L""));
    return S_OK;
}
} // namespace

HRESULT CScrClassLog::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return AnswersDual(iid, object) ? S_OK : E_NOINTERFACE;
}

HRESULT CScrClassLog::Info(BSTR message) { return Write(NGEventLog::Information, 10826, L"Script info: %1", message); }
HRESULT CScrClassLog::Error(BSTR message) { return Write(NGEventLog::Error, 10827, L"Script error: %1", message); }
HRESULT CScrClassLog::Warning(BSTR message) {
    return Write(NGEventLog::Warning, 10828, L"Script warning: %1", message);
}

HRESULT CScrClassLog::InvokeMember(DISPID id, DISPPARAMS* params, VARIANT*) {
    VARIANT* arg = NMacroHost::Arg(params, 0);
    if (!arg) return DISP_E_BADPARAMCOUNT;
    VARIANT text;
    VariantInit(&text);
    HRESULT hr = VariantChangeType(&text, arg, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    switch (id) {
    case NScrTypeLib::DISPID_Info: hr = Info(text.bstrVal); break;
    case NScrTypeLib::DISPID_Error: hr = Error(text.bstrVal); break;
    case NScrTypeLib::DISPID_Warning: hr = Warning(text.bstrVal); break;
    default: hr = DISP_E_MEMBERNOTFOUND; break;
    }
    VariantClear(&text);
    return hr;
}
