#include "tagstream/net/dulmachine.h"

#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "platform/tick.h"
#include "platform/winthread.h"
#include "tagstream/net/association.h"

using NGEventLog::CMessage;

namespace NDcm {

// Rows: event codes 0 to 18; columns: Sta1 to Sta13. AA-7 (an
// A-ASSOCIATE-RQ or invalid PDU in Sta13) runs the AA-8 routine.
#define E &CDulMachine::Ignore
#define A(name) &CDulMachine::name
const CDulMachine::Action CDulMachine::kTable[19][13] = {
    /* 0 */ {A(AE1), E, E, E, E, E, E, E, E, E, E, E, E},
    /* 1 */ {E, E, E, A(AE2), E, E, E, E, E, E, E, E, E},
    /* 2 */ {E, A(AA1), A(AA8), E, A(AE3), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA6)},
    /* 3 */ {E, A(AA1), A(AA8), E, A(AE4), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA6)},
    /* 4 */ {A(AE5), E, E, E, E, E, E, E, E, E, E, E, E},
    /* 5 */ {E, A(AE6), A(AA8), E, A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8)},
    /* 6 */ {E, E, A(AE7), E, E, E, E, E, E, E, E, E, E},
    /* 7 */ {E, E, A(AE8), E, E, E, E, E, E, E, E, E, E},
    /* 8 */ {E, E, E, E, E, A(AE3), E, A(AR2), E, E, E, E, E},
    /* 9 */ {E, A(AA1), A(AA8), E, A(AA8), A(AE3), A(AR6), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA6)},
    /* 10 */ {E, E, E, E, E, A(AR1), E, E, E, E, E, E, E},
    /* 11 */ {E, A(AA1), A(AA8), E, A(AA8), A(AR2), A(AR8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA6)},
    /* 12 */ {E, A(AA1), A(AA8), E, A(AA8), A(AA8), A(AR3), A(AA8), A(AA8), A(AR10), A(AR3), A(AA8), A(AA6)},
    /* 13 */ {E, E, E, E, E, E, E, A(AR4), A(AR9), E, E, A(AR4), E},
    /* 14 */ {E, E, A(AA1), A(AR3), A(AA1), A(AA1), A(AA1), A(AA1), A(AA1), A(AA1), A(AA1), A(AA1), E},
    /* 15 */ {E, A(AR3), A(AR3), E, A(AR3), A(AR3), A(AR3), A(AR3), A(AR3), A(AR3), A(AR3), A(AR3), A(AR3)},
    /* 16 */ {E, A(AR5), A(AR5), A(AR5), A(AR5), A(AR5), A(AR5), A(AR5), A(AR5), A(AR5), A(AR5), A(AR5), A(AR5)},
    /* 17 */ {E, A(AR3), E, E, E, E, E, E, E, E, E, E, A(AR3)},
    /* 18 */ {E, A(AA1), A(AA8), E, A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8), A(AA8)},
};
#undef A
#undef E

void CDulMachine::PostEvent(int event) {
    if (m_passive) return;
    std::unique_lock lock(m_lock);
    const bool queued = event != -1 && int(m_queue.size()) < kMaxQueuedEvents;
    if (queued) m_queue.push_back(event);
    const DWORD self = NPlat::GetCurrentThreadId();
    // An abort of another thread may come after the owner last looked at
    // the queue but before its read starts waiting: finding no call to
    // cancel then, the owner would wait for a peer that may never answer.
    // Nothing is read after an abort, so reading is ended either way.
    const bool foreignAbort = queued && event == evtAbortRequest && m_ownerThread != 0 && m_ownerThread != self;
    WaitForTransport(1000, foreignAbort);
    if (m_ownerThread == 0) m_ownerThread = self;
    if (m_ownerThread != self) return;
    lock.unlock();
    ProcessEvents();
}

void CDulMachine::WaitForTransport(DWORD milliseconds, bool stopReading) {
    const DWORD start = NPlat::GetTickCount();
    while (m_assoc->IsBlocking() && NPlat::GetTickCount() - start < milliseconds) VestralSleep(100);
    // The owner stays blocked: end its call so that it comes to run the queue.
    if (stopReading)
        m_assoc->CancelBlockingCallAndReading();
    else if (m_assoc->IsBlocking())
        m_assoc->CancelBlockingCall();
}

