// NDcm::CDulMachine: the upper-layer state machine of one association
// (the association-control states Sta1 to Sta13 and events Evt1 to Evt19
// of DICOM PS3.8). The association posts events into it; the machine runs
// the action of the state table on the association's owning thread, sends
// the short control PDUs and decides when the next PDU is read. Other
// threads may post events: they are queued, and a blocking socket call of
// the owner is cancelled after one second so that the owner runs them.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace NDcm {

class CAssoc;

// Sta1 to Sta13 of PS3.8.
enum EDulState : int {
    staIdle = 1,
    staAwaitRQ = 2,
    staAwaitLocalAccept = 3,
    staAwaitTransport = 4,
    staAwaitAC = 5,
    staEstablished = 6,
    staAwaitReleaseRP = 7,
    staAwaitLocalReleaseRP = 8,
    staCollisionRequestorLocal = 9,
    staCollisionAcceptorRP = 10,
    staCollisionRequestorRP = 11,
    staCollisionAcceptorLocal = 12,
    staAwaitTransportClose = 13,
};

// Event codes: code n is Evt(n+1) of PS3.8.
enum EDulEvent : int {
    evtAssociateRequest = 0,
    evtTransportConfirm = 1,
    evtAssociateACReceived = 2,
    evtAssociateRJReceived = 3,
    evtTransportIndication = 4,
    evtAssociateRQReceived = 5,
    evtAcceptResponse = 6,
    evtRejectResponse = 7,
    evtDataRequest = 8,
    evtDataReceived = 9,
    evtReleaseRequest = 10,
    evtReleaseRQReceived = 11,
    evtReleaseRPReceived = 12,
    evtReleaseResponse = 13,
    evtAbortRequest = 14,
    evtAbortReceived = 15,
    evtTransportClosed = 16,
    evtArtimExpired = 17,
    evtInvalidPdu = 18,
};

// Reasons of an A-ABORT that the service provider sends.
enum EAbortReason : BYTE {
    abortNotSpecified = 0,
    abortUnrecognizedPdu = 1,
    abortUnexpectedPdu = 2,
    abortInvalidParameter = 6,
};

class CDulMachine {
public:
    static constexpr int kMaxQueuedEvents = 10;

    explicit CDulMachine(CAssoc* assoc) : m_assoc(assoc) {}
    CDulMachine(const CDulMachine&) = delete;
    CDulMachine& operator=(const CDulMachine&) = delete;

    // Queues the event (a full queue drops it). On the owning thread (the
    // first that posts) the queue is then run; on any other thread the
    // event waits for the owner.
    void PostEvent(int event);
    // Runs the queued events and goes on reading PDUs while the state
    // awaits one; a nested call returns at once.
    void ProcessEvents();

    // Requester, after the connection was made: sends the A-ASSOCIATE-RQ
    // and reads the answer; true when established.
    bool ConfirmTransport();
    // Acceptor, after a connection was accepted: waits for the
    // A-ASSOCIATE-RQ up to the ARTIM time-out; true when it is to be answered.
    bool IndicateTransport();
    bool AcceptAssociation();
    bool RejectAssociation(BYTE result, BYTE source, BYTE reason);
    // Established: reads the next PDU; true when it is a P-DATA-TF whose
    // data follow. Events queued by other threads are run first.
    bool ReadNextPdu();
    bool ReleaseAssociation();
    bool AbortAssociation();
    // A protocol error of the peer: the association is aborted at once,
    // with the provider as source and the reason given.
    void ProtocolError(EAbortReason reason);
    // The reason that the next invalid-PDU event aborts with.
    void SetInvalidPduReason(EAbortReason reason) { m_invalidReason = reason; }
    // Closes the transport without linger.
    void CloseTransport();
    bool ReleaseOrAbort();
    bool IsEstablished();
    // Before sending data: runs queued events, reads a waiting PDU of the
    // peer that is not data; true when still established.
    bool CheckIncoming();
    bool IsLocallyAborted() const;
    // Watches an association between two other parties: established, and
    // every event posted is ignored.
    void SetPassive();

    int GetState() const { return m_state.load(); }
    bool IsPassive() const { return m_passive.load(); }
    int GetQueuedEventCount() const;

private:
    using Action = void (CDulMachine::*)(int event);
    static const Action kTable[19][13];

    int PopEvent();
    void RunQueuedEvents();
    // Called with the lock held: waits up to the time for the owner to
    // leave a blocking transport call, then cancels it. With stopReading,
    // the owner's reading ends even when it is not waiting yet.
    void WaitForTransport(DWORD milliseconds, bool stopReading);
    void SetState(int state) { m_state.store(state); }
    // The reason of a provider abort caused by the event.
    BYTE AbortReasonFor(int event);

    void Ignore(int event);
    void AE1(int event);
    void AE2(int event);
    void AE3(int event);
    void AE4(int event);
    void AE5(int event);
    void AE6(int event);
    void AE7(int event);
    void AE8(int event);
    void AR1(int event);
    void AR2(int event);
    void AR3(int event);
    void AR4(int event);
    void AR5(int event);
    void AR6(int event);
    void AR8(int event);
    void AR9(int event);
    void AR10(int event);
    void AA1(int event);
    void AA6(int event);
    void AA8(int event);

    CAssoc* m_assoc;
    std::atomic<int> m_state{staIdle};
    BYTE m_rjResult = 0;
    BYTE m_rjSource = 0;
    BYTE m_rjReason = 0;
    std::atomic<BYTE> m_invalidReason{abortNotSpecified};
    std::atomic<bool> m_passive{false};
    std::atomic<bool> m_localAbort{false};
    // Guarded by m_lock, as is the queue.
    bool m_processing = false;
    DWORD m_ownerThread = 0;
    mutable std::mutex m_lock;
    std::deque<int> m_queue;
};

} // namespace NDcm
