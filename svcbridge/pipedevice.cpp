#include "svcbridge/pipedevice.h"

#include "basecraft/canterminate.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"
#include "platform/localpipe.h"
#include "platform/sync.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <string>

namespace NPipe = NPlat::NLocalPipe;
using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace {

constexpr std::size_t kPiece = 0xFFFF;
constexpr std::size_t kHead = sizeof(OSTREL_ID);

} // namespace

// Kept for the thread: handles are never reused.
int NSvcBridge::TerminateDescriptor() {
    thread_local HANDLE t_event = nullptr;
    thread_local int t_descriptor = -1;
    const HANDLE event = GetCurrentTerminateEvent();
    if (event != t_event) {
        t_event = event;
        t_descriptor = event ? NPlat::GetEventDescriptor(event) : -1;
    }
    return t_descriptor;
}

namespace {

int Milliseconds(COstrelTick timeout) { return timeout.IsInfinite() ? -1 : std::max(0, timeout.GetValue()); }

bool TakeLock(NSvcBridge::CTimedMutex& lock, COstrelTick timeout) {
    if (timeout.IsInfinite()) {
        lock.lock();
        return true;
    }
    return lock.try_lock_for(std::chrono::milliseconds(std::max(0, timeout.GetValue())));
}

// "WaitBeforeConnect" of the application key, read once.
bool WaitBeforeConnect() {
    static const bool wait = [] {
        CGKey key;
        return key.OpenApp(CString(), false, false) && key.GetTagBool(L"WaitBeforeConnect", false, false);
    }();
    return wait;
}

} // namespace

struct CSCommunicationDevice::SConnection {
    explicit SConnection(int socket) : fd(socket) {}
    SConnection(const SConnection&) = delete;
    SConnection& operator=(const SConnection&) = delete;
    ~SConnection() { NPipe::Close(fd); }
    // Ends the connection for both sides: waits on it return at once.
    void End() { NPipe::Shutdown(fd); }
    const int fd;
};

CSCommunicationDevice::~CSCommunicationDevice() = default;

CSCommunicationDevice::Connection CSCommunicationDevice::GetConnection() const {
    std::lock_guard lock(m_connectionLock);
    return m_connection;
}

void CSCommunicationDevice::SetConnection(int fd) {
    auto connection = std::make_shared<SConnection>(fd);
    std::lock_guard lock(m_connectionLock);
    m_connection = std::move(connection);
}

bool CSCommunicationDevice::DropConnection() {
    Connection connection;
    {
        std::lock_guard lock(m_connectionLock);
        connection.swap(m_connection);
    }
    if (!connection) return false;
    connection->End();
    return true;
}

bool CSCommunicationDevice::IsOpen() const { return GetConnection() != nullptr; }

void CSCommunicationDevice::Interrupt() {
    if (Connection connection = GetConnection()) connection->End();
}

bool CSCommunicationDevice::WriteBlock(const void* bytes, std::size_t count, COstrelTick timeout) {
    const Connection connection = GetConnection();
    if (!connection) {
        NPlat::SetLastError(EBADF);
        return false;
    }
    std::size_t done = 0;
    if (NPipe::SendAll(connection->fd, bytes, count, Milliseconds(timeout), NSvcBridge::TerminateDescriptor(), &done))
        return true;
    const int error = errno;
    if (done > 0) connection->End();
    if (error == ETIMEDOUT || error == ECANCELED)
        LogIf(NGEventLog::Information, 10844, CMessage(L"WriteMsg aborted"));
    else if (error != EPIPE)
        LogIf(NGEventLog::Error, 10845, [&] { return CMessage(L"%1") << NPlat::SystemErrorText(error); });
    NPlat::SetLastError(error);
    return false;
}

bool CSCommunicationDevice::ReadBlock(void* buffer, std::size_t count, COstrelTick timeout) {
    const Connection connection = GetConnection();
    if (!connection) {
        NPlat::SetLastError(EBADF);
        return false;
    }
    std::size_t done = 0;
    if (NPipe::ReceiveAll(connection->fd, buffer, count, Milliseconds(timeout), NSvcBridge::TerminateDescriptor(),
                          &done, m_readingHead))
        return true;
    const int error = errno;
    if (done > 0) connection->End();
    if (error == ETIMEDOUT || error == ECANCELED) {
        LogIf(NGEventLog::Information, 10848, CMessage(L"Read aborted"));
        NPlat::SetLastError(0);
        return false;
    }
    if (error != EPIPE)
        LogIf(NGEventLog::Error, 10849, [&] { return CMessage(L"%1") << NPlat::SystemErrorText(error); });
    NPlat::SetLastError(error);
    return false;
}

