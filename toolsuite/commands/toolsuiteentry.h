// ToolSuite's module entry: the main program's module host calls the
// exported InitLVModule once after loading the library; it keeps the
// module's information and registers the generic event handler with the
// host's event dispatcher, which is the only way the host reaches ToolSuite.
#pragma once

#include "common/services/moduleprotocol.h"

class CLVModuleInfo;

namespace NToolSuiteEntry {

// ToolSuite's own module information (its id and the host's services).
CLVModuleInfo* GetModuleInfo();

} // namespace NToolSuiteEntry

// 1 when the module is ready; 0 (nothing registered) without the host's
// module record or event dispatcher. upgraded, when given, is set true.
extern "C" __attribute__((visibility("default"))) int InitLVModule(int moduleId, IGUnknown* host, bool* upgraded);
