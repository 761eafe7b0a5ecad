#include "svcbridge/clientmgrbase.h"

#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"
#include "svcbridge/constants.h"
#include "svcbridge/pipedevice.h"
#include "svcbridge/sessionsettings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>

using NGEventLog::CMessage;
using NGEventLog::LogIf;
using namespace NSvcBridge;

namespace {

CString LocalPortName(const CString& name) {
    if (name.Left(2) != L"\\\\") return name;
    const int slash = name.Find(L'\\', 2);
    if (slash < 0) return name;
    const CString local = L"\\\\." + name.Mid(slash);
    LogIf(NGEventLog::Information, 10831,
          [&] { return CMessage(L"Server pipe name changed from %1 to %2") << name << local; });
    return local;
}

bool TakeListLock(NSvcBridge::CTimedMutex& lock) {
    return lock.try_lock_for(std::chrono::milliseconds(kListenerLockTimeout.GetValue()));
}

// The pause after an accept that failed for another reason than a refused
// peer, so that a lasting fault (no descriptors left) does not spin.
constexpr COstrelTick kFailedAcceptPause{100};

// Runs the start of one accepted client's session.
class CSessionStart : public CGThrob {
public:
    explicit CSessionStart(std::function<void()> work)
        : CGThrob(L"SessionStart", L"SS", COINIT_MULTITHREADED), m_work(std::move(work)) {
        SetTerminateTimeout(kSessionStopTimeout);
    }

protected:
    int Main() override {
        m_work();
        // What the work holds (the listener among it) goes with the work.
        m_work = nullptr;
        return 0;
    }

private:
    std::function<void()> m_work;
};

} // namespace

CSClientMgrBase::CSClientMgrBase(const CString& portName)
    : CGThrob(L"ClientInterfaceMgr", L"CS", COINIT_MULTITHREADED), m_portName(LocalPortName(portName)) {
    SetTerminateTimeout(kListenerStopTimeout);
}

CSClientMgrBase::~CSClientMgrBase() {
    if (m_holdingName) CSPipe::ReleaseServerName(m_portName);
}

void CSClientMgrBase::AddProtocol(const CString& name, Factory factory) {
    m_factories.emplace_back(name, std::move(factory));
}

int CSClientMgrBase::GetPortName(CString* name) const {
    if (!name) return 0;
    const int at = m_portName.Find(L"\\pipe");
    *name = at < 0 ? m_portName : m_portName.Mid(at);
    return 1;
}

bool CSClientMgrBase::Init(const CGKey* key) {
    if (!CGThrob::Init(key)) return false;
    if (m_portName.IsEmpty()) {
        LogIf(NGEventLog::Error, 10833, CMessage(L"No port name specified"));
        return false;
    }
    return true;
}

int CSClientMgrBase::Main() {
    while (!IsTerminateEventSignaled()) {
        // The socket stays in place between accepts, so that no client finds
        // it missing; a name that cannot be served (another live service
        // holds it) is tried again after the pause.
        if (!m_holdingName) m_holdingName = CSPipe::HoldServerName(m_portName, ReadSessionSettings().serviceGroup);
        bool accepted = false;
        try {
            accepted = m_holdingName && ConnectProtocol();
        } catch (...) {
            NGException::DumpCatchAll(L"ConnectProtocol", L".\\clientmgrbase", 274);
        }
        if (accepted) continue;
        if (IsTerminateEventSignaled()) break;
        LogIf(NGEventLog::Error, 10834,
              [&] { return CMessage(L"Could not connect Client Interface Pipe: %1") << NGUtil::FormatLastError(); });
        VestralSleep(kListenerPause);
    }
    return 0;
}

bool CSClientMgrBase::ConnectProtocol() {
    const ref_ptr<CSProtocol> accepting(CreateProtocol());
    if (!accepting) {
        LogIf(NGEventLog::Error, 10836, CMessage(L"Could not create protocol object"));
        return false;
    }
    // The client hears that its session is open only once the session is
    // listed: an event broadcast after its open reaches it, and so does one
    // that follows its first request.
    accepting->HoldOpenAnswer();
    if (!accepting->Accept(m_portName.GetString())) {
        if (!IsTerminateEventSignaled() && NPlat::GetLastError() != EACCES) VestralSleep(kFailedAcceptPause);
        return true;
    }
    // The handshake waits for the client, up to the session time-out: on a
    // thread of its own, so that the next client is taken at once.
    const ref_ptr<CSClientMgrBase> self(this);
    ref_ptr<CGThrob> start(new CSessionStart([self, accepting] { self->StartSession(accepting); }));
    {
        std::lock_guard lock(m_startLock);
        std::erase_if(m_starting, [](const ref_ptr<CGThrob>& thread) { return thread->IsThreadTerminated(0); });
        m_starting.push_back(start);
    }
    if (!start->CreateThreadEx(nullptr, false)) {
        LogIf(NGEventLog::Error, 10896, CMessage(L"Cannot create protocol thread"));
        accepting->Close();
    }
    return true;
}

