#include "platform/stdstreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace NPlat {

static_assert(kStdInput == STDIN_FILENO && kStdOutput == STDOUT_FILENO && kStdError == STDERR_FILENO);

bool IsDescriptorOpen(int fd) { return ::fcntl(fd, F_GETFD) >= 0; }

int OpenTerminalAboveStd() {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0 || tty > STDERR_FILENO) return tty;
    // Kept above the standard descriptors while they are connected to it.
    const int high = ::fcntl(tty, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(tty);
    return high;
}

int OpenNullDevice() { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }

bool ReplaceDescriptor(int source, int target) { return ::dup2(source, target) == target; }

bool IsStdErrorTerminal() { return ::isatty(STDERR_FILENO) != 0; }

bool WriteStdError(const char* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(STDERR_FILENO, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace NPlat
