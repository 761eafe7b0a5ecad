#include "tagstream/net/syncsocket.h"

#include "platform/lasterror.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

// Marks the socket as inside a blocking call for the lifetime of the object.
class CSyncSocket::CBlocking {
public:
    explicit CBlocking(CSyncSocket* socket) : m_socket(socket) { m_socket->m_blocking.store(true); }
    ~CBlocking() { m_socket->m_blocking.store(false); }
    CBlocking(const CBlocking&) = delete;
    CBlocking& operator=(const CBlocking&) = delete;

private:
    CSyncSocket* m_socket;
};

namespace {

// The error a receive or send time-out reports, as the callers know it.
int TimeoutAsETIMEDOUT(int error) { return error == EAGAIN || error == EWOULDBLOCK ? ETIMEDOUT : error; }

} // namespace

CSyncSocket::~CSyncSocket() { Close(); }

bool CSyncSocket::Attach(int handle) {
    m_handle.store(handle);
    return handle != -1;
}

int CSyncSocket::Detach() {
    std::lock_guard lock(m_handleLock);
    return m_handle.exchange(-1);
}

int CSyncSocket::Create(unsigned port, int type, const wchar_t*) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd == -1) return 0;
    m_handle.store(fd);
    if (!Bind(int(port))) {
        const int error = errno;
        Close();
        NPlat::SetLastError(DWORD(error));
        return 0;
    }
    return 1;
}

bool CSyncSocket::Bind(int port) {
    if (port != 0) {
        // A listener restarted on its port must not wait for connections of
        // its predecessor to time out; a port in use stays refused.
        const int on = 1;
        ::setsockopt(m_handle.load(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return ::bind(m_handle.load(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool CSyncSocket::Listen() { return ::listen(m_handle.load(), SOMAXCONN) == 0; }

bool CSyncSocket::Accept(CSyncSocket& connection, sockaddr* address, unsigned* length) {
    socklen_t size = length ? *length : 0;
    int fd;
    {
        CBlocking blocking(this);
        do {
            fd = ::accept4(m_handle.load(), address, length ? &size : nullptr, SOCK_CLOEXEC);
        } while (fd == -1 && errno == EINTR);
    }
    if (fd == -1) return false;
    if (length) *length = size;
    connection.Attach(fd);
    return true;
}

int CSyncSocket::Connect(const sockaddr* address, unsigned length) {
    CBlocking blocking(this);
    int result;
    do {
        result = ::connect(m_handle.load(), address, length);
    } while (result == -1 && errno == EINTR);
    return result == 0 ? 1 : 0;
}

int CSyncSocket::Connect(const CString& host, unsigned port) {
    const std::string name = host.ToUtf8();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, name.c_str(), &address.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
            NPlat::SetLastError(EINVAL);
            return 0;
        }
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    return Connect(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int CSyncSocket::Send(const void* data, int length, int flags) {
    ssize_t n;
    {
        CBlocking blocking(this);
        n = ::send(m_handle.load(), data, std::size_t(length), flags | MSG_NOSIGNAL);
    }
    if (n < 0) {
        errno = TimeoutAsETIMEDOUT(errno);
        return -1;
    }
    m_sent += ULONGLONG(n);
    return int(n);
}

int CSyncSocket::Receive(void* buffer, int length, int flags) {
    ssize_t n;
    {
        CBlocking blocking(this);
        n = ::recv(m_handle.load(), buffer, std::size_t(length), flags);
    }
    if (n < 0) {
        errno = TimeoutAsETIMEDOUT(errno);
        return -1;
    }
    if (!(flags & MSG_PEEK)) m_read += ULONGLONG(n);
    return int(n);
}

bool CSyncSocket::SendAll(const CPiece* pieces, int count) {
    std::vector<iovec> vec;
    for (int i = 0; i < count; ++i)
        if (pieces[i].m_length) vec.push_back(iovec{const_cast<void*>(pieces[i].m_data), pieces[i].m_length});
    std::size_t first = 0;
    CBlocking blocking(this);
    while (first < vec.size()) {
        msghdr message{};
        message.msg_iov = vec.data() + first;
        message.msg_iovlen = vec.size() - first;
        const ssize_t n = ::sendmsg(m_handle.load(), &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            errno = TimeoutAsETIMEDOUT(errno);
            return false;
        }
        m_sent += ULONGLONG(n);
        // A partial send: go on after the bytes the system took.
        for (std::size_t left = std::size_t(n); left > 0 && first < vec.size();) {
            if (left >= vec[first].iov_len) {
                left -= vec[first].iov_len;
                ++first;
            } else {
                vec[first].iov_base = static_cast<BYTE*>(vec[first].iov_base) + left;
                vec[first].iov_len -= left;
                left = 0;
            }
        }
    }
    return true;
}

int CSyncSocket::WaitReadable(int milliseconds) {
    pollfd fd{m_handle.load(), POLLIN, 0};
    int n;
    {
        CBlocking blocking(this);
        do {
            n = ::poll(&fd, 1, milliseconds);
        } while (n == -1 && errno == EINTR);
    }
    if (n < 0 || (n > 0 && (fd.revents & POLLNVAL))) return -1;
    return n > 0 ? 1 : 0;
}

void CSyncSocket::CancelBlockingCall() {
    std::lock_guard lock(m_handleLock);
    // Shutting the connection down wakes the call on its own thread; the
    // descriptor stays that thread's until it closes it.
    if (m_blocking.load() && m_handle.load() != -1) ::shutdown(m_handle.load(), SHUT_RDWR);
}

void CSyncSocket::Shutdown() {
    std::lock_guard lock(m_handleLock);
    if (m_handle.load() != -1) ::shutdown(m_handle.load(), SHUT_RDWR);
}

void CSyncSocket::Close() {
    int fd;
    {
        std::lock_guard lock(m_handleLock);
        fd = m_handle.exchange(-1);
    }
    if (fd != -1) ::close(fd);
}

bool CSyncSocket::SetSockOpt(int option, const void* value, unsigned length, int level) {
    return ::setsockopt(m_handle.load(), level, option, value, length) == 0;
}

bool CSyncSocket::GetSockOpt(int option, void* value, unsigned* length, int level) {
    socklen_t size = *length;
    const bool ok = ::getsockopt(m_handle.load(), level, option, value, &size) == 0;
    *length = size;
    return ok;
}

int CSyncSocket::GetReadableCount() {
    int count = 0;
    return ::ioctl(m_handle.load(), FIONREAD, &count) == 0 ? count : -1;
}

bool CSyncSocket::GetPeerName(sockaddr* address, unsigned* length) {
    socklen_t size = *length;
    const bool ok = ::getpeername(m_handle.load(), address, &size) == 0;
    *length = size;
    return ok;
}

unsigned long CSyncSocket::GetPeerAddr() {
    sockaddr_in address{};
    unsigned length = sizeof address;
    if (!GetPeerName(reinterpret_cast<sockaddr*>(&address), &length) || address.sin_family != AF_INET)
        return 0xFFFFFFFFul;
    return address.sin_addr.s_addr;
}

bool CSyncSocket::GetPeerName(CString& host, unsigned& port) {
    sockaddr_in address{};
    unsigned length = sizeof address;
    if (!GetPeerName(reinterpret_cast<sockaddr*>(&address), &length) || address.sin_family != AF_INET) return false;
    port = ntohs(address.sin_port);
    host = NNet::ResolveHostName(address.sin_addr.s_addr);
    return true;
}

DWORD CSyncSocket::GetLastError() { return NPlat::GetLastError(); }
