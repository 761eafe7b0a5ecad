/*
 * Lets processes take turns on files through flock, and moves or identifies files that others may
 * be moving too. Each lock type owns one descriptor, and the lock belongs to that open file;
 * O_CLOEXEC keeps a started program from holding it on. CInterProcessLock waits without limit,
 * CMachineWideLock polls up to a deadline, and CSharedUseLock changes between exclusive and
 * shared. PathNamesFile then tells a process whether the file it has open is still the one at the
 * path.
 */
#include "platform/sharedfile.h"

#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/ospath.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlat {

CInterProcessLock::CInterProcessLock(const CString& path) {
    // flock needs no write access, so a folder can be locked as well.
    m_fd = ::open(OsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
}

CInterProcessLock::~CInterProcessLock() {
    if (m_fd >= 0) ::close(m_fd); // closing releases the lock
}

CString CMachineWideLock::FileOfName(const CString& name) {
    const std::string store = OsPath(MachineRegistryFile());
    const std::size_t slash = store.rfind('/');
    // With the store in /etc/app, the name "Global\Setup" gives /etc/app/Global.Setup.lock.
    std::string file = name.ToUtf8();
    // One file name, whatever separators the name holds.
    for (char& c : file)
        if (c == '/' || c == '\\') c = '.';
    return CString::FromUtf8((slash == std::string::npos ? std::string(".") : store.substr(0, slash)) + "/" + file +
                             ".lock");
}

CMachineWideLock::CMachineWideLock(const CString& name) : m_path(OsPath(FileOfName(name))) {}

CMachineWideLock::~CMachineWideLock() {
    if (m_fd >= 0) ::close(m_fd); // closing releases the lock
}

bool CMachineWideLock::Lock(unsigned long timeoutMs) {
    // Holds are not counted: a second Lock returns true at once, and one Unlock ends them both.
    if (m_held) return true;
    if (m_fd < 0) {
        const std::string& path = m_path;
        // The folder of a store that was never written yet.
        for (std::size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
            ::mkdir(path.substr(0, pos).c_str(), 0755);
        // O_EXCL shows who created the file, and only the creator sets its mode. Failures of mkdir
        // need no check, as a folder still missing makes this open fail.
        m_fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_fd >= 0) {
            // Whatever the umask, every user must be able to open it.
            ::fchmod(m_fd, 0644);
        } else if (errno == EEXIST) {
            m_fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (m_fd < 0) return false;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return m_held = true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        // The clock is read after the try, so a timeout of 0 still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CMachineWideLock::Unlock() {
    if (!m_held) return;
    ::flock(m_fd, LOCK_UN);
    // The descriptor stays open for the next Lock.
    m_held = false;
}

CSharedUseLock::CSharedUseLock(const CString& path) {
    m_fd = ::open(OsPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
}

CSharedUseLock::~CSharedUseLock() {
    if (m_fd >= 0) ::close(m_fd);
}

// flock drops a held lock before taking the new kind, so after a failed try an earlier shared hold
// may be gone; call Share again before relying on it.
bool CSharedUseLock::TryTakeSole() {
    if (m_fd < 0) return false;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool CSharedUseLock::Share() {
    if (m_fd < 0) return false;
    for (;;) {
        if (::flock(m_fd, LOCK_SH) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool MoveFileNoReplace(const CString& from, const CString& to) {
    const std::string source = OsPath(from);
    const std::string target = OsPath(to);
    // EINVAL and ENOSYS mean that the flag is not supported. Any other error, EEXIST included, is
    // final.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a second name cannot replace one
    // either, and the first is then dropped.
    if (::link(source.c_str(), target.c_str()) == 0) return ::unlink(source.c_str()) == 0;
    if (errno != EPERM && errno != EXDEV) return false;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.c_str(), target.c_str()) == 0;
}

EPathState PathNamesFile(const CString& path, const CFile& file) {
    struct stat named {};
    if (::stat(OsPath(path).c_str(), &named) != 0) return EPathState::missing;
    struct stat open {};
    if (file.Handle() < 0 || ::fstat(file.Handle(), &open) != 0) return EPathState::other;
    // Device and inode together identify a file and survive a rename within one file system, so a
    // log that was moved away and replaced gives other.
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino ? EPathState::same : EPathState::other;
}

} // namespace NPlat
