#include "tagstream/net/association.h"

#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "basecraft/memfile.h"
#include "platform/tick.h"
#include "tagstream/dump.h"
#include "tagstream/net/assocfile.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace NDcm {
namespace {

// The smaller of two window counts, where 0 means no limit.
WORD NegotiateWindow(WORD own, WORD requested) {
    if (own == 0) return requested;
    if (requested == 0) return own;
    return std::min(own, requested);
}

// An AE title as the peer sent it may hold any byte: the ones that are no
// AE title characters are written as \xNN, so that the title can reach a
// log line or a file name as it is, and a title with them, which then holds
// a backslash, is never a valid one.
CString EscapeAETitle(const CString& title) {
    CString out;
    for (int i = 0; i < title.GetLength(); ++i) {
        const wchar_t c = title[i];
        if (c >= 0x20 && c < 0x7F)
            out += c;
        else
            out.AppendFormat(L"\\x%02X", unsigned(c));
    }
    return out;
}

} // namespace

CAssoc::CAssoc(bool requester) : m_requester(requester), m_reader(std::make_shared<CAssocFileRead>(this)) {}

CAssoc::~CAssoc() = default;

CString CAssoc::GetPeerHostName(int*) { return L"unknown_host"; }

bool CAssoc::HasAsyncOpsWindow() const { return m_pdu.UserInfo().m_hasWindow; }

int CAssoc::GetMaxOpsInvoked() const { return HasAsyncOpsWindow() ? m_pdu.UserInfo().m_invoked : 1; }

int CAssoc::GetMaxOpsPerformed() const { return HasAsyncOpsWindow() ? m_pdu.UserInfo().m_performed : 1; }

void CAssoc::SetAsyncOpsWindow(WORD invoked, WORD performed) {
    m_windowInvoked = invoked;
    m_windowPerformed = performed;
}

void CAssoc::SetTimeout(WORD seconds) { m_timeout = seconds; }

const CAppInfo& CAssoc::GetAppInfoSelf() const { return NDcm::GetAppInfoSelf(); }

bool CAssoc::Release() { return m_machine.ReleaseAssociation(); }

bool CAssoc::Abort() { return m_machine.AbortAssociation(); }

bool CAssoc::Close() {
    m_machine.CloseTransport();
    return true;
}

const CPresCtxt* CAssoc::GetPresCtxt(int index) const {
    const CItemPresCtxt* item = m_pdu.GetPresCtxtItem(index);
    return item ? &item->Context() : nullptr;
}

bool CAssoc::WaitForIncoming(WORD seconds) {
    if (m_pdataRemaining > 0 || IsDataAvailable(nullptr, 10)) return true;
    if (seconds == 0) return false;
    const DWORD start = NPlat::GetTickCount();
    for (;;) {
        const DWORD elapsed = (NPlat::GetTickCount() - start) / 1000;
        if (elapsed >= seconds || WaitForData(WORD(seconds - elapsed)) != 0) return false;
        if (m_pdataRemaining > 0 || IsDataAvailable(nullptr, 10)) return true;
        // Part of a PDU has come: give the rest a moment instead of polling
        // a socket that stays readable.
        VestralSleep(10);
    }
}

CDump& CAssoc::Dump(CDump* dump) const {
    dump->WritePrefix();
    *dump << L"Own  AETitle: " << m_ownAE << L"\n";
    dump->WritePrefix();
    *dump << L"Peer AETitle: " << m_peerAE << L"\n";
    dump->SetIndent(1);
    m_pdu.Dump(dump);
    dump->SetIndent(-1);
    *dump << L"\n";
    return *dump;
}

bool CAssoc::Request(CString calledAE, CString callingAE, const RG<CPresCtxt>& proposals) {
    m_peerAE = calledAE;
    m_ownAE = callingAE;
    m_pdu.AddPresCtxts(proposals);
    return m_machine.ConfirmTransport();
}

