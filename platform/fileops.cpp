/*
 * Wraps POSIX and Linux calls for file facts, folder listings, removal, copies and moves,
 * reporting failure by false, a negative descriptor or an empty string. Cleanup on the failure
 * paths keeps the errno of the first error, since close and unlink could overwrite it. Replacing
 * copies, and copies made for a move or in place of a hard link, are written under a temporary
 * name beside the target and get the real name only when complete. Byte copying goes through
 * CopyData and WriteAll, and stat results through Describe.
 */
#include "platform/fileops.h"

#include "platform/filesync.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlat {

namespace {

void Describe(const struct stat& st, SFileFacts* facts) {
    facts->type = S_ISREG(st.st_mode)   ? SFileFacts::Regular
                  : S_ISDIR(st.st_mode) ? SFileFacts::Folder
                  : S_ISLNK(st.st_mode) ? SFileFacts::Link
                                        : SFileFacts::Other;
    facts->mode = st.st_mode & 07777;
    facts->size = static_cast<long long>(st.st_size);
    facts->device = st.st_dev;
    facts->inode = st.st_ino;
    // Nanoseconds since the Unix epoch in one number: 2 s and 5 ns give 2000000005.
    facts->modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Closes fd and leaves errno as it was.
void CloseKeepingError(int fd) {
    const int err = errno;
    ::close(fd);
    errno = err;
}

// Copies from in's current position to its end. On false, errno is that of the failed read or
// write, and out may already hold part of the data.
bool CopyData(int in, int out) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
}

} // namespace

// With follow, a link whose target is gone fails; without it, the facts are those of the link
// itself.
bool GetFileFacts(const std::string& path, SFileFacts* facts, bool follow) {
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
    Describe(st, facts);
    return true;
}

bool GetOpenFileFacts(int fd, SFileFacts* facts) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    Describe(st, facts);
    return true;
}

bool GetFileFactsAt(int folder, const std::string& name, SFileFacts* facts) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    Describe(st, facts);
    return true;
}

