#include "tagstream/net/assoctcp.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

using NGEventLog::CMessage;

CAssocTCP::CAssocTCP(bool requester, int handle) : NDcm::CAssoc(requester), m_connected(handle != -1) {
    m_socket.Attach(handle);
    if (m_connected) {
        // Every PDU goes out in one write; without this, Nagle's algorithm
        // and the peer's delayed acknowledgements hold small responses back.
        m_socket.SetNoDelay();
    }
}

CAssocTCP::~CAssocTCP() {
    Machine().ReleaseOrAbort();
    CloseTransport(0);
}

CString CAssocTCP::GetPeerHostName(int* port) {
    CString host;
    unsigned peerPort = 0;
    if (!m_socket.GetPeerName(host, peerPort)) return L"unknown";
    if (port) *port = int(peerPort);
    return host;
}

int CAssocTCP::GetPeerAddress() {
    const unsigned long address = m_socket.GetPeerAddr();
    return address == 0xFFFFFFFFul ? -1 : int(address);
}

void CAssocTCP::SetTimeout(WORD seconds) {
    NDcm::CAssoc::SetTimeout(seconds);
    // 0 is no limit for the socket as for the association.
    m_socket.SetTimeouts(seconds);
}

void CAssocTCP::CloseTransport(WORD lingerSeconds) {
    if (!m_connected.exchange(false)) return;
    if (GetFeedback()) GetFeedback()->OnClose(this);
    if (!m_socket.IsValid()) return;
    if (lingerSeconds != 0) m_socket.SetLinger(lingerSeconds);
    m_socket.Close();
}

bool CAssocTCP::IsDataAvailable(void* peek, unsigned int length) {
    if (!m_socket.IsValid()) return false;
    const std::size_t ahead = std::min<std::size_t>(Ahead(), length);
    if (peek && ahead > 0) std::memcpy(peek, m_ahead.data() + m_aheadAt, ahead);
    if (ahead == length) return true;
    const unsigned rest = length - unsigned(ahead);
    const int count = m_socket.GetReadableCount();
    if (count < 0 || unsigned(count) < rest) return false;
    return !peek || m_socket.Receive(static_cast<BYTE*>(peek) + ahead, int(rest), CSyncSocket::kPeek) == int(rest);
}

bool CAssocTCP::IsPduOtherThanDataWaiting() {
    if (Ahead() > 0) return m_ahead[m_aheadAt] != pduDataTF;
    BYTE type = 0;
    return m_socket.GetReadableCount() > 0 && m_socket.Receive(&type, 1, CSyncSocket::kPeek) == 1 && type != pduDataTF;
}

int CAssocTCP::WaitForData(WORD seconds) {
    if (!m_socket.IsValid()) return 2;
    if (Ahead() > 0) return 0;
    const int ready = m_socket.WaitReadable(int(seconds) * 1000);
    if (ready < 0) {
        NGEventLog::LogIf(NGEventLog::Error, 10305, [&] {
            return CMessage(L"%1: WaitForData failed: %2") << GetPeerAETitle() << NGUtil::FormatLastError();
        });
        Close();
        return 2;
    }
    if (ready == 0) return 1;
    // Readable without bytes: the peer closed (or the wait was cancelled).
    if (m_socket.GetReadableCount() > 0) return 0;
    m_socket.TakeReadInterrupted();
    Close();
    return 2;
}

bool CAssocTCP::Read(void* buffer, int length) { return m_socket.IsValid() && Receive(buffer, length, 0); }

int CAssocTCP::TakeAhead(BYTE* out, int size) {
    const int n = int(std::min<std::size_t>(Ahead(), std::size_t(size)));
    if (n == 0) return 0;
    std::memcpy(out, m_ahead.data() + m_aheadAt, std::size_t(n));
    m_aheadAt += std::size_t(n);
    return n;
}

