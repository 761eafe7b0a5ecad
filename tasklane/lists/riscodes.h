// The RIS result code that tells the RIS layer an item, list kind or
// definition belongs to another implementation, which it asks next.
#pragma once

#include "orderlink/risresult.h"

constexpr RISRESULT RIS_E_NOT_SUPPORTED = RisCode(0x8004000Du);
