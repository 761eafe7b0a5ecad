// The "ANSI code page" of the service layer: the 8-bit character set of the
// texts that the session's own fixed layouts carry ("Init", "RIni") and of
// narrow UIDs. Windows-1252 unless the library key's "Services" sub-key
// names another Windows code page number in "AnsiCodePage".
#pragma once

#include "platform/cstring.h"

#include <cstddef>
#include <string>

namespace NFieldKit {

constexpr unsigned kDefaultAnsiCodePage = 1252;

// The code page of the setting, read at each call; the default when it is
// missing or names a code page that the system cannot convert.
unsigned GetAnsiCodePage();
// Pure ASCII needs no code page and reads no setting.
CString FromAnsi(const char* bytes, std::size_t length);
// Characters that the code page cannot hold become '?'.
std::string ToAnsi(const CString& text);

} // namespace NFieldKit
