// Memory files: CMemFile, the framework's file over a block of memory that
// grows in steps, and CMemFile2, whose memory comes from the allocator that
// every deliverable shares, so that one deliverable may fill a memory file
// and another free what it holds. A memory file is a CFile, as in the
// framework, so that streams and stores take either.
#pragma once

#include "platform/file.h"
#include "platform/types.h"

#include <cstddef>

class CMemFile : public CFile {
public:
    // A growable file with no memory yet.
    explicit CMemFile(UINT growBytes = 1024);
    // A file over a buffer of the caller's, which it never frees. With
    // growBytes 0 the file holds the whole buffer and cannot grow; otherwise
    // it starts empty and may move to memory of its own when it grows.
    CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;
    // Frees owned memory through this class's Free: a derived class that
    // allocates otherwise frees its memory in its own destructor.
    virtual ~CMemFile();

    // Reads up to count bytes from the position; the number read.
    UINT Read(void* data, UINT count) override;
    // Up to count bytes at offset; the position stays.
    UINT ReadAt(ULONGLONG offset, void* data, UINT count) override;
    // Writes at the position, growing the file; a gap left by seeking past
    // the end reads as zeros. Throws std::bad_alloc when the file cannot grow.
    void Write(const void* data, UINT count) override;
    // The new position; before the start throws CFileException* (badSeek).
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    // Grows (new bytes zeroed) or shrinks the file; the position stays
    // inside it.
    virtual void SetLength(ULONGLONG length);
    void Flush() override {}
    // Frees owned memory and empties the file.
    void Close() override;
    void Abort() { Close(); }

    // Takes a buffer as in the constructor, after closing the file.
    void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
    // Hands the memory and its ownership to the caller and empties the file.
    BYTE* Detach();

protected:
    virtual BYTE* Alloc(std::size_t bytes);
    virtual BYTE* Realloc(BYTE* block, std::size_t bytes);
    virtual void Free(BYTE* block);
    // Makes room for at least newLength bytes.
    virtual void GrowFile(std::size_t newLength);

    UINT m_nGrowBytes;
    std::size_t m_nPosition = 0;
    std::size_t m_nBufferSize = 0;
    std::size_t m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    bool m_bAutoDelete = true;
};

class CMemFile2 : public CMemFile {
public:
    explicit CMemFile2(UINT growBytes = 1024) : CMemFile(growBytes) {}
    // A fixed buffer of the caller's that does not grow.
    CMemFile2(BYTE* buffer, UINT size) : CMemFile(buffer, size, 0) {}
    ~CMemFile2() override;

    BYTE* GetData() const { return m_lpBuffer; }
    // Replaces what the file holds by length bytes of new memory, zeroed or,
    // for a caller that overwrites them all, as the allocator hands them
    // out; the position goes to the start. Throws std::bad_alloc.
    void Allocate(std::size_t length, bool zeroed);

protected:
    BYTE* Alloc(std::size_t bytes) override;
    BYTE* Realloc(BYTE* block, std::size_t bytes) override;
    void Free(BYTE* block) override;
};

// The shared allocator of memory files: memory from one deliverable may be
// freed by another.
namespace NGMemFile {
void* HeapAllocate(std::size_t bytes, bool zeroed = false);
void* HeapReallocate(void* block, std::size_t bytes);
void HeapRelease(void* block);
} // namespace NGMemFile
