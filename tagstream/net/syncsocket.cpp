#include "tagstream/net/syncsocket.h"

#include "platform/lasterror.h"
#include "platform/socket.h"

#include <cerrno>
#include <iterator>
#include <vector>

namespace NSock = NPlat::NSocket;

// Marks the socket as inside a blocking call for the lifetime of the object.
class CSyncSocket::CBlocking {
public:
    CBlocking(CSyncSocket* socket, bool reading) : m_socket(socket) {
        m_socket->m_blocking.store(reading ? kReading : kOther);
    }
    ~CBlocking() { m_socket->m_blocking.store(kNone); }
    CBlocking(const CBlocking&) = delete;
    CBlocking& operator=(const CBlocking&) = delete;

private:
    CSyncSocket* m_socket;
};

CSyncSocket::~CSyncSocket() { Close(); }

bool CSyncSocket::Attach(int handle) {
    m_handle.store(handle);
    return handle != -1;
}

int CSyncSocket::Detach() {
    std::lock_guard lock(m_handleLock);
    return m_handle.exchange(-1);
}

int CSyncSocket::Create(unsigned port, const wchar_t*) {
    // A listener restarted on its port must not wait for connections of its
    // predecessor to time out; a port in use stays refused.
    const int fd = NSock::OpenBound(port);
    if (fd == -1) return 0;
    m_handle.store(fd);
    return 1;
}

bool CSyncSocket::Listen() { return NSock::Listen(m_handle.load()); }

bool CSyncSocket::Accept(CSyncSocket& connection) {
    int fd;
    {
        CBlocking blocking(this, false);
        fd = NSock::Accept(m_handle.load());
    }
    if (fd == -1) return false;
    connection.Attach(fd);
    return true;
}

int CSyncSocket::Connect(const CString& host, unsigned port, unsigned timeoutSeconds) {
    unsigned long address = 0;
    if (!NSock::ResolveFirst(host.ToUtf8(), &address)) {
        NPlat::SetLastError(EINVAL);
        return 0;
    }
    CBlocking blocking(this, false);
    const int milliseconds = timeoutSeconds ? int(timeoutSeconds * 1000) : -1;
    return NSock::Connect(m_handle.load(), address, port, milliseconds) ? 1 : 0;
}

int CSyncSocket::Send(const void* data, int length, int) {
    long n;
    {
        CBlocking blocking(this, false);
        n = NSock::Send(m_handle.load(), data, std::size_t(length));
    }
    if (n < 0) return -1;
    m_sent += ULONGLONG(n);
    return int(n);
}

int CSyncSocket::Receive(void* buffer, int length, int flags) {
    const bool peek = (flags & kPeek) != 0;
    long n;
    {
        CBlocking blocking(this, true);
        n = NSock::Receive(m_handle.load(), buffer, std::size_t(length), peek);
    }
    if (n < 0) return -1;
    if (!peek) m_read += ULONGLONG(n);
    return int(n);
}

bool CSyncSocket::SendAll(const CPiece* pieces, int count, std::size_t* sent, bool stopForInput) {
    // A PDU comes in a few pieces: no memory of its own for them.
    NSock::SPiece fixed[8];
    std::vector<NSock::SPiece> more;
    NSock::SPiece* vec = fixed;
    if (count > int(std::size(fixed))) {
        more.resize(std::size_t(count));
        vec = more.data();
    }
    std::size_t used = 0;
    for (int i = 0; i < count; ++i)
        if (pieces[i].m_length) vec[used++] = NSock::SPiece{pieces[i].m_data, pieces[i].m_length};
    if (sent) *sent = 0;
    std::size_t first = 0;
    CBlocking blocking(this, false);
    while (first < used) {
        const long n = NSock::SendPieces(m_handle.load(), vec + first, used - first, stopForInput);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (!stopForInput || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
            // The socket is full: wait for room, unless the peer has
            // something to say first (that wait is the only time the peer's
            // bytes are looked for, not every send).
            const unsigned seconds = m_timeoutSeconds.load();
            const int ready = NSock::WaitWritable(m_handle.load(), seconds ? int(seconds * 1000) : -1, true);
            if (ready == 1) continue;
            if (ready == 2) errno = EINPROGRESS;
            if (ready == 0) errno = ETIMEDOUT;
            return false;
        }
        m_sent += ULONGLONG(n);
        if (sent) *sent += std::size_t(n);
        // A partial send: go on after the bytes the system took.
        for (std::size_t left = std::size_t(n); left > 0 && first < used;) {
            if (left >= vec[first].length) {
                left -= vec[first].length;
                ++first;
            } else {
                vec[first].data = static_cast<const BYTE*>(vec[first].data) + left;
                vec[first].length -= left;
                left = 0;
            }
        }
    }
    return true;
}

int CSyncSocket::WaitReadable(int milliseconds) {
    CBlocking blocking(this, true);
    return NSock::WaitReadable(m_handle.load(), milliseconds);
}

void CSyncSocket::CancelBlockingCall() { Cancel(false); }

void CSyncSocket::CancelBlockingCallAndReading() { Cancel(true); }

void CSyncSocket::Cancel(bool evenWhenIdle) {
    std::lock_guard lock(m_handleLock);
    // Shutting the connection down wakes the call on its own thread; the
    // descriptor stays that thread's until it closes it. A wait for data
    // ends with receiving alone, so that what the woken thread was asked
    // to do (an A-ABORT, say) can still be sent. Receiving stays shut, so
    // a wait that starts only after this ends at once too.
    const int kind = m_blocking.load();
    if (m_handle.load() == -1 || (kind == kNone && !evenWhenIdle)) return;
    if (kind == kOther) {
        NSock::Shutdown(m_handle.load());
    } else {
        m_readInterrupted = true;
        NSock::ShutdownRead(m_handle.load());
    }
}

void CSyncSocket::Shutdown() {
    std::lock_guard lock(m_handleLock);
    if (m_handle.load() != -1) NSock::Shutdown(m_handle.load());
}

void CSyncSocket::Close() {
    int fd;
    {
        std::lock_guard lock(m_handleLock);
        fd = m_handle.exchange(-1);
    }
    if (fd != -1) NSock::Close(fd);
}

bool CSyncSocket::SetNoDelay() { return NSock::SetNoDelay(m_handle.load()); }

bool CSyncSocket::SetTimeouts(unsigned seconds) {
    m_timeoutSeconds.store(seconds);
    return NSock::SetTimeouts(m_handle.load(), seconds);
}

bool CSyncSocket::SetLinger(unsigned seconds) { return NSock::SetLinger(m_handle.load(), seconds); }

int CSyncSocket::GetReadableCount() { return NSock::ReadableCount(m_handle.load()); }

unsigned long CSyncSocket::GetPeerAddr() {
    unsigned long address = 0;
    unsigned port = 0;
    return NSock::GetPeer(m_handle.load(), &address, &port) ? address : 0xFFFFFFFFul;
}

bool CSyncSocket::GetPeerName(CString& host, unsigned& port) {
    unsigned long address = 0;
    if (!NSock::GetPeer(m_handle.load(), &address, &port)) return false;
    host = NNet::ResolveHostName(address);
    return true;
}

DWORD CSyncSocket::GetLastError() { return NPlat::GetLastError(); }
