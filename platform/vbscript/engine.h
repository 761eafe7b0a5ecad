// The VBScript engine behind the host's script engine interface.
#pragma once

class IActiveScript;

#include <cstddef>

// A new engine with one reference held for the caller; its scripts' texts
// and arrays may hold heapBytes at most (0: no bound).
IActiveScript* CreateVbScriptEngine(std::size_t heapBytes);
