// NAtlRegex: regular expressions written in ATL's syntax (as the password
// change's error expression is configured) run with std::regex: braces
// mark the match groups, parentheses only group, "." matches any
// character, line breaks included, and ATL's abbreviations (\d, \a, \w,
// \q, ...) stand for their classes.
#pragma once

#include "platform/cstring.h"

namespace NAtlRegex {

// 0 when the expression parses, else a non-zero parse error code. On a
// match *group is the first match group's text (empty without a group).
int Match(const CString& expression, const CString& text, bool* matched, CString* group);

} // namespace NAtlRegex
