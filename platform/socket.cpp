#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace NPlat::NSocket {
namespace {

// The error a receive or send time-out reports, as the callers know it.
void TimeoutAsETIMEDOUT() {
    if (errno == EAGAIN || errno == EWOULDBLOCK) errno = ETIMEDOUT;
}

sockaddr_in IPv4(unsigned long address, unsigned port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = static_cast<in_addr_t>(address);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

} // namespace

int OpenBound(unsigned port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) return -1;
    if (port != 0) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    const sockaddr_in address = IPv4(htonl(INADDR_ANY), port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool Listen(int fd) { return ::listen(fd, SOMAXCONN) == 0; }

int Accept(int fd) {
    int connection;
    do {
        connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    } while (connection == -1 && errno == EINTR);
    return connection;
}

bool Connect(int fd, unsigned long address, unsigned port, int milliseconds) {
    const sockaddr_in peer = IPv4(address, port);
    if (milliseconds < 0) {
        int result;
        do {
            result = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        } while (result == -1 && errno == EINTR);
        return result == 0;
    }
    // Bounded: the connection is started without waiting, then waited for.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) return false;
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            pollfd p{fd, POLLOUT, 0};
            int n;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                n = ::poll(&p, 1, left.count() > 0 ? int(left.count()) : 0);
                if (n != -1 || errno != EINTR) break;
            }
            if (n == 0) {
                error = ETIMEDOUT;
            } else if (n < 0) {
                error = errno;
            } else {
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
                // Woken without an error and not connected: shut down by
                // another thread meanwhile.
                if (error == 0 && (p.revents & (POLLHUP | POLLERR))) error = ECONNABORTED;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    errno = error;
    return error == 0;
}

long Send(int fd, const void* data, std::size_t length) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0) TimeoutAsETIMEDOUT();
    return long(n);
}

long Receive(int fd, void* buffer, std::size_t length, bool peek) {
    const ssize_t n = ::recv(fd, buffer, length, peek ? MSG_PEEK : 0);
    if (n < 0) TimeoutAsETIMEDOUT();
    return long(n);
}

long SendPieces(int fd, const SPiece* pieces, std::size_t count, bool dontWait) {
    // Pieces beyond the first few go with the next call, as after any partial send.
    constexpr std::size_t kMost = 16;
    iovec vec[kMost];
    const std::size_t used = count < kMost ? count : kMost;
    for (std::size_t i = 0; i < used; ++i) vec[i] = iovec{const_cast<void*>(pieces[i].data), pieces[i].length};
    msghdr message{};
    message.msg_iov = vec;
    message.msg_iovlen = used;
    const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0));
    if (n < 0 && errno != EINTR && !dontWait) TimeoutAsETIMEDOUT();
    return long(n);
}

int WaitWritable(int fd, int milliseconds, bool orReadable) {
    pollfd p{fd, short(POLLOUT | (orReadable ? POLLIN : 0)), 0};
    int n;
    do {
        n = ::poll(&p, 1, milliseconds);
    } while (n == -1 && errno == EINTR);
    if (n < 0 || (n > 0 && (p.revents & POLLNVAL))) return -1;
    if (n == 0) return 0;
    // A connection with an error or hung up counts as writable: the send
    // that follows reports what went wrong.
    return (p.revents & POLLIN) && !(p.revents & POLLOUT) ? 2 : 1;
}

int WaitReadable(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, milliseconds);
    } while (n == -1 && errno == EINTR);
    if (n < 0 || (n > 0 && (p.revents & POLLNVAL))) return -1;
    return n > 0 ? 1 : 0;
}

int ReadableCount(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

void Shutdown(int fd) { ::shutdown(fd, SHUT_RDWR); }

void ShutdownRead(int fd) { ::shutdown(fd, SHUT_RD); }

void Close(int fd) { ::close(fd); }

bool SetNoDelay(int fd) {
    const int on = 1;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool SetTimeouts(int fd, unsigned seconds) {
    const timeval limit{time_t(seconds), 0};
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

bool SetLinger(int fd, unsigned seconds) {
    const linger value{1, int(seconds)};
    return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
}

bool GetPeer(int fd, unsigned long* address, unsigned* port) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) return false;
    *address = peer.sin_addr.s_addr;
    *port = ntohs(peer.sin_port);
    return true;
}

bool ResolveFirst(const std::string& host, unsigned long* address) {
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        *address = dotted.s_addr;
        return true;
    }
    const std::vector<unsigned long> all = ResolveAll(host);
    if (all.empty()) return false;
    *address = all.front();
    return true;
}

std::vector<unsigned long> ResolveAll(const std::string& host) {
    std::vector<unsigned long> addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return addresses;
    for (const addrinfo* a = found; a; a = a->ai_next)
        addresses.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return addresses;
}

std::string Dotted(unsigned long address) {
    in_addr a{};
    a.s_addr = static_cast<in_addr_t>(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

bool ReverseLookup(unsigned long address, std::string* name, std::string* error) {
    const sockaddr_in peer = IPv4(address, 0);
    char host[NI_MAXHOST] = {};
    const int result = ::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host, sizeof host, nullptr,
                                     0, NI_NAMEREQD);
    if (result != 0) {
        *error = ::gai_strerror(result);
        return false;
    }
    *name = host;
    return true;
}

} // namespace NPlat::NSocket
