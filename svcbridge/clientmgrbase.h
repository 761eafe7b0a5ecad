// CSClientMgrBase: the server side of a pipe service, a worker thread
// ("ClientInterfaceMgr") that keeps one pipe name open for clients, accepts
// them as they come and hands each accepted connection to a thread of its
// own ("SessionStart") that reads its handshake and turns it into a server
// session of the protocol the client asked for; it keeps the live sessions, drops a
// session when it closes, and broadcasts events to the clients. A service
// derives its manager, supplies the session that accepts the next client
// (CreateProtocol) and registers one factory per protocol name.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/throb.h"
#include "platform/cstring.h"
#include "svcbridge/protocol.h"
#include "svcbridge/timedmutex.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class CSClientMgrBase : public CGThrob, public TIObserver<CSProtocol> {
public:
    // A new server session, or null.
    using Factory = std::function<CSProtocol*()>;

    ~CSClientMgrBase() override;

    // Before the thread starts; duplicates stay, the first that makes a session wins.
    void AddProtocol(const CString& name, Factory factory);
    // The port name from its first "\pipe" on; 0 for a null pointer.
    int GetPortName(CString* name) const;

    // To the sessions whose client is on this computer, or on another;
    // false when the list could not be locked. The clients of the origin's
    // computer get the event first.
    bool SendEventToAllLocalClients(unsigned long id, const void* data, unsigned long size, CSProtocol* origin);
    bool SendEventToAllRemoteClients(unsigned long id, const void* data, unsigned long size, CSProtocol* origin);
    // Local, then (only when that could lock the list) remote.
    bool SendEventToAllClients(unsigned long id, void* data, unsigned long size, CSProtocol* origin);

    void OnNotify(const CSProtocol& session) override;
    // The listed sessions, each with a reference.
    std::vector<ref_ptr<CSProtocol>> GetSessions() const;

protected:
    // A name "\\machine\..." is served as "\\.\...".
    explicit CSClientMgrBase(const CString& portName);

    bool Init(const CGKey* key) override;
    int Main() override;
    int ExitInstance() override;
    virtual CSProtocol* CreateProtocol() = 0;

private:
    // Takes the next client and starts its session's handshake elsewhere.
    bool ConnectProtocol();
    // On the client's own thread: the handshake, the serving session, its listing.
    void StartSession(const ref_ptr<CSProtocol>& accepting);
    bool RemoveProtocol(const CSProtocol* session);
    bool SendEventToAllClientsImpl(bool local, unsigned long id, const void* data, unsigned long size,
                                   CSProtocol* origin);

    std::vector<std::pair<CString, Factory>> m_factories;
    CString m_portName;
    mutable NSvcBridge::CTimedMutex m_listLock;
    std::vector<ref_ptr<CSProtocol>> m_sessions;
    // Under the list lock: the listener has stopped and lists nothing more.
    bool m_stopped = false;
    // The threads of handshakes under way (and some that have ended).
    std::mutex m_startLock;
    std::vector<ref_ptr<CGThrob>> m_starting;
    bool m_holdingName = false;
};
