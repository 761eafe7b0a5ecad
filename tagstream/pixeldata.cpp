#include "tagstream/pixeldata.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "basecraft/sysutil.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "tagstream/dump.h"
#include "tagstream/readahead.h"
#include "tagstream/strm.h"
#include "tagstream/strmimpl.h"
#include "tagstream/tags.h"
#include "tagstream/transfersyntax.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace NDcm {

using NGEventLog::LogIf;

namespace {

// From this length on (a 1024 x 1024 frame of 16 bits and more), bytes of
// a plain local file are mapped rather than read: below it setting up and
// taking down the pages cost more than the copy they spare.
constexpr unsigned int kMapFrom = 1024 * 1024;

template <class T>
T& At(const std::vector<std::unique_ptr<T>>& list, int index, const char* what) {
    if (index < 0 || index >= static_cast<int>(list.size())) throw std::out_of_range(what);
    return *list[static_cast<std::size_t>(index)];
}

void SwapPairs(BYTE* bytes, unsigned int length) {
    for (unsigned int i = 0; i + 1 < length; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

CFileStore WholeMemoryFile(std::shared_ptr<CMemFile2> file) {
    const auto length = static_cast<UINT>(file->GetLength());
    return CFileStore(std::move(file), 0, length);
}

} // namespace

// ---- CFragment -------------------------------------------------------------------

CFragment::CFragment() = default;

CFragment::CFragment(const CFragment& other)
    : CGLockableObject(), m_store(other.m_store), m_littleEndian(other.m_littleEndian) {}

CFragment::CFragment(const CFileStore& store, bool littleEndian) : m_store(store), m_littleEndian(littleEndian) {}

CFragment::CFragment(std::shared_ptr<CMemFile2> file) : m_store(WholeMemoryFile(std::move(file))) {}

CFragment::CFragment(const std::vector<BYTE>& bytes, bool littleEndian)
    : m_store(CFileStore::CreateMemoryForOverwrite(static_cast<UINT>(bytes.size()))), m_littleEndian(littleEndian) {
    if (!bytes.empty()) std::memcpy(m_store.GetData(), bytes.data(), bytes.size());
}

CFragment::~CFragment() {
    if (m_readAhead) m_readAhead->Cancel();
}

bool CFragment::ReadFrom(CStrm* strm, unsigned int length, EVR vr, bool keepReference) {
    try {
        // Bytes that the stream does not hold are refused before anything
        // is kept or allocated for them.
        if (length > strm->GetRemaining()) throw new CFileException(CFileException::endOfFile, -1, strm->GetName());
        const bool littleEndian = strm->IsLittleEndian() || vr == EVR_OB;
        if (keepReference && length != 0 && strm->StoresValuesOnDisk()) {
            CFileStore store(strm->GetFileStore(), strm->GetPosition(), length);
            store.SetContainerOffset(strm->GetContainedFileOffset());
            m_store = store;
            m_littleEndian = littleEndian;
            return strm->Seek(length, CFile::current);
        }
        // Large native bytes of a plain local file are seen in memory where
        // they lie in the system's cache rather than copied out of it.
        if (littleEndian && length >= kMapFrom && strm->StoresValuesOnDisk()) {
            CFileStore disk(strm->GetFileStore(), strm->GetPosition(), length);
            disk.SetContainerOffset(strm->GetContainedFileOffset());
            CFileStore mapped = CFileStore::MapDisk(disk);
            if (mapped.HasFile()) {
                m_store = mapped;
                m_littleEndian = true;
                return strm->Seek(length, CFile::current);
            }
        }
        CFileStore memory;
        if (strm->GetRemaining() == std::numeric_limits<ULONGLONG>::max()) {
            // A stream that cannot tell what it holds is read piece by piece
            // before the fragment's memory is set aside.
            std::vector<char> bytes;
            if (!strm->ReadBytes(&bytes, length)) {
                m_store = CFileStore();
                return false;
            }
            memory = CFileStore::CreateMemoryForOverwrite(length);
            if (length) std::memcpy(memory.GetData(), bytes.data(), length);
        } else {
            memory = CFileStore::CreateMemoryForOverwrite(length);
            if (!strm->Read(memory.GetData(), length)) {
                m_store = CFileStore();
                return false;
            }
        }
        m_store = memory;
        m_littleEndian = littleEndian;
        return true;
    } catch (CFileException* e) {
        m_store = CFileStore();
        const CString text = NStrm::TakeText(e);
        LogIf(NGEventLog::Error, 10484, [&] { return NGEventLog::CMessage(L"%1") << text; });
        return false;
    }
}

void CFragment::SetFileStore(const std::shared_ptr<CFile>& file, unsigned int length, bool littleEndian) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    m_store = CFileStore(file, file->GetPosition(), length);
    m_littleEndian = littleEndian;
}

CFileStore CFragment::GetLittleEndianFileStore(bool read) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    if (m_store.IsMemory() && m_littleEndian) return m_store;
    if (read || !m_littleEndian) return ReadIntoMemory();
    return m_store;
}

