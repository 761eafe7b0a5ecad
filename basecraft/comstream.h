// Stream output of COM errors and VARIANT values, so that either can be put
// straight into a log message.
#pragma once

#include <iosfwd>

class _com_error;
struct VARIANT;

// The description of the error's information when it has one, else the
// system text of its code.
std::wostream& operator<<(std::wostream& os, const _com_error& e);

// Nothing for VT_EMPTY and VT_NULL, the text of a VT_BSTR, any other value
// converted to text; a value that does not convert throws its _com_error.
std::wostream& operator<<(std::wostream& os, const VARIANT& v);
