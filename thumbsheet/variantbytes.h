// The bytes of a picture as the host hands it over: a one-dimensional array
// of one-byte elements in a VARIANT, directly or by reference.
#pragma once

#include "platform/comauto.h"

#include <memory>
#include <vector>

namespace NPIVariant {

// A copy of every element; null for anything else.
std::unique_ptr<std::vector<BYTE>> ByteArray(const VARIANT& value);

} // namespace NPIVariant
