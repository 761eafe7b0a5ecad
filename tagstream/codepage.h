// NDcm::NCodePage: Windows code pages by number over the C library's iconv,
// as the repertoires that decode and encode through a code page need them.
#pragma once

#include "platform/cstring.h"

#include <cstddef>
#include <string>

namespace NDcm::NCodePage {

// What a Windows system means by its "ANSI code page": Linux has none, and
// the stray 8-bit bytes of DICOM text are mostly Windows-1252.
constexpr unsigned kSystemAnsiCodePage = 1252;
constexpr unsigned kUtf8 = 65001;
constexpr unsigned kGb18030 = 54936;

// True when the C library can convert the code page.
bool IsValid(unsigned codePage);
// Bytes to text; a byte sequence that is not valid in the code page
// becomes U+FFFD. Empty for a code page that is not valid.
CString Decode(unsigned codePage, const char* bytes, std::size_t length);
// Text to bytes; a character that the code page cannot hold becomes U+FFFD
// where it can, else "?". False for a code page that is not valid.
bool Encode(unsigned codePage, const CString& text, std::string* out);

} // namespace NDcm::NCodePage
