// Internal helpers of the DICOM-XML source files.
#pragma once

#include "platform/cstring.h"
#include "tagstream/strmimpl.h"

namespace NDcm::NXml {

using NGEventLog::LogIf;

// The text with every character that XML cannot hold replaced (a form feed
// by TAB, any other by U+FFFD, logged with its code).
CString MakeXmlSafe(const CString& text);

} // namespace NDcm::NXml
