// Makes sure that the implementation key has list definitions before the
// implementation object reads them: an empty or missing "Worklists" key
// gets the five default definitions.
#pragma once

#include "platform/cstring.h"

// keyPath: the implementation key below HKEY_LOCAL_MACHINE, created when missing.
void EnsureDefaultDefinitions(const CString& keyPath);
