// The number a text starts with, as the host's lists and font texts give
// numbers: blanks skipped, 0 when there is none, the nearest int when it
// is too large.
#pragma once

#include "platform/cstring.h"

namespace NPIText {

int LeadingInt(const CString& text);

} // namespace NPIText
