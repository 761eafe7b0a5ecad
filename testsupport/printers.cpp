// How failures show the system's own types.
#include "platform/cstring.h"

#include <ostream>

void PrintTo(const CString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }
