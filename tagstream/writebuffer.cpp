#include "tagstream/writebuffer.h"

#include "platform/exception.h"

#include <algorithm>
#include <cstring>

namespace NDcm {

CWriteBuffer::CWriteBuffer(std::shared_ptr<CFile> target, std::size_t capacity)
    : m_target(std::move(target)), m_capacity(std::max<std::size_t>(capacity, 1)) {
    m_data.reserve(m_capacity);
    SetFilePath(m_target->GetFilePath());
    m_start = m_position = m_target->GetPosition();
}

CWriteBuffer::~CWriteBuffer() = default;

void CWriteBuffer::HandOn() {
    if (m_data.empty()) return;
    m_target->Seek(static_cast<LONGLONG>(m_start), CFile::begin);
    m_target->Write(m_data.data(), static_cast<UINT>(m_data.size()));
    m_start += m_data.size();
    m_data.clear();
}

void CWriteBuffer::Write(const void* data, UINT count) {
    const auto* bytes = static_cast<const BYTE*>(data);
    while (count > 0) {
        if (m_position < m_start || m_position > m_start + m_data.size() || m_data.size() == m_capacity) {
            HandOn();
            m_start = m_position;
        }
        const std::size_t at = static_cast<std::size_t>(m_position - m_start);
        const std::size_t n = std::min<std::size_t>(count, m_capacity - at);
        if (at + n > m_data.size()) m_data.resize(at + n);
        std::memcpy(m_data.data() + at, bytes, n);
        bytes += n;
        count -= static_cast<UINT>(n);
        m_position += n;
    }
}

UINT CWriteBuffer::Read(void*, UINT) { throw new CFileException(CFileException::accessDenied, -1, GetFilePath()); }

UINT CWriteBuffer::ReadAt(ULONGLONG, void*, UINT) {
    throw new CFileException(CFileException::accessDenied, -1, GetFilePath());
}

void CWriteBuffer::Flush() {
    HandOn();
    m_target->Flush();
}

ULONGLONG CWriteBuffer::Seek(LONGLONG offset, UINT from) {
    const LONGLONG base = from == CFile::current ? static_cast<LONGLONG>(m_position)
                          : from == CFile::end   ? static_cast<LONGLONG>(GetLength())
                                                 : 0;
    if (base + offset < 0) throw new CFileException(CFileException::badSeek, -1, GetFilePath());
    m_position = static_cast<ULONGLONG>(base + offset);
    return m_position;
}

ULONGLONG CWriteBuffer::GetLength() const {
    return std::max<ULONGLONG>(m_target->GetLength(), m_start + m_data.size());
}

void CWriteBuffer::Close() {
    HandOn();
    m_target->Close();
}

} // namespace NDcm
