// The thumbnail index control's type library, as the module carries it.
#pragma once

#include "platform/typelib.h"

namespace NPITypeLib {
const TYPELIB_TABLE& Table();
} // namespace NPITypeLib
