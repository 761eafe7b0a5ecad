// The named pipes of the service sessions as Unix-domain stream sockets in
// the runtime folder of the log pipe. A pipe "\\.\pipe\<path>" is the socket
// named by the whole lower-cased path (the leaf alone would merge the
// "ClientInterface" pipes of two services). The sockets are non-blocking;
// every wait polls the socket beside a cancel descriptor (a thread's
// terminate event, platform/sync.h) and ends with its call.
#pragma once

#include "platform/cstring.h"
#include "platform/sysids.h"

#include <cstddef>
#include <string>

namespace NPlat::NLocalPipe {

// The socket file of a local pipe name; false (EINVAL) for a name that is
// not "\\.\pipe\<path>" or whose path cannot name a file, ENAMETOOLONG when
// the socket's path does not fit.
bool SocketPath(const CString& pipeName, std::string* path);

// The listening socket of the path, shared by every server end of the
// process and counted: made (its mode 0660 and group when group is not
// kNoUnixGroup, else 0600) by the first Acquire, closed and removed by the
// last Release. A socket left by a dead server is replaced; one served by
// another live process makes Acquire fail with EADDRINUSE. -1 on failure.
int AcquireListener(const std::string& path, UnixGroupId group);
void ReleaseListener(const std::string& path);

// Waits up to timeoutMs (-1: without limit) for a client and takes it.
// Only the own user, root and members of group (when not kNoUnixGroup, as
// primary or supplementary group) are admitted: another peer is closed and
// the call fails with EACCES. ECANCELED when cancelFd became readable
// first, ETIMEDOUT after the time.
int Accept(int listenFd, int cancelFd, int timeoutMs, UnixGroupId group);
// One attempt: a connected socket, or -1 with ENOENT or ECONNREFUSED (no
// server yet) or EAGAIN (the server's queue is full).
int Connect(const std::string& path);
// Connect, waiting up to timeoutMs (-1: without limit) while there is no
// server yet: the socket's folder is watched, so a server that starts to
// listen is reached at once. ECANCELED when cancelFd became readable first,
// ETIMEDOUT after the time; any other failure of an attempt at once.
int ConnectWhenListening(const std::string& path, int timeoutMs, int cancelFd);

// Moves all the bytes within timeoutMs (-1: without limit) or fails:
// ETIMEDOUT, ECANCELED (cancelFd readable first), EPIPE (the peer went
// away) or the system's error. *done tells how many moved. waitFirst waits
// before the first attempt, for a read that usually has to.
bool SendAll(int fd, const void* data, std::size_t length, int timeoutMs, int cancelFd, std::size_t* done);
bool ReceiveAll(int fd, void* buffer, std::size_t length, int timeoutMs, int cancelFd, std::size_t* done,
                bool waitFirst = false);

// An auto-reset signal that takes part in the waits on sockets: a thread
// hands another one a result with it at the cost of one wake-up.
class CPollSignal {
public:
    CPollSignal();
    CPollSignal(const CPollSignal&) = delete;
    CPollSignal& operator=(const CPollSignal&) = delete;
    ~CPollSignal();

    void Set();
    void Reset();
    // Waits up to timeoutMs (-1: without limit) for the signal and takes it;
    // false with ETIMEDOUT, or ECANCELED when cancelFd became readable first.
    bool Wait(int timeoutMs, int cancelFd);

private:
    int m_fd;
};

// The account of the peer's user id (its number when it has no name).
CString PeerAccount(int fd);
// Wakes every call that waits on the socket; the descriptor stays valid.
void Shutdown(int fd);
void Close(int fd);

} // namespace NPlat::NLocalPipe
