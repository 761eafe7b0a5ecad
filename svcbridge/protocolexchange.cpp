// How blocks move inside an open session: requests and their replies
// through the read slot, events on the client thread, the server's loop.
#include "basecraft/canterminate.h"
#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "basecraft/sysutil.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/module.h"
#include "platform/lasterror.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/pipedevice.h"
#include "svcbridge/protocol.h"
#include "svcbridge/protocolthreads.h"
#include "svcbridge/sessionlocks.h"
#include "svcbridge/wireformat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

using NGEventLog::CMessage;
using NGEventLog::LogIf;
using namespace NSvcBridge;

namespace {

constexpr COstrelTick kSendLockTimeout{500};

bool IsCore(const OSTREL_ID* block, const char* code) {
    return block && strncmp(block->code, code, 4) == 0 && block->GetVersion() == kCoreMessageVersion;
}

} // namespace

bool CSProtocol::SendAndReceiveMsg(const CDModule& request, CDModule* reply) {
    OSTREL_ID* written = nullptr;
    if (!request.Write(&written)) {
        LogIf(NGEventLog::Error, 10909, CMessage(L"Cannot create protocol message"));
        OstrelFreeBlock(written);
        return false;
    }
    const COstrelBlock block(written);
    OSTREL_ID* answer = nullptr;
    bool result = false;
    if (!SendMsg(block.get(), &answer, INFINITE_TICK)) {
        LogIf(NGEventLog::Error, 10911, [&] { return CMessage(L"Failed to send message %1") << *block; });
    } else {
        const COstrelBlock received(answer);
        CDMOD_Return_01 generic;
        if (generic.CheckTag(received.get()) && generic.CheckVersion(received.get())) {
            const std::uint32_t value = NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(received.get()) + 12);
            SetError(value);
            result = value == 0;
        } else if (reply && reply->CheckTag(received.get()) && reply->CheckVersion(received.get())) {
            unsigned long length = received->GetLength();
            result = reply->Read(received.get(), &length, nullptr) != 0;
        } else {
            LogIf(NGEventLog::Error, 10910,
                  [&] { return CMessage(L"Got unknown return message %1 for message %2") << *received << *block; });
        }
    }
    return result;
}

bool CSProtocol::SendMsg(OSTREL_ID* request, OSTREL_ID** reply, COstrelTick timeout) {
    // A wait without a limit of its own ends with the session's time-out.
    return SendMsgWithin(request, reply, timeout.IsInfinite() ? m_sessionTimeout : timeout);
}

bool CSProtocol::SendMsgUntilDone(OSTREL_ID* request, OSTREL_ID** reply) {
    return SendMsgWithin(request, reply, INFINITE_TICK);
}

bool CSProtocol::SendMsgWithin(OSTREL_ID* request, OSTREL_ID** reply, COstrelTick timeout) {
    *reply = nullptr;
    if (!Device() || !m_client) {
        SetError(kErrorNoDevice);
        return false;
    }
    if (GetStatus() != statusOpen) return false;
    const int sent = SendMsgInternal(request, reply, timeout);
    if (sent == 1) return true;
    // A busy session is no broken one.
    if (sent < 0) return false;
    // The client thread leaves its read and closes the session.
    if (const ref_ptr<CGThrob> thread = GetThread()) thread->SetTerminateEvent();
    return false;
}

int CSProtocol::SendMsgInternal(OSTREL_ID* request, OSTREL_ID** reply, COstrelTick timeout) {
    *reply = nullptr;
    CRankedLock<NSvcBridge::CTimedMutex> send(m_sendLock, rankSend, kSendLockTimeout);
    if (!send) {
        LogIf(NGEventLog::Error, 10912,
              [&] { return CMessage(L"Connection is busy, can not send command: %1") << *request; });
        return -1;
    }
    const std::shared_ptr<CSCommunicationDevice> device = Device();
    if (!device) return 0;
    if (m_client) {
        if (!device->WriteMsg(request, timeout, true)) {
            SetError(NPlat::GetLastError());
            return 0;
        }
        // A close in progress (status 3) still takes the answer to its "Clos".
        if (!WaitEvent(m_replyAvailable, timeout, IsCore(request, "Clos"))) return 0;
        *reply = ReleaseReadMsg();
        // Only a client thread that waits with a second reply needs the sign.
        if (m_takenAwaited) m_replyTaken.Set();
        return *reply ? 1 : 0;
    }
    if (!device->WriteAndReadMsg(request, reply, timeout, false)) {
        SetError(NPlat::GetLastError());
        return 0;
    }
    return 1;
}

