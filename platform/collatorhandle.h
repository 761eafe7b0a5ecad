// The ICU module's side of CCollationKeyMaker: the collation in force as a
// handle that stays valid for the process, and keys made with it.
#pragma once

#include "platform/cstring.h"

#include <string>

namespace NPlat {

// Null when the collation is not to be had.
const void* CurrentCollationHandle();
bool CollationKeyWith(const void* handle, const CString& text, std::string* key);

} // namespace NPlat