void CDulMachine::ProcessEvents() {
    {
        std::lock_guard lock(m_lock);
        if (m_queue.empty() || m_processing) return;
        m_processing = true;
    }
    for (bool more = true; more;) {
        RunQueuedEvents();
        switch (GetState()) {
        case staAwaitRQ:
        case staAwaitAC:
        case staAwaitReleaseRP:
        case staCollisionAcceptorRP:
        case staCollisionRequestorRP: PostEvent(m_assoc->ReadPdu()); break;
        case staAwaitLocalReleaseRP:
            // The release the peer asked for is granted at once.
            PostEvent(evtReleaseResponse);
            break;
        case staAwaitTransportClose:
            m_assoc->CloseTransport(m_assoc->GetArtimTimeout());
            PostEvent(evtTransportClosed);
            more = false;
            break;
        default: more = false; break;
        }
    }
    std::lock_guard lock(m_lock);
    m_processing = false;
}

int CDulMachine::PopEvent() {
    std::lock_guard lock(m_lock);
    // Sta13 ends the association's life: nothing runs there any more.
    if (m_queue.empty() || GetState() == staAwaitTransportClose) return -1;
    const int event = m_queue.front();
    m_queue.pop_front();
    return event;
}

void CDulMachine::RunQueuedEvents() {
    for (int event; (event = PopEvent()) != -1;) {
        if (event < 0 || event > evtInvalidPdu) continue;
        (this->*kTable[event][GetState() - 1])(event);
    }
}

int CDulMachine::GetQueuedEventCount() const {
    std::lock_guard lock(m_lock);
    return int(m_queue.size());
}

bool CDulMachine::ConfirmTransport() {
    if (GetState() != staAwaitTransport) return false;
    PostEvent(evtTransportConfirm);
    return GetState() == staEstablished;
}

bool CDulMachine::IndicateTransport() {
    if (GetState() != staIdle) return false;
    PostEvent(evtTransportIndication);
    return GetState() == staAwaitLocalAccept;
}

bool CDulMachine::AcceptAssociation() {
    if (GetState() != staAwaitLocalAccept) return false;
    PostEvent(evtAcceptResponse);
    return GetState() == staEstablished;
}

bool CDulMachine::RejectAssociation(BYTE result, BYTE source, BYTE reason) {
    if (GetState() != staAwaitLocalAccept) return false;
    m_rjResult = result;
    m_rjSource = source;
    m_rjReason = reason;
    PostEvent(evtRejectResponse);
    return GetState() == staAwaitTransportClose;
}

bool CDulMachine::ReadNextPdu() {
    // What other threads posted (an abort, a release) comes first.
    ProcessEvents();
    if (GetState() != staEstablished) return false;
    const int event = m_assoc->ReadPdu();
    if (event == evtDataReceived) return true;
    PostEvent(event);
    return false;
}

bool CDulMachine::ReleaseAssociation() {
    if (GetState() == staEstablished) PostEvent(evtReleaseRequest);
    return GetState() == staIdle;
}

bool CDulMachine::AbortAssociation() {
    if (GetState() == staIdle) {
        std::lock_guard lock(m_lock);
        m_queue.clear();
        return true;
    }
    m_localAbort = true;
    PostEvent(evtAbortRequest);
    return GetState() == staIdle;
}

void CDulMachine::CloseTransport() {
    m_assoc->CloseTransport(0);
    PostEvent(evtTransportClosed);
}

bool CDulMachine::ReleaseOrAbort() { return ReleaseAssociation() || AbortAssociation(); }

bool CDulMachine::IsEstablished() {
    bool owner;
    {
        std::lock_guard lock(m_lock);
        owner = m_ownerThread == NPlat::GetCurrentThreadId();
    }
    if (owner) ProcessEvents();
    return GetState() == staEstablished;
}

bool CDulMachine::CheckIncoming() {
    ProcessEvents();
    if (GetState() != staEstablished) return false;
    m_assoc->CheckIncoming();
    return GetState() == staEstablished;
}

bool CDulMachine::IsLocallyAborted() const { return m_localAbort && GetState() == staAwaitTransportClose; }

void CDulMachine::SetPassive() {
    SetState(staEstablished);
    m_passive = true;
}

void CDulMachine::Ignore(int event) {
    if (!m_passive)
        NGEventLog::LogIf(NGEventLog::Information, 10453,
                          [&] { return CMessage(L"ignoring event %1 in state: %2") << event << GetState(); });
}

// AE-1: the association opens the connection itself.
void CDulMachine::AE1(int) { SetState(staAwaitTransport); }

