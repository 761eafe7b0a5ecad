#include "platform/fileread.h"

#include <cerrno>
#include <unistd.h>

namespace NPlat {

int DuplicateDescriptor(int fd) { return ::dup(fd); }

void CloseDescriptor(int fd) { ::close(fd); }

long ReadAt(int fd, void* buffer, std::size_t length, unsigned long long offset, int* error) {
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, length, static_cast<off_t>(offset));
        if (n >= 0) return long(n);
        if (errno != EINTR) {
            *error = errno;
            return -1;
        }
    }
}

} // namespace NPlat
