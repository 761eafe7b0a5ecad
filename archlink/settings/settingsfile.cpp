#include "archlink/settings/settingsfile.h"

#include "platform/comvariant.h"

namespace NSettingsFile {

namespace {

// The value as its text, or false when the node is missing, has no value or
// holds a placeholder.
bool ReadValue(IXMLDOMNodePtr context, const CString& xpath, CString* value) {
    IXMLDOMElementPtr element = context->selectSingleNode(xpath);
    if (!element || !element->getAttribute(L"value", value)) return false;
    return value->IsEmpty() || (*value)[0] != L'[';
}

CComVariant Converted(const CString& text, VARTYPE type) {
    CComVariant value(text.GetString());
    const HRESULT hr = value.ChangeType(type);
    if (FAILED(hr)) NPlat::ThrowComError(hr, L"setting value cannot be converted: " + text);
    return value;
}

} // namespace

CString ReadSettingText(IXMLDOMNodePtr context, const CString& xpath, const CString& defaultValue) {
    CString value;
    return ReadValue(context, xpath, &value) ? value : defaultValue;
}

long ReadSettingLong(IXMLDOMNodePtr context, const CString& xpath, long defaultValue) {
    CString value;
    return ReadValue(context, xpath, &value) ? static_cast<long>(Converted(value, VT_I4).lVal) : defaultValue;
}

bool ReadSettingBool(IXMLDOMNodePtr context, const CString& xpath, bool defaultValue) {
    CString value;
    return ReadValue(context, xpath, &value) ? Converted(value, VT_BOOL).boolVal == VARIANT_TRUE : defaultValue;
}

CString ReadSettingUrl(IXMLDOMNodePtr context, const CString& xpath, const CString& defaultValue, const CString& host) {
    CString url = ReadSettingText(context, xpath, defaultValue);
    if (!host.IsEmpty()) url.Replace(L"%defaulthost%", host);
    return url;
}

bool WriteSettingText(IXMLDOMNodePtr context, const CString& xpath, const CString& text) {
    IXMLDOMElementPtr element = context->selectSingleNode(xpath);
    if (!element) return false;
    element->setAttribute(L"value", text);
    return true;
}

bool WriteSettingLong(IXMLDOMNodePtr context, const CString& xpath, long value) {
    return WriteSettingText(context, xpath, FormatString(L"%ld", value));
}

} // namespace NSettingsFile
