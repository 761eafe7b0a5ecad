// InitLVModule: the reporting module's entry, which the main program's
// module loader calls once after loading the library. It reads the
// module's permissions and settings (upgrading older settings first when
// the caller asks for the result), registers the reporting factory under
// id 6 and the module's event handler with the dispatcher.
#pragma once

#include "common/services/moduleprotocol.h"

// 1 when the module is ready; 0 at the first step that fails, what the
// steps before did left in place. upgraded may be null: then older settings
// are not upgraded.
extern "C" __attribute__((visibility("default"))) int InitLVModule(int moduleId, IGUnknown* host, bool* upgraded);
