#include "svcbridge/protocol.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "basecraft/userinfo.h"
#include "svcbridge/pipedevice.h"
#include "svcbridge/protocolthreads.h"
#include "svcbridge/serversessions.h"
#include "svcbridge/serviceutils.h"
#include "svcbridge/sessionlocks.h"
#include "svcbridge/sessionsettings.h"
#include "svcbridge/wireformat.h"

#include <cstdlib>
#include <vector>

using NGEventLog::CMessage;
using NGEventLog::LogIf;
using namespace NSvcBridge;

namespace NSvcBridge {

#ifndef NDEBUG
namespace {
struct SHeld {
    ELockRank rank;
    const void* lock;
};
// The locks the thread holds, innermost last. Without a destructor of its
// own: a lock taken by an object that goes after the thread's own objects
// (a static session closed at exit, once the main thread's thread-local
// objects are gone) still finds the list. Locks held beyond its size are
// not checked.
constexpr std::size_t kMostHeld = 32;
thread_local SHeld t_held[kMostHeld];
thread_local std::size_t t_heldCount = 0;
} // namespace

void LockOrderEnter(ELockRank rank, const void* lock) {
    for (std::size_t i = 0; i < t_heldCount; ++i) {
        const SHeld& held = t_held[i];
        const bool sameLock = held.lock == lock;
        const bool inversion = held.rank > rank || (held.rank == rank && !sameLock && rank != rankSession);
        if (inversion) {
            LogIf(NGEventLog::Always, 10757, [&] {
                return CMessage(L"Session lock order broken: lock of rank %1 taken while holding rank %2")
                       << static_cast<int>(rank) << static_cast<int>(held.rank);
            });
            std::abort();
        }
    }
    if (t_heldCount < kMostHeld) t_held[t_heldCount++] = {rank, lock};
}

void LockOrderLeave(ELockRank, const void* lock) {
    for (std::size_t i = t_heldCount; i-- > 0;) {
        if (t_held[i].lock == lock) {
            for (std::size_t j = i + 1; j < t_heldCount; ++j) t_held[j - 1] = t_held[j];
            --t_heldCount;
            return;
        }
    }
}
#endif

} // namespace NSvcBridge

namespace {

constexpr COstrelTick kStatusLockTimeout{15000};

using CSessionLock = CRankedLock<NSvcBridge::CTimedMutex>;
using CStatusLock = CRankedLock<NSvcBridge::CTimedMutex>;

void LogLockFailure(const wchar_t* place) {
    LogIf(NGEventLog::Error, 10756,
          [&] { return CMessage(L"failed to obtain lock in %1(%2)") << L"protocol" << place; });
}

void LogStatusFailure(int id, const wchar_t* what) {
    LogIf(NGEventLog::Error, id, [&] {
        return CMessage(id == 10913 ? L"Cannot lock protocol status mutex (read %1)"
                                    : L"Cannot lock protocol status mutex (write %1)")
               << what;
    });
}

CString LowerComputerName() {
    static std::mutex lock;
    static CString name;
    std::lock_guard guard(lock);
    if (name.IsEmpty()) {
        name = NGUserInfo::GetComputerNameW();
        name.MakeLower();
    }
    return name;
}

} // namespace

CSProtocol::CSProtocol(bool client, const wchar_t* description)
    : m_description(description ? description : L"Vestral Base protocol"), m_client(client),
      m_sessionTimeout(kDefaultSessionTimeout) {
    CGTerminateMgr::Register(this);
    m_serverName = NSServiceUtils::GetServerName();
    m_clientComputer = NGUserInfo::GetComputerNameW();
}

CSProtocol::~CSProtocol() {
    StopThread(COstrelTick(3000));
    NServerSessions::Remove(this);
}

void CSProtocol::Destroy() {
    Close();
    {
        CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
        m_readSlot.reset();
    }
    delete this;
}

CString CSProtocol::NormalizePipeName(const CString& name) {
    CString lower = name;
    lower.MakeLower();
    const CString computer = LowerComputerName();
    if (computer.IsEmpty()) return name;
    const CString machinePart = computer + L"\\";
    if (lower.Left(2) == L"\\\\" && lower.Mid(2, machinePart.GetLength()) == machinePart)
        return L"\\\\.\\" + lower.Mid(2 + machinePart.GetLength());
    return lower;
}