CFileStore CFragment::TakeReadAhead() {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    if (!m_readAhead) return CFileStore();
    const std::shared_ptr<CReadAhead> pending = std::move(m_readAhead);
    int error = 0;
    CFileStore bytes = pending->Wait(&error);
    if (!bytes.HasFile())
        LogIf(NGEventLog::Error, 10483,
              [&] { return NGEventLog::CMessage(L"%1: failed to read pixel data") << m_store.GetFilePath(); });
    return bytes;
}

CFileStore CFragment::ReadIntoMemory() {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    if (m_store.IsMemory()) {
        if (m_littleEndian) return m_store;
        CFileStore copy = CFileStore::CreateMemoryForOverwrite(m_store.GetLength());
        std::memcpy(copy.GetData(), m_store.GetData(), m_store.GetLength());
        SwapPairs(copy.GetData(), copy.GetLength());
        return copy;
    }
    CFileStore bytes = TakeReadAhead();
    if (bytes.HasFile()) {
        if (!m_littleEndian) SwapPairs(bytes.GetData(), bytes.GetLength());
        return bytes;
    }
    if (!m_store.HasFile()) return CFileStore();
    try {
        const UINT length = m_store.GetLength();
        if (m_littleEndian && length >= kMapFrom) {
            CFileStore mapped = CFileStore::MapDisk(m_store);
            if (mapped.HasFile()) return mapped;
        }
        // A length that the file cannot hold takes no memory.
        UINT read = m_store.GetAvailableLength();
        if (read == length) {
            bytes = CFileStore::CreateMemoryForOverwrite(length);
            read = m_store.Read(bytes.GetData());
        }
        if (read < length) {
            LogIf(NGEventLog::Error, 10485, [&] {
                return NGEventLog::CMessage(L"%1: failed to read pixel data from file") << m_store.GetFilePath();
            });
            return CFileStore();
        }
        if (!m_littleEndian) SwapPairs(bytes.GetData(), length);
        return bytes;
    } catch (CFileException* e) {
        const CString text = NStrm::TakeText(e);
        LogIf(NGEventLog::Error, 13357,
              [&] { return NGEventLog::CMessage(L"Reading of Pixeldata failed: %1") << text; });
        return CFileStore();
    }
}

void CFragment::PrefetchData(CFile* file, std::function<void(const CFileStore&)> then) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    if (m_store.IsMemory() || !m_store.HasFile() || m_readAhead || m_store.GetLength() == 0) return;
    // Without a caller's handle one of its own serves: the read-ahead keeps
    // a duplicate of the descriptor.
    CFile own;
    if (!file) file = &own;
    if (!file->IsOpen() && !file->Open(m_store.GetFilePath(), CFile::modeRead | CFile::shareDenyNone)) {
        LogIf(NGEventLog::Error, 10482, [&] {
            return NGEventLog::CMessage(L"%1: failed to open file for overlapped IO") << m_store.GetFilePath();
        });
        return;
    }
    m_readAhead = CReadAhead::Start(file->Handle(), m_store.GetOffset() + m_store.GetContainerOffset(),
                                    m_store.GetLength(), m_littleEndian ? std::move(then) : nullptr);
    if (!m_readAhead) {
        const CString error = NGUtil::FormatLastError();
        LogIf(NGEventLog::Error, 10481, [&] {
            return NGEventLog::CMessage(L"%1: failed to read pixel data from file asynchronously: %2")
                   << m_store.GetFilePath() << error;
        });
    }
}