bool CSCommunicationDevice::WriteMsg(const OSTREL_ID* block, COstrelTick timeout, bool inPieces) {
    if (!TakeLock(m_writeLock, timeout)) {
        LogIf(NGEventLog::Error, 10842, CMessage(L"Communication device in use"));
        return false;
    }
    std::lock_guard held(m_writeLock, std::adopt_lock);
    if (!IsOpen() || !block) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block);
    const std::size_t length = block->GetLength();
    if (!inPieces) return WriteBlock(bytes, length, timeout);
    for (std::size_t at = 0; at < length; at += kPiece)
        if (!WriteBlock(bytes + at, std::min(kPiece, length - at), timeout)) return false;
    return true;
}

bool CSCommunicationDevice::ReadMsg(OSTREL_ID** block, COstrelTick timeout) {
    *block = nullptr;
    if (!m_readLock.try_lock_for(std::chrono::milliseconds(500))) {
        LogIf(NGEventLog::Error, 10846, CMessage(L"Communication device in use"));
        return false;
    }
    std::lock_guard held(m_readLock, std::adopt_lock);
    if (!IsOpen()) return false;
    OSTREL_ID head;
    // A reader mostly waits for the head; the rest follows it at once.
    m_readingHead = true;
    const bool headRead = ReadBlock(&head, kHead, timeout);
    m_readingHead = false;
    if (!headRead) return false;
    const std::uint32_t length = head.GetLength();
    if (length < kHead || length > m_maxMessage) {
        LogIf(NGEventLog::Error, 10850, [&] {
            return CMessage(L"Refused message %1 of %2 bytes: closing the connection")
                   << head << static_cast<unsigned long>(length);
        });
        if (Connection connection = GetConnection()) connection->End();
        NPlat::SetLastError(EPROTO);
        return false;
    }
    // A peer that declares a large block and sends little of it holds
    // little: the buffer doubles as the data fills it, up to the length.
    const COstrelTick pieceTimeout = timeout.IsInfinite() ? m_bodyTimeout : timeout;
    std::size_t capacity = std::min<std::size_t>(length, kPiece);
    COstrelBlock buffer(OstrelAllocBlock(capacity));
    std::memcpy(buffer.get(), &head, kHead);
    // The first piece ends where the writer's first piece of 65,535 bytes ends.
    std::size_t at = kHead;
    std::size_t piece = std::min<std::size_t>(length - kHead, kPiece - kHead);
    do {
        if (at + piece > capacity) {
            capacity = std::min<std::size_t>(length, std::max(2 * capacity, at + piece));
            COstrelBlock grown(OstrelAllocBlock(capacity));
            std::memcpy(grown.get(), buffer.get(), at);
            buffer = std::move(grown);
        }
        if (!ReadBlock(reinterpret_cast<unsigned char*>(buffer.get()) + at, piece, pieceTimeout)) {
            // Nothing that follows could be read in step.
            if (Connection connection = GetConnection()) connection->End();
            return false;
        }
        at += piece;
        piece = std::min<std::size_t>(length - at, kPiece);
    } while (at < length);
    *block = buffer.release();
    return true;
}

bool CSCommunicationDevice::WriteAndReadMsg(const OSTREL_ID* block, OSTREL_ID** reply, COstrelTick timeout,
                                            bool inPieces) {
    *reply = nullptr;
    return WriteMsg(block, timeout, inPieces) && ReadMsg(reply, timeout);
}

CSPipe::~CSPipe() { CSPipe::Close(); }

bool CSPipe::Open(const CString& pipeName, COstrelTick timeout, bool client) {
    Close();
    return client ? OpenClient(pipeName, timeout) : OpenServer(pipeName);
}

