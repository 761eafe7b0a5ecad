/*
 * Reads file times and reads or sets the compression flag through Linux calls; a failed call
 * returns false with its cause in errno. The flag functions take a descriptor from OpenForFlags,
 * work on it with inode flag ioctls and close it through CloseKeepingErrno, so that the close
 * cannot hide the ioctl's error. Times pass through FromStatx, which turns Unix seconds and
 * nanoseconds into FILETIME units.
 */
#include "platform/fileops.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace NPlat {

namespace {

FILETIME FromStatx(const struct statx_timestamp& t) {
    const long long units = static_cast<long long>(t.tv_sec) * static_cast<long long>(kFileTimeUnitsPerSecond) +
                            t.tv_nsec / 100 + static_cast<long long>(kUnixEpochAsFileTime);
    // A time before the FILETIME epoch comes out negative; it becomes 0, as the unsigned cast
    // would turn it into a date far in the future.
    return ToFileTime(units < 0 ? 0 : static_cast<ULONGLONG>(units));
}

// A descriptor for the inode flag calls: a link is never followed, so a
// link planted in a study folder cannot have its target's flags changed.
int OpenForFlags(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

void CloseKeepingErrno(int fd) {
    const int err = errno;
    ::close(fd);
    errno = err;
}

} // namespace

bool RenameNoReplace(const std::string& source, const std::string& destination) {
    return ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0;
}

bool GetFileTimes(const std::string& path, SFileTimes* times) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_ATIME | STATX_MTIME | STATX_BTIME, &st) != 0) return false;
    times->access = FromStatx(st.stx_atime);
    times->modification = FromStatx(st.stx_mtime);
    // A file system without birth times still lets statx succeed, so only the returned mask tells
    // whether stx_btime was filled.
    times->hasCreation = (st.stx_mask & STATX_BTIME) != 0;
    times->creation = times->hasCreation ? FromStatx(st.stx_btime) : FILETIME{};
    return true;
}

bool GetCompressedFlag(const std::string& path, bool* compressed) {
    const int fd = OpenForFlags(path);
    if (fd < 0) return false;
    int flags = 0;
    const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    CloseKeepingErrno(fd);
    if (ok) *compressed = (flags & FS_COMPR_FL) != 0;
    return ok;
}

bool SetCompressedFlag(const std::string& path, bool compress) {
    const int fd = OpenForFlags(path);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // The two flags contradict each other, so asking for compression also clears the
        // no-compression flag; the inode's other flags go back as they were read.
        flags = compress ? (flags | FS_COMPR_FL) & ~FS_NOCOMP_FL : flags & ~FS_COMPR_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // Some file systems accept the call and drop the flag: read it back.
    int now = 0;
    if (ok && ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0 && ((now & FS_COMPR_FL) != 0) != compress) {
        errno = EOPNOTSUPP;
        ok = false;
    }
    CloseKeepingErrno(fd);
    return ok;
}

bool CanCompressFiles(const std::string& path, bool* can) {
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return false;
    *can = static_cast<unsigned long>(fs.f_type) == BTRFS_SUPER_MAGIC;
    return true;
}

} // namespace NPlat
