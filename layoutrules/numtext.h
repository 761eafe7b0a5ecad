// Numbers in layout texts are written and read the same way whatever the
// user's locale: layouts travel between workstations.
#pragma once

#include "platform/cstring.h"

namespace NLayoutNum {

// Six significant digits, no trailing zeros ("%g").
CString General(double value);
// As General, but never with an exponent, which the layout scanner cannot
// read: a value General would write as 1.23457e+06 is written with six
// decimals.
CString Plain(double value);
// Six decimals ("%lf").
CString Fixed(double value);
// A number at the start of the text after white space, the rest ignored
// ("%lf"); false when there is none.
bool Read(const CString& text, double* value);

} // namespace NLayoutNum
