#include "basecraft/memfile.h"

#include "platform/exception.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_nGrowBytes(growBytes) {
    Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
    Close();
    m_lpBuffer = buffer;
    m_nBufferSize = buffer ? size : 0;
    m_nFileSize = growBytes == 0 ? m_nBufferSize : 0;
    m_nGrowBytes = growBytes;
    m_nPosition = 0;
    m_bAutoDelete = false;
}

BYTE* CMemFile::Detach() {
    BYTE* buffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
    return buffer;
}

void CMemFile::Close() {
    if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
}

BYTE* CMemFile::Alloc(std::size_t bytes) { return static_cast<BYTE*>(std::malloc(bytes ? bytes : 1)); }

BYTE* CMemFile::Realloc(BYTE* block, std::size_t bytes) {
    return static_cast<BYTE*>(std::realloc(block, bytes ? bytes : 1));
}

void CMemFile::Free(BYTE* block) { std::free(block); }

void CMemFile::GrowFile(std::size_t newLength) {
    if (newLength <= m_nBufferSize) return;
    if (m_nGrowBytes == 0) throw std::bad_alloc(); // a fixed buffer
    std::size_t size = m_nBufferSize;
    while (size < newLength) {
        if (size > std::numeric_limits<std::size_t>::max() - m_nGrowBytes) throw std::bad_alloc();
        size += m_nGrowBytes;
    }
    BYTE* grown = nullptr;
    if (!m_lpBuffer) {
        grown = Alloc(size);
    } else if (!m_bAutoDelete) {
        // The caller's buffer stays the caller's: move to memory of our own.
        grown = Alloc(size);
        if (grown) std::memcpy(grown, m_lpBuffer, m_nFileSize);
    } else {
        grown = Realloc(m_lpBuffer, size);
    }
    if (!grown) throw std::bad_alloc();
    m_lpBuffer = grown;
    m_nBufferSize = size;
    m_bAutoDelete = true;
}

UINT CMemFile::Read(void* data, UINT count) {
    if (count == 0 || m_nPosition >= m_nFileSize) return 0;
    const std::size_t n = std::min<std::size_t>(count, m_nFileSize - m_nPosition);
    std::memcpy(data, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

UINT CMemFile::ReadAt(ULONGLONG offset, void* data, UINT count) {
    if (count == 0 || offset >= m_nFileSize) return 0;
    const std::size_t n = std::min<std::size_t>(count, m_nFileSize - static_cast<std::size_t>(offset));
    std::memcpy(data, m_lpBuffer + offset, n);
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* data, UINT count) {
    if (count == 0) return;
    const std::size_t endPos = m_nPosition + count;
    if (endPos > m_nBufferSize) GrowFile(endPos);
    if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, data, count);
    m_nPosition = endPos;
    if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = 0;
    if (from == current)
        base = static_cast<LONGLONG>(m_nPosition);
    else if (from == end)
        base = static_cast<LONGLONG>(m_nFileSize);
    else if (from != begin)
        throw new CFileException(CFileException::badSeek);
    const LONGLONG target = base + offset;
    if (target < 0) throw new CFileException(CFileException::badSeek);
    m_nPosition = static_cast<std::size_t>(target);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG length) {
    if (length > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
    const auto newLength = static_cast<std::size_t>(length);
    if (newLength > m_nBufferSize) GrowFile(newLength);
    if (newLength > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, newLength - m_nFileSize);
    if (newLength < m_nPosition) m_nPosition = newLength;
    m_nFileSize = newLength;
}

// ---- CMemFile2 ---------------------------------------------------------------------

CMemFile2::~CMemFile2() {
    // The base destructor would free through its own Free.
    if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

BYTE* CMemFile2::Alloc(std::size_t bytes) { return static_cast<BYTE*>(NGMemFile::HeapAllocate(bytes)); }

BYTE* CMemFile2::Realloc(BYTE* block, std::size_t bytes) {
    return static_cast<BYTE*>(NGMemFile::HeapReallocate(block, bytes));
}

void CMemFile2::Free(BYTE* block) { NGMemFile::HeapRelease(block); }

void CMemFile2::Allocate(std::size_t length, bool zeroed) {
    auto* block = static_cast<BYTE*>(NGMemFile::HeapAllocate(length, zeroed));
    if (!block) throw std::bad_alloc();
    Close();
    m_lpBuffer = block;
    m_nBufferSize = m_nFileSize = length;
}

namespace NGMemFile {

// One C library serves every deliverable of the process, so its heap is
// the shared one.
void* HeapAllocate(std::size_t bytes, bool zeroed) {
    return zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

void* HeapReallocate(void* block, std::size_t bytes) { return std::realloc(block, bytes ? bytes : 1); }

void HeapRelease(void* block) { std::free(block); }

} // namespace NGMemFile