void CSClientMgrBase::StartSession(const ref_ptr<CSProtocol>& accepting) {
    if (!accepting->FinishOpen()) return;
    const CString protocol = accepting->GetProtocolName();
    ref_ptr<CSProtocol> serving;
    for (const auto& [name, factory] : m_factories) {
        if (name.CompareNoCase(protocol) != 0 || !factory) continue;
        serving = ref_ptr<CSProtocol>(factory());
        if (serving) break;
    }
    if (serving) {
        if (!serving->CopyControlParameters(accepting.get())) {
            accepting->Close();
            return;
        }
    } else {
        serving = accepting;
    }
    LogIf(NGEventLog::Information, 10839,
          [&] { return CMessage(L"Using protocol: %1") << serving->GetProtocolName(); });
    if (!TakeListLock(m_listLock)) {
        LogIf(NGEventLog::Error, 10840, CMessage(L"Cannot add protocol to list. Close requested."));
        serving->Close();
        return;
    }
    const bool stopped = m_stopped;
    if (!stopped) m_sessions.push_back(serving);
    m_listLock.unlock();
    if (stopped) {
        serving->Close();
        return;
    }
    // Observed outside the list lock: a session notifies while it holds its
    // observers, and its removal takes the list lock then.
    serving->AttachObserver(this);
    // Its requests are answered only from here on, by its worker.
    if (serving->AnswerOpen())
        serving->TakeControl(accepting.get());
    else
        serving->Close();
    if (serving->GetStatus() == CSProtocol::statusClosed) RemoveProtocol(serving.get());
}

void CSClientMgrBase::OnNotify(const CSProtocol& session) {
    if (session.GetStatus() == CSProtocol::statusClosed) RemoveProtocol(&session);
}

bool CSClientMgrBase::RemoveProtocol(const CSProtocol* session) {
    if (!TakeListLock(m_listLock)) {
        LogIf(NGEventLog::Error, 10841, CMessage(L"Cannot remove protocol from list."));
        return false;
    }
    ref_ptr<CSProtocol> removed;
    auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                           [&](const ref_ptr<CSProtocol>& listed) { return listed.get() == session; });
    if (it != m_sessions.end()) {
        removed = std::move(*it);
        m_sessions.erase(it);
    }
    m_listLock.unlock();
    // The list's reference goes outside the lock; whoever reported the
    // close holds one of its own until it has returned.
    if (removed) removed->DetachObserver(this);
    return true;
}

std::vector<ref_ptr<CSProtocol>> CSClientMgrBase::GetSessions() const {
    if (!TakeListLock(m_listLock)) return {};
    std::vector<ref_ptr<CSProtocol>> copy = m_sessions;
    m_listLock.unlock();
    return copy;
}

bool CSClientMgrBase::SendEventToAllClientsImpl(bool local, unsigned long id, const void* data, unsigned long size,
                                                CSProtocol* origin) {
    if (!TakeListLock(m_listLock)) {
        LogIf(NGEventLog::Error, 10832, CMessage(L"Cannot lock protocol list for event"));
        return false;
    }
    std::vector<ref_ptr<CSProtocol>> receivers;
    for (const ref_ptr<CSProtocol>& session : m_sessions)
        if (session->IsLocalClient() == local) receivers.push_back(session);
    m_listLock.unlock();
    const CString originClient = origin ? origin->GetClient() : CString();
    if (originClient.IsEmpty()) {
        for (const ref_ptr<CSProtocol>& session : receivers) session->SendEvent(id, data, size);
        return true;
    }
    std::vector<CString> clients;
    clients.reserve(receivers.size());
    for (const ref_ptr<CSProtocol>& session : receivers) clients.push_back(session->GetClient());
    for (std::size_t i = 0; i < receivers.size(); ++i)
        if (clients[i] == originClient) receivers[i]->SendEvent(id, data, size);
    for (std::size_t i = 0; i < receivers.size(); ++i)
        if (clients[i] != originClient) receivers[i]->SendEvent(id, data, size);
    return true;
}

bool CSClientMgrBase::SendEventToAllLocalClients(unsigned long id, const void* data, unsigned long size,
                                                 CSProtocol* origin) {
    return SendEventToAllClientsImpl(true, id, data, size, origin);
}

bool CSClientMgrBase::SendEventToAllRemoteClients(unsigned long id, const void* data, unsigned long size,
                                                  CSProtocol* origin) {
    return SendEventToAllClientsImpl(false, id, data, size, origin);
}

bool CSClientMgrBase::SendEventToAllClients(unsigned long id, void* data, unsigned long size, CSProtocol* origin) {
    return SendEventToAllLocalClients(id, data, size, origin) && SendEventToAllRemoteClients(id, data, size, origin);
}

int CSClientMgrBase::ExitInstance() {
    // Handshakes under way end first (their waits end with their threads),
    // so that every session they list is closed below.
    std::vector<ref_ptr<CGThrob>> starting;
    {
        std::lock_guard lock(m_startLock);
        starting.swap(m_starting);
    }
    for (const ref_ptr<CGThrob>& thread : starting) thread->SetTerminateEvent();
    for (const ref_ptr<CGThrob>& thread : starting) thread->TerminateThread(COstrelTick(0));
    const bool locked = TakeListLock(m_listLock);
    if (!locked)
        LogIf(NGEventLog::Error, 10835, CMessage(L"Cannot lock protocol array for destruction. Stumbling on."));
    std::vector<ref_ptr<CSProtocol>> sessions;
    sessions.swap(m_sessions);
    m_stopped = true;
    if (locked) m_listLock.unlock();
    for (const ref_ptr<CSProtocol>& session : sessions) {
        session->DetachObserver(this);
        session->Close();
    }
    if (m_holdingName) {
        CSPipe::ReleaseServerName(m_portName);
        m_holdingName = false;
    }
    return CGThrob::ExitInstance();
}