std::unique_ptr<CSCommunicationDevice> CSProtocol::CreateDevice() {
    return std::make_unique<CSPipe>(ReadSessionSettings().serviceGroup);
}

int CSProtocol::Open(EType type, const wchar_t* pipeName, int timeoutMs, const wchar_t* userName,
                     const wchar_t* extraText) {
    // Whatever the session was doing ends first, without the session lock,
    // since a client's close waits for the server's answer.
    Close();
    CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogLockFailure(L"Open");
        return 0;
    }
    if (!OpenDevice(type, pipeName, timeoutMs, userName, extraText)) return 0;
    return Handshake(lock);
}

int CSProtocol::Accept(const wchar_t* pipeName) {
    if (m_client) {
        SetError(kErrorNoDevice);
        return 0;
    }
    Close();
    CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogLockFailure(L"Accept");
        return 0;
    }
    return OpenDevice(typeNamedPipe, pipeName, 0, nullptr, nullptr) ? 1 : 0;
}

int CSProtocol::FinishOpen() {
    CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogLockFailure(L"FinishOpen");
        return 0;
    }
    if (m_client || m_opened || GetStatus() != statusOpen || !Device()) return 0;
    return Handshake(lock);
}

std::shared_ptr<CSCommunicationDevice> CSProtocol::OpenDevice(EType type, const wchar_t* pipeName, int timeoutMs,
                                                              const wchar_t* userName, const wchar_t* extraText) {
    const SSessionSettings settings = ReadSessionSettings();
    m_sessionTimeout = settings.sessionTimeout;
    const CString pipe = NormalizePipeName(pipeName ? pipeName : L"");
    {
        std::lock_guard texts(m_textLock);
        m_pipeName = pipe;
        m_userName = userName ? userName : L"";
        if (m_userName.IsEmpty()) m_userName = NGUserInfo::GetUserNameW();
        m_extraText = extraText ? extraText : L"";
    }
    m_type = type;
    if (type != typeNamedPipe) {
        SetError(kErrorNoDevice);
        return nullptr;
    }
    SetDevice(CreateDevice());
    const std::shared_ptr<CSCommunicationDevice> device = Device();
    if (!device) {
        LogIf(NGEventLog::Error, 10904, CMessage(L"Device not set"));
        return nullptr;
    }
    device->SetMaxMessageSize(settings.maxMessageSize);
    device->SetBodyTimeout(settings.sessionTimeout);
    if (VestralIsTerminateEventSignaled()) {
        LogIf(NGEventLog::Information, 10905, CMessage(L"not opening connection as the thread is shutting down"));
        return nullptr;
    }
    SetStatus(statusOpening);
    m_replyAvailable.Reset();
    m_replyTaken.Reset();
    const COstrelTick timeout = timeoutMs < 0 ? INFINITE_TICK : COstrelTick(timeoutMs);
    if (!device->Open(pipe, timeout, m_client)) {
        SetStatus(statusClosed);
        return nullptr;
    }
    SetStatus(statusOpen);
    return device;
}

int CSProtocol::Handshake(CSessionLock& lock) {
    bool result = false;
    int handshake = 0;
    if (m_client) {
        if (!StartThread()) {
            LogIf(NGEventLog::Error, 10906, CMessage(L"Cannot create protocol thread"));
            lock.Unlock();
            Close();
            return 0;
        }
        lock.Unlock();
        handshake = SendMsgInit();
        lock.Lock(INFINITE_TICK);
    } else {
        handshake = ReceiveMsgInit();
    }
    if (handshake) {
        m_opened = true;
        if (!m_client) NServerSessions::Add(this);
        // A client's observers and OnOpen may send requests at once.
        if (m_client) lock.Unlock();
        Notify();
        result = OnOpen();
    }
    if (!result) {
        lock.Unlock();
        Close();
    }
    return result ? 1 : 0;
}

int CSProtocol::Close() {
    bool result = true;
    if (m_client) result = InternClose(true);
    StopThread(COstrelTick(0));
    if (!m_client) result = InternClose(true);
    return result ? 1 : 0;
}

int CSProtocol::DropConnection() {
    if (!m_client) return 0;
    StopThread(COstrelTick(0));
    return InternClose(false) ? 1 : 0;
}

void CSProtocol::Terminate() { DropConnection(); }