bool CAssocTCP::Receive(void* buffer, int size, int flags) {
    BYTE* at = static_cast<BYTE*>(buffer);
    const int taken = TakeAhead(at, size);
    at += taken;
    size -= taken;
    while (size > 0) {
        if (const int left = RequestTimeLeftMs(); left >= 0 && (left == 0 || m_socket.WaitReadable(left) == 0)) {
            NGEventLog::LogIf(NGEventLog::Error, 10301,
                              [&] { return CMessage(L"%1: association timed out on receive") << GetPeerAETitle(); });
            CloseTransport(0);
            return false;
        }
        const bool ahead = size < kReadAhead && (flags & CSyncSocket::kPeek) == 0;
        if (ahead && m_ahead.empty()) m_ahead.resize(kReadAhead);
        const int n = ahead ? m_socket.Receive(m_ahead.data(), kReadAhead, flags) : m_socket.Receive(at, size, flags);
        if (n > 0 && ahead) {
            m_aheadAt = 0;
            m_aheadEnd = std::size_t(n);
            const int copied = TakeAhead(at, size);
            at += copied;
            size -= copied;
            continue;
        }
        if (n > 0) {
            at += n;
            size -= n;
            continue;
        }
        if (n < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error == ETIMEDOUT) {
                NGEventLog::LogIf(NGEventLog::Error, 10301, [&] {
                    return CMessage(L"%1: association timed out on receive") << GetPeerAETitle();
                });
            } else if (error != ECONNABORTED) {
                NGEventLog::LogIf(NGEventLog::Error, 10302, [&] {
                    return CMessage(L"%1: association terminated unexpectedly on receive. Last error = %2: %3")
                           << GetPeerAETitle() << error << NGUtil::StrError(DWORD(error));
                });
            }
        }
        // A wait ended by another thread: the connection stays, so that the
        // events it queued (an A-ABORT, say) can still be sent.
        if (n == 0 && m_socket.TakeReadInterrupted()) return false;
        // n == 0: the peer closed the connection (or it was shut down to end the wait).
        CloseTransport(0);
        return false;
    }
    return true;
}

bool CAssocTCP::Write(const CBuffer* pieces, int count) {
    if (!m_socket.IsValid()) return false;
    CSyncSocket::CPiece converted[4];
    if (count < 1 || count > 4) return false;
    for (int i = 0; i < count; ++i) converted[i] = {pieces[i].m_data, pieces[i].m_length};
    // While data goes out, a full connection may mean a peer that aborted
    // and reads no more: its PDU is looked at before waiting for room.
    bool watch = pieces[0].m_length > 0 && *static_cast<const BYTE*>(pieces[0].m_data) == pduDataTF;
    CSyncSocket::CPiece* rest = converted;
    for (;;) {
        std::size_t sent = 0;
        if (m_socket.SendAll(rest, int(converted + count - rest), &sent, watch)) return true;
        if (errno != EINPROGRESS) break;
        for (; rest + 1 < converted + count && sent >= rest->m_length; ++rest) sent -= rest->m_length;
        rest->m_data = static_cast<const BYTE*>(rest->m_data) + sent;
        rest->m_length -= sent;
        // Data of the peer waits for the message layer: sending goes on. A
        // closed connection fails the next send.
        if (IsPduOtherThanDataWaiting()) return false;
        watch = false;
    }
    const int error = errno;
    // A peer that aborted and closed the connection at once left its A-ABORT
    // behind: it is read, not taken for a broken connection.
    if (error != ETIMEDOUT && IsPduOtherThanDataWaiting()) return false;
    if (error == ETIMEDOUT) {
        NGEventLog::LogIf(NGEventLog::Error, 10303,
                          [&] { return CMessage(L"%1: association timed out on send") << GetPeerAETitle(); });
    } else if (error != ECONNABORTED) {
        NGEventLog::LogIf(NGEventLog::Error, 10304, [&] {
            return CMessage(L"%1: association terminated unexpectedly on send. Last error = %2: %3")
                   << GetPeerAETitle() << error << NGUtil::StrError(DWORD(error));
        });
    }
    CloseTransport(0);
    return false;
}