bool CSPipe::OpenClient(const CString& pipeName, COstrelTick timeout) {
    std::string path;
    if (!NPipe::SocketPath(pipeName, &path)) {
        NPlat::SetLastError(errno);
        return false;
    }
    const bool limited = !timeout.IsInfinite();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds(timeout));
    auto leftMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 0x7FFFFFFF));
    };
    DWORD lastSeen = 0;
    while (!VestralIsTerminateEventSignaled()) {
        if (limited && leftMs() <= 0) break;
        // Without a server yet the wait ends as soon as one listens.
        const int fd = NPipe::ConnectWhenListening(path, limited ? leftMs() : -1, NSvcBridge::TerminateDescriptor());
        if (fd >= 0) {
            SetConnection(fd);
            LogIf(NGEventLog::Information, 10852,
                  [&] { return CMessage(L"Opened pipe: %1 : %2 mode") << pipeName << L"Client"; });
            return true;
        }
        const DWORD error = static_cast<DWORD>(errno);
        NPlat::SetLastError(error);
        if (error == ETIMEDOUT || error == ECANCELED) break;
        const bool repeated = error == lastSeen;
        lastSeen = error;
        const auto kind = repeated ? NGEventLog::Information : NGEventLog::Error;
        LogIf(kind, repeated ? 10855 : 10853,
              [&] { return CMessage(L"Open connection failed: %1") << NPlat::SystemErrorText(error); });
        LogIf(kind, repeated ? 10856 : 10854, [&] { return CMessage(L"    to pipe: %1") << pipeName; });
        // A server that refuses for another reason is asked again a while later.
        VestralSleep(COstrelTick(limited ? std::min(500, leftMs()) : 500));
    }
    return false;
}

bool CSPipe::OpenServer(const CString& pipeName) {
    std::string path;
    if (!NPipe::SocketPath(pipeName, &path)) {
        NPlat::SetLastError(errno);
        return false;
    }
    const int listener = NPipe::AcquireListener(path, m_group);
    if (listener < 0) {
        const DWORD error = static_cast<DWORD>(errno);
        LogIf(NGEventLog::Error, 13241, [&] { return CMessage(L"%1") << NPlat::SystemErrorText(error); });
        NPlat::SetLastError(error);
        return false;
    }
    int fd = -1;
    if (WaitBeforeConnect()) {
        LogIf(NGEventLog::Information, 10857, CMessage(L"(Test:) Waiting before ConnectNamedPipe"));
        VestralSleep(COstrelTick(60000));
        fd = NPipe::Accept(listener, NSvcBridge::TerminateDescriptor(), 0, m_group);
        if (fd >= 0)
            LogIf(NGEventLog::Information, 10859, CMessage(L"(Test:) Client connected before ::ConnectNamedPipe"));
    }
    if (fd < 0) fd = NPipe::Accept(listener, NSvcBridge::TerminateDescriptor(), -1, m_group);
    const DWORD error = static_cast<DWORD>(errno);
    NPipe::ReleaseListener(path);
    if (fd < 0) {
        if (error == ECANCELED) {
            LogIf(NGEventLog::Information, 10858, CMessage(L"Connect pipe stopped!"));
            NPlat::SetLastError(0);
        } else {
            LogIf(NGEventLog::Error, 13241, [&] { return CMessage(L"%1") << NPlat::SystemErrorText(error); });
            NPlat::SetLastError(error);
        }
        return false;
    }
    SetConnection(fd);
    return true;
}

bool CSPipe::Close() {
    if (!DropConnection()) return true;
    LogIf(NGEventLog::Information, 10851,
          [&] { return CMessage(L"Closing Pipe: %1") << static_cast<const void*>(this); });
    return true;
}

bool CSPipe::ImpersonateClient() {
    const Connection connection = GetConnection();
    if (!connection) {
        NPlat::SetLastError(EBADF);
        return false;
    }
    const CString account = NPipe::PeerAccount(connection->fd);
    if (account.IsEmpty()) {
        NPlat::SetLastError(static_cast<DWORD>(errno));
        return false;
    }
    std::lock_guard lock(m_accountLock);
    m_clientAccount = account;
    return true;
}

CString CSPipe::GetClientAccount() const {
    std::lock_guard lock(m_accountLock);
    return m_clientAccount;
}

bool CSPipe::HoldServerName(const CString& pipeName, std::uint32_t group) {
    std::string path;
    if (NPipe::SocketPath(pipeName, &path) && NPipe::AcquireListener(path, group) >= 0) return true;
    NPlat::SetLastError(static_cast<DWORD>(errno));
    return false;
}

void CSPipe::ReleaseServerName(const CString& pipeName) {
    std::string path;
    if (NPipe::SocketPath(pipeName, &path)) NPipe::ReleaseListener(path);
}
