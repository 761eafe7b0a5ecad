// CFile: an OS file handle with the framework's open modes; failures throw
// a CFileException* (or, for Open, fill the one given and return false).
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

class CFileException;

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
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    bool Open(const CString& fileName, UINT openFlags, CFileException* error = nullptr);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();
    // Closes without throwing.
    void Abort();

    void Write(const void* data, UINT count);
    UINT Read(void* data, UINT count);
    void Flush();
    ULONGLONG Seek(LONGLONG offset, UINT from);
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG GetLength() const;
    const CString& GetFilePath() const { return m_path; }
    int Handle() const { return m_fd; }

    static void Rename(const CString& oldName, const CString& newName);
    static void Remove(const CString& fileName);

private:
    int m_fd = -1;
    CString m_path;
};