int OpenFolder(const std::string& path, bool follow) {
    // O_NOFOLLOW guards only the last component; links earlier in the path are still followed.
    return ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

int OpenFolderAt(int folder, const std::string& name) {
    return ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

namespace {

// Calls each(entry) for the open folder's entries other than "." and "..",
// through a stream of a descriptor of its own, so that the caller's stays
// open; false when the folder cannot be read.
template <class F>
bool ForEachEntry(int folder, F&& each) {
    // The duplicate shares its read position with the caller's descriptor, so the stream is
    // rewound before reading, or a second listing of the same folder would start where the first
    // ended. For the same reason two listings of one descriptor must not run at once. closedir
    // closes the duplicate.
    const int fd = ::dup(folder);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        CloseKeepingError(fd);
        return false;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") each(*e);
    }
    ::closedir(d);
    return true;
}

} // namespace

// Appends to entries without clearing them, and the sort then covers the whole vector, including
// what the caller had in it.
bool ReadFolder(int folder, std::vector<SFolderEntry>* entries, FolderNameFilter keep, const void* context) {
    const bool read = ForEachEntry(folder, [&](const dirent& e) {
        const std::string name = e.d_name;
        // The filter sees the name before the stat, so unwanted entries cost no further system
        // call.
        if (keep && !keep(name, context)) return;
        struct stat st {};
        // An entry may vanish between the listing and this call; it is left out and the listing
        // goes on.
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        SFolderEntry entry{name, {}};
        Describe(st, &entry.facts);
        entries->push_back(std::move(entry));
    });
    if (!read) return false;
    // The order readdir gives is arbitrary.
    std::sort(entries->begin(), entries->end(),
              [](const SFolderEntry& a, const SFolderEntry& b) { return a.name < b.name; });
    return true;
}

bool ListFolderKinds(int folder, std::vector<std::pair<std::string, EEntryKind>>* entries) {
    return ForEachEntry(folder, [&](const dirent& e) {
        EEntryKind kind = EEntryKind::unknown;
        switch (e.d_type) {
        case DT_REG: kind = EEntryKind::file; break;
        case DT_DIR: kind = EEntryKind::folder; break;
        case DT_LNK: kind = EEntryKind::link; break;
        // Some file systems do not report a type here; the kind stays unknown, and a caller that
        // needs it must stat the entry.
        case DT_UNKNOWN: break;
        default: kind = EEntryKind::other; break;
        }
        entries->emplace_back(e.d_name, kind);
    });
}

bool ReadFolder(const std::string& path, std::vector<SFolderEntry>* entries, bool follow, FolderNameFilter keep,
                const void* context) {
    const int fd = OpenFolder(path, follow);
    if (fd < 0) return false;
    const bool ok = ReadFolder(fd, entries, keep, context);
    CloseKeepingError(fd);
    return ok;
}

namespace {

bool IsMountRootAt(int folder, const char* name) {
    struct statx sx {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0) return false;
    // The mask tells whether the attribute is reported at all. False therefore means either "not a
    // mount root" or "cannot tell", as it does when statx fails.
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

} // namespace

bool IsMountRoot(int folder, const std::string& name) { return IsMountRootAt(folder, name.c_str()); }

bool IsMountRoot(const std::string& path) { return IsMountRootAt(AT_FDCWD, path.c_str()); }

// isFolder must match the entry: unlinkat refuses a folder without AT_REMOVEDIR and a file with
// it. A folder must also be empty.
bool RemoveAt(int folder, const std::string& name, bool isFolder) {
    return ::unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RemoveFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

// The process's umask still takes bits away: 0777 under umask 022 makes a 0755 folder. SetFileMode
// is not subject to it.
bool MakeFolderWithMode(const std::string& path, unsigned mode) {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool SetFileMode(const std::string& path, unsigned mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool CopyLink(const std::string& source, const std::string& destination, bool failIfExists) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return false;
    // One byte more than the expected length, so that a result shorter than the buffer proves
    // nothing was cut off. A 12-byte target gets 13 bytes and readlink returns 12; had the link
    // grown to 20, it would return 13, and the buffer doubles to 26. Some links, as in /proc,
    // report size 0 and start from 255.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(source.c_str(), target.data(), target.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (::symlink(target.c_str(), destination.c_str()) == 0) return true;
    if (errno != EEXIST || failIfExists) return false;
    struct stat existing {};
    // An existing file or link is replaced, a folder never.
    if (::lstat(destination.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // ENOENT means that someone else removed the name meanwhile, which serves as well. Until the
    // next call the name does not exist, and that call fails if another process takes it first.
    if (::unlink(destination.c_str()) != 0 && errno != ENOENT) return false;
    return ::symlink(target.c_str(), destination.c_str()) == 0;
}

bool CopyRegularFile(const std::string& source, const std::string& destination, bool failIfExists) {
    // O_NONBLOCK keeps a FIFO from blocking the open before the type check below can refuse it.
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(in);
        errno = S_ISREG(st.st_mode) ? err : EINVAL;
        return false;
    }
    // The name the bytes are written under: the destination itself when it must be new, otherwise
    // a hidden temporary beside it, such as "/a/.b.XXXXXX" for "/a/b". The rename further down
    // runs only when the two differ.
    std::string written = destination;
    int out;
    if (failIfExists) {
        // O_EXCL makes the existence check and the creation one step. The file stays private to
        // its owner until fchmod gives it the source's mode.
        out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } else {
        const std::string::size_type cut = destination.rfind('/');
        written = cut == std::string::npos
                      ? "." + destination + ".XXXXXX"
                      : destination.substr(0, cut + 1) + "." + destination.substr(cut + 1) + ".XXXXXX";
        out = ::mkostemp(written.data(), O_CLOEXEC);
    }
    if (out < 0) {
        CloseKeepingError(in);
        return false;
    }
    // Taken before the data is read, as reading may move the access time; set after the last
    // write, which would otherwise change the modification time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Set-id bits are not handed on: a copy must not carry its source's powers.
    bool ok = CopyData(in, out) && ::fchmod(out, st.st_mode & 01777) == 0 && ::futimens(out, times) == 0;
    int err = errno;
    // close can report a write error that was held back, so it counts as a failed copy, unless an
    // earlier error is already kept.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    // The rename swaps the name in one step within a folder, so a reader finds the old file or the
    // complete new one, never a part.
    if (ok && written != destination && ::rename(written.c_str(), destination.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    // The file removed here was created by this call, under either name, so a failure cannot take
    // away a file that was there before.
    if (!ok) {
        ::unlink(written.c_str());
        errno = err;
    }
    return ok;
}

namespace {

// "a" gives ".", "/a" gives "/" and "/a/b" gives "/a".
std::string FolderOf(const std::string& path) {
    const std::string::size_type cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// Gives the name to the file without ever replacing another; file systems
// without the flag get the same through a hard link.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL and ENOSYS mean the flag is not supported; other errors, such as EEXIST, are final.
    // link also refuses an existing name, and both names stand for the file until the old one is
    // unlinked.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// A new or removed name is durable only once its folder is synced; syncing the file alone does not
// ensure that.
bool SyncFolderOf(const std::string& path) {
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool ok = ::fsync(folder) == 0;
    CloseKeepingError(folder);
    return ok;
}

// The source's bytes and mode under a temporary name beside the target,
// synced, then under the target's name. A copy that leaves the source in
// place may sync in its thread's batch; one whose source goes next may not.
bool CopyBeside(const std::string& source, const std::string& target, bool sourceStays) {
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool regular = S_ISREG(st.st_mode);
        CloseKeepingError(in);
        if (!regular) errno = EINVAL;
        return false;
    }
    // In the target's own folder, so that the final rename does not cross file systems.
    std::string written = FolderOf(target) + "/.lvmove.XXXXXX";
    const int out = ::mkostemp(written.data(), O_CLOEXEC);
    if (out < 0) {
        CloseKeepingError(in);
        return false;
    }
    // The mask drops all access for others and the special bits: 0644 becomes 0640. The sync step
    // comes before the rename, and a source about to be deleted needs a full fsync, since this
    // copy will then be the only one.
    bool ok = CopyData(in, out) && ::fchmod(out, st.st_mode & 0770) == 0 &&
              (sourceStays ? SyncNewFile(out, target) : ::fsync(out) == 0);
    int err = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (ok && !RenameNoReplace(written, target)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(written.c_str());
        errno = err;
        return false;
    }
    if (sourceStays)
        SyncFolderLater(FolderOf(target));
    else
        SyncFolderOf(target);
    return true;
}

} // namespace

bool MoveOrCopyNoReplace(const std::string& source, const std::string& target, bool move) {
    struct stat st {};
    // lstat does not follow links, so a link is refused with EINVAL even when it points to a
    // regular file.
    if (::lstat(source.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (move) {
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolderOf(target);
            return true;
        }
        // Only another file system or a missing rename flag leads on to the copy; an existing
        // target ends here with EEXIST.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) return false;
    }
    if (!CopyBeside(source, target, !move)) return false;
    if (move && ::unlink(source.c_str()) != 0) {
        // The target is complete; a source that cannot go leaves a copy,
        // which is reported, never a lost file.
        return false;
    }
    // The target's folder was synced in CopyBeside before the source was unlinked; now the removal
    // is synced too.
    if (move) SyncFolderOf(source);
    return true;
}

bool LinkOrCopyNoReplace(const std::string& source, const std::string& target) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    // After a link both names share one inode, so a later write in place through either shows in
    // both; after the copy below they are independent.
    if (::link(source.c_str(), target.c_str()) == 0) return true;
    // These errors say that no link can be made here; others, such as EEXIST, would defeat a copy
    // too or must reach the caller.
    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
    return CopyBeside(source, target, true);
}

// An empty group leaves the file's group as it is. The group is changed before the mode, so that
// 0660 does not open the file to the former group, and a failed change leaves the mode alone.
bool SetOwnerAndGroupAccess(const std::string& path, const std::string& group) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    if (!group.empty()) {
        struct group entry {};
        struct group* found = nullptr;
        std::vector<char> buffer(16384);
        // An unknown name is no error to getgrnam_r: it returns 0 and leaves found null, reported
        // below as ENOENT.
        if (::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
            errno = found ? errno : ENOENT;
            ok = false;
        } else {
            // A user id of -1 leaves the owner unchanged.
            ok = ::fchown(fd, static_cast<uid_t>(-1), found->gr_gid) == 0;
        }
    }
    ok = ok && ::fchmod(fd, 0660) == 0;
    CloseKeepingError(fd);
    return ok;
}

// path must hold XXXXXX just before its last suffixLength characters, as in "/tmp/aXXXXXX.txt"
// with 4; the chosen name is written over it. The empty file stays, which reserves the name for
// the caller.
bool CreateUniqueFile(std::string* path, std::size_t suffixLength) {
    const int fd = ::mkostemps(path->data(), static_cast<int>(suffixLength), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string CurrentFolder() {
    // With a null buffer and size 0, glibc allocates as much as the path needs, hence the free.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return std::string();
    std::string folder = cwd;
    std::free(cwd);
    return folder;
}

// Every component must exist, as realpath follows the links on the way; otherwise the result is
// empty.
std::string ResolvedPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// write may take fewer bytes than asked: of 10 it may take 4, and the loop then offers the other
// 6. On false, part of the data may already be written.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace NPlat