void CFragment::WriteToX(CStrm* strm, bool byteData, bool pad) const {
    const UINT length = m_store.GetLength();
    if (length == 0) return;
    // Bytes already in place in the file being written are only passed over.
    const std::shared_ptr<CFile> file = m_store.GetFile();
    if (file && file == strm->GetFileStore() && strm->GetPosition() == m_store.GetOffset()) {
        strm->Seek(length, CFile::current);
        return;
    }
    if (m_store.IsMemory()) {
        const BYTE* data = m_store.GetData() + m_store.GetContainerOffset();
        if (pad)
            strm->WriteMemDataX(data, length, byteData, 0, m_littleEndian);
        else
            strm->WriteMemDataX(data, length, byteData, m_littleEndian);
        return;
    }
    if (!file) throw new CFileException(CFileException::genericException, -1, CString());
    strm->WriteFileRangeX(*file, m_store.GetOffset(), length, byteData, m_littleEndian);
    if (pad && length % 2) strm->WriteMemDataX("\0", 1, true, true);
}

void CFragment::Dump(CDump* dump) const {
    const UINT length = m_store.GetLength();
    if (length == 0 || length == 0xFFFFFFFF) return;
    BYTE first[16] = {};
    const UINT shown = std::min<UINT>(length, 16);
    UINT got = 0;
    try {
        if (m_store.IsMemory()) {
            std::memcpy(first, m_store.GetData() + m_store.GetContainerOffset(), shown);
            got = shown;
        } else if (const std::shared_ptr<CFile> file = m_store.GetFile()) {
            // The file's own positions are the data set's: the container
            // offset is for readers of the raw handle only.
            got = file->ReadAt(m_store.GetOffset(), first, shown);
        }
    } catch (CFileException* e) {
        e->Delete();
    }
    if (!m_littleEndian) SwapPairs(first, got);
    dump->WritePrefix();
    dump->DumpBytes(static_cast<int>(got), first);
    if (length > 16) *dump << L"...";
    *dump << L"\r\n";
}

// ---- CFrame ----------------------------------------------------------------------

CFrame::CFrame(const CFrame& other) { *this = other; }

CFrame& CFrame::operator=(const CFrame& other) {
    if (this == &other) return *this;
    m_fragments.clear();
    for (const auto& fragment : other.m_fragments) AddFragment(*fragment);
    return *this;
}

CFrame::CFrame(const CFileStore& store, bool littleEndian) { SetFileStore(store, littleEndian); }

CFrame::CFrame(std::shared_ptr<CMemFile2> file) { SetLittleEndianFileStore(std::move(file)); }

CFrame::~CFrame() = default;

void CFrame::AddFragment(const CFragment& fragment) { m_fragments.push_back(std::make_unique<CFragment>(fragment)); }

void CFrame::SetFileStore(const CFileStore& store, bool littleEndian) {
    m_fragments.clear();
    m_fragments.push_back(std::make_unique<CFragment>(store, littleEndian));
}

void CFrame::SetLittleEndianFileStore(std::shared_ptr<CMemFile2> file) {
    m_fragments.clear();
    m_fragments.push_back(std::make_unique<CFragment>(std::move(file)));
}

unsigned int CFrame::GetLength() const {
    unsigned int length = 0;
    for (const auto& fragment : m_fragments) length += fragment->GetLength();
    return length;
}

const CFragment& CFrame::GetFragment(int index) const { return At(m_fragments, index, "CFrame::GetFragment"); }
CFragment& CFrame::GetFragment(int index) { return At(m_fragments, index, "CFrame::GetFragment"); }

CFileStore CFrame::Read(bool keep) const {
    CFileStore result;
    if (m_fragments.size() == 1) {
        result = m_fragments.front()->GetLittleEndianFileStore(true);
    } else {
        result = CFileStore::CreateMemory(GetLength());
        UINT at = 0;
        for (const auto& fragment : m_fragments) {
            const CFileStore bytes = fragment->GetLittleEndianFileStore(true);
            if (bytes.GetLength() != fragment->GetLength()) return CFileStore();
            if (bytes.GetLength()) std::memcpy(result.GetData() + at, bytes.GetData(), bytes.GetLength());
            at += bytes.GetLength();
        }
    }
    if (keep && result.HasFile()) {
        m_fragments.clear();
        m_fragments.push_back(std::make_unique<CFragment>(result, true));
    }
    return result;
}

