#include "platform/localpipe.h"

#include "platform/pipe.h"
#include "platform/unixlisten.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace NPlat::NLocalPipe {

namespace {

// The folder must be ours: one planted by somebody else would let them
// replace our sockets. Access is widened for the service group (to pass
// through, not to list) and never narrowed, since the log pipe shares it.
bool EnsureFolder(const std::string& dir, gid_t group) {
    struct stat st {};
    if (!MakeOwnSocketFolder(dir, &st)) return false;
    if (group == static_cast<gid_t>(-1)) return true;
    if (st.st_gid == group) return (st.st_mode & 0010) || ::chmod(dir.c_str(), (st.st_mode & 07777) | 0010) == 0;
    // The folder belongs to the log pipe's group: others may pass through,
    // the socket's own mode and the peer check keep them out.
    return (st.st_mode & 0001) || ::chmod(dir.c_str(), (st.st_mode & 07777) | 0011) == 0;
}

struct SListener {
    int fd = -1;
    int lock = -1;
    int refs = 0;
};

std::mutex& ListenersLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::map<std::string, SListener>& Listeners() {
    static auto* listeners = new std::map<std::string, SListener>;
    return *listeners;
}

bool Admitted(int fd, gid_t group) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (cred.uid == ::geteuid() || cred.uid == 0) return true;
    if (group == static_cast<gid_t>(-1)) return false;
    if (cred.gid == group) return true;
    std::vector<gid_t> groups(64);
    for (;;) {
        socklen_t bytes = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &bytes) == 0) {
            groups.resize(bytes / sizeof(gid_t));
            break;
        }
        if (errno != ERANGE || groups.size() >= 65536) return false;
        groups.resize(bytes / sizeof(gid_t) + 1);
    }
    for (gid_t g : groups)
        if (g == group) return true;
    return false;
}

using Clock = std::chrono::steady_clock;

// Polls fd for events beside cancelFd until the deadline: 1 ready, 0 time
// out (ETIMEDOUT), -1 cancelled (ECANCELED) or failed.
int WaitFor(int fd, short events, int cancelFd, bool limited, Clock::time_point deadline) {
    for (;;) {
        int wait = -1;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left <= 0 ? 0 : left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
        }
        pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        const int n = ::poll(fds, cancelFd >= 0 ? 2 : 1, wait);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // What is ready is taken even when the cancel came as well.
        if (fds[0].revents) return 1;
        if (cancelFd >= 0 && (fds[1].revents & POLLIN)) {
            errno = ECANCELED;
            return -1;
        }
        if (n == 0 && limited && Clock::now() >= deadline) {
            errno = ETIMEDOUT;
            return 0;
        }
    }
}

template <class Move>
bool MoveAll(int fd, std::size_t length, short events, int timeoutMs, int cancelFd, bool waitFirst, std::size_t* done,
             Move move) {
    *done = 0;
    const bool limited = timeoutMs >= 0;
    const auto deadline = limited ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point();
    if (waitFirst && length > 0 && WaitFor(fd, events, cancelFd, limited, deadline) != 1) return false;
    while (*done < length) {
        const ssize_t n = move(*done);
        if (n > 0) {
            *done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            errno = EPIPE; // the peer closed its end
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            if (errno == ECONNRESET) errno = EPIPE;
            return false;
        }
        if (WaitFor(fd, events, cancelFd, limited, deadline) != 1) return false;
    }
    return true;
}

} // namespace

bool SocketPath(const CString& pipeName, std::string* path) {
    static const std::wstring prefix = L"\\\\.\\pipe\\";
    std::wstring name = pipeName.GetString();
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() ||
        name.find(L'/') != std::wstring::npos || name.find(L'\0') != std::wstring::npos) {
        errno = EINVAL;
        return false;
    }
    const std::string rest = CString(name.substr(prefix.size()).c_str()).ToUtf8();
    if (rest == "." || rest == "..") {
        errno = EINVAL;
        return false;
    }
    // The lock file beside the socket needs its own five bytes.
    const std::string full = CFilePipe::RuntimeDir().ToUtf8() + "/" + rest;
    if (full.size() + 5 >= sizeof(sockaddr_un::sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    *path = full;
    return true;
}

int AcquireListener(const std::string& path, gid_t group) {
    std::lock_guard guard(ListenersLock());
    SListener& entry = Listeners()[path];
    if (entry.refs > 0) {
        ++entry.refs;
        return entry.fd;
    }
    auto fail = [&] {
        const int e = errno;
        Listeners().erase(path);
        errno = e;
        return -1;
    };
    if (!EnsureFolder(path.substr(0, path.rfind('/')), group)) return fail();
    // One serving process per name: the lock is held for the life of the
    // socket, so a stale socket of a dead server can be replaced.
    int lock = -1;
    const int fd = ListenUnixSocket(path, group, 64, &lock);
    if (fd < 0) return fail();
    entry.fd = fd;
    entry.lock = lock;
    entry.refs = 1;
    return fd;
}

void ReleaseListener(const std::string& path) {
    std::lock_guard guard(ListenersLock());
    auto it = Listeners().find(path);
    if (it == Listeners().end() || --it->second.refs > 0) return;
    ::unlink(path.c_str());
    ::close(it->second.fd);
    ::close(it->second.lock);
    Listeners().erase(it);
}

int Accept(int listenFd, int cancelFd, int timeoutMs, gid_t group) {
    const bool limited = timeoutMs >= 0;
    const auto deadline = limited ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point();
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            if (Admitted(fd, group)) return fd;
            ::close(fd);
            errno = EACCES;
            return -1;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (WaitFor(listenFd, POLLIN, cancelFd, limited, deadline) != 1) return -1;
    }
}

