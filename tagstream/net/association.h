// NDcm::CAssoc: one DICOM association from either side. It holds the
// association parameters, writes and reads the association PDUs, drives
// its upper-layer state machine and carries presentation data (P-DATA
// fragments) in and out for the message layer above it. The byte
// transport is left to a derived class (CAssocTCP).
#pragma once

#include "basecraft/refobject.h"
#include "tagstream/net/assoc.h"
#include "tagstream/net/dulmachine.h"
#include "tagstream/net/pduassociate.h"

#include <set>

namespace NDcm {

class CAssocFileRead;
class CAssocFileWrite;

class CAssoc : public IDcmAssocRQ, public IDcmAssocAC {
public:
    static constexpr int kDefaultMaxPduLength = 16384;
    static constexpr WORD kDefaultArtimTimeout = 60;
    // The least maximum PDU length of a peer that messages can be sent to.
    static constexpr int kMinPeerMaxPdu = 512;

    // Bytes to send in one transport write.
    struct CBuffer {
        const void* m_data;
        std::size_t m_length;
    };

    explicit CAssoc(bool requester);
    ~CAssoc() override;

    // IDcmAssoc
    CString GetPeerHostName(int* port) override;
    int GetPeerAddress() override { return -1; }
    CString GetPeerAETitle() const override { return m_peerAE; }
    CString GetOwnAETitle() const override { return m_ownAE; }
    int GetPeerMaxPduLength() const override { return m_peerMaxPdu; }
    int GetMaxPduLength() const override { return m_ownMaxPdu; }
    void SetMaxPduLength(int length) override { m_ownMaxPdu = length; }
    bool HasAsyncOpsWindow() const override;
    int GetMaxOpsInvoked() const override;
    int GetMaxOpsPerformed() const override;
    void SetAsyncOpsWindow(WORD invoked, WORD performed) override;
    WORD GetArtimTimeout() const override { return m_artimTimeout; }
    void SetArtimTimeout(WORD seconds) override { m_artimTimeout = seconds; }
    WORD GetTimeout() const override { return m_timeout; }
    void SetTimeout(WORD seconds) override;
    const CAppInfo& GetAppInfoPeer() const override { return m_appInfoPeer; }
    const CAppInfo& GetAppInfoSelf() const override;
    bool Release() override;
    bool Abort() override;
    bool Close() override;
    int GetPresCtxtCount() const override { return m_pdu.GetPresCtxtCount(); }
    const CPresCtxt* GetPresCtxt(int index) const override;
    const CPresCtxt* GetSelectedPresCtxt() const override;
    bool SelectPresCtxt(int presCtxtId) override;
    bool SelectPresCtxt(const CGUID& sopClass) override;
    bool SelectPresCtxt(const CGUID& sopClass, const RG<CGUID>& transferSyntaxes) override;
    bool ReceiveCommand(CCommand* command) override;
    bool ReceiveDataSet(CSet* set, std::shared_ptr<CFile> fileStore) override;
    bool SendCommand(CCommand* command, const CSet* data, bool flush = true, const CGUID& sopClass = CGUID()) override;
    bool SendCommandFile(CCommand* command, std::shared_ptr<CFile> encodedData, const CGUID& transferSyntax,
                         bool flush = true, const CGUID& sopClass = CGUID()) override;
    std::unique_ptr<CStrm> BeginDataSet(CCommand* command) override;
    bool Flush(std::unique_ptr<CStrm> strm, bool flush) override;
    bool IsEstablished() override { return m_machine.IsEstablished(); }
    bool WaitForIncoming(WORD seconds) override;
    ULONGLONG GetBytesSent() const override { return 0; }
    ULONGLONG GetBytesRead() const override { return 0; }
    CDump& Dump(CDump* dump) const override;
    bool HasReportedTag(CTag tag) const override { return m_reportedTags.count(tag) != 0; }
    void AddReportedTag(CTag tag) override { m_reportedTags.insert(tag); }

    // IDcmAssocRQ
    bool Request(CString calledAE, CString callingAE, const RG<CPresCtxt>& proposals) override;
    CAssocResult GetResult() const override { return m_result; }
    bool PerformRequest(CCommandRSP* rsp, CSet* rspData, CCommandRQ* rq, const CSet* rqData,
                        const CGUID& sopClass = CGUID()) override;

    // IDcmAssocAC
    bool ReceiveRequest() override;
    bool Accept() override;
    bool Reject(bool permanent, int sourceAndReason) override;
    bool AcceptPresCtxt(int index, const RG<CGUID>& transferSyntaxes) override;

    // The presentation context items: the own proposal or the peer's, with
    // their ids; lookups by id accept any odd ids in any order.
    const CPduAssociate& GetAssociatePdu() const { return m_pdu; }
    CItemPresCtxt* FindPresCtxtById(int id) const { return m_pdu.FindById(id); }
    CItemPresCtxt* FindPresCtxtByAbstractSyntax(const CGUID& uid) const { return m_pdu.FindByAbstractSyntax(uid); }
    CItemPresCtxt* FindPresCtxtByAbstractAndTransferSyntax(const CGUID& as, const CGUID& ts) const {
        return m_pdu.FindByAbstractAndTransferSyntax(as, ts);
    }

