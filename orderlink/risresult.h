// RIS result codes: 32-bit values that every IRisAccess operation returns,
// negative for a failure; bits 10 to 15 of an implementation's own code
// carry the index of the implementation that produced it.
#pragma once

#include "platform/types.h"

// A RIS result code. Held in 32 bits so that a failure code reads below zero.
using RISRESULT = LONG;

constexpr RISRESULT RisCode(unsigned int value) { return static_cast<RISRESULT>(value); }
constexpr bool RIS_FAILED(RISRESULT code) { return code < 0; }
constexpr bool RIS_SUCCEEDED(RISRESULT code) { return code >= 0; }
// The index of the implementation that an implementation-specific code names.
constexpr int RisImplementationIndex(RISRESULT code) { return (static_cast<unsigned int>(code) >> 10) & 0x3F; }

constexpr RISRESULT RIS_S_OK = RisCode(0x00040000u);
constexpr RISRESULT RIS_S_IMPLEMENTED = RisCode(0x00040003u);
constexpr RISRESULT RIS_S_IMPLEMENTED_ONCE = RisCode(0x00040006u);
constexpr RISRESULT RIS_S_IMPLEMENTED_MANY = RisCode(0x00040007u);
// A query ran and found children, or found nothing.
constexpr RISRESULT RIS_S_FOUND = RisCode(0x0004000Au);
constexpr RISRESULT RIS_S_EMPTY = RisCode(0x0004000Bu);
constexpr RISRESULT RIS_S_TRANSACTION_DONE = RisCode(0x0004000Eu);
constexpr RISRESULT RIS_S_NOTIFIED_ONCE = RisCode(0x00040018u);
constexpr RISRESULT RIS_S_NOTIFIED_MANY = RisCode(0x00040019u);
constexpr RISRESULT RIS_S_TRANSACTION_IMPLEMENTED = RisCode(0x0004001Au);
// Information, not failure: a caller tells a missing offer from a failure.
constexpr RISRESULT RIS_S_TRANSACTION_NOT_IMPLEMENTED = RisCode(0x0004001Bu);
constexpr RISRESULT RIS_S_NOTIFICATION_IMPLEMENTED = RisCode(0x0004001Cu);
constexpr RISRESULT RIS_S_NOTIFICATION_NOT_IMPLEMENTED = RisCode(0x0004001Du);
constexpr RISRESULT RIS_E_NOTIFICATION_FAILED = RisCode(0x80040001u);
constexpr RISRESULT RIS_E_NOT_IMPLEMENTED = RisCode(0x80040004u);
constexpr RISRESULT RIS_E_NOT_AVAILABLE = RisCode(0x80040005u);
constexpr RISRESULT RIS_E_ACCESS_DENIED = RisCode(0x80040008u);
constexpr RISRESULT RIS_E_NO_ANSWER = RisCode(0x80040009u);
constexpr RISRESULT RIS_E_TRANSACTION_FAILED = RisCode(0x8004000Fu);
// The implementation is responsible but has no connection: a final answer.
constexpr RISRESULT RIS_E_NOT_CONNECTED = RisCode(0x80040017u);
