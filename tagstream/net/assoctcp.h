// CAssocTCP: an association over a TCP connection. It owns the connection's
// socket and gives the association its transport: reads and writes with the
// association's time-out, waits for data, peer identity and byte counts.
// Transport failures close the connection at once.
#pragma once

#include "tagstream/net/association.h"
#include "tagstream/net/syncsocket.h"

#include <vector>

class CAssocTCP : public NDcm::CAssoc {
public:
    // Takes over a connected or accepted socket handle (-1: none, and
    // every transfer fails).
    CAssocTCP(bool requester, int handle);
    // Releases the association (aborts it when that fails) and closes the connection.
    ~CAssocTCP() override;

    CString GetPeerHostName(int* port) override;
    int GetPeerAddress() override;
    void SetTimeout(WORD seconds) override;
    ULONGLONG GetBytesSent() const override { return m_socket.GetBytesSent(); }
    ULONGLONG GetBytesRead() const override { return m_socket.GetBytesRead(); }

    void CloseTransport(WORD lingerSeconds) override;
    bool IsBlocking() const override { return m_socket.IsBlocking(); }
    void CancelBlockingCall() override { m_socket.CancelBlockingCall(); }
    void CancelBlockingCallAndReading() override { m_socket.CancelBlockingCallAndReading(); }
    void ShutdownTransport() override { m_socket.Shutdown(); }
    bool IsDataAvailable(void* peek, unsigned int length) override;
    int WaitForData(WORD seconds) override;
    bool Read(void* buffer, int length) override;
    bool Write(const CBuffer* pieces, int count) override;
    using NDcm::CAssoc::Write;

protected:
    // Reads exactly size bytes; false, with the transport closed, when
    // the peer closed, the time-out passed or the connection failed.
    virtual bool Receive(void* buffer, int size, int flags);
    CSyncSocket& Socket() { return m_socket; }

private:
    // The first byte waiting to be read starts a PDU other than P-DATA-TF.
    bool IsPduOtherThanDataWaiting();
    // Copies up to size bytes read ahead; how many.
    int TakeAhead(BYTE* out, int size);
    std::size_t Ahead() const { return m_aheadEnd - m_aheadAt; }

    // A read shorter than this takes in whatever else has arrived, up to
    // this much: a PDU's head, its PDV's head and its data, and often the
    // PDUs after it, in one system call instead of one each.
    static constexpr int kReadAhead = 256 * 1024;

    CSyncSocket m_socket;
    std::atomic<bool> m_connected;
    std::vector<BYTE> m_ahead;
    std::size_t m_aheadAt = 0;
    std::size_t m_aheadEnd = 0;
};
