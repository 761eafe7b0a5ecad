// The stream object: its file, positions and raw reads, the transfer
// syntax, the Part 10 meta information and the guessing of the transfer
// syntax of files without it.
#include "tagstream/strm.h"

#include "basecraft/guidts.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/memfile.h"
#include "basecraft/sysutil.h"
#include "platform/file.h"
#include "platform/inflate.h"
#include "tagstream/dicomexception.h"
#include "tagstream/dump.h"
#include "tagstream/element.h"
#include "tagstream/set.h"
#include "tagstream/strmimpl.h"
#include "tagstream/tags.h"
#include "tagstream/transfersyntax.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace NDcm {

using NGEventLog::LogIf;
using NStrm::TakeText;

// Reads of a disk file go through a buffer filled by positional reads, so
// that the many small reads of element heads cost no system call each and
// seeking over values left in the file costs nothing. The file's own
// position is not used while the stream holds the file.
class CStrm::CFileBuffer {
public:
    CFileBuffer(CFile* file, ULONGLONG position)
        : m_position(position), m_file(file), m_length(file->GetLength()), m_data(std::move(Spare())) {}
    // The memory goes on to the thread's next stream: reading a series
    // takes no new buffer per file.
    ~CFileBuffer() {
        std::vector<BYTE>& spare = Spare();
        if (m_data.capacity() > spare.capacity()) spare = std::move(m_data);
    }
    CFileBuffer(const CFileBuffer&) = delete;
    CFileBuffer& operator=(const CFileBuffer&) = delete;

    ULONGLONG m_position;

    ULONGLONG GetLength() const { return m_length; }

    // Up to count bytes from the position; fewer at the end of the file.
    // The file's CFileException* passes through.
    UINT Read(void* dest, UINT count) {
        auto* out = static_cast<BYTE*>(dest);
        UINT done = 0;
        while (done < count) {
            if (m_position >= m_start && m_position < m_start + m_filled) {
                const auto at = static_cast<std::size_t>(m_position - m_start);
                const UINT n = static_cast<UINT>(std::min<std::size_t>(count - done, m_filled - at));
                std::memcpy(out + done, m_data.data() + at, n);
                done += n;
                m_position += n;
                continue;
            }
            if (m_position >= m_length) break;
            if (count - done >= kMaxBuffer) {
                // Large reads go straight to the caller's memory.
                const UINT n = m_file->ReadAt(m_position, out + done, count - done);
                done += n;
                m_position += n;
                if (n == 0) break;
                continue;
            }
            // Each refill takes more, up to the largest buffer: the heads of
            // a data set come in one or two reads.
            m_data.resize(m_next);
            m_start = m_position;
            m_filled = m_file->ReadAt(m_start, m_data.data(), static_cast<UINT>(m_data.size()));
            m_next = std::min<std::size_t>(m_next * 2, kMaxBuffer);
            if (m_filled == 0) break;
        }
        return done;
    }

private:
    static constexpr std::size_t kMaxBuffer = 65536;

    static std::vector<BYTE>& Spare() {
        thread_local std::vector<BYTE> spare;
        return spare;
    }

    CFile* m_file;
    ULONGLONG m_length;
    std::vector<BYTE> m_data;
    ULONGLONG m_start = 0;
    std::size_t m_filled = 0;
    std::size_t m_next = 4096;
};

CStrm::CStrm(EMode mode, CDump* dump) : CStrm(mode, std::make_shared<CMemFile2>(0), dump) {}

CStrm::CStrm(EMode mode, std::shared_ptr<CFile> file, CDump* dump) : m_mode(mode), m_dump(dump) {
    Attach(std::move(file));
}

CStrm::~CStrm() {
    // A stream let go while an exception leaves its owner holds a file
    // whose writing was cut short.
    if (std::uncaught_exceptions() > m_exceptionsAtOpen) m_writeFailed = true;
    ReleaseFile();
}

std::shared_ptr<CFile> CStrm::GetFileStore() { return m_file; }

