// NSealedValue: passwords kept in the registry as REG_BINARY values sealed
// with the machine's key, which only root and the workstation's group can
// open (CGSecurity with ENCRYPT_LOCAL_MACHINE).
#pragma once

#include "platform/cstring.h"

class CGRegKey;

namespace NSealedValue {

// The text of a sealed value; empty when it is missing, not REG_BINARY or
// cannot be opened (CGSecurity logs the last).
CString Open(const CGRegKey& key, const wchar_t* name);
// Seals the text into the value as REG_BINARY; false when it cannot be
// sealed or written.
bool Seal(CGRegKey& key, const wchar_t* name, const CString& text);

} // namespace NSealedValue
