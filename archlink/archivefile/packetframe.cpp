#include "archlink/archivefile/packetframe.h"

#include "platform/file.h"
#include "tagstream/strm.h"

namespace {

// (FFFE,E000), group in the high half.
constexpr unsigned kItemTag = 0xFFFEE000u;
// The buffer a frame starts with; it doubles as the bytes come.
constexpr unsigned kFirstPiece = 65536;

} // namespace

CPacketFrame::CPacketFrame(int size, bool encapsulated) : m_totalSize(size), m_encapsulated(encapsulated) {
    if (!encapsulated) CreateFileStore(size > 0 ? static_cast<unsigned>(size) : 0u);
}

void CPacketFrame::CreateFileStore(unsigned size) {
    m_length = size;
    m_buffer = CFileStore::CreateMemory(size < kFirstPiece ? size : kFirstPiece);
}

void CPacketFrame::Grow() {
    const unsigned have = m_buffer.GetLength();
    const unsigned next = have > m_length / 2 ? m_length : (have * 2 > kFirstPiece ? have * 2 : kFirstPiece);
    m_buffer.SetLength(next < m_length ? next : m_length);
}

void CPacketFrame::OnDataAvailable(NDcm::CStrm* strm) {
    if (m_encapsulated && !m_buffer.HasFile()) {
        // Item heads are little endian in every stream, the archive's
        // big-endian data sets included.
        const ULONGLONG head = strm->GetPosition();
        BYTE item[8];
        if (!strm->Read(item, sizeof item)) {
            strm->Seek(static_cast<LONGLONG>(head), CFile::begin);
            return;
        }
        const unsigned tag = item[2] | item[3] << 8 | item[0] << 16 | static_cast<unsigned>(item[1]) << 24;
        const unsigned length = item[4] | item[5] << 8 | item[6] << 16 | static_cast<unsigned>(item[7]) << 24;
        // The length comes from the stream: memory is taken only for what
        // the stream can still deliver.
        if (tag != kItemTag || length == 0xFFFFFFFFu || length > strm->GetRemaining()) {
            strm->Seek(static_cast<LONGLONG>(head), CFile::begin);
            return;
        }
        CreateFileStore(length);
    }
    if (m_bytesRead == 0) m_pixelDataOffset = strm->GetPosition();
    const std::shared_ptr<CFile> file = strm->GetFileStore();
    const bool disk = strm->HoldsDiskFile();
    while (m_bytesRead < m_length) {
        if (m_bytesRead == m_buffer.GetLength()) Grow();
        BYTE* target = m_buffer.GetData() + m_bytesRead;
        const unsigned wanted = m_buffer.GetLength() - m_bytesRead;
        UINT got = 0;
        if (disk) {
            // The stream reads a disk file through its own buffer and
            // position: the bytes are taken at that position.
            const ULONGLONG position = strm->GetPosition();
            got = file->ReadAt(position, target, wanted);
            strm->Seek(static_cast<LONGLONG>(position + got), CFile::begin);
        } else {
            got = file->Read(target, wanted);
        }
        m_bytesRead += got;
        // A stream gives one read a call; a disk file all it has.
        if (!disk || got == 0) break;
    }
    if (m_bytesRead == m_length) m_complete = true;
}

double CPacketFrame::GetPercentageComplete() const {
    if (!m_buffer.HasFile()) return 0.0;
    if (m_length == 0) return m_complete ? 100.0 : 0.0;
    return m_bytesRead * 100.0 / m_length;
}
