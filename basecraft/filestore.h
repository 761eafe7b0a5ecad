// CFileStore: a byte range of a file, passed by value. Pixel bytes, OB/OW
// bytes and codec input and output travel in it. The file is a memory file
// (CMemFile2) or a disk file (CFile) that every copy shares; offset, length
// and container offset belong to each copy.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>

class CFile;
class CMemFile2;

class CFileStore {
public:
    // Empty: no file, length 0.
    CFileStore() = default;
    // A new memory file, growing in steps of 1024 bytes, that holds length
    // bytes (4 when length is 0, so that even an empty store has an
    // address); offset 0. Throws std::bad_alloc.
    explicit CFileStore(DWORD length);
    // A range of a memory file or of a disk file shared with the caller.
    CFileStore(std::shared_ptr<CMemFile2> file, ULONGLONG offset, DWORD length);
    CFileStore(std::shared_ptr<CFile> file, ULONGLONG offset, DWORD length);

    bool HasFile() const { return m_memFile || m_file; }
    bool IsMemFile() const { return m_memFile != nullptr; }
    // Whether another store holds the same memory file.
    bool IsShared() const { return m_memFile && m_memFile.use_count() > 1; }
    CMemFile2* GetMemFile() const { return m_memFile.get(); }
    CFile* GetFile() const { return m_file.get(); }

    // The bytes of a memory store (its file's data plus the offset); null
    // for a disk file or no file.
    BYTE* GetData() const;
    DWORD GetLength() const { return m_length; }
    // On a memory file the range stays inside the file: the file grows
    // (zeroed) when the new length reaches past its end.
    void SetLength(DWORD length);
    ULONGLONG GetOffset() const { return m_offset; }
    // Where the data set that holds the range starts inside a larger file;
    // added to the offset only by callers that use the OS file handle.
    ULONGLONG GetContainerOffset() const { return m_containerOffset; }
    void SetContainerOffset(ULONGLONG offset) { m_containerOffset = offset; }

    // The same file from skip bytes further on; skip is cut to the length.
    CFileStore Skip(DWORD skip) const;
    // Positions the file at the store's offset.
    void SeekToOffset() const;
    // Writes count bytes at a position of the file (not of the range):
    // CFile's exceptions, or std::bad_alloc when a memory file cannot grow.
    void WriteAt(ULONGLONG position, const void* data, UINT count) const;
    // Empty for a memory file or no file.
    CString GetFilePath() const;

private:
    std::shared_ptr<CMemFile2> m_memFile;
    std::shared_ptr<CFile> m_file;
    ULONGLONG m_offset = 0;
    DWORD m_length = 0;
    ULONGLONG m_containerOffset = 0;
};
