// Starting child programs: a Windows-style command line split into words
// and started with posix_spawn, with chosen standard descriptors, a working
// directory and a waitable handle that is signalled when the child ends.
#pragma once

#include "platform/cstring.h"
#include "platform/sysids.h"
#include "platform/types.h"

#include <string>
#include <vector>

namespace NPlat {

// Words of a command line: blanks separate; '...' is literal; "..." keeps
// blanks, and a backslash before ", \ or a blank escapes it (elsewhere it
// stays, so that paths keep their backslashes). No expansion of any kind.
std::vector<std::string> SplitCommandLine(const CString& commandLine);

struct SSpawn {
    CString commandLine;
    CString directory; // empty: the parent's
    int stdinFd = -1; // -1: /dev/null
    int stdoutFd = -1; // -1: the parent's
    int stderrFd = -1; // -1: the parent's
    bool inheritHandles = true;
    bool detached = false; // a session of its own, away from the parent's terminal
};

// The child's pid, or -1 with errno set (ENOENT for a program not found).
UnixProcessId Spawn(const SSpawn& spawn);

// A handle that becomes signalled when the child ends (close it with
// CloseHandle). The child is reaped by a thread of the platform.
void* CreateProcessHandle(UnixProcessId pid);
// The ended child's exit status (128 + the signal that ended it), or
// STILL_ACTIVE while it runs; false for a handle that is no child's.
bool GetExitCodeProcess(void* process, DWORD* exitCode);

// Asks the child to end (SIGTERM); false when there is no such process.
bool AskToEnd(UnixProcessId pid);

} // namespace NPlat