int Connect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        ::close(fd);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int rc;
    do rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

namespace {

// A watch on the socket's folder for sockets put in place there; -1 while
// the folder is missing (or the system has no watch left).
int WatchSocketFolder(const std::string& path) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return -1;
    const std::string dir = path.substr(0, path.rfind('/'));
    if (::inotify_add_watch(watch, dir.empty() ? "/" : dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR) <
        0) {
        ::close(watch);
        return -1;
    }
    return watch;
}

void DrainWatch(int watch) {
    alignas(inotify_event) char events[4096];
    while (::read(watch, events, sizeof events) > 0) {
    }
}

} // namespace

int ConnectWhenListening(const std::string& path, int timeoutMs, int cancelFd) {
    // A missing folder gives no events, nor does a full queue that drains:
    // then the next attempt comes after this long.
    constexpr int kRecheckMs = 10;
    const bool limited = timeoutMs >= 0;
    const auto deadline = limited ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point();
    // A server that listens already takes the first attempt; the watch is
    // only made for the next ones, and is in place before each of them: a
    // socket that appears between an attempt and the wait still wakes it.
    {
        const int fd = Connect(path);
        if (fd >= 0 || (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN)) return fd;
    }
    int watch = -1;
    for (;;) {
        if (watch < 0) watch = WatchSocketFolder(path);
        const int fd = Connect(path);
        const int e = errno;
        if (fd >= 0 || (e != ENOENT && e != ECONNREFUSED && e != EAGAIN)) {
            if (watch >= 0) ::close(watch);
            errno = e;
            return fd;
        }
        const bool watched = watch >= 0 && e != EAGAIN;
        auto until = deadline;
        if (!watched) {
            const auto recheck = Clock::now() + std::chrono::milliseconds(kRecheckMs);
            if (!limited || recheck < until) until = recheck;
        }
        const int ready = WaitFor(watched ? watch : -1, POLLIN, cancelFd, limited || !watched, until);
        if (ready < 0) {
            const int why = errno;
            if (watch >= 0) ::close(watch);
            errno = why;
            return -1;
        }
        if (ready > 0) DrainWatch(watch);
        if (limited && Clock::now() >= deadline) {
            if (watch >= 0) ::close(watch);
            errno = ETIMEDOUT;
            return -1;
        }
    }
}

bool SendAll(int fd, const void* data, std::size_t length, int timeoutMs, int cancelFd, std::size_t* done) {
    const char* bytes = static_cast<const char*>(data);
    return MoveAll(fd, length, POLLOUT, timeoutMs, cancelFd, false, done,
                   [&](std::size_t at) { return ::send(fd, bytes + at, length - at, MSG_NOSIGNAL); });
}

bool ReceiveAll(int fd, void* buffer, std::size_t length, int timeoutMs, int cancelFd, std::size_t* done,
                bool waitFirst) {
    char* bytes = static_cast<char*>(buffer);
    return MoveAll(fd, length, POLLIN, timeoutMs, cancelFd, waitFirst, done,
                   [&](std::size_t at) { return ::recv(fd, bytes + at, length - at, 0); });
}

CPollSignal::CPollSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CPollSignal::~CPollSignal() {
    if (m_fd >= 0) ::close(m_fd);
}

void CPollSignal::Set() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_fd, &one, sizeof one);
}

void CPollSignal::Reset() {
    std::uint64_t value = 0;
    [[maybe_unused]] const auto n = ::read(m_fd, &value, sizeof value);
}

bool CPollSignal::Wait(int timeoutMs, int cancelFd) {
    const bool limited = timeoutMs >= 0;
    const auto deadline = limited ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point();
    // A waiter usually comes before the signal: the wait goes first.
    for (;;) {
        if (WaitFor(m_fd, POLLIN, cancelFd, limited, deadline) != 1) return false;
        std::uint64_t value = 0;
        if (::read(m_fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) return true;
        if (errno != EAGAIN && errno != EINTR) return false;
    }
}

CString PeerAccount(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return CString();
    std::vector<char> buffer(1024);
    for (;;) {
        passwd record{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(cred.uid, &record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == 0 && found) return CString::FromUtf8(found->pw_name);
        return CString::FromUtf8(std::to_string(cred.uid));
    }
}

void Shutdown(int fd) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void Close(int fd) {
    if (fd >= 0) ::close(fd);
}

} // namespace NPlat::NLocalPipe