int CSProtocol::WaitEvent(NPlat::NLocalPipe::CPollSignal& event, COstrelTick timeout, bool closing) {
    if (m_client && !closing && GetStatus() == statusClosed) return 0;
    const int milliseconds = timeout.IsInfinite() ? -1 : std::max(0, static_cast<int>(timeout.GetValue()));
    if (event.Wait(milliseconds, TerminateDescriptor())) return 1;
    NPlat::SetLastError(static_cast<DWORD>(errno));
    LogIf(NGEventLog::Information, 12920, [&] {
        const DWORD error = NPlat::GetLastError();
        return CMessage(L"Waiting for event timed out after %1 ms. : %2")
               << static_cast<unsigned long>(timeout.ToWaitTime())
               << (error ? NGUtil::FormatLastError() : CString(L"No reason specified"));
    });
    return 0;
}

bool CSProtocol::SetReadMsg(OSTREL_ID* block) {
    CRankedLock<NSvcBridge::CTimedMutex> lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        if (block)
            LogIf(NGEventLog::Error, 10893,
                  [&] { return CMessage(L"cannot lock for SetReadMsg - discarding %1") << *block; });
        else
            LogIf(NGEventLog::Error, 10894, CMessage(L"cannot lock for SetReadMsg - discarding NULL"));
        OstrelFreeBlock(block);
        return false;
    }
    m_readSlot.reset(block);
    return true;
}

bool CSProtocol::ReadSlotFull() const {
    CRankedLock<NSvcBridge::CTimedMutex> lock(m_sessionLock, rankSession, kSessionLockTimeout);
    return lock && m_readSlot != nullptr;
}

OSTREL_ID* CSProtocol::ReleaseReadMsg() {
    CRankedLock<NSvcBridge::CTimedMutex> lock(m_sessionLock, rankSession, kSessionLockTimeout);
    if (!lock) {
        LogIf(NGEventLog::Error, 10756,
              [&] { return CMessage(L"failed to obtain lock in %1(%2)") << L"protocol" << L"ReleaseReadMsg"; });
        return nullptr;
    }
    return m_readSlot.release();
}

void CSProtocol::DispatchEvent(const OSTREL_ID* block) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block);
    const std::uint32_t length = block->GetLength();
    if (length < kEventHeadSize) return;
    const unsigned long id = NFieldKit::GetU32(bytes + 12);
    const unsigned long size = length - kEventHeadSize;
    void* data = size ? const_cast<unsigned char*>(bytes + kEventHeadSize) : nullptr;
    try {
        if (!OnEventEx(id, data, size)) OnEvent(id);
    } catch (...) {
        NGException::DumpCatchAll(L"OnEventEx dispatch", L".\\protocol", 0);
    }
}

int CSProtocol::ClientMain() {
    bool held = false; // a reference taken to close the session from here
    while ((GetStatus() == statusOpen || m_awaitingCloseAnswer) && !VestralIsTerminateEventSignaled()) {
        const std::shared_ptr<CSCommunicationDevice> device = Device();
        OSTREL_ID* raw = nullptr;
        const bool read = device && device->ReadMsg(&raw, INFINITE_TICK);
        COstrelBlock block(raw);
        if (!read || !block) {
            if (GetStatus() == statusOpen) {
                if (!VestralIsTerminateEventSignaled())
                    LogIf(NGEventLog::Error, 10899, [&] {
                        return CMessage(L"Error in communication: %1 closing immediately")
                               << static_cast<unsigned long>(NPlat::GetLastError());
                    });
                // The observers may drop the last reference of their own.
                if ((held = TryAddRef())) InternClose(false);
            }
            break;
        }
        if (!IsCore(block.get(), "Even")) {
            // The slot holds one reply: the next one waits until the first
            // has been taken, and a requester that never takes its reply
            // closes the session. Reading goes on meanwhile, so that the
            // requester's next reply finds the thread at its read.
            bool taken = true;
            m_takenAwaited = true;
            while (taken && ReadSlotFull())
                taken = WaitEvent(m_replyTaken, m_sessionTimeout, true) || GetStatus() != statusOpen;
            m_takenAwaited = false;
            if (!taken) {
                if ((held = TryAddRef())) InternClose(false);
                break;
            }
            if (!SetReadMsg(block.release())) {
                LogIf(NGEventLog::Error, 10898, CMessage(L"error in communication: closing immediately"));
                if ((held = TryAddRef())) InternClose(false);
                break;
            }
            m_replyAvailable.Set();
            continue;
        }
        if (NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(block.get()) + 12) == kEventClose) {
            if ((held = TryAddRef())) InternClose(false);
            break;
        }
        DispatchEvent(block.get());
    }
    // Nothing of the session is touched after this.
    if (held) Release();
    return 0;
}

