#include "tagstream/net/assoctee.h"
#include "tagstream/net/listener.h"

#include "basecraft/eventlog.h"
#include "basecraft/memfile.h"

using NGEventLog::CMessage;

bool CAssocTee::Receive(void* buffer, int size, int flags) {
    BYTE* at = static_cast<BYTE*>(buffer);
    while (size > 0) {
        const int n = Socket().Receive(at, size, flags);
        if (n < 1) return false;
        if (flags & CSyncSocket::kPeek) return n == size;
        if (m_partner) m_partner->Write(at, n);
        at += n;
        size -= n;
    }
    return true;
}

bool CAssocTee::TakeOverRequest(CAssocTee& requesterSide) {
    SetAETitles(requesterSide.GetPeerAETitle(), requesterSide.GetOwnAETitle());
    CMemFile2 file(4096);
    if (!requesterSide.AssociatePdu().Encode(requesterSide.GetOwnAETitle(), requesterSide.GetPeerAETitle(), &file))
        return false;
    const auto bodyLength = UINT(file.GetLength() - NDcm::CPduHeader::kSize);
    CMemFile2 body(1024);
    body.Write(file.GetData() + NDcm::CPduHeader::kSize, bodyLength);
    CPduAssociate& pdu = AssociatePdu();
    pdu.RemovePresCtxts();
    pdu.SetType(pduAssociateRQ);
    return pdu.Decode(nullptr, nullptr, &body);
}

namespace {

// Passes PDUs through in whichever direction they come until the
// association ends (released, aborted, closed or broken).
void RelayPdus(CAssocTee& requester, CAssocTee& acceptor) {
    for (;;) {
        for (CAssocTee* side : {&requester, &acceptor}) {
            const int ready = side->WaitReadable(20);
            if (ready < 0) return;
            if (ready == 0) continue;
            const int event = side->ReadPdu();
            if (event == NDcm::evtDataReceived && side->DiscardPData()) continue;
            if (event != NDcm::evtAssociateRQReceived && event != NDcm::evtAssociateACReceived &&
                event != NDcm::evtReleaseRQReceived)
                return;
        }
    }
}

} // namespace

bool IDcmListener::Sniff(unsigned listenPort, CString host, unsigned port, ref_ptr<IDcmFeedback> requesterSide,
                         ref_ptr<IDcmFeedback> acceptorSide) {
    CSyncSocket listening;
    if (!listening.Create(listenPort)) {
        NGEventLog::LogIf(NGEventLog::Error, 10312,
                          [&] { return CMessage(L"failed to create listener for port: %1") << listenPort; });
        return false;
    }
    if (!listening.Listen()) {
        NGEventLog::LogIf(NGEventLog::Error, 10313,
                          [&] { return CMessage(L"failed to listen on port: %1") << listenPort; });
        return false;
    }
    CSyncSocket incoming;
    if (!listening.Accept(incoming)) {
        NGEventLog::LogIf(NGEventLog::Error, 10314,
                          [&] { return CMessage(L"failed to accept connection on port: %1") << listenPort; });
        return false;
    }
    listening.Close();
    CSyncSocket outgoing;
    if (!outgoing.Create(0) || !outgoing.Connect(host, port)) {
        NGEventLog::LogIf(NGEventLog::Information, 10315,
                          [&] { return CMessage(L"failed to create instance with: %1:%2") << host << port; });
        return false;
    }

    CAssocTee a(false, incoming.Detach());
    CAssocTee b(true, outgoing.Detach());
    a.SetPartner(&b);
    b.SetPartner(&a);
    a.SetFeedback(std::move(requesterSide));
    b.SetFeedback(std::move(acceptorSide));

    if (a.ReadPdu() != NDcm::evtAssociateRQReceived || !b.TakeOverRequest(a) ||
        b.ReadPdu() != NDcm::evtAssociateACReceived)
        return true;
    // The acceptor's answer, context by context, by the requester's ids.
    for (int i = 0; i < a.GetPresCtxtCount(); ++i) {
        const CItemPresCtxt* proposal = a.GetAssociatePdu().GetPresCtxtItem(i);
        const CItemPresCtxt* answer = b.FindPresCtxtById(proposal->GetId());
        if (!answer) {
            NGEventLog::LogIf(NGEventLog::Error, 10316, [&] {
                return CMessage(L"%1: presentation context not in A-ASSOCIATE-AC") << proposal->GetId();
            });
        } else if (answer->GetResult() == NDcm::CPresCtxt::acceptance) {
            a.AcceptPresCtxt(i, answer->Context().m_transferSyntaxes);
        }
    }
    a.SetMaxPduLength(b.GetPeerMaxPduLength());
    b.SetMaxPduLength(a.GetPeerMaxPduLength());
    RelayPdus(a, b);
    return true;
}
