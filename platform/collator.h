// Texts compared by the collation rules of the process's locale
// (LC_COLLATE) at secondary strength: letter case is ignored, accents and
// other marks are kept.
#pragma once

#include "platform/cstring.h"

namespace NPlat {

// Below, equal to or above zero as a sorts before, with or after b.
int CollateIgnoringCase(const CString& a, const CString& b);

} // namespace NPlat
