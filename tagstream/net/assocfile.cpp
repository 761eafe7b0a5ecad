/*
 * Frames outgoing messages into PDU-sized buffers and unframes incoming ones, with CAssoc doing
 * the transport. On the way out, BeginMessage, Write and EndMessage fill one buffer, and a PDV
 * header is filled in only when its PDV is completed, so one PDU can carry the end of one part and
 * the start of the next. On the way in, ReadPdvHeader or SkipToPdv must first reach a message;
 * Read then follows its PDVs, spools what it returns and advances the position that Seek relies
 * on.
 */
#include "tagstream/net/assocfile.h"

#include "basecraft/eventlog.h"
#include "platform/exception.h"
#include "tagstream/net/association.h"
#include "tagstream/net/pdu.h"

#include <algorithm>
#include <cstring>

using NGEventLog::CMessage;

namespace NDcm {
namespace {

constexpr std::size_t kPduHeader = 6;
constexpr std::size_t kPdvHeader = 6;

// Most significant byte first: 300 becomes 00 00 01 2C.
void PutU32(BYTE* p, DWORD v) {
    p[0] = BYTE(v >> 24);
    p[1] = BYTE(v >> 16);
    p[2] = BYTE(v >> 8);
    p[3] = BYTE(v);
}

} // namespace

// ---- writer ----------------------------------------------------------------------

CAssocFileWrite::CAssocFileWrite(CAssoc* assoc, int maxPduLength)
    : CAssocFile(assoc), m_buffer(kPduHeader + std::size_t(maxPduLength)), m_pdvStart(kPduHeader),
      m_at(kPduHeader + kPdvHeader) {}

// These fields reach a PDV header only when that PDV is completed, so the previous part must be
// ended first; otherwise its buffered bytes would go out under the new context and kind.
void CAssocFileWrite::BeginMessage(int presCtxtId, bool command) {
    m_presCtxtId = presCtxtId;
    m_command = command;
    m_last = false;
}

void CAssocFileWrite::Write(const void* data, UINT count) {
    const BYTE* in = static_cast<const BYTE*>(data);
    m_position += count;
    while (count > 0) {
        // A full buffer waits until more bytes come, so when a message ends exactly at the
        // buffer's end, EndMessage can still set the last flag on it.
        if (m_at == m_buffer.size()) SendBuffer(false);
        const UINT n = UINT(std::min<std::size_t>(count, m_buffer.size() - m_at));
        std::memcpy(m_buffer.data() + m_at, in, n);
        m_at += n;
        in += n;
        count -= n;
    }
}

ULONGLONG CAssocFileWrite::Seek(LONGLONG, UINT) { return m_position; }

void CAssocFileWrite::Close() {
    EndMessage();
    SendBuffer(false);
}

void CAssocFileWrite::CompletePdvHeader() {
    BYTE* head = m_buffer.data() + m_pdvStart;
    // With 10 data bytes, m_at is 16 past m_pdvStart and the length is 12: data, context id and
    // control byte.
    PutU32(head, DWORD(m_at - m_pdvStart - 4));
    head[4] = BYTE(m_presCtxtId);
    head[5] = BYTE((m_command ? 0x01 : 0) | (m_last ? 0x02 : 0));
}

void CAssocFileWrite::EndMessage() {
    m_last = true;
    // A PDV header needs room: a full buffer goes out first.
    if (m_at + kPdvHeader > m_buffer.size()) {
        CompletePdvHeader();
        // The new PDV is empty, so m_at may pass the buffer's end for a moment: in a 106-byte
        // buffer it goes from 103 to 109, and FlushPdu moves it back to 103 before using it as a
        // size.
        m_pdvStart = m_at;
        m_at += kPdvHeader;
        SendBuffer(false);
        return;
    }
    CompletePdvHeader();
    m_pdvStart = m_at;
    m_at += kPdvHeader;
}

bool CAssocFileWrite::SendBuffer(bool quiet) {
    if (m_assoc->Machine().CheckIncoming() && FlushPdu()) return true;
    // What could not go out is dropped: the association is over.
    m_pdvStart = kPduHeader;
    m_at = kPduHeader + kPdvHeader;
    if (quiet && m_assoc->Machine().IsLocallyAborted()) return false;
    throw new CFileException(CFileException::genericException, -1, m_assoc->GetPeerAETitle());
}

bool CAssocFileWrite::FlushPdu() {
    // An open PDV without data is cut off. An empty part that was ended still goes out, since
    // EndMessage completed its header, with length 2.
    if (m_at > m_pdvStart + kPdvHeader)
        CompletePdvHeader();
    else
        m_at = m_pdvStart;
    bool sent = true;
    if (m_at > kPduHeader) {
        CPduHeader{pduDataTF, DWORD(m_at - kPduHeader)}.Write(m_buffer.data());
        const CAssoc::CBuffer piece{m_buffer.data(), m_at};
        sent = m_assoc->SendPdu(&piece, 1);
    }
    m_pdvStart = kPduHeader;
    m_at = kPduHeader + kPdvHeader;
    return sent;
}

// ---- reader ----------------------------------------------------------------------

CAssocFileRead::CAssocFileRead(CAssoc* assoc) : CAssocFile(assoc), m_buffer(kBufferSize) {}

bool CAssocFileRead::ReadPdvHeader() {
    BYTE head[kPdvHeader];
    if (!m_assoc->ReadPData(head, sizeof head)) return false;
    const DWORD length = DWORD(head[0]) << 24 | DWORD(head[1]) << 16 | DWORD(head[2]) << 8 | head[3];
    // The first test also keeps length - 2 from wrapping. Those two bytes are already read: in a
    // 100-byte PDU, 94 bytes remain after the first PDV header, so its length may be at most 96.
    if (length < 2 || length - 2 > m_assoc->GetPDataRemaining()) {
        // A PDV that its PDU cannot hold: nothing after it can be trusted.
        NGEventLog::LogIf(NGEventLog::Error, 10284, [&] {
            return CMessage(L"%1: invalid presentation data value length: %2")
                   << m_assoc->GetPeerAETitle() << unsigned(length);
        });
        m_assoc->Machine().PostEvent(evtInvalidPdu);
        return false;
    }
    m_pdvLeft = length - 2;
    m_bufferAt = m_bufferEnd = 0;
    m_presCtxtId = head[4];
    m_command = (head[5] & 0x01) != 0;
    m_last = (head[5] & 0x02) != 0;
    return true;
}

bool CAssocFileRead::DiscardPdv() {
    // Buffered bytes have already left the association's PDU, so a reset drops them; the rest must
    // be read off, or the next header would be taken from the middle of data.
    m_bufferAt = m_bufferEnd = 0;
    while (m_pdvLeft > 0) {
        const DWORD n = std::min<DWORD>(m_pdvLeft, DWORD(m_buffer.size()));
        if (!m_assoc->ReadPDataBytes(m_buffer.data(), int(n))) return false;
        m_pdvLeft -= n;
    }
    return true;
}

bool CAssocFileRead::SkipToPdv(bool command) {
    if (!DiscardPdv()) return false;
    for (;;) {
        if (!ReadPdvHeader()) return false;
        if (m_command == command) return true;
        if (!DiscardPdv()) return false;
    }
}

bool CAssocFileRead::HasData() { return Pending() > 0 || m_assoc->IsDataAvailable(nullptr, 10); }

void CAssocFileRead::SetFileStore(std::shared_ptr<CFile> file) {
    // Bytes held for the old file must reach it before m_store changes, or they would land in the
    // new one.
    FlushSpool();
    m_store = std::move(file);
    // Detaching keeps m_spoolFailed, so a failure in the flush just above can still be seen
    // afterwards.
    if (!m_store) return;
    m_spoolFailed = false;
    // Reader positions and file offsets now agree, so a value's position also locates it in the
    // file.
    m_position = m_store->GetPosition();
}

UINT CAssocFileRead::ReadFromPdv(BYTE* out, UINT count) {
    // Refilling waits until the buffer is used up, so a call can return less than count; Read
    // calls again. With 20000 bytes left, a read of 100 buffers 16384 and leaves 3616 in the PDU.
    if (m_bufferAt == m_bufferEnd && m_pdvLeft > 0) {
        if (count >= m_buffer.size()) {
            // Large reads go straight to the caller.
            const UINT n = UINT(std::min<DWORD>(count, m_pdvLeft));
            if (!m_assoc->ReadPDataBytes(out, int(n))) return 0;
            m_pdvLeft -= n;
            return n;
        }
        const std::size_t n = std::min<std::size_t>(m_buffer.size(), m_pdvLeft);
        if (!m_assoc->ReadPDataBytes(m_buffer.data(), int(n))) return 0;
        m_pdvLeft -= DWORD(n);
        m_bufferAt = 0;
        m_bufferEnd = n;
    }
    const UINT n = UINT(std::min<std::size_t>(count, m_bufferEnd - m_bufferAt));
    std::memcpy(out, m_buffer.data() + m_bufferAt, n);
    m_bufferAt += n;
    return n;
}

UINT CAssocFileRead::Read(void* data, UINT count) {
    BYTE* out = static_cast<BYTE*>(data);
    UINT done = 0;
    while (done < count) {
        if (Pending() == 0) {
            const int context = m_presCtxtId;
            const bool command = m_command;
            // m_last is true before the first header, so Read returns 0 until one was read; later
            // it keeps Read out of the next message.
            if (m_last || !ReadPdvHeader()) break;
            // The PDVs of one message share their context and kind.
            if (m_presCtxtId != context || m_command != command) {
                NGEventLog::LogIf(NGEventLog::Error, 10285, [&] {
                    return CMessage(L"%1: presentation data value does not continue its message")
                           << m_assoc->GetPeerAETitle();
                });
                m_assoc->Machine().PostEvent(evtInvalidPdu);
                m_pdvLeft = 0;
                break;
            }
            // The new PDV may hold no data, so Pending is tested again before reading.
            continue;
        }
        const UINT n = ReadFromPdv(out + done, count - done);
        if (n == 0) break;
        done += n;
    }
    // Bytes obtained before a failure are spooled and counted too, which keeps position and file
    // in step.
    if (done > 0 && m_store) Spool(out, done);
    m_position += done;
    return done;
}

void CAssocFileRead::Spool(const BYTE* data, UINT count) {
    // The many small reads of element heads are written together.
    if (m_spool.size() + count > kBufferSize) FlushSpool();
    // m_spool is empty here, so a direct write keeps the byte order. A small piece is held
    // instead: with 16000 held, 500 more would exceed 16384, so the 16000 are written and the 500
    // kept.
    if (count >= kBufferSize) {
        WriteSpool(data, count);
        return;
    }
    m_spool.insert(m_spool.end(), data, data + count);
}

void CAssocFileRead::FlushSpool() {
    if (!m_spool.empty()) WriteSpool(m_spool.data(), UINT(m_spool.size()));
    m_spool.clear();
}

void CAssocFileRead::WriteSpool(const BYTE* data, UINT count) {
    if (!m_store) return;
    try {
        m_store->Write(data, count);
    } catch (CException* e) {
        wchar_t text[512] = {};
        e->GetErrorMessage(text, 512);
        e->Delete();
        NGEventLog::LogIf(NGEventLog::Error, 10265, [&] {
            return CMessage(L"%1: streaming to disk failed: %2") << m_store->GetFilePath() << text;
        });
        m_store->Abort();
        // Spooling ends but reading goes on: Read reports no error, and HasSpoolFailed is how a
        // caller learns of it.
        m_store.reset();
        m_spool.clear();
        m_spoolFailed = true;
    }
}

ULONGLONG CAssocFileRead::Skip(ULONGLONG count) {
    BYTE block[65536];
    ULONGLONG skipped = 0;
    while (skipped < count) {
        const UINT want = UINT(std::min<ULONGLONG>(sizeof block, count - skipped));
        // Going through Read spools the skipped bytes and moves the position; 150000 bytes take
        // reads of 65536, 65536 and 18928.
        const UINT n = Read(block, want);
        skipped += n;
        if (n < want) break;
    }
    return skipped;
}

ULONGLONG CAssocFileRead::Seek(LONGLONG offset, UINT from) {
    const CString name = m_assoc->GetPeerAETitle();
    if (from == CFile::end) {
        for (;;) {
            const std::size_t pending = Pending();
            if (Skip(pending) != pending) throw new CFileException(CFileException::endOfFile, -1, name);
            if (m_last) return m_position;
            if (!ReadPdvHeader()) throw new CFileException(CFileException::endOfFile, -1, name);
        }
    }
    const LONGLONG target = from == CFile::begin ? offset : LONGLONG(m_position) + offset;
    // Bytes already handed out cannot be read again. An offset of 0 from the current position
    // passes and returns that position.
    if (target < LONGLONG(m_position)) throw new CFileException(CFileException::badSeek, -1, name);
    const ULONGLONG count = ULONGLONG(target) - m_position;
    if (Skip(count) != count) throw new CFileException(CFileException::endOfFile, -1, name);
    return m_position;
}

ULONGLONG CAssocFileRead::GetLength() const {
    // No number would do: a stream takes a length as what it may read and
    // set aside, and the peer's declared value lengths are not that.
    throw new CFileException(CFileException::genericException, -1, m_assoc->GetPeerAETitle());
}

// ---- stream ------------------------------------------------------------------------

CAssocStrmRead::CAssocStrmRead(std::shared_ptr<CAssocFileRead> reader, CDump* dump)
    : CStrm(modeRead, reader, dump), m_reader(std::move(reader)) {}

// Asked of the reader each time, because the reader drops the file when a write to it fails; the
// result is then null.
std::shared_ptr<CFile> CAssocStrmRead::GetFileStore() { return m_reader->GetFileStore(); }

} // namespace NDcm
