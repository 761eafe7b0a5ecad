// Reading an open file's bytes at an offset on another thread: a descriptor
// of its own on the same open file, and reads that leave the file's
// position alone.
#pragma once

#include <cstddef>

namespace NPlat {

// A new descriptor of the open file; -1, the error kept, on failure.
int DuplicateDescriptor(int fd);
void CloseDescriptor(int fd);
// Reads up to length bytes at the offset, restarted after signals: the
// bytes read (0 at the end of the file), or -1 with the system's error.
long ReadAt(int fd, void* buffer, std::size_t length, unsigned long long offset, int* error);

} // namespace NPlat
