// CSProtocol: one end of a conversation with a service over a local named
// pipe, the base of every client and server session of the services. A
// client sends requests that get exactly one reply each, while its worker
// thread ("ClientProtocol") takes in the events the server pushes; a server
// answers each request on its worker thread ("ServerProtocol") and may push
// events at any time. "Init"/"RIni" begins every conversation, "Clos" ends
// it from the client side, the event 0xFFFFFFFF from the server side.
// Observers hear of a session when it has opened and when it closes.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/ostreltick.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/terminatemgr.h"
#include "fieldkit/charfield.h"
#include "fieldkit/ostrelid.h"
#include "fieldkit/vmfield.h"
#include "platform/cstring.h"
#include "platform/localpipe.h"
#include "svcbridge/timedmutex.h"

#include <atomic>
#include <memory>
#include <mutex>

class CDModule;
class CGThrob;
class CSCommunicationDevice;
namespace NSvcBridge {
template <class TMutex>
class CRankedLock;
} // namespace NSvcBridge
class CSProtocolLockProbe;

class CSProtocol : public CRefObject, public CGTerminateable, public TSubject<CSProtocol> {
public:
    enum EType : int { typeNone = 0, typeNamedPipe = 1 };
    enum EStatus { statusIdle = 0, statusOpening = 1, statusOpen = 2, statusClosed = 3 };

    // The session layer's own error: no device, or the wrong side.
    static constexpr unsigned long kErrorNoDevice = 1200;

    // description: null for "Vestral Base protocol".
    explicit CSProtocol(bool client, const wchar_t* description = nullptr);
    CSProtocol(const CSProtocol&) = delete;
    CSProtocol& operator=(const CSProtocol&) = delete;

    // 1 when the session is open and its handshake succeeded. timeoutMs -1
    // waits without limit; null texts count as empty. A client's user name
    // is the logged-on user when empty; a server's is the peer's account.
    int Open(EType type, const wchar_t* pipeName, int timeoutMs, const wchar_t* userName = nullptr,
             const wchar_t* extraText = nullptr);
    // A server's Open in two steps, so that a listener can take the next
    // client while this one's handshake goes on elsewhere: Accept waits for
    // a client of the pipe and takes its connection (1 when it did),
    // FinishOpen then reads the client's "Init" on any thread (1 when the
    // session is open).
    int Accept(const wchar_t* pipeName);
    int FinishOpen();
    // A client sends "Clos" first. 1 unless the close itself failed.
    int Close();
    // A client ends without "Clos"; a server session answers 0 and stays.
    int DropConnection();
    void Terminate() override;

    // Hands the accepted connection of other (the listener's accepting
    // session) to this session, which starts its worker thread on it.
    void TakeControl(CSProtocol* other);
    // Takes over other's connection, state and held answer.
    bool CopyControlParameters(CSProtocol* other);
    // Server, before Open: the answer to the client's "Init" is kept back
    // until AnswerOpen (or the session's first event), so that the listener
    // can list the session for its broadcasts before the client learns that
    // it is open.
    void HoldOpenAnswer() { m_holdAnswer = true; }
    // Writes the held answer, if any; false when it could not be written.
    bool AnswerOpen();

    virtual bool SendEvent(unsigned long id, const void* data, unsigned long size);
    // Writes the request, waits for the reply (up to the session time-out)
    // and reads it into reply, or takes a "Retu" as the result.
    virtual bool SendAndReceiveMsg(const CDModule& request, CDModule* reply);
    // The reply block, which the caller then owns, in *reply. An infinite
    // time-out waits for the session's time-out.
    bool SendMsg(OSTREL_ID* request, OSTREL_ID** reply, COstrelTick timeout);
    // As SendMsg, but waits for as long as the session stays open: for a
    // request that the service answers only when its work is done (an
    // import), which a drop or close of the session ends.
    bool SendMsgUntilDone(OSTREL_ID* request, OSTREL_ID** reply);
    // The users and their computers of every client of the service.
    int GetClientsOfServer(RG<CString>* userNames, RG<CString>* computerNames);

    // 3 (closed) when the status lock cannot be had.
    virtual EStatus GetStatus() const;
    unsigned long GetError() const;
    bool IsLocal() const;
    bool IsClient() const { return m_client; }
    bool IsLocalClient() const;
    EType GetType() const { return m_type.load(); }
    CString GetPipename() const;
    CString GetUsername() const;
    CString GetClient() const;
    CString GetProtocolName() const;
    CString GetProtocolDescription() const;
    unsigned int GetProtocolVersionSelf() const { return m_versionSelf; }
    unsigned int GetProtocolVersionCommon() const { return m_versionCommon; }
    // Server: reads the client's credentials; the account is then the
    // session's user name.
    virtual bool ImpersonateClient() const;

    // Observers may come and go on any thread, also while they are notified.
    void AttachObserver(TIObserver<CSProtocol>* observer) override;
    void DetachObserver(TIObserver<CSProtocol>* observer) override;
    bool HasObservers() override;

    // The time-out of exchanges that have no limit of their own.
    COstrelTick GetSessionTimeout() const { return m_sessionTimeout; }

    // The pipe name as this session opens it: lower case, this computer's
    // name replaced by ".".
    static CString NormalizePipeName(const CString& name);

protected:
    ~CSProtocol() override;
    void Destroy() override;