bool CAssoc::ReceiveRequest() {
    // The ARTIM time-out bounds the whole request: a peer that sends part of
    // one and stops must not hold the connection longer than one that sends
    // nothing. Reads of the request wait no longer than it.
    // A peer dripping one byte now and then never lets a single read time
    // out, so the reads also share one deadline.
    const WORD own = m_timeout;
    const bool bounded = m_artimTimeout != 0 && (own == 0 || own > m_artimTimeout);
    if (bounded) SetTimeout(m_artimTimeout);
    m_requestBounded = m_artimTimeout != 0;
    m_requestDeadline = NPlat::GetTickCount() + DWORD(m_artimTimeout) * 1000;
    const bool received = m_machine.IndicateTransport();
    m_requestBounded = false;
    if (bounded) SetTimeout(own);
    return received;
}

int CAssoc::RequestTimeLeftMs() const {
    if (!m_requestBounded) return -1;
    const auto left = std::int32_t(m_requestDeadline - NPlat::GetTickCount());
    return left > 0 ? int(left) : 0;
}

bool CAssoc::Accept() { return m_machine.AcceptAssociation(); }

bool CAssoc::Reject(bool permanent, int sourceAndReason) {
    return m_machine.RejectAssociation(permanent ? 1 : 2, BYTE(sourceAndReason >> 8), BYTE(sourceAndReason));
}

bool CAssoc::AcceptPresCtxt(int index, const RG<CGUID>& transferSyntaxes) {
    CItemPresCtxt* item = m_pdu.GetPresCtxtItem(index);
    return item && item->Negotiate(transferSyntaxes);
}

bool CAssoc::SetFeedback(ref_ptr<IDcmFeedback> feedback) {
    m_feedback = std::move(feedback);
    if (m_requester) m_machine.PostEvent(evtAssociateRequest);
    return true;
}

int CAssoc::ReadPdu() {
    BYTE head[CPduHeader::kSize];
    if (!Read(head, sizeof head)) return evtTransportClosed;
    const CPduHeader header = CPduHeader::Parse(head);
    if (!header.Check(m_ownMaxPdu)) {
        const bool known = header.m_type >= pduAssociateRQ && header.m_type <= pduAbort;
        m_machine.SetInvalidPduReason(known ? abortInvalidParameter : abortUnrecognizedPdu);
        return evtInvalidPdu;
    }
    int event;
    switch (header.m_type) {
    case pduAssociateRQ:
    case pduAssociateAC: event = ReadAssociatePdu(EPDUType(header.m_type), header.m_length); break;
    case pduAssociateRJ: {
        BYTE body[4];
        if (!Read(body, sizeof body)) return evtInvalidPdu;
        m_result.m_permanent = body[1] == 1;
        m_result.m_sourceAndReason = body[2] << 8 | body[3];
        event = evtAssociateRJReceived;
        break;
    }
    case pduDataTF:
        m_pdataRemaining = header.m_length;
        event = evtDataReceived;
        break;
    default: {
        // The header check let only the 4-byte control PDUs through.
        BYTE body[4];
        if (!Read(body, sizeof body)) return evtInvalidPdu;
        event = PduTypeToEvent(header.m_type);
        break;
    }
    }
    if (m_feedback && !m_feedback->OnPduReceived(this, header.m_type, header.m_length))
        m_machine.PostEvent(evtReleaseRequest);
    return event;
}

int CAssoc::ReadAssociatePdu(EPDUType type, DWORD length) {
    // The header check bounded the length.
    CMemFile2 body(1024);
    body.SetLength(length);
    if (!Read(body.GetData(), int(length))) return evtTransportClosed;

    const int awaiting = type == pduAssociateRQ ? staAwaitRQ : staAwaitAC;
    CPduAssociate scratch;
    const bool expected = m_machine.GetState() == awaiting || m_machine.IsPassive();
    CPduAssociate& pdu = expected ? m_pdu : scratch;
    pdu.SetType(type);
    CString called;
    CString calling;
    if (!pdu.Decode(&called, &calling, &body) || !pdu.IsValid()) {
        m_machine.SetInvalidPduReason(abortInvalidParameter);
        return evtInvalidPdu;
    }
    if (!expected) return PduTypeToEvent(type);
    // No command or response fits in PDUs smaller than this: such a peer
    // could not be answered at all.
    const long peerMax = pdu.UserInfo().m_maxLength;
    if (peerMax != 0 && peerMax < kMinPeerMaxPdu) {
        NGEventLog::LogIf(NGEventLog::Error, 10297, [&] {
            return NGEventLog::CMessage(L"maximum PDU length is too small, received: %1 should be at least: %2")
                   << int(peerMax) << kMinPeerMaxPdu;
        });
        m_machine.SetInvalidPduReason(abortInvalidParameter);
        return evtInvalidPdu;
    }
    if (type == pduAssociateRQ) {
        m_ownAE = EscapeAETitle(called);
        m_peerAE = EscapeAETitle(calling);
    }
    m_peerMaxPdu = int(pdu.UserInfo().m_maxLength);
    m_appInfoPeer = pdu.GetAppInfo();
    return PduTypeToEvent(type);
}

