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
#include <memory>

class CFile;
class IDcmAssoc;

namespace NDcm {
class CCommand;
class CCommandRQ;
class CCommandRSP;
class CDump;
class CSet;
class CStrm;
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
    // The context of the current message (its first transfer syntax is the
    // accepted one), or null.
    virtual const NDcm::CPresCtxt* GetSelectedPresCtxt() const = 0;

    // ---- DIMSE messages ---------------------------------------------------
    // A message goes out as its command set in implicit VR little endian,
    // then its data set in the accepted transfer syntax of the selected
    // context. Selecting an accepted context: by its id; by its abstract
    // syntax; by its abstract syntax and one of the transfer syntaxes, in
    // their order (this form logs nothing).
    virtual bool SelectPresCtxt(int presCtxtId) = 0;
    virtual bool SelectPresCtxt(const CGUID& sopClass) = 0;
    virtual bool SelectPresCtxt(const CGUID& sopClass, const RG<CGUID>& transferSyntaxes) = 0;
    // The next command set; its context becomes the selected one. Data
    // PDVs of a message not read are skipped.
    virtual bool ReceiveCommand(NDcm::CCommand* command) = 0;
    // The data set of the message that the last command announced. With a
    // file store, the raw bytes are also written to it from its position,
    // and binary values above 128 KiB and pixel fragments stay there. A
    // null set skips the data set. False unless the whole message arrived
    // and was read.
    virtual bool ReceiveDataSet(NDcm::CSet* set, std::shared_ptr<CFile> fileStore) = 0;
    // Sends the command with the data set (none when null or empty) on the
    // context of sopClass, or of the command's own SOP class when sopClass
    // is empty (a response without one stays on the selected context). A
    // request gets the next Message ID when it has none. With flush the
    // last PDU goes out at once. A failure is left in the command's status
    // (0x0110); when the data set cannot be sent whole, after its command
    // went out, the association is aborted, so that the peer never takes
    // a part of it for the whole.
    virtual bool SendCommand(NDcm::CCommand* command, const NDcm::CSet* data, bool flush = true,
                             const CGUID& sopClass = CGUID()) = 0;
    // The same with a data set already encoded in transferSyntax, copied
    // from the file's position to its end: only a context of the SOP class
    // that accepted that transfer syntax carries it; without one nothing is sent.
    virtual bool SendCommandFile(NDcm::CCommand* command, std::shared_ptr<CFile> encodedData,
                                 const CGUID& transferSyntax, bool flush = true, const CGUID& sopClass = CGUID()) = 0;
    // Sends a command that announces a data set and returns the stream the
    // caller writes the data set into, then hands to Flush; null on failure.
    // A caller that cannot complete the data set aborts the association.
    virtual std::unique_ptr<NDcm::CStrm> BeginDataSet(NDcm::CCommand* command) = 0;
    // Ends the message written through the stream; with flush it goes out at once.
    virtual bool Flush(std::unique_ptr<NDcm::CStrm> strm, bool flush) = 0;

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
    // One request and its single response (with its data set into rspData,
    // when given). False on any failure and for any status other than
    // success, pending and warning statuses included. rsp may be null.
    virtual bool PerformRequest(NDcm::CCommandRSP* rsp, NDcm::CSet* rspData, NDcm::CCommandRQ* rq,
                                const NDcm::CSet* rqData, const CGUID& sopClass = CGUID()) = 0;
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