void CStrm::ReleaseFile() {
    // Gathered bytes are handed on when each write call returns: any left
    // belong to a call that failed.
    m_pending.clear();
    m_gathersWrites = false;
    if (m_buffer) {
        try {
            m_file->Seek(static_cast<LONGLONG>(m_buffer->m_position), CFile::begin);
        } catch (CException* e) {
            e->Delete();
        }
        m_buffer.reset();
    }
    FinishWrittenFile();
}

void CStrm::FinishWrittenFile() {
    if (m_writtenTemp.IsEmpty()) return;
    const CString temp = m_writtenTemp, path = m_writtenPath;
    m_writtenTemp.Empty();
    m_writtenPath.Empty();
    try {
        if (!m_writeFailed) {
            m_file->Flush();
            CFile::Rename(temp, path);
            return;
        }
    } catch (CFileException* e) {
        const bool log = NStrm::HasCause(e);
        const CString text = TakeText(e);
        if (log) LogIf(NGEventLog::Error, 10329, [&] { return NGEventLog::CMessage(L"%1: %2") << path << text; });
    }
    try {
        CFile::Remove(temp);
    } catch (CException* e) {
        e->Delete();
    }
}

void CStrm::Attach(std::shared_ptr<CFile> file) {
    ReleaseFile();
    m_file = std::move(file);
    if (!m_file) m_file = std::make_shared<CMemFile2>(0);
    // Only a plain disk file in read mode is read through the buffer: a
    // file written meanwhile, or one that is no disk file, is used as it is.
    m_gathersWrites = m_mode == modeWrite && HoldsDiskFile();
    if (m_mode == modeRead && HoldsDiskFile()) {
        try {
            m_buffer = std::make_unique<CFileBuffer>(m_file.get(), m_file->GetPosition());
        } catch (CException* e) {
            e->Delete();
        }
    }
}

bool CStrm::HoldsDiskFile() const { return m_file && m_file->Handle() >= 0; }

bool CStrm::StoresValuesOnDisk() {
    const std::shared_ptr<CFile> store = GetFileStore();
    return store && store->Handle() >= 0;
}

namespace {

// A name beside path for the file being written, unique among writers.
CString TempSibling(const CString& path) {
    static std::atomic<unsigned> serial{0};
    static const unsigned long long process = std::random_device{}() * 0x100000000ULL + std::random_device{}();
    CString temp;
    temp.Format(L"%s.%llx-%u.part", path.GetString(), process, ++serial);
    return temp;
}

} // namespace

bool CStrm::Open(const CString& path, const CString& root) {
    auto file = std::make_shared<CFile>();
    if (m_mode == modeRead) file->SetRoot(root);
    // A file is written under a name of its own and takes its path only when
    // the stream lets it go after every write succeeded: a failed write
    // leaves no part of a file behind, nor destroys the one it would replace.
    const CString opened = m_mode == modeRead ? path : TempSibling(path);
    const UINT flags = m_mode == modeRead ? CFile::modeRead | CFile::shareDenyNone
                                          : CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone;
    if (!file->Open(opened, flags)) {
        const CString error = NGUtil::FormatLastError();
        LogIf(NGEventLog::Error, 10321,
              [&] { return NGEventLog::CMessage(L"%1: failed to open file: %2") << path << error; });
        return false;
    }
    Attach(std::move(file));
    if (m_mode == modeWrite) {
        m_file->SetFilePath(path);
        m_writtenTemp = opened;
        m_writtenPath = path;
        m_writeFailed = false;
        m_exceptionsAtOpen = std::uncaught_exceptions();
    }
    return true;
}

void CStrm::Close() { Attach(std::make_shared<CMemFile2>(0)); }

void CStrm::Flush() {
    FlushPendingX();
    m_file->Flush();
}

ULONGLONG CStrm::GetPosition() const {
    return m_buffer ? m_buffer->m_position : m_file->GetPosition() + m_pending.size();
}

ULONGLONG CStrm::GetLength() const {
    if (m_buffer) return m_buffer->GetLength();
    const ULONGLONG length = m_file->GetLength();
    return m_pending.empty() ? length : std::max<ULONGLONG>(length, GetPosition());
}

