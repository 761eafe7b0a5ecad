// Numbers in layout texts are written and read the same way whatever the
// user's locale: layouts travel between workstations.
#pragma once

#include "platform/cstring.h"

namespace NLayoutNum {

// Six significant digits, no trailing zeros ("%g").
CString General(double value);
// Six decimals ("%lf").
CString Fixed(double value);
// A number at the start of the text after white space, the rest ignored
// ("%lf"); false when there is none.
bool Read(const CString& text, double* value);

} // namespace NLayoutNum
