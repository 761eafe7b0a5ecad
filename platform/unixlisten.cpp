#include "platform/unixlisten.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace NPlat {

bool MakeOwnSocketFolder(const std::string& dir, struct stat* st) {
    for (auto slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
        ::mkdir(dir.substr(0, slash).c_str(), 0755);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(dir.c_str(), st) != 0) return false;
    if (!S_ISDIR(st->st_mode) || st->st_uid != ::geteuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

int ListenUnixSocket(const std::string& path, gid_t group, int backlog, int* lock) {
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    auto fail = [](int lockFd, int fd) {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        if (lockFd >= 0) ::close(lockFd);
        errno = e;
        return -1;
    };
    const int lockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) return -1;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        errno = errno == EWOULDBLOCK ? EADDRINUSE : errno;
        return fail(lockFd, -1);
    }
    // The socket is bound and listening under a name of its own and only
    // then put in place (replacing a stale one): a client that sees it
    // appear in the folder can connect at once.
    const std::string fresh = path + ".new";
    if (fresh.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return fail(lockFd, -1);
    }
    ::unlink(fresh.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(lockFd, -1);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, fresh.c_str(), fresh.size() + 1);
    // Made without any access for others; the mode is widened to the group
    // only once the group owns the socket.
    const mode_t old = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    bool ok = bound;
    if (ok && group != static_cast<gid_t>(-1))
        ok = ::chown(fresh.c_str(), static_cast<uid_t>(-1), group) == 0 && ::chmod(fresh.c_str(), 0660) == 0;
    ok = ok && ::listen(fd, backlog) == 0 && ::rename(fresh.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int e = errno;
        if (bound) ::unlink(fresh.c_str());
        errno = e;
        return fail(lockFd, fd);
    }
    *lock = lockFd;
    return fd;
}

} // namespace NPlat
