// The RIS result code that tells the RIS layer an item, list kind or
// definition belongs to another implementation, which it asks next.
#pragma once

#include "orderlink/risresult.h"

constexpr RISRESULT RIS_E_NOT_SUPPORTED = RisCode(0x8004000Du);
// A key that an item's query needs is missing.
constexpr RISRESULT RIS_E_FAILED = RisCode(0x80040009u);