    // Presentation data in: length bytes of P-DATA-TF content (PDV headers
    // and data as they come), going on to the next P-DATA-TF PDU when the
    // current one is used up. False when the association is no longer
    // established or the transport failed.
    bool ReadPData(void* buffer, int length);
    // Bytes of the current P-DATA-TF PDU not read yet.
    DWORD GetPDataRemaining() const { return m_pdataRemaining; }
    // Presentation data out: one P-DATA-TF PDU holding one PDV (context
    // id, message control header with bit 0 command and bit 1 last
    // fragment) written in one transport call. False when the PDU would
    // exceed the peer's maximum, the association is not established or
    // sending failed.
    bool SendPData(BYTE contextId, BYTE control, const void* data, DWORD length);

    CDulMachine& Machine() { return m_machine; }
    // "dicom://" host ":" port "/" peer AE title, for log lines.
    CString GetAddressText();
    bool IsRequestor() const { return m_requester; }
    // Sets the feedback; a requester then awaits its transport connection.
    bool SetFeedback(ref_ptr<IDcmFeedback> feedback);

    // Transport, implemented by the derived class.
    virtual void CloseTransport(WORD lingerSeconds) = 0;
    virtual bool IsBlocking() const = 0;
    virtual void CancelBlockingCall() = 0;
    // For an abort of another thread: as CancelBlockingCall, and when the
    // owner is not waiting yet, its next wait for data ends at once.
    virtual void CancelBlockingCallAndReading() { CancelBlockingCall(); }
    // Ends the connection from another thread: the owner's blocking call,
    // the one it is in or the next one it makes, fails.
    virtual void ShutdownTransport() { CancelBlockingCall(); }
    // True when length bytes are readable now; with a buffer they are
    // copied into it without being consumed.
    virtual bool IsDataAvailable(void* peek, unsigned int length) = 0;
    // 0 data are ready, 1 the time ran out, 2 failure (the association is closed).
    virtual int WaitForData(WORD seconds) = 0;
    virtual bool Read(void* buffer, int length) = 0;
    // All pieces in one write; false, with the transport closed, on failure.
    // A transport may also stop a write that has to wait while the peer has
    // sent a PDU other than data: false with the transport open, the PDU
    // left to be read.
    virtual bool Write(const CBuffer* pieces, int count) = 0;
    bool Write(const void* data, int length) {
        const CBuffer piece{data, std::size_t(length)};
        return Write(&piece, 1);
    }

    // Used by the state machine: each reports failures as events.
    int ReadPdu();
    void SendAssociateRQ();
    void SendAssociateAC();
    void SendShortPdu(BYTE type, BYTE b1, BYTE b2, BYTE b3);
    bool SendPdu(const CBuffer* pieces, int count);
    // Reads a PDU of the peer that waits while data goes out (an A-ABORT, a
    // release request), now and then: see CheckIncoming in the source.
    void CheckIncoming();
    bool ReadPDataBytes(void* buffer, int length);
    // Reads and drops the rest of the current P-DATA-TF PDU.
    bool DiscardPData();

protected:
    ref_ptr<IDcmFeedback> GetFeedback() const { return m_feedback; }
    // While a request is being read under the ARTIM time-out: the
    // milliseconds left of it (0 once passed); otherwise -1.
    int RequestTimeLeftMs() const;
    // The PDU of the requester seen by the relay, read back into the
    // association that forwards it.
    CPduAssociate& AssociatePdu() { return m_pdu; }
    void SetAETitles(const CString& own, const CString& peer) {
        m_ownAE = own;
        m_peerAE = peer;
    }

private:
    // Reads an A-ASSOCIATE body into the association's PDU when the state
    // awaits one, else into a scratch PDU, so that an unexpected one
    // cannot change what was negotiated. The event code.
    int ReadAssociatePdu(EPDUType type, DWORD length);
    bool SendEncoded(CMemFile2& file);

    // DIMSE messages.
    bool ReceiveData(CSet* set, bool isCommand, std::shared_ptr<CFile> fileStore);
    bool SendCommandSet(CCommand* command, bool hasData, bool flush, CGUID sopClass);
    // The set, or else the file's bytes, as one message part on the selected context.
    bool SendMessagePart(const CSet* set, const std::shared_ptr<CFile>& file, bool isCommand, bool flush);
    std::unique_ptr<CStrm> OpenWriteStream(bool isCommand);
    bool EnsureWriter();
    // Ends an association whose message could not be completed.
    void AbortIncompleteMessage(CCommand* command);
    CDump* GetFeedbackDump() const;

    CString m_peerAE;
    CString m_ownAE;
    bool m_requester;
    WORD m_artimTimeout = kDefaultArtimTimeout;
    WORD m_timeout = 0;
    // Tick at which the request being read runs out of time; only while
    // m_requestBounded.
    DWORD m_requestDeadline = 0;
    bool m_requestBounded = false;
    CAssocResult m_result;
    int m_peerMaxPdu = -1;
    int m_ownMaxPdu = kDefaultMaxPduLength;
    WORD m_windowInvoked = 1;
    WORD m_windowPerformed = 1;
    CAppInfo m_appInfoPeer;
    DWORD m_pdataRemaining = 0;
    // Reads and hands the state machine a PDU of the peer other than data
    // that waits on the transport; false when there is none.
    bool ReadWaitingPdu();
    // Bytes sent since the transport was last looked at for a PDU of the peer.
    std::size_t m_sentSinceCheck = 0;
    static constexpr std::size_t kCheckInterval = 1024 * 1024;
    CPduAssociate m_pdu;
    ref_ptr<IDcmFeedback> m_feedback;
    std::set<CTag> m_reportedTags;
    CDulMachine m_machine{this};
    std::shared_ptr<CAssocFileRead> m_reader;
    std::shared_ptr<CAssocFileWrite> m_writer;
    CItemPresCtxt* m_selected = nullptr;
    int m_messageId = 0;
};

} // namespace NDcm
