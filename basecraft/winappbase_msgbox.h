// The application's message box before a user interface exists: a
// replaceable hook, writing to standard error until the user interface
// installs its own.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <functional>

namespace NGMessageBox {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr int IDOK = 1;

// Shows the text under the caption; type holds the MB_ flags. The button pressed.
using CHook = std::function<int(const CString& text, const CString& caption, UINT type)>;

// Returns the hook it replaces; null restores the standard-error one.
CHook SetHook(CHook hook);
int Show(const CString& text, const CString& caption, UINT type);

} // namespace NGMessageBox
