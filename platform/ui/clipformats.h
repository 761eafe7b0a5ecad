// The standard clipboard formats that the program puts on the clipboard.
#pragma once

#include "platform/types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
