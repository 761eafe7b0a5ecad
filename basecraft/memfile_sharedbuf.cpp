#include "basecraft/memfile_sharedbuf.h"

#include "basecraft/memfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

CSharedBuf::~CSharedBuf() = default;

bool operator==(const CSharedBuf& a, const CSharedBuf& b) {
    if (a.IsBytes() != b.IsBytes() || a.GetLength() != b.GetLength()) return false;
    if (a.GetLength() == 0 || a.GetData() == b.GetData()) return true;
    return std::memcmp(a.GetData(), b.GetData(), a.GetLength()) == 0;
}

void CSharedBufWritable::SetSize(bool bytes, unsigned int count) {
    const unsigned long long wanted = static_cast<unsigned long long>(count) * ElementSize(bytes);
    if (wanted > 0xFFFFFFFFull) throw std::bad_alloc();
    const auto newLength = static_cast<unsigned int>(wanted);
    void* data = Allocate(newLength);
    if (!data && newLength) throw std::bad_alloc();
    const unsigned int keep = std::min(m_nLength, newLength);
    if (keep && m_pData) std::memcpy(data, m_pData, keep);
    Free(m_pData);
    m_bBytes = bytes;
    m_nLength = newLength;
    m_pData = data;
}

void CSharedBufWritable::Destroy() {
    Free(GetWritableData());
    m_pData = nullptr;
    delete this;
}

// ---- array new ------------------------------------------------------------------------

CSharedBufNew::CSharedBufNew(bool bytes, BYTE* data, unsigned int count) : CSharedBufWritable(bytes, data, count) {
    if (!data && count) m_pData = Allocate(m_nLength);
}

void* CSharedBufNew::Allocate(unsigned int bytes) { return new BYTE[bytes]; }

void CSharedBufNew::Free(void* data) { delete[] static_cast<BYTE*>(data); }

// ---- shared heap --------------------------------------------------------------------

CSharedBufHeap::CSharedBufHeap(bool bytes, void* data, unsigned int count) : CSharedBufWritable(bytes, data, count) {
    // A length without data would invite reads of nothing: give it zeroed memory.
    if (!data && m_nLength) {
        m_pData = Allocate(m_nLength);
        if (!m_pData) throw std::bad_alloc();
    }
}

void* CSharedBufHeap::Allocate(unsigned int bytes) { return NGMemFile::HeapAllocate(bytes, true); }

// Handing memory back to the C library's heap cannot fail, so there is no
// failure to report.
void CSharedBufHeap::Free(void* data) { NGMemFile::HeapRelease(data); }

// ---- malloc -----------------------------------------------------------------------------

CSharedBufMalloc::CSharedBufMalloc(bool bytes, void* data, unsigned int count)
    : CSharedBufWritable(bytes, data, count) {
    if (!data) {
        m_pData = Allocate(m_nLength);
        if (!m_pData && m_nLength) throw std::bad_alloc();
    }
}

void CSharedBufMalloc::SetSize(bool bytes, unsigned int count) {
    const unsigned long long wanted = static_cast<unsigned long long>(count) * ElementSize(bytes);
    if (wanted > 0xFFFFFFFFull) throw std::bad_alloc();
    const auto newLength = static_cast<unsigned int>(wanted);
    void* data = std::realloc(m_pData, newLength ? newLength : 1);
    if (!data) throw std::bad_alloc();
    m_pData = data;
    m_bBytes = bytes;
    m_nLength = newLength;
}

void* CSharedBufMalloc::Allocate(unsigned int bytes) { return std::malloc(bytes); }

void CSharedBufMalloc::Free(void* data) { std::free(data); }
