// The identity of the small control that the class registry's tests load
// from a module of its own: a count that can be read, written and added to.
#pragma once

#include "platform/comauto.h"

inline constexpr CLSID kCounterClsid{0x5B0C1E21, 0x7A3D, 0x4C55, {0x9E, 0x11, 0x2F, 0x60, 0x3A, 0x8B, 0x41, 0xC7}};
inline constexpr GUID kCounterLibid{0x5B0C1E22, 0x7A3D, 0x4C55, {0x9E, 0x11, 0x2F, 0x60, 0x3A, 0x8B, 0x41, 0xC7}};
inline constexpr IID kCounterDispatch{0x5B0C1E23, 0x7A3D, 0x4C55, {0x9E, 0x11, 0x2F, 0x60, 0x3A, 0x8B, 0x41, 0xC7}};
inline constexpr IID kCounterEvents{0x5B0C1E24, 0x7A3D, 0x4C55, {0x9E, 0x11, 0x2F, 0x60, 0x3A, 0x8B, 0x41, 0xC7}};
inline constexpr const wchar_t* kCounterProgId = L"LvTest.Counter.1";

// DISPIDs: the property Count (long), Add(long) -> BOOL (false for a
// negative step), Describe(BSTR, VARIANT) -> BSTR ("<text>:<vartype>"),
// Reset() without result. Event 1 Changed(long count, BSTR* note) after
// every change; the note a sink writes is freed and ignored.
enum : DISPID { kDispCount = 1, kDispAdd = 2, kDispDescribe = 3, kDispReset = 4, kEventChanged = 1 };
