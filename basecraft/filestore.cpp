#include "basecraft/filestore.h"

#include "basecraft/memfile.h"
#include "platform/file.h"
#include "platform/filemap.h"

#include <algorithm>
#include <typeinfo>

CFileStore::CFileStore(std::shared_ptr<CFile> file, ULONGLONG offset, UINT length)
    : m_memory(std::dynamic_pointer_cast<CMemFile2>(file)), m_offset(offset), m_length(length) {
    if (!m_memory) m_file = std::move(file);
}

std::shared_ptr<CFile> CFileStore::GetFile() const {
    if (m_memory) return m_memory;
    return m_file;
}

namespace {

CFileStore NewMemory(UINT length, bool zeroed) {
    auto memory = std::make_shared<CMemFile2>(1024);
    // Fresh memory from the system comes zeroed already: asking the
    // allocator for zeroed bytes costs nothing then, and writing zeros over
    // them would touch every page before the caller does.
    memory->Allocate(std::max<UINT>(length, 4), zeroed);
    return CFileStore(std::move(memory), 0, length);
}

// A memory file over a mapped range of a file, which goes with it.
class CMappedMemFile : public CMemFile2 {
public:
    explicit CMappedMemFile(std::unique_ptr<NPlat::CFileMapping> mapping)
        : CMemFile2(mapping->Data(), static_cast<UINT>(mapping->Length())), m_mapping(std::move(mapping)) {}
    // Lets go of the buffer before the mapping goes.
    ~CMappedMemFile() override { Close(); }

private:
    std::unique_ptr<NPlat::CFileMapping> m_mapping;
};

} // namespace

CFileStore CFileStore::MapDisk(const CFileStore& disk) {
    // Only a plain file reads its descriptor's bytes as they stand: a file
    // that stands for a part of another, or a network reader, has its own.
    const CFile* file = disk.m_file.get();
    if (!file || typeid(*file) != typeid(CFile) || disk.m_containerOffset != 0 || disk.m_length == 0) return {};
    auto mapping = NPlat::CFileMapping::Map(file->Handle(), disk.m_offset, disk.m_length);
    if (!mapping) return {};
    return CFileStore(std::make_shared<CMappedMemFile>(std::move(mapping)), 0, disk.m_length);
}

CFileStore CFileStore::CreateMemory(UINT length) { return NewMemory(length, true); }

CFileStore CFileStore::CreateMemoryForOverwrite(UINT length) { return NewMemory(length, false); }

void CFileStore::SetLength(UINT length) {
    if (m_memory && m_offset + length > m_memory->GetLength()) {
        const ULONGLONG old = m_memory->GetLength();
        m_memory->SetLength(m_offset + length);
        std::fill(m_memory->GetData() + old, m_memory->GetData() + m_offset + length, BYTE(0));
    }
    m_length = length;
}

CFileStore CFileStore::Skip(UINT skip) const {
    skip = std::min(skip, m_length);
    CFileStore view(*this);
    view.m_offset += skip;
    view.m_length -= skip;
    return view;
}

BYTE* CFileStore::GetData() const { return m_memory ? m_memory->GetData() + m_offset : nullptr; }

CString CFileStore::GetFilePath() const { return m_file ? m_file->GetFilePath() : CString(); }

UINT CFileStore::GetAvailableLength() const {
    if (m_memory) return m_length;
    if (!m_file) return 0;
    const ULONGLONG size = m_file->GetLength();
    return size <= m_offset ? 0 : static_cast<UINT>(std::min<ULONGLONG>(size - m_offset, m_length));
}

UINT CFileStore::Read(BYTE* dest) const {
    if (!m_file) return 0;
    UINT total = 0;
    while (total < m_length) {
        const UINT n = m_file->ReadAt(m_offset + total, dest + total, m_length - total);
        if (n == 0) break;
        total += n;
    }
    return total;
}