    virtual bool OnOpen() { return true; }
    virtual bool OnClose() { return true; }
    virtual bool OnEvent(unsigned long) { return false; }
    virtual bool OnEventEx(unsigned long, void*, unsigned long) { return false; }
    // The reply to a request; one must be handed out.
    virtual bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply);
    // Server: the reply to the last request has gone out, or could not.
    virtual void OnReplyWritten() {}

    void SetError(unsigned long error);
    void SetLocal(bool local);
    // Set by derived sessions before they open.
    void SetProtocolName(const CString& name) {
        std::lock_guard texts(m_textLock);
        m_protocolId = name;
    }
    void SetProtocolVersionSelf(unsigned int version) { m_versionSelf = version; }
    void SetProtocolDescription(const CString& description) {
        std::lock_guard texts(m_textLock);
        m_description = description;
    }

    int SendMsgInit();
    // With the answer held, a valid "Init" is enough.
    int ReceiveMsgInit();
    int SendMsgClose();

    // A device of the session's own making; tests hand in their own.
    virtual std::unique_ptr<CSCommunicationDevice> CreateDevice();

private:
    friend class CSThrobProtocolClient;
    friend class CSThrobProtocolServer;

    // Open up to the connection: null when there is none.
    std::shared_ptr<CSCommunicationDevice> OpenDevice(EType type, const wchar_t* pipeName, int timeoutMs,
                                                      const wchar_t* userName, const wchar_t* extraText);
    // Open from the connection on, with the session lock held.
    int Handshake(NSvcBridge::CRankedLock<NSvcBridge::CTimedMutex>& lock);
    bool InternClose(bool sendClose);
    void DropHeldAnswer();
    void LooseControl();
    void SetStatus(EStatus status);
    bool StartThread();
    // Never waits for the calling thread itself.
    void StopThread(COstrelTick timeout);
    std::shared_ptr<CSCommunicationDevice> Device() const;
    void SetDevice(std::shared_ptr<CSCommunicationDevice> device);
    int ClientMain();
    int ServerMain();
    // 1 when a reply came, 0 when the exchange failed, -1 when another
    // request held the session (which then stays as it was).
    int SendMsgInternal(OSTREL_ID* request, OSTREL_ID** reply, COstrelTick timeout);
    bool SendMsgWithin(OSTREL_ID* request, OSTREL_ID** reply, COstrelTick timeout);
    // closing: also while the session closes (the answer to its "Clos").
    int WaitEvent(NPlat::NLocalPipe::CPollSignal& event, COstrelTick timeout, bool closing = false);
    bool SetReadMsg(OSTREL_ID* block);
    OSTREL_ID* ReleaseReadMsg();
    bool ReadSlotFull() const;
    void OnGetClientsOfServer(OSTREL_ID** reply);
    void DispatchEvent(const OSTREL_ID* block);
    ref_ptr<CGThrob> GetThread() const;
    void Notify();

    // The session mutex: opening, closing, hand-over and the read slot.
    mutable NSvcBridge::CTimedMutex m_sessionLock{true};
    // Status, last error and local flag.
    mutable NSvcBridge::CTimedMutex m_statusLock;
    // Tests hold the status lock to see what a reader that cannot take it answers.
    friend class CSProtocolLockProbe;
    // One request and its reply at a time.
    NSvcBridge::CTimedMutex m_sendLock;

    // Held while observers are notified; taken after the session lock.
    std::recursive_mutex m_observerLock;
    // The worker thread and the device.
    mutable std::mutex m_threadLock;
    // The texts below, read by other threads (broadcasts, client lists).
    mutable std::mutex m_textLock;
    CString m_pipeName;
    CString m_serverName;
    CString m_userName;
    CString m_extraText;
    CString m_description;
    CString m_protocolId = L"Vestral";
    CString m_clientComputer;
    unsigned int m_versionSelf = 0x4000;
    std::atomic<unsigned int> m_versionCommon{0};
    // Under the thread lock: calls hold their own reference while they run.
    std::shared_ptr<CSCommunicationDevice> m_device;
    COstrelBlock m_readSlot;
    // Signals between the client thread and the requester, which also end
    // the requester's wait when its thread is told to stop.
    NPlat::NLocalPipe::CPollSignal m_replyTaken;
    NPlat::NLocalPipe::CPollSignal m_replyAvailable;
    ref_ptr<CGThrob> m_thread;
    bool m_opened = false;
    bool m_holdAnswer = false;
    // The held answer to "Init": written under its lock, so that an event
    // sent meanwhile waits for it; the flag spares later events the lock.
    std::mutex m_answerLock;
    COstrelBlock m_heldAnswer;
    std::atomic<bool> m_answerHeld{false};
    // The client thread waits for the read slot to be emptied.
    std::atomic<bool> m_takenAwaited{false};
    // A client's "Clos" is out and its answer still to come.
    std::atomic<bool> m_awaitingCloseAnswer{false};
    EStatus m_status = statusIdle;
    unsigned long m_error = 0;
    bool m_local = false;
    const bool m_client;
    std::atomic<EType> m_type{typeNone};
    COstrelTick m_sessionTimeout;
};

// Replaces the field's values by one text of up to 64 bytes per string, in order.
void AssignCharList(CD_OSTREL_VM<CD_OSTREL_CHAR<64>>* field, const RG<CString>* strings);