void CDulMachine::AE2(int) {
    SetState(staAwaitAC);
    m_assoc->SendAssociateRQ();
}

// AE-3, DT-1, DT-2: the data go through the association's P-DATA code.
void CDulMachine::AE3(int) { SetState(staEstablished); }

void CDulMachine::AE4(int) {
    m_assoc->CloseTransport(0);
    SetState(staIdle);
}

void CDulMachine::AE5(int) {
    SetState(staAwaitRQ);
    if (m_assoc->WaitForData(m_assoc->GetArtimTimeout()) == 1) PostEvent(evtArtimExpired);
}

void CDulMachine::AE6(int) {
    const WORD version = m_assoc->GetAssociatePdu().GetProtocolVersion();
    if (version & 1) {
        SetState(staAwaitLocalAccept);
        return;
    }
    SetState(staAwaitTransportClose);
    m_assoc->SendShortPdu(pduAssociateRJ, 1, 2, 2);
    NGEventLog::LogIf(NGEventLog::Error, 10454, [&] {
        return CMessage(L"protocol version not supported, expected 0x1 received: 0x%1")
               << FormatString(L"%08X", unsigned(version));
    });
}

void CDulMachine::AE7(int) {
    SetState(staEstablished);
    m_assoc->SendAssociateAC();
}

void CDulMachine::AE8(int) {
    SetState(staAwaitTransportClose);
    m_assoc->SendShortPdu(pduAssociateRJ, m_rjResult, m_rjSource, m_rjReason);
}

void CDulMachine::AR1(int) {
    SetState(staAwaitReleaseRP);
    m_assoc->SendShortPdu(pduReleaseRQ, 0, 0, 0);
}

// AR-2, AR-7.
void CDulMachine::AR2(int) { SetState(staAwaitLocalReleaseRP); }

// AR-3, AA-2, AA-3: the closed transport (code 16) brings the machine to Sta1.
void CDulMachine::AR3(int) {
    m_assoc->CloseTransport(0);
    PostEvent(evtTransportClosed);
}

void CDulMachine::AR4(int) {
    SetState(staAwaitTransportClose);
    m_assoc->SendShortPdu(pduReleaseRP, 0, 0, 0);
}

// AR-5, AA-4, AA-5.
void CDulMachine::AR5(int) { SetState(staIdle); }

void CDulMachine::AR6(int) {
    SetState(staAwaitReleaseRP);
    if (!m_assoc->DiscardPData()) PostEvent(evtInvalidPdu);
}

void CDulMachine::AR8(int) { SetState(m_assoc->IsRequestor() ? staCollisionRequestorLocal : staCollisionAcceptorRP); }

void CDulMachine::AR9(int) {
    SetState(staCollisionRequestorRP);
    m_assoc->SendShortPdu(pduReleaseRP, 0, 0, 0);
}

void CDulMachine::AR10(int) { SetState(staCollisionAcceptorLocal); }

BYTE CDulMachine::AbortReasonFor(int event) {
    switch (event) {
    case evtInvalidPdu: return m_invalidReason.exchange(abortNotSpecified);
    case evtAssociateACReceived:
    case evtAssociateRJReceived:
    case evtAssociateRQReceived:
    case evtDataReceived:
    case evtReleaseRQReceived:
    case evtReleaseRPReceived: return abortUnexpectedPdu;
    default: return abortNotSpecified;
    }
}

void CDulMachine::ProtocolError(EAbortReason reason) {
    if (GetState() == staIdle || GetState() == staAwaitTransportClose) return;
    m_invalidReason = reason;
    PostEvent(evtInvalidPdu);
}

// AA-1: the own user's abort, or, for what the peer sent while its
// request was awaited, the provider's with the reason found.
void CDulMachine::AA1(int event) {
    SetState(staAwaitTransportClose);
    if (event == evtAbortRequest)
        m_assoc->SendShortPdu(pduAbort, 0, 0, 0);
    else
        m_assoc->SendShortPdu(pduAbort, 0, 2, AbortReasonFor(event));
}

void CDulMachine::AA6(int) { SetState(staAwaitTransportClose); }

// AA-7, AA-8: the abort comes from the service provider (source 2).
void CDulMachine::AA8(int event) {
    SetState(staAwaitTransportClose);
    m_assoc->SendShortPdu(pduAbort, 0, 2, AbortReasonFor(event));
}

} // namespace NDcm
