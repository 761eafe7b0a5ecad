// The heavy backends of the platform layer (SMB, HTTP, systemd services,
// printing) are modules beside the platform library, loaded when a process
// first uses them, so that a process maps only the libraries it uses.
#pragma once

namespace NPlat {

// The entry point of the module (a file name beside the platform library),
// which is loaded on the first call and stays loaded. nullptr, with the
// last error ELIBACC, when the module or its entry point is missing.
void* PlatformModuleEntry(const char* module, const char* entry);

// Loads the modules that a workstation's first windows use, the SQLite
// module of its settings and the XML module, and opens its settings' files,
// on a thread of its own (once a process), so that their first calls find
// them loaded and open. For a program whose environment no longer changes.
void StartFirstModules();

} // namespace NPlat
