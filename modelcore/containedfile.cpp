#include "modelcore/containedfile.h"

#include "modelcore/modellog.h"
#include "modelcore/replacingfile.h"

#include <cerrno>
#include <cwchar>
#include <vector>

namespace {

constexpr UINT kCopyChunk = 65536;

// The number of at most 16 digits right after name in query; false when
// the name is missing or no digit follows it.
bool ReadParameter(const CString& query, const wchar_t* name, ULONGLONG* value) {
    const int at = query.Find(name);
    if (at < 0) return false;
    int pos = at + static_cast<int>(wcslen(name));
    ULONGLONG number = 0;
    int digits = 0;
    for (; pos < query.GetLength() && digits < 16; ++pos, ++digits) {
        const wchar_t c = query[pos];
        if (c < L'0' || c > L'9') break;
        number = number * 10 + static_cast<ULONGLONG>(c - L'0');
    }
    if (digits == 0) return false;
    *value = number;
    return true;
}

} // namespace

CContainedFile::~CContainedFile() = default;

CString CContainedFile::CreateContainedFilepath(const CString& container, ULONGLONG offset, ULONGLONG size) {
    if (offset == 0 && size == 0) return container;
    CString path;
    path.Format(L"%s?offset=%llu&size=%llu", container.GetString(), offset, size);
    return path;
}

void CContainedFile::ParseContainedFilepath(const CString& path, CString* container, ULONGLONG* offset,
                                            ULONGLONG* size) {
    if (container) *container = path;
    if (offset) *offset = 0;
    if (size) *size = 0;
    const int mark = path.ReverseFind(L'?');
    if (mark < 0) return;
    const CString query = path.Mid(mark + 1);
    ULONGLONG parsedOffset = 0, parsedSize = 0;
    if (!ReadParameter(query, L"offset=", &parsedOffset) || !ReadParameter(query, L"size=", &parsedSize)) return;
    if (container) *container = path.Left(mark);
    if (offset) *offset = parsedOffset;
    if (size) *size = parsedSize;
}

bool CContainedFile::IsContained(const CString& path) {
    ULONGLONG offset = 0, size = 0;
    ParseContainedFilepath(path, nullptr, &offset, &size);
    return offset != 0 || size != 0;
}

std::unique_ptr<CFile> CContainedFile::CreateInstance(const CString& path, bool open) {
    std::unique_ptr<CFile> file(IsContained(path) ? new CContainedFile : new CFile);
    if (open) {
        CFileException error;
        if (!file->Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::osSequentialScan, &error))
            throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
    return file;
}

std::unique_ptr<CFile> CContainedFile::CreateInstance(CString* path, ULONGLONG* offset) {
    CString container;
    ULONGLONG parsedOffset = 0, size = 0;
    ParseContainedFilepath(*path, &container, &parsedOffset, &size);
    if (parsedOffset != 0 || size != 0) {
        if (offset) *offset = parsedOffset;
        return std::unique_ptr<CFile>(new CContainedFile);
    }
    *path = container;
    return std::make_unique<CFile>();
}

bool CContainedFile::Open(const CString& fileName, UINT openFlags, CFileException* error) {
    if (openFlags & (modeWrite | modeReadWrite | modeCreate))
        throw new CFileException(CFileException::accessDenied, EACCES, fileName);
    CString container;
    ParseContainedFilepath(fileName, &container, &m_offset, &m_size);
    if (!CFile::Open(container, openFlags, error)) return false;
    m_position = 0;
    return true;
}

ULONGLONG CContainedFile::Seek(LONGLONG offset, UINT from) {
    // Worked out relative to the object; the container's start lies at -m_offset.
    long double target;
    if (from == begin)
        target = static_cast<long double>(offset);
    else if (from == current)
        target = static_cast<long double>(m_position) + static_cast<long double>(offset);
    else if (from == end)
        target = static_cast<long double>(m_size);
    else
        target = -static_cast<long double>(m_offset);
    if (target < 0 || target > static_cast<long double>(m_size))
        throw new CFileException(CFileException::badSeek, EINVAL, GetFilePath());
    m_position = static_cast<ULONGLONG>(target);
    return m_position;
}

UINT CContainedFile::ReadAt(ULONGLONG offset, void* data, UINT count) {
    if (offset >= m_size) return 0;
    if (count > m_size - offset) count = static_cast<UINT>(m_size - offset);
    return CFile::ReadAt(m_offset + offset, data, count);
}

UINT CContainedFile::Read(void* data, UINT count) {
    const UINT n = ReadAt(m_position, data, count);
    m_position += n;
    return n;
}

bool CContainedFile::Copy(const CString& source, const CString& destination) {
    try {
        std::unique_ptr<CFile> in = CreateInstance(source, true);
        CReplacingFile out(destination);
        std::vector<BYTE> chunk(kCopyChunk);
        for (UINT n; (n = in->Read(chunk.data(), kCopyChunk)) != 0;) out.GetFile()->Write(chunk.data(), n);
        out.Commit();
        return true;
    } catch (CFileException* e) {
        const CString text = NModelLog::TakeText(e);
        NModelLog::Log(NGEventLog::Error, 3994, [&] {
            return NGEventLog::CMessage(L"failed to extract contained file from %1 to %2: %3")
                   << source << destination << text;
        });
    }
    return false;
}