int CSProtocol::ServerMain() {
    bool done = false;
    while (GetStatus() == statusOpen && !done && !VestralIsTerminateEventSignaled()) {
        const std::shared_ptr<CSCommunicationDevice> device = Device();
        OSTREL_ID* raw = nullptr;
        const bool read = device && device->ReadMsg(&raw, INFINITE_TICK);
        const COstrelBlock request(raw);
        bool written = false;
        if (read && request) {
            OSTREL_ID* answer = nullptr;
            if (IsCore(request.get(), "Clos")) {
                done = true;
                CDMOD_Return_01 ok;
                if (!ok.Write(&answer)) {
                    OstrelFreeBlock(answer);
                    answer = nullptr;
                }
            } else if (IsCore(request.get(), "GETC")) {
                OnGetClientsOfServer(&answer);
            } else {
                try {
                    OnMsg(request.get(), &answer);
                } catch (...) {
                    NGException::DumpCatchAll(L"OnMsg", L".\\protocol", 0);
                    OstrelFreeBlock(answer);
                    answer = nullptr;
                }
            }
            const COstrelBlock reply(answer);
            // A request without an answer ends the session: its requester
            // would otherwise wait for a reply that never comes.
            if (reply && device->WriteMsg(reply.get(), m_sessionTimeout, false))
                written = true;
            else if (reply)
                SetError(NPlat::GetLastError());
            else
                SetError(EPROTO);
            try {
                OnReplyWritten();
            } catch (...) {
                NGException::DumpCatchAll(L"OnReplyWritten", L".\\protocol", 0);
            }
        }
        if (read && written) continue;
        if (done) break;
        if (!VestralIsTerminateEventSignaled() && GetError() != 0)
            LogIf(NGEventLog::Error, 10900,
                  [&] { return CMessage(L"Error in communication: %1") << static_cast<unsigned long>(GetError()); });
        done = true;
    }
    return 0;
}

CSThrobProtocolClient::CSThrobProtocolClient(CSProtocol* session)
    : CGThrob(L"ClientProtocol", L"CP", COINIT_MULTITHREADED), m_session(session) {
    SetTerminateTimeout(COstrelTick(10000));
}

int CSThrobProtocolClient::Main() {
    LogIf(NGEventLog::Information, 10882, CMessage(L"Start processing client messages"));
    try {
        m_session->ClientMain();
    } catch (...) {
        NGException::DumpCatchAll(L"Client Protocol Main", L".\\protocol", 0);
    }
    LogIf(NGEventLog::Information, 10883, CMessage(L"Stop processing client messages"));
    return 0;
}

CSThrobProtocolServer::CSThrobProtocolServer(CSProtocol* session)
    : CGThrob(L"ServerProtocol", L"SP", COINIT_MULTITHREADED), m_session(session) {
    SetTerminateTimeout(COstrelTick(10000));
}

bool CSThrobProtocolServer::InitInstance() {
    const CString protocol = m_session->GetProtocolName();
    CString prefix = GetPrefix();
    if (protocol.CompareNoCase(L"Ostrel-DBS-LOCAL") == 0)
        prefix.Replace(L"SP", L"S.LC");
    else if (protocol.CompareNoCase(L"Ostrel-DBS-QR") == 0)
        prefix.Replace(L"SP", L"S.QR");
    SetPrefix(prefix);
    return CGThrob::InitInstance();
}

int CSThrobProtocolServer::Main() {
    LogIf(NGEventLog::Information, 10884, CMessage(L"Start processing server messages"));
    // A session whose last reference is already gone is being closed by its owner.
    if (!m_session->TryAddRef()) return 0;
    const ref_ptr<CSProtocol> session(m_session);
    m_session->Release();
    try {
        session->ServerMain();
    } catch (...) {
        NGException::DumpCatchAll(L"Server Protocol Main", L".\\protocol", 0);
    }
    LogIf(NGEventLog::Information, 10885, CMessage(L"Stop processing server messages"));
    session->InternClose(true);
    return 0;
}
