// NSettingsFile: one setting of the PACS settings files, the "value"
// attribute of the element an XPath selects. A value that begins with "["
// is a placeholder and reads as missing.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

namespace NSettingsFile {

// The default when the node is missing or holds a placeholder; a value that
// does not convert raises a _com_error.
CString ReadSettingText(IXMLDOMNodePtr context, const CString& xpath, const CString& defaultValue);
long ReadSettingLong(IXMLDOMNodePtr context, const CString& xpath, long defaultValue);
bool ReadSettingBool(IXMLDOMNodePtr context, const CString& xpath, bool defaultValue);
// ReadSettingText with every "%defaulthost%" replaced by the host, unless it is empty.
CString ReadSettingUrl(IXMLDOMNodePtr context, const CString& xpath, const CString& defaultValue, const CString& host);
// False when the node is missing.
bool WriteSettingText(IXMLDOMNodePtr context, const CString& xpath, const CString& text);
bool WriteSettingLong(IXMLDOMNodePtr context, const CString& xpath, long value);

} // namespace NSettingsFile
