// The association as a file for NDcm::CStrm: CAssocFileWrite packs the
// bytes a stream writes into presentation data values (PDVs) of P-DATA-TF
// PDUs and hands each full PDU to the association; CAssocFileRead reads the
// data of the consecutive PDVs of one message as one byte sequence and can
// copy it to a spool file as it goes; CAssocStrmRead is the reading stream
// whose large values and fragments then refer into that spool file.
#pragma once

#include "platform/file.h"
#include "tagstream/strm.h"

#include <memory>
#include <vector>

namespace NDcm {

class CAssoc;

class CAssocFile : public CFile {
public:
    explicit CAssocFile(CAssoc* assoc) : m_assoc(assoc) {}

    ULONGLONG GetPosition() const override { return m_position; }
    int GetPresCtxtId() const { return m_presCtxtId; }
    bool IsCommand() const { return m_command; }
    bool IsLastFragment() const { return m_last; }

protected:
    CAssoc* m_assoc;
    int m_presCtxtId = 0;
    bool m_command = false;
    bool m_last = true;
    ULONGLONG m_position = 0;
};

class CAssocFileWrite : public CAssocFile {
public:
    // The buffer holds one PDU of at most maxPduLength bytes after its header.
    CAssocFileWrite(CAssoc* assoc, int maxPduLength);

    // The next message part goes out on the context, as a command or a
    // data set; its PDVs are not the last until EndMessage.
    void BeginMessage(int presCtxtId, bool command);
    // Appends to the current PDV; a full buffer is sent first. Throws
    // CFileException* when the association cannot take it.
    void Write(const void* data, UINT count) override;
    // The writer cannot move: the position.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    // Ends the message part and sends the buffer.
    void Close() override;
    // Marks the current PDV as the last of its message part and starts a
    // new one after it; nothing is sent.
    void EndMessage();
    // Sends the buffered PDU when the association is in the data-transfer
    // state; throws CFileException* otherwise, unless quiet and the
    // association was aborted by this side.
    virtual bool SendBuffer(bool quiet);
    // Completes the PDU in the buffer and passes it to the association;
    // false when sending failed.
    bool FlushPdu();

private:
    void CompletePdvHeader();

    std::vector<BYTE> m_buffer;
    std::size_t m_pdvStart;
    std::size_t m_at;
};

class CAssocFileRead : public CAssocFile {
public:
    explicit CAssocFileRead(CAssoc* assoc);

    // Reads the next 6-byte PDV header; false when none can be read or it
    // does not fit its PDU (the association is then aborted).
    bool ReadPdvHeader();
    // Skips the rest of the current PDV and every following PDV of the
    // other kind up to the first of the wanted kind; false when no header
    // could be read.
    bool SkipToPdv(bool command);
    // The current PDV is the last of its message and all its bytes were read.
    bool IsMessageEnd() const { return m_last && Pending() == 0; }
    // Bytes of the current PDV remain, or the association has data waiting.
    bool HasData();

    // Every byte read later is also written to the file, at the file's own
    // position, which becomes the reader's position; null detaches it. The
    // file holds all bytes read once it is detached.
    void SetFileStore(std::shared_ptr<CFile> file);
    std::shared_ptr<CFile> GetFileStore() const { return m_store; }
    // A write to the last spool file failed (the file was then closed).
    bool HasSpoolFailed() const { return m_spoolFailed; }
    // Writes the bytes spooled so far to the spool file, so that values that
    // refer to it can be read before the message ends.
    void Flush() override { FlushSpool(); }

    // Up to count bytes of the message, across its PDVs; fewer at its end
    // or when the association fails.
    UINT Read(void* data, UINT count) override;
    // Forward only: from the start or the current position by the offset;
    // from the end, to the end of the message. Throws CFileException* when
    // the message ends first.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    // A message has no length known in advance: throws CFileException*, so
    // that a stream reads a value of a declared length piece by piece, as
    // its bytes arrive, instead of setting the length aside first.
    ULONGLONG GetLength() const override;
    bool IsLengthKnown() const override { return false; }

private:
    static constexpr std::size_t kBufferSize = 16384;

    // Bytes of the current PDV not yet handed out.
    std::size_t Pending() const { return (m_bufferEnd - m_bufferAt) + m_pdvLeft; }
    // Up to count bytes of the current PDV.
    UINT ReadFromPdv(BYTE* out, UINT count);
    // Drops the rest of the current PDV without spooling it.
    bool DiscardPdv();
    void Spool(const BYTE* data, UINT count);
    void FlushSpool();
    void WriteSpool(const BYTE* data, UINT count);
    // Reads and drops count bytes; the number skipped.
    ULONGLONG Skip(ULONGLONG count);

    // Bytes of the current PDV still in the association's PDU.
    DWORD m_pdvLeft = 0;
    // Small reads are served from a buffer filled a PDV piece at a time.
    std::vector<BYTE> m_buffer;
    std::size_t m_bufferAt = 0;
    std::size_t m_bufferEnd = 0;
    std::shared_ptr<CFile> m_store;
    // Spooled bytes not yet written.
    std::vector<BYTE> m_spool;
    bool m_spoolFailed = false;
};

// A stream reading a message through an association reader; values that
// stay in a file refer to the reader's spool file.
class CAssocStrmRead : public CStrm {
public:
    CAssocStrmRead(std::shared_ptr<CAssocFileRead> reader, CDump* dump);
    std::shared_ptr<CFile> GetFileStore() override;

private:
    std::shared_ptr<CAssocFileRead> m_reader;
};

} // namespace NDcm
