// CFileStore: a byte range of a file that its owners share: a memory file
// (CMemFile2) or an open file on disk, a 64-bit offset and a 32-bit length.
// Values such as binary data and pixel bytes travel in it and may stay in
// the file they were read from until they are needed. Copies share the file.
// Reading a store never moves its file's position, so that stores of one
// file may be read from several threads.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>

class CFile;
class CMemFile2;

class CFileStore {
public:
    // No file, length 0.
    CFileStore() = default;
    // length bytes of a file from offset on; a CMemFile2 makes a memory store.
    CFileStore(std::shared_ptr<CFile> file, ULONGLONG offset, UINT length);
    // A new, zeroed memory file of length bytes (a buffer of at least 4
    // bytes, so that an empty store has one too), from offset 0.
    static CFileStore CreateMemory(UINT length);
    // The same, its bytes not zeroed: for a caller that overwrites them all
    // before anyone reads them.
    static CFileStore CreateMemoryForOverwrite(UINT length);
    // A memory store over the bytes of a disk store seen in memory rather
    // than read, where the file allows it (a plain file on a local disk);
    // no store otherwise. Its bytes may be written: the file stays as it is.
    static CFileStore MapDisk(const CFileStore& disk);

    bool HasFile() const { return m_memory || m_file; }
    bool IsMemory() const { return m_memory != nullptr; }
    // The memory file is held by another store as well.
    bool IsShared() const { return m_memory && m_memory.use_count() > 1; }
    // The bytes of a memory store; null for a disk file or no file.
    BYTE* GetData() const;
    ULONGLONG GetOffset() const { return m_offset; }
    UINT GetLength() const { return m_length; }
    // A memory file grows (zeroed) when the range reaches past its end, so
    // that the bytes stay addressable.
    void SetLength(UINT length);
    // The same file from skip bytes further on; skip is cut to the length.
    CFileStore Skip(UINT skip) const;
    // The path of a disk file; empty otherwise.
    CString GetFilePath() const;
    // The bytes that a disk file holds from the offset on, up to the length:
    // fewer when the file ends before.
    UINT GetAvailableLength() const;
    // Reads the range of a disk file into dest (room for the length); the
    // count read. The file's CFileException* passes through.
    UINT Read(BYTE* dest) const;

    // The file, memory or disk; null without one.
    std::shared_ptr<CFile> GetFile() const;
    // Where the data set that the range belongs to starts inside a larger
    // file; added to the offset only by readers of the raw OS handle.
    ULONGLONG GetContainerOffset() const { return m_containerOffset; }
    void SetContainerOffset(ULONGLONG offset) { m_containerOffset = offset; }

private:
    std::shared_ptr<CMemFile2> m_memory;
    std::shared_ptr<CFile> m_file;
    ULONGLONG m_offset = 0;
    UINT m_length = 0;
    ULONGLONG m_containerOffset = 0;
};