CString CStrm::GetName() const { return m_file->GetFilePath(); }

ULONGLONG CStrm::GetRemaining() const {
    // A file that cannot tell its length (a network reader): reads are then
    // bounded by what arrives.
    if (!m_buffer && !m_file->IsLengthKnown()) return std::numeric_limits<ULONGLONG>::max();
    try {
        const ULONGLONG length = GetLength();
        const ULONGLONG position = GetPosition();
        return position < length ? length - position : 0;
    } catch (CException* e) {
        // A file that cannot tell its length (a network reader): reads are
        // then bounded by what arrives.
        e->Delete();
        return std::numeric_limits<ULONGLONG>::max();
    }
}

bool CStrm::Seek(LONGLONG offset, UINT from) {
    try {
        if (!m_buffer) {
            FlushPendingX();
            m_file->Seek(offset, from);
            return true;
        }
        const ULONGLONG base = from == CFile::current ? m_buffer->m_position
                               : from == CFile::end   ? m_buffer->GetLength()
                                                      : 0;
        const LONGLONG target = static_cast<LONGLONG>(base) + offset;
        if (target < 0) throw new CFileException(CFileException::badSeek, -1, GetName());
        m_buffer->m_position = static_cast<ULONGLONG>(target);
        return true;
    } catch (CFileException* e) {
        const CString text = TakeText(e);
        LogIf(NGEventLog::Error, 10366, [&] { return NGEventLog::CMessage(L"%1") << text; });
        return false;
    }
}

bool CStrm::SeekToEnd() {
    try {
        if (m_buffer) {
            m_buffer->m_position = m_buffer->GetLength();
        } else {
            FlushPendingX();
            m_file->SeekToEnd();
        }
        return true;
    } catch (CFileException* e) {
        const CString text = TakeText(e);
        LogIf(NGEventLog::Error, 10367, [&] { return NGEventLog::CMessage(L"%1") << text; });
        return false;
    }
}

bool CStrm::Read(void* buffer, unsigned int count) {
    try {
        return ReadUpTo(buffer, count) == count;
    } catch (CFileException* e) {
        const CString text = TakeText(e);
        LogIf(NGEventLog::Error, 11656,
              [&] { return NGEventLog::CMessage(L"%1: failed to read %2 bytes: %3") << GetName() << count << text; });
        return false;
    }
}

