// The folders the system keeps its data and settings in: where the Windows
// program had its installation and data folders, Linux has a data root
// ($LUMIVUE_ROOT or an XDG default), a per-user configuration folder and
// the folder of the running program.
#pragma once

#include "platform/cstring.h"

#include <string>

namespace NPlat {

// $LUMIVUE_ROOT as an absolute path without "." or ".." parts or a trailing
// slash (a relative one taken against the folder the program started in),
// empty when it is unset or empty. Every reader of the variable goes
// through it.
std::string LumivueRootVariable();
// The user's data folder of every program: $XDG_DATA_HOME, else ~/.local/share.
CString UserDataHome();
// $LUMIVUE_ROOT when set, else $XDG_DATA_HOME/lumivue, else ~/.local/share/lumivue.
CString DataRootDir();
// $LUMIVUE_ROOT/user when LUMIVUE_ROOT is set, else $XDG_CONFIG_HOME/lumivue,
// else ~/.config/lumivue.
CString UserConfigDir();
// The folder that holds the running program's executable.
CString ProgramDir();

// The registry files: the machine-wide layer below the data root, the
// per-user layer in the user's configuration folder.
CString MachineRegistryFile();
CString UserRegistryFile();

} // namespace NPlat
