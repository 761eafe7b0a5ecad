#include "platform/filesync.h"

#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/ospath.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace NPlat {

bool SyncFile(const CFile& file) {
    if (file.Handle() < 0) {
        errno = EBADF;
        return false;
    }
    return ::fsync(file.Handle()) == 0;
}

bool SyncFolder(const CString& folder) {
    const int fd = ::open(OsPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace NPlat