CFileStore CFrame::GetLittleEndianFileStore(bool read) const {
    if (m_fragments.size() == 1 && (!read || m_fragments.front()->IsInMemory()))
        return m_fragments.front()->GetLittleEndianFileStore(read);
    return Read(false);
}

void CFrame::ReleaseFileLock() const { Read(true); }

void CFrame::PrefetchData(CFile* file, std::function<void(const CFileStore&)> then) const {
    if (m_fragments.size() == 1) m_fragments.front()->PrefetchData(file, std::move(then));
}

void CFrame::WriteUncompressedToX(CStrm* strm, bool byteData, bool pad) const {
    // A frame without fragments has no bytes to write.
    if (!m_fragments.empty()) m_fragments.front()->WriteToX(strm, byteData, pad);
}

void CFrame::WriteCompressedToX(CStrm* strm, bool byteData, bool pad) const {
    for (const auto& fragment : m_fragments) {
        strm->WriteElementHeadX(tagItem, EVR_NONE, fragment->GetLength());
        fragment->WriteToX(strm, byteData, pad);
    }
}

void CFrame::Dump(CDump* dump) const {
    dump->WritePrefix();
    *dump << L"frame with " << CDump::StrNumber(GetFragmentCount(), L"fragment") << L"\r\n";
    dump->SetIndent(1);
    for (const auto& fragment : m_fragments) fragment->Dump(dump);
    dump->SetIndent(-1);
}

// ---- CPixelData ------------------------------------------------------------------

CPixelData::CPixelData() : m_transferSyntax(CString()) {}

CPixelData::~CPixelData() { DeleteFramesFrom(0); }

bool CPixelData::IsCompressed() const { return IsCompressedTS(m_transferSyntax); }

const CFrame& CPixelData::GetFrame(int index) const { return At(m_frames, index, "CPixelData::GetFrame"); }
CFrame& CPixelData::GetFrame(int index) { return At(m_frames, index, "CPixelData::GetFrame"); }

void CPixelData::DeleteFramesFrom(int index) {
    if (index < 0) index = 0;
    if (index < static_cast<int>(m_frames.size())) m_frames.resize(static_cast<std::size_t>(index));
}

void CPixelData::Empty() {
    DeleteFramesFrom(0);
    m_transferSyntax = CGUID();
}

void CPixelData::Copy(const CPixelData& other) {
    if (this == &other) return;
    Empty();
    for (const auto& frame : other.m_frames) m_frames.push_back(std::make_unique<CFrame>(*frame));
    m_transferSyntax = other.m_transferSyntax;
}

bool CPixelData::SetFrames(std::vector<std::unique_ptr<CFrame>>* frames, CGUID transferSyntax) {
    Empty();
    m_transferSyntax = transferSyntax;
    for (auto& frame : *frames) m_frames.push_back(std::move(frame));
    frames->clear();
    return true;
}

unsigned int CPixelData::GetLength() const {
    if (IsCompressed()) return 0xFFFFFFFF;
    if (m_frames.empty() || m_frames.front()->GetFragmentCount() == 0) return 0;
    return static_cast<unsigned int>(m_frames.size()) * m_frames.front()->GetFragment(0).GetLength();
}

ULONGLONG CPixelData::GetStrmLength() const {
    if (!IsCompressed()) return GetLength();
    // The offset table item with one offset per frame (empty for video),
    // an item head per fragment, each fragment padded to even, and the delimiter.
    ULONGLONG length = 16 + (IsVideoTS(m_transferSyntax) ? 0 : 4ULL * m_frames.size());
    for (const auto& frame : m_frames)
        for (int i = 0; i < frame->GetFragmentCount(); ++i) {
            const ULONGLONG fragment = frame->GetFragment(i).GetLength();
            length += 8 + fragment + fragment % 2;
        }
    return length;
}

void CPixelData::Dump(CDump* dump) const {
    dump->WritePrefix();
    *dump << L"pixeldata with " << CDump::StrNumber(GetFrameCount(), L"frame") << L"\r\n";
    dump->SetIndent(1);
    for (const auto& frame : m_frames) frame->Dump(dump);
    dump->SetIndent(-1);
}

} // namespace NDcm
