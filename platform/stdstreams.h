// The process's standard descriptors (0 input, 1 output, 2 error) as the
// console class connects them: whether one is open, the controlling
// terminal or the null device put in their place, raw writes to standard error.
#pragma once

#include <cstddef>

namespace NPlat {

constexpr int kStdInput = 0;
constexpr int kStdOutput = 1;
constexpr int kStdError = 2;

// True when the descriptor is open.
bool IsDescriptorOpen(int fd);
// The controlling terminal opened for reading and writing on a descriptor
// above the standard ones; -1 when the process has none.
int OpenTerminalAboveStd();
// The null device opened for reading and writing; -1 when it cannot be.
int OpenNullDevice();
// Makes target a copy of source (dup2); false when it cannot.
bool ReplaceDescriptor(int source, int target);
// True when standard error is a terminal; errno set (ENOTTY) when not.
bool IsStdErrorTerminal();
// Writes all of the bytes to standard error, going on after interruptions;
// false when a write fails or writes nothing.
bool WriteStdError(const char* data, std::size_t length);

} // namespace NPlat
