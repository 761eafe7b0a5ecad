// NLVWorkFolder: the work folders of the program and of its modules.
#pragma once

#include "platform/cstring.h"

namespace NLVWorkFolder {

// Whether the folder is there: made, one level, when it is missing.
bool Make(const CString& folder);

} // namespace NLVWorkFolder