bool CAssoc::SendEncoded(CMemFile2& file) {
    const CBuffer piece{file.GetData(), std::size_t(file.GetLength())};
    return SendPdu(&piece, 1);
}

void CAssoc::SendAssociateRQ() {
    m_pdu.SetType(pduAssociateRQ);
    CItemUserInfo& info = m_pdu.UserInfo();
    info.m_maxLength = m_ownMaxPdu;
    info.m_hasWindow = m_windowInvoked != 1 || m_windowPerformed != 1;
    info.m_invoked = m_windowInvoked;
    info.m_performed = m_windowPerformed;
    m_pdu.SetAppInfo(GetAppInfoSelf());
    CMemFile2 file(4096);
    if (!m_pdu.Encode(m_peerAE, m_ownAE, &file)) {
        // Nothing can be asked of the peer: the association ends here
        // instead of waiting for an answer to a request never sent.
        m_machine.CloseTransport();
        return;
    }
    SendEncoded(file);
}

void CAssoc::SendAssociateAC() {
    m_pdu.SetType(pduAssociateAC);
    CItemUserInfo& info = m_pdu.UserInfo();
    info.m_maxLength = m_ownMaxPdu;
    if (info.m_hasWindow) {
        info.m_invoked = NegotiateWindow(m_windowInvoked, info.m_invoked);
        info.m_performed = NegotiateWindow(m_windowPerformed, info.m_performed);
    }
    m_pdu.SetAppInfo(GetAppInfoSelf());
    // A proposal the owner did not answer cannot go back as a proposal.
    for (int i = 0; i < m_pdu.GetPresCtxtCount(); ++i)
        if (!m_pdu.GetPresCtxtItem(i)->IsAnswer()) m_pdu.GetPresCtxtItem(i)->Negotiate(RG<CGUID>());
    CMemFile2 file(4096);
    if (!m_pdu.Encode(m_ownAE, m_peerAE, &file)) {
        m_machine.CloseTransport();
        return;
    }
    SendEncoded(file);
}

void CAssoc::SendShortPdu(BYTE type, BYTE b1, BYTE b2, BYTE b3) {
    const BYTE pdu[10] = {type, 0, 0, 0, 0, 4, 0, b1, b2, b3};
    const CBuffer piece{pdu, sizeof pdu};
    SendPdu(&piece, 1);
}

bool CAssoc::SendPdu(const CBuffer* pieces, int count) {
    std::size_t length = 0;
    for (int i = 0; i < count; ++i) length += pieces[i].m_length;
    if (m_feedback) {
        const BYTE type = *static_cast<const BYTE*>(pieces[0].m_data);
        if (!m_feedback->OnPduSend(this, type, DWORD(length - CPduHeader::kSize))) {
            if (m_machine.GetState() == staEstablished) m_machine.PostEvent(evtReleaseRequest);
            return false;
        }
    }
    if (Write(pieces, count)) {
        m_sentSinceCheck += length;
        return true;
    }
    // A peer that aborted may have stopped reading or closed the connection
    // already: its A-ABORT, which still waits to be read, ends the association.
    if (ReadWaitingPdu()) return false;
    CloseTransport(0);
    m_machine.PostEvent(evtTransportClosed);
    return false;
}