void CSProtocol::AttachObserver(TIObserver<CSProtocol>* observer) {
    std::lock_guard lock(m_observerLock);
    TSubject<CSProtocol>::AttachObserver(observer);
}

void CSProtocol::DetachObserver(TIObserver<CSProtocol>* observer) {
    std::lock_guard lock(m_observerLock);
    TSubject<CSProtocol>::DetachObserver(observer);
}

bool CSProtocol::HasObservers() {
    std::lock_guard lock(m_observerLock);
    return TSubject<CSProtocol>::HasObservers();
}

void CSProtocol::Notify() {
    std::lock_guard lock(m_observerLock);
    NotifyObservers(*this);
}

std::shared_ptr<CSCommunicationDevice> CSProtocol::Device() const {
    std::lock_guard lock(m_threadLock);
    return m_device;
}

void CSProtocol::SetDevice(std::shared_ptr<CSCommunicationDevice> device) {
    std::lock_guard lock(m_threadLock);
    m_device.swap(device);
}

ref_ptr<CGThrob> CSProtocol::GetThread() const {
    std::lock_guard lock(m_threadLock);
    return m_thread;
}

bool CSProtocol::StartThread() {
    ref_ptr<CGThrob> thread;
    if (m_client)
        thread = new CSThrobProtocolClient(this);
    else
        thread = new CSThrobProtocolServer(this);
    {
        std::lock_guard lock(m_threadLock);
        m_thread = thread;
    }
    CGKey key;
    key.OpenApp(CString(), false, false);
    if (thread->CreateThreadEx(&key, false)) return true;
    std::lock_guard lock(m_threadLock);
    m_thread = ref_ptr<CGThrob>();
    return false;
}

void CSProtocol::StopThread(COstrelTick timeout) {
    ref_ptr<CGThrob> thread;
    {
        std::lock_guard lock(m_threadLock);
        thread = std::move(m_thread);
        m_thread = ref_ptr<CGThrob>();
    }
    if (!thread) return;
    // The thread never waits for itself; it ends when it returns.
    if (static_cast<CWinThread*>(thread.get()) == AfxGetThread()) return;
    thread->TerminateThread(timeout);
}

bool CSProtocol::InternClose(bool sendClose) {
    CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogLockFailure(L"InternClose");
        return false;
    }
    const bool wasOpen = GetStatus() == statusOpen;
    // The client thread reads on for the answer to "Clos": it sees the flag
    // before it can see the closed status.
    if (m_client && wasOpen && sendClose && Device()) m_awaitingCloseAnswer = true;
    SetStatus(statusClosed);
    NServerSessions::Remove(this);
    // A client not yet told that its session opened learns nothing more.
    DropHeldAnswer();
    const std::shared_ptr<CSCommunicationDevice> device = Device();
    if (!device) {
        SetError(kErrorNoDevice);
        return false;
    }
    if (wasOpen && sendClose) {
        if (m_client) {
            // The answer comes through the read slot, which needs the session lock.
            lock.Unlock();
            if (!SendMsgClose()) LogIf(NGEventLog::Warning, 10908, CMessage(L"Could not send close message"));
            m_awaitingCloseAnswer = false;
            lock.Lock(INFINITE_TICK);
        } else {
            SendEvent(kEventClose, nullptr, 0);
        }
    }
    Notify();
    if (m_opened) {
        OnClose();
        m_opened = false;
    }
    m_readSlot.reset();
    device->Close();
    // A requester waiting for a reply and the client thread waiting for its
    // reply to be taken both wake up; the next Open resets the two events.
    m_replyAvailable.Set();
    m_replyTaken.Set();
    return true;
}

void CSProtocol::TakeControl(CSProtocol* other) {
    CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogLockFailure(L"TakeControl");
        return;
    }
    if (other != this) other->LooseControl();
    StopThread(COstrelTick(0));
    if (!StartThread()) LogIf(NGEventLog::Error, 10896, CMessage(L"Cannot create protocol thread"));
}

