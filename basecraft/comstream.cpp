/*
 * Writes COM errors and variants to wide streams as text, converting non-string variants first.
 */
#include "basecraft/comstream.h"

#include "basecraft/sysutil.h"
#include "platform/comauto.h"

#include <ostream>

std::wostream& operator<<(std::wostream& os, const _com_error& e) {
    if (IErrorInfo* info = e.ErrorInfo()) {
        CString description;
        info->GetDescription(&description);
        // ErrorInfo returned its own counted reference, which this call gives back.
        info->Release();
        return os << description;
    }
    return os << NGUtil::StrError(NGUtil::SystemTextCode(e.Error()));
}

std::wostream& operator<<(std::wostream& os, const VARIANT& v) {
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return os;
    // A null BSTR counts as empty, with SysStringLen giving 0; taking the length from it keeps
    // embedded null characters.
    if (v.vt == VT_BSTR) return os << std::wstring_view(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal));
    VARIANT text;
    VariantInit(&text);
    const HRESULT hr = VariantChangeType(&text, &v, 0, VT_BSTR);
    if (FAILED(hr)) throw _com_error(hr);
    os << std::wstring_view(text.bstrVal ? text.bstrVal : L"", SysStringLen(text.bstrVal));
    VariantClear(&text);
    return os;
}
