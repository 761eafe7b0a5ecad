#include "archlink/loading/streamfiles.h"

#include "archlink/loading/imageproxy.h"
#include "platform/exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

CFileStream::CFileStream(CImageProxyWrap* proxy, IXMLDOMNode* request)
    : m_proxy(proxy), m_request(request), m_buffer(kBufferSize) {
    OpenX();
}

CFileStream::~CFileStream() = default;

void CFileStream::OpenX() {
    // The request's children are in the PACS vocabulary's namespace: found
    // by local name, whatever prefix the document gives them.
    IXMLDOMNodePtr imageRef = m_request->selectSingleNode(L"*[local-name()='imgref']");
    IXMLDOMNodePtr chunk = m_request->selectSingleNode(L"*[local-name()='imgchunk']");
    int size = 0;
    m_stream = m_proxy->GetImageStreamX(imageRef, chunk, &size);
    m_size = size > 0 ? static_cast<unsigned>(size) : 0;
    m_received = 0;
    m_position = 0;
    m_filled = 0;
    m_at = 0;
}

UINT CFileStream::Read(void* data, UINT count) {
    auto* out = static_cast<BYTE*>(data);
    UINT total = 0;
    while (count > 0) {
        const UINT n = std::min(count, m_filled - m_at);
        std::memcpy(out + total, m_buffer.data() + m_at, n);
        m_at += n;
        m_position += n;
        total += n;
        count -= n;
        if (count == 0) break;
        ULONG got = 0;
        if (FAILED(m_stream->Read(m_buffer.data(), kBufferSize, &got))) got = 0;
        got = std::min<ULONG>(got, kBufferSize);
        // A refill without bytes: the stream has ended or failed, and the
        // reader gets what was delivered instead of waiting for ever.
        if (got == 0) break;
        m_filled = got;
        m_at = 0;
        m_received += got;
    }
    return total;
}

void CFileStream::SkipForward(unsigned count) {
    BYTE scratch[65536];
    while (count > 0) {
        const UINT n = Read(scratch, std::min<unsigned>(count, sizeof scratch));
        if (n == 0) return;
        count -= n;
    }
}

ULONGLONG CFileStream::Seek(LONGLONG offset, UINT from) {
    const LONGLONG base = from == CFile::current ? m_position : from == CFile::end ? m_received : 0;
    const LONGLONG target = base + offset;
    if (target < 0 || target > 0xFFFFFFFFll) throw new CFileException(CFileException::badSeek, EINVAL, GetFilePath());
    const auto wanted = static_cast<unsigned>(target);
    if (wanted > m_position) {
        SkipForward(wanted - m_position);
    } else if (wanted < m_position) {
        const unsigned blockStart = m_position - m_at;
        if (wanted < blockStart) {
            OpenX();
            SkipForward(wanted);
        } else {
            m_at -= m_position - wanted;
            m_position = wanted;
        }
    }
    return m_position;
}

void CFileStream::Write(const void*, UINT) {
    throw new CFileException(CFileException::accessDenied, EROFS, GetFilePath());
}

CFileFragment::CFileFragment(CFile* container, ULONGLONG start, ULONGLONG size)
    : m_container(container), m_start(start), m_end(start + size) {
    SetFilePath(container->GetFilePath());
    m_container->Seek(static_cast<LONGLONG>(start), CFile::begin);
}

CFileFragment::~CFileFragment() = default;

ULONGLONG CFileFragment::GetPosition() const {
    const ULONGLONG at = m_container->GetPosition();
    return at > m_start ? at - m_start : 0;
}

ULONGLONG CFileFragment::Seek(LONGLONG offset, UINT from) {
    LONGLONG target = 0;
    switch (from) {
    case CFile::begin: target = static_cast<LONGLONG>(m_start) + offset; break;
    case CFile::current: target = static_cast<LONGLONG>(m_container->GetPosition()) + offset; break;
    case CFile::end: target = static_cast<LONGLONG>(m_end) + offset; break;
    default: return 0;
    }
    if (target < static_cast<LONGLONG>(m_start))
        throw new CFileException(CFileException::badSeek, EINVAL, GetFilePath());
    return m_container->Seek(target, CFile::begin) - m_start;
}

UINT CFileFragment::Read(void* data, UINT count) {
    const ULONGLONG at = m_container->GetPosition();
    if (at >= m_end) return 0;
    return m_container->Read(data, static_cast<UINT>(std::min<ULONGLONG>(count, m_end - at)));
}

UINT CFileFragment::ReadAt(ULONGLONG offset, void* data, UINT count) {
    if (offset >= m_end - m_start) return 0;
    return m_container->ReadAt(m_start + offset, data,
                               static_cast<UINT>(std::min<ULONGLONG>(count, m_end - m_start - offset)));
}

void CFileFragment::Write(const void*, UINT) {
    throw new CFileException(CFileException::accessDenied, EROFS, GetFilePath());
}