bool CAssoc::ReadWaitingPdu() {
    // The type byte tells: the rest of the PDU is read as it comes.
    BYTE type = 0;
    if (m_pdataRemaining > 0 || !IsDataAvailable(&type, 1) || type == pduDataTF) return false;
    m_machine.PostEvent(ReadPdu());
    return true;
}

void CAssoc::CheckIncoming() {
    // Looking costs system calls: while the data of a message goes out, the
    // peer sends nothing unless it aborts (or releases, out of turn). Such a
    // PDU is found when a send has to wait (the transport then stops it), when
    // a send fails, and by a look after every megabyte sent for a
    // peer that goes on reading after its A-ABORT.
    if (m_sentSinceCheck < kCheckInterval) return;
    m_sentSinceCheck = 0;
    ReadWaitingPdu();
}

bool CAssoc::ReadPDataBytes(void* buffer, int length) {
    if (length < 0 || DWORD(length) > m_pdataRemaining) return false;
    if (!Read(buffer, length)) {
        m_machine.PostEvent(evtTransportClosed);
        return false;
    }
    m_pdataRemaining -= DWORD(length);
    return true;
}

bool CAssoc::DiscardPData() {
    BYTE scratch[4096];
    while (m_pdataRemaining > 0) {
        const int n = int(std::min<DWORD>(m_pdataRemaining, sizeof scratch));
        if (!Read(scratch, n)) return false;
        m_pdataRemaining -= DWORD(n);
    }
    return true;
}

bool CAssoc::ReadPData(void* buffer, int length) {
    BYTE* out = static_cast<BYTE*>(buffer);
    while (length > 0) {
        if (m_pdataRemaining == 0 && !m_machine.ReadNextPdu()) return false;
        const int n = int(std::min<DWORD>(m_pdataRemaining, DWORD(length)));
        if (!ReadPDataBytes(out, n)) return false;
        out += n;
        length -= n;
    }
    return true;
}

bool CAssoc::SendPData(BYTE contextId, BYTE control, const void* data, DWORD length) {
    const DWORD pduLength = length + 6;
    if (length > 0xFFFFFFFFu - 6 || (m_peerMaxPdu > 0 && pduLength > DWORD(m_peerMaxPdu))) return false;
    if (!m_machine.CheckIncoming()) return false;
    BYTE head[12];
    CPduHeader{pduDataTF, pduLength}.Write(head);
    const DWORD itemLength = length + 2;
    head[6] = BYTE(itemLength >> 24);
    head[7] = BYTE(itemLength >> 16);
    head[8] = BYTE(itemLength >> 8);
    head[9] = BYTE(itemLength);
    head[10] = contextId;
    head[11] = control;
    const CBuffer pieces[2] = {{head, sizeof head}, {data, length}};
    return SendPdu(pieces, length ? 2 : 1);
}

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, const CAssocResult& result) {
    const int code = result.m_sourceAndReason;
    if (code == 0) return os << L"accepted";
    os << L"rejection " << (result.m_permanent ? L"permanent" : L"transient") << L"; ";
    switch (code) {
    case 0x101:
    case 0x201: return os << L"no-reason-given";
    case 0x102: return os << L"application-context-name-not-supported";
    case 0x103: return os << L"calling-AE-title-not-recognized";
    case 0x104: return os << L"reserved (04)";
    case 0x105: return os << L"reserved (05)";
    case 0x106: return os << L"reserved (06)";
    case 0x107: return os << L"called-AE-title-not-recognized";
    case 0x108: return os << L"reserved (08)";
    case 0x109: return os << L"reserved (09)";
    case 0x10A: return os << L"reserved (10)";
    case 0x202: return os << L"protocol-version-not-supported";
    case 0x300: return os << L"reserved (00)";
    case 0x301: return os << L"temporary-congestion";
    case 0x302: return os << L"local-limit-exceeded";
    default: return os << L"unknown: source = " << (code >> 8) << L" reason/diag = " << (code & 0xFF);
    }
}

CString IDcmFeedback::StrFromEnum(int type) { return NDcm::PduTypeName(type); }
