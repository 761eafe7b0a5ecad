// The interfaces of a DICOM association: IDcmAssoc (either side),
// IDcmAssocRQ (the side that requests it), IDcmAssocAC (the side that
// accepts it); CAssocResult, the outcome of a request; IDcmFeedback, an
// optional observer of an association's traffic.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "tagstream/appinfo.h"
#include "tagstream/net/presctxt.h"
#include "tagstream/tag.h"

#include <iosfwd>

class IDcmAssoc;

namespace NDcm {
class CDump;
class CSet;
} // namespace NDcm

// The accept decision or the answer to a request: 0 in both fields
// accepts; otherwise the source (bits 8 to 15) and the reason (bits 0 to 7)
// of a permanent or transient rejection.
struct CAssocResult {
    bool m_permanent = false;
    int m_sourceAndReason = 0;
};

// "accepted", or "rejection ", "permanent"/"transient", "; " and the reason.
std::wostream& operator<<(std::wostream& os, const CAssocResult& result);

// Every operation is optional to implement: the defaults observe nothing
// and veto nothing.
class IDcmFeedback : public CRefObject {
public:
    // The dump through which the data streams show their traffic, or null.
    virtual NDcm::CDump* GetDump() { return nullptr; }
    // False makes the association ask for a release.
    virtual bool OnPduReceived(IDcmAssoc* /*assoc*/, int /*type*/, DWORD /*bodyLength*/) { return true; }
    // False keeps the PDU from being sent.
    virtual bool OnPduSend(IDcmAssoc* /*assoc*/, int /*type*/, DWORD /*bodyLength*/) { return true; }
    // The transport is being closed.
    virtual void OnClose(IDcmAssoc* /*assoc*/) {}
    virtual void OnDataSetReceived(IDcmAssoc* /*assoc*/, const CGUID& /*transferSyntax*/, const NDcm::CSet& /*set*/) {}
    virtual void OnMessageSent(IDcmAssoc* /*assoc*/, const CGUID& /*transferSyntax*/, bool /*flag*/) {}

    // The name of a PDU type: "A-ASSOCIATE-RQ" ... "A-ABORT", or "unknown type: " and the number.
    static CString StrFromEnum(int type);
};

class IDcmAssoc {
public:
    virtual ~IDcmAssoc() = default;

    // The peer's host name and, when port is given, its port.
    virtual CString GetPeerHostName(int* port) = 0;
    // The peer's IPv4 address in network byte order, -1 when unknown.
    virtual int GetPeerAddress() = 0;
    virtual CString GetPeerAETitle() const = 0;
    virtual CString GetOwnAETitle() const = 0;
    // -1 until the peer's A-ASSOCIATE-RQ or -AC arrived; 0 means no limit.
    virtual int GetPeerMaxPduLength() const = 0;
    virtual int GetMaxPduLength() const = 0;
    // Takes effect with the next A-ASSOCIATE-RQ or -AC.
    virtual void SetMaxPduLength(int length) = 0;
    virtual bool HasAsyncOpsWindow() const = 0;
    // 1 when no window was negotiated.
    virtual int GetMaxOpsInvoked() const = 0;
    virtual int GetMaxOpsPerformed() const = 0;
    virtual void SetAsyncOpsWindow(WORD invoked, WORD performed) = 0;
    // Seconds to wait for the A-ASSOCIATE-RQ after a connection, and the
    // linger time of the closing transport.
    virtual WORD GetArtimTimeout() const = 0;
    virtual void SetArtimTimeout(WORD seconds) = 0;
    // Seconds; 0 means none.
    virtual WORD GetTimeout() const = 0;
    virtual void SetTimeout(WORD seconds) = 0;
    virtual const NDcm::CAppInfo& GetAppInfoPeer() const = 0;
    virtual const NDcm::CAppInfo& GetAppInfoSelf() const = 0;

    // True once the association has been released.
    virtual bool Release() = 0;
    // True once the association has ended.
    virtual bool Abort() = 0;
    // Closes the transport at once.
    virtual bool Close() = 0;

    virtual int GetPresCtxtCount() const = 0;
    // Null outside the list.
    virtual const NDcm::CPresCtxt* GetPresCtxt(int index) const = 0;

    // Runs what other threads asked for when called on the owning thread.
    virtual bool IsEstablished() = 0;
    // True when data arrived within the seconds (0: only looks).
    virtual bool WaitForIncoming(WORD seconds) = 0;

    virtual ULONGLONG GetBytesSent() const = 0;
    virtual ULONGLONG GetBytesRead() const = 0;
    // The AE titles and the presentation contexts.
    virtual NDcm::CDump& Dump(NDcm::CDump* dump) const = 0;

    // The tags that data-set validation has already reported on this
    // association, so that a peer that always sends the same unexpected
    // element fills the log only once.
    virtual bool HasReportedTag(NDcm::CTag tag) const = 0;
    virtual void AddReportedTag(NDcm::CTag tag) = 0;
};

class IDcmAssocRQ : public virtual IDcmAssoc {
public:
    // Proposes the contexts with the ids 1, 3, 5 ...; true when accepted.
    virtual bool Request(CString calledAE, CString callingAE, const RG<NDcm::CPresCtxt>& proposals) = 0;
    // Why a request was rejected.
    virtual CAssocResult GetResult() const = 0;
};

class IDcmAssocAC : public virtual IDcmAssoc {
public:
    // Waits (up to the ARTIM time-out) for the A-ASSOCIATE-RQ and reads it.
    virtual bool ReceiveRequest() = 0;
    // Every proposal not answered through AcceptPresCtxt is answered as
    // abstract syntax not supported.
    virtual bool Accept() = 0;
    // sourceAndReason: the source in the high byte, the reason in the low one.
    virtual bool Reject(bool permanent, int sourceAndReason) = 0;
    // Answers the proposal at the index from the transfer syntaxes this side
    // supports; true when accepted.
    virtual bool AcceptPresCtxt(int index, const RG<CGUID>& transferSyntaxes) = 0;
};