bool CSProtocol::CopyControlParameters(CSProtocol* other) {
    CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogLockFailure(L"CopyControlParameters");
        return false;
    }
    CSessionLock otherLock(other->m_sessionLock, rankSession, kSessionLockTimeout);
    if (!otherLock) return false;
    m_versionCommon = other->m_versionCommon.load();
    SetLocal(other->IsLocal());
    SetStatus(other->GetStatus());
    SetError(other->GetError());
    m_type = other->m_type.load();
    m_sessionTimeout = other->m_sessionTimeout;
    {
        std::scoped_lock texts(m_textLock, other->m_textLock);
        m_pipeName = other->m_pipeName;
        m_serverName = other->m_serverName;
        m_userName = other->m_userName;
        m_extraText = other->m_extraText;
        m_description = other->m_description;
        m_protocolId = other->m_protocolId;
        m_clientComputer = other->m_clientComputer;
    }
    {
        std::shared_ptr<CSCommunicationDevice> taken = other->Device();
        other->SetDevice(nullptr);
        SetDevice(std::move(taken));
    }
    {
        std::scoped_lock answers(m_answerLock, other->m_answerLock);
        m_heldAnswer = std::move(other->m_heldAnswer);
        m_answerHeld = m_heldAnswer != nullptr;
        other->m_answerHeld = false;
    }
    m_opened = other->m_opened;
    if (m_opened) {
        NServerSessions::Replace(other, this);
        OnOpen();
    }
    return true;
}

void CSProtocol::LooseControl() {
    CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogLockFailure(L"LooseControl");
        return;
    }
    NServerSessions::Remove(this);
    m_opened = false;
    SetLocal(false);
    SetError(0);
    SetStatus(statusIdle);
    m_type = typeNone;
    {
        std::lock_guard texts(m_textLock);
        m_pipeName.Empty();
        m_userName.Empty();
        m_extraText.Empty();
    }
    m_readSlot.reset();
}

CSProtocol::EStatus CSProtocol::GetStatus() const {
    CStatusLock lock(m_statusLock, rankStatus, kStatusLockTimeout);
    if (!lock) {
        LogStatusFailure(10913, L"status");
        return statusClosed;
    }
    return m_status;
}

unsigned long CSProtocol::GetError() const {
    CStatusLock lock(m_statusLock, rankStatus, kStatusLockTimeout);
    if (!lock) {
        LogStatusFailure(10913, L"error");
        return 5;
    }
    return m_error;
}

bool CSProtocol::IsLocal() const {
    CStatusLock lock(m_statusLock, rankStatus, kStatusLockTimeout);
    if (!lock) {
        LogStatusFailure(10913, L"local");
        return false;
    }
    return m_local;
}

void CSProtocol::SetStatus(EStatus status) {
    CStatusLock lock(m_statusLock, rankStatus, kStatusLockTimeout);
    if (!lock) return LogStatusFailure(10914, L"status");
    m_status = status;
}

void CSProtocol::SetError(unsigned long error) {
    CStatusLock lock(m_statusLock, rankStatus, kStatusLockTimeout);
    if (!lock) return LogStatusFailure(10914, L"error");
    m_error = error;
}

void CSProtocol::SetLocal(bool local) {
    CStatusLock lock(m_statusLock, rankStatus, kStatusLockTimeout);
    if (!lock) return LogStatusFailure(10914, L"local");
    m_local = local;
}

bool CSProtocol::IsLocalClient() const {
    std::lock_guard texts(m_textLock);
    return m_clientComputer.IsEmpty() || m_clientComputer == L"." || m_clientComputer == m_serverName;
}

CString CSProtocol::GetPipename() const {
    std::lock_guard texts(m_textLock);
    return m_pipeName;
}

CString CSProtocol::GetUsername() const {
    std::lock_guard texts(m_textLock);
    return m_userName;
}

CString CSProtocol::GetClient() const {
    std::lock_guard texts(m_textLock);
    return m_clientComputer;
}

CString CSProtocol::GetProtocolName() const {
    std::lock_guard texts(m_textLock);
    return m_protocolId;
}

CString CSProtocol::GetProtocolDescription() const {
    std::lock_guard texts(m_textLock);
    return m_description;
}

bool CSProtocol::ImpersonateClient() const {
    CSessionLock lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogLockFailure(L"ImpersonateClient");
        return false;
    }
    const std::shared_ptr<CSCommunicationDevice> device = Device();
    if (!device) {
        const_cast<CSProtocol*>(this)->SetError(kErrorNoDevice);
        return false;
    }
    return device->ImpersonateClient();
}

bool CSProtocol::OnMsg(OSTREL_ID*, OSTREL_ID** reply) {
    *reply = nullptr;
    return true;
}
