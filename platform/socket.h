// IPv4 TCP sockets as the DICOM network layer's blocking socket uses them:
// descriptors are ints (-1 for none), failures leave the system's error as
// the thread's last error, and a send or receive time-out is ETIMEDOUT.
// Addresses are IPv4 addresses in network byte order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace NPlat::NSocket {

// A new TCP socket bound to the port (0: any) on every local address; -1
// on failure. A fixed port may be taken over from connections of an ended
// listener that still wait to time out, never from a live one.
int OpenBound(unsigned port);
bool Listen(int fd);
// The next connection; restarted when a signal interrupts it. -1 on failure.
int Accept(int fd);
// Restarted when a signal interrupts it. With milliseconds other than -1
// it waits no longer than that for the peer to take the connection: false
// with ETIMEDOUT when the time passes.
bool Connect(int fd, unsigned long address, unsigned port, int milliseconds = -1);

// The result of the system call: bytes, or -1.
long Send(int fd, const void* data, std::size_t length);
long Receive(int fd, void* buffer, std::size_t length, bool peek);
// Bytes for one gathering send.
struct SPiece {
    const void* data;
    std::size_t length;
};
// Sends what it can of the pieces in one call: the bytes taken, or -1
// (after a signal too, which the caller then repeats). With dontWait, a
// socket that takes nothing now gives -1 with EAGAIN instead of waiting.
long SendPieces(int fd, const SPiece* pieces, std::size_t count, bool dontWait = false);
// Waits up to the milliseconds (-1: without limit) for the socket to take
// bytes, or, with orReadable, for bytes of the peer to arrive first: 1
// writable (or broken), 2 readable, 0 time-out, -1 failure.
int WaitWritable(int fd, int milliseconds, bool orReadable);
// Waits up to the milliseconds (-1: without limit) for the socket to be
// readable or closed: 1 readable, 0 time-out, -1 failure.
int WaitReadable(int fd, int milliseconds);
// Bytes waiting to be read; -1 on failure.
int ReadableCount(int fd);

// Ends the connection in both directions; a call blocked on it returns.
void Shutdown(int fd);
// Ends receiving only: a call blocked reading returns (as if the peer had
// closed), and the connection can still send.
void ShutdownRead(int fd);
void Close(int fd);

// Sends each write at once instead of gathering small ones.
bool SetNoDelay(int fd);
// Limits each send and receive to the seconds (0: no limit).
bool SetTimeouts(int fd, unsigned seconds);
// Makes closing wait up to the seconds for unsent data to go.
bool SetLinger(int fd, unsigned seconds);
bool GetPeer(int fd, unsigned long* address, unsigned* port);

// A dotted IPv4 address as it is, any other name as its first IPv4
// address; false when there is none.
bool ResolveFirst(const std::string& host, unsigned long* address);
// Every IPv4 address of a name; empty when there is none.
std::vector<unsigned long> ResolveAll(const std::string& host);
// The dotted form of an address.
std::string Dotted(unsigned long address);
// The name that the reverse look-up of an address gives; false, with the
// resolver's text of why, when there is none.
bool ReverseLookup(unsigned long address, std::string* name, std::string* error);

} // namespace NPlat::NSocket
