// Stream output of COM errors, so that a caught _com_error can be put
// straight into a log message.
#pragma once

#include <iosfwd>

class _com_error;

// The description of the error's information when it has one, else the
// system text of its code.
std::wostream& operator<<(std::wostream& os, const _com_error& e);
