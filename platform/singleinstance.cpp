/*
 * Keeps an exclusive flock for as long as the object lives and answers one-byte requests on a Unix
 * socket from a thread of its own. Listen refuses to start unless TryTake has succeeded, and its
 * thread runs Serve until the destructor writes to the wake pipe. In a process that was refused
 * the lock, AskToFront is the client of that loop. The thread uses the descriptors and the
 * callback without a mutex, so they are set before it starts and released after it is joined.
 */
#include "platform/singleinstance.h"

#include "platform/pipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace NPlat {

namespace {

constexpr char kAskFront = 'F';
constexpr char kRaised = '1';
constexpr char kNotRaised = '0';

// False when the path does not fit: sun_path has 108 bytes on Linux, so 107 bytes of UTF-8 (not
// characters) is the longest, and the memset supplies the closing NUL.
bool FillAddress(const CString& path, sockaddr_un* address) {
    const std::string file = path.ToUtf8();
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (file.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, file.c_str(), file.size());
    return true;
}

} // namespace

CSingleInstance::CSingleInstance(const CString& name) {
    const CString folder = CFilePipe::RuntimeDir();
    // A constructor cannot return the failure, so it is kept for TryTake to report when the open
    // then fails with ENOENT.
    if (::mkdir(folder.ToUtf8().c_str(), 0700) != 0 && errno != EEXIST) m_folderError = errno;
    m_lockFile = folder + L"/" + name + L".lock";
    m_socketFile = folder + L"/" + name + L".sock";
}

CSingleInstance::~CSingleInstance() {
    if (m_thread.joinable()) {
        const char stop = 0;
        (void)!::write(m_wakeFd[1], &stop, 1);
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        // Only the holder of the lock removes the socket: it is ours.
        ::unlink(m_socketFile.ToUtf8().c_str());
        ::close(m_listenFd);
    }
    for (int fd : m_wakeFd)
        if (fd >= 0) ::close(fd);
    // The lock goes last: until then no other instance can have bound a new socket at the path
    // unlinked above.
    if (m_lockFd >= 0) ::close(m_lockFd);
}

bool CSingleInstance::TryTake() {
    if (m_lockFd >= 0) return true;
    // O_CLOEXEC keeps a started program from inheriting the descriptor, and with it the lock. The
    // file itself is never unlinked, or two processes could lock different files of one name.
    const int fd = ::open(m_lockFile.ToUtf8().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A folder that could not be made says why (a read-only data root);
        // EWOULDBLOCK means a holder only when flock says so.
        m_takeError = errno == ENOENT && m_folderError ? m_folderError : errno == EWOULDBLOCK ? EIO : errno;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_takeError = errno;
        ::close(fd);
        return false;
    }
    m_takeError = 0;
    m_lockFd = fd;
    return true;
}

bool CSingleInstance::Listen(std::function<bool()> raise) {
    if (m_lockFd < 0 || m_listenFd >= 0) return false;
    sockaddr_un address;
    if (!FillAddress(m_socketFile, &address)) return false;
    if (::pipe2(m_wakeFd, O_CLOEXEC) != 0) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket left by an instance that ended without removing it: we hold
    // the lock, so nobody else listens on it.
    ::unlink(m_socketFile.ToUtf8().c_str());
    // bind creates the socket file under the umask, so this makes it owner-only; the mask belongs
    // to the whole process and is put back at once.
    const mode_t old = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_raise = std::move(raise);
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CSingleInstance::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Only this user's own processes may ask.
        ucred peer{};
        socklen_t size = sizeof peer;
        char request = 0;
        // The peer is checked before its byte is read. A request that fails any test is closed
        // unanswered, which AskToFront sees as end of file and reports as false.
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid() &&
            ::read(client, &request, 1) == 1 && request == kAskFront) {
            const char answer = m_raise && m_raise() ? kRaised : kNotRaised;
            // The asker may have given up waiting: no SIGPIPE for that.
            (void)!::send(client, &answer, 1, MSG_NOSIGNAL);
        }
        ::close(client);
    }
}

bool CSingleInstance::AskToFront(int timeoutMs) const {
    sockaddr_un address;
    if (!FillAddress(m_socketFile, &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    char answer = 0;
    bool raised = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, &kAskFront, 1, MSG_NOSIGNAL) == 1) {
        pollfd wait{fd, POLLIN, 0};
        raised = ::poll(&wait, 1, timeoutMs) == 1 && ::read(fd, &answer, 1) == 1 && answer == kRaised;
    }
    ::close(fd);
    return raised;
}

} // namespace NPlat
