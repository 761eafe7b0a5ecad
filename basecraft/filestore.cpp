#include "basecraft/filestore.h"

#include "basecraft/memfile.h"
#include "platform/file.h"

CFileStore::CFileStore(DWORD length) : m_memFile(std::make_shared<CMemFile2>(1024)), m_length(length) {
    m_memFile->SetLength(length ? length : 4);
}

CFileStore::CFileStore(std::shared_ptr<CMemFile2> file, ULONGLONG offset, DWORD length)
    : m_memFile(std::move(file)), m_offset(offset), m_length(length) {}

CFileStore::CFileStore(std::shared_ptr<CFile> file, ULONGLONG offset, DWORD length)
    : m_file(std::move(file)), m_offset(offset), m_length(length) {}

BYTE* CFileStore::GetData() const {
    if (!m_memFile || !m_memFile->GetData()) return nullptr;
    return m_memFile->GetData() + m_offset;
}

void CFileStore::SetLength(DWORD length) {
    if (m_memFile && m_offset + length > m_memFile->GetLength()) m_memFile->SetLength(m_offset + length);
    m_length = length;
}

CFileStore CFileStore::Skip(DWORD skip) const {
    if (skip > m_length) skip = m_length;
    CFileStore view(*this);
    view.m_offset += skip;
    view.m_length -= skip;
    return view;
}

void CFileStore::SeekToOffset() const {
    if (m_memFile)
        m_memFile->Seek(static_cast<LONGLONG>(m_offset), CMemFile::begin);
    else if (m_file)
        m_file->Seek(static_cast<LONGLONG>(m_offset), CFile::begin);
}

void CFileStore::WriteAt(ULONGLONG position, const void* data, UINT count) const {
    if (m_memFile) {
        m_memFile->Seek(static_cast<LONGLONG>(position), CMemFile::begin);
        m_memFile->Write(data, count);
    } else if (m_file) {
        m_file->Seek(static_cast<LONGLONG>(position), CFile::begin);
        m_file->Write(data, count);
    }
}

CString CFileStore::GetFilePath() const { return m_file ? m_file->GetFilePath() : CString(); }
