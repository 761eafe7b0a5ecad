// CSyncSocket: the blocking TCP socket under every DICOM connection. It
// marks when a thread is inside a blocking call so that another thread can
// end that call (by shutting the connection down, never by closing a
// descriptor the other thread uses), counts the bytes sent and received,
// and names peers through a small process-wide cache of reverse look-ups.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <atomic>
#include <cstddef>
#include <mutex>

class CSyncSocket {
public:
    // Bytes for one gathering send.
    struct CPiece {
        const void* m_data;
        std::size_t m_length;
    };
    // The flag of Receive that leaves the bytes to be read again.
    static constexpr int kPeek = 0x2;

    CSyncSocket() = default;
    CSyncSocket(const CSyncSocket&) = delete;
    CSyncSocket& operator=(const CSyncSocket&) = delete;
    // Closes the socket.
    virtual ~CSyncSocket();

    // True when the handle is not -1.
    bool Attach(int handle);
    // Gives the handle up; the object then holds -1.
    int Detach();
    // A new IPv4 TCP socket bound to the port (0: any) on all local
    // addresses; the address text is not used. 0 on failure, with the
    // error of the failing call kept.
    int Create(unsigned port, const wchar_t* address = nullptr);
    bool Listen();
    // Waits for a connection, which connection then holds.
    bool Accept(CSyncSocket& connection);
    // A dotted IPv4 address is used as it is; any other text is resolved
    // to its first IPv4 address (EINVAL when it cannot be). 1 on success,
    // 0 with the error kept. A peer that does not take the connection
    // within timeoutSeconds (0: the system's own limit) fails it with
    // ETIMEDOUT.
    int Connect(const CString& host, unsigned port, unsigned timeoutSeconds = 0);

    // One system call each; the result as the system gives it (-1 on
    // failure). A receive time-out is reported as ETIMEDOUT. Bytes
    // transferred are counted, peeked ones not.
    int Send(const void* data, int length, int flags);
    int Receive(void* buffer, int length, int flags);
    // Sends every byte of the pieces in as few calls as the system allows,
    // one when it takes them all. False, with the error kept, on failure.
    // With stopForInput, a send that would have to wait while bytes of the
    // peer are waiting stops instead: false with EINPROGRESS. *sent, when
    // given, counts the bytes that went.
    bool SendAll(const CPiece* pieces, int count, std::size_t* sent = nullptr, bool stopForInput = false);
    // Waits up to the milliseconds (-1: without limit) for the socket to be
    // readable or closed: 1 readable, 0 time-out, -1 failure.
    int WaitReadable(int milliseconds);

    // Ends a blocking call of another thread; nothing when none is waiting.
    // A call waiting for data ends as if the peer had closed, and the
    // connection can still send; TakeReadInterrupted then tells it apart.
    void CancelBlockingCall();
    // As CancelBlockingCall, and when no call waits, reading is ended at
    // once all the same: the next wait for data ends as if the peer had
    // closed. For a thread asking for an end after which nothing more is
    // read (an abort), whose request may come just before the owner starts
    // to wait and so must not depend on finding it waiting.
    void CancelBlockingCallAndReading();
    // True once after CancelBlockingCall ended a wait for data.
    bool TakeReadInterrupted() { return m_readInterrupted.exchange(false); }
    // Shuts the connection (or the listening) down whether or not a call
    // waits: the waiting call and every later one fail.
    void Shutdown();
    void Close();

    // Every write goes out at once (no gathering of small ones).
    bool SetNoDelay();
    // Each send and receive waits at most the seconds (0: no limit).
    bool SetTimeouts(unsigned seconds);
    // Closing waits up to the seconds for unsent bytes.
    bool SetLinger(unsigned seconds);
    // Bytes waiting to be read (FIONREAD); -1 on failure.
    int GetReadableCount();
    // The peer's IPv4 address in network byte order, 0xFFFFFFFF when unknown.
    unsigned long GetPeerAddr();
    // The peer's host name (from the cache, else a reverse look-up, else
    // the dotted address) and port; false when the peer is unknown.
    bool GetPeerName(CString& host, unsigned& port);

    // The calling thread's last socket error.
    static DWORD GetLastError();

    bool IsValid() const { return m_handle.load() != -1; }
    bool IsBlocking() const { return m_blocking.load() != kNone; }
    ULONGLONG GetBytesSent() const { return m_sent.load(); }
    ULONGLONG GetBytesRead() const { return m_read.load(); }

private:
    class CBlocking;

    void Cancel(bool evenWhenIdle);

    std::atomic<int> m_handle{-1};
    enum EBlocking { kNone, kReading, kOther };
    std::atomic<int> m_blocking{kNone};
    std::atomic<bool> m_readInterrupted{false};
    std::atomic<ULONGLONG> m_sent{0};
    std::atomic<ULONGLONG> m_read{0};
    std::atomic<unsigned> m_timeoutSeconds{0};
    // Taken by Close and CancelBlockingCall, so that a cancel never shuts
    // down a descriptor that was closed and perhaps reused meanwhile.
    std::mutex m_handleLock;
};

namespace NNet {

// The host name of an IPv4 address (network byte order): a cached name
// used in the last 15 minutes, else a reverse look-up, else the dotted address.
CString ResolveHostName(unsigned long address);

} // namespace NNet