UINT CStrm::ReadUpTo(void* buffer, UINT count) {
    if (m_buffer) return m_buffer->Read(buffer, count);
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        const UINT n = m_file->Read(out + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

bool CStrm::ReadBytes(std::vector<char>* out, unsigned int count) {
    out->clear();
    const ULONGLONG remaining = GetRemaining();
    if (remaining != std::numeric_limits<ULONGLONG>::max()) {
        if (count > remaining) return false;
        out->resize(count);
        return Read(out->data(), count);
    }
    // The file cannot tell what it holds: take it piece by piece, so that
    // memory follows the bytes that arrive, not the count they claim.
    constexpr unsigned int kPiece = 1 << 20;
    while (out->size() < count) {
        const unsigned int piece = std::min<unsigned int>(kPiece, count - static_cast<unsigned int>(out->size()));
        const std::size_t at = out->size();
        out->resize(at + piece);
        if (!Read(out->data() + at, piece)) return false;
    }
    return true;
}

void CStrm::ChangeIndent(int delta) {
    if (m_dump) m_dump->SetIndent(delta);
}

void CStrm::SetTransferSyntax(const CGUID& uid) {
    m_transferSyntax = uid;
    m_littleEndian = IsLittleEndianTS(uid);
    m_explicitVR = !(uid == uidTSImplicitLittleEndian || uid == uidTSOstrelImplicitBigEndian);
}

int CStrm::GetHeadLength(CTag tag, EVR vr) const {
    const unsigned short group = tag.GetGroup();
    if (!m_explicitVR || group == 0x0000 || group == 0xFFFE) return 8;
    return CValue::IsLongVR(vr) ? 12 : 8;
}

int CStrm::GetHeadLength(const CElement& element) const { return GetHeadLength(element.GetTag(), element.GetVR()); }

unsigned int CStrm::ToHost16(const BYTE* b) const { return m_littleEndian ? b[0] | b[1] << 8 : b[1] | b[0] << 8; }

unsigned int CStrm::ToHost32(const BYTE* b) const {
    return m_littleEndian ? b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned int>(b[3]) << 24
                          : b[3] | b[2] << 8 | b[1] << 16 | static_cast<unsigned int>(b[0]) << 24;
}

ULONGLONG CStrm::ToHost64(const BYTE* b) const {
    const ULONGLONG low = ToHost32(m_littleEndian ? b : b + 4);
    const ULONGLONG high = ToHost32(m_littleEndian ? b + 4 : b);
    return high << 32 | low;
}

void CStrm::SwapBytePairs(BYTE* target, const BYTE* source, unsigned int length) {
    if (length % 2) {
        LogIf(NGEventLog::Error, 13304,
              [] { return NGEventLog::CMessage(L"odd byte length for swapping bytes, check validity of IOD"); });
        --length;
    }
    for (unsigned int i = 0; i < length; i += 2) {
        const BYTE first = source[i];
        target[i] = source[i + 1];
        target[i + 1] = first;
    }
}

// ---- Part 10 -----------------------------------------------------------

bool CStrm::IsPart10File() {
    const ULONGLONG start = GetPosition();
    char magic[4] = {};
    bool read = false;
    if (m_buffer) {
        m_buffer->m_position = start + 128;
        read = m_buffer->Read(magic, 4) == 4;
        m_buffer->m_position = start;
    } else {
        m_file->Seek(128, CFile::current);
        UINT n = 0;
        while (n < 4) {
            const UINT got = m_file->Read(magic + n, 4 - n);
            if (got == 0) break;
            n += got;
        }
        m_file->Seek(static_cast<LONGLONG>(start), CFile::begin);
        read = n == 4;
    }
    return read && std::memcmp(magic, "DICM", 4) == 0;
}

namespace {

// Keeps the first valid value of a meta UID that occurs twice.
void TakeMetaUID(CGUID* target, const CValue& value, CTag tag) {
    if (target->IsValid()) {
        LogIf(NGEventLog::Warning, 13351,
              [&] { return NGEventLog::CMessage(L"UID - tag = %1 - already found in Part10 header") << tag; });
        return;
    }
    *target = CGUID(value.GetUnformattedString());
    if (!target->IsValid())
        LogIf(NGEventLog::Warning, 13352,
              [&] { return NGEventLog::CMessage(L"Invalid UID - tag = %1 - found in Part10 header") << tag; });
}

} // namespace

void CStrm::ReadPart10HeaderX(PART10INFO* info, CGUID* implementationClassUID) {
    if (!IsPart10File()) throw CDicomException(L"Not a part 10 file");
    if (!Seek(132, CFile::current)) throw CDicomException(L"Failed to seek 132 bytes");
    if (m_dump) *m_dump << L"---------- part 10 header --------------\n";
    SetTransferSyntax(uidTSExplicitLittleEndian);
    ULONGLONG end = 0xFFFFFFFF;
    PART10INFO found;
    CGUID implementation;
    const CSet empty;
    while (GetPosition() < end) {
        BYTE raw[4];
        if (!Read(raw, 4) || !Seek(-4, CFile::current)) break;
        if ((raw[0] | raw[1] << 8) != 0x0002) break;
        CTag tag;
        EVR vr = EVR_NONE;
        unsigned int length = 0;
        if (!ReadElementHead(&tag, &vr, &length, empty)) break;
        CValue value;
        if (!ReadValue(&value, tag, vr, length, empty)) break;
        if (value.GetVR() == EVR_UN)
            throw CDicomException(tag.ToString() + L": part 10 header contains unknown element");
        if (tag == tagFileMetaGroupLength) {
            unsigned int groupLength = 0;
            value.Get(&groupLength);
            end = GetPosition() + groupLength;
        } else if (tag == tagMediaStorageSOPClassUID) {
            TakeMetaUID(&found.m_sopClassUID, value, tag);
        } else if (tag == tagMediaStorageSOPInstanceUID) {
            TakeMetaUID(&found.m_sopInstanceUID, value, tag);
        } else if (tag == tagTransferSyntaxUID) {
            TakeMetaUID(&found.m_transferSyntaxUID, value, tag);
        } else if (tag == CTag(0x0002, 0x0012)) {
            TakeMetaUID(&implementation, value, tag);
        }
    }
    if (GetPosition() != end)
        LogIf(NGEventLog::Warning, 10327, [] { return NGEventLog::CMessage(L"incorrect length in Part10 prefix"); });
    if (!found.m_transferSyntaxUID.IsValid()) {
        // Read as the data set is written, as other readers do.
        const CGUID guessed = GuessDataSetTransferX();
        if (!guessed.IsValid()) throw CDicomException(L"transfer syntax not found in Part10 prefix");
        LogIf(NGEventLog::Warning, 10328, [&] {
            return NGEventLog::CMessage(L"%1: transfer syntax not found in Part10 prefix, data set read as %2")
                   << GetName() << guessed.ToString();
        });
        found.m_transferSyntaxUID = guessed;
    }
    if (m_dump) *m_dump << L"-------- end of part 10 header -------- \n";
    if (info) *info = found;
    SetTransferSyntax(found.m_transferSyntaxUID);
    if (found.m_transferSyntaxUID == uidTSDeflatedExplicitLittleEndian) InflateDataSetX();
    CheckVRForm();
    if (implementationClassUID) *implementationClassUID = implementation;
}

bool CStrm::ReadPart10Header(PART10INFO* info, CGUID* implementationClassUID) {
    static CLogReleaseCumuPerfCounter total(L"ReadPart10Header");
    CLogReleasePerfCounter counter(L"ReadPart10Header", &total);
    try {
        ReadPart10HeaderX(info, implementationClassUID);
        return true;
    } catch (CFileException* e) {
        const CString text = TakeText(e);
        LogIf(NGEventLog::Error, 10322,
              [&] { return NGEventLog::CMessage(L"Failed to read part 10 header: %1") << text; });
    } catch (const CGException& e) {
        LogIf(NGEventLog::Error, 13350,
              [&] { return NGEventLog::CMessage(L"Failed to read part 10 header: %1") << e.ToString(); });
    }
    return false;
}

// ---- guessing the transfer syntax -----------------------------------------

namespace {

bool Plausible(unsigned int group, unsigned int length) {
    return group <= 0x0100 && (length == 0xFFFFFFFF || (length < 1024 && length % 2 == 0));
}

unsigned int Reverse32(unsigned int v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }
unsigned int Reverse16(unsigned int v) { return (v >> 8 & 0xFF) | (v & 0xFF) << 8; }

} // namespace

bool CStrm::GuessTransferX() {
    SetTransferSyntax(uidTSImplicitLittleEndian);
    BYTE head[8];
    if (!Read(head, 8)) return false;
    const unsigned int group = head[0] | head[1] << 8;
    unsigned int length = head[4] | head[5] << 8 | head[6] << 16 | static_cast<unsigned int>(head[7]) << 24;
    if (group == 0x0000) {
        if (length % 2 == 0 && length <= 128) return true;
        length = Reverse32(length);
        if (length % 2 == 0 && length <= 128) {
            SetTransferSyntax(uidTSOstrelImplicitBigEndian);
            return true;
        }
    }
    if (Plausible(group, length)) return true;
    const unsigned int bigGroup = Reverse16(group);
    if (Plausible(bigGroup, Reverse32(length))) {
        SetTransferSyntax(uidTSOstrelImplicitBigEndian);
        return true;
    }
    BYTE shortHead[4];
    if (!Seek(4, CFile::begin) || !Read(shortHead, 4)) return false;
    const unsigned int shortLength = shortHead[2] | shortHead[3] << 8;
    if (Plausible(group, shortLength)) {
        SetTransferSyntax(uidTSExplicitLittleEndian);
        return true;
    }
    if (Plausible(bigGroup, Reverse16(shortLength))) {
        SetTransferSyntax(uidTSExplicitBigEndian);
        return true;
    }
    return false;
}

namespace {

bool IsUpper(BYTE b) { return b >= 'A' && b <= 'Z'; }

} // namespace

CGUID CStrm::GuessDataSetTransferX() {
    const ULONGLONG start = GetPosition();
    BYTE head[6];
    const bool read = ReadUpTo(head, sizeof head) == sizeof head;
    m_buffer ? void(m_buffer->m_position = start) : void(m_file->Seek(static_cast<LONGLONG>(start), CFile::begin));
    if (!read) return CGUID();
    const bool explicitVR =
        IsUpper(head[4]) && IsUpper(head[5]) && CValue::IsValidVR(static_cast<unsigned int>(head[4] | head[5] << 8));
    return explicitVR ? uidTSExplicitLittleEndian : uidTSImplicitLittleEndian;
}

void CStrm::InflateDataSetX() {
    // The whole data set is inflated into memory and read from there, as
    // Explicit VR Little Endian: its pixel data are native, so frames are
    // decoded as such. Deflate serves small objects (reports, presentation
    // states): the bounds only keep a broken or hostile file from taking
    // the memory of the process.
    constexpr std::size_t kMaxCompressed = std::size_t(1) << 30;
    constexpr std::size_t kMaxInflated = std::size_t(1) << 31;
    const CString name = GetName();
    std::vector<unsigned char> compressed;
    BYTE piece[65536];
    while (const UINT count = ReadUpTo(piece, sizeof piece)) {
        if (compressed.size() + count > kMaxCompressed) throw CDicomException(name + L": deflated data set too large");
        compressed.insert(compressed.end(), piece, piece + count);
    }
    std::vector<unsigned char> inflated;
    std::string error;
    if (!NPlat::InflateRaw(compressed.data(), compressed.size(), kMaxInflated, &inflated, &error))
        throw CDicomException(name + L": deflated data set cannot be read: " + CString::FromUtf8(error));
    compressed = std::vector<unsigned char>();
    auto memory = std::make_shared<CMemFile2>(static_cast<UINT>(std::max<std::size_t>(inflated.size(), 1)));
    memory->Write(inflated.data(), static_cast<UINT>(inflated.size()));
    memory->SeekToBegin();
    memory->SetFilePath(name);
    Attach(memory);
    SetTransferSyntax(uidTSExplicitLittleEndian);
}

void CStrm::CheckVRForm() {
    // A data set whose first element says otherwise than its meta
    // information about VRs in heads is read as it is written.
    if (!m_littleEndian) return;
    const CGUID written = GuessDataSetTransferX();
    if (!written.IsValid()) return;
    const bool writtenExplicit = written != uidTSImplicitLittleEndian;
    if (writtenExplicit == m_explicitVR) return;
    LogIf(NGEventLog::Warning, 10328, [&] {
        return NGEventLog::CMessage(L"%1: data set is written in %2, not in %3 of its Part10 prefix")
               << GetName() << written.ToString() << m_transferSyntax.ToString();
    });
    // The transfer syntax stays: it still says how pixel data is encoded.
    m_explicitVR = writtenExplicit;
}

bool CStrm::GuessTransfer() {
    if (!Seek(0, CFile::begin)) return false;
    if (m_mode == modeWrite) return false;
    bool guessed = false;
    try {
        guessed = GuessTransferX();
    } catch (CFileException* e) {
        const CString text = TakeText(e);
        LogIf(NGEventLog::Error, 10330, [&] { return NGEventLog::CMessage(L"%1") << text; });
        guessed = false;
    }
    Seek(0, CFile::begin);
    return guessed;
}

} // namespace NDcm
