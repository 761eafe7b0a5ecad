#include "platform/filesync.h"

#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/ospath.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <unistd.h>
#include <vector>

namespace NPlat {

namespace {

bool SyncFolderNow(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// The syncs a thread's open batch waits for.
struct CPending {
    int depth = 0;
    std::vector<std::string> files;
    std::set<std::string> folders;
};

CPending& Pending() {
    thread_local CPending pending;
    return pending;
}

} // namespace

bool SyncFile(const CFile& file) {
    if (file.Handle() < 0) {
        errno = EBADF;
        return false;
    }
    return ::fsync(file.Handle()) == 0;
}

bool SyncFolder(const CString& folder) { return SyncFolderNow(OsPath(folder)); }

CSyncBatch::CSyncBatch() { ++Pending().depth; }

CSyncBatch::~CSyncBatch() {
    const int error = errno;
    Flush();
    errno = error;
    --Pending().depth;
}

bool CSyncBatch::Flush() {
    CPending& pending = Pending();
    int error = 0;
    // Their writing out began when they were written: the waits overlap.
    for (const std::string& path : pending.files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT && !error) error = errno;
            continue;
        }
        if (::fsync(fd) != 0 && !error) error = errno;
        ::close(fd);
    }
    for (const std::string& folder : pending.folders)
        if (!SyncFolderNow(folder) && errno != ENOENT && !error) error = errno;
    pending.files.clear();
    pending.folders.clear();
    errno = error;
    return error == 0;
}

bool SyncNewFile(int fd, const std::string& path) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    CPending& pending = Pending();
    if (pending.depth == 0) return ::fsync(fd) == 0;
    // The device starts writing the data now; the flush waits for them.
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0 && errno != ENOSYS && errno != ESPIPE)
        return ::fsync(fd) == 0;
    pending.files.push_back(path);
    return true;
}

bool SyncNewFile(const CFile& file, const CString& path) { return SyncNewFile(file.Handle(), OsPath(path)); }

bool SyncFolderLater(const std::string& folder) {
    CPending& pending = Pending();
    if (pending.depth == 0) return SyncFolderNow(folder);
    pending.folders.insert(folder);
    return true;
}

bool SyncFolderLater(const CString& folder) { return SyncFolderLater(OsPath(folder)); }

} // namespace NPlat
