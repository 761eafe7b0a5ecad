// CFile: an OS file handle with the framework's open modes; failures throw
// a CFileException* (or, for Open, fill the one given and return false).
// Its input and output are virtual, as in the framework, so that a memory
// file or a network reader can stand where a file is expected.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <optional>

class CFileException;
namespace NPlat {
class CWriteHash;
}

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // Every write goes to the current end of the file, as for a file that
        // several processes append to.
        modeAppend = 0x10000,
        // The last component of the name must not be a symbolic link.
        modeNoFollow = 0x20000,
        // With modeCreate: fails when the name exists (a link included).
        modeCreateNew = 0x40000,
        // The file will be read from start to end: the OS reads ahead further.
        osSequentialScan = 0x80000,
        // With modeCreate: a new file is never writable by others, whatever the umask.
        modeNoOthersWrite = 0x100000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Virtual, so that a file that stands for a part of another opens by its own rules.
    virtual bool Open(const CString& fileName, UINT openFlags, CFileException* error = nullptr);
    // Later opens take only a file inside this folder: the name must lie
    // below it and no link on the way may lead out of it, as the system
    // finds the way at the moment of the open (EXDEV otherwise). Empty: any file.
    void SetRoot(const CString& folder) { m_root = folder; }
    bool IsOpen() const { return m_fd >= 0; }
    virtual void Close();
    // Closes without throwing.
    void Abort();

    virtual void Write(const void* data, UINT count);
    virtual UINT Read(void* data, UINT count);
    // Reads up to count bytes at offset without moving the position, so
    // that several threads may read one file; the number read.
    virtual UINT ReadAt(ULONGLONG offset, void* data, UINT count);
    virtual void Flush();
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    // False for a file whose GetLength throws because the length is not
    // known in advance (the data of a network message), so that a caller
    // need not find out by an exception.
    virtual bool IsLengthKnown() const { return true; }
    const CString& GetFilePath() const { return m_path; }
    void SetFilePath(const CString& path) { m_path = path; }
    int Handle() const { return m_fd; }
    // From now until the file is closed, hashes the bytes written through
    // Write as they pass, so that a mark of the file need not read them
    // back. Only a file written from its start, each write after the one
    // before, keeps the hash.
    void HashWrites();
    // The hash of the file's first length bytes when all of them, and no
    // others, were written one after another since HashWrites; none else.
    std::optional<std::uint64_t> WrittenHash(ULONGLONG length) const;

    // Copies count bytes of source from offset on (source's position stays)
    // to target at its position, which moves past them; the number copied,
    // fewer when source ends first. Between two disk files the system copies
    // them without passing them through the process where it can.
    static ULONGLONG CopyRange(CFile& source, ULONGLONG offset, CFile& target, ULONGLONG count);

    static void Rename(const CString& oldName, const CString& newName);
    static void Remove(const CString& fileName);

private:
    int m_fd = -1;
    CString m_path;
    CString m_root;
    std::unique_ptr<NPlat::CWriteHash> m_hash;
};
